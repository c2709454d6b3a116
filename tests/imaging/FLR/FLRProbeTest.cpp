/* The cross-direction probe: paths at the border and along a skew against
 * a direct accumulator, the extent on each side of the minimum length, and
 * the refusals. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FLR/FLRProbe.h"
#include "FLR/FLRRecords.h"
#include "core/ImvaMemory.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;

constexpr uint64_t kGroup = 0x113;

// The image points into the page's own vector, so a copied Page would still refer to the first
// one's pixels.
struct Page {
    std::vector<uint8_t> pixels;
    zek_s_Image image{};
    Page(int w, int h) : pixels(size_t(w) * h, 128) {
        image.cpData = pixels.data();
        image.iWidth = w;
        image.iHeight = h;
        image.iBytesPerLine = w;
        image.bBitsPerPixel = 8;
        image.wXResolution = image.wYResolution = 300;
    }
    void Row(int y, int x0, int x1, uint8_t label) {
        for (int x = x0; x <= x1; ++x) pixels[size_t(y) * image.iWidth + x] = label;
    }
};

// Angles are in thousandths of a degree, so 90000 is upright. With iAllocType 1 the path is
// allocated in kGroup and the test need not free it.
FLRProbe Probe(int axis, int angle, int x, int y) {
    FLRProbe p{};
    p.iX = x;
    p.iY = y;
    p.iAxis = axis;
    p.iAngle = angle;
    p.iEnabled = 1;
    p.iAllocType = 1;
    p.lGroup = kGroup;
    return p;
}

class FLRProbeTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well. Freeing the group first means that a block still counted
    // afterwards was tracked outside kGroup.
    void TearDown() override {
        ZekFreeGroup(kZekModuleFormLines, kGroup);
        EXPECT_EQ(ZekTrackedBlocks(kZekModuleFormLines), 0u);
    }
};

// Each path step holds two numbers, the low and high edge of the strip, here 30 - 2 and 30 + 2.
// Upwards the border cuts the 94 steps to 3, and the centre index is one less, so the path starts
// at row 3 - 2 = 1. Downwards it keeps 94 - 1 = 93 steps.
TEST_F(FLRProbeTest, StraightPathNearTheTopBorder) {
    Page page(60, 200);
    FLRProbe p = Probe(2, 90000, 30, 3);
    ASSERT_EQ(FLRBuildProbePath(&page.image, 94, 94, &p, 2), 0);
    EXPECT_EQ(p.iValid, 1);
    EXPECT_EQ(p.iCentreIndex, 2) << "nb = 3 leaves two steps above the centre";
    EXPECT_EQ(p.iFrom, 1);
    EXPECT_EQ(p.iLastIndex, 2 + 93);
    EXPECT_EQ(p.iTo, 1 + 95);
    for (int i = 0; i <= p.iLastIndex; ++i) {
        EXPECT_EQ(p.pPath[2 * i], 28) << i;
        EXPECT_EQ(p.pPath[2 * i + 1], 32) << i;
    }
}

TEST_F(FLRProbeTest, SkewedPathDriftsLeft) {
    Page page(100, 300);
    FLRProbe p = Probe(2, 100000 + 180000, 50, 150);
    ASSERT_EQ(FLRBuildProbePath(&page.image, 94, 94, &p, 1), 0);
    EXPECT_EQ(p.iAngle, 100000) << "the angle is folded and written back";
    const double rad = 100.0 * M_PI / 180.0;
    // 94 * sin(100 degrees) is 92.57, cut to 92, so the centre index is 91 and the path starts at
    // row 59.
    const int nb = std::abs(int(94 * std::sin(rad)));
    const long step = long(std::fabs(std::cos(rad)) * 100000);
    EXPECT_EQ(step, 17364);
    EXPECT_EQ(p.iCentreIndex, nb - 1);
    EXPECT_EQ(p.iFrom, 150 - (nb - 1));
    // The drift is summed in hundred-thousandths of a pixel from a half: two steps give 84728,
    // still no shift, and three give 102092, a shift of one. Adding up rounded steps instead would
    // not match this.
    for (int k = 1; k <= nb - 1; ++k) {
        /* Behind the centre the strip drifts right, ahead of it left. */
        const int behind = 50 + int((50000 + k * step) / 100000);
        const int ahead = 50 - int((50000 + k * step) / 100000);
        EXPECT_EQ(p.pPath[2 * (p.iCentreIndex - k)], behind - 1) << k;
        EXPECT_EQ(p.pPath[2 * (p.iCentreIndex + k) + 1], ahead + 1) << k;
    }
    EXPECT_EQ(p.pPath[2 * (p.iCentreIndex + 3)], 48) << "first drift after three steps";
    EXPECT_EQ(p.pPath[2 * (p.iCentreIndex + 2)], 49);
}

TEST_F(FLRProbeTest, ExtentAroundTheMinimumLength) {
    FLRParams params;
    FLRFillParams(&params, 300);
    ASSERT_EQ(params.iMinLineObjectLength, 47);
    const struct {
        int left, right;
        int expected;
    } cases[] = {{40, 40, 1}, {0, 46, 1}, {0, 45, 0}, {23, 23, 1}, {23, 22, 0}};
    // The centre counts as one pixel of the extent although it is not scanned: 0 + 46 + 1 and 23 +
    // 23 + 1 both reach 47, while 45 on the two sides together gives 46 and fails.
    for (auto c : cases) {
        Page page(300, 100);
        page.Row(50, 150 - c.left, 150 + c.right, 64);
        page.Row(50, 150, 150, 128); /* the centre itself is not scanned */
        // Long ink after a gap of one pixel. The scan has to stop at the gap, or the cases with 45
        // would pass.
        page.Row(50, 150 + c.right + 2, 299, 32);
        FLRProbe p = Probe(1, 0, 150, 50);
        ASSERT_EQ(FLRBuildProbePath(&page.image, 94, 94, &p, 0), 0);
        EXPECT_EQ(FLRProbeExtent(&page.image, &params, &p, 111), c.expected) << c.left << " " << c.right;
    }
    Page kept(300, 100);
    kept.Row(50, 100, 200, 16);
    FLRProbe p = Probe(1, 0, 150, 50);
    ASSERT_EQ(FLRBuildProbePath(&kept.image, 94, 94, &p, 0), 0);
    EXPECT_EQ(FLRProbeExtent(&kept.image, &params, &p, 111), 0) << "mask 111 leaves out kept ink";
    EXPECT_EQ(FLRProbeExtent(&kept.image, &params, &p, 16), 1);
}

TEST_F(FLRProbeTest, BothEndsMustCross) {
    FLRParams params;
    FLRFillParams(&params, 300);
    Page page(300, 200);
    page.Row(40, 100, 200, 64);
    FLRProbe top = Probe(1, 0, 150, 40);
    FLRProbe bottom = Probe(1, 0, 150, 160);
    EXPECT_EQ(FLRCheckCrossExtent(&page.image, &params, 1, &top, &bottom, 111, 2), 0);
    page.Row(160, 100, 200, 32);
    EXPECT_EQ(FLRCheckCrossExtent(&page.image, &params, 1, &top, &bottom, 111, 2), 1);
    // Row 100 is blank while row 160 now has its line, so the 0 comes from the first probe alone.
    FLRProbe noTop = Probe(1, 0, 150, 100);
    FLRProbe untouched = Probe(1, 0, 150, 160);
    EXPECT_EQ(FLRCheckCrossExtent(&page.image, &params, 1, &noTop, &untouched, 111, 2), 0);
    EXPECT_EQ(untouched.iValid, 0) << "the second probe is not built after the first fails";
}

TEST_F(FLRProbeTest, Refusals) {
    Page page(100, 100);
    FLRProbe off = Probe(1, 0, 50, 50);
    off.iEnabled = 0;
    EXPECT_EQ(FLRBuildProbePath(&page.image, 20, 20, &off, 1), Zek_NODATA);
    EXPECT_EQ(off.iValid, 0);

    // Room for two steps of two numbers each, far less than 20 steps each way need.
    int32_t small[4] = {};
    FLRProbe caller = Probe(1, 0, 50, 50);
    caller.iAllocType = 0;
    caller.pPath = small;
    caller.iPathBytes = sizeof(small);
    EXPECT_EQ(FLRBuildProbePath(&page.image, 20, 20, &caller, 1), Zek_LOWMEMORY)
        << "a caller's array too small for the path is refused, not overrun";
    EXPECT_EQ(FLRBuildProbePath(&page.image, 0, 1, &caller, 1), 0) << "one step fits";

    FLRProbe lib = Probe(1, 0, 50, 50);
    lib.iAllocType = 2;
    ASSERT_EQ(FLRBuildProbePath(&page.image, 20, 20, &lib, 1), 0);
    // The block is sized for 41 steps of 8 bytes, 328, and half as much again, 492. With
    // iAllocType 2 the test frees it itself.
    EXPECT_EQ(lib.iPathBytes, (20 + 1 + 20) * 8 * 3 / 2);
    FreeMemoryBlock(lib.pPath);
}

}  // namespace
