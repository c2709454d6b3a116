/* The scan-area searches on strips drawn column by column: how far the
 * colour of the strip's outermost column reaches in from its left or right
 * edge, with the tolerance of each reference level. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCGetBackground.h"

namespace {

/* A strip of `width` x `rows` pixels of `channels` bytes, every byte of
 * column x the level column(x). */
struct Strip {
    int width, rows, channels;
    std::vector<uint8_t> pixels;
    std::vector<const uint8_t*> lines;
    template <typename F>
    Strip(int w, int h, int c, F column) : width(w), rows(h), channels(c), pixels(size_t(w) * h * c) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < c; ++k) pixels[(size_t(y) * w + x) * c + k] = uint8_t(column(x));
        for (int y = 0; y < h; ++y) lines.push_back(pixels.data() + size_t(y) * w * c);
    }
    uint8_t* At(int x, int y) { return pixels.data() + (size_t(y) * width + x) * channels; }
    int Horizontal(int fromRight, int minWidth, int* result, int sequence = 0) {
        return imva::cdcDetectScanAreaHorizontal(lines.data(), 8, channels, sequence, width, rows, width * channels,
                                                 fromRight, minWidth, result);
    }
};

TEST(ScanArea, HorizontalMarginOfTheEdgeColour) {
    struct Case {
        int edge;   /* columns of the edge colour */
        int level;  /* the edge colour */
        int next;   /* the column after them */
        int minWidth;
        int expected;
    } cases[] = {
        {12, 200, 50, 0, 13},   /* 12 background columns of 100 give 13 */
        {12, 200, 50, 86, 13},
        {12, 200, 50, 87, 0},   /* 100 - 13 is not above 87 */
        {12, 200, 205, 0, 14},  /* 6 levels from 160 on: 205 still matches */
        {12, 200, 206, 0, 13},
        {12, 120, 124, 0, 14},  /* 5 from 96 to 159 */
        {12, 120, 125, 0, 13},
        {12, 90, 92, 0, 14},    /* 3 below 96 */
        {12, 90, 93, 0, 13},
        {100, 200, 200, 0, 0},  /* every column matches */
        {99, 200, 50, 0, 0},    /* the margin plus 1 reaches the width */
    };
    for (const Case& c : cases) {
        for (int fromRight : {0, 1}) {
            Strip s(100, 20, 1, [&](int x) {
                const int j = fromRight ? 99 - x : x;
                return j < c.edge ? c.level : j == c.edge ? c.next : 50;
            });
            int result = -1;
            ASSERT_EQ(s.Horizontal(fromRight, c.minWidth, &result), 1);
            EXPECT_EQ(result, c.expected) << c.edge << "/" << c.level << "/" << c.next << "/" << c.minWidth
                                          << (fromRight ? " from the right" : " from the left");
        }
    }
}

TEST(ScanArea, HorizontalMarginIsTheNarrowestOfAllLines) {
    for (int row : {3, 17}) { /* one line in each half of the strip */
        Strip s(100, 20, 1, [](int x) { return x < 30 ? 200 : 50; });
        *s.At(5, row) = 40;
        int result = -1;
        ASSERT_EQ(s.Horizontal(0, 0, &result), 1);
        EXPECT_EQ(result, 6) << row;
    }
}

TEST(ScanArea, HorizontalColourBytesAndRefusals) {
    /* sequence 5: the colour bytes are 1 to 3, byte 0 is not compared */
    Strip s(100, 20, 4, [](int x) { return x < 12 ? 200 : 50; });
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) s.At(x, y)[0] = uint8_t(x * 37 + y * 11);
    int result = -1;
    ASSERT_EQ(s.Horizontal(0, 0, &result, 5), 1);
    EXPECT_EQ(result, 13);
    /* with sequence 2 byte 0 is a colour byte, which varies down the first
     * column itself: no margin */
    ASSERT_EQ(s.Horizontal(0, 0, &result, 2), 1);
    EXPECT_EQ(result, 0);
    result = -1;
    EXPECT_EQ(s.Horizontal(0, 0, &result, 6), -4);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(s.Horizontal(0, 0, nullptr), -2);
    result = -1;
    EXPECT_EQ(imva::cdcDetectScanAreaHorizontal(nullptr, 8, 1, 0, 100, 20, 100, 0, 0, &result), 2);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(imva::cdcDetectScanAreaHorizontal(s.lines.data(), 16, 4, 5, 100, 20, 400, 0, 0, &result), -4);
}

}  // namespace
