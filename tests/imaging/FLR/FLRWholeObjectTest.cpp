/* Objects whose best skew candidate is wrong: two-dimensional under it,
 * and left to the whole-object analysis, which finds their rule under the
 * next candidate. */
#include <gtest/gtest.h>

#include <cmath>

#include "FLRAnalysis.h"
#include "FLRListFixture.h"
#include "FLRRecords.h"
#include "ZekMemory.h"

namespace {

using namespace imva;
using flrtest::Page;

constexpr int kDpi = 200, kLeft = 50, kRuleBottom = 120;

/* A rule 3 pixels thick and `width` long. From the left end, the middle
 * and the right end rises a stroke one inch long at `strokeMilliDeg`: the
 * top edge the skew estimate samples there gives the strokes' angle three
 * times. A wedge under the middle inch splits the bottom edge's votes, so
 * that the strokes' angle comes first and the rule's own 0 second: one
 * sloping 1 degree adds a third candidate, one whose lower edge repeats
 * the strokes' upper edge (`mirrored`) adds a fourth vote to the first.
 * `stemHeight`, when set, raises a vertical stroke over the rule 250
 * pixels from its left end. */
Page RuleUnderStrokes(int width, int strokeMilliDeg, int stemHeight, bool mirrored) {
    Page p(width + 100, 200, 128);
    p.image.wXResolution = p.image.wYResolution = kDpi;
    const int right = kLeft + width - 1, inch = kDpi;
    p.Fill(kLeft, right, kRuleBottom - 2, kRuleBottom, 0);
    const double rise = std::tan(strokeMilliDeg / 1000.0 * M_PI / 180);
    const int middle = (kLeft + right - inch) / 2;
    auto top = [&](int i) { return int(std::lround(kRuleBottom - 5 - i * rise)); };
    for (int x0 : {kLeft, middle, right - inch})
        for (int x = x0; x <= x0 + inch; ++x) p.Fill(x, x, top(x - x0), top(x - x0) + 2, 0);
    const double wedge = std::tan(M_PI / 180);
    for (int i = 0; i <= inch; ++i) {
        const int depth = mirrored ? 1 + top(i) - top(inch) : int(i * wedge);
        if (depth > 0) p.Fill(middle + i, middle + i, kRuleBottom + 1, kRuleBottom + depth, 0);
    }
    if (stemHeight) p.Fill(kLeft + 250, kLeft + 252, kRuleBottom - 2 - stemHeight, kRuleBottom, 0);
    return p;
}

/* A rule pixel in a column that holds nothing but the rule. */
bool FreeRulePixel(Page& p, int x, int y) {
    if (y < kRuleBottom - 2 || y > kRuleBottom) return false;
    for (int r = 0; r < p.image.iHeight; ++r)
        if ((r < kRuleBottom - 2 || r > kRuleBottom) && p.At(x, r) != 128) return false;
    return p.At(x, y) != 128;
}

}  // namespace

/* Under the strokes' angle the rule's sheared rows exceed the object's
 * thickness (its box height) plus 1.5 mm (11 pixels): the object is two-
 * dimensional and goes to the whole-object analysis. Under the rule's own
 * angle, the next candidate, it is a group of one horizontal line lower
 * than 10 mm (79 pixels), and the rule goes wherever nothing touches it.
 * At 23 sheared rows against 12 + 11 the object is line-like under the
 * wrong angle and kept; a stem that makes the box 79 rows high makes it no
 * group under the rule's angle either. */
TEST(FLRWholeObject, ARuleTheSkewEstimateMissesGoesUnderTheNextCandidate) {
    struct Case {
        const char* what;
        int width, strokeMilliDeg, stemHeight;
        bool mirrored, removed;
    };
    const Case cases[] = {
        {"strokes at 2 degrees", 1000, 2000, 0, false, true},
        {"two candidates only", 1000, 2000, 0, true, true},
        {"strokes at 1 degree: 24 sheared rows, box 12", 1000, 1000, 0, false, true},
        {"strokes at 1 degree, 980 wide: 23 sheared rows, box 12", 980, 1000, 0, false, false},
        {"a stem making the box 78 rows high", 1000, 2000, 72, false, true},
        {"a stem making the box 79 rows high", 1000, 2000, 73, false, false},
    };
    for (const Case& c : cases) {
        Page p = RuleUnderStrokes(c.width, c.strokeMilliDeg, c.stemHeight, c.mirrored);
        Page original = p;
        FLRParams params;
        FLRFillParams(&params, kDpi);
        const FLRLineOptions options{3, -1};
        ASSERT_EQ(FLRAnalyseObjects(&p.image, &params, &options), 0) << c.what;
        EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u);
        int removed = 0, wrong = 0;
        for (int y = 0; y < p.image.iHeight; ++y)
            for (int x = 0; x < p.image.iWidth; ++x) {
                if (original.At(x, y) == 128) {
                    wrong += p.At(x, y) != 128;
                    continue;
                }
                const bool go = c.removed && FreeRulePixel(original, x, y);
                removed += go;
                wrong += p.At(x, y) != (go ? kFLRRemovedLine : kFLRKeptInk);
            }
        EXPECT_EQ(wrong, 0) << c.what;
        if (c.removed) EXPECT_GT(removed, 3 * 390) << c.what;
    }
}
