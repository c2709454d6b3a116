/* Sheet-edge removal and the background test beside the side borders, on
 * small edge maps whose cleared regions follow from the border lines. */
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDCS/CDCSCropDeskew.h"

using namespace imva;

namespace {

constexpr int kW = 120, kH = 90, kLs = 125, kEs = 152;

struct Maps {
    std::vector<uint8_t> lum = std::vector<uint8_t>(size_t(kLs) * kH, 100);
    std::vector<uint8_t> edge = std::vector<uint8_t>(size_t(kEs) * kH, 0xF0);
    uint8_t E(int x, int y) const { return edge[size_t(y) * kEs + x]; }
};

/* Row of a line through (ax, ay) at column x: the slope is held in 12-bit
 * fixed point (rounded toward zero), the offset rounded to the nearest row. */
int LineRow(double angle, int ax, int ay, int x) {
    const int v = int(0.5 - std::tan(angle * 0.01745329) * 4096);
    return ay + int(std::floor((x - ax) * double(v) / 4096 + 0.5));
}

void Remove(Maps& m, double angle, const int X[4], const int Y[4], int cropL, int cropR, int bottom, int refL,
            int refR, int clear = 0, int level = 0, int tol = 0) {
    cdcsCSRemoveEdge(m.lum.data(), m.edge.data(), kW, kH, kLs, kEs, 100, cropL, cropR, bottom, angle, X, Y, refL, 10,
                     refR, 10, clear, level, tol);
}

}  // namespace

TEST(SheetEdgeRemoval, UnskewedBandsAreExactRectangles) {
    const int X[4] = {60, 20, 100, 60}, Y[4] = {15, 40, 40, 70};
    for (int crop = 0; crop < 2; ++crop) {
        Maps m;
        /* sheet edges at 15 and 105; the side points lie inside them */
        Remove(m, 0, X, Y, crop, crop, 1, 15, 105);
        const int leftEnd = crop ? 20 + 8 : 20 - 20, rightStart = crop ? 100 - 8 : 100 + 20;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool cleared = y <= 15 + 4 || y >= 70 - 4 - 1 || x <= leftEnd || x >= rightStart;
                ASSERT_EQ(cleared ? 0 : 0xF0, m.E(x, y)) << x << "," << y << " crop=" << crop;
            }
    }
    /* without the bottom at the sheet end the bottom band stays */
    Maps m;
    Remove(m, 0, X, Y, 1, 1, 0, 15, 105);
    EXPECT_EQ(0xF0, m.E(60, 80));
    /* a side point outside the sheet edge moves the cut outward with it */
    Maps w;
    const int Xw[4] = {60, 5, 115, 60};
    Remove(w, 0, Xw, Y, 1, 1, 0, 15, 105);
    EXPECT_EQ(0, w.E(23, 50));
    EXPECT_EQ(0xF0, w.E(24, 50));
    EXPECT_EQ(0, w.E(97, 50));
    EXPECT_EQ(0xF0, w.E(96, 50));
}

TEST(SheetEdgeRemoval, SkewedTopAndBottomClearEverythingBeyondTheLine) {
    for (double angle : {2.0, -2.0}) {
        Maps m;
        const int X[4] = {60, -1000, 5000, 60}, Y[4] = {20, 40, 40, 60};
        /* side cuts far outside the image: only the top and bottom act */
        Remove(m, angle, X, Y, 0, 0, 1, -1000, 5000);
        for (int x = 0; x < kW; ++x) {
            const int top = LineRow(angle, 60, 24, x), bottom = LineRow(angle, 60, 56, x);
            const int lowTop = std::min(LineRow(angle, 60, 24, 0), LineRow(angle, 60, 24, kW - 1));
            const int highBottom = std::max(LineRow(angle, 60, 56, 0), LineRow(angle, 60, 56, kW - 1)) - 1;
            for (int y = 0; y < kH; ++y) {
                const bool cleared = y <= std::max(top, lowTop) || y >= std::min(bottom, highBottom);
                ASSERT_EQ(cleared ? 0 : 0xF0, m.E(x, y)) << angle << " " << x << "," << y;
            }
        }
    }
    Maps all;
    const int X[4] = {60, 20, 100, 60}, Y[4] = {kH + 5, 40, 40, 60};
    Remove(all, 0, X, Y, 1, 1, 0, 15, 105);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(0, all.E(x, y));
}

TEST(SheetEdgeRemoval, BackgroundEdgesClearedOnTheSideHalvesOnly) {
    Maps m;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) m.lum[size_t(y) * kLs + x] = uint8_t(x % 3 == 0 ? 120 : 129);
    const int X[4] = {60, 20, 100, 60}, Y[4] = {-50, 40, 40, 200};
    Remove(m, 0, X, Y, 1, 1, 0, 15, 105, 1, 120, 9);
    /* |lum - 120| < 9 loses bits 0x30 between the cut and the middle */
    EXPECT_EQ(0xC0, m.E(30, 50));
    EXPECT_EQ(0xF0, m.E(31, 50));  /* 129: difference 9 is not below the tolerance */
    EXPECT_EQ(0xC0, m.E(90, 50));
    EXPECT_EQ(0xC0, m.E(60, 50));  /* column width/2 belongs to the right side's half */
    EXPECT_EQ(0xC0, m.E(57, 50));  /* width/2 - 1 ... and to the left one's */
    /* bytes without those bits stay as they were */
    Maps n;
    for (auto& e : n.edge) e = 0xC1;
    Remove(n, 0, X, Y, 1, 1, 0, 15, 105, 1, 100, 50);
    EXPECT_EQ(0xC1, n.E(40, 50));
}

TEST(SheetEdgeRemoval, ThreadCountDoesNotChangeTheMap) {
    Maps a, b;
    for (size_t i = 0; i < a.lum.size(); ++i) a.lum[i] = b.lum[i] = uint8_t((i * 37) % 256);
    const int X[4] = {60, 30, 90, 60}, Y[4] = {10, 40, 45, 80};
    omp_set_num_threads(1);
    Remove(a, 1.5, X, Y, 1, 0, 1, 25, 95, 1, 128, 40);
    omp_set_num_threads(8);
    Remove(b, 1.5, X, Y, 1, 0, 1, 25, 95, 1, 128, 40);
    EXPECT_EQ(a.edge, b.edge);
}

namespace {
struct BackgroundCheck : ::testing::Test {
    std::vector<uint8_t> lum = std::vector<uint8_t>(size_t(kLs) * kH, 200);
    std::vector<uint8_t> roi = std::vector<uint8_t>(size_t(kW) * kH, 1);
    CDC_INFO info{};
    void SetUp() override {
        info.pSmpImageLum = lum.data();
        info.nSmpStep = kLs;
        info.nWidth = kW;
        info.nHeight = kH;
        info.nBorderPos_L_X = 30;
        info.nBorderPos_L_Y = 40;
        info.nBorderPos_R_X = 90;
        info.nBorderPos_R_Y = 40;
    }
    void Fill(int x0, int x1, uint8_t v) {
        for (int y = 0; y < kH; ++y)
            for (int x = x0; x < x1; ++x) lum[size_t(y) * kLs + x] = v;
    }
};
}  // namespace

TEST_F(BackgroundCheck, ClearsFlagsWhereStripsDifferFromTheBackground) {
    Fill(36, 85, 90);  /* the document between the borders */
    int l = 1, r = 1, ol = 1, orr = 1;
    cdcsCheckCSBackground(&info, 1, 200, 20, &l, &r, &ol, &orr, 6, 5);
    EXPECT_EQ(0, l);
    EXPECT_EQ(0, r);
    EXPECT_EQ(1, ol);  /* outside: background */
    EXPECT_EQ(1, orr);
    Fill(0, 25, 60);  /* something dark outside the left border */
    l = r = ol = orr = 1;
    cdcsCheckCSBackground(&info, 1, 200, 20, &l, &r, &ol, &orr, 6, 5);
    EXPECT_EQ(0, ol);
    EXPECT_EQ(1, orr);
    /* disabled, zero width, a null outside flag, everything masked out */
    l = r = 1;
    cdcsCheckCSBackground(&info, 0, 200, 20, &l, &r, nullptr, nullptr, 6, 5);
    cdcsCheckCSBackground(&info, 1, 200, 20, &l, &r, nullptr, nullptr, 6, 0);
    EXPECT_EQ(1, l);
    std::fill(roi.begin(), roi.end(), 0);
    info.pROIOrigin = roi.data();
    info.nROIStep = kW;
    cdcsCheckCSBackground(&info, 1, 200, 20, &l, &r, &ol, &orr, 6, 5);
    EXPECT_EQ(1, l);
    EXPECT_EQ(1, r);
    /* a flag already 0 is not measured */
    info.pROIOrigin = nullptr;
    l = 0;
    ol = 1;
    cdcsCheckCSBackground(&info, 1, 200, 20, &l, &r, &ol, &orr, 6, 5);
    EXPECT_EQ(1, ol);
}
