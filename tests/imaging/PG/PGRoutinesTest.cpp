/* The gray-quality routines on small worked values: the level analysis,
 * the white-point move, the marks, the automatic levels, the resampling and
 * the page checks. */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "Imva/ImvaBuffers.h"
#include "PG/PG.h"

namespace {

struct Levels {
    uint8_t top = 0, high = 255, beg = 255, end = 0, oriHigh = 0, oriTop = 0;
    uint64_t insert = 0;
    uint8_t table[256];
    uint64_t nr[256];
};

/* A one-row image holding count pixels of each level, analysed afresh. */
Levels Analyse(const std::vector<std::pair<int, int>>& counts, int32_t option = 1) {
    std::vector<uint8_t> image;
    for (auto [level, n] : counts) image.insert(image.end(), size_t(n), uint8_t(level));
    Levels l;
    imva::Initial(l.table, l.nr, image.data(), image.size(), 1, &l.top, &l.high, &l.beg, &l.end, &l.oriHigh,
                  &l.oriTop, &l.insert, option);
    return l;
}

TEST(GrayLevels, PeakWalksAlongAPlateauAndSettlesOnTheLargestCount) {
    const Levels l = Analyse({{100, 1000}, {101, 950}, {102, 900}});
    EXPECT_EQ(l.top, 100);
    EXPECT_EQ(l.oriTop, 100);
    EXPECT_EQ(l.beg, 100);
    EXPECT_EQ(l.high, 255);  /* nothing above the highlight limit */
    EXPECT_EQ(l.end, 255);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(l.table[i], i);
}

TEST(GrayLevels, BrightestLevelCountsOnlyAfterASecondHighlight) {
    EXPECT_EQ(Analyse({{50, 10}, {200, 10}, {220, 5}}).end, 220);
    EXPECT_EQ(Analyse({{50, 10}, {200, 10}}).end, 255);
    const Levels empty = Analyse({{0, 30}, {255, 30}});
    EXPECT_EQ(empty.beg, 0);
    EXPECT_EQ(empty.end, 255);
    EXPECT_EQ(empty.top, 0);
    EXPECT_EQ(empty.high, 255);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(empty.nr[i], 0u);
}

TEST(GrayLevels, SmoothingFillsGapsFromTheLeft) {
    const Levels l = Analyse({{1, 8}, {3, 4}});
    const uint64_t expected[4] = {6, 4, 4, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l.nr[i], expected[i]) << i;
}

TEST(GrayLevels, UniformBottomRowsAreAnInsertedBand) {
    const uint64_t w = 100, h = 60;
    std::vector<uint8_t> image(w * h);
    for (uint64_t i = 0; i < image.size(); ++i) image[i] = uint8_t(100 + (i * 7) % 40);
    std::fill(image.end() - 7 * w, image.end(), 90);
    Levels l;
    l.insert = 99;
    imva::Initial(l.table, l.nr, image.data(), w, h, &l.top, &l.high, &l.beg, &l.end, &l.oriHigh, &l.oriTop,
                  &l.insert, 0);
    EXPECT_EQ(l.insert, 7u);
    /* The last 15 pixels alike but the last row not: no band. */
    for (uint64_t i = 0; i < image.size(); ++i) image[i] = uint8_t(100 + (i * 7) % 40);
    std::fill(image.end() - 15, image.end(), 90);
    imva::Initial(l.table, l.nr, image.data(), w, h, &l.top, &l.high, &l.beg, &l.end, &l.oriHigh, &l.oriTop,
                  &l.insert, 0);
    EXPECT_EQ(l.insert, 0u);
}

TEST(GrayLevels, WhitePointMovesToALevelAndTheHistogramFolds) {
    uint8_t table[256];
    uint64_t nr[256];
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i), nr[i] = uint64_t(i + 1);
    imva::highlight_up(table, nr, 200, 0);
    EXPECT_EQ(table[0], 55);
    EXPECT_EQ(table[199], 254);
    for (int i = 200; i < 256; ++i) EXPECT_EQ(table[i], 255) << i;
    for (int i = 0; i < 55; ++i) EXPECT_EQ(nr[i], 0u) << i;
    for (int i = 0; i < 200; ++i) EXPECT_EQ(nr[i + 55], uint64_t(i + 1)) << i;
    uint64_t folded = 0;
    for (int i = 200; i < 256; ++i) folded += uint64_t(i + 1);
    EXPECT_EQ(nr[255], folded);

    /* Without the falling-valley-rising pattern above the level nothing moves. */
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i), nr[i] = 1000 - uint64_t(i);
    uint64_t before[256];
    memcpy(before, nr, sizeof before);
    imva::highlight_up(table, nr, 180, 1);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], i);
    EXPECT_EQ(memcmp(before, nr, sizeof before), 0);
}

/* A triangular hill of the given height around a level. */
void Hill(uint64_t nr[256], int level, int half, uint64_t height) {
    for (int k = -half; k <= half; ++k) nr[level + k] += height * uint64_t(half + 1 - std::abs(k)) / uint64_t(half + 1);
}

TEST(GrayMarks, NoHistogramOrNoRoomGivesNoMark) {
    uint64_t nr[256] = {};
    int32_t low = 7, top = 7, white = 5;
    EXPECT_EQ(imva::MarkOnIt(nr, &low, &top, &white, 200, 100), 0);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(white, 5);
    Hill(nr, 240, 12, 1000);
    EXPECT_EQ(imva::MarkOnIt(nr, &low, &top, &white, 255, 255), 0);
}

TEST(GrayMarks, ABroadHillNearWhiteIsATopMark) {
    uint64_t nr[256] = {};
    Hill(nr, 100, 20, 5000);
    Hill(nr, 190, 10, 3000);
    Hill(nr, 238, 12, 1000);
    int32_t low = 0, top = 0, white = 0;
    EXPECT_EQ(imva::MarkOnIt(nr, &low, &top, &white, 190, 100), 238);
    EXPECT_EQ(top, 1);
    EXPECT_EQ(low, 0);
}

TEST(GrayMarks, TwoPeaksWithoutAMarkFlagWhite) {
    uint64_t nr[256] = {};
    Hill(nr, 60, 10, 1000);
    Hill(nr, 120, 10, 2000);
    int32_t low = 0, top = 0, white = 0;
    EXPECT_EQ(imva::MarkOnIt(nr, &low, &top, &white, 120, 120), 0);
    EXPECT_EQ(white, 1);
    Hill(nr, 30, 10, 1000);
    white = 0;
    EXPECT_EQ(imva::MarkOnIt(nr, &low, &top, &white, 120, 120), 0);
    EXPECT_EQ(white, 0);
}

/* A peak (bin 237) after a bin below the count floor (236), with a rise two
 * bins before it: the cleaning makes bins 235..238 rising, the falling bin
 * 238 included, so the peaks at 240 and 242 stay and there are four tops.
 * With bin 237 a plain rise there is nothing to clean: the bright hill
 * falls away after 235 and only the two main peaks are tops. */
TEST(GrayMarks, ABreakAfterALowBinIsCleanedUpToTheBinPastThePeak) {
    struct Case {
        uint64_t bin237;
        int32_t white;
    } cases[] = {{400, 0}, {200, 1}};
    for (const Case& t : cases) {
        uint64_t nr[256] = {};
        Hill(nr, 100, 20, 5000);
        Hill(nr, 190, 10, 3000);  // q = 3000 >> 4 = 187
        const uint64_t tail[10] = {200, 300, 10, t.bin237, 300, 300, 400, 200, 300, 200};
        for (int k = 0; k < 10; ++k) nr[234 + k] = tail[k];
        int32_t low = 0, top = 0, white = 0;
        EXPECT_EQ(imva::MarkOnIt(nr, &low, &top, &white, 190, 100), 0) << t.bin237;
        EXPECT_EQ(low, 0) << t.bin237;
        EXPECT_EQ(top, 0) << t.bin237;
        EXPECT_EQ(white, t.white) << t.bin237;
    }
}

/* The cleaned break becomes a rise that a mark's up run passes: bins
 * 247..250 (a peak, a bin below the floor, a peak and a valley) turn rising
 * because bin 246 rises into them, so the peak at 252 reaches down past 247
 * (up 52, down 0, a top mark as it lies above 251). With bin 246 below the
 * floor the break stays and the run stops at the 400 of bin 247 (up 4). */
TEST(GrayMarks, ACleanedBreakCarriesTheUpRunOfAMarkAboveIt) {
    struct Case {
        uint64_t bin246;
        int32_t mark, top;
    } cases[] = {{300, 252, 1}, {10, 0, 0}};
    for (const Case& t : cases) {
        uint64_t nr[256] = {};
        Hill(nr, 100, 20, 5000);
        Hill(nr, 190, 10, 3000);  // q = 187
        const uint64_t tail[7] = {t.bin246, 400, 10, 300, 200, 300, 400};
        for (int k = 0; k < 7; ++k) nr[246 + k] = tail[k];
        int32_t low = 0, top = 0, white = 0;
        EXPECT_EQ(imva::MarkOnIt(nr, &low, &top, &white, 190, 100), t.mark) << t.bin246;
        EXPECT_EQ(top, t.top) << t.bin246;
        EXPECT_EQ(low, 0) << t.bin246;
    }
}

struct Curve {
    uint8_t table[256];
    uint64_t nr[256];
};

/* Uniform counts of 1000 on levels 50 to 200. */
Curve Uniform() {
    Curve c;
    for (int i = 0; i < 256; ++i) c.table[i] = uint8_t(i), c.nr[i] = i >= 50 && i <= 200 ? 1000 : 0;
    return c;
}

TEST(GrayAutoLevels, StretchesThePageRangeToBlackAndWhite) {
    Curve c = Uniform();
    imva::auto_level(151000, c.table, c.nr, 120, 200, 120, 200, 2, 0);
    EXPECT_EQ(c.table[49], 0);
    EXPECT_EQ(c.table[50], 0);
    EXPECT_EQ(c.table[125], 75 * 255 / 150);
    EXPECT_EQ(c.table[199], 149 * 255 / 150);
    EXPECT_EQ(c.table[200], 255);
    EXPECT_EQ(c.table[255], 255);
    EXPECT_EQ(std::accumulate(c.nr, c.nr + 256, uint64_t(0)), 151000u);
    EXPECT_EQ(c.nr[0], 1000u);
    EXPECT_EQ(c.nr[255], 1000u);
    EXPECT_EQ(c.nr[c.table[125]], 1000u);
}

TEST(GrayAutoLevels, ADarkCountStartsTheStretchAtTheFirstLevelAndKeepsTheTop) {
    Curve c = Uniform();
    imva::auto_level(151000, c.table, c.nr, 120, 200, 120, 200, -1000, 0);
    EXPECT_EQ(c.table[50], 0);
    EXPECT_EQ(c.table[125], 75 * 200 / 150);
    EXPECT_EQ(c.table[200], 200);
    EXPECT_EQ(c.table[254], 254);
}

TEST(GrayAutoLevels, RefusedRequestsLeaveTableAndHistogramAlone) {
    const struct {
        uint8_t top;
        int32_t option;
        int lo, hi;
    } cases[] = {{10, 2, 50, 200}, {120, 1, 100, 150}, {120, 3, 50, 200}};
    for (const auto& k : cases) {
        Curve c;
        for (int i = 0; i < 256; ++i) c.table[i] = uint8_t(i), c.nr[i] = i >= k.lo && i <= k.hi ? 1000 : 0;
        const Curve before = c;
        imva::auto_level(151000, c.table, c.nr, 120, 200, k.top, 200, k.option, 0);
        EXPECT_EQ(memcmp(before.table, c.table, 256), 0) << k.option;
        EXPECT_EQ(memcmp(before.nr, c.nr, sizeof c.nr), 0) << k.option;
    }
}

TEST(GrayResampling, EnlargesByReplicationAndReducesBySoftenedSamples) {
    const uint8_t two[2] = {10, 20};
    uint8_t big[18];
    imva::ReduceEnlarge(two, big, 2, 1, 6, 3, -3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c) EXPECT_EQ(big[r * 6 + c], c < 3 ? 10 : 20);

    uint8_t in[25];
    for (int i = 0; i < 25; ++i) in[i] = uint8_t(10 * i);
    uint8_t out[4];
    uint64_t oh = 0, ow = 0;
    imva::ShrinkingOri(in, out, 8, 5, 5, &oh, &ow, 2, 2, 0);
    EXPECT_EQ(oh, 2u);
    EXPECT_EQ(ow, 2u);
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[1], in[2]);
    EXPECT_EQ(out[2], in[10]);
    const int around = in[6] + in[7] + in[8] + in[11] + in[13] + in[16] + in[17] + in[18];
    EXPECT_EQ(out[3], (in[12] + around / 8) / 2);
    /* A lone 160 at each of the eight neighbours of the sample at (2, 2)
     * softens it to (0 + 160 / 8) / 2 = 10; two pixels away it does not. */
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            uint8_t lone[25] = {};
            lone[(2 + dy) * 5 + 2 + dx] = 160;
            imva::ShrinkingOri(lone, out, 8, 5, 5, &oh, &ow, 2, 2, 0);
            const bool near = std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx || dy);
            EXPECT_EQ(out[3], dx == 0 && dy == 0 ? 80 : near ? 10 : 0) << dx << "," << dy;
        }
}

TEST(GrayCorners, WhiteAndBlackCornersWithTheirRuns) {
    const uint64_t w = 8, h = 6;
    std::vector<uint8_t> image(w * h, 255);
    int64_t corner[4][2];
    EXPECT_EQ(imva::CutCorner(image.data(), corner, h, w), 15);
    for (auto& c : corner) {
        EXPECT_EQ(c[0], int64_t(h));
        EXPECT_EQ(c[1], int64_t(w));
    }

    std::fill(image.begin(), image.end(), 128);
    image[0] = 255;
    EXPECT_EQ(imva::CutCorner(image.data(), corner, h, w), 1);
    EXPECT_EQ(corner[0][0], 1);
    EXPECT_EQ(corner[0][1], 1);
    image[0] = 128;
    EXPECT_EQ(imva::CutCorner(image.data(), corner, h, w), 0);
    for (auto& c : corner) EXPECT_EQ(c[0] | c[1], 0);

    /* A one-pixel black line ending in the top-right corner is a dense corner. */
    for (uint64_t x = 3; x < w; ++x) image[x] = 0;
    EXPECT_EQ(imva::CutCornerBlack(image.data(), corner, h, w), 2);
    EXPECT_EQ(corner[1][0], 1);
    EXPECT_EQ(corner[1][1], 5);
    std::fill(image.begin(), image.end(), 128);
    corner[2][0] = 77;
    EXPECT_EQ(imva::CutCornerBlack(image.data(), corner, h, w), 0);
    EXPECT_EQ(corner[2][0], 77);
}

TEST(GrayEdges, ADarkBottomBandIsAMarginUnlessCropped) {
    const uint64_t w = 100, h = 100;
    std::vector<uint8_t> image(w * h, 200);
    std::fill(image.end() - 20 * w, image.end(), 30);
    int64_t top = -1, down = -1, left = -1, right = -1;
    uint8_t main = 0, marked = 0;
    imva::CheckEdge(image.data(), h, w, &top, &down, &left, &right, &main, &marked);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(down, 20);
    EXPECT_EQ(main, 200);
    EXPECT_EQ(marked, 30);
    imva::SetCrop(1);
    imva::CheckEdge(image.data(), h, w, &top, &down, &left, &right, &main, &marked);
    imva::SetCrop(0);
    EXPECT_EQ(down, 0);
    /* Lines that are too few to search give no band. */
    imva::CheckEdge(image.data(), 15, w, &top, &down, &left, &right, &main, &marked);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(down, 0);
}

TEST(GrayText, TextBlocksAreFoundAndPlainPagesAreNot) {
    const uint64_t w = 300, h = 200;
    std::vector<uint8_t> page(w * h, 200);
    EXPECT_EQ(imva::CheckWord(page.data(), w, h, 0, 200, 0), 0);
    for (uint64_t y = 20; y < 180; y += 8)
        for (uint64_t x = 20; x < 280; ++x)
            if (x % 6 < 2) page[y * w + x] = page[(y + 1) * w + x] = 40;
    EXPECT_EQ(imva::CheckWord(page.data(), w, h, 0, 200, 0), 1);
    /* An inserted band as high as the page leaves nothing to examine. */
    EXPECT_EQ(imva::CheckWord(page.data(), w, h, h, 200, 0), 0);
    /* Pure black counts as background. */
    for (uint8_t& v : page) v = v == 40 ? 0 : 255;
    EXPECT_EQ(imva::CheckWord(page.data(), w, h, 0, 200, 0), 0);
}

}  // namespace

namespace {

TEST(GrayResampling, RowTableImagesZoomAndShrink) {
    uint8_t pixel[3] = {1, 2, 3};
    uint8_t* rows[1] = {pixel};
    const imva::PGImage one{nullptr, rows, 24, 1, 1};
    imva::PGImage out{nullptr, nullptr, 0, 0, 0};
    imva::Zooming(&one, &out, 2, 3, 0);
    ASSERT_NE(out.Data2, nullptr);
    EXPECT_EQ(out.Width, 3u);
    EXPECT_EQ(out.Height, 2u);
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 9; ++i) EXPECT_EQ(out.Data2[r][i], i % 3 + 1);
    imva::ImvaFreeMatrix8u(&out.Data2);

    /* 5 x 5 by steps of 2: rows and columns 0, 2 and 4; only (2, 2) is inside. */
    uint8_t data[25];
    uint8_t* table[5];
    for (int i = 0; i < 25; ++i) data[i] = uint8_t(9 * i);
    for (int r = 0; r < 5; ++r) table[r] = data + 5 * r;
    const imva::PGImage gray{nullptr, table, 8, 5, 5};
    imva::Shrinking(&gray, &out, 2, 2, 0);
    ASSERT_NE(out.Data2, nullptr);
    EXPECT_EQ(out.Width, 3u);
    EXPECT_EQ(out.Height, 3u);
    EXPECT_EQ(out.Data2[0][2], data[4]);
    EXPECT_EQ(out.Data2[2][2], data[24]);
    int sum = 0;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) sum += data[5 * r + c];
    EXPECT_EQ(out.Data2[1][1], sum / 9);
    imva::ImvaFreeMatrix8u(&out.Data2);

    /* Other pixel sizes are refused. */
    const imva::PGImage deep{nullptr, table, 16, 5, 5};
    imva::PGImage kept{nullptr, table, 8, 9, 9};
    imva::Zooming(&deep, &kept, 2, 2, 0);
    EXPECT_EQ(kept.Data2, nullptr);
    kept.Data2 = table;
    imva::Shrinking(&deep, &kept, 2, 2, 0);
    EXPECT_EQ(kept.Data2, table);
    EXPECT_EQ(kept.Width, 9u);
}

}  // namespace
