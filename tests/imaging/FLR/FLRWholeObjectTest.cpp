/* Objects whose best skew candidate is wrong: two-dimensional under it,
 * and left to the whole-object analysis, which finds their rule under the
 * next candidate. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FLR/FLRAnalysis.h"
#include "FLRListFixture.h"
#include "FLR/FLRRecords.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;
using flrtest::Page;

constexpr int kDpi = 200, kLeft = 50, kRuleBottom = 120;

/* The object as drawn, and as the analysis labelled it, read in the
 * drawing's frame whether the page was turned or not. */
struct Labelled {
    Page drawn;
    std::vector<uint8_t> labels;
    bool turned;
    uint8_t At(int x, int y) const {
        const int w = drawn.image.iWidth;
        return turned ? labels[size_t(x) * drawn.image.iHeight + y] : labels[size_t(y) * w + x];
    }
};

/* A rule 3 pixels thick and `width` long. From the left end, the middle
 * and the right end rises a stroke one inch long at `strokeMilliDeg`: the
 * top edge the skew estimate samples there gives the strokes' angle three
 * times. A wedge under the middle inch splits the bottom edge's votes, so
 * that the strokes' angle comes first and the rule's own 0 second: one
 * sloping 1 degree adds a third candidate, one whose lower edge repeats
 * the strokes' upper edge (`mirrored`) adds a fourth vote to the first.
 * `lowerGap`, when set, draws a second rule that many blank rows under the
 * first, with the wedge under it, and `sides` closes the two into a frame.
 * `stemHeight`, when set, raises a vertical stroke that high over the
 * rule, 250 pixels from its left end, down to the lowest rule. */
struct Drawing {
    int width, strokeMilliDeg, stemHeight;
    bool mirrored;
    int lowerGap;
    bool sides;
};

Page Draw(const Drawing& d) {
    Page p(d.width + 100, 200 + d.lowerGap, 128);
    const int right = kLeft + d.width - 1, inch = kDpi;
    p.Fill(kLeft, right, kRuleBottom - 2, kRuleBottom, 0);
    const int low = d.lowerGap ? kRuleBottom + d.lowerGap + 3 : kRuleBottom;
    p.Fill(kLeft, right, low - 2, low, 0);
    const double rise = std::tan(d.strokeMilliDeg / 1000.0 * M_PI / 180);
    const int middle = (kLeft + right - inch) / 2;
    auto top = [&](int i) { return int(std::lround(kRuleBottom - 5 - i * rise)); };
    for (int x0 : {kLeft, middle, right - inch})
        for (int x = x0; x <= x0 + inch; ++x) p.Fill(x, x, top(x - x0), top(x - x0) + 2, 0);
    const double wedge = std::tan(M_PI / 180);
    for (int i = 0; i <= inch; ++i) {
        const int depth = d.mirrored ? 1 + top(i) - top(inch) : int(i * wedge);
        if (depth > 0) p.Fill(middle + i, middle + i, low + 1, low + depth, 0);
    }
    if (d.stemHeight) p.Fill(kLeft + 250, kLeft + 252, kRuleBottom - 2 - d.stemHeight, low, 0);
    if (d.sides) {
        p.Fill(kLeft, kLeft + 2, kRuleBottom - 2, low, 0);
        p.Fill(right - 2, right, kRuleBottom - 2, low, 0);
    }
    return p;
}

/* The drawing analysed at 200 dpi, as drawn or turned a quarter (its
 * rules vertical). */
Labelled Analyse(const Drawing& d, bool turned) {
    Labelled out{Draw(d), {}, turned};
    const Page& drawn = out.drawn;
    const int w = drawn.image.iWidth, h = drawn.image.iHeight;
    Page p(turned ? h : w, turned ? w : h, 128);
    p.image.wXResolution = p.image.wYResolution = kDpi;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) (turned ? p.At(y, x) : p.At(x, y)) = drawn.pixels[size_t(y) * w + x];
    FLRParams params;
    FLRFillParams(&params, kDpi);
    const FLRLineOptions options{3, -1};
    EXPECT_EQ(FLRAnalyseObjects(&p.image, &params, &options), 0);
    EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u);
    out.labels = p.pixels;
    return out;
}

bool OnRule(const Drawing& d, int y) {
    const int low = kRuleBottom + d.lowerGap + 3;
    return (y >= kRuleBottom - 2 && y <= kRuleBottom) || (d.lowerGap && y >= low - 2 && y <= low);
}

/* A rule pixel in a column that holds nothing but the rules. */
bool FreeRulePixel(const Drawing& d, const Page& p, int x, int y) {
    if (!OnRule(d, y)) return false;
    for (int r = 0; r < p.image.iHeight; ++r)
        if (!OnRule(d, r) && p.pixels[size_t(r) * p.image.iWidth + x] != 128) return false;
    return true;
}

}  // namespace

/* Under the strokes' angle the object's sheared rows exceed its thickness
 * (its box height) plus 1.5 mm (11 pixels): it is two-dimensional and
 * goes to the whole-object analysis. Under the rule's own angle, the next
 * candidate, it is a group of one line narrower than 10 mm (79 pixels),
 * and the rule goes wherever nothing touches it. At 23
 * sheared rows against 12 + 11 the object is line-like under the wrong
 * angle and kept; a stem that makes the box 79 rows high makes it no
 * group under the rule's angle either. Turned a quarter, the same holds
 * for vertical rules; the line-like case is checked as drawn only, since
 * what becomes of it under the wrong angle is the object analysis's own
 * line handling, not the whole-object analysis. */
TEST(FLRWholeObject, ARuleTheSkewEstimateMissesGoesUnderTheNextCandidate) {
    struct Case {
        const char* what;
        Drawing d;
        bool removed, turns;
    };
    const Case cases[] = {
        {"strokes at 2 degrees", {1000, 2000, 0, false, 0, false}, true, true},
        {"two candidates only", {1000, 2000, 0, true, 0, false}, true, true},
        {"strokes at 1 degree: 24 sheared rows, box 12", {1000, 1000, 0, false, 0, false}, true, true},
        {"strokes at 1 degree, 980 wide: 23 sheared rows, box 12", {980, 1000, 0, false, 0, false}, false, false},
        {"a stem making the box 78 rows high", {1000, 2000, 72, false, 0, false}, true, true},
        {"a stem making the box 79 rows high", {1000, 2000, 73, false, 0, false}, false, true},
    };
    for (const Case& c : cases)
        for (bool turned : {false, true}) {
            if (turned && !c.turns) continue;
            const Labelled a = Analyse(c.d, turned);
            const Page& drawn = a.drawn;
            int removed = 0, wrong = 0;
            for (int y = 0; y < drawn.image.iHeight; ++y)
                for (int x = 0; x < drawn.image.iWidth; ++x) {
                    if (drawn.pixels[size_t(y) * drawn.image.iWidth + x] == 128) {
                        wrong += a.At(x, y) != 128;
                        continue;
                    }
                    const bool go = c.removed && FreeRulePixel(c.d, drawn, x, y);
                    removed += go;
                    wrong += a.At(x, y) != (go ? kFLRRemovedLine : kFLRKeptInk);
                }
            EXPECT_EQ(wrong, 0) << c.what << (turned ? ", turned" : "");
            if (c.removed) EXPECT_GT(removed, 3 * 390) << c.what << (turned ? ", turned" : "");
        }
}

/* Two rules under the rule's angle are two candidate bands. With 9 blank
 * rows between them the gap between their marks is 7, under 1 mm and a
 * pixel (8): the object is kept. With 10 the rules go, but where the
 * strokes, the stem and the wedge touch them; the wedge's thin end may go
 * with the lower rule. */
TEST(FLRWholeObject, TwoRulesGoWhenTheirBandsAreOneMillimetreAndAPixelApart) {
    for (const int gap : {9, 10})
        for (bool turned : {false, true}) {
            const Drawing d{1000, 2000, 10, false, gap, false};
            const Labelled a = Analyse(d, turned);
            const Page& drawn = a.drawn;
            int rule = 0, removed = 0, wrong = 0;
            for (int y = 0; y < drawn.image.iHeight; ++y)
                for (int x = 0; x < drawn.image.iWidth; ++x) {
                    if (drawn.pixels[size_t(y) * drawn.image.iWidth + x] == 128) {
                        wrong += a.At(x, y) != 128;
                    } else if (OnRule(d, y) || y > kRuleBottom + gap + 3) {
                        rule += OnRule(d, y);
                        removed += OnRule(d, y) && a.At(x, y) == kFLRRemovedLine;
                        wrong += a.At(x, y) != kFLRRemovedLine && a.At(x, y) != kFLRKeptInk;
                    } else {
                        wrong += a.At(x, y) != kFLRKeptInk;
                    }
                }
            EXPECT_EQ(wrong, 0) << gap << (turned ? ", turned" : "");
            if (gap == 9) EXPECT_EQ(removed, 0) << (turned ? "turned" : "");
            else EXPECT_GT(removed, rule * 95 / 100) << (turned ? "turned" : "");
        }
}

/* A frame 99 rows high is, under the rule's angle, lines of both
 * directions: two vertical bands and more than one horizontal. Its rules
 * and sides go; what stays is where the strokes and the wedge meet them. */
TEST(FLRWholeObject, AFrameTheSkewEstimateMissesLosesItsRulesBothWays) {
    const Drawing d{1000, 2000, 0, false, 80, true};
    for (bool turned : {false, true}) {
        const Labelled a = Analyse(d, turned);
        const Page& drawn = a.drawn;
        const int low = kRuleBottom + d.lowerGap + 3, right = kLeft + d.width - 1;
        int frame = 0, removed = 0, wrong = 0;
        for (int y = 0; y < drawn.image.iHeight; ++y)
            for (int x = 0; x < drawn.image.iWidth; ++x) {
                if (drawn.pixels[size_t(y) * drawn.image.iWidth + x] == 128) {
                    wrong += a.At(x, y) != 128;
                    continue;
                }
                wrong += a.At(x, y) != kFLRRemovedLine && a.At(x, y) != kFLRKeptInk;
                const bool side = (x <= kLeft + 2 || x >= right - 2) && y >= kRuleBottom - 2 && y <= low;
                if (OnRule(d, y) || side) {
                    ++frame;
                    removed += a.At(x, y) == kFLRRemovedLine;
                }
            }
        EXPECT_EQ(wrong, 0) << (turned ? "turned" : "");
        EXPECT_GT(removed, frame * 95 / 100) << (turned ? "turned" : "");
    }
}
