/* The rules of ID-card detection on hand-made 500 x 315 gray pages (no
 * scaling; black ink on white, so each quadrant's threshold marks the ink
 * exactly): each front and rear region's strict ratio limit on both sides, the
 * speck removal before the thickening, and the quadrant threshold's search
 * and walk limits. The four thickening passes grow ink by 4 pixels, so a
 * block of n full-height columns at a region's left edge gives it a ratio
 * of (n + 4) / width. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "idcard/IDCard.h"
#include "ImvaraRecognition.h"

namespace {

constexpr int kW = 500, kH = 315;

struct Box {
    int top, bottom, left, right;
};

/* The front's regions; 7 is inked from column 330 on, so that its growth
 * stays out of region 8 beside it. */
constexpr Box kFront[9] = {{42, 66, 40, 165},   {79, 105, 40, 222},  {118, 143, 40, 264},
                           {159, 186, 40, 306}, {259, 283, 40, 156}, {261, 285, 177, 446},
                           {44, 238, 320, 472}, {18, 103, 246, 319}, {223, 244, 47, 283}};

struct Page {
    std::vector<uint8_t> gray = std::vector<uint8_t>(size_t(kW) * kH, 255);
    void Ink(int top, int bottom, int left, int right) {
        for (int y = top; y <= bottom; ++y) std::memset(&gray[size_t(y) * kW + left], 0, size_t(right - left + 1));
    }
    void Dot(int x, int y) { gray[size_t(y) * kW + x] = 0; }
    /* Every front region that must be inked is, but region `columnsOf` gets
     * only `columns` columns from its left edge. */
    static Page Front(int columnsOf = -1, int columns = 0) {
        Page p;
        for (int k = 0; k < 7; ++k) {
            const Box& b = kFront[k];
            const int left = k == 6 ? 330 : b.left;
            const int right = k == columnsOf ? b.left + columns - 1 : b.right;
            if (right >= left) p.Ink(b.top, b.bottom, left, right);
        }
        return p;
    }
    int32_t Detect() const {
        NIDATA ni;
        std::memset(&ni, 0, sizeof ni);
        ni.InImage.ScanMode = 2;
        ni.InImage.BitsPerPixel = 8;
        ni.InImage.Pixel = kW, ni.InImage.Line = kH, ni.InImage.BytesPerLine = kW;
        ni.InImage.XRes = ni.InImage.YRes = 200;
        int32_t side = -1;
        EXPECT_GE(imva::ChinaIDCardSide(gray.data(), kW, kH, 200, &ni, &side), 0);
        return side;
    }
};

TEST(ChinaIDCardRules, EachFrontLimitIsStrict) {
    ASSERT_EQ(Page::Front().Detect(), 1);
    const double limits[7] = {0.5, 0.4, 0.5, 0.5, 0.7, 0.7, 0.3};
    for (int k = 0; k < 7; ++k) {
        const Box& b = kFront[k];
        const int width = b.right - b.left + 1;
        /* The most columns whose ratio does not exceed the limit: at it
         * exactly where limit x width is whole (regions 1 and 6). */
        const int most = int(std::floor(limits[k] * width + 1e-9)) - 4;
        if (k == 6) continue; /* inked from 330: below */
        EXPECT_EQ(Page::Front(k, most).Detect(), 0) << "region " << k + 1 << " at " << most + 4 << "/" << width;
        EXPECT_EQ(Page::Front(k, most + 1).Detect(), 1) << "region " << k + 1 << " at " << most + 5 << "/" << width;
    }
    /* Region 7, 195 rows of 153 columns: 0.3 is 45.9 columns. */
    auto seventh = [](int columns) {
        Page p = Page::Front(6, 0);
        p.Ink(44, 238, 330, 330 + columns - 9); /* grown by 4 on both sides */
        return p.Detect();
    };
    EXPECT_EQ(seventh(45), 0);
    EXPECT_EQ(seventh(46), 1);
    /* The two regions that must stay light: region 8 (86 x 74, 0.3 is
     * 22.2 columns) and region 9 (22 x 237, 71.1). */
    for (const auto& [k, below] : {std::pair{7, 22}, std::pair{8, 71}}) {
        const Box& b = kFront[k];
        Page under = Page::Front(), over = Page::Front();
        under.Ink(b.top, b.bottom, b.left, b.left + below - 5);
        over.Ink(b.top, b.bottom, b.left, b.left + below - 4);
        EXPECT_EQ(under.Detect(), 1) << "region " << k + 1;
        EXPECT_EQ(over.Detect(), 0) << "region " << k + 1;
    }
    /* To the pixel: region 8 holds 6,364 pixels, so 1,909 of them keep it
     * under 0.3 and 1,910 do not; 22 grown columns give 1,892, and a 23rd
     * inked column of r rows from the top adds r + 4 at the edge of the
     * growth. */
    for (const auto& [rows, side] : {std::pair{13, 1}, std::pair{14, 0}}) {
        const Box& b = kFront[7];
        Page p = Page::Front();
        p.Ink(b.top, b.bottom, b.left, b.left + 17);
        p.Ink(b.top, b.top + rows - 1, b.left + 18, b.left + 18);
        EXPECT_EQ(p.Detect(), side) << rows << " rows";
    }
}

constexpr Box kRear[14] = {{39, 106, 39, 103},  {28, 61, 162, 431},   {87, 127, 151, 188}, {87, 127, 216, 250},
                           {87, 127, 282, 313}, {87, 127, 348, 377},  {87, 127, 413, 447}, {231, 247, 123, 189},
                           {231, 248, 210, 328}, {272, 290, 123, 191}, {272, 290, 210, 408}, {152, 294, 24, 106},
                           {153, 203, 129, 285}, {147, 292, 423, 478}};

/* The rear: its eleven inked regions, one of them cut to `columns`
 * columns, or the three light ones given `columns` grown columns of ink. */
int32_t Rear(int cut, int columns) {
    Page p;
    for (int k = 0; k < 11; ++k) {
        const Box& b = kRear[k];
        const int right = k == cut ? b.left + columns - 5 : b.right;
        if (right >= b.left) p.Ink(b.top, b.bottom, b.left, right);
    }
    if (cut >= 11) p.Ink(kRear[cut].top, kRear[cut].bottom, kRear[cut].left, kRear[cut].left + columns - 5);
    return p.Detect();
}

TEST(ChinaIDCardRules, EachRearLimitIsStrict) {
    ASSERT_EQ(Rear(-1, 0), 2);
    const double limits[14] = {0.8, 0.7, 0.8, 0.8, 0.7, 0.8, 0.8, 0.7, 0.8, 0.7, 0.8, 0.3, 0.4, 0.3};
    for (int k = 0; k < 14; ++k) {
        const int width = kRear[k].right - kRear[k].left + 1;
        /* The most grown columns that do not exceed the limit (at it where
         * limit x width is whole: regions 1, 2, 4, 6 and 7). */
        const int most = int(std::floor(limits[k] * width + 1e-9));
        const bool inked = k < 11;
        EXPECT_EQ(Rear(k, most), inked ? 0 : 2) << "region " << k + 1 << " at " << most << "/" << width;
        EXPECT_EQ(Rear(k, most + 1), inked ? 2 : 0) << "region " << k + 1 << " at " << most + 1 << "/" << width;
    }
}

/* Region 8 one column under its limit: a lone ink pixel in it is removed
 * before the thickening (else its 9 x 9 growth tips the ratio), also one
 * touching another only at a corner; two side by side stay. */
TEST(ChinaIDCardRules, LoneInkPixelsAreRemovedBeforeTheThickening) {
    const Box& b = kFront[7];
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> dots;
        int32_t side;
    } cases[] = {
        {"none", {}, 1},
        {"one alone", {{300, 60}}, 1},
        {"two at a corner", {{300, 60}, {301, 61}}, 1},
        {"two side by side", {{300, 60}, {301, 60}}, 0},
        {"two one above the other", {{300, 60}, {300, 61}}, 0},
    };
    for (const auto& c : cases) {
        Page p = Page::Front();
        p.Ink(b.top, b.bottom, b.left, b.left + 22 - 5);
        for (const auto& [x, y] : c.dots) p.Dot(x, y);
        EXPECT_EQ(p.Detect(), c.side) << c.what;
    }
}

TEST(ChinaIDCardRules, TheQuadrantThresholdsSearchAndWalkLimits) {
    struct Case {
        const char* what;
        int mean;
        std::vector<std::pair<int, uint32_t>> levels; /* level, count */
        int32_t threshold;
    };
    auto run = [](int from, int to, uint32_t n) {
        std::vector<std::pair<int, uint32_t>> v;
        for (int t = from; t <= to; ++t) v.push_back({t, n});
        return v;
    };
    auto with = [](std::vector<std::pair<int, uint32_t>> v, int level, uint32_t n) {
        v.push_back({level, n});
        return v;
    };
    const Case cases[] = {
        /* Mean 200, T0 170, 81 there: the first level under 80 below 169. */
        {"search: 79 ends it", 200, with(with(run(150, 169, 100), 170, 81), 160, 79), 160},
        {"search: 80 does not", 200, with(with(run(150, 169, 100), 170, 81), 160, 80), 149},
        /* The walk from T0 runs while a level holds 120 or more. */
        {"walk: 119 stops it", 100, with(run(55, 70, 150), 69, 119), 69},
        {"walk: 120 does not", 100, with(run(55, 70, 150), 69, 120), 54},
        /* The walk only when the search's level is under 90. */
        {"search gives 90: no walk", 121, {{91, 81}}, 90},
        {"search gives 89: walk to T0", 120, {{90, 81}}, 90},
    };
    for (const Case& c : cases) {
        uint32_t h[256] = {};
        for (const auto& [level, n] : c.levels) h[level] = n;
        EXPECT_EQ(imva::IDCardQuadrantThreshold(h, c.mean), c.threshold) << c.what;
    }
}

}  // namespace
