/* The text-line direction of a window's candidates: too few candidates, a
 * horizontal and a vertical line of equal boxes, a diagonal, and the shape
 * limit of the pairing. */
#include <gtest/gtest.h>

#include <vector>

#include "AO/AOPreprocess.h"

namespace {

using namespace imva;

AOPositionCandidate Box(int32_t cx, int32_t cy, int32_t w, int32_t h) {
    AOPositionCandidate c{};
    c.width = w;
    c.height = h;
    c.minX = cx - w / 2;
    c.maxX = c.minX + w - 1;
    c.minY = cy - h / 2;
    c.maxY = c.minY + h - 1;
    c.centreX = cx;
    c.centreY = cy;
    return c;
}

int32_t Direction(const std::vector<AOPositionCandidate>& c) {
    std::vector<int32_t> projections(1000), profile(1200);
    int32_t d = -1;
    AOPEstimateLineDirection(c.data(), int32_t(c.size()), projections.data(), profile.data(), 1200, &d);
    return d;
}

TEST(LineDirection, TwoCandidatesGiveNone) {
    EXPECT_EQ(Direction({Box(100, 100, 20, 20), Box(140, 100, 20, 20)}), -1);
}

TEST(LineDirection, AHorizontalLineOfBoxes) {
    std::vector<AOPositionCandidate> line;
    for (int k = 0; k < 5; ++k) line.push_back(Box(100 + 40 * k, 200, 20, 20));
    EXPECT_EQ(Direction(line), 0);
}

TEST(LineDirection, AVerticalLineTiesToNinety) {
    std::vector<AOPositionCandidate> line;
    for (int k = 0; k < 5; ++k) line.push_back(Box(200, 100 + 40 * k, 20, 20));
    EXPECT_EQ(Direction(line), 90);
}

TEST(LineDirection, VerticalPairsBetweenTwoLinesGiveTheLinesDirection) {
    /* Two lines of boxes, each box with its partner 40 below and the next
     * box 200 across: the pairs run at 90 degrees, the lines at 0, and the
     * profile at right angles to 90 wins. */
    std::vector<AOPositionCandidate> two;
    for (int k = 0; k < 5; ++k)
        for (int row : {200, 240}) two.push_back(Box(100 + 200 * k, row, 20, 20));
    EXPECT_EQ(Direction(two), 0);
}

TEST(LineDirection, ADiagonalLineDownToTheRight) {
    /* Pairs at exactly 45 degrees (dy / dx = 1) land in bin 315. */
    std::vector<AOPositionCandidate> line;
    for (int k = 0; k < 6; ++k) line.push_back(Box(100 + 30 * k, 100 + 30 * k, 20, 20));
    EXPECT_EQ(Direction(line), 315);
    std::vector<AOPositionCandidate> up;
    for (int k = 0; k < 6; ++k) up.push_back(Box(100 + 30 * k, 400 - 30 * k, 20, 20));
    EXPECT_EQ(Direction(up), 45);
}

TEST(LineDirection, BoxesThreeTimesAsWideStillPair) {
    std::vector<AOPositionCandidate> line;
    for (int k = 0; k < 5; ++k) line.push_back(Box(100 + 90 * k, 300, 60, 20));
    EXPECT_EQ(Direction(line), 0);
    std::vector<AOPositionCandidate> wider;
    for (int k = 0; k < 5; ++k) wider.push_back(Box(100 + 90 * k, 300, 61, 20));
    /* No pair: the histogram is empty and the direction comes from the
     * profiles of 0 and 270 alone, which the flat line decides for 0. */
    EXPECT_EQ(Direction(wider), 0);
    std::vector<AOPositionCandidate> column;
    for (int k = 0; k < 5; ++k) column.push_back(Box(300, 100 + 90 * k, 61, 20));
    EXPECT_EQ(Direction(column), 270) << "without pairs the profile at right angles alone finds the column";
}

TEST(LineDirection, BoxesHoldingEachOthersCentresNeverPair) {
    std::vector<AOPositionCandidate> nested = {Box(200, 200, 40, 40), Box(205, 200, 30, 30), Box(195, 203, 36, 36)};
    EXPECT_EQ(Direction(nested), 0) << "an empty histogram starts at 0";
}

}  // namespace
