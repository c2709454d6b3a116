/* The calibration arithmetic both drivers take: the trimmed mean of a
 * shading sample, the shading gain and the colour-matrix word. */
#include <gtest/gtest.h>

#include <vector>

#include "CalibrationMath.h"

using namespace ovrshared;

TEST(CalibrationArithmetic, TrimmedMeanGainAndMatrixWord) {
    const struct {
        std::vector<uint16_t> samples;
        uint16_t mean;
    } means[] = {
        {{5, 1, 9, 7, 3}, 4},       // the largest of the first four is dropped
        {{1, 2, 3, 4, 100}, 26},    // the last sample always counts
        {{10, 30, 20, 40}, 23},     // n = 4: the largest of the first three is dropped
        {{42}, 42},
        {{}, 0},
    };
    for (auto m : means) EXPECT_EQ(BubbleSort(m.samples.data(), uint8_t(m.samples.size())), m.mean);

    EXPECT_EQ(ShadingGain(100, 0), 0xFFFF);            // a mean of 0 counts as 1
    EXPECT_EQ(ShadingGain(100, 100 * 256), 0x4000);    // already white
    EXPECT_EQ(ShadingGain(100, 100 * 64), 0xFFFF);     // four times too dark saturates
    EXPECT_EQ(ShadingGain(100, 100 * 512), 0x4000);    // brighter than white: never below 1.0
    EXPECT_EQ(ShadingGain(100, 100 * 128), 0x8000);
    /* A target of 1024 or more times 2^22 leaves 32 bits: no average can
     * bring it below the saturation (a wrapped product gave 1.0). */
    EXPECT_EQ(ShadingGain(1024, 0xFFFF), 0xFFFF);
    EXPECT_EQ(ShadingGain(0xFFFF, 0xFFFF), 0xFFFF);

    auto word = [](double v) {
        const uint16_t w = ConvertDoubleToColorMatrixWord(v);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&w);
        return uint16_t(b[0] << 8 | b[1]);  // the device's byte order
    };
    EXPECT_EQ(word(1.0), 0x0400);
    EXPECT_EQ(word(0.0), 0x0000);
    EXPECT_EQ(word(-0.25), 0x10FA);
    EXPECT_EQ(word(4.5), 0x01F4);
    EXPECT_EQ(word(0.299), 0x012B);
}
