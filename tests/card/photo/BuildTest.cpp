/* The photo decoder's builds where they compute differently: this file is
 * compiled once for each build (libWelkor, the ID-card reader library, the
 * HID reader library) and holds each build's worked values. */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Build.h"
#include "ColourWriter.h"
#include "QmCoder.h"
#include "ShapeWavelet.h"

namespace {

#if WLT_BUILD == WLT_BUILD_IDREADER
constexpr int kBuild = 1;
#elif WLT_BUILD == WLT_BUILD_HIDREADER
constexpr int kBuild = 2;
#else
constexpr int kBuild = 0;
#endif

/* The value of the build: libWelkor, ID-card reader, HID reader. */
template <typename T>
T Of(T welkor, T idreader, T hidreader) {
    return kBuild == 1 ? idreader : kBuild == 2 ? hidreader : welkor;
}

TEST(PhotoBuild, ColourConversionOfEachBuild) {
    const struct {
        uint8_t y, cb, cr;
        int r[3], g[3], b[3];  /* per build */
    } cases[] = {
        {128, 128, 128, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}},
        /* 100 - 1.402 = 98.598 truncates to 98; -1402 / 1000 truncates to -1. */
        {100, 128, 127, {98, 98, 99}, {100, 100, 100}, {100, 100, 100}},
        /* 100 - 0.68828 - 0.71414: 98; each per-mille product truncates to 0. */
        {100, 130, 129, {101, 101, 101}, {98, 98, 100}, {103, 103, 103}},
        /* 29 x 0.34414 = 9.98; 344 x 29 / 1000 = 9 (9.976), where 345 would give 10. */
        {100, 157, 128, {100, 100, 100}, {90, 90, 91}, {151, 151, 151}},
        {255, 128, 255, {255, 255, 255}, {164, 164, 165}, {255, 255, 255}},
        {0, 0, 128, {0, 0, 0}, {44, 44, 44}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        uint8_t r, g, b;
        welkor::yuv2rgb(c.y, c.cb, c.cr, r, g, b);
        EXPECT_EQ(r, c.r[kBuild]) << int(c.y) << " " << int(c.cb) << " " << int(c.cr);
        EXPECT_EQ(g, c.g[kBuild]) << int(c.y) << " " << int(c.cb) << " " << int(c.cr);
        EXPECT_EQ(b, c.b[kBuild]) << int(c.y) << " " << int(c.cb) << " " << int(c.cr);
    }
}

/* S(v, k): the worked values hold in every build; near a half, double,
 * single precision and the exact integer form part. */
TEST(PhotoBuild, ScalingOfEachBuild) {
    EXPECT_EQ(welkor::ScaleLow(1), 1);
    EXPECT_EQ(welkor::ScaleLow(5), 4);
    EXPECT_EQ(welkor::ScaleLow(-5), -4);
    EXPECT_EQ(welkor::ScaleHigh(2), 3);
    EXPECT_EQ(welkor::ScaleHigh(7), 10);
    /* 5000 x 0.7071 is 3535.5 exactly; the binary constants fall below it. */
    EXPECT_EQ(welkor::ScaleLow(5000), Of(3535, 3535, 3536));
    EXPECT_EQ(welkor::ScaleLow(-5000), Of(-3535, -3535, -3536));
    EXPECT_EQ(welkor::ScaleHigh(2500), Of(3535, 3535, 3536));
    /* 25338 x 0.7071 = 17916.4998 rounds up in single precision. */
    EXPECT_EQ(welkor::ScaleLow(25338), Of(17916, 17917, 17916));
}

/* A 0xFF as the section's last delivered byte: followed by a stuffed zero
 * (bits 8 to 15 of the code register set) or taken for a marker. With
 * Cx = A5FF against A = A5E3 the first decision is the LPS, with Cx = A500
 * the MPS. */
TEST(PhotoBuild, FinalFfOfASection) {
    const std::vector<uint8_t> block = {0x6F, 0xA5, 0xFF, 0x00};
    const int32_t length = static_cast<int32_t>(block.size());
    welkor::AritDecoder decoder(block.data(), &length);
    welkor::Adaptive_Model model(2);
    EXPECT_EQ(decoder.decode_symbol(&model), Of(1, 0, 1));
    /* An 0xFF followed inside the section by a zero is a stuffed zero in
     * every build. */
    const std::vector<uint8_t> inside = {0x6F, 0xA5, 0xFF, 0x00, 0x00};
    const int32_t inside_length = static_cast<int32_t>(inside.size());
    welkor::AritDecoder stuffed(inside.data(), &inside_length);
    welkor::Adaptive_Model fresh(2);
    EXPECT_EQ(stuffed.decode_symbol(&fresh), 1);
}

/* The element width: a two-sample segment (not scaled) beyond the 32-bit
 * range saturates in the 32-bit builds and is exact at 64 bits. */
TEST(PhotoBuild, ElementWidthOfEachBuild) {
    const welkor::Element low[1] = {std::numeric_limits<int32_t>::max()};
    const welkor::Element high[1] = {-4};
    welkor::Element x[2];
    welkor::SynthesizeSegmentOddSymInt(x, low, high, 0, 2);
    EXPECT_EQ(int64_t{x[0]}, Of<int64_t>(2147483647, 2147483649, 2147483647));
    EXPECT_EQ(sizeof(welkor::Element), Of<size_t>(4, 8, 4));
}

}  // namespace
