/* The colour conversion of packed 3-byte pixels on 16-bit pairs against the
 * encoder before it: whole MCUs of every sampling, both byte orders, random
 * pixels and the extremes, from buffers that end with the MCU's last pixel
 * (so that a read past it shows under the address sanitizer); and the
 * weights that the pairs can and cannot hold. */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "JPG/JPGConvertPairs.h"
#include "JPG/JPGDctPairs.h"
#include "JPG/JPGEncoder.h"
#include "reference/JPGEncoderReference.h"

namespace {

struct Tables {
    int32_t t[9][256];
    void Fill(int bits) {
        imva::jpgencoder_reference::jpgCreateRGBToYCbCr(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], bits);
    }
    /* Rows as the sampler takes them: R to Y, Cb, Cr; G ...; B ... */
    const int32_t (&Rows(int channel) const)[3][256] {
        return *reinterpret_cast<const int32_t(*)[3][256]>(t[3 * channel]);
    }
};

TEST(EncoderConvertPairs, ColourMCUsMatchTheEncoderBefore) {
    Tables tables;
    tables.Fill(12);
    struct Case {
        int mcuWidth, mcuHeight;
        int8_t h[3], v[3];
    } cases[] = {
        {8, 8, {1, 1, 1}, {1, 1, 1}},    /* 4:4:4 */
        {16, 16, {1, 2, 2}, {1, 2, 2}},  /* 4:2:0 */
        {16, 8, {1, 2, 2}, {1, 1, 1}},   /* 4:2:2 */
        {8, 16, {1, 1, 1}, {1, 2, 2}},   /* 4:4:0 */
        {16, 16, {1, 1, 2}, {1, 1, 2}},  /* Cb full, Cr halved */
    };
    const uint32_t orders[2][3] = {{0, 1, 2}, {2, 1, 0}};
    std::mt19937 rng(43);
    for (const Case& c : cases)
        for (const uint32_t* pos : orders)
            for (int fill = 0; fill < 4; ++fill) {
                /* The MCU's last line ends the buffer; the stride has a gap of 5 bytes. */
                const long stride = long{c.mcuWidth} * 3 + 5;
                std::vector<uint8_t> pixels(size_t(stride) * (c.mcuHeight - 1) + size_t(c.mcuWidth) * 3);
                for (uint8_t& b : pixels) b = fill == 0 ? 0 : fill == 1 ? 255 : fill == 2 ? (rng() % 2) * 255 : rng();
                int32_t got[4][257] = {}, want[4][257] = {};
                for (int k = 0; k < 3; ++k) got[k][256] = want[k][256] = (c.mcuWidth / 8 / c.h[k]) * (c.mcuHeight / 8 / c.v[k]);
                imva::jpgSampling_C3(0, pixels.data(), got, 3, pos, stride, 3, c.mcuWidth, c.mcuHeight, tables.Rows(0),
                                     tables.Rows(1), tables.Rows(2), 12, c.h, c.v);
                imva::jpgencoder_reference::jpgSampling_C3(0, pixels.data(), want, 3, pos, stride, 3, c.mcuWidth,
                                                           c.mcuHeight, tables.Rows(0), tables.Rows(1), tables.Rows(2),
                                                           12, c.h, c.v);
                for (int k = 0; k < 3; ++k)
                    for (int i = 0; i < 64 * want[k][256]; ++i)
                        ASSERT_EQ(got[k][i], want[k][i]) << "MCU " << c.mcuWidth << "x" << c.mcuHeight << " order "
                                                         << pos[0] << " fill " << fill << " component " << k << " at " << i;
            }
}

TEST(EncoderConvertPairs, WeightsOutsideSixteenBitPairsAreRefused) {
    if (!imva::jpgHasPairTransform()) GTEST_SKIP() << "the processor has no AVX2";
    constexpr int kBits = 12;
    constexpr int32_t kShift = 128 << kBits; /* the level shift inside the offset */
    struct Case {
        int32_t r, g, b, offset;
        bool fits;
    } cases[] = {
        {1225, 2404, 467, 0, true},
        {32767, -32768, 0, kShift, true},
        {32768, 0, 0, kShift, false},
        {0, -32769, 0, kShift, false},
        {0, 0, 32768, kShift, false},
        {0, 0, 0, kShift + 32 * 32767, true},
        {0, 0, 0, kShift + 32 * 32768, false},
        {0, 0, 0, kShift - 32 * 32768, true},
        {0, 0, 0, kShift - 32 * 32769, false},
        {0, 0, 0, kShift + 16, false},
        {0, 0, 0, kShift - 1, false},
    };
    for (const Case& c : cases) {
        const int32_t steps[1][3] = {{c.r, c.g, c.b}};
        imva::JPGPairWeights w{};
        ASSERT_EQ(imva::jpgPreparePairWeights(steps, &c.offset, 1, kBits, &w), c.fits)
            << c.r << " " << c.g << " " << c.b << " " << c.offset;
        if (!c.fits) continue;
        EXPECT_EQ(int16_t(w.rg[0] & 0xFFFF), c.r);
        EXPECT_EQ(int16_t(uint32_t(w.rg[0]) >> 16), c.g);
        EXPECT_EQ(int16_t(w.b[0] & 0xFFFF), c.b);
        EXPECT_EQ(int32_t(int16_t(uint32_t(w.b[0]) >> 16)) * 32, c.offset - kShift);
    }
}

/* Linear tables with steps at the pairs' limits and offsets with and without
 * a remainder below 2^bits: the pairs where they hold, the plain sums where
 * not, give the same samples. */
TEST(EncoderConvertPairs, TablesAtThePairLimitsConvertAsTheEncoderBefore) {
    constexpr int kBits = 12;
    struct Case {
        int32_t k[3][3]; /* [component][R, G, B] */
        int32_t extra[3];
    } cases[] = {
        {{{32767, -32768, 100}, {-32768, 32767, -1}, {0, 1, 32767}}, {0, 128 << kBits, -(128 << kBits)}},
        {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, {32 * 5, 1, 4095}},
        {{{32768, 0, 0}, {1, 1, 1}, {-7, 3, 9}}, {0, 0, 0}},
    };
    std::mt19937 rng(47);
    for (const Case& c : cases) {
        int32_t t[3][3][256]; /* [channel][component][index] */
        for (int ch = 0; ch < 3; ++ch)
            for (int comp = 0; comp < 3; ++comp)
                for (int i = 0; i < 256; ++i) t[ch][comp][i] = i * c.k[comp][ch] + (ch == 2 ? c.extra[comp] : 0);
        const long stride = 16 * 3;
        std::vector<uint8_t> pixels(size_t(stride) * 16);
        for (uint8_t& b : pixels) b = rng();
        const uint32_t pos[3] = {0, 1, 2};
        const int8_t h[3] = {1, 2, 2}, v[3] = {1, 2, 2};
        int32_t got[4][257] = {}, want[4][257] = {};
        got[0][256] = want[0][256] = 4;
        got[1][256] = want[1][256] = got[2][256] = want[2][256] = 1;
        imva::jpgSampling_C3(0, pixels.data(), got, 3, pos, stride, 3, 16, 16, t[0], t[1], t[2], kBits, h, v);
        imva::jpgencoder_reference::jpgSampling_C3(0, pixels.data(), want, 3, pos, stride, 3, 16, 16, t[0], t[1],
                                                   t[2], kBits, h, v);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(0, std::memcmp(got[k], want[k], 64 * want[k][256] * 4)) << k;
    }
}

}  // namespace
