/*
 * Turns option text into sheet lists, lengths and document settings, and throws on the first item
 * it cannot accept. Lists are cut at commas, and each item is then matched by its name or prefix,
 * with the numbers going through two strict converters that refuse trailing text. Ranges are
 * checked where a value is used, so each caller sets its own limits. No state is kept between
 * calls.
 */
#include "SheetOptions.h"

#include <cmath>
#include <stdexcept>

namespace vexo_emu {
namespace {

// An exception from stod leaves used at 0, so text that is no number, a value out of range and
// trailing characters all end in the same message. In "8.5in" only 3 of 5 characters are used, and
// it is refused.
double ParseNumber(const std::string& text, const std::string& what) {
    size_t used = 0;
    double v = 0;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
    }
    if (used == 0 || used != text.size()) throw std::invalid_argument("bad " + what + " '" + text + "'");
    return v;
}

// Empty items are kept: "a,,b" gives three, and an empty text gives one empty item, which the
// callers then refuse.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // For the last item comma is npos, and npos - start is still large enough to take the rest
        // of the text.
        items.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

/* A sheet length of 1 to 100 inches, in 1/100 inch. */
unsigned ParseLength(const std::string& text) {
    const double inches = ParseNumber(text, "length");
    // Written as a negated range because stod accepts "nan", which fails both comparisons and is
    // so refused.
    if (!(inches >= 1 && inches <= 100)) throw std::invalid_argument("bad sheet length '" + text + "'");
    // Rounded and not truncated: 4.35 * 100 falls just below 435 in binary and would become 434.
    return unsigned(std::lround(inches * 100));
}

}  // namespace

unsigned ParseFeederWidth(const std::string& text) {
    const double inches = ParseNumber(text, "feeder width");
    if (!(inches >= 8.5 && inches <= 14)) throw std::invalid_argument("bad feeder width '" + text + "'");
    return unsigned(std::lround(inches * 100));
}

unsigned ParseCount(const std::string& text, unsigned max, const std::string& what) {
    size_t used = 0;
    unsigned long v = 0;
    try {
        v = std::stoul(text, &used, 10);
    } catch (const std::exception&) {
    }
    if (used == 0 || used != text.size() || v > max) throw std::invalid_argument("bad " + what + " '" + text + "'");
    // The narrowing loses nothing, as v has been held to max, itself an unsigned.
    return unsigned(v);
}

// Sheets come out in the order of the text: "3,jam:250,length:14" gives three plain sheets, one
// that jams after a quarter and one of 1400. A count of 0 adds none.
std::vector<SheetSpec> ParseFeeder(const std::string& text) {
    std::vector<SheetSpec> sheets;
    for (const std::string& item : SplitList(text)) {
        SheetSpec sheet;
        sheet.lengthInch100 = 0;
        if (item == "sheet") {
        } else if (item == "multifeed") {
            sheet.multiFeed = true;
        } else if (item == "jam" || item.rfind("jam:", 0) == 0) {
            sheet.jamAtPermille = item == "jam" ? 500 : ParseCount(item.substr(4), 1000, "jam share");
            // Zero is refused because a jamAtPermille of 0 stands for a sheet without a jam.
            if (sheet.jamAtPermille == 0) throw std::invalid_argument("bad jam share in '" + item + "'");
        } else if (item.rfind("length:", 0) == 0) {
            sheet.lengthInch100 = ParseLength(item.substr(7));
        } else {
            sheets.insert(sheets.end(), ParseCount(item, 10000, "sheet count"), sheet);
            continue;
        }
        sheets.push_back(sheet);
    }
    return sheets;
}

// Starts from the defaults of PageSpec and applies the items in order, so a repeated key takes its
// last value. A known key with an unsuitable value falls through to the same error as an unknown
// key.
scangen::PageSpec ParseDocument(const std::string& text, unsigned* sheetLength) {
    scangen::PageSpec d;
    for (const std::string& item : SplitList(text)) {
        const size_t eq = item.find('=');
        // Without an equals sign the whole item becomes the key and the value is empty.
        const std::string key = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
        if (key == "angle") d.angle = ParseNumber(value, "angle");
        else if (key == "width") d.docWidth = ParseNumber(value, "width");
        else if (key == "height") d.docHeight = ParseNumber(value, "height");
        else if (key == "shadows") d.shadows = ParseCount(value, 1, "shadows") == 1;
        else if (key == "seed") d.seed = ParseCount(value, 1000000, "seed");
        else if (key == "text") d.text = ParseCount(value, 1, "text") == 1;
        else if (key == "holes") d.holes = ParseCount(value, 4, "holes");
        else if (key == "marks") d.marks = ParseCount(value, 1, "marks") == 1;
        else if (key == "sheet") d.carrierSheet = int(ParseCount(value, 6, "sheet"));
        else if (key == "length" && sheetLength) *sheetLength = ParseLength(value);
        else if (key == "x") d.centreX = ParseNumber(value, "x");
        else if (key == "y") d.centreY = ParseNumber(value, "y");
        else if (key == "patch" && value.find('@') != std::string::npos) {
            // "3@20" sets code 3 on page 20. ParseCount checks only the upper limit, so the zeros
            // are refused afterwards.
            d.patchCode = int(ParseCount(value.substr(0, value.find('@')), 10, "patch"));
            d.patchPage = unsigned(ParseCount(value.substr(value.find('@') + 1), 100000, "patch page"));
            if (d.patchCode < 1 || d.patchPage < 1) throw std::invalid_argument("bad patch '" + value + "'");
        }
        else if (key == "turn" && (value == "0" || value == "90" || value == "180" || value == "270"))
            d.turn = std::stoi(value) / 90;
        else if (key == "backing" && value == "light") d.backing = scangen::Backing::Light;
        else if (key == "backing" && value == "dark") d.backing = scangen::Backing::Dark;
        else if (key == "backing" && value == "striped") d.backing = scangen::Backing::Striped;
        else if (key == "backing" && value == "cast") d.backing = scangen::Backing::ColourCast;
        else if (key == "content" && value == "bars") d.content = scangen::Content::Bars;
        else if (key == "content" && value == "form") d.content = scangen::Content::Form;
        else if (key == "ruling" && value == "red") d.ruling = scangen::Ruling::Red;
        else if (key == "ruling" && value == "green") d.ruling = scangen::Ruling::Green;
        else if (key == "ruling" && value == "blue") d.ruling = scangen::Ruling::Blue;
        else throw std::invalid_argument("bad document item '" + item + "'");
    }
    // Checked after the whole list, so that the defaults are covered as well as the given values.
    // The negated form also refuses NaN.
    if (!(d.docWidth > 0.5 && d.docHeight > 0.5 && d.docWidth < 40 && d.docHeight < 40 && std::fabs(d.angle) < 45))
        throw std::invalid_argument("bad document size or angle '" + text + "'");
    return d;
}

}  // namespace vexo_emu
