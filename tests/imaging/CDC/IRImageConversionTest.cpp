/* The substitute infrared plane: the reduced luminance inverted, and with the
 * chrominance test every pixel whose chrominance reaches the threshold set to
 * 0 in the first lines only; the extra lines up to the total are inverted
 * without it. Checks come before any write. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCResizeImage.h"

namespace {

TEST(IRImageConversion, InvertsAndClearsPixelsReachingTheThreshold) {
    // The stride leaves two padding bytes after the four pixels, and total is one line more than
    // lines, so writes past the width or past the requested lines show up.
    const int w = 4, lines = 2, total = 3, stride = 6;
    /* Columns: luminance 200, 0, 10, 20; chrominance 30, 29, 31, 0 on every line. */
    std::vector<uint8_t> lum(size_t(stride) * total, 0), chr(size_t(stride) * total, 0);
    for (int y = 0; y < total; ++y) {
        // Against the threshold of 30, chrominance 30 and 31 clear their pixels while 29 does not:
        // with the flag set, column 0 gives 0 instead of 255 - 200 = 55, and column 1 stays at 255
        // - 0 = 255.
        const uint8_t l[w] = {200, 0, 10, 20}, c[w] = {30, 29, 31, 0};
        for (int x = 0; x < w; ++x) {
            lum[size_t(y) * stride + x] = l[x];
            chr[size_t(y) * stride + x] = c[x];
        }
    }
    // A totalLines below lines, here 0 or -1, does not shorten the output: both lines are still
    // converted, and the third keeps its 0xEE fill.
    struct Case {
        int chrFlag, totalLines;
        int want[total][w];
    } cases[] = {
        {0, total, {{55, 255, 245, 235}, {55, 255, 245, 235}, {55, 255, 245, 235}}},
        {1, total, {{0, 255, 0, 235}, {0, 255, 0, 235}, {55, 255, 245, 235}}},
        {1, lines, {{0, 255, 0, 235}, {0, 255, 0, 235}, {0xEE, 0xEE, 0xEE, 0xEE}}},
        {1, 0, {{0, 255, 0, 235}, {0, 255, 0, 235}, {0xEE, 0xEE, 0xEE, 0xEE}}},
        {0, -1, {{55, 255, 245, 235}, {55, 255, 245, 235}, {0xEE, 0xEE, 0xEE, 0xEE}}},
    };
    for (const Case& c : cases) {
        // Refilled for each case, so a byte still at 0xEE was not written; no expected pixel value
        // equals it.
        std::vector<uint8_t> out(size_t(stride) * total, 0xEE);
        ASSERT_EQ(imva::cdcConvertImageIntoIRImage(c.chrFlag, lum.data(), chr.data(), out.data(), 8, w, lines,
                                                   c.totalLines, stride, 100, 30),
                  1);
        for (int y = 0; y < total; ++y) {
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(int(out[size_t(y) * stride + x]), c.want[y][x])
                    << "flag " << c.chrFlag << " total " << c.totalLines << " at " << x << "," << y;
            for (int x = w; x < stride; ++x) EXPECT_EQ(out[size_t(y) * stride + x], 0xEE) << "padding written";
        }
    }
}

TEST(IRImageConversion, RefusalsLeaveTheOutputUntouched) {
    std::vector<uint8_t> lum(16, 100), chr(16, 0), out(16, 0xEE);
    // The depth of 16 bits is reported as -4 even with all three pointers null, so it is checked
    // ahead of them.
    EXPECT_EQ(imva::cdcConvertImageIntoIRImage(1, nullptr, nullptr, nullptr, 16, 4, 4, 4, 4, 100, 30), -4);
    // The rows refuse in turn a zero width, line count, stride and resolution, a null luminance,
    // and a null chrominance with the flag set.
    struct Case {
        int chrFlag;
        const uint8_t *l, *c;
        int width, lines, stride, resolution;
    } cases[] = {
        {0, lum.data(), nullptr, 0, 4, 4, 100}, {0, lum.data(), nullptr, 4, 0, 4, 100},
        {0, lum.data(), nullptr, 4, 4, 0, 100}, {0, lum.data(), nullptr, 4, 4, 4, 0},
        {0, nullptr, chr.data(), 4, 4, 4, 100}, {1, lum.data(), nullptr, 4, 4, 4, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imva::cdcConvertImageIntoIRImage(c.chrFlag, c.l, c.c, out.data(), 8, c.width, c.lines, 4,
                                                   c.stride, c.resolution, 30),
                  -2);
        EXPECT_EQ(out, std::vector<uint8_t>(16, 0xEE));
    }
    // The table above always passes a real output buffer, so the null output is tried separately.
    EXPECT_EQ(imva::cdcConvertImageIntoIRImage(0, lum.data(), nullptr, nullptr, 8, 4, 4, 4, 4, 100, 30), -2);
}

}  // namespace
