/* The background module's mask and list routines on their worked cases:
 * dilation (the two halves against one plain pass), erosion, the
 * colour-of-interest check, target marking with undo, the texture ratio, the
 * colour merge, the scaling's neighbour distances and LCC planes, and the
 * padding colour and colour list steps. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "bgp/BGP.h"
#include "TeamCount.h"

namespace {

using Mask = std::vector<uint8_t>;

/* One plain dilation pass of the cross over the whole area (the oracle). */
Mask DilateOnce(const Mask& m, int w, int h, uint8_t v) {
    Mask out = m;
    auto at = [&](int x, int y) { return m[size_t(y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((y > 0 && at(x, y - 1) == v) || (y < h - 1 && at(x, y + 1) == v) || (x > 0 && at(x - 1, y) == v) ||
                (x < w - 1 && at(x + 1, y) == v))
                out[size_t(y) * w + x] = v;
    return out;
}

TEST(MaskDilation, EqualsOnePlainPassAcrossTheSeamOfTheHalves) {
    std::mt19937 rng(5);
    for (int h : {3, 4, 9, 10, 31}) {
        const int w = 23, bpl = 27;
        Mask m(size_t(bpl) * h, 7);
        Mask area(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t v = rng() % 9 == 0 ? 200 : uint8_t(rng() % 3);
                m[size_t(y) * bpl + x] = area[size_t(y) * w + x] = v;
            }
        /* Values on both lines around the middle. */
        m[size_t(h / 2) * bpl + 11] = area[size_t(h / 2) * w + 11] = 200;
        m[size_t(h / 2 - 1) * bpl + 5] = area[size_t(h / 2 - 1) * w + 5] = 200;
        ASSERT_EQ(imva::bgpMaskDilation(m.data(), w, h, bpl, 200), 1);
        const Mask want = DilateOnce(area, w, h, 200);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) ASSERT_EQ(m[size_t(y) * bpl + x], want[size_t(y) * w + x]) << h << " " << x << "," << y;
            for (int x = w; x < bpl; ++x) ASSERT_EQ(m[size_t(y) * bpl + x], 7) << "outside the area";
        }
    }
}

TEST(MaskDilation, PlusFromOnePixelAndRefusals) {
    Mask m(25, 0);
    m[12] = 9;
    ASSERT_EQ(imva::bgpMaskDilation(m.data(), 5, 5, 5, 9), 1);
    const Mask plus = {0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 9, 9, 9, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(m, plus);
    Mask first(25, 0);
    first[2] = 9;
    ASSERT_EQ(imva::bgpMaskDilation(first.data(), 5, 5, 5, 9), 1);
    EXPECT_EQ(first, (Mask{0, 9, 9, 9, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(imva::bgpMaskDilation(m.data(), 5, 2, 5, 9), -2);
    EXPECT_EQ(imva::bgpMaskDilation(m.data(), 5, 5, 4, 9), -2);
    EXPECT_EQ(imva::bgpMaskDilation(nullptr, 5, 5, 5, 9), -2);
}

TEST(MaskFillValue, WritesTheFillOnlyWhereTheValueIs) {
    Mask src = {1, 2, 3, 2, 2, 1}, dst(6, 50);
    ASSERT_EQ(imva::bgpMaskFillValue(src.data(), dst.data(), 3, 2, 3, 3, 2, 77), 1);
    EXPECT_EQ(dst, (Mask{50, 77, 50, 77, 77, 50}));
    ASSERT_EQ(imva::bgpMaskFillValue(src.data(), src.data(), 3, 2, 3, 3, 2, 2), 1);
    EXPECT_EQ(src, (Mask{1, 2, 3, 2, 2, 1}));
    EXPECT_EQ(imva::bgpMaskFillValue(src.data(), dst.data(), 3, 2, 2, 3, 2, 2), -2);
}

TEST(PatternErosion, SquareShrinksPassByPass) {
    const int w = 9, h = 9;
    Mask sq(size_t(w) * h, 0);
    for (int y = 2; y < 7; ++y)
        for (int x = 2; x < 7; ++x) sq[size_t(y) * w + x] = 255;
    auto count = [](const Mask& m) { return std::count(m.begin(), m.end(), uint8_t(255)); };
    const struct {
        int passes;
        long left;
    } cases[] = {{0, 25}, {1, 9}, {2, 1}, {3, 0}};
    for (const auto& c : cases) {
        Mask d(sq.size(), 1);
        ASSERT_EQ(imva::bgpPatternErosion(sq.data(), d.data(), w, h, w, w, 0, 255, c.passes), 1);
        EXPECT_EQ(count(d), c.left) << c.passes;
        Mask inPlace = sq;
        ASSERT_EQ(imva::bgpPatternErosion(inPlace.data(), inPlace.data(), w, h, w, w, 0, 255, c.passes), 1);
        EXPECT_EQ(inPlace, c.passes == 0 ? sq : d) << c.passes;
    }
    Mask one(sq.size(), 1);
    imva::bgpPatternErosion(sq.data(), one.data(), w, h, w, w, 0, 255, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inner = y >= 3 && y <= 5 && x >= 3 && x <= 5;
            EXPECT_EQ(one[size_t(y) * w + x], inner ? 255 : 0) << x << "," << y;
        }
    /* A third value with four neighbours of the value becomes the value. */
    Mask third = sq;
    third[size_t(4) * w + 4] = 60;
    Mask t(sq.size());
    imva::bgpPatternErosion(third.data(), t.data(), w, h, w, w, 0, 255, 1);
    EXPECT_EQ(t[size_t(4) * w + 4], 255);
}

/* One erosion pass as the cross rule reads (the oracle): inside the border,
 * a pixel that is not the fill and whose four neighbours hold the value
 * becomes the value; everything else becomes the fill. */
Mask ErodeOnce(const Mask& s, int w, int h, uint8_t fill, uint8_t value) {
    Mask d(size_t(w) * h, fill);
    auto at = [&](int x, int y) { return s[size_t(y) * w + x]; };
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (at(x, y) != fill && at(x - 1, y) == value && at(x + 1, y) == value && at(x, y - 1) == value &&
                at(x, y + 1) == value)
                d[size_t(y) * w + x] = value;
    return d;
}

TEST(PatternErosion, AOnePixelHoleStaysAndEveryPassFollowsTheCross) {
    /* A hole of one fill pixel inside the value keeps the fill, though all
     * four of its neighbours hold the value. */
    Mask holed(49, 255);
    holed[24] = 0;
    Mask one(49, 7);
    ASSERT_EQ(imva::bgpPatternErosion(holed.data(), one.data(), 7, 7, 7, 7, 0, 255, 1), 1);
    EXPECT_EQ(one, ErodeOnce(holed, 7, 7, 0, 255));
    EXPECT_EQ(one[24], 0);
    EXPECT_EQ(one[8], 255) << "a value pixel with four value neighbours stays";
    /* Random masks of the fill, the value and a third value, one to three
     * passes, from a separate source with longer lines and in place. */
    std::mt19937 rng(12);
    for (int round = 0; round < 12; ++round) {
        const int w = 5 + int(rng() % 20), h = 3 + int(rng() % 15), passes = 1 + round % 3, bpl = w + 3;
        Mask area(size_t(w) * h), src(size_t(bpl) * h, 99);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t r = rng() % 10;
                area[size_t(y) * w + x] = src[size_t(y) * bpl + x] = r < 7 ? 255 : r < 9 ? 0 : 40;
            }
        Mask want = area;
        for (int p = 0; p < passes; ++p) want = ErodeOnce(want, w, h, 0, 255);
        Mask dst(size_t(w) * h, 5);
        ASSERT_EQ(imva::bgpPatternErosion(src.data(), dst.data(), w, h, bpl, w, 0, 255, passes), 1);
        EXPECT_EQ(dst, want) << w << "x" << h << ", " << passes << " passes";
        Mask inPlace = area;
        ASSERT_EQ(imva::bgpPatternErosion(inPlace.data(), inPlace.data(), w, h, w, w, 0, 255, passes), 1);
        EXPECT_EQ(inPlace, want) << w << "x" << h << ", " << passes << " passes in place";
    }
}

TEST(CheckImageCOI, ModesMarkByTheirRule) {
    const struct {
        int mode;
        uint8_t r, g, b;
        bool marked;
    } cases[] = {
        {7, 100, 110, 115, true},  {7, 100, 130, 115, false}, {4, 100, 90, 200, true},  {4, 180, 100, 90, false},
        {8, 20, 20, 20, true},     {8, 20, 21, 20, false},    {5, 10, 90, 100, true},   {5, 10, 90, 150, false},
        {6, 40, 200, 60, true},    {6, 40, 200, 61, false},   {3, 0, 0, 0, false},      {4, 120, 100, 230, true},
        {4, 121, 100, 230, false},
    };
    for (const auto& c : cases) {
        const uint8_t px[3] = {c.r, c.g, c.b};
        uint8_t mask = 0;
        ASSERT_EQ(imva::bgpCheckImageCOI(px, &mask, 8, 3, 0, 1, 1, 3, 1, 1, 1, c.mode, 255, 0, 20), 1);
        EXPECT_EQ(mask, c.marked ? 255 : 0) << c.mode << " " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    /* B G R order: mode 4 compares the sample at offset 2. */
    const uint8_t bgr[3] = {200, 90, 100};
    uint8_t mask = 0;
    ASSERT_EQ(imva::bgpCheckImageCOI(bgr, &mask, 8, 3, 3, 1, 1, 3, 1, 1, 1, 4, 255, 0, 20), 1);
    EXPECT_EQ(mask, 255);
    const uint8_t px[3] = {1, 2, 3};
    for (const auto& bad : {std::array<int, 3>{8, 256, 7}, {8, -1, 7}, {8, 20, 9}, {16, 20, 7}})
        EXPECT_EQ(imva::bgpCheckImageCOI(px, &mask, bad[0], 3, 0, 1, 1, 3, 1, 1, 1, bad[2], 255, 0, bad[1]), -2);
    EXPECT_EQ(imva::bgpCheckImageCOI(px, nullptr, 8, 3, 0, 1, 1, 3, 0, 0, 0, 7, 255, 0, 20), 1);
}

TEST(MarkTargetColor, RangeEndsAndUndoBelowTheSmallestCount) {
    /* Plane 1 holds 105..130 along one line; the range is 120 - 10 .. 120 + 5. */
    const int w = 26;
    Mask p0(w, 0), p1(w), p2(w, 0), cand(w, 1), mark(w, 3);
    for (int x = 0; x < w; ++x) p1[x] = uint8_t(105 + x);
    const uint8_t* planes[3] = {p0.data(), p1.data(), p2.data()};
    BGPCOIRange coi{};
    coi.SelectChannel = 1, coi.Val[1] = 120, coi.RangeL[1] = 10, coi.RangeH[1] = 5;
    int32_t n = -1;
    ASSERT_EQ(imva::bgpMarkTargetColor(0, planes, cand.data(), mark.data(), 1, &coi, 0, 0, 0, 9, w, 1, w, w, w, 1, &n),
              1);
    EXPECT_EQ(n, 16);
    for (int x = 0; x < w; ++x) EXPECT_EQ(mark[x], (p1[x] >= 110 && p1[x] <= 125) ? 9 : 3) << int(p1[x]);
    /* Already marked pixels count without a test; too few restores the map. */
    Mask before = mark;
    ASSERT_EQ(imva::bgpMarkTargetColor(0, planes, cand.data(), mark.data(), 1, &coi, 0, 0, 0, 9, w, 1, w, w, w, 17, &n),
              1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(mark, before);
    /* With the mask copied first, the undo leaves the copy. */
    ASSERT_EQ(imva::bgpMarkTargetColor(1, planes, cand.data(), mark.data(), 1, &coi, 0, 0, 0, 9, w, 1, w, w, w, 99, &n),
              1);
    EXPECT_EQ(mark, cand);
    /* The ratio test: C2 of 0 gives 9999. */
    coi.SelectChannel = 3;
    for (int c = 0; c < 3; ++c) coi.Val[c] = 128, coi.RangeL[c] = 128, coi.RangeH[c] = 127;
    Mask m1(1, 0);
    const uint8_t c1 = 50, c2 = 0, l = 10;
    const uint8_t* pl[3] = {&l, &c1, &c2};
    uint8_t one = 1;
    ASSERT_EQ(imva::bgpMarkTargetColor(0, pl, &one, m1.data(), 1, &coi, 1, 9990, 9, 9, 1, 1, 1, 1, 1, 1, &n), 1);
    EXPECT_EQ(n, 1);
    m1[0] = 0;
    ASSERT_EQ(imva::bgpMarkTargetColor(0, pl, &one, m1.data(), 1, &coi, 1, 9989, 9, 9, 1, 1, 1, 1, 1, 1, &n), 1);
    EXPECT_EQ(n, 0);
}

/* Small planes are marked on one thread, large ones by the team: the map
 * and the count are the same either way, also where too few marks undo it,
 * and on eight threads a small plane starts no team. */
TEST(MarkTargetColor, OneThreadAndEightGiveTheSameMap) {
    struct Case {
        int w, h, pad, select, minCount;
        bool team;
    } cases[] = {
        {284, 159, 3, 3, 1, false},
        {362, 362, 0, 1, 1, false},  /* 131,044 pixels: just under the team's bar of 2^17 */
        {363, 362, 0, 1, 1, true},   /* 131,406: just past it */
        {410, 583, 0, 1, 1, true},   /* the paper planes of a cropped A4 page */
        {611, 457, 1, 3, 1, true},
        {611, 457, 2, 1, 1 << 30, true},
    };
    std::mt19937 rng(53);
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        const int bpl = c.w + c.pad;
        const size_t n = size_t(bpl) * c.h;
        Mask planes[3] = {Mask(n), Mask(n), Mask(n)}, cand(n), mark0(n);
        for (auto* m : {&planes[0], &planes[1], &planes[2]})
            for (auto& v : *m) v = uint8_t(rng());
        for (auto& v : cand) v = rng() % 4 ? 1 : 0;
        for (auto& v : mark0) v = rng() % 16 ? 0 : 9;
        const uint8_t* pl[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        BGPCOIRange coi{};
        coi.SelectChannel = c.select;
        for (int k = 0; k < 3; ++k) coi.Val[k] = 128, coi.RangeL[k] = 60, coi.RangeH[k] = 50;
        Mask mark[2];
        int32_t count[2] = {-1, -1};
        long teams = 0;
        const int threads[2] = {1, 8};
        for (int t = 0; t < 2; ++t) {
            omp_set_num_threads(threads[t]);
            mark[t] = mark0;
            const vexo_test::TeamCount started;
            ASSERT_EQ(imva::bgpMarkTargetColor(0, pl, cand.data(), mark[t].data(), 1, &coi, c.select == 3, 100, 40, 9,
                                               c.w, c.h, bpl, bpl, bpl, c.minCount, &count[t]),
                      1);
            teams = started.Teams();
        }
        omp_set_num_threads(before);
        EXPECT_EQ(count[0], count[1]) << c.w << "x" << c.h;
        EXPECT_EQ(mark[0], mark[1]) << c.w << "x" << c.h;
        if (c.minCount > 1) EXPECT_EQ(mark[0], mark0);
        EXPECT_EQ(teams > 0, c.team) << c.w << "x" << c.h << ": " << teams << " teams on eight threads";
    }
}

TEST(CheckTexture, SolidSquareHasBorderRatio036) {
    const int w = 12, h = 12;
    Mask m(size_t(w) * h, 0), out(m.size(), 0);
    for (int y = 1; y <= 10; ++y)
        for (int x = 1; x <= 10; ++x) m[size_t(y) * w + x] = 5;
    int32_t textured = -1, count = -1;
    const uint8_t* inner = m.data() + w + 1;
    ASSERT_EQ(imva::bgpCheckTexture(inner, out.data() + w + 1, 5, 77, 10, 10, w, w, 0.5f, &textured, &count), 1);
    EXPECT_EQ(textured, 0);
    EXPECT_EQ(count, 100);
    EXPECT_EQ(out[size_t(5) * w + 5], 5);
    ASSERT_EQ(imva::bgpCheckTexture(inner, out.data() + w + 1, 5, 77, 10, 10, w, w, 0.359f, &textured, &count), 1);
    EXPECT_EQ(textured, 1);
    EXPECT_EQ(out[size_t(5) * w + 5], 77);
    ASSERT_EQ(imva::bgpCheckTexture(inner, out.data() + w + 1, 5, 77, 10, 10, w, w, 0.361f, &textured, &count), 1);
    EXPECT_EQ(textured, 0);
}

TEST(ColorMergeAreaRatio, TouchingAndBorderCounts) {
    /* A 3 x 1 region of 4 between a 6 (listed) on the left and a 9 (not
     * listed) on the right, inside a bordered buffer. */
    const int bw = 7, bh = 3;
    Mask m(size_t(bw) * bh, 0);
    uint8_t* row = m.data() + bw + 1;
    const uint8_t line[5] = {6, 4, 4, 4, 9};
    std::memcpy(row, line, 5);
    const int32_t listed[1] = {6};
    int32_t touching = -1, border = -1;
    ASSERT_EQ(imva::bgpColorMergeAreaRatio(4, 1, listed, row, 5, 1, bw, &touching, &border), 1);
    EXPECT_EQ(touching, 1);
    EXPECT_EQ(border, 2);
    ASSERT_EQ(imva::bgpColorMergeAreaRatio(4, 0, listed, nullptr, 5, 1, bw, &touching, &border), 1);
    EXPECT_EQ(touching, 0);
    EXPECT_EQ(border, 0);
}

TEST(ColorMerge, OverlapInEveryChannel) {
    BGPColorEntry list[3]{};
    auto set = [&](int i, int v, int lo, int hi) {
        for (int c = 0; c < 3; ++c) list[i].LCC[c] = v + c, list[i].LCCRangeL[c] = lo + c, list[i].LCCRangeH[c] = hi + c;
    };
    set(1, 100, 90, 110);
    set(2, 115, 108, 125);
    int32_t merge = -1, dist = -1;
    ASSERT_EQ(imva::bgpColorMerge(1, 1, list, 3, &merge, &dist), 1);
    EXPECT_EQ(merge, 1);
    EXPECT_EQ(dist, 0);
    ASSERT_EQ(imva::bgpColorMerge(1, 2, list, 3, &merge, &dist), 1);
    EXPECT_EQ(merge, 1);
    EXPECT_EQ(dist, 3 * 15 * 15);
    set(2, 125, 111, 130);
    ASSERT_EQ(imva::bgpColorMerge(1, 2, list, 3, &merge, nullptr), 1);
    EXPECT_EQ(merge, 0);
    EXPECT_EQ(imva::bgpColorMerge(0, 2, list, 3, &merge, nullptr), -2);
    EXPECT_EQ(imva::bgpColorMerge(1, 2, list, 2, &merge, nullptr), -2);
}

/* Arguments that would reach outside the caller's buffers are refused
 * before anything is read or written. */
TEST(BgpRefusals, ArgumentsReachingOutsideTheBuffers) {
    std::vector<int32_t> hist2d(256 * imva::kHistEntries, 1);
    int32_t found = -1, rl = -1, rh = -1;
    for (auto [target, centre] : {std::pair{256, 100}, std::pair{-1, 100}, std::pair{100, 256}, std::pair{100, -1}}) {
        EXPECT_EQ(imva::bgpGetCOIInfo2D(hist2d.data(), 1, target, centre, 2, 2, 50, 0, 1, 1, 1, &found, &rl, &rh,
                                        nullptr),
                  -2)
            << target << " " << centre;
        EXPECT_EQ(found, 0);
    }
    std::vector<int32_t> table(40, -7);
    for (int32_t shift : {-1, 31}) EXPECT_EQ(imva::bgpGetPosition(table.data() + 8, 200, 100, 20, 10, 8, shift), -2);
    EXPECT_EQ(table, std::vector<int32_t>(40, -7));
    /* A mark map whose lines are shorter than the width. */
    const int w = 8, h = 2;
    Mask plane(size_t(w) * h, 100), mask(plane.size(), 1), mark(plane.size(), 0);
    const uint8_t* planes[3] = {plane.data(), plane.data(), plane.data()};
    BGPCOIRange coi{};
    coi.SelectChannel = 0, coi.Val[0] = 100;
    int32_t count = -1;
    EXPECT_EQ(imva::bgpMarkTargetColor(0, planes, mask.data(), mark.data(), 1, &coi, 0, 0, 0, 9, w, h, w, w, w - 1, 1,
                                       &count),
              -2);
    EXPECT_EQ(mark, Mask(mark.size(), 0));
    EXPECT_EQ(imva::bgpDilateTargetColor(plane.data(), mark.data(), 100, 5, w, h, w - 1, w, &count), -2);
    EXPECT_EQ(imva::bgpDilateTargetColor(plane.data(), mark.data(), 100, 5, w, h, w, w - 1, &count), -2);
    EXPECT_EQ(mark, Mask(mark.size(), 0));
    /* A colour list holds the numbers 1 to 16. */
    BGPColorEntry list[17]{};
    int32_t merge = -1;
    EXPECT_EQ(imva::bgpColorMerge(1, 17, list, 3, &merge, nullptr), -2);
    EXPECT_EQ(merge, 0);
}

TEST(DilateTargetColor, GrowsOnePixelInEightDirectionsIntoTheFromValueOnly) {
    /* 6 x 5 of value 1 with a target 5 at (2, 2), a 9 beside it and a
     * target in the corner (5, 4); lines padded to 8 bytes. */
    const int w = 6, h = 5, bpl = 8;
    Mask src(size_t(bpl) * h, 1);
    src[size_t(2) * bpl + 2] = 5;
    src[size_t(2) * bpl + 3] = 9;
    src[size_t(4) * bpl + 5] = 5;
    Mask want = src;
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            if (want[size_t(y) * bpl + x] == 1) want[size_t(y) * bpl + x] = 5;
    for (int y = 3; y <= 4; ++y)
        for (int x = 4; x <= 5; ++x) want[size_t(y) * bpl + x] = 5;
    Mask apart(src.size(), 0xEE);
    int32_t count = -1;
    ASSERT_EQ(imva::bgpDilateTargetColor(src.data(), apart.data(), 1, 5, w, h, bpl, bpl, &count), 1);
    EXPECT_EQ(count, 7 + 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t got = apart[size_t(y) * bpl + x], expect = want[size_t(y) * bpl + x];
            /* Only grown pixels are written. */
            EXPECT_EQ(got, expect != src[size_t(y) * bpl + x] ? expect : 0xEE) << x << "," << y;
        }
    /* In place: one pass over the unchanged source, the same pixels. */
    Mask inPlace = src;
    ASSERT_EQ(imva::bgpDilateTargetColor(inPlace.data(), inPlace.data(), 1, 5, w, h, bpl, bpl, &count), 1);
    EXPECT_EQ(inPlace, want);
    EXPECT_EQ(count, 10);
    /* A value grown into itself writes nothing; a missing image fails. */
    Mask same = src;
    ASSERT_EQ(imva::bgpDilateTargetColor(src.data(), same.data(), 5, 5, w, h, bpl, bpl, &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(same, src);
    count = -1;
    EXPECT_EQ(imva::bgpDilateTargetColor(nullptr, same.data(), 1, 5, w, h, bpl, bpl, &count), -2);
    EXPECT_EQ(count, 0);
}

/* The 3 x 3 mean k pixels apart, transcribed plainly: positions
 * round(i x step) in 12 fraction bits, every position held inside the
 * source, taps clamped to the source. */
std::vector<uint8_t> MeanOracle(const std::vector<uint8_t>& src, int w, int h, int srcDpi, int dw, int dh, int dstDpi,
                                int k) {
    std::vector<uint8_t> out(size_t(dw) * dh * 3);
    const int64_t step = (int64_t(srcDpi) * 4096) / dstDpi;
    auto pos = [&](int i, int n) { return int(std::min<int64_t>((2048 + i * step) >> 12, n - 1)); };
    for (int j = 0; j < dh; ++j)
        for (int i = 0; i < dw; ++i)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy : {-k, 0, k})
                    for (int dx : {-k, 0, k}) {
                        const int y = std::clamp(pos(j, h) + dy, 0, h - 1), x = std::clamp(pos(i, w) + dx, 0, w - 1);
                        sum += src[(size_t(y) * w + x) * 3 + c];
                    }
                out[(size_t(j) * dw + i) * 3 + c] = uint8_t(sum / 9);
            }
    return out;
}

TEST(ScaleRGB, MeanOfThreeByThreeKPixelsApart) {
    /* Source dpi / destination dpi, and the distance k of the mean's taps. */
    const struct {
        int srcDpi, dstDpi, k;
    } cases[] = {{300, 150, 1}, {200, 150, 1}, {600, 150, 2}, {1200, 150, 4}, {2400, 150, 8}, {4800, 150, 8}};
    std::mt19937 rng(3);
    for (const auto& c : cases) {
        const int w = 97, h = 83;
        std::vector<uint8_t> src(size_t(w) * h * 3);
        for (auto& v : src) v = uint8_t(rng());
        const int dw = std::max(1, w * c.dstDpi / c.srcDpi), dh = std::max(1, h * c.dstDpi / c.srcDpi);
        std::vector<uint8_t> d(size_t(dw) * dh * 3, 0);
        ASSERT_EQ(imva::bgpScaleRGB(src.data(), d.data(), 8, 3, 0, w, h, w * 3, c.srcDpi, c.srcDpi, 3, 0, dw, dh, dw * 3,
                                    c.dstDpi, 0),
                  1)
            << c.srcDpi;
        EXPECT_EQ(d, MeanOracle(src, w, h, c.srcDpi, dw, dh, c.dstDpi, c.k)) << c.srcDpi;
        if (c.k > 1) {
            EXPECT_NE(d, MeanOracle(src, w, h, c.srcDpi, dw, dh, c.dstDpi, c.k / 2)) << c.srcDpi;
        }
    }
    /* A destination larger than the ratio gives: every position stays inside the source. */
    std::vector<uint8_t> src(size_t(10) * 10 * 3, 9), d(size_t(40) * 40 * 3);
    ASSERT_EQ(imva::bgpScaleRGB(src.data(), d.data(), 8, 3, 0, 10, 10, 30, 300, 300, 3, 0, 40, 40, 120, 150, 0), 1);
    EXPECT_EQ(d, MeanOracle(src, 10, 10, 300, 40, 40, 150, 1));
    /* Nearest pixel of a B, G, R page: R, G, B in the working image. */
    const uint8_t bgr[3] = {10, 20, 30};
    uint8_t out[3];
    ASSERT_EQ(imva::bgpScaleRGB(bgr, out, 8, 3, 3, 1, 1, 3, 100, 100, 3, 0, 1, 1, 3, 100, 1), 1);
    EXPECT_EQ(out[0], 30);
    EXPECT_EQ(out[1], 20);
    EXPECT_EQ(out[2], 10);
}

TEST(ScaleToRGBLCC, RedAndGrayPixelsGiveTheirPlanes) {
    const int w = 8, h = 8, pw = w + 16;
    auto run = [&](const std::vector<uint8_t>& page, int spp, uint8_t* got) {
        std::vector<uint8_t> planes(6 * size_t(pw) * (h + 16)), smask(size_t(pw) * (h + 16));
        uint8_t* rgb[3];
        uint8_t* lcc[3];
        for (int c = 0; c < 3; ++c) {
            rgb[c] = planes.data() + size_t(c) * pw * (h + 16) + 8 * pw + 8;
            lcc[c] = planes.data() + size_t(c + 3) * pw * (h + 16) + 8 * pw + 8;
        }
        std::vector<uint8_t> mask(size_t(w) * h, 255);
        int32_t count = -1;
        ASSERT_EQ(imva::bgpScaleToRGBLCC(page.data(), mask.data(), rgb, lcc, smask.data() + 8 * pw + 8, &count, 8, spp,
                                         0, w, h, w * spp, 100, 100, w, h, w, 100, w, h, pw, pw, 100, 0, 1, 2, 1, 0),
                  1);
        EXPECT_EQ(count, w * h);
        for (int c = 0; c < 3; ++c) got[c] = rgb[c][3 * pw + 3], got[3 + c] = lcc[c][3 * pw + 3];
    };
    std::vector<uint8_t> red(size_t(w) * h * 3, 0);
    for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
    uint8_t got[6];
    run(red, 3, got);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 6), (std::vector<uint8_t>{255, 0, 0, 85, 255, 64}));
    run(std::vector<uint8_t>(size_t(w) * h, 128), 1, got);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 6), std::vector<uint8_t>(6, 128));
    /* The neighbour search reaches at most the tables' 8 guard entries: a
     * radius of 9 is refused before anything is read, 8 is searched. */
    for (int32_t radius : {8, 9}) {
        std::vector<uint8_t> planes(6 * size_t(pw) * (h + 16)), smask(size_t(pw) * (h + 16));
        uint8_t* rgb[3];
        uint8_t* lcc[3];
        for (int c = 0; c < 3; ++c) {
            rgb[c] = planes.data() + size_t(c) * pw * (h + 16) + 8 * pw + 8;
            lcc[c] = planes.data() + size_t(c + 3) * pw * (h + 16) + 8 * pw + 8;
        }
        std::vector<uint8_t> mask(size_t(w) * h, 0);
        mask[0] = 255;
        int32_t count = -1;
        EXPECT_EQ(imva::bgpScaleToRGBLCC(red.data(), mask.data(), rgb, lcc, smask.data() + 8 * pw + 8, &count, 8, 3, 0,
                                         w, h, w * 3, 100, 100, w, h, w, 100, w, h, pw, pw, 100, 1, radius, 2, 1, 0),
                  radius == 8 ? 1 : -2);
        EXPECT_EQ(count, radius == 8 ? 1 : 0);
    }
}

/* Planes up to the team's bar (the dark-border strips') are scaled on one
 * thread and larger ones (a page's paper planes) by the team: planes, mask
 * and count are the same either way, gray and colour, with the neighbour
 * search and the blur, and on eight threads a small plane starts no team. */
TEST(ScaleToRGBLCC, OneThreadAndEightGiveTheSamePlanes) {
    struct Case {
        int w, h, spp, pad, amount;
        bool team;
    } cases[] = {
        {238, 263, 3, 0, 0, false},  /* the planes of the dark-border strips */
        {263, 372, 1, 3, 0, false},
        {247, 298, 3, 1, 40, false},
        {362, 362, 1, 0, 0, false},  /* 131,044 pixels: just under the team's bar of 2^17 */
        {363, 362, 3, 1, 0, true},   /* 131,406: just past it */
        {410, 583, 1, 0, 40, true},  /* the paper planes of a cropped A4 page */
        {611, 457, 3, 2, 0, true},
        {523, 517, 1, 0, 0, true},
    };
    std::mt19937 rng(53);
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        const int sw = 2 * c.w + 1, sh = 2 * c.h + 1, sbpl = sw * c.spp + c.pad, pbpl = c.w + c.pad;
        std::vector<uint8_t> page(size_t(sbpl) * sh), mask(size_t(c.w) * c.h);
        for (auto& v : page) v = uint8_t(rng());
        for (auto& v : mask) v = rng() % 3 ? 255 : 0;
        std::vector<uint8_t> planes[2], smask[2];
        int32_t count[2] = {-1, -1};
        long teams = 0;
        const int threads[2] = {1, 8};
        for (int t = 0; t < 2; ++t) {
            omp_set_num_threads(threads[t]);
            planes[t].assign(6 * size_t(pbpl) * c.h, 0x5A);
            smask[t].assign(size_t(pbpl) * c.h, 0x5A);
            uint8_t* rgb[3];
            uint8_t* lcc[3];
            for (int k = 0; k < 3; ++k) {
                rgb[k] = planes[t].data() + size_t(k) * pbpl * c.h;
                lcc[k] = planes[t].data() + size_t(k + 3) * pbpl * c.h;
            }
            const vexo_test::TeamCount started;
            ASSERT_EQ(imva::bgpScaleToRGBLCC(page.data(), mask.data(), rgb, lcc, smask[t].data(), &count[t], 8, c.spp,
                                             0, sw, sh, sbpl, 100, 100, c.w, c.h, c.w, 50, c.w, c.h, pbpl, pbpl, 50,
                                             1, 2, 2, 1, c.amount),
                      1);
            teams = started.Teams();
        }
        omp_set_num_threads(before);
        EXPECT_EQ(count[0], count[1]) << c.w << "x" << c.h;
        EXPECT_EQ(planes[0], planes[1]) << c.w << "x" << c.h;
        EXPECT_EQ(smask[0], smask[1]) << c.w << "x" << c.h;
        EXPECT_EQ(teams > 0, c.team) << c.w << "x" << c.h << ": " << teams << " teams on eight threads";
    }
}

BGPColorEntry Entry(int index, int group, int share, int l, int r = 0, int g = 0, int b = 0) {
    BGPColorEntry e{};
    e.lIndex = index, e.lColorIndex = group, e.lRegionSizeRatio = share;
    e.LCC[0] = l, e.LCC[1] = 128, e.LCC[2] = 128;
    e.RGB[0] = r, e.RGB[1] = g, e.RGB[2] = b;
    return e;
}

struct Padding {
    int32_t result, count, seed;
};
Padding Pad(int mode, int removeAll, int padWithBG, std::vector<BGPColorEntry>& list, Mask* region = nullptr,
            int adjust = 1) {
    static const int32_t fill[3] = {1, 2, 3}, inner[3] = {16, 4, 4}, limits[3] = {90, 80, 0}, steps[3] = {-4, -2, 0};
    Mask own(4, 0);
    Mask& r = region ? *region : own;
    Padding p{0, int32_t(list.size()) - 1, 20};
    p.result = imva::bgpSetPaddingColor(mode, removeAll, 1, adjust, padWithBG, fill, &p.count, list.data(), &p.seed,
                                        r.data(), int32_t(r.size()), 1, int32_t(r.size()), inner, 1, limits, steps);
    return p;
}

TEST(SetPaddingColor, WorkedCases) {
    {
        std::vector<BGPColorEntry> l = {Entry(0, 0, 0, 0), Entry(1, 1, 60, 120), Entry(2, 1, 35, 120)};
        const Padding p = Pad(0, 0, 0, l);
        EXPECT_EQ(p.seed, 16);
        l.push_back(Entry(3, 2, 5, 120));
        l[1].lRegionSizeRatio = 60, l[2].lRegionSizeRatio = 35;
        EXPECT_EQ(Pad(0, 0, 0, l).seed, 20);
        /* One group between 80 and 90 lowers by 2; at 80 the seed stays. */
        std::vector<BGPColorEntry> m = {Entry(0, 0, 0, 0), Entry(1, 1, 85, 120)};
        EXPECT_EQ(Pad(0, 0, 0, m).seed, 18);
        m[1].lRegionSizeRatio = 80;
        EXPECT_EQ(Pad(0, 0, 0, m).seed, 20);
        m[1].lRegionSizeRatio = 91;
        EXPECT_EQ(Pad(0, 0, 0, m).seed, 16);
    }
    {
        /* Groups are counted 1 to 16, not 1 to n: a single entry of group 5. */
        std::vector<BGPColorEntry> l = {Entry(0, 0, 0, 0), Entry(1, 5, 95, 120)};
        EXPECT_EQ(Pad(0, 0, 0, l).seed, 16);
    }
    {
        Mask region = {1, 2, 2, 0};
        std::vector<BGPColorEntry> l = {Entry(0, 0, 0, 0), Entry(1, 1, 70, 200), Entry(2, 2, 30, 40)};
        const Padding p = Pad(1, 0, 0, l, &region);
        EXPECT_EQ(p.result, 1);
        EXPECT_EQ(p.count, 1);
        EXPECT_EQ(region, (Mask{1, 255, 255, 0}));
        EXPECT_EQ(l[1].lIndex, 1);
        EXPECT_EQ(l[1].lColorIndex, 1);
        EXPECT_EQ(l[1].RGB[0], 1);
        EXPECT_EQ(l[1].RGB[2], 3);
    }
    {
        std::vector<BGPColorEntry> l = {Entry(0, 0, 0, 0), Entry(1, 1, 40, 30), Entry(2, 2, 30, 40),
                                        Entry(3, 3, 30, 63)};
        const Padding p = Pad(1, 0, 0, l);
        EXPECT_EQ(p.result, 1);
        EXPECT_EQ(p.count, 0);
    }
    {
        std::vector<BGPColorEntry> l = {Entry(0, 0, 0, 0), Entry(1, 2, 10, 100, 9, 9, 9),
                                        Entry(2, 1, 60, 230, 240, 241, 242), Entry(3, 1, 30, 220, 200, 200, 200)};
        std::vector<BGPColorEntry> l0 = l;
        Pad(1, 1, 1, l);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(l[i].RGB[0], 240) << i;
        EXPECT_EQ(l[3].RGB[2], 242);
        Pad(1, 1, 0, l0);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(l0[i].RGB[1], 2) << i;
    }
    {
        /* Lighten above L 168, darken below 80: entries 1 to n with a share of
         * 0 or more; entry 0 is unused and keeps whatever it holds. */
        std::vector<BGPColorEntry> l = {Entry(0, 1, 50, 200, 100, 100, 100), Entry(1, 1, 50, 169, 250, 240, 100),
                                        Entry(2, 2, 30, 79, 60, 70, 100), Entry(3, 3, 20, 168, 100, 100, 100),
                                        Entry(4, 4, 0, 80, 100, 100, 100), Entry(5, 5, 0, 200, 100, 100, 100)};
        Pad(0, 0, 0, l);
        EXPECT_EQ(std::vector<int>(l[1].RGB, l[1].RGB + 3), (std::vector<int>{255, 252, 105}));
        EXPECT_EQ(std::vector<int>(l[2].RGB, l[2].RGB + 3), (std::vector<int>{57, 66, 95}));
        EXPECT_EQ(l[3].RGB[0], 100);
        EXPECT_EQ(l[4].RGB[0], 100);
        EXPECT_EQ(std::vector<int>(l[5].RGB, l[5].RGB + 3), (std::vector<int>{105, 105, 105})); /* the last, share 0 */
        EXPECT_EQ(std::vector<int>(l[0].RGB, l[0].RGB + 3), (std::vector<int>{100, 100, 100}));
    }
}

TEST(SetColor, LargestShareFirstAndRGBFromLCC) {
    BGPColorEntry src[5]{};
    const int shares[4] = {10, 50, 50, 5};
    for (int i = 1; i <= 4; ++i) {
        src[i] = Entry(i, i, shares[i - 1], 100 + i);
        src[i].LCC[1] = 128, src[i].LCC[2] = 128;
    }
    BGPColorEntry dst[3]{};
    int32_t n = -1;
    ASSERT_EQ(imva::bgpSetColor(4, &n, 3, src, dst), 1);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(dst[0].lIndex, 2);
    EXPECT_EQ(dst[1].lIndex, 3);
    EXPECT_EQ(dst[2].lIndex, 1);
    /* L 102, C1 = C2 = 128: gray 102. */
    EXPECT_EQ(dst[0].RGB[0], 102);
    EXPECT_EQ(dst[0].RGB[2], 102);
    src[1].LCC[0] = 250, src[1].LCC[1] = 255, src[1].LCC[2] = 255;
    ASSERT_EQ(imva::bgpSetColor(1, &n, 1, src, dst), 1);
    for (int c = 0; c < 3; ++c) EXPECT_LE(dst[0].RGB[c], 255);
    EXPECT_EQ(dst[0].RGB[0], 255);
    EXPECT_EQ(imva::bgpSetColor(1, &n, 1, nullptr, dst), -2);
    EXPECT_EQ(n, 0);
}

TEST(MarkROIColor, LabelsReachTheFullSizeMask) {
    Mask label = {3, 0, 255, 4};  // 2 x 2 at 50 dpi
    Mask roi(16, 1);              // 4 x 4 at 100 dpi
    roi[0] = 0;
    Mask before = roi;
    ASSERT_EQ(imva::bgpMarkROIColor(0, label.data(), 2, 2, 2, 50, roi.data(), 4, 4, 4, 100), 1);
    EXPECT_EQ(roi, before);
    ASSERT_EQ(imva::bgpMarkROIColor(4, label.data(), 2, 2, 2, 50, roi.data(), 4, 4, 4, 100), 1);
    EXPECT_EQ(roi[0], 0);         // background stays
    EXPECT_EQ(roi[15], 4);
    EXPECT_EQ(roi[3], 1);         // label 0 keeps the value
    EXPECT_EQ(roi[12], 255);
}

}  // namespace
