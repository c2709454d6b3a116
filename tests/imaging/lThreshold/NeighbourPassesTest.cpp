/* The dynamic threshold's neighbour passes around their thresholds, and
 * the row-segment histogram with either background band. */
#include <gtest/gtest.h>

#include <vector>

#include "lThreshold/LTNeighbourPasses.h"
#include "lThreshold/lThreshold.h"

namespace {

using namespace imva;

// Pixels are indexed y * 7 + x. A pixel turns white only with strictly more than count white
// neighbours: the lone 0 with 8 turns at 6 and 7 but stays at 8, and the touching pair with 7 each
// turns at 6 only.
TEST(GrowWhite, MoreThanCountWhiteNeighboursAndTheRepeatedBorder) {
    /* 7 x 7: (3, 3) has 8 white neighbours, (4, 5) and (5, 5) have 7 each. */
    for (int count : {6, 7, 8}) {
        std::vector<uint8_t> img(7 * 7, 255), work(49, 0);
        img[3 * 7 + 3] = 0;
        img[5 * 7 + 4] = 30;
        // 30 and 40 differ so that the border checks can tell which pixel was repeated: at counts
        // 7 and 8 the 40 must also appear in column 6 and row 6, which started at 255.
        img[5 * 7 + 5] = 40;
        GrowWhite(img.data(), work.data(), 7, 7, count);
        EXPECT_EQ(img[3 * 7 + 3], count < 8 ? 255 : 0) << count;
        EXPECT_EQ(img[5 * 7 + 4], count < 7 ? 255 : 30) << count;
        EXPECT_EQ(img[5 * 7 + 5], count < 7 ? 255 : 40) << count;
        EXPECT_EQ(img[5 * 7 + 6], img[5 * 7 + 5]) << "the last pixel of an inner row repeats its neighbour";
        EXPECT_EQ(img[6 * 7 + 5], img[5 * 7 + 5]) << "the last row repeats the one above";
    }
}

TEST(FillFromNeighbours, FirstMatchAndCountingModes) {
    // This value is module state shared with the other tests, so the case sets its own and calls
    // ltStop at the end.
    LtValues().dyThreshold = 5;
    // The fill writes its result into img, so both planes are rebuilt before each call. In a 3 x 3
    // image only index 4 has all eight neighbours.
    auto page = [](std::vector<uint8_t>& img, std::vector<uint8_t>& ref) {
        img.assign(9, 255);
        ref.assign(9, 100);
    };
    std::vector<uint8_t> img, ref, work(9);
    page(img, ref);
    img[5] = 50, ref[5] = 96; /* right: 96 + 5 > 100 */
    // The left neighbour passes too (120 + 5 > 100), so getting 50 shows that the right one is
    // tried first.
    img[3] = 60, ref[3] = 120;
    FillFromNeighbours(img.data(), work.data(), ref.data(), 3, 3, 0);
    EXPECT_EQ(img[4], 50);
    page(img, ref);
    img[5] = 50, ref[5] = 95; /* 95 + 5 is not above 100: the left one next */
    img[3] = 60, ref[3] = 120;
    FillFromNeighbours(img.data(), work.data(), ref.data(), 3, 3, 0);
    EXPECT_EQ(img[4], 60);
    /* Counting: neighbours above 100 + 2 x 5. */
    for (auto [third, expected] : {std::pair<int, int>{111, 30}, {110, 255}}) {
        page(img, ref);
        img[3] = 30, ref[3] = 111;
        img[0] = 70, ref[0] = 111;
        // With 111 three neighbours lie above 110 and the white centre takes 30, the left one's
        // value; with 110 only two do and it stays 255.
        img[8] = 80, ref[8] = uint8_t(third);
        FillFromNeighbours(img.data(), work.data(), ref.data(), 3, 3, 2);
        EXPECT_EQ(img[4], expected) << third;
    }
    ltStop();
}

TEST(MarkGapEdges, EnclosedWhiteTakesItsLeftAndOpenWhiteIsMarked) {
    std::vector<uint8_t> img = {0, 0, 0, 7, 255, 9, 0, 0, 0}, work(9);
    MarkGapEdges(img.data(), work.data(), 0, 3, 3);
    EXPECT_EQ(img[4], 7);
    std::vector<uint8_t> open(9, 255);
    MarkGapEdges(open.data(), work.data(), 0, 3, 3);
    EXPECT_EQ(open[4], 254);
    EXPECT_EQ(open[0], 255) << "the border is not processed";
}

TEST(RowSegmentHistogram, SkipsTheBackgroundRunsAtBothEnds) {
    // With the level 200 the band is 190 to 210: 200 and 195 go from the left, 200 and 205 from
    // the right, and 50, 200, 60 remain. The inner 200 counts because only the end runs are
    // skipped.
    const uint8_t row[7] = {200, 195, 50, 200, 60, 205, 200};
    // The right bound is inclusive: column 6 is the last of seven.
    const int32_t rect[4] = {0, 0, 6, 0};
    ltStop();  // no background range, whatever an earlier case left
    // Filled with 9 so that a bin the call fails to clear shows.
    std::vector<int32_t> h(258, 9);
    int32_t count = 0;
    uint8_t mean = 0;
    EXPECT_EQ(RowSegmentHistogram(row, 7, 0, rect, h.data(), &count, &mean, 0, 200), -1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(mean, (50 + 200 + 60) / 3);
    EXPECT_EQ(h[200], 1);
    EXPECT_EQ(h[195], 0);
    EXPECT_EQ(h[257], 0) << "cleared";
    /* A known range 40..55 puts the band at 30..65: no end run here. */
    LtValues().bkmin = 40;
    // The known range replaces the band around 200, so the 200s at the ends now count; 50 and 60
    // lie inside 30..65 but not at an end.
    LtValues().bkmax = 55;
    EXPECT_EQ(RowSegmentHistogram(row, 7, 0, rect, h.data(), &count, &mean, 0, 200), -1);
    EXPECT_EQ(count, 7);
    const uint8_t edge[3] = {189, 100, 211};
    LtValues().bkmax = 0;
    const int32_t r3[4] = {0, 0, 2, 0};
    EXPECT_EQ(RowSegmentHistogram(edge, 3, 0, r3, h.data(), &count, &mean, 0, 200), -1);
    EXPECT_EQ(count, 3) << "189 and 211 lie just outside 190..210";
    ltStop();
}

}  // namespace
