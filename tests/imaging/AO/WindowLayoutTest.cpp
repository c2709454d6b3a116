/* The analysis windows: sampling step and window size by resolution, the
 * plain and seam tilings, the order over the nine anchors and the classes
 * against the working and excluded areas. */
#include <gtest/gtest.h>

#include "AO/AOPreprocess.h"
#include "core/ImvaMemory.h"

namespace {

using namespace imva;

// Runs the plain or the seam tiling in its constructor and owns the window array that comes back,
// freeing it in the destructor. Pass it by reference, as classAt does: a copy would hold the same
// pointer and free it a second time.
struct Layout {
    int32_t step = 0, count = 0;
    AOPWindow* windows = nullptr;
    Layout(bool seams, int32_t w, int32_t h, int32_t xres, AOArea work, AOArea excluded) {
        const int32_t r = seams ? AOPLayoutSeamWindows(w, h, xres, work, excluded, &step, &windows, &count)
                                : AOPLayoutWindows(w, h, xres, work, excluded, &step, &windows, &count);
        // A fatal ASSERT cannot stand in a constructor because it returns a value expression, so a
        // failed layout is only recorded here and the test goes on.
        EXPECT_EQ(r, 0);
    }
    ~Layout() { FreeMemoryBlock(windows); }
    const AOPWindow& operator[](int i) const { return windows[i]; }
};

const AOArea kNone{0, 0, 0, 0};

TEST(WindowLayout, StepAndWindowSizeByResolution) {
    // The cases fit a step of xres / 300 in whole numbers, at least 1, and a side of 600 * step:
    // 899 gives 2 and 1200, 900 gives 3 and 1800.
    const struct {
        int32_t xres, step, size;
    } cases[] = {{150, 1, 600}, {300, 1, 600}, {301, 1, 600}, {599, 1, 600}, {600, 2, 1200}, {899, 2, 1200},
                 {900, 3, 1800}};
    for (const auto& c : cases) {
        Layout l(false, 5000, 5000, c.xres, {0, 0, 4999, 4999}, kNone);
        EXPECT_EQ(l.step, c.step) << c.xres;
        // Window edges are inclusive, hence the + 1.
        EXPECT_EQ(l[0].right - l[0].left + 1, c.size) << c.xres;
        EXPECT_EQ(l[0].bottom - l[0].top + 1, c.size) << c.xres;
    }
}

TEST(WindowLayout, LetterPageAt200DpiInCentreFirstOrder) {
    const AOArea page{0, 0, 1699, 2199};
    Layout plain(false, 1700, 2200, 200, page, kNone);
    // Tiles of 600 needed to cover the page: 3 across 1700 and 4 down 2200.
    ASSERT_EQ(plain.count, 12);
    const int expected[4][2] = {{900, 900}, {900, 300}, {900, 2100}, {300, 900}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(plain[k].centreX, expected[k][0]) << k;
        EXPECT_EQ(plain[k].centreY, expected[k][1]) << k;
        EXPECT_EQ(plain[k].left, plain[k].centreX - 300);
        EXPECT_EQ(plain[k].bottom, plain[k].top + 599);
        EXPECT_EQ(plain[k].seam, 0);
    }
    Layout seams(true, 1700, 2200, 200, page, kNone);
    // Seam centres lie 300 apart, so 3 x 4 tiles become (2 * 3 - 1) x (2 * 4 - 1) = 5 x 7 windows.
    ASSERT_EQ(seams.count, 35);
    EXPECT_EQ(seams[0].centreX, 900);
    EXPECT_EQ(seams[0].centreY, 1200);
    EXPECT_EQ(seams[0].seam, 2) << "an odd row of seam centres: on a horizontal seam";
    EXPECT_EQ(seams[1].centreX, 900);
    EXPECT_EQ(seams[1].centreY, 300);
    EXPECT_EQ(seams[1].seam, 0);
    EXPECT_EQ(seams[2].centreX, 900);
    EXPECT_EQ(seams[2].centreY, 1800);
    int codes[4] = {};
    for (int k = 0; k < seams.count; ++k) ++codes[seams[k].seam];
    // By column and row of centres: 3 x 4 on no seam, 2 x 4 on a vertical one, 3 x 3 on a
    // horizontal one, 2 x 3 where both cross.
    EXPECT_EQ(codes[0], 12);
    EXPECT_EQ(codes[1], 8);
    EXPECT_EQ(codes[2], 9);
    EXPECT_EQ(codes[3], 6);
}

TEST(WindowLayout, TiesKeepTheEarliestWindow) {
    /* Two windows in a 1200 x 600 page are equally far from the centre anchor (600, 300). */
    Layout l(false, 1200, 600, 200, {0, 0, 1199, 599}, kNone);
    ASSERT_EQ(l.count, 2);
    EXPECT_EQ(l[0].centreX, 300);
    EXPECT_EQ(l[1].centreX, 900);
}

TEST(WindowLayout, APageSmallerThanAWindowHasOne) {
    for (const bool seams : {false, true}) {
        Layout l(seams, 400, 300, 200, {0, 0, 399, 299}, kNone);
        ASSERT_EQ(l.count, 1);
        // The window keeps its full size and starts at the page's corner, so its centre may lie on
        // or past the page's edge; it is not centred on the page.
        EXPECT_EQ(l[0].centreX, 300);
        EXPECT_EQ(l[0].centreY, 300);
        EXPECT_EQ(l[0].seam, 0);
    }
    Layout empty(false, 0, 0, 200, {0, 0, -1, -1}, kNone);
    EXPECT_EQ(empty.count, 0);
}

TEST(WindowLayout, ClassesAgainstTheAreas) {
    /* 1800 x 1200 at 200 dpi: windows at x 0, 600, 1200 and y 0, 600. */
    auto classAt = [](const Layout& l, int32_t left, int32_t top) {
        // Looked up by corner because the array is in anchor order, not row by row; -1 means that
        // no window starts there.
        for (int k = 0; k < l.count; ++k)
            if (l[k].left == left && l[k].top == top) return l[k].windowClass;
        return -1;
    };
    Layout whole(false, 1800, 1200, 200, {0, 0, 1799, 1199}, kNone);
    EXPECT_EQ(classAt(whole, 0, 0), kAOWindowCut) << "the empty excluded area still covers pixel (0, 0)";
    EXPECT_EQ(classAt(whole, 600, 0), kAOWindowWhole);
    EXPECT_EQ(classAt(whole, 1200, 600), kAOWindowWhole);
    // The last column spans x 1200 to 1799 and the last row y 600 to 1199, both 100 pixels past
    // the page.
    Layout edge(false, 1700, 1100, 200, {0, 0, 1699, 1099}, kNone);
    EXPECT_EQ(classAt(edge, 1200, 0), kAOWindowCut) << "a window reaching past the page";
    EXPECT_EQ(classAt(edge, 600, 600), kAOWindowCut);
    Layout areas(false, 1800, 1200, 200, {600, 0, 1799, 1199}, {1200, 600, 1799, 1199});
    EXPECT_EQ(classAt(areas, 0, 0), kAOWindowOutside) << "no pixel in the working area";
    EXPECT_EQ(classAt(areas, 600, 0), kAOWindowWhole);
    EXPECT_EQ(classAt(areas, 1200, 600), kAOWindowOutside) << "inside the excluded area";
    EXPECT_EQ(classAt(areas, 600, 600), kAOWindowWhole) << "ends one pixel before the excluded area";
    Layout touching(false, 1800, 1200, 200, {600, 0, 1799, 1199}, {1199, 600, 1799, 1199});
    EXPECT_EQ(classAt(touching, 600, 600), kAOWindowCut) << "shares one column with the excluded area";
}

TEST(WindowLayout, AFailedAllocationLeavesNoArray) {
    SetAllocationFailure(1);
    int32_t step = 0, count = 0;
    // A non-null start value, so that the null check below proves the call itself cleared the
    // pointer.
    AOPWindow* windows = reinterpret_cast<AOPWindow*>(0x1);
    EXPECT_EQ(AOPLayoutSeamWindows(3000, 3000, 300, {0, 0, 2999, 2999}, kNone, &step, &windows, &count), -4001);
    SetAllocationFailure(0);
    EXPECT_EQ(windows, nullptr);
    EXPECT_EQ(step, 1);
    // Five tiles a side give 9 x 9 seam windows. The count is set even though there is no array,
    // so a caller must check the result before using it as a loop bound.
    EXPECT_EQ(count, 81);
}

}  // namespace
