/* Seeded black-and-white ruled forms with their truth. */
#include "RuledForm.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "TextFonts.h"
#include "TextPage.h"

namespace textpages {

namespace {

// Rounds to the nearest pixel but never below 1, so a thin measure can't vanish at low resolution:
// at 300 dpi, 10 mm is 118.1 and gives 118, 0.2 mm is 2.36 and gives 2.
int Px(double mm, int dpi) { return std::max(1, int(std::lround(mm * dpi / 25.4))); }

// Keeps letters and rules in two separate masks of one byte per pixel. A pixel set in both can
// then be classed as a crossing, which one shared bitmap couldn't tell.
struct Canvas {
    int w, h;
    std::vector<uint8_t> text, rule;
    Canvas(int width, int height) : w(width), h(height), text(size_t(width) * height), rule(size_t(width) * height) {}
    void Rule(int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h) rule[size_t(y) * w + x] = 1;
    }
};

/* A rule of thickness t from (x0, y0) along its direction over length,
 * tilted by slope (pixels across per pixel along), in dashes when asked. */
void DrawRule(Canvas& c, bool horizontal, int x0, int y0, int length, int t, double slope, int dash, int gap) {
    for (int i = 0; i < length; ++i) {
        // The pattern repeats every dash + gap steps. With a dash of 213 and a gap of 18, steps 0
        // to 212 are drawn and 213 to 230 are left blank. A dash of 0 means a solid rule and also
        // keeps the modulus from dividing by zero.
        if (dash > 0 && i % (dash + gap) >= dash) continue;
        const double centre = (horizontal ? y0 : x0) + i * slope;
        // Centres the thickness on the line: around 100, t = 2 covers 99 and 100, and t = 3 covers
        // 99 to 101.
        const int first = int(std::floor(centre - t / 2.0 + 0.5));
        for (int k = 0; k < t; ++k) horizontal ? c.Rule(x0 + i, first + k) : c.Rule(first + k, y0 + i);
    }
}

const char* kWords[] = {"form", "name", "date", "total", "amount", "signed", "page", "order", "ship", "bill",
                        "price", "item", "phone", "city", "street", "account", "number", "office", "paid", "tax"};

/* Writes a line of words with its baseline at y; returns the text. */
std::string WriteLine(Canvas& c, GlyphRenderer& r, int x, int right, int baseline, int em, bool cjk,
                      std::mt19937& rng) {
    std::string line;
    const std::u32string& pool = CharacterPool(Script::Ideographs);
    while (x < right - em * 3) {
        std::u32string word;
        std::string ascii;
        if (cjk) {
            const int n = 2 + int(rng() % 3);
            for (int k = 0; k < n; ++k) word.push_back(pool[rng() % pool.size()]);
        } else {
            ascii = kWords[rng() % (sizeof kWords / sizeof *kWords)];
            for (char ch : ascii) word.push_back(char32_t(ch));
        }
        int pen = x;
        for (char32_t cp : word) {
            Glyph g;
            // A character the face can't render is skipped without moving the pen.
            if (!r.Render(uint32_t(cp), em, &g)) continue;
            for (int gy = 0; gy < g.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx) {
                    // Cuts the grey coverage at half, because the page has no grey levels.
                    if (g.coverage[size_t(gy) * g.width + gx] < 128) continue;
                    // The glyph's top counts upward from the baseline while y grows downward,
                    // hence the subtraction.
                    const int px = pen + g.left + gx, py = baseline - g.top + gy;
                    if (px >= 0 && py >= 0 && px < c.w && py < c.h) c.text[size_t(py) * c.w + px] = 1;
                }
            pen += g.advance;
        }
        if (pen > right) break;
        if (!line.empty()) line += ' ';
        line += ascii;
        x = pen + em / 2;
    }
    return line;
}

}  // namespace

// The same seed and the same spec repeat the same random choices. A skewed form spends one draw on
// its direction before the text is written, so its words differ from those of the other styles at
// that seed.
RuledForm MakeRuledForm(const RuledFormSpec& s) {
    RuledForm f;
    f.dpi = s.dpi;
    f.width = Px(s.widthMm, s.dpi);
    f.height = Px(s.heightMm, s.dpi);
    f.bytesPerLine = uint32_t((f.width + 7) / 8);
    Canvas c(f.width, f.height);
    std::mt19937 rng(s.seed);

    const int margin = Px(8, s.dpi);
    const int rowH = Px(10, s.dpi);
    // At 300 dpi a thick rule is 7 pixels and the others are 2.
    const int t = s.style == RuleStyle::Thick ? Px(0.6, s.dpi) : std::max(2, Px(0.2, s.dpi));
    const double slope = s.style == RuleStyle::Skewed ? std::tan((rng() % 2 ? 1 : -1) * 0.8 * M_PI / 180) : 0.0;
    const int dash = s.style == RuleStyle::Broken ? Px(18, s.dpi) : 0, gap = dash ? Px(1.5, s.dpi) : 0;
    const int left = margin, right = f.width - margin;
    // An 80 mm page at 300 dpi is 945 pixels high; less two margins of 94 it leaves 757, which
    // holds 6 rows of 118. The remainder stays blank below the last rule.
    const int rows = std::max(1, (f.height - 2 * margin) / rowH);
    const int top = margin, bottom = margin + rows * rowH;
    auto rule = [&](bool horizontal, int x0, int y0, int length) {
        const int n = s.style == RuleStyle::Double ? 2 : 1;
        for (int k = 0; k < n; ++k) {
            // The second rule of a pair starts t plus 0.6 mm further on, 9 pixels at 300 dpi for t
            // = 2, and gets its own truth entry.
            const int off = k * (t + Px(0.6, s.dpi));
            const int rx = horizontal ? x0 : x0 + off, ry = horizontal ? y0 + off : y0;
            // Vertical rules take the opposite slope, which keeps them square to the tilted
            // horizontal ones, as if the whole grid had been turned.
            DrawRule(c, horizontal, rx, ry, length, t, horizontal ? slope : -slope, dash, gap);
            const int ex = horizontal ? rx + length - 1 : int(std::lround(rx - slope * (length - 1)));
            const int ey = horizontal ? int(std::lround(ry + slope * (length - 1))) : ry + length - 1;
            f.rules.push_back({horizontal, rx, ry, ex, ey, t});
        }
    };
    if (s.rules) {
        for (int r = 0; r <= rows; ++r) {
            const int x0 = left;
            const int y = top + r * rowH + int(std::lround((x0 - left) * slope));
            rule(true, x0, y, right - left);
        }
        if (s.table) {
            const int cols = 3;
            for (int k = 0; k <= cols; ++k) {
                // The - 1 puts the last column rule at right - 1, the last pixel the horizontal
                // rules reach when untilted.
                const int x = left + k * (right - left - 1) / cols;
                rule(false, x + int(std::lround((0) * slope)), top + int(std::lround((x - left) * slope)),
                     bottom - top + 1);
            }
        }
    }
    /* Text sits on each row's lower rule: descenders cross it. */
    GlyphRenderer r(s.cjk ? "noto-sans-sc" : s.face);
    const int em = Px(s.textMm, s.dpi);
    if (r.ok()) {
        for (int row = 0; row < rows; ++row) {
            // With t = 2 and a rule centred on y, the rule covers y - 1 and y, and the baseline is
            // y - 2. The baseline ignores the slope, so tilted rules drift through the words.
            const int baseline = top + (row + 1) * rowH - t / 2 - 1;
            f.lines.push_back(WriteLine(c, r, left + Px(3, s.dpi), right - Px(2, s.dpi), baseline, em, s.cjk, rng));
        }
    }

    // Starts all white, spare bits at the row ends included; inked pixels then clear their bit.
    // For x = 10 that is bit 0x20 of byte 1.
    f.bits.assign(size_t(f.bytesPerLine) * f.height, 0xFF);
    f.truth.assign(size_t(f.width) * f.height, Truth::Paper);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const size_t i = size_t(y) * f.width + x;
            const bool tx = c.text[i], ru = c.rule[i];
            if (!tx && !ru) continue;
            f.truth[i] = tx && ru ? Truth::Crossing : tx ? Truth::Text : Truth::Rule;
            f.bits[size_t(y) * f.bytesPerLine + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
        }
    return f;
}

// The output must have the form's size and bit order, but may have its own row length.
RuledScore ScoreRuledForm(const RuledForm& f, const uint8_t* out, uint32_t bpl) {
    RuledScore s;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const bool black = !(out[size_t(y) * bpl + x / 8] & (0x80 >> (x % 8)));
            switch (f.truth[size_t(y) * f.width + x]) {
                case Truth::Rule: ++s.rulePixels, s.ruleRemoved += !black; break;
                case Truth::Text: ++s.textPixels, s.textKept += black; break;
                case Truth::Paper: ++s.paperPixels, s.paperInked += black; break;
                // A crossing belongs to both the text and the rule, so neither outcome is scored.
                case Truth::Crossing: break;
            }
        }
    return s;
}

}  // namespace textpages
