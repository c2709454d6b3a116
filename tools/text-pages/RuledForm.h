/* Seeded black-and-white forms whose rules are known, for the form-line
 * removal tests, figures and benchmark: horizontal and vertical rules
 * (thin, thick, skewed, broken into dashes, doubled), text rendered with
 * FreeType that sits on the rules and crosses them, and pages without any
 * rule. Every pixel carries its truth class; every rule its geometry. The
 * page is packed the library's way for 1-bit pages: rows of whole bytes,
 * the leftmost pixel in the most significant bit, a set bit white. */
#ifndef VEXO_RULED_FORM_H
#define VEXO_RULED_FORM_H

#include <cstdint>
#include <string>
#include <vector>

namespace textpages {

enum class RuleStyle { Thin, Thick, Skewed, Broken, Double };

struct RuledFormSpec {
    int dpi = 300;
    int widthMm = 120, heightMm = 80;
    RuleStyle style = RuleStyle::Thin;
    bool rules = true;             /* false: a line-free page */
    bool table = true;             /* vertical rules too (a table), else underlines only */
    std::string face = "dejavu-sans";
    bool cjk = false;              /* ideographs instead of Latin words */
    double textMm = 3.5;           /* em size */
    uint32_t seed = 1;
};

/* Truth classes of the pixels. */
enum class Truth : uint8_t { Paper, Text, Rule, Crossing /* text over a rule */ };

struct RuleTruth {
    bool horizontal;
    int x0, y0, x1, y1; /* centre line ends */
    int thickness;
};

struct RuledForm {
    int width = 0, height = 0, dpi = 0;
    uint32_t bytesPerLine = 0;
    std::vector<uint8_t> bits;   /* the 1-bit page */
    std::vector<Truth> truth;    /* one per pixel */
    std::vector<RuleTruth> rules;
    /* The words written on the page, one text line each, top to bottom. */
    std::vector<std::string> lines;
    bool Black(int x, int y) const { return !(bits[size_t(y) * bytesPerLine + x / 8] & (0x80 >> (x % 8))); }
};

RuledForm MakeRuledForm(const RuledFormSpec& spec);

/* Pixel scores of an output page against the truth. */
struct RuledScore {
    uint64_t rulePixels = 0, ruleRemoved = 0; /* rule-only pixels, and those the output turned white */
    uint64_t textPixels = 0, textKept = 0;    /* text-only pixels, and those still black */
    uint64_t paperPixels = 0, paperInked = 0; /* paper pixels the output made black */
    double RuleRecall() const { return rulePixels ? double(ruleRemoved) / rulePixels : 1.0; }
    double TextKept() const { return textPixels ? double(textKept) / textPixels : 1.0; }
    /* Of the pixels the output removed, the share that were rule pixels. */
    double RemovalPrecision(uint64_t textLost) const {
        const uint64_t removed = ruleRemoved + textLost;
        return removed ? double(ruleRemoved) / removed : 1.0;
    }
};
RuledScore ScoreRuledForm(const RuledForm& form, const uint8_t* out, uint32_t bytesPerLine);

}  // namespace textpages

#endif
