/* The tuned colour to grey, grey to black-and-white and resolution change
 * against their plain first versions (tests/sane/reference): every byte of
 * the buffers and every field of the record must be equal, on random,
 * extreme and smooth pages of every depth, odd widths and padded rows. */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "OvraImageProc/ImageOps.h"
#include "reference/ImageOpsReference.h"

namespace {

enum class Kind { Random, Extremes, Smooth };

/* `size` bytes of a page `bytesPerLine` wide: noise, only the values
 * 0, 1, 254 and 255, or gradients with flat runs. */
std::vector<uint8_t> Page(size_t size, uint32_t bytesPerLine, Kind kind, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(size);
    const uint8_t extremes[4] = {0, 1, 254, 255};
    for (size_t i = 0; i < size; ++i) {
        const size_t x = bytesPerLine ? i % bytesPerLine : i, y = bytesPerLine ? i / bytesPerLine : 0;
        switch (kind) {
        case Kind::Random: v[i] = uint8_t(rng()); break;
        case Kind::Extremes: v[i] = extremes[rng() & 3]; break;
        case Kind::Smooth: v[i] = uint8_t((x / 7 * 3 + y * 2) % 300 > 255 ? 255 : (x / 7 * 3 + y * 2) % 300); break;
        }
    }
    return v;
}

void ExpectSameRecord(const Image_Info& a, const Image_Info& b, const std::string& what) {
    EXPECT_EQ(a.Width, b.Width) << what;
    EXPECT_EQ(a.Height, b.Height) << what;
    EXPECT_EQ(a.BytesPerLine, b.BytesPerLine) << what;
    EXPECT_EQ(a.BitsPerPixel, b.BitsPerPixel) << what;
    EXPECT_EQ(a.Resolution, b.Resolution) << what;
}

/* The first byte where two buffers differ, or -1. */
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return long(i);
    return -1;
}

const uint32_t kWidths[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 100, 257, 641, 1001};
const uint32_t kHeights[] = {1, 2, 3, 7, 33};

TEST(ImageOpsEquality, ColourToGreyOnEveryWidth) {
    uint32_t seed = 1;
    for (Kind kind : {Kind::Random, Kind::Extremes, Kind::Smooth})
        for (uint32_t w : kWidths)
            for (uint32_t h : kHeights) {
                const std::string what = "kind " + std::to_string(int(kind)) + ", " + std::to_string(w) + " x " +
                                         std::to_string(h);
                /* The page buffer is larger than the page, as the pipeline's is. */
                std::vector<uint8_t> a = Page(size_t(w) * h * 3 + 40, w * 3, kind, seed++), b = a;
                Image_Info ia{w, h, w * 3, 24, 300}, ib = ia;
                EXPECT_EQ(ovrsane::ColorToGray(a.data(), &ia), ovrsane_reference::ColorToGray(b.data(), &ib));
                ExpectSameRecord(ia, ib, what);
                ASSERT_EQ(FirstDifference(a, b), -1) << what;
            }
}

TEST(ImageOpsEquality, ColourToGreyOnEveryColour) {
    /* All 2^24 colours once, on a page of odd width. */
    const uint32_t w = 4099, h = (1u << 24) / w + 1;
    std::vector<uint8_t> a(size_t(w) * h * 3);
    for (uint32_t c = 0; c < (1u << 24); ++c) {
        a[3 * size_t(c)] = uint8_t(c >> 16), a[3 * size_t(c) + 1] = uint8_t(c >> 8), a[3 * size_t(c) + 2] = uint8_t(c);
    }
    std::vector<uint8_t> b = a;
    Image_Info ia{w, h, w * 3, 24, 300}, ib = ia;
    ovrsane::ColorToGray(a.data(), &ia);
    ovrsane_reference::ColorToGray(b.data(), &ib);
    ExpectSameRecord(ia, ib, "every colour");
    ASSERT_EQ(FirstDifference(a, b), -1);
}

TEST(ImageOpsEquality, GreyToBlackAndWhiteOnEveryWidthAndThreshold) {
    uint32_t seed = 100;
    for (Kind kind : {Kind::Random, Kind::Extremes, Kind::Smooth})
        for (uint32_t w : kWidths)
            for (uint32_t h : kHeights)
                for (int threshold : {0, 1, 2, 127, 128, 129, 200, 254, 255}) {
                    const std::string what = "kind " + std::to_string(int(kind)) + ", " + std::to_string(w) + " x " +
                                             std::to_string(h) + ", threshold " + std::to_string(threshold);
                    std::vector<uint8_t> a = Page(size_t(w) * h + 24, w, kind, seed++), b = a;
                    Image_Info ia{w, h, w, 8, 300}, ib = ia;
                    EXPECT_EQ(ovrsane::GrayToBW(a.data(), &ia, uint8_t(threshold)),
                              ovrsane_reference::GrayToBW(b.data(), &ib, uint8_t(threshold)));
                    ExpectSameRecord(ia, ib, what);
                    ASSERT_EQ(FirstDifference(a, b), -1) << what;
                }
}

struct Change {
    uint16_t from, to;
};

/* Both routines from the same source into destinations prefilled alike;
 * bytesPerLine 0 takes the page's unpadded row. */
void ExpectSameChange(uint32_t w, uint32_t h, int bpp, uint32_t bytesPerLine, Change c, Kind kind, uint32_t seed) {
    const uint32_t row = bpp == 1 ? (w + 7) / 8 : w * uint32_t(bpp) / 8;
    const uint32_t B = bytesPerLine ? bytesPerLine : row;
    const std::string what = std::to_string(w) + " x " + std::to_string(h) + " x " + std::to_string(bpp) +
                             " bits, " + std::to_string(B) + " bytes a row, " + std::to_string(c.from) + " to " +
                             std::to_string(c.to) + " dpi, kind " + std::to_string(int(kind));
    const std::vector<uint8_t> src = Page(size_t(B) * h, B, kind, seed);
    const uint64_t wd = uint64_t(c.to) * w / c.from, hd = uint64_t(c.to) * h / c.from;
    const size_t out = size_t((wd * uint32_t(bpp) + 7) / 8 + B) * (hd + 1) + 64;
    std::vector<uint8_t> a(out, 0xA5), b(out, 0xA5);
    Image_Info ia{w, h, B, uint16_t(bpp), c.from}, ib = ia;
    ovrsane::AlterImageResolution(src.data(), a.data(), &ia, c.to);
    ovrsane_reference::AlterImageResolution(src.data(), b.data(), &ib, c.to);
    ExpectSameRecord(ia, ib, what);
    ASSERT_EQ(FirstDifference(a, b), -1) << what;
}

const Change kChanges[] = {{300, 200}, {300, 600}, {200, 300}, {600, 150}, {300, 301}, {301, 300},
                           {150, 600}, {600, 1200}, {100, 600}, {600, 75},  {300, 100}, {300, 300}};

TEST(ImageOpsEquality, ResolutionChangeOnEveryDepthAndRatio) {
    uint32_t seed = 1000;
    const uint32_t widths[] = {2, 3, 7, 9, 17, 33, 100, 257, 641};
    const uint32_t heights[] = {2, 3, 9, 40};
    for (int bpp : {1, 8, 24})
        for (Change c : kChanges)
            for (uint32_t w : widths)
                for (uint32_t h : heights)
                    for (Kind kind : {Kind::Random, Kind::Extremes, Kind::Smooth})
                        ExpectSameChange(w, h, bpp, 0, c, kind, seed++);
}

/* The downscale reads BytesPerLine bytes a line; 1-bit rows may be wider
 * than their pixels. */
TEST(ImageOpsEquality, ResolutionChangeOnPaddedRows) {
    uint32_t seed = 5000;
    for (int bpp : {1, 8, 24})
        for (Change c : kChanges)
            for (uint32_t w : {5u, 17u, 99u, 250u})
                for (uint32_t pad : {1u, 3u, 16u}) {
                    const uint32_t row = bpp == 1 ? (w + 7) / 8 : w * uint32_t(bpp) / 8;
                    ExpectSameChange(w, 23, bpp, row + pad, c, Kind::Random, seed++);
                }
}

/* The two changes a scan makes most: an A4 colour page from 300 to 200 dpi
 * and an A4 grey page from 300 to 600 dpi. */
TEST(ImageOpsEquality, ResolutionChangeOfAnA4Page) {
    ExpectSameChange(2480, 3508, 24, 0, {300, 200}, Kind::Random, 7);
    ExpectSameChange(2480, 3508, 8, 0, {300, 600}, Kind::Smooth, 8);
}

}  // namespace
