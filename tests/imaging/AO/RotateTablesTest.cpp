/* Rotation tables and the stroke module's image routines. */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "AO/AORotate.h"
#include "Imva/ImvaBuffers.h"
#include "core/ImvaMemory.h"

using namespace imva;

namespace {

struct Tables {
    std::vector<int64_t> A, B, rows;
    std::vector<std::vector<int64_t>> products = std::vector<std::vector<int64_t>>(129, std::vector<int64_t>(256));
    std::vector<int64_t*> P;
    Tables(int64_t a, int64_t b, int n, int width, int height) : A(size_t(n)), B(size_t(n)), rows(size_t(height) + 1) {
        AOStepTable(A.data(), n, a);
        AOStepTable(B.data(), n, b);
        AOStepTable(rows.data(), height + 1, width);
        for (auto& r : products) P.push_back(r.data());
        AOProductTable(P.data(), 129, 256);
    }
};

std::vector<uint8_t> Noise(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(size_t(w * h));
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

}  // namespace

TEST(RotateTables, TablesHoldTheirProducts) {
    int64_t t[5] = {-1, -1, -1, -1, 7};
    AOStepTable(t, 4, -13);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[3], -39);
    EXPECT_EQ(t[4], 7);
    AOStepTable(t, 0, 5);
    EXPECT_EQ(t[1], -13);
    Tables tab(0, 0, 1, 1, 1);
    EXPECT_EQ(tab.P[128][255], 128 * 255);
    EXPECT_EQ(tab.P[0][200], 0);
    EXPECT_EQ(tab.P[37][3], 111);
}

/* With A the sine table and B the cosine table of angle 0 the sampling is
 * the identity, so the output is the source against the threshold, and the
 * last source row and column lie outside. */
TEST(RotateTables, BinarizeAtAngleZeroIsTheThresholdedSource) {
    const int W = 23, H = 17;
    const std::vector<uint8_t> src = Noise(W, H, 7);
    Tables tab(0, 128, 40, W, H);
    std::vector<uint8_t> dst(size_t(W * H), 1);
    AORotateBinarize(tab.A.data(), tab.B.data(), tab.rows.data(), tab.P.data(), src.data(), dst.data(), W, H, W, 0,
                     0, 0, H - 1, 0, W - 1, 140);
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            const uint8_t want = (r == H - 1 || c == W - 1) ? 128 : (src[size_t(r * W + c)] >= 140 ? 255 : 0);
            ASSERT_EQ(dst[size_t(r * W + c)], want) << r << "," << c;
        }
    /* Swapping the tables turns by a quarter: output (k, j) samples row
     * origin - j, column origin + k. */
    Tables quarter(128, 0, 40, W, H);
    std::vector<uint8_t> q(size_t(5 * 5), 1);
    AORotateBinarize(quarter.A.data(), quarter.B.data(), quarter.rows.data(), quarter.P.data(), src.data(), q.data(),
                     W, H, 5, 10, 3, 0, 4, 0, 4, 140);
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(q[size_t(k * 5 + j)], src[size_t((10 - j) * W + 3 + k)] >= 140 ? 255 : 0) << k << "," << j;
}

TEST(RotateTables, BinarizeWeightsAndThreshold) {
    /* uniform t: 255 at threshold t, 0 at t + 1, for any fraction */
    const int W = 6, H = 6;
    std::vector<uint8_t> uniform(size_t(W * H), 77);
    Tables tab(37, 101, 8, W, H);
    std::vector<uint8_t> out(9);
    for (const auto& [threshold, want] : {std::pair<int, int>{77, 255}, {78, 0}}) {
        AORotateBinarize(tab.A.data(), tab.B.data(), tab.rows.data(), tab.P.data(), uniform.data(), out.data(), W, H,
                         3, 1, 1, 0, 2, 0, 2, uint8_t(threshold));
        for (uint8_t v : out) EXPECT_TRUE(v == want || v == 128) << threshold;
        EXPECT_EQ(out[0], want); /* (1,1) itself lies inside */
    }
    /* Half a pixel between columns of 0 and 101: the value is 50. */
    const std::vector<uint8_t> ramp = {0, 101, 0, 0, 101, 0, 0, 0, 0};
    Tables half(0, 64, 4, 3, 3);
    for (const auto& [threshold, want] : {std::pair<int, int>{50, 255}, {51, 0}}) {
        /* output column 1 samples column 0.5 */
        uint8_t two[2];
        AORotateBinarize(half.A.data(), half.B.data(), half.rows.data(), half.P.data(), ramp.data(), two, 3, 3, 2, 0,
                         0, 0, 0, 0, 1, uint8_t(threshold));
        EXPECT_EQ(two[1], want) << threshold;
    }
    /* one row and one column: exactly one byte */
    std::vector<uint8_t> guard = {9, 9};
    AORotateBinarize(half.A.data(), half.B.data(), half.rows.data(), half.P.data(), ramp.data(), guard.data(), 3, 3, 1,
                     0, 1, 5, 5, 8, 8, 1);
    EXPECT_EQ(guard[0], 255);
    EXPECT_EQ(guard[1], 9);
}

TEST(RotateTables, RotateImageAtZeroCopiesAndAtNinetyTurns) {
    const int W = 19, H = 13;
    const std::vector<uint8_t> gray = Noise(W, H, 3);
    std::vector<uint8_t> out(size_t(W * H));
    ASSERT_EQ(AORotateImage(gray.data(), out.data(), 8, W, H, 0, H, 0, W, 200, 0.0), 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(out[size_t(y * W + x)], (y == H - 1 || x == W - 1) ? 200 : gray[size_t(y * W + x)]);

    const std::vector<uint8_t> color = Noise(W, H * 3, 4);
    std::vector<uint8_t> cout(size_t(W * H * 3));
    ASSERT_EQ(AORotateImage(color.data(), cout.data(), 24, W, H, 0, H, 0, W, 9, 0.0), 0);
    EXPECT_EQ(cout[size_t((2 * W + 5) * 3 + 2)], color[size_t((2 * W + 5) * 3 + 2)]);
    EXPECT_EQ(cout[size_t(((H - 1) * W + 5) * 3 + 1)], 9);

    /* 90 degrees: sin(-90) = -1, so output (y, x) samples row x, column -y;
     * rows y = -(W - 2) .. 0 keep the columns inside. */
    std::vector<uint8_t> turned(size_t((W - 1) * (H - 1)));
    ASSERT_EQ(AORotateImage(gray.data(), turned.data(), 8, W, H, -(W - 2), 1, 0, H - 1, 0, 90.0), 0);
    for (int y = -(W - 2); y < 1; ++y)
        for (int x = 0; x < H - 1; ++x)
            ASSERT_EQ(turned[size_t((y + W - 2) * (H - 1) + x)], gray[size_t(x * W - y)]) << y << "," << x;

    EXPECT_EQ(AORotateImage(gray.data(), out.data(), 16, W, H, 0, H, 0, W, 0, 0.0), -1);
    for (uint64_t nth = 1; nth <= 4; ++nth) {
        SetAllocationFailure(nth);
        const int32_t status = AORotateImage(gray.data(), out.data(), 8, W, H, 0, H, 0, W, 0, 0.0);
        SetAllocationFailure(0);
        EXPECT_EQ(status, -1000) << nth;
    }
}

TEST(RotateTables, AllocRectAndMargins) {
    uint8_t* buf = reinterpret_cast<uint8_t*>(0x1);
    int32_t w = -5, h = -5;
    EXPECT_EQ(AOAllocRect(&buf, &w, &h, 8, 0, 10, 4, 4), -1002);
    EXPECT_EQ(AOAllocRect(&buf, &w, &h, 8, 10, 10, 0, 4), -1002);
    EXPECT_EQ(w, -5);
    EXPECT_EQ(buf, reinterpret_cast<uint8_t*>(0x1));
    SetAllocationFailure(1);
    EXPECT_EQ(AOAllocRect(&buf, &w, &h, 24, 0, 10, 0, 4), -1001);
    SetAllocationFailure(0);
    ASSERT_EQ(AOAllocRect(&buf, &w, &h, 24, 2, 10, 1, 4), 0);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 8);
    buf[3 * 3 * 8 - 1] = 1; /* the last byte of 3 x w x h exists */
    ImvaFreeBytes(&buf);

    struct Case {
        std::vector<uint8_t> row, want;
    };
    const Case cases[] = {
        {{5, 1, 2, 5, 3, 5}, {5, 1, 2, 5, 3, 5}}, /* starts and ends with the value */
        {{1, 2, 3, 4}, {5, 5, 5, 5}},             /* no value: the whole row */
        {{1, 5, 2, 5, 3}, {5, 5, 2, 5, 5}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> row = c.row;
        ASSERT_EQ(AOFillMargins(row.data(), 8, int32_t(row.size()), 1, 5), 0);
        EXPECT_EQ(row, c.want);
    }
    std::vector<uint8_t> rgb = {1, 9, 9, 5, 0, 0, 2, 2, 2};
    ASSERT_EQ(AOFillMargins(rgb.data(), 24, 3, 1, 5), 0);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{5, 5, 5, 5, 0, 0, 5, 5, 5}));
    EXPECT_EQ(AOFillMargins(rgb.data(), 32, 3, 1, 5), -1);
}
