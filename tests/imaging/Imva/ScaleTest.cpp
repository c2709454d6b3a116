/* ImvaScaleImage against a direct-division oracle of its position rules,
 * and the worked cases. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Imva/ImvaBuffers.h"
#include "core/ImvaMemory.h"
#include "Imva/ImvaScale.h"

namespace {

using namespace imva;

/* Source position of output k computed with one division per position. */
struct Pos {
    // The bilinear tail column uses src - 2 here with full weight on its neighbour, so for a
    // one-pixel source the index is -1 and must not be read.
    int64_t index;
    int64_t weight; /* of the next source pixel, 0..2048 */
};

// Maps output k to a source position for one axis. The quotient q and remainder r of k x src / dst
// give the whole position and its fraction over dst. Method 1 rounds down when enlarging and up
// when reducing, method 2 rounds to the nearest, and any other value takes the bilinear path with
// the fraction as a weight.
Pos OraclePos(int64_t src, int64_t dst, int64_t k, int method, bool rows, bool widthsEqual) {
    if (src == dst) return {k, 0};
    const bool enlarge = dst > src;
    // Marks where an enlargement reaches the last source pixel: 4 to 5 gives 5 x 3 / 4 = 3.
    // Methods 2 and 3 pin positions near or past it to that pixel, which keeps q + 1 inside the
    // source.
    const int64_t L = enlarge ? dst * (src - 1) / src : 0;
    const int64_t q = k * src / dst, r = k * src % dst;
    if (method == 1) return {enlarge ? q : q + (r > 0 ? 1 : 0), 0};
    if (method == 2) {
        // Rows are pinned one output earlier when the widths differ. Going from 4 to 5, k = 3 has
        // q = 2 and r = 2, below the rounding limit 3, so it normally takes pixel 2; with the cut
        // at 2 instead of 3 it takes pixel 3.
        const int64_t cut = rows && !widthsEqual ? L - 1 : L;
        if (enlarge && k >= 1 && k > cut) return {src - 1, 0};
        return {q + (r >= (dst + 1) / 2 ? 1 : 0), 0};
    }
    // Both tail forms yield the last source pixel, rows by index with weight 0, columns as the
    // neighbour of src - 2 with weight 2048. The lower bound of 1 on the limit leaves k = 0 on the
    // ordinary path, so a one-pixel source starts at index 0.
    if (enlarge && k >= (L > 1 ? L : 1)) return rows ? Pos{src - 1, 0} : Pos{src - 2, 2048};
    return {q, 2048 * r / dst};
}

// The tests fill this by position, so reordering the fields would silently change their meaning. A
// bpp counts the bits of a whole pixel, and in the oracle the modes matter for 32-bit pixels only.
struct Case {
    int sw, sh, dw, dh, bpp, method;
    uint32_t srcMode, outMode;
};

// Builds the expected image one channel at a time straight from the position rules, with no tables
// or threads. Padding bytes at the end of each output row stay 0.
std::vector<uint8_t> Oracle(const std::vector<uint8_t>& src, const Case& c, int srcBpl, int outBpl) {
    const int inBytes = c.bpp / 8;
    // Only 32-bit pixels of mode 8 or 16 going to mode 4 lose a byte. The offset of 1 skips the
    // leading ignored byte of mode 16; without dropping, all four bytes are scaled as channels.
    const bool drop = c.bpp == 32 && c.outMode == 4 && (c.srcMode == 8 || c.srcMode == 16);
    const int outBytes = drop ? 3 : inBytes, offset = drop && c.srcMode == 16 ? 1 : 0;
    std::vector<uint8_t> out(size_t(outBpl) * c.dh, 0);
    auto P = [&](int64_t y, int64_t x, int ch) { return uint32_t(src[y * srcBpl + x * inBytes + offset + ch]); };
    for (int k = 0; k < c.dh; ++k) {
        const Pos py = OraclePos(c.sh, c.dh, k, c.method, true, c.sw == c.dw);
        for (int j = 0; j < c.dw; ++j) {
            const Pos px = OraclePos(c.sw, c.dw, j, c.method, false, false);
            for (int ch = 0; ch < outBytes; ++ch) {
                uint32_t v;
                if (c.method != 3) {
                    v = P(py.index, px.index, ch);
                } else {
                    // Weights come in pairs that add up to 2048: a and b for left and right, e and
                    // d for upper and lower.
                    const uint32_t b = uint32_t(px.weight), a = 2048 - b, d = uint32_t(py.weight), e = 2048 - d;
                    /* Terms of weight 0 are not read (the tail column of a
                     * one-pixel source lies at index -1). */
                    const uint32_t left = a ? P(py.index, px.index, ch) : 0;
                    const uint32_t right = b ? P(py.index, px.index + 1, ch) : 0;
                    // With no weight on the lower row only one blend by 2048 = 2^11 is undone.
                    // This also avoids reading row index + 1, which does not exist when the
                    // position is the last row.
                    if (d == 0) {
                        v = (left * a + right * b) >> 11;
                    } else {
                        const uint32_t lowLeft = a ? P(py.index + 1, px.index, ch) : 0;
                        const uint32_t lowRight = b ? P(py.index + 1, px.index + 1, ch) : 0;
                        // Two blends multiply the scale to 2^22. The largest sum is 255 x 2^22,
                        // about 1.07 billion, so 32 unsigned bits hold it, and the shift truncates
                        // instead of rounding.
                        v = ((right * e + lowRight * d) * b + (left * e + lowLeft * d) * a) >> 22;
                    }
                }
                out[size_t(k) * outBpl + size_t(j) * outBytes + ch] = uint8_t(v);
            }
        }
    }
    return out;
}

// The null pointer makes the scale obtain the block itself; it is copied out and released here, so
// callers own only the vector. The copy covers outBpl x dh bytes, padding included.
std::vector<uint8_t> Scale(const std::vector<uint8_t>& src, const Case& c, int srcBpl, int outBpl) {
    uint8_t* out = nullptr;
    EXPECT_EQ(ImvaScaleImage(src.data(), uint32_t(c.sw), c.sh, srcBpl, c.srcMode, &out, uint32_t(c.dw), c.dh,
                             outBpl, c.outMode, c.bpp, c.method),
              0);
    std::vector<uint8_t> v(out, out + size_t(outBpl) * c.dh);
    FreeMemoryBlock(out);
    return v;
}

TEST(ImvaScale, AgreesWithTheDirectDivisionOracleOnRandomSizes) {
    std::mt19937 rng(5);
    // Sizes and method are placeholders filled in every round; the rows differ in pixel size and
    // modes, covering both the kept and the dropped fourth byte.
    const Case kinds[] = {{0, 0, 0, 0, 8, 0, 0, 0},  {0, 0, 0, 0, 24, 0, 0, 0}, {0, 0, 0, 0, 32, 0, 8, 8},
                          {0, 0, 0, 0, 32, 0, 8, 4}, {0, 0, 0, 0, 32, 0, 16, 4}, {0, 0, 0, 0, 32, 0, 16, 16}};
    for (int round = 0; round < 300; ++round) {
        Case c = kinds[round % 6];
        c.method = 1 + int(rng() % 3);
        c.sw = 1 + int(rng() % 40);
        c.sh = 1 + int(rng() % 40);
        // About a quarter of the rounds keep the width, and likewise the height, to reach the
        // rules for an unscaled axis and for equal widths in method 2.
        c.dw = rng() % 4 == 0 ? c.sw : 1 + int(rng() % 60);
        c.dh = rng() % 4 == 0 ? c.sh : 1 + int(rng() % 60);
        // Equal sizes on both axes would make the scaling a plain copy, which has its own tests,
        // so one row is added.
        if (c.dw == c.sw && c.dh == c.sh) ++c.dh;
        const int inBytes = c.bpp / 8;
        const bool drop = c.bpp == 32 && c.outMode == 4;
        const int srcBpl = c.sw * inBytes + int(rng() % 3);
        const int outBpl = c.dw * (drop ? 3 : inBytes) + int(rng() % 3);
        std::vector<uint8_t> src(size_t(srcBpl) * c.sh);
        for (auto& b : src) b = uint8_t(rng());
        // Padding is compared too: the oracle has zeros there, and the block obtained by the scale
        // must still hold zeros.
        ASSERT_EQ(Scale(src, c, srcBpl, outBpl), Oracle(src, c, srcBpl, outBpl))
            << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " bpp " << c.bpp << " method " << c.method
            << " modes " << c.srcMode << "/" << c.outMode;
    }
}

TEST(ImvaScale, PagesSharedOverThreadsAgreeWithTheOracle) {
    /* Outputs big enough to be shared out by rows: odd widths, padded rows,
     * every pixel layout and method, reduced and enlarged, on 1 and 8 threads. */
    std::mt19937 rng(41);
    const Case cases[] = {
        {1203, 907, 301, 227, 24, 3, 0, 0},  {1203, 907, 301, 227, 24, 1, 0, 0}, {997, 613, 331, 203, 32, 3, 16, 4},
        {997, 613, 331, 203, 32, 2, 8, 8},   {641, 479, 1283, 959, 8, 3, 0, 0},  {641, 479, 641, 959, 8, 1, 0, 0},
        {2479, 3507, 309, 438, 24, 3, 0, 0},
    };
    const int threads = omp_get_max_threads();
    for (const Case& c : cases) {
        const int inBytes = c.bpp / 8, outBytes = c.bpp == 32 && c.outMode == 4 ? 3 : inBytes;
        const int srcBpl = c.sw * inBytes + 5, outBpl = c.dw * outBytes + 3;
        std::vector<uint8_t> src(size_t(srcBpl) * c.sh);
        for (auto& b : src) b = uint8_t(rng());
        // One expected image serves both thread counts, so the results on 1 and 8 threads must
        // also equal each other.
        const std::vector<uint8_t> want = Oracle(src, c, srcBpl, outBpl);
        for (int t : {1, 8}) {
            omp_set_num_threads(t);
            std::vector<uint8_t> got = Scale(src, c, srcBpl, outBpl);
            /* The padding is the scale's to leave: compare the pixels. */
            for (int k = 0; k < c.dh; ++k)
                std::fill_n(got.begin() + ptrdiff_t(k) * outBpl + ptrdiff_t(c.dw) * outBytes, outBpl - c.dw * outBytes, 0);
            ASSERT_EQ(got, want) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " bpp " << c.bpp
                                 << " method " << c.method << " threads " << t;
        }
    }
    omp_set_num_threads(threads);
}

// Source and output are both one row high, so only the column rules take part.
std::vector<uint8_t> Row(std::vector<uint8_t> src, int dw, int method) {
    Case c{int(src.size()), 1, dw, 1, 8, method, 0, 0};
    return Scale(src, c, int(src.size()), dw);
}

// The output width decides whether the equal-width rule for rows applies: dw = 2 matches the
// source and any other value does not. Equal pixels across a row make the column position
// irrelevant, so the first byte of each row is enough.
std::vector<uint8_t> Column(std::vector<uint8_t> src, int dh, int method, int dw) {
    /* Rows of dw equal pixels for an output of width dw from a source of width 2. */
    const int sh = int(src.size());
    std::vector<uint8_t> img;
    for (uint8_t v : src) img.insert(img.end(), {v, v});
    Case c{2, sh, dw, dh, 8, method, 0, 0};
    auto out = Scale(img, c, 2, dw);
    std::vector<uint8_t> first;
    for (int k = 0; k < dh; ++k) first.push_back(out[size_t(k) * dw]);
    return first;
}

TEST(ImvaScale, WorkedPositions) {
    // Both methods agree here because 4 / 2 is exact: k = 1 gives position 2 with remainder 0, and
    // nothing is rounded.
    EXPECT_EQ(Row({10, 11, 12, 13}, 2, 1), (std::vector<uint8_t>{10, 12}));
    EXPECT_EQ(Row({10, 11, 12, 13}, 2, 2), (std::vector<uint8_t>{10, 12}));
    EXPECT_EQ(Row({10, 11}, 4, 1), (std::vector<uint8_t>{10, 10, 11, 11}));
    EXPECT_EQ(Row({10, 11, 12, 13}, 5, 2), (std::vector<uint8_t>{10, 11, 12, 12, 13}));
    /* Rows stop rounding one earlier when the widths differ. */
    EXPECT_EQ(Column({10, 11, 12, 13}, 5, 2, 3), (std::vector<uint8_t>{10, 11, 12, 13, 13}));
    EXPECT_EQ(Column({10, 11, 12, 13}, 5, 2, 2), (std::vector<uint8_t>{10, 11, 12, 12, 13}));
    // At k = 1 the position is 0 with remainder 2 of 4, so the weight is 1024 and 255 x 1024 /
    // 2048 = 127.5 truncates to 127. From k = 2 on, the tail repeats the last pixel.
    EXPECT_EQ(Row({0, 255}, 4, 3), (std::vector<uint8_t>{0, 127, 255, 255}));
}

TEST(ImvaScale, DroppingTheIgnoredByteStartsEachRowAtByteZero) {
    /* Mode 16: ignored byte first, then R, G, B. */
    const std::vector<uint8_t> src = {9, 1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 10, 9, 11, 12, 13};
    uint8_t* out = nullptr;
    // Halving with method 1 picks pixels 0 and 2, whose colour bytes start at 1 and 9 in the
    // source.
    ASSERT_EQ(ImvaScaleImage(src.data(), 4, 1, 16, 16, &out, 2, 1, 6, 4, 32, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 2, 3, 7, 8, 10}));
    FreeMemoryBlock(out);
}

TEST(ImvaScale, SameSizeCopiesRowByRowAndLeavesThePadding) {
    const std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6};
    uint8_t* out = nullptr;
    // Rows of 3 pixels go into lines of 5 bytes, so a single copy of the whole image would put the
    // second row at byte 3 instead of byte 5.
    ASSERT_EQ(ImvaScaleImage(src.data(), 3, 2, 3, 0, &out, 3, 2, 5, 0, 8, 3), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10), (std::vector<uint8_t>{1, 2, 3, 0, 0, 4, 5, 6, 0, 0}));
    FreeMemoryBlock(out);
}

TEST(ImvaScale, RefusalsAndMemoryFailures) {
    const std::vector<uint8_t> src(64, 1);
    uint8_t* out = nullptr;
    // Sixteen bits per pixel is refused with its own code, distinct from the -1007 given for a
    // mode pair or line length that does not fit.
    EXPECT_EQ(ImvaScaleImage(src.data(), 4, 4, 4, 0, &out, 2, 2, 2, 0, 16, 1), -1006);
    EXPECT_EQ(ImvaScaleImage(src.data(), 2, 2, 8, 8, &out, 1, 1, 4, 16, 32, 1), -1007);
    EXPECT_EQ(out, nullptr);
    /* Lines shorter than their pixels, in or out: refused before anything
     * is read or allocated. */
    EXPECT_EQ(ImvaScaleImage(src.data(), 4, 4, 3, 0, &out, 2, 2, 2, 0, 8, 1), -1007);
    EXPECT_EQ(ImvaScaleImage(src.data(), 4, 4, 4, 0, &out, 2, 2, 1, 0, 8, 1), -1007);
    EXPECT_EQ(out, nullptr);
    /* A method outside 1..3: the output as obtained (zero-filled). */
    ASSERT_EQ(ImvaScaleImage(src.data(), 4, 4, 4, 0, &out, 2, 2, 2, 0, 8, 7), 0);
    EXPECT_EQ(out[0] + out[3], 0);
    FreeMemoryBlock(out);
    // A non-null pointer counts as the caller's own block, so it has to be null again for the
    // scale to obtain one.
    out = nullptr;
    /* Table allocation fails: a block allocated here is freed and cleared ... */
    SetAllocationFailure(2);
    EXPECT_EQ(ImvaScaleImage(src.data(), 4, 4, 4, 0, &out, 2, 2, 2, 0, 8, 3), -1012);
    EXPECT_EQ(out, nullptr);
    /* ... a caller's block stays the caller's. */
    uint8_t mine[4] = {};
    uint8_t* given = mine;
    // The setting is 1 and not 2 because the output is already supplied, so the table is the first
    // block requested.
    SetAllocationFailure(1);
    EXPECT_EQ(ImvaScaleImage(src.data(), 4, 4, 4, 0, &given, 2, 2, 2, 0, 8, 3), -1012);
    // The failure setting outlives the call, so it is cleared before other tests allocate.
    SetAllocationFailure(0);
    EXPECT_EQ(given, mine);
}

/* The rows a bilinear scaling reads: with every row left unmarked
 * scrambled the output is the same; with the marked ones scrambled too it
 * is not. Reductions that divide the height (no row below weighs) and that
 * do not, the height kept, enlargements, one-row sources, widths kept and
 * changed. */
TEST(ImvaScale, BilinearRowsReadAreTheRowsThatCount) {
    // Expected counts are given where they are plain: 12 to 4 lands on rows 0, 3, 6 and 9 with no
    // remainder, hence 4 marks, while 5 to 11 needs all 5 rows. This type hides the outer Case
    // inside the test.
    struct Case {
        int sw, sh, dw, dh;
        size_t marked; /* 0: not checked */
    } cases[] = {{9, 12, 4, 4, 4},  {9, 13, 9, 4, 0},  {9, 300, 5, 50, 50}, {9, 301, 5, 50, 0},
                 {9, 12, 5, 12, 12}, {9, 5, 4, 11, 5}, {9, 1, 4, 3, 1},    {7, 40, 7, 13, 0}};
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.sh) + " to " + std::to_string(c.dh) + " rows";
        std::vector<uint8_t> src(size_t(c.sw) * size_t(c.sh));
        for (uint8_t& b : src) b = uint8_t(rng());
        // Prefilled with 7 so that an entry the call leaves unwritten fails the check for 0 or 1.
        std::vector<uint8_t> marks(size_t(c.sh), 7);
        ImvaBilinearRowsRead(uint32_t(c.sh), c.dh, marks.data());
        size_t marked = 0;
        for (const uint8_t m : marks) {
            ASSERT_LE(m, 1) << what;
            marked += m;
        }
        if (c.marked) {
            EXPECT_EQ(marked, c.marked) << what;
        }
        // The output vector is passed in as the caller's block, so nothing has to be freed after
        // the call.
        auto scale = [&](const std::vector<uint8_t>& image) {
            std::vector<uint8_t> out(size_t(c.dw) * size_t(c.dh));
            uint8_t* p = out.data();
            EXPECT_EQ(ImvaScaleImage(image.data(), uint32_t(c.sw), c.sh, c.sw, 2, &p, uint32_t(c.dw), c.dh, c.dw, 2, 8,
                                     kScaleBilinear),
                      0);
            return out;
        };
        const std::vector<uint8_t> want = scale(src);
        std::vector<uint8_t> others = src, all = src;
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x) {
                const size_t at = size_t(y) * size_t(c.sw) + size_t(x);
                // 255 - v never equals v for a whole number, so every inverted byte really
                // changes.
                all[at] = uint8_t(255 - src[at]);
                if (!marks[size_t(y)]) others[at] = uint8_t(255 - src[at]);
            }
        EXPECT_EQ(scale(others), want) << what;
        // Without this check the equality above would also pass for a scale whose output did not
        // depend on the source.
        EXPECT_NE(scale(all), want) << what;
    }
}

}  // namespace

TEST(ImvaScale, SameSizeFourByteToThreeBytePixelsDropsTheIgnoredByte) {
    /* 2 x 2 of mode 8 (R, G, B, ignored) into 3-byte rows: the ignored byte
     * is dropped and nothing is written past the output's 12 bytes. */
    const std::vector<uint8_t> src = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99};
    for (const uint32_t mode : {8u, 16u}) {
        std::vector<uint8_t> in = src;
        // Moves the ignored byte from the end of each pixel to its front. The values are read from
        // src, not from in, because the assignments overwrite bytes that are still needed.
        if (mode == 16)
            for (size_t p = 0; p < in.size(); p += 4) in[p] = 99, in[p + 1] = src[p], in[p + 2] = src[p + 1],
                                                      in[p + 3] = src[p + 2];
        uint8_t* out = nullptr;
        ASSERT_EQ(ImvaScaleImage(in.data(), 2, 2, 8, mode, &out, 2, 2, 6, 4, 32, 1), 0) << mode;
        EXPECT_EQ(std::vector<uint8_t>(out, out + 12), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}))
            << mode;
        FreeMemoryBlock(out);
    }
}
