/* Reductions, bit matrices and automatic thresholds. */
#include <gtest/gtest.h>
#include <omp.h>

#include <random>
#include <vector>

#include "Imva/ImvaBuffers.h"
#include "Imva/ImvaReduce.h"

namespace {

using namespace imva;

// The bytes depend on the seed alone, so a failing size or round can be repeated with the same
// page.
std::vector<uint8_t> Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

// With step 2 the sampled values are 50, 70, 130 and 150, the source pixel at (r, c) being 10 x
// (4r + c). The first output is 70 and not 50 because of the copy from its right neighbour.
TEST(ImvaReduce, GraySamplesBottomRightAndCopiesTheSecondPixel) {
    std::vector<uint8_t> image(16);
    for (int i = 0; i < 16; ++i) image[i] = uint8_t(10 * i);
    uint8_t* out = nullptr;
    uint64_t h = 0, w = 0;
    ASSERT_EQ(ImvaScaleDownGray(image.data(), 4, 4, &out, &h, &w, 2), 1);
    ASSERT_EQ(h, 2u);
    ASSERT_EQ(w, 2u);
    /* (1,1) (1,3) (3,1) (3,3); then the first pixel takes the second's value. */
    EXPECT_EQ(out[0], 70);
    EXPECT_EQ(out[1], 70);
    EXPECT_EQ(out[2], 130);
    EXPECT_EQ(out[3], 150);
    ImvaFreeBytes(&out);
}

TEST(ImvaReduce, BottomRightAndTopLeftSamplingOnRandomSizes) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        // Sizes start at 1 and steps reach 7, so some rounds reduce a side to 0. The call must
        // still return 1, and the comparison loops then have nothing to visit.
        const uint64_t w = 1 + rng() % 40, h = 1 + rng() % 40;
        const int step = 1 + int(rng() % 7);
        auto rgb = Random(w * h * 3, uint32_t(round));
        uint8_t* colour = nullptr;
        uint64_t ow = 0, oh = 0;
        ASSERT_EQ(ImvaScaleDownColorToGray(rgb.data(), &colour, w, h, &ow, &oh, step), 1);
        ASSERT_EQ(ow, w / step);
        ASSERT_EQ(oh, h / step);
        for (uint64_t i = 0; i < oh; ++i)
            for (uint64_t j = 0; j < ow; ++j) {
                // Sampling is anchored at the last row and column, and the remainder of the
                // division is skipped at the top and left. For w = 10 and step 3 there are three
                // output columns, taken from 9 - 2 x 3 = 3, then 6 and 9.
                const uint64_t r = h - 1 - (oh - 1 - i) * step, c = w - 1 - (ow - 1 - j) * step;
                const uint8_t* p = &rgb[(r * w + c) * 3];
                // The three weights add up to 65536, so the shift by 16 divides by their sum. The
                // largest total, 255 x 65536, still fits 32 unsigned bits.
                EXPECT_EQ(colour[i * ow + j], uint8_t((19595u * p[0] + 38470u * p[1] + 7471u * p[2]) >> 16));
            }
        ImvaFreeBytes(&colour);

        auto gray = Random(w * h, uint32_t(round + 100));
        uint8_t** bits = nullptr;
        const uint16_t vs = uint16_t(1 + rng() % 5), hs = uint16_t(1 + rng() % 5);
        ASSERT_EQ(ImvaScaleDownGrayToBits(gray.data(), &bits, w, h, 100, vs, hs), 1);
        // The bit form is anchored the other way, at the top left: output (i, j) reads row i x vs
        // and column j x hs. The comparison is strict, so a pixel equal to the threshold 100 gives
        // 0.
        for (uint64_t i = 0; i < h / vs; ++i)
            for (uint64_t j = 0; j < w / hs; ++j) EXPECT_EQ(bits[i][j], gray[i * vs * w + j * hs] > 100 ? 1 : 0);
        ImvaFreeMatrix8u(&bits);
    }
}

/* Pages with enough samples for the team, odd widths among them: at 1 and
 * 8 threads every reduction gives each output pixel from its bottom-right
 * (or, from a 1-bit page, its own) source pixel. */
TEST(ImvaReduce, TeamSizedPagesGiveEachPixelFromItsSource) {
    const struct {
        uint64_t w, h;
        int step;
    } cases[] = {{2464, 3498, 6}, {1601, 1203, 5}, {257, 256, 1}, {2465, 661, 9}};
    // The thread count is a setting of the whole process, kept here so that later tests do not
    // inherit the 1 or 8 set in the loop.
    const int before = omp_get_max_threads();
    for (const auto& c : cases)
        for (int threads : {1, 8}) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " step " << c.step << ", " << threads << " threads");
            omp_set_num_threads(threads);
            const uint64_t ow = c.w / c.step, oh = c.h / c.step;
            // Maps an output pixel to the linear index of its source pixel. For 1601 x 1203 at
            // step 5 the output is 320 x 240, and (0, 0) comes from column 1600 - 319 x 5 = 5 and
            // row 1202 - 239 x 5 = 7, which is index 7 x 1601 + 5 = 11212.
            auto at = [&](uint64_t i, uint64_t j) {
                return (c.h - 1 - (oh - 1 - i) * c.step) * c.w + (c.w - 1 - (ow - 1 - j) * c.step);
            };
            const auto gray = Random(c.w * c.h, uint32_t(c.w));
            uint8_t* g = nullptr;
            uint64_t gw = 0, gh = 0;
            ASSERT_EQ(ImvaScaleDownGray(gray.data(), c.h, c.w, &g, &gh, &gw, c.step), 1);
            // Output 0 is compared with the source of output 1, since the gray reduction
            // overwrites its first pixel with the second. The loop below therefore starts at 1;
            // the colour forms have no such copy and are compared from 0.
            bool same = gw == ow && gh == oh && g[0] == gray[at(0, 1)];
            for (uint64_t k = 1; k < ow * oh && same; ++k) same = g[k] == gray[at(k / ow, k % ow)];
            EXPECT_TRUE(same) << "gray";
            ImvaFreeBytes(&g);
            const auto rgb = Random(c.w * c.h * 3, uint32_t(c.h));
            uint8_t *colour = nullptr, *lum = nullptr;
            // Argument order differs between these calls: this one takes height before width, for
            // the input and for the results, while the colour-to-gray call takes width first.
            // Swapping them would compile without complaint, as the types are the same.
            ASSERT_EQ(ImvaScaleDownColor(rgb.data(), c.h, c.w, &colour, &gh, &gw, c.step), 1);
            ASSERT_EQ(ImvaScaleDownColorToGray(rgb.data(), &lum, c.w, c.h, &gw, &gh, c.step), 1);
            same = true;
            for (uint64_t k = 0; k < ow * oh && same; ++k) {
                const uint8_t* p = &rgb[3 * at(k / ow, k % ow)];
                same = colour[3 * k] == p[0] && colour[3 * k + 1] == p[1] && colour[3 * k + 2] == p[2] &&
                       lum[k] == uint8_t((19595u * p[0] + 38470u * p[1] + 7471u * p[2]) >> 16);
            }
            EXPECT_TRUE(same) << "colour";
            ImvaFreeBytes(&colour);
            ImvaFreeBytes(&lum);
            // For a width of 1601 the packed row is 201 bytes and the padded one 202, so a reader
            // that assumed packed rows would drift by one more byte with every line.
            const uint64_t bpl = (c.w + 7) / 8 + 1; /* a padded row */
            const auto bw = Random(bpl * c.h, uint32_t(c.w + c.h));
            uint8_t* expanded = nullptr;
            ASSERT_EQ(ImvaBWToGray(bw.data(), bpl, &expanded, int32_t(c.w), int32_t(c.h)), 1);
            same = true;
            // Bits run from the highest down, so x = 0 is bit 7 of its byte. A set bit becomes
            // black (0) and a clear one white (255).
            for (uint64_t y = 0; y < c.h && same; ++y)
                for (uint64_t x = 0; x < c.w && same; ++x)
                    same = expanded[y * c.w + x] == (((bw[y * bpl + x / 8] >> (7 - x % 8)) & 1) ? 0 : 255);
            EXPECT_TRUE(same) << "1-bit";
            ImvaFreeBytes(&expanded);
        }
    omp_set_num_threads(before);
}

TEST(ImvaReduce, GrayToBitsSamplesEveryThirdColumn) {
    std::vector<uint8_t> image(10, 0);
    for (int c : {0, 3, 6}) image[c] = 200;
    image[9] = 200; /* column 9 is not sampled: 10 / 3 = 3 columns */
    uint8_t** bits = nullptr;
    ASSERT_EQ(ImvaScaleDownGrayToBits(image.data(), &bits, 10, 1, 128, 1, 3), 1);
    // Each entry is 0 or 1, so a sum of 3 means that all three sampled columns passed the
    // threshold.
    EXPECT_EQ(bits[0][0] + bits[0][1] + bits[0][2], 3);
    ImvaFreeMatrix8u(&bits);
}

TEST(ImvaReduce, AStepLargerThanThePageGivesAnEmptyResult) {
    std::vector<uint8_t> image(12, 9);
    uint8_t* out = nullptr;
    uint64_t h = 9, w = 9;
    ASSERT_EQ(ImvaScaleDownGray(image.data(), 3, 4, &out, &h, &w, 5), 1);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(w, 0u);
    ImvaFreeBytes(&out);
    // A step of 0 is accepted like one that is too large: the call returns 1 with an empty size
    // instead of dividing by zero.
    ASSERT_EQ(ImvaScaleDownGray(image.data(), 3, 4, &out, &h, &w, 0), 1);
    EXPECT_EQ(h * w, 0u);
    ImvaFreeBytes(&out);
}

TEST(ImvaReduce, ScanModeLayoutsGiveTheSameGray) {
    const uint64_t w = 9, h = 7;
    auto rgb = Random(w * h * 3, 3);
    // The same colours in two 4-byte layouts, with the extra byte last in rgbx and first in xrgb.
    // Reading from the wrong offset would mix that zero byte into the gray and break the equality.
    std::vector<uint8_t> rgbx(w * h * 4), xrgb(w * h * 4);
    for (uint64_t i = 0; i < w * h; ++i)
        for (int c = 0; c < 3; ++c) {
            rgbx[4 * i + c] = rgb[3 * i + c];
            xrgb[4 * i + 1 + c] = rgb[3 * i + c];
        }
    NIDATA ni{};
    uint8_t *a = nullptr, *b = nullptr, *c = nullptr;
    uint64_t w1, h1, w2, h2, w3, h3;
    ni.InImage.ScanMode = 4;
    ASSERT_EQ(ImvaScaleDownScanModeToGray(rgb.data(), &a, w, h, &w1, &h1, 2, &ni), 1);
    ni.InImage.ScanMode = 8;
    ASSERT_EQ(ImvaScaleDownScanModeToGray(rgbx.data(), &b, w, h, &w2, &h2, 2, &ni), 1);
    ni.InImage.ScanMode = 16;
    ASSERT_EQ(ImvaScaleDownScanModeToGray(xrgb.data(), &c, w, h, &w3, &h3, 2, &ni), 1);
    // 9 x 7 at step 2 gives 4 x 3 = 12 pixels, the length the vector comparisons below rely on.
    ASSERT_EQ(w1 * h1, 12u);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 12), std::vector<uint8_t>(b, b + 12));
    EXPECT_EQ(std::vector<uint8_t>(a, a + 12), std::vector<uint8_t>(c, c + 12));
    ImvaFreeBytes(&a);
    ImvaFreeBytes(&b);
    ImvaFreeBytes(&c);
    // A mode other than the three layouts above is refused, and the output pointer must stay null
    // so that there is nothing to free.
    ni.InImage.ScanMode = 2;
    uint8_t* none = nullptr;
    EXPECT_EQ(ImvaScaleDownScanModeToGray(rgb.data(), &none, w, h, &w1, &h1, 2, &ni), -4002);
    EXPECT_EQ(none, nullptr);
}

TEST(ImvaReduce, GrayWeightsKeepWhiteAndTruncate) {
    const uint8_t px[6] = {255, 255, 255, 10, 20, 30};
    uint8_t* out = nullptr;
    ASSERT_EQ(ImvaColorToGray(px, &out, 2, 1), 1);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 18); /* (195950 + 769400 + 224130) / 65536 = 18.15 */
    ImvaFreeBytes(&out);
}

TEST(ImvaReduce, OneBitPolaritiesAndShortRows) {
    /* 12 pixels a row, two rows two bytes apart: 1010 0000 1111 / 0000 0000 0001 */
    const uint8_t page[4] = {0xA0, 0xF0, 0x00, 0x10};
    uint8_t* g = nullptr;
    // 0xA0 is 1010 0000, so pixel 0 is set and black, pixel 1 clear and white. Pixel 11 of the
    // second row is bit 4 of byte 3, the one set bit in 0x10.
    ASSERT_EQ(ImvaBWToGray(page, 2, &g, 12, 2), 1);
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(g[1], 255);
    EXPECT_EQ(g[8], 0);
    EXPECT_EQ(g[12 + 11], 0);
    EXPECT_EQ(g[12 + 10], 255);
    ImvaFreeBytes(&g);
    /* One byte per line for 12 pixels: the pixels beyond it are white. */
    const uint8_t narrow[2] = {0xFF, 0xFF};
    ASSERT_EQ(ImvaBWToGray(narrow, 1, &g, 12, 2), 1);
    EXPECT_EQ(g[7], 0);
    EXPECT_EQ(g[8], 255);
    EXPECT_EQ(g[12 + 11], 255);
    ImvaFreeBytes(&g);

    uint64_t w = 0, h = 0;
    // This reduction has the opposite polarity to the plain expansion above: the set bit of pixel
    // 0 gives 255 here and 0 there. Code that swaps one call for the other has to invert the
    // result.
    ASSERT_EQ(ImvaScaleDownBWToGray(page, &g, 12, 2, 2, &w, &h, 1), 1);
    EXPECT_EQ(w, 8u); /* 12 rounded down to 8 */
    EXPECT_EQ(g[0], 255);
    EXPECT_EQ(g[1], 0);
    ImvaFreeBytes(&g);

    uint8_t** bits = nullptr;
    // In the bit matrix a set bit stays 1, and all 12 columns are kept rather than rounded down to
    // 8, which is why column 11 can be checked.
    ASSERT_EQ(ImvaScaleDownBWToBits(page, 2, &bits, 12, 2, 1, 1), 1);
    EXPECT_EQ(bits[0][0], 1);
    EXPECT_EQ(bits[0][1], 0);
    EXPECT_EQ(bits[1][11], 1);
    ImvaFreeMatrix8u(&bits);
}

TEST(ImvaReduce, BitMatrixRowsAreReadAtTheirBytesPerLine) {
    /* 12 pixels a row padded to 4 bytes: row 1 starts at byte 4, not at
     * byte 2 where the padding of row 0 (all set) lies. */
    const uint8_t page[8] = {0x80, 0x00, 0xFF, 0xFF, 0x00, 0x10, 0xFF, 0xFF};
    uint8_t** bits = nullptr;
    ASSERT_EQ(ImvaScaleDownBWToBits(page, 4, &bits, 12, 2, 1, 1), 1);
    const uint8_t want[2][12] = {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 12; ++c) EXPECT_EQ(bits[r][c], want[r][c]) << r << "," << c;
    ImvaFreeMatrix8u(&bits);
}

TEST(ImvaReduce, AutomaticThresholds) {
    const std::vector<uint8_t> white(100, 255), black(100, 0);
    // The two results suit a strict comparison: white at 255 lies above 254, and black at 0 does
    // not lie above 1, so a uniform page keeps its own colour.
    EXPECT_EQ(ImvaAutoThresholdGray(white.data(), 10, 10, 1, 1), 254);
    EXPECT_EQ(ImvaAutoThresholdGray(black.data(), 10, 10, 1, 1), 1);
    EXPECT_EQ(ImvaAutoThresholdGray(white.data(), 10, 10, 0, 1), 64); /* no samples */
    /* Level 128 belongs to the third quarter of the gray form and to the
     * second of the colour form. 1000 samples: two at each of 0..127 and 744
     * at 128. Gray chooses quarter 3 (m = 128) and colour quarter 2 (m = 123);
     * every level up to m holds 0.2 %, so neither walk finds a thin level
     * and each falls back to its quarter's value. */
    std::vector<uint8_t> gray(1000, 128);
    for (int v = 0; v < 128; ++v) gray[2 * v] = gray[2 * v + 1] = uint8_t(v);
    std::vector<uint8_t> rgb(3000);
    // Equal channels carry the gray levels over to the colour page, so the differing results, 127
    // and 63, come from the two forms' quarters and not from the data.
    for (int i = 0; i < 1000; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = gray[i];
    EXPECT_EQ(ImvaAutoThresholdGray(gray.data(), 100, 10, 1, 1), 127);
    EXPECT_EQ(ImvaAutoThresholdColor(rgb.data(), 100, 10, 1, 1), 63);
    /* Threshold 0 asks for the automatic one: every 255 pixel is above 254. */
    uint8_t** bits = nullptr;
    ASSERT_EQ(ImvaScaleDownGrayToBits(white.data(), &bits, 10, 10, 0, 1, 1), 1);
    EXPECT_EQ(bits[9][9], 1);
    ImvaFreeMatrix8u(&bits);
}

}  // namespace
