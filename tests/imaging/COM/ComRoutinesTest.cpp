/* The shared image routines against brute-force references written here
 * from the definitions: 3x3 morphology with its mask rule, the Gaussian,
 * the edge marker, nearest-neighbour resizing and the conversions. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "COM/COMCommon.h"
#include "COM/COMImageProcess.h"
#include "COM/COMProject.h"
#include "core/ImvaMemory.h"
#include "TeamCount.h"

using namespace imva;

namespace {

// An image of bytes whose rows lie stride apart, with pad unused bytes after the first w of each
// row. Colour images use it with w counted in bytes, so 37 BGRA pixels make w = 148. Comparing px
// takes in the padding as well, while SamePixels looks at the w columns alone.
struct Plane {
    int w, h, stride;
    std::vector<uint8_t> px;
    Plane(int w_, int h_, int pad = 3) : w(w_), h(h_), stride(w_ + pad), px(size_t(stride) * h_, 0) {}
    uint8_t& at(int x, int y) { return px[size_t(y) * stride + x]; }
    uint8_t at(int x, int y) const { return px[size_t(y) * stride + x]; }
    uint8_t* data() { return px.data(); }
};

// Noise goes into the padding too, so a routine that took padding for pixels would be likely to
// disagree with the reference. The fixed seed makes a run repeatable, and a range of 0 to 1 makes
// a mask.
Plane Random(int w, int h, uint32_t seed, int lo = 0, int hi = 255, int pad = 3) {
    Plane p(w, h, pad);
    std::mt19937 g(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    for (auto& v : p.px) v = uint8_t(d(g));
    return p;
}

/* Neighbour (x+dx, y+dy) takes part when it and the pixel of its row in the
 * centre column are both included; missing rows and columns are left out. */
Plane RefMorph(const Plane& src, const Plane* mask, const Plane& dstInit, bool dilate) {
    // Starts from the destination's former content, because an excluded pixel must keep what was
    // there. For an in-place call the caller passes the source itself as dstInit.
    Plane out = dstInit;
    auto in = [&](int x, int y) { return !mask || mask->at(x, y) != 0; };
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            if (!in(x, y)) continue;
            int v = src.at(x, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= src.w || ny >= src.h) continue;
                    // The second condition drops a whole row of the neighbourhood at once: if the
                    // pixel straight above is excluded, both diagonals above are left out even
                    // when the mask includes them. In the pixel's own row it holds already, since
                    // (x, y) is included.
                    if (!in(nx, ny) || !in(x, ny)) continue;
                    v = dilate ? std::max<int>(v, src.at(nx, ny)) : std::min<int>(v, src.at(nx, ny));
                }
            // Results go to out while neighbours are read from src, so no pixel sees an already
            // processed neighbour. The in-place calls are held to the same rule.
            out.at(x, y) = uint8_t(v);
        }
    return out;
}

// Excluded pixels come out as the source, whatever the destination held before, unlike in
// RefMorph. The mask decides which pixels are filtered and not which ones contribute: an excluded
// neighbour still enters the sum.
Plane RefGauss(const Plane& src, const Plane* mask) {
    Plane out = src;
    // Coordinates outside the image are clamped, so the border row or column repeats outward and
    // the weights add up to 16 there too.
    auto p = [&](int x, int y) {
        x = std::clamp(x, 0, src.w - 1);
        y = std::clamp(y, 0, src.h - 1);
        return int(src.at(x, y));
    };
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            if (mask && !mask->at(x, y)) continue;
            const int s = 4 * p(x, y) + 2 * (p(x - 1, y) + p(x + 1, y) + p(x, y - 1) + p(x, y + 1)) +
                          p(x - 1, y - 1) + p(x + 1, y - 1) + p(x - 1, y + 1) + p(x + 1, y + 1);
            // Adding 8 rounds to nearest, halves upward. The largest sum, 16 * 255 + 8 = 4088,
            // gives 255, so the cast loses nothing.
            out.at(x, y) = uint8_t((s + 8) / 16);
        }
    return out;
}

// Ignores padding, so planes of different strides can be compared. The size is taken from a, and b
// must be at least as large.
bool SamePixels(const Plane& a, const Plane& b) {
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

using MorphFn = int (*)(const uint8_t*, uint8_t*, const uint8_t*, int, int, int, int, int, int);

}  // namespace

// The order selects which source byte feeds each output channel: orders 3 and 4 swap the first and
// third bytes, and order 5 skips byte 0. The fourth entry is 3 for the two four-channel cases and
// 0 for the three-channel ones.
TEST(ComChannelMap, OrderTableAndRefusals) {
    struct Case {
        int channels;
        unsigned order;
        int expect[4];
    } cases[] = {{3, 0, {0, 1, 2, 0}}, {3, 1, {0, 1, 2, 0}}, {4, 2, {0, 1, 2, 3}},
                 {3, 3, {2, 1, 0, 0}}, {4, 4, {2, 1, 0, 3}}, {3, 5, {1, 2, 3, 0}}};
    for (const auto& c : cases) {
        // The -7 is no valid index, so an entry the call left unwritten would show up in the
        // comparison.
        int map[4] = {-7, -7, -7, -7};
        ASSERT_EQ(1, comGetRGBChannelSequence(c.channels, c.order, map));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.expect[i], map[i]) << c.order;
    }
    int one[4] = {-7, -7, -7, -7};
    // With one channel the order has no effect and only the first entry is written, so the others
    // keep their -7.
    ASSERT_EQ(1, comGetRGBChannelSequence(1, 4, one));
    EXPECT_EQ(0, one[0]);
    EXPECT_EQ(-7, one[1]);
    int bad[4];
    // Refused in turn: two channels, an order past 5, and a missing table.
    EXPECT_EQ(-2, comGetRGBChannelSequence(2, 1, bad));
    EXPECT_EQ(-2, comGetRGBChannelSequence(3, 6, bad));
    EXPECT_EQ(-2, comGetRGBChannelSequence(3, 1, nullptr));
}

TEST(ComPosition, WorkedMapsClampAndGuards) {
    std::vector<int> buf(2 + 8 + 2);
    // The map starts two entries into the buffer because a margin of 2 makes the call write
    // map[-2] and map[-1] as well as two entries past the end. Without that room those writes
    // would fall outside the vector.
    int* map = buf.data() + 2;
    // The step is 300 / 100 = 3 source positions an entry, so the four entries are 0, 3, 6, 9, and
    // each margin repeats its end value.
    ASSERT_EQ(1, comGetPosition(map, 100, 300, 4, 12, 2, 12));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 3, 6, 9, 9, 9}), std::vector<int>(buf.begin(), buf.begin() + 8));
    // The step is 0.5 and halves round up: entries 1, 3 and 5 stand at 0.5, 1.5 and 2.5 and give
    // 1, 2 and 3, the last clamped to 2 because there are three source positions.
    ASSERT_EQ(1, comGetPosition(map, 200, 100, 6, 3, 2, 12));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 1, 2, 2, 2, 2, 2}), std::vector<int>(buf.begin(), buf.begin() + 10));
    ASSERT_EQ(1, comGetPosition(map, 150, 150, 5, 5, 0, 12));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(i, map[i]);
    /* sizes only: 8 entries from 3 source positions, the last ones clamped */
    ASSERT_EQ(1, comGetPosition(map, 0, 0, 8, 3, 2, 12));
    // With both resolutions 0 the step comes from the sizes, 3 / 8 = 0.375. Entry 7 stands at
    // 2.625, which rounds to 3 and is clamped to 2.
    EXPECT_EQ(2, map[7]);
    EXPECT_EQ(2, map[8]);
    EXPECT_EQ(map[0], map[-1]);
    EXPECT_EQ(-2, comGetPosition(nullptr, 1, 1, 1, 1, 0, 12));
    EXPECT_EQ(-2, comGetPosition(map, 1, 1, 0, 1, 0, 12));
    EXPECT_EQ(-2, comGetPosition(map, 1, 1, 1, 1, -1, 12));
}

TEST(ComScale, ReordersChannelsAndSamplesNearest) {
    const int sw = 37, sh = 23, dw = 19, dh = 12;  /* 300 dpi to 150 dpi */
    // The plane is four bytes a pixel wide, so at() takes a byte column and a pixel column has to
    // be multiplied by 4.
    Plane src = Random(sw * 4, sh, 5, 0, 255, 1);  /* BGRA */
    // Each destination row has two spare bytes, and the 0xEE fill shows whether the scaler wrote
    // into them.
    std::vector<uint8_t> dst(size_t(dw * 3 + 2) * dh, 0xEE);
    ASSERT_EQ(1, comScaleRGB(src.data(), dst.data(), 8, 4, 4, sw, sh, src.stride, 300, 300, 3, 1, dw, dh, dw * 3 + 2,
                             150, 150));
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            // At a ratio of 2 the sampled column is exactly 2x. The last output column, 18, takes
            // column 36 and the last row, 11, takes row 22, the ends of the source, so the clamp
            // changes nothing at these sizes.
            const int sx = std::min(sw - 1, int(std::floor(x * 2.0 + 0.5)));
            const int sy = std::min(sh - 1, int(std::floor(y * 2.0 + 0.5)));
            const uint8_t* s = &src.at(sx * 4, sy);
            const uint8_t* d = &dst[size_t(y) * (dw * 3 + 2) + x * 3];
            // Source order 4 has blue first and destination order 1 has red first, so bytes 2, 1,
            // 0 become 0, 1, 2 and the fourth source byte is dropped.
            ASSERT_EQ(s[2], d[0]);
            ASSERT_EQ(s[1], d[1]);
            ASSERT_EQ(s[0], d[2]);
        }
    EXPECT_EQ(0xEE, dst[dw * 3]);  /* row padding untouched */
}

/* The dark-border strips' small planes are scaled on one thread, larger
 * outputs by the team, with the same pixels: on eight threads a small output
 * starts no team. */
TEST(ComScale, OneThreadAndEightGiveTheSamePlane) {
    struct Case {
        int sw, sh, channels, dw, dh;
        bool team;
    } cases[] = {
        {2469, 78, 3, 247, 298, false},  /* a strip to its plane */
        {78, 3498, 1, 238, 263, false},
        {701, 503, 3, 613, 431, true},  /* past the bar */
        {1201, 901, 1, 530, 497, true},
    };
    // The thread count is a process-wide setting here, so it is put back after each case for the
    // tests that follow.
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        Plane src = Random(c.sw * c.channels, c.sh, 53, 0, 255, 1);
        std::vector<uint8_t> dst[2];
        long teams = 0;
        const int threads[2] = {1, 8};
        for (int t = 0; t < 2; ++t) {
            omp_set_num_threads(threads[t]);
            dst[t].assign(size_t(c.dw * c.channels + 2) * c.dh, 0xEE);
            // Created just before the call and read just after it, so the count covers this one
            // scaling. The second pass overwrites teams, which leaves the eight-thread figure for
            // the check below.
            const vexo_test::TeamCount started;
            ASSERT_EQ(1, comScaleRGB(src.data(), dst[t].data(), 8, c.channels, c.channels == 3 ? 1 : 0, c.sw, c.sh,
                                     src.stride, 0, 0, c.channels, c.channels == 3 ? 1 : 0, c.dw, c.dh,
                                     c.dw * c.channels + 2, 0, 0));
            teams = started.Teams();
        }
        omp_set_num_threads(before);
        // Both buffers start as 0xEE, so this also compares the row padding.
        EXPECT_EQ(dst[0], dst[1]) << c.dw << "x" << c.dh;
        EXPECT_EQ(teams > 0, c.team) << c.dw << "x" << c.dh << ": " << teams << " teams on eight threads";
    }
}

TEST(ComScale, GrayBySizeRatioAndRefusals) {
    Plane src = Random(10, 6, 9);
    Plane dst(20, 12);
    ASSERT_EQ(1, comScaleRGB(src.data(), dst.data(), 8, 1, 0, 10, 6, src.stride, 0, 0, 1, 0, 20, 12, dst.stride, 0, 0));
    // The expected position is in 12-bit fixed point: the step is 10 / 20 * 4096 = 2048, and the
    // added 2048 is the rounding half. Column 19 gives 40960 >> 12 = 10 and is clamped to 9; row
    // 11 gives 6 and is clamped to 5.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(src.at(std::min(9, (2048 + x * 2048) >> 12), std::min(5, (2048 + y * 2048) >> 12)), dst.at(x, y));
    /* a gray source into three channels writes one byte a pixel */
    std::vector<uint8_t> rgb(30 * 6, 0);
    ASSERT_EQ(1, comScaleRGB(src.data(), rgb.data(), 8, 1, 0, 10, 6, src.stride, 0, 0, 3, 1, 10, 6, 30, 0, 0));
    // Pixel (3, 2) is at byte 3 of its row and not at byte 9. Byte 12 lies past the ten bytes
    // written to that row, so it is still 0.
    EXPECT_EQ(src.at(3, 2), rgb[2 * 30 + 3]);
    EXPECT_EQ(0, rgb[2 * 30 + 12]);
    std::vector<uint8_t> out(200, 0);
    // Refused in turn: destination order 2 with three channels, a null source, 16 bits a channel,
    // and an output height of 0.
    EXPECT_EQ(-2, comScaleRGB(src.data(), out.data(), 8, 1, 0, 10, 6, src.stride, 0, 0, 3, 2, 5, 3, 15, 0, 0));
    EXPECT_EQ(-2, comScaleRGB(nullptr, out.data(), 8, 1, 0, 10, 6, src.stride, 0, 0, 1, 0, 5, 3, 5, 0, 0));
    EXPECT_EQ(-2, comScaleRGB(src.data(), out.data(), 16, 1, 0, 10, 6, src.stride, 0, 0, 1, 0, 5, 3, 5, 0, 0));
    EXPECT_EQ(-2, comScaleRGB(src.data(), out.data(), 8, 1, 0, 10, 6, src.stride, 0, 0, 1, 0, 5, 0, 5, 0, 0));
    /* a colour source into one channel would write past each pixel: refused */
    EXPECT_EQ(-2, comScaleRGB(src.data(), out.data(), 8, 3, 1, 3, 6, src.stride, 0, 0, 1, 0, 3, 6, 3, 0, 0));
    /* order 5 with three-byte pixels reads into the next pixel: refused */
    EXPECT_EQ(-2, comScaleRGB(src.data(), out.data(), 8, 3, 5, 3, 6, src.stride, 0, 0, 3, 1, 3, 6, 9, 0, 0));
}

TEST(ComScale, AllocationFailureLeavesDestination) {
    Plane src = Random(8, 8, 1), dst(4, 4);
    // Makes the first allocation fail. The setting is cleared with 0 right after the call, so that
    // it cannot reach later allocations.
    SetAllocationFailure(1);
    EXPECT_EQ(-9, comScaleRGB(src.data(), dst.data(), 8, 1, 0, 8, 8, src.stride, 0, 0, 1, 0, 4, 4, dst.stride, 0, 0));
    SetAllocationFailure(0);
    EXPECT_TRUE(std::all_of(dst.px.begin(), dst.px.end(), [](uint8_t v) { return v == 0; }));
}

TEST(ComConvert, GrayWeightsAndLayouts) {
    const uint8_t bgr[] = {255, 255, 255, 0, 0, 0, 30, 100, 200, 7, 7, 7};
    uint8_t gray[4] = {};
    ASSERT_EQ(1, comConvertRGBtoGray(bgr, gray, 8, 3, 3, 4, 1, 12, 4));
    // The weights 76, 150 and 29 add up to 255, not 256, so white comes out as (255 * 255 + 128)
    // >> 8 = 254.
    EXPECT_EQ(254, gray[0]);
    EXPECT_EQ(0, gray[1]);
    // Order 3 is blue first, so 200 is the red value: 15200 + 15000 + 870 + 128 = 31198, and 31198
    // >> 8 = 121.
    EXPECT_EQ((76 * 200 + 150 * 100 + 29 * 30 + 128) >> 8, gray[2]);
    EXPECT_EQ((255 * 7 + 128) >> 8, gray[3]);
    // A one-channel source is passed through unchanged, even onto itself, padding included.
    Plane g = Random(5, 3, 2), copy = g;
    ASSERT_EQ(1, comConvertRGBtoGray(g.data(), g.data(), 8, 1, 0, 5, 3, g.stride, g.stride));
    EXPECT_EQ(copy.px, g.px);
    // The values 42 and 43 sit in the fourth bytes, which the conversion to four channels must
    // leave as they are.
    uint8_t bgra[8] = {9, 9, 9, 42, 9, 9, 9, 43};
    const uint8_t two[2] = {10, 20};
    ASSERT_EQ(1, comConvertGraytoRGB(two, bgra, 8, 4, 4, 2, 1, 2, 8));
    EXPECT_EQ((std::vector<uint8_t>{10, 10, 10, 42, 20, 20, 20, 43}), std::vector<uint8_t>(bgra, bgra + 8));
    EXPECT_EQ(-2, comConvertRGBtoGray(bgr, gray, 8, 2, 1, 4, 1, 12, 4));
    EXPECT_EQ(-2, comConvertGraytoRGB(two, bgra, 8, 3, 6, 2, 1, 2, 8));
    EXPECT_EQ(-2, comConvertRGBtoGray(bgr, gray, 8, 3, 1, 4, 1, 0, 4));
}

TEST(ComSub, SaturatesAndKeepsExcludedPixels) {
    Plane a = Random(9, 4, 3), b = Random(9, 4, 4), mask = Random(9, 4, 5, 0, 1);
    Plane out(9, 4);
    // The fill of 77 marks pixels the mask excludes: they must keep it, and not become 0 or the
    // minuend.
    std::fill(out.px.begin(), out.px.end(), 77);
    ASSERT_EQ(1, comSub_M(a.data(), b.data(), mask.data(), out.data(), 1, 9, 4, a.stride, b.stride, mask.stride,
                          out.stride));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) {
            const int want = mask.at(x, y) ? std::max(0, a.at(x, y) - b.at(x, y)) : 77;
            ASSERT_EQ(want, out.at(x, y));
        }
    /* into the minuend itself, three channels, no mask */
    Plane c = Random(12, 2, 6), d = Random(12, 2, 7), c0 = c;
    ASSERT_EQ(1, comSub_M(c.data(), d.data(), nullptr, c.data(), 3, 4, 2, c.stride, d.stride, 0, c.stride));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(std::max(0, c0.at(x, y) - d.at(x, y)), c.at(x, y));
    EXPECT_EQ(-2, comSub_M(nullptr, d.data(), nullptr, c.data(), 1, 4, 2, 15, 15, 0, 15));
}

TEST(ComMorphology, MatchesBruteForceWithMasksStridesAndInPlace) {
    // In the 2x1 image no pixel has a full neighbourhood, and in the 3x3 one only the centre has.
    struct Size {
        int w, h;
    } sizes[] = {{2, 1}, {3, 3}, {17, 5}, {64, 41}};
    // The index matches the dilate flag handed to RefMorph: 0 erodes, 1 dilates.
    const MorphFn fns[2] = {comErode3x3_C1M, comDilate3x3_C1M};
    uint32_t seed = 11;
    for (const auto& sz : sizes)
        for (int dilate = 0; dilate < 2; ++dilate)
            for (int masked = 0; masked < 2; ++masked) {
                Plane src = Random(sz.w, sz.h, seed++);
                // Values 0 to 3 reduced to 0 or 1 exclude about a quarter of the pixels. Source,
                // mask and destination have paddings of 3, 5 and 1, so a stride used for the wrong
                // plane would shift the rows.
                Plane mask = Random(sz.w, sz.h, seed++, 0, 3, 5);
                for (auto& v : mask.px) v = v ? 1 : 0;
                Plane dst = Random(sz.w, sz.h, seed++, 0, 255, 1);
                const Plane* m = masked ? &mask : nullptr;
                // Must be computed before the call, since it starts from the random content that
                // dst still holds.
                const Plane want = RefMorph(src, m, dst, dilate);
                ASSERT_EQ(1, fns[dilate](src.data(), dst.data(), m ? mask.data() : nullptr, sz.w, sz.h, src.stride,
                                         dst.stride, m ? mask.stride : 0, 1));
                EXPECT_TRUE(SamePixels(want, dst)) << sz.w << "x" << sz.h << " dilate=" << dilate;
                Plane inPlace = src;
                const Plane wantInPlace = RefMorph(src, m, src, dilate);
                ASSERT_EQ(1, fns[dilate](inPlace.data(), inPlace.data(), m ? mask.data() : nullptr, sz.w, sz.h,
                                         inPlace.stride, inPlace.stride, m ? mask.stride : 0, 1));
                EXPECT_TRUE(SamePixels(wantInPlace, inPlace));
            }
}

TEST(ComMorphology, IterationsRepeatAndZeroCopiesIncludedPixels) {
    Plane src = Random(23, 9, 31), mask = Random(23, 9, 32, 0, 1);
    Plane twice(23, 9), once(23, 9);
    ASSERT_EQ(1, comErode3x3_C1M(src.data(), twice.data(), mask.data(), 23, 9, src.stride, twice.stride, mask.stride, 2));
    ASSERT_EQ(1, comErode3x3_C1M(src.data(), once.data(), mask.data(), 23, 9, src.stride, once.stride, mask.stride, 1));
    // The second iteration works on the result of the first. Excluded pixels stay 0 in both planes
    // and are never read as neighbours, so erosion does not spread those zeros.
    const Plane again = RefMorph(once, &mask, once, false);
    EXPECT_TRUE(SamePixels(again, twice));

    Plane copy(23, 9);
    std::fill(copy.px.begin(), copy.px.end(), 5);
    // With no iterations the included pixels are copied from the source, and the excluded ones
    // keep the 5.
    ASSERT_EQ(1, comDilate3x3_C1M(src.data(), copy.data(), mask.data(), 23, 9, src.stride, copy.stride, mask.stride, 0));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 23; ++x) ASSERT_EQ(mask.at(x, y) ? src.at(x, y) : 5, copy.at(x, y));

    /* closing is dilation then erosion; opening the reverse */
    Plane closed(23, 9), opened(23, 9);
    ASSERT_EQ(1, comClose3x3_C1M(src.data(), closed.data(), nullptr, 23, 9, src.stride, closed.stride, 0, 1));
    Plane dil = RefMorph(src, nullptr, src, true);
    EXPECT_TRUE(SamePixels(RefMorph(dil, nullptr, dil, false), closed));
    ASSERT_EQ(1, comOpen3x3_C1M(src.data(), opened.data(), nullptr, 23, 9, src.stride, opened.stride, 0, 1));
    Plane ero = RefMorph(src, nullptr, src, false);
    EXPECT_TRUE(SamePixels(RefMorph(ero, nullptr, ero, true), opened));
    EXPECT_EQ(-2, comClose3x3_C1M(nullptr, closed.data(), nullptr, 23, 9, 26, 26, 0, 1));
}

TEST(ComMorphology, AllocationFailuresReturnNoMemoryAndLeaveDestination) {
    Plane src = Random(16, 8, 41);
    for (uint64_t nth : {1u, 2u}) {  /* the row of ones, then the row buffers */
        Plane dst(16, 8);
        SetAllocationFailure(nth);
        EXPECT_EQ(-9, comDilate3x3_C1M(src.data(), dst.data(), nullptr, 16, 8, src.stride, dst.stride, 0, 1)) << nth;
        SetAllocationFailure(0);
        EXPECT_TRUE(std::all_of(dst.px.begin(), dst.px.end(), [](uint8_t v) { return v == 0; }));
    }
    Plane dst(16, 8);
    SetAllocationFailure(2);
    EXPECT_EQ(-9, comGaussianFilter3x3_C1M(src.data(), dst.data(), nullptr, 16, 8, src.stride, dst.stride, 0));
    SetAllocationFailure(0);
    SetAllocationFailure(1);
    // The plane was already handed to the failed Gaussian call, so the check below covers both
    // routines.
    EXPECT_EQ(-9, cdcEdgeDetection_C1M(src.data(), dst.data(), nullptr, 16, 8, src.stride, dst.stride, 0, 1, 1));
    SetAllocationFailure(0);
    EXPECT_TRUE(std::all_of(dst.px.begin(), dst.px.end(), [](uint8_t v) { return v == 0; }));
}

TEST(ComGaussian, MatchesBruteForceConstantAndInPlace) {
    for (int masked = 0; masked < 2; ++masked) {
        Plane src = Random(31, 7, 50 + masked), mask = Random(31, 7, 60, 0, 1);
        Plane dst(31, 7);
        const Plane* m = masked ? &mask : nullptr;
        ASSERT_EQ(1, comGaussianFilter3x3_C1M(src.data(), dst.data(), m ? mask.data() : nullptr, 31, 7, src.stride,
                                              dst.stride, m ? mask.stride : 0));
        // dst began as zeros, so with the mask this also requires the filter to copy the source
        // into excluded pixels.
        EXPECT_TRUE(SamePixels(RefGauss(src, m), dst));
        Plane in = src;
        ASSERT_EQ(1, comGaussianFilter3x3_C1M(in.data(), in.data(), m ? mask.data() : nullptr, 31, 7, in.stride,
                                              in.stride, m ? mask.stride : 0));
        EXPECT_TRUE(SamePixels(RefGauss(src, m), in));
    }
    Plane flat(5, 1);
    // A single row is its own neighbour above and below. For a constant 201 the sum is 3216, and
    // (3216 + 8) / 16 gives 201 again, so flat areas do not drift.
    std::fill(flat.px.begin(), flat.px.end(), 201);
    Plane out(5, 1);
    ASSERT_EQ(1, comGaussianFilter3x3_C1M(flat.data(), out.data(), nullptr, 5, 1, flat.stride, out.stride, 0));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(201, out.at(x, 0));
    EXPECT_EQ(-2, comGaussianFilter3x3_C1M(flat.data(), nullptr, nullptr, 5, 1, 8, 8, 0));
}

TEST(ComEdge, ThresholdIsStrictAndBordersUntouched) {
    /* a vertical step of 10 between columns 2 and 3: |gx| = 30 at columns 2, 3 */
    Plane src(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) src.at(x, y) = x >= 3 ? 20 : 10;
    Plane at(6, 4), below(6, 4);
    // Three rows of difference 10 make 30, and a third of that is compared with the threshold: 10
    // is not above 10, so nothing is marked, but it is above 9 in the next call.
    ASSERT_EQ(1, cdcEdgeDetection_C1M(src.data(), at.data(), nullptr, 6, 4, src.stride, at.stride, 0, 10, 0x40));
    EXPECT_TRUE(std::all_of(at.px.begin(), at.px.end(), [](uint8_t v) { return v == 0; }));
    ASSERT_EQ(1, cdcEdgeDetection_C1M(src.data(), below.data(), nullptr, 6, 4, src.stride, below.stride, 0, 9, 0x40));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // Columns 2 and 3 are the ones whose left and right neighbours lie on different sides
            // of the step. Rows 0 and 3 have no full neighbourhood and keep their 0.
            const bool inner = y >= 1 && y <= 2 && (x == 2 || x == 3);
            EXPECT_EQ(inner ? 0x40 : 0, below.at(x, y)) << x << "," << y;
        }
    /* a second bit is ORed in, a horizontal step found through gy */
    Plane hsrc(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) hsrc.at(x, y) = y >= 2 ? 90 : 0;
    ASSERT_EQ(1, cdcEdgeDetection_C1M(hsrc.data(), below.data(), nullptr, 5, 5, hsrc.stride, below.stride, 0, 1, 0x01));
    // This pixel already carried 0x40 from the call with threshold 9, and 0x01 is added to it.
    EXPECT_EQ(0x41, below.at(2, 1));
    // One plane as both source and destination is refused here, although the morphology and the
    // Gaussian accept it.
    EXPECT_EQ(-2, cdcEdgeDetection_C1M(src.data(), src.data(), nullptr, 6, 4, src.stride, src.stride, 0, 1, 1));
}

TEST(ComEdge, ALonePixelMarksTheRingAroundIt) {
    /* Each gradient takes the neighbours one column (gx) or one row (gy)
     * away: a lone pixel of 90 marks the eight pixels around it, not itself
     * (both gradients are 0 there) and nothing two pixels away. */
    Plane src(7, 5), dst(7, 5);
    src.at(3, 2) = 90;
    // The pixel of 90 enters a gradient once, and 90 / 3 = 30 is just above 29; a threshold of 30
    // would mark nothing. The ring spans columns 2 to 4 and rows 1 to 3, all inside the border.
    ASSERT_EQ(1, cdcEdgeDetection_C1M(src.data(), dst.data(), nullptr, 7, 5, src.stride, dst.stride, 0, 29, 0x04));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const bool ring = std::abs(x - 3) <= 1 && std::abs(y - 2) <= 1 && !(x == 3 && y == 2);
            EXPECT_EQ(ring ? 0x04 : 0, dst.at(x, y)) << x << "," << y;
        }
}

TEST(ComThreads, OneAndEightThreadsGiveTheSamePlanes) {
    Plane src = Random(4200, 23, 70), mask = Random(4200, 23, 71, 0, 1);  /* wide enough for split rows */
    Plane r1(4200, 23), r8(4200, 23), g1(4200, 23), g8(4200, 23);
    omp_set_num_threads(1);
    ASSERT_EQ(1, comClose3x3_C1M(src.data(), r1.data(), mask.data(), 4200, 23, src.stride, r1.stride, mask.stride, 2));
    ASSERT_EQ(1, comGaussianFilter3x3_C1M(src.data(), g1.data(), mask.data(), 4200, 23, src.stride, g1.stride, mask.stride));
    omp_set_num_threads(8);
    ASSERT_EQ(1, comClose3x3_C1M(src.data(), r8.data(), mask.data(), 4200, 23, src.stride, r8.stride, mask.stride, 2));
    ASSERT_EQ(1, comGaussianFilter3x3_C1M(src.data(), g8.data(), mask.data(), 4200, 23, src.stride, g8.stride, mask.stride));
    // Whole buffers are compared: both began as zeros, so the padding must agree too.
    EXPECT_EQ(r1.px, r8.px);
    EXPECT_EQ(g1.px, g8.px);
}

TEST(ComFree, ReleasesAndIgnoresNull) {
    // The block comes from the library's own allocator, the counterpart of the release call below.
    // Releasing null must do nothing.
    void* block = comAllocateMemoryInternal(nullptr, 64);
    ASSERT_NE(nullptr, block);
    ImvaCOMFreeMemory(block);
    ImvaCOMFreeMemory(nullptr);
}
