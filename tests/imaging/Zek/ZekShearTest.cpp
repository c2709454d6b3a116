/* Region shear: plain copies at the axis angles, the worked ten-degree
 * shear, lines that come out axis-parallel, reuse and statuses. */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/ImvaMemory.h"
#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace {

using namespace imva;

// Runs ZekShearRegion on drawn images and checks the sheared pixels, the size of the result and
// the table of shifts. Flat angles move whole columns down and steep ones move whole rows
// sideways, so the table has one entry per column or per row. Out owns the result image and its
// table and offers At and Shift to read them. The tests go from angles that copy, through shifts
// worked out by hand, to drawn lines that must come out straight, and end with buffer reuse and
// refusals.
constexpr uint64_t kGroup = 0x141;

struct Out {
    zek_s_ImageBuf rec{};
    zek_s_Buf table{};
    // Both buffers get the same mode, so the destructor can judge by the one in rec.
    Out(int mode = kZekTracked) {
        ZekInitBuffer(&rec.buf, nullptr, 0, 0, kGroup, mode);
        ZekInitBuffer(&table, nullptr, 0, 0, kGroup, mode);
    }
    ~Out() {
        // Plain blocks aren't covered by the group release and must be freed one by one. The group
        // is shared by all Out objects, so destroying one also frees the tracked blocks of any
        // other still alive.
        if (rec.buf.iAllocMode == kZekPlain) {
            FreeMemoryBlock(rec.buf.cpBuf);
            FreeMemoryBlock(table.cpBuf);
        }
        ZekFreeGroup(1, kGroup);
    }
    int32_t Shift(int i) const { return static_cast<const int32_t*>(table.cpBuf)[i]; }
    // Uses the width as the line length, which holds as long as the result has no padding; the
    // axis-angle test checks that.
    uint8_t At(int x, int y) const { return rec.image.cpData[y * rec.image.iWidth + x]; }
};

zek_s_Image Gray(std::vector<uint8_t>& px, int w, int h) {
    zek_s_Image i{};
    i.cpData = px.data(), i.iWidth = w, i.iHeight = h, i.iBytesPerLine = w, i.bBitsPerPixel = 8;
    // The two resolutions differ, so a result that took the X value for Y would be noticed.
    i.wXResolution = 300, i.wYResolution = 301;
    return i;
}

TEST(ZekShearRegion, AxisAnglesCopyTheRegion) {
    std::mt19937 rng(2);
    const int w = 40, h = 30;
    std::vector<uint8_t> px(w * h);
    for (auto& p : px) p = uint8_t(rng());
    const zek_s_Image src = Gray(px, w, h);
    const zek_s_Rect r{5, 24, 3, 20};
    for (int angle : {0, 90000, 180000, -180000, 360000}) {
        Out o;
        ASSERT_EQ(ZekShearRegion(1, &src, &r, angle, &o.rec, &o.table, 128), 0) << angle;
        ASSERT_EQ(o.rec.image.iWidth, 20);
        ASSERT_EQ(o.rec.image.iHeight, 18);
        EXPECT_EQ(o.rec.image.iBytesPerLine, 20);
        EXPECT_EQ(o.rec.image.wYResolution, 301);
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_EQ(o.At(x, y), px[(y + 3) * w + x + 5]);
        for (int i = 0; i < o.table.iDataNumber; ++i) EXPECT_EQ(o.Shift(i), 0);
    }
}

TEST(ZekShearRegion, TenDegreesOverOneHundredAndOneColumns) {
    std::vector<uint8_t> px(101 * 50, 7);
    const zek_s_Image src = Gray(px, 101, 50);
    const zek_s_Rect r{0, 100, 0, 49};
    Out o;
    ASSERT_EQ(ZekShearRegion(1, &src, &r, 10000, &o.rec, &o.table, 128), 0);
    EXPECT_EQ(o.rec.image.iWidth, 101);
    // tan(10 degrees) is about 0.17632, so the shear adds about 17.8 rows over the width, rounded
    // to 18: 50 + 18 = 68.
    EXPECT_EQ(o.rec.image.iHeight, 68);
    EXPECT_EQ(o.table.iDataNumber, 101);
    EXPECT_EQ(o.Shift(0), 18);
    EXPECT_EQ(o.Shift(100), 0);
    /* Between them: 18 less the rounded offset of c x 17632 / 100000, which
     * rounds up from a remainder of 50000 (column 3: 52896; 17: 99744) and
     * not below (57: 5024). */
    const int columns[][2] = {{1, 18}, {2, 18}, {3, 17}, {17, 15}, {28, 13}, {57, 8}, {85, 3}, {99, 1}};
    for (const auto& c : columns) EXPECT_EQ(o.Shift(c[0]), c[1]) << "column " << c[0];
    /* Column 0 lies 18 rows down, so its first 18 rows hold the fill. */
    EXPECT_EQ(o.At(0, 17), 128);
    EXPECT_EQ(o.At(0, 18), 7);
    // The last column isn't shifted: its 50 pixels end at row 49, and fill follows below.
    EXPECT_EQ(o.At(100, 49), 7);
    EXPECT_EQ(o.At(100, 50), 128);
    /* 100000 leans the other way: a row shear with base 0, shifts growing. */
    Out p;
    ASSERT_EQ(ZekShearRegion(1, &src, &r, 100000, &p.rec, &p.table, 128), 0);
    EXPECT_EQ(p.rec.image.iHeight, 50);
    EXPECT_EQ(p.Shift(0), 0);
    for (int i = 1; i < 50; ++i) EXPECT_GE(p.Shift(i), p.Shift(i - 1));
    // The same step now counts per row: row 25 gives 440800, which rounds to 4, and row 49 gives
    // 863968, which rounds to 9.
    const int rows[][2] = {{2, 0}, {3, 1}, {6, 1}, {9, 2}, {25, 4}, {49, 9}};
    for (const auto& r : rows) EXPECT_EQ(p.Shift(r[0]), r[1]) << "row " << r[0];
    // 50 / tan(80 degrees) is about 8.8, so the width grows by 9 to 110, while the height stays at
    // 50.
    EXPECT_EQ(p.rec.image.iWidth, 101 + int(0.5 + 50 / std::tan(80 * M_PI / 180)));
}

TEST(ZekShearRegion, SkewedLinesComeOutAxisParallel) {
    const int w = 300, h = 300;
    for (int angle : {2000, 8000, 172000, 178500, 86000, 95000, 60000, 120000}) {
        std::vector<uint8_t> px(w * h, 0);
        const double t = std::tan(angle / 1000.0 * M_PI / 180);
        const bool flat = angle < 45000 || angle >= 135000;
        for (int i = 0; i < 300; ++i) {
            const int x = flat ? i : int(std::lround(150 + i / t)), y = flat ? int(std::lround(150 + i * t)) : i;
            // Steep lines at 60 and 120 degrees leave the image before the last row; those points
            // are skipped.
            if (x >= 0 && y >= 0 && x < w && y < h) px[y * w + x] = 255;
        }
        const zek_s_Image src = Gray(px, w, h);
        const zek_s_Rect r{0, w - 1, 0, h - 1};
        Out o;
        // Fill 0 keeps the new border apart from the line's 255.
        ASSERT_EQ(ZekShearRegion(1, &src, &r, angle, &o.rec, &o.table, 0), 0);
        /* All line pixels lie in two neighbouring rows (flat) or columns. */
        const int n = flat ? o.rec.image.iHeight : o.rec.image.iWidth;
        // One spare counter lets the pair sum below read count[i + 1] for the last row or column.
        std::vector<int> count(n + 1, 0);
        int total = 0;
        for (int y = 0; y < o.rec.image.iHeight; ++y)
            for (int x = 0; x < o.rec.image.iWidth; ++x)
                if (o.At(x, y) == 255) ++count[flat ? y : x], ++total;
        int best = 0;
        for (int i = 0; i < n; ++i) best = std::max(best, count[i] + count[i + 1]);
        EXPECT_EQ(best, total) << angle;
        // Without this an empty result would pass, since best and total would both be 0.
        EXPECT_GT(total, 100);
    }
}

TEST(ZekShearRegion, ReuseAndStatuses) {
    std::vector<uint8_t> px(20 * 20, 1);
    zek_s_Image src = Gray(px, 20, 20);
    const zek_s_Rect r{0, 19, 0, 19};
    Out o;
    ASSERT_EQ(ZekShearRegion(1, &src, &r, 5000, &o.rec, &o.table, 9), 0);
    // Taken after the first call, when the image and the table both have their blocks; the calls
    // below must leave it unchanged.
    const uint32_t blocks = ZekTrackedBlocks(1);
    void* pixels = o.rec.buf.cpBuf;
    const zek_s_Rect small{0, 9, 0, 9};
    ASSERT_EQ(ZekShearRegion(1, &src, &small, 5000, &o.rec, &o.table, 9), 0);
    EXPECT_EQ(o.rec.buf.cpBuf, pixels);
    EXPECT_EQ(ZekTrackedBlocks(1), blocks) << "no allocation when the blocks suffice";
    // At 5 degrees columns are shifted, so ten columns give ten entries, although the block has
    // room for 20.
    EXPECT_EQ(o.table.iDataNumber, 10);
    /* No table: a temporary of the routine, released. */
    ASSERT_EQ(ZekShearRegion(1, &src, &small, 5000, &o.rec, nullptr, 9), 0);
    EXPECT_EQ(ZekTrackedBlocks(1), blocks);
    EXPECT_EQ(ZekShearRegion(1, &src, &r, 0, nullptr, nullptr, 9), Zek_PARAERROR);
    src.bBitsPerPixel = 24;
    EXPECT_EQ(ZekShearRegion(1, &src, &r, 0, &o.rec, nullptr, 9), Zek_UNSUPPORTED);
    src.bBitsPerPixel = 8;
    // Mode 0 names no way to allocate, so the call is refused as a parameter error, not as a lack
    // of memory.
    Out bad(0);
    EXPECT_EQ(ZekShearRegion(1, &src, &r, 0, &bad.rec, &bad.table, 9), Zek_PARAERROR);
    Out plain(kZekPlain);
    ASSERT_EQ(ZekShearRegion(1, &src, &r, 3000, &plain.rec, &plain.table, 9), 0);
    SetAllocationFailure(1);
    // These buffers are empty, so the call needs a new block and meets the forced failure. The
    // failure is switched off again right after, as it would otherwise reach later tests.
    Out fails;
    EXPECT_EQ(ZekShearRegion(1, &src, &r, 3000, &fails.rec, &fails.table, 9), Zek_LOWMEMORY);
    SetAllocationFailure(0);
}

}  // namespace
