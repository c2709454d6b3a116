/* The light-background band of background marking: a valley of the
 * smoothed histogram 8 to 24 levels from the background peak bounds the
 * band; one nearer or farther gives way to 20 levels each side. */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "MCD/MCDInternal.h"

namespace {

using namespace imva;

constexpr long kWidth = 151;  // the last column repeats the one before it
constexpr int kPeak = 100;

/* A light lid whose histogram (the last row and column left out, as the
 * marking counts it) falls from the peak at 100 by 250 a level to a valley
 * `up` levels above and `down` levels below, climbs again for 5 levels at the
 * same slope and stays there for 5 more. The rises are as steep as the falls,
 * so the smoothed histogram keeps the peak and both valleys where they are.
 * A white document framed by lid pixels at 100 sits at the bottom: every
 * edge sample is 100, so the background level found is the peak. */
std::vector<uint8_t> Lid(int up, int down, long* height) {
    constexpr long cols = kWidth - 1;
    constexpr int top = 8000, slope = 250;
    std::vector<long> count(256, 0);
    for (int side : {1, -1}) {
        const int d = side > 0 ? up : down;
        for (int i = 1; i <= d + 10; ++i) {
            const int fromValley = std::min(i - d, 5);
            count[size_t(kPeak + side * i)] = i <= d ? top - slope * i : top - slope * d + slope * fromValley;
        }
    }
    /* The document band: 6 lid rows, 22 rows with the document, 6 lid rows
     * (the last one not counted). */
    constexpr long bandRows = 34, docX = 60, docW = 22;
    count[kPeak] = top - ((bandRows - 1) * cols - 22 * docW);
    long lid = 0;
    for (long c : count) lid += c;
    count[kPeak] += (cols - lid % cols) % cols;  // whole rows
    lid += (cols - lid % cols) % cols;
    const long lidRows = lid / cols;
    *height = lidRows + bandRows;
    std::vector<uint8_t> img(size_t(kWidth * *height), kPeak);
    long r = 0, c = 0;
    for (int level = 0; level < 256; ++level)
        for (long k = 0; k < count[size_t(level)]; ++k) {
            img[size_t(r * kWidth + c)] = uint8_t(level);
            if (++c == cols) c = 0, ++r;
        }
    for (long y = lidRows + 6; y < lidRows + 28; ++y)
        for (long x = docX; x < docX + docW; ++x) img[size_t(y * kWidth + x)] = 230;
    for (long y = 0; y < *height; ++y) img[size_t(y * kWidth + cols)] = img[size_t(y * kWidth + cols - 1)];
    return img;
}

TEST(MCDMarkBackground, LightBandTakesValleysFrom8To24LevelsAway) {
    struct Case {
        int up, down, upper, lower;
    } cases[] = {
        {10, 12, 110, 88},  // found as they are
        {7, 25, 120, 80},   // too near above, too far below
        {8, 24, 108, 76},
        {24, 8, 124, 92},
        {25, 7, 120, 80},
    };
    for (const Case& c : cases) {
        long height = 0;
        const std::vector<uint8_t> img = Lid(c.up, c.down, &height);
        NIDATA ni{};
        ni.InImage.BackgroundColor = 100;
        std::vector<uint8_t> mark(size_t((kWidth + 2) * (height + 2)), 0);
        int threshold = -1, upper = -1, lower = -1;
        ASSERT_EQ(MCDMarkBackground(img.data(), kWidth, height, mark.data(), 0, 0, &threshold, &ni, &upper, &lower, 0),
                  0)
            << c.up << "/" << c.down;
        EXPECT_EQ(threshold, kPeak) << c.up << "/" << c.down;
        EXPECT_EQ(upper, c.upper) << c.up << "/" << c.down;
        EXPECT_EQ(lower, c.lower) << c.up << "/" << c.down;
    }
}

}  // namespace
