/* Nearest and bilinear resampling with mode change: the worked cases, a
 * direct transcription of the interpolation on random images, statuses. */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "primitives/ImvaColorModes.h"
#include "core/ImvaMemory.h"
#include "primitives/ImvaResize.h"

namespace {

using namespace imva;

// The standard fixes the mt19937 sequence, so a seed gives the same bytes on each run and a
// failing image can be rebuilt. The low 8 bits of each draw are kept.
std::vector<uint8_t> Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& x : v) x = uint8_t(rng());
    return v;
}

// Offset of R inside a pixel. Mode 16 has its pad byte first, so R sits at 1; the other modes used
// here start with R or gray at 0.
int RedAt(int mode) { return mode == 16 ? 1 : 0; }

TEST(ImvaResizeNearest, PicksSourcePixelsByIntegerDivision) {
    /* 600 dpi A4 to the 200 dpi grid: column i takes 3i, row j takes 3j. */
    const int sw = 5100, sh = 7020, ow = 1700, oh = 2340;
    std::vector<uint8_t> src(size_t(sw) * sh);
    // The value wraps modulo 256. Horizontal neighbours differ by 7 and vertical ones by 13, so a
    // pick that is off by one column or one row shows up.
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) src[size_t(y) * sw + x] = uint8_t(x * 7 + y * 13);
    // A null slot makes the resize allocate the output; the test then owns the block and frees it.
    uint8_t* out = nullptr;
    ASSERT_EQ(ImvaResizeNearest(src.data(), sw, sh, 2, ow, oh, 2, &out), 0);
    bool same = true;
    // Comparing into one flag avoids almost four million separate assertions, and the outer loop
    // stops after the first row that differs.
    for (int j = 0; j < oh && same; ++j)
        for (int i = 0; i < ow; ++i)
            if (out[size_t(j) * ow + i] != src[size_t(3 * j) * sw + 3 * i]) same = false;
    EXPECT_TRUE(same);
    FreeMemoryBlock(out);
    /* 2 x 2 to 4 x 4 repeats every pixel in a 2 x 2 block. */
    const uint8_t four[4] = {1, 2, 3, 4};
    // Back to null, because the slot still holds the freed address and a non-null slot stands for
    // a buffer the caller supplies.
    out = nullptr;
    ASSERT_EQ(ImvaResizeNearest(four, 2, 2, 2, 4, 4, 2, &out), 0);
    // Column i takes i * 2 / 4, which is 0, 0, 1, 1, and rows follow the same rule.
    const uint8_t expect[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), std::vector<uint8_t>(expect, expect + 16));
    FreeMemoryBlock(out);
}

// With equal sizes pixel i maps to pixel i, so a mismatch can only come from the mode conversion.
TEST(ImvaResizeNearest, EveryModePairAtTheSameSize) {
    const int modes[] = {2, 4, 8, 16};
    // Sized for the widest mode at 4 bytes a pixel; narrower modes read just the front part.
    const auto src = Random(6 * 5 * 4, 1);
    for (int in : modes)
        for (int outMode : modes) {
            SCOPED_TRACE(testing::Message() << in << " -> " << outMode);
            const int ib = ImvaModeBytes(in), ob = ImvaModeBytes(outMode);
            uint8_t* out = nullptr;
            ASSERT_EQ(ImvaResizeNearest(src.data(), 6, 5, in, 6, 5, outMode, &out), 0);
            for (int i = 0; i < 30; ++i) {
                // p points at the R byte of a colour source, or at the gray byte, while o stays at
                // the start of the output pixel. That is why RedAt is added again on the output
                // side.
                const uint8_t* p = src.data() + i * ib + (in == 2 ? 0 : RedAt(in));
                const uint8_t* o = out + i * ob;
                // The call still returns 0 for this pair, so the zeros come from the zero-filled
                // new buffer.
                if (in == 2 && outMode != 2) {
                    for (int k = 0; k < ob; ++k) ASSERT_EQ(o[k], 0) << "gray to colour writes nothing";
                } else if (outMode == 2) {
                    ASSERT_EQ(o[0], in == 2 ? p[0] : ImvaGrayOf(p[0], p[1], p[2]));
                } else {
                    for (int k = 0; k < 3; ++k) ASSERT_EQ(o[RedAt(outMode) + k], p[k]);
                    if (ob == 4) {
                        ASSERT_EQ(o[outMode == 16 ? 0 : 3], 0) << "the pad byte is not written";
                    }
                }
            }
            FreeMemoryBlock(out);
        }
}

TEST(ImvaResizeNearest, Statuses) {
    const uint8_t px[12] = {100, 150, 200};
    uint8_t* out = nullptr;
    EXPECT_EQ(ImvaResizeNearest(px, 1, 1, 4, 1, 1, 2, nullptr), -4003);
    EXPECT_EQ(ImvaResizeNearest(px, 1, 1, 1, 1, 1, 2, &out), -4003);
    EXPECT_EQ(ImvaResizeNearest(px, 1, 1, 4, 1, 1, 3, &out), -4003);
    // Refused calls must leave the slot null, otherwise the next call would take it for a supplied
    // buffer.
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(ImvaResizeNearest(px, 1, 1, 4, 1, 1, 2, &out), 0);
    // With the weights 10, 19 and 3 of 32: (1000 + 2850 + 600) >> 5 = 4450 >> 5 = 139.
    EXPECT_EQ(out[0], 139);
    /* Output height 0 with a buffer: nothing written. */
    out[0] = 7;
    EXPECT_EQ(ImvaResizeNearest(px, 1, 1, 4, 1, 0, 2, &out), 0);
    EXPECT_EQ(out[0], 7);
    FreeMemoryBlock(out);
    // Two allocations are made to fail in turn, the column table and the output. The injection is
    // reset to 0 right after the call so that it cannot reach later allocations.
    for (uint64_t nth = 1; nth <= 2; ++nth) {
        uint8_t* none = nullptr;
        SetAllocationFailure(nth);
        EXPECT_EQ(ImvaResizeNearest(px, 1, 1, 4, 3, 3, 2, &none), -4001);
        SetAllocationFailure(0);
        EXPECT_EQ(none, nullptr);
    }
}

/* The interpolation transcribed directly with doubles for the weights'
 * positions and integers for the sums. */
uint32_t Reference(const std::vector<uint8_t>& s, int sw, int sh, int ib, int b, int i, int j, int dw, int dh) {
    // Here i is the output row and j the column. Positions are in 1/128 of a source pixel: sw 2,
    // dw 4, j 1 gives 64, so x0 is 0 and fx is 64, halfway to the next pixel.
    const long tx = long(j) * sw * 128 / dw, ty = long(i) * sh * 128 / dh;
    const int x0 = int(tx >> 7), y0 = int(ty >> 7), fx = int(tx & 127), fy = int(ty & 127);
    // The second neighbour is held at the last column or row, so past the last pixel centre the
    // edge value repeats instead of reading outside the image.
    const int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
    auto at = [&](int y, int x) { return uint32_t(s[(size_t(y) * sw + x) * ib + b]); };
    // The four weights sum to 128 * 128 = 2^14, so the shift by 14 restores the byte range and
    // truncates. The largest sum, 255 * 16384, fits easily in 32 bits.
    return ((at(y0, x0) * (128 - fx) + at(y0, x1) * fx) * (128 - fy) + (at(y1, x0) * (128 - fx) + at(y1, x1) * fx) * fy) >>
           14;
}

TEST(ImvaBilinearResize, MatchesTheInterpolationOnRandomImages) {
    std::mt19937 rng(21);
    const int modes[] = {2, 4, 8, 16};
    for (int round = 0; round < 24; ++round) {
        // The first 16 rounds pair each input mode with each output mode, except that a gray input
        // is forced to gray output, the only output it has a rule for. The last 8 rounds repeat
        // some pairs at new sizes.
        const int in = modes[round % 4], outMode = in == 2 ? 2 : modes[(round / 4) % 4];
        // Sides start at 1, so single-row and single-column images can occur, and the ranges allow
        // both reduction and enlargement.
        const int sw = 1 + int(rng() % 40), sh = 1 + int(rng() % 40);
        const int dw = 1 + int(rng() % 60), dh = 1 + int(rng() % 60);
        const int ib = ImvaModeBytes(in), ob = ImvaModeBytes(outMode);
        const auto src = Random(size_t(sw) * sh * ib, uint32_t(round));
        uint8_t* out = nullptr;
        ASSERT_EQ(ImvaBilinearResize(src.data(), sw, sh, in, dw, dh, outMode, &out), 0);
        for (int i = 0; i < dh; ++i)
            for (int j = 0; j < dw; ++j) {
                const uint8_t* o = out + (size_t(i) * dw + j) * ob;
                uint32_t c[3];
                for (int k = 0; k < 3; ++k)
                    c[k] = Reference(src, sw, sh, ib, in == 2 ? 0 : RedAt(in) + k, i, j, dw, dh);
                if (outMode == 2) {
                    // Gray is formed after the channels are interpolated. Both steps truncate, so
                    // weighting first could give a different byte.
                    ASSERT_EQ(o[0], in == 2 ? c[0] : (10 * c[0] + 19 * c[1] + 3 * c[2]) >> 5);
                } else {
                    for (int k = 0; k < 3; ++k) ASSERT_EQ(o[RedAt(outMode) + k], c[k]);
                    if (ob == 4) {
                        ASSERT_EQ(o[outMode == 16 ? 0 : 3], 0);
                    }
                }
            }
        FreeMemoryBlock(out);
    }
}

TEST(ImvaBilinearResize, WorkedCases) {
    /* Pure colours reduced to gray: white 255, red 79, green 151, blue 23. */
    const uint8_t colours[4][3] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // The weights 10 + 19 + 3 make 32, so white stays 255. Red gives 2550 >> 5 = 79, green 4845 >>
    // 5 = 151 and blue 765 >> 5 = 23.
    const int gray[4] = {255, 79, 151, 23};
    for (int k = 0; k < 4; ++k) {
        std::vector<uint8_t> src(8 * 8 * 4, 0);
        for (int i = 0; i < 64; ++i)
            for (int c = 0; c < 3; ++c) src[i * 4 + c] = colours[k][c];
        uint8_t* out = nullptr;
        ASSERT_EQ(ImvaBilinearResize(src.data(), 8, 8, 8, 3, 3, 2, &out), 0);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], gray[k]);
        FreeMemoryBlock(out);
    }
    /* Same size and mode: a copy. Enlargement of one row: the last columns repeat. */
    const auto src = Random(5 * 3 * 3, 4);
    uint8_t* out = nullptr;
    ASSERT_EQ(ImvaBilinearResize(src.data(), 5, 3, 4, 5, 3, 4, &out), 0);
    // At equal size the fractions are 0, so each sum is p * 16384 >> 14 = p.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 45), src);
    FreeMemoryBlock(out);
    const uint8_t row[2] = {0, 128};
    out = nullptr;
    ASSERT_EQ(ImvaBilinearResize(row, 2, 1, 2, 4, 1, 2, &out), 0);
    // Positions are 0, 64, 128 and 192 in 1/128 pixel. Column 1 mixes 0 and 128 equally to 64,
    // column 2 hits pixel 1 exactly, and column 3 mixes pixel 1 with itself because there is no
    // pixel 2.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 64, 128, 128}));
    FreeMemoryBlock(out);
    /* Statuses: no slot, modes 0 and 1; allocation failures of each table and the output. */
    EXPECT_EQ(ImvaBilinearResize(row, 2, 1, 2, 4, 1, 2, nullptr), -4003);
    // The slot must be null for the failure loop too: with a supplied buffer no output would be
    // allocated and the fourth failure would never happen.
    out = nullptr;
    EXPECT_EQ(ImvaBilinearResize(row, 2, 1, 1, 4, 1, 2, &out), -4003);
    EXPECT_EQ(ImvaBilinearResize(row, 2, 1, 2, 4, 1, 0, &out), -4003);
    for (uint64_t nth = 1; nth <= 4; ++nth) {
        SetAllocationFailure(nth);
        EXPECT_EQ(ImvaBilinearResize(row, 2, 1, 2, 4, 1, 2, &out), -4001) << nth;
        SetAllocationFailure(0);
        EXPECT_EQ(out, nullptr);
    }
}

}  // namespace
