/* The limits of the gray-quality case tree, a case on each side: the shares
 * of the main, highlight and white counts, the level gaps and ranges, the
 * width of the main hill and the place of the peak beyond the highlight.
 * The first analysis is given; the analysis image is plain white, where
 * the text check finds no text. */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "PG/PG.h"

namespace {

using imva::PGCaseOf;

struct First {
    std::map<int, uint64_t> bins;
    int top, highlight, levelBeg, levelEnd;
};

std::string CaseOf(const First& f) {
    uint64_t nr[256] = {};
    for (auto [level, count] : f.bins) nr[level] = count;
    std::vector<uint8_t> image(64 * 64, 255), page(64 * 64, 128);
    const char* c = PGCaseOf(nr, uint8_t(f.top), uint8_t(f.highlight), uint8_t(f.levelBeg), uint8_t(f.levelEnd),
                             image.data(), page.data(), 64, 64);
    return c ? c : "gave up";
}

TEST(CaseLimits, TwoPeaks) {
    /* The main count at T = 100 is 1600: a half is 800, a quarter 400, a
     * sixteenth 100. */
    const struct {
        const char* what;
        First first;
        const char* name;
    } cases[] = {
        {"highlight below a quarter, white above a half", {{{100, 1600}, {180, 399}, {255, 801}}, 100, 180, 50, 200}, "A1"},
        {"white at a half", {{{100, 1600}, {180, 399}, {255, 800}}, 100, 180, 50, 200}, "A22"},
        {"highlight at a quarter", {{{100, 1600}, {180, 400}, {255, 801}}, 100, 180, 50, 200}, "C1"},
        {"highlight below a sixteenth", {{{100, 1600}, {180, 99}}, 100, 180, 50, 200}, "A1"},
        {"highlight at a sixteenth", {{{100, 1600}, {180, 100}}, 100, 180, 50, 200}, "A22"},
        {"highlight level 199", {{{100, 1600}, {199, 399}, {255, 801}}, 100, 199, 50, 200}, "A1"},
        {"highlight level 200", {{{100, 1600}, {200, 399}, {255, 801}}, 100, 200, 50, 200}, "A22"},
        {"levels 10 apart", {{{100, 1600}, {110, 400}}, 100, 110, 50, 150}, "C5"},
        {"levels 9 apart", {{{100, 1600}, {109, 400}}, 100, 109, 50, 150}, "C1"},
        {"levels 9 apart, range 127", {{{100, 1600}, {109, 400}}, 100, 109, 50, 177}, "C5"},
        {"levels 9 apart, range 126", {{{100, 1600}, {109, 400}}, 100, 109, 50, 176}, "C1"},
        {"white above a half", {{{100, 1600}, {180, 400}, {255, 801}}, 100, 180, 50, 200}, "C1"},
        {"white at a half", {{{100, 1600}, {180, 400}, {255, 800}}, 100, 180, 50, 200}, "C5"},
        {"range 171, highlight 201", {{{100, 1600}, {201, 400}}, 100, 201, 30, 201}, "C4"},
        {"range 170, highlight 201", {{{100, 1600}, {201, 400}}, 100, 201, 31, 201}, "C5"},
        {"range 171, highlight 200", {{{100, 1600}, {200, 400}}, 100, 200, 29, 200}, "C5"},
    };
    for (const auto& c : cases) EXPECT_EQ(CaseOf(c.first), c.name) << c.what;
}

/* A main hill around T = 128 (1600) whose levels 96 to 160 hold an eighth of
 * it (200) and whose next levels hold one less. */
std::map<int, uint64_t> WideHill() {
    std::map<int, uint64_t> bins;
    for (int v = 96; v <= 160; ++v) bins[v] = 200;
    bins[95] = bins[161] = 199;
    bins[128] = 1600;
    return bins;
}

TEST(CaseLimits, OnePeak) {
    auto narrowEighth = WideHill();
    narrowEighth[129] = 199; /* the hill ends next to the main level */
    auto peak = [](int level, uint64_t count) { return std::map<int, uint64_t>{{128, 1600}, {level, count}}; };
    const struct {
        const char* what;
        First first;
        const char* name;
    } cases[] = {
        {"white above a half", {{{128, 1600}, {255, 801}}, 128, 128, 0, 255}, "B1"},
        {"white at a half", {{{128, 1600}, {255, 800}}, 128, 128, 0, 255}, "B222A"},
        /* the hill from 95 to 161 is 66 wide: at least half a range of 127 */
        {"a wide hill, range 127", {WideHill(), 128, 128, 64, 191}, "B21"},
        {"a wide hill, range 126", {WideHill(), 128, 128, 64, 190}, "B222B2"},
        {"a hill cut below an eighth", {narrowEighth, 128, 128, 64, 191}, "B222B2"},
        {"white above a tenth", {{{128, 1600}, {255, 161}}, 128, 128, 0, 255}, "B222A"},
        {"white at a tenth", {{{128, 1600}, {255, 160}}, 128, 128, 0, 255}, "B222B2"},
        /* a peak 15 above the highlight whose count differs by less than a fifth */
        {"peak 15 above, fifth, range 191", {peak(143, 1281), 128, 128, 0, 190}, "B222B1"},
        {"peak 14 above", {peak(142, 1281), 128, 128, 0, 190}, "B222B2"},
        {"difference of a fifth", {peak(143, 1280), 128, 128, 0, 190}, "B222B2"},
        {"range 190", {peak(143, 1281), 128, 128, 0, 189}, "B222B2"},
    };
    for (const auto& c : cases) EXPECT_EQ(CaseOf(c.first), c.name) << c.what;
}

}  // namespace
