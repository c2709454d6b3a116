/* Line-pair backgrounds: the stripe test on each side of its thresholds,
 * the colour difference's sign-keeping shift, too few lines, the band
 * average and the re-measure that finds nothing to do. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDC/CDCGetBackground.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"

namespace {

constexpr int kW = 100;

/* count gray lines, column x of line y at level(x, y) */
struct Lines {
    int width, count, channels;
    std::vector<uint8_t> pixels;
    std::vector<const uint8_t*> rows;
    Lines(int w, int c, int ch = 1) : width(w), count(c), channels(ch), pixels(size_t(w) * c * ch) {
        for (int y = 0; y < c; ++y) rows.push_back(pixels.data() + size_t(y) * w * ch);
    }
    uint8_t* At(int x, int y) { return pixels.data() + (size_t(y) * width + x) * channels; }
};

int IsLinePair(const Lines& l, int resY, int sequence, int* flag) {
    return imva::cdcIsLinePairsBGImage(l.rows.data(), 8, l.channels, sequence, l.width, l.count,
                                       l.width * l.channels, 300, resY, flag);
}

TEST(LinePairs, StripesAcrossSteadyColumnsAndTheNoiseThatSpoilsThem) {
    /* 12 lines at 300 dpi, columns 100 and 140 in turn: H = 40 on 99 columns */
    struct Case {
        int noisy;  /* columns whose level jumps by 20 from line to line */
        bool stripes;
        int flag;
    } cases[] = {{0, true, 1}, {10, true, 1}, {11, true, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        Lines l(kW, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < kW; ++x)
                *l.At(x, y) = uint8_t((c.stripes ? 100 + 40 * (x % 2) : 120) + (x < c.noisy ? 20 * (y % 2) : 0));
        int flag = -1;
        EXPECT_EQ(IsLinePair(l, 300, 0, &flag), 1) << c.noisy;
        EXPECT_EQ(flag, c.flag) << c.noisy << (c.stripes ? " stripes" : " flat");
    }
    /* 11 lines are fewer than round(0.04 x 300) */
    Lines few(kW, 11);
    int flag = -1;
    EXPECT_EQ(IsLinePair(few, 300, 0, &flag), 103);
    EXPECT_EQ(flag, 0);
}

TEST(LinePairs, AColourDifferenceOfMinus53CountsAs14) {
    /* S = R + 2G + B: 253 and 200 in turn; (200 - 253) >> 2 = -14 marks the
     * odd columns, +53 >> 2 = 13 does not: 50 striped columns of 100 */
    Lines l(kW, 12, 3);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = l.At(x, y);
            p[0] = x % 2 ? 0 : 53, p[1] = 100, p[2] = 0;
        }
    int flag = -1;
    ASSERT_EQ(IsLinePair(l, 300, 1, &flag), 1);
    EXPECT_EQ(flag, 1);
}

TEST(LinePairs, TheBandAverageAndAReMeasureWithNothingToDo) {
    Lines l(4, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 4; ++x) *l.At(x, y) = uint8_t(100 + y);
    /* at 100 dpi a band needs 4 lines: lines 8 to 11 of a band asked from 8 for 10 */
    std::vector<int> line(4, 0);
    ASSERT_EQ(imva::cdcGetLinePairsBackground(line.data(), 4, l.rows.data(), 8, 1, 0, 12, 4, 100, 100, 8, 10), 1);
    EXPECT_EQ(line, std::vector<int>(4, 110)); /* (438 + 2) / 4 */
    std::vector<int> kept(4, 7);
    EXPECT_EQ(imva::cdcGetLinePairsBackground(kept.data(), 4, l.rows.data(), 8, 1, 0, 12, 4, 100, 100, 9, 10), 103);
    EXPECT_EQ(kept, std::vector<int>(4, 7));
    /* lines that match the stored line everywhere: the copy stands */
    Lines flat(kW, 40);
    for (uint8_t& p : flat.pixels) p = 120;
    const std::vector<int> stored(kW, 121);
    std::vector<int> out(kW, 0);
    ASSERT_EQ(imva::cdcCompensateLinePairsBg(stored.data(), out.data(), flat.rows.data(), 8, 1, 0, kW, 40, kW, 100,
                                             100, 8, 11),
              1);
    EXPECT_EQ(out, stored);
}

TEST(LinePairs, RefusalsLogTheirStatusOnExit) {
    vexo_test::TempDir logs;
    imva::SetDebugMode(0x00000005u, logs.path().c_str());
    Lines narrow(1, 12);
    int flag = -1;
    const int r = IsLinePair(narrow, 300, 0, &flag);
    imva::SetDebugMode(0, "");
    EXPECT_EQ(r, -2);
    EXPECT_EQ(flag, 0);
    EXPECT_NE(vexo_test::ReadFile(logs.file("DebugLog.Log")).find("cdcIsLinePairsBGImage MSGOut: -2\n"),
              std::string::npos);
}

}  // namespace
