/* The camera module's common routines: gray conversion, rotation into a
 * window, the smallest-first order, the boundary tracer and the warp. */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "CDFC/CropDeskewForCamera.h"
#include "core/ImvaMemory.h"

using namespace imva;

namespace {

NIDATA Data(uint8_t scanMode, uint8_t bits, uint32_t width, uint32_t height) {
    NIDATA d;
    std::memset(&d, 0, sizeof(d));
    d.InImage.ScanMode = scanMode;
    d.InImage.BitsPerPixel = bits;
    d.InImage.Pixel = width;
    d.InImage.Line = height;
    return d;
}

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

}  // namespace

TEST(CameraCommon, GrayByFilterAndWeights) {
    const std::vector<uint8_t> rgb = {10, 200, 30, 255, 255, 255, 0, 7, 250};
    struct Case {
        uint8_t filter;
        int r, g, b;
        std::vector<uint8_t> want;
    };
    const Case cases[] = {
        {0, 3, 6, 1, {(30 + 1200 + 30) / 10, 255, (42 + 250) / 10}},
        {0, 1, 0, 0, {10, 255, 0}},
        {0, 0, 1, 0, {200, 255, 7}},
        {0, 0, 0, 1, {30, 255, 250}},
        {0, 0, 0, 0, {0, 0, 0}},
        {1, 0, 0, 1, {10, 255, 0}},
        {2, 0, 0, 1, {200, 255, 7}},
        {3, 1, 0, 0, {30, 255, 250}},
        {9, 0, 1, 0, {10, 255, 0}}, /* any other filter: byte 0 */
    };
    for (const Case& c : cases) {
        NIDATA d = Data(4, 24, 3, 1);
        d.OutImage.Gray.ColorFilter = c.filter;
        std::vector<uint8_t> out(3, 99);
        ASSERT_EQ(CDFCColor2Gray(out.data(), rgb.data(), c.r, c.g, c.b, &d), 0);
        EXPECT_EQ(out, c.want) << int(c.filter) << " " << c.r << c.g << c.b;
        EXPECT_EQ(+d.OutImage.ImageWidth, 3u);
        EXPECT_EQ(+d.OutImage.ImageHeight, 1u);
    }
    /* 8-bit: a copy; without a destination nothing is set. */
    NIDATA d = Data(2, 8, 3, 1);
    std::vector<uint8_t> out(3);
    ASSERT_EQ(CDFCColor2Gray(out.data(), rgb.data(), 1, 1, 1, &d), 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 200, 30}));
    NIDATA bare = Data(2, 8, 3, 1);
    EXPECT_EQ(CDFCColor2Gray(nullptr, rgb.data(), 1, 1, 1, &bare), 0);
    EXPECT_EQ(+bare.OutImage.ImageWidth, 0u);
    /* a depth that is neither 8 nor 24 is refused before any read */
    NIDATA one = Data(1, 1, 3, 1);
    EXPECT_EQ(CDFCColor2Gray(out.data(), rgb.data(), 1, 1, 1, &one), kCDFCUnsupported);
}

TEST(CameraCommon, MinToFront) {
    struct Case {
        std::array<int32_t, 4> in, want;
    };
    const Case cases[] = {
        {{5, 3, 3, 9}, {3, 5, 3, 9}},
        {{0, 7, 2, -1}, {-1, 0, 7, 2}},
        {{4, 4, 9, 4}, {4, 4, 4, 9}}, /* element 3 before 1 and 0 */
        {{2, 2, 3, 3}, {2, 2, 3, 3}}, /* element 1 before 0 */
        {{1, 5, 6, 7}, {1, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        std::array<int32_t, 4> v = c.in;
        EXPECT_EQ(CDFCMinToFront(v.data()), 0);
        EXPECT_EQ(v, c.want);
    }
}

/* The copy case, the untouched last row and column, and small angles
 * against a double-precision bilinear transcription of the same mapping. */
TEST(CameraCommon, DeskewOnlyCopiesAndSamples) {
    const int W = 31, H = 23;
    const std::vector<uint8_t> gray = Noise(size_t(W * H), 1);
    NIDATA d = Data(2, 8, W, H);
    std::vector<uint8_t> out(size_t(W * H), 7);
    ASSERT_EQ(CDFCDeskewOnly(gray.data(), W, H, 0, 0, W, H, 0.0, out.data(), 1, 0, 0, &d), 0);
    EXPECT_EQ(out, gray);

    /* angle 0 with a shift samples: the last row and column are never a
     * pixel's own position, so outputs mapping there keep their value */
    std::vector<uint8_t> shifted(size_t(W * H), 7);
    ASSERT_EQ(CDFCDeskewOnly(gray.data(), W, H, 0, 0, W, H, 0.0, shifted.data(), 1, 1, 0, &d), 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t want = (x + 1 <= W - 2 && y <= H - 2) ? gray[size_t(y * W + x + 1)] : 7;
            ASSERT_EQ(shifted[size_t(y * W + x)], want) << x << "," << y;
        }

    std::vector<uint8_t> smooth(size_t(W * H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) smooth[size_t(y * W + x)] = uint8_t(128 + 100 * std::sin(x / 3.0) * std::cos(y / 4.0));
    for (const double angle : {0.05, -0.08}) {
        std::vector<uint8_t> turned(size_t(W * H), 0);
        ASSERT_EQ(CDFCDeskewOnly(smooth.data(), W, H, 2, 1, W - 2, H - 1, angle, turned.data(), 1, 0, 0, &d), 0);
        const int cols = W - 4;
        int compared = 0;
        for (int j = 0; j < H - 2; ++j)
            for (int i = 0; i < cols; ++i) {
                const double x = 2 + i, y = 1 + j;
                const double u = x * std::cos(angle) - y * std::sin(angle);
                const double v = x * std::sin(angle) + y * std::cos(angle);
                if (u < 0.01 || v < 0.01 || u > W - 2.01 || v > H - 2.01) continue;
                const int ix = int(u), iy = int(v);
                const double fx = u - ix, fy = v - iy;
                auto s = [&](int a, int b) { return double(smooth[size_t(b * W + a)]); };
                const double want = (1 - fx) * (1 - fy) * s(ix, iy) + fx * (1 - fy) * s(ix + 1, iy) +
                                    (1 - fx) * fy * s(ix, iy + 1) + fx * fy * s(ix + 1, iy + 1);
                EXPECT_NEAR(turned[size_t(j * cols + i)], want, 2.0) << angle << " " << i << "," << j;
                ++compared;
            }
        EXPECT_GT(compared, (H - 6) * (cols - 6));
    }
}

TEST(CameraCommon, DeskewOnlyPixelForms) {
    const int W = 9, H = 7;
    const std::vector<uint8_t> rgb = Noise(size_t(W * H * 3), 2);
    /* three-byte source with OutMode 0 takes ScanMode 4: three bytes a pixel */
    NIDATA d = Data(4, 24, W, H);
    std::vector<uint8_t> out(size_t(W * H * 3), 0);
    ASSERT_EQ(CDFCDeskewOnly(rgb.data(), W, H, 0, 0, W, H, 0.0, out.data(), 3, 0, 1, &d), 0);
    EXPECT_EQ(+d.OutImage.OutMode, 4u);
    EXPECT_EQ(out[0], rgb[size_t(W * 3)]);
    EXPECT_EQ(out[size_t((2 * W + 3) * 3 + 2)], rgb[size_t((3 * W + 3) * 3 + 2)]);

    /* four-byte source, pad last (8), into pad first (16): the copy case
     * samples instead of leaving the buffer untouched */
    std::vector<uint8_t> rgbx = Noise(size_t(W * H * 4), 3);
    NIDATA four = Data(8, 32, W, H);
    four.OutImage.OutMode = 16;
    std::vector<uint8_t> o4(size_t(W * H * 4), 1);
    ASSERT_EQ(CDFCDeskewOnly(rgbx.data(), W, H, 0, 0, W, H, 0.0, o4.data(), 4, 0, 0, &four), 0);
    EXPECT_EQ(o4[size_t((1 * W + 2) * 4)], 0);
    EXPECT_EQ(o4[size_t((1 * W + 2) * 4 + 1)], rgbx[size_t((1 * W + 2) * 4)]);
    EXPECT_EQ(o4[size_t((1 * W + 2) * 4 + 3)], rgbx[size_t((1 * W + 2) * 4 + 2)]);
    /* and into its own form it is a copy */
    NIDATA same = Data(8, 32, W, H);
    same.OutImage.OutMode = 8;
    std::vector<uint8_t> copy(size_t(W * H * 4), 1);
    ASSERT_EQ(CDFCDeskewOnly(rgbx.data(), W, H, 0, 0, W, H, 0.0, copy.data(), 4, 0, 0, &same), 0);
    EXPECT_EQ(copy, rgbx);

    /* a gray source turned as colour fills all three channels */
    const std::vector<uint8_t> gray = Noise(size_t(W * H), 4);
    NIDATA g = Data(2, 8, W, H);
    g.OutImage.OutMode = 4;
    std::vector<uint8_t> g3(size_t(W * H * 3), 0);
    ASSERT_EQ(CDFCDeskewOnly(gray.data(), W, H, 0, 0, W, H, 0.0, g3.data(), 3, 0, 0, &g), 0);
    EXPECT_EQ(g3[size_t((2 * W + 4) * 3)], gray[size_t(2 * W + 4)]);
    EXPECT_EQ(g3[size_t((2 * W + 4) * 3 + 2)], gray[size_t(2 * W + 4)]);
    /* a one-bit source as colour is refused */
    NIDATA bw = Data(1, 1, W, H);
    EXPECT_EQ(CDFCDeskewOnly(gray.data(), W, H, 0, 0, W, H, 0.0, g3.data(), 3, 0, 0, &bw), kCDFCUnsupported);
}

TEST(CameraCommon, TracerOnEmptyAndBlobs) {
    const int W = 40, H = 30;
    std::vector<uint8_t> black(size_t(W * H), 0), labels(size_t(W * H), 3);
    int32_t count = 5, steps = -1;
    ASSERT_EQ(CDFCTraceBoundaries(black.data(), W, H, 0, 0, labels.data(), &count, &steps), 0);
    EXPECT_EQ(count, 5);
    for (uint8_t l : labels) ASSERT_EQ(l, 255);

    /* A 6 x 5 white block: one closed boundary of 18 pixels, labelled 1. */
    std::vector<uint8_t> img(size_t(W * H), 0);
    for (int y = 10; y < 15; ++y)
        for (int x = 10; x < 16; ++x) img[size_t(y * W + x)] = 255;
    count = 0;
    ASSERT_EQ(CDFCTraceBoundaries(img.data(), W, H, 0, 0, labels.data(), &count, &steps), 0);
    EXPECT_EQ(count, 1);
    int labelled = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t l = labels[size_t(y * W + x)];
            const bool border = img[size_t(y * W + x)] == 255 && (y == 10 || y == 14 || x == 10 || x == 15);
            EXPECT_EQ(l, border ? 1 : 255) << x << "," << y;
            labelled += l == 1;
        }
    EXPECT_EQ(labelled, 18);
    EXPECT_EQ(steps, 18);

    /* The cap: from a count of 252 only two more contours start. */
    std::vector<uint8_t> blobs(size_t(W * H), 0);
    for (int b = 0; b < 4; ++b)
        for (int y = 2 + b * 7; y < 7 + b * 7; ++y)
            for (int x = 5; x < 12; ++x) blobs[size_t(y * W + x)] = 255;
    count = 252;
    ASSERT_EQ(CDFCTraceBoundaries(blobs.data(), W, H, 0, 0, labels.data(), &count, &steps), 0);
    EXPECT_EQ(count, 254);
    int withLabel2 = 0, withLabel3 = 0;
    for (uint8_t l : labels) withLabel2 += l == 2, withLabel3 += l == 3;
    EXPECT_GT(withLabel2, 0);
    EXPECT_EQ(withLabel3, 0);

    /* Single start: closes on the block, and a start on black is undone. */
    count = 0;
    ASSERT_EQ(CDFCTraceFromPoint(img.data(), W, H, 10, 10, labels.data(), &count, &steps), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(labels[size_t(14 * W + 15)], 1);
    count = 0;
    ASSERT_EQ(CDFCTraceFromPoint(img.data(), W, H, 2, 2, labels.data(), &count, &steps), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(labels[size_t(2 * W + 2)], 255);
    ASSERT_EQ(CDFCTraceFromPoint(img.data(), W, H, W, 2, labels.data(), &count, &steps), 0);
    EXPECT_EQ(count, 0);
}

/* A diamond's outline runs along the four diagonals, the lower left one
 * up and to the left: the trace takes every step of the circle, closes, and
 * labels the 4 r pixels at distance r from the centre. */
TEST(CameraCommon, TracerFollowsEveryDiagonalOfADiamond) {
    const int W = 40, H = 30, cx = 20, cy = 14;
    for (const int r : {5, 8}) {
        std::vector<uint8_t> img(size_t(W * H), 0), labels(size_t(W * H), 3);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) img[size_t(y * W + x)] = std::abs(x - cx) + std::abs(y - cy) <= r ? 255 : 0;
        int32_t count = 0, steps = -1;
        ASSERT_EQ(CDFCTraceBoundaries(img.data(), W, H, 0, 0, labels.data(), &count, &steps), 0);
        EXPECT_EQ(count, 1) << r;
        EXPECT_EQ(steps, 4 * r) << r;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                EXPECT_EQ(labels[size_t(y * W + x)], std::abs(x - cx) + std::abs(y - cy) == r ? 1 : 255)
                    << r << ": " << x << "," << y;
    }
}

TEST(CameraCommon, WarpQuadIdentityAndRefusals) {
    const int W = 1180, H = 1050;
    const std::vector<uint8_t> src = Noise(size_t(W) * H * 3, 5);
    NIDATA d = Data(4, 24, W, H);
    const double x[4] = {0, 1172, 0, 1172}, y[4] = {0, 0, 1046, 1046};
    uint8_t* page = nullptr;
    int32_t ow = 0, oh = 0;
    ASSERT_EQ(CDFCWarpQuad(src.data(), W, H, 300, x, y, &page, 0, &ow, &oh, &d), 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ow, 1172);
    EXPECT_EQ(oh, 1046);
    for (int i = 0; i < 1046; i += 7)
        for (int j = 0; j < 1172; j += 5)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(page[(size_t(i) * 1172 + j) * 3 + c], src[(size_t(i) * W + j) * 3 + c]) << i << "," << j;
    FreeMemoryBlock(page);

    /* corners past the source: those pixels stay as they were */
    const double bx[4] = {-50, 2000, -50, 2000}, by[4] = {-50, -50, 1500, 1500};
    std::vector<uint8_t> given(size_t(1172) * 1046 * 3, 77);
    uint8_t* into = given.data();
    ASSERT_EQ(CDFCWarpQuad(src.data(), W, H, 300, bx, by, &into, given.size(), &ow, &oh, &d), 0);
    EXPECT_EQ(given[0], 77);
    EXPECT_EQ(given.back(), 77);
    /* too small a page, and 8-bit input, are refused */
    EXPECT_EQ(CDFCWarpQuad(src.data(), W, H, 300, x, y, &into, given.size() - 1, &ow, &oh, &d), kCDFCUnsupported);
    NIDATA gray = Data(2, 8, W, H);
    uint8_t* none = nullptr;
    EXPECT_EQ(CDFCWarpQuad(src.data(), W, H, 300, x, y, &none, 0, &ow, &oh, &gray), kCDFCUnsupported);
    EXPECT_EQ(none, nullptr);
    SetAllocationFailure(1);
    EXPECT_EQ(CDFCWarpQuad(src.data(), W, H, 300, x, y, &none, 0, &ow, &oh, &d), kCDFCNoMemory);
    SetAllocationFailure(0);
    EXPECT_EQ(none, nullptr);
}
