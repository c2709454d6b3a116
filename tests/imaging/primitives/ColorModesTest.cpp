/* The colour-mode converters: each against a direct per-pixel reading of
 * its mode layouts, in place and into a slot, round trips and pad bytes. */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "primitives/ImvaColorModes.h"
#include "core/ImvaMemory.h"

namespace {

using namespace imva;

using Converter = int (*)(uint8_t*, int32_t, int32_t, uint8_t**);

struct Case {
    const char* name;
    Converter fn;
    int in, out;
};

/* R, G, B of pixel i of a buffer in a mode, or the gray byte. */
void Rgb(const std::vector<uint8_t>& b, int mode, size_t i, int c[3]) {
    const int bytes = ImvaModeBytes(mode), r = mode == 16 ? 1 : 0;
    for (int k = 0; k < 3; ++k) c[k] = b[i * bytes + r + k];
}

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& x : v) x = uint8_t(rng());
    return v;
}

const Case kCases[] = {
    {"RGBXToXRGB", ImvaRGBXToXRGB, 8, 16}, {"RGBXToRGB", ImvaRGBXToRGB, 8, 4},
    {"RGBXToGray", ImvaRGBXToGray, 8, 2},  {"XRGBToRGBX", ImvaXRGBToRGBX, 16, 8},
    {"XRGBToRGB", ImvaXRGBToRGB, 16, 4},   {"XRGBToGray", ImvaXRGBToGray, 16, 2},
    {"RGBToRGBX", ImvaRGBToRGBX, 4, 8},    {"RGBToXRGB", ImvaRGBToXRGB, 4, 16},
    {"RGBToGray", ImvaRGBToGray, 4, 2},
};

TEST(ImvaColorModes, EveryConverterInPlaceAndIntoSlots) {
    const int w = 7, h = 5;
    const size_t n = size_t(w) * h;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int ib = ImvaModeBytes(c.in), ob = ImvaModeBytes(c.out);
        const auto src = Random(n * 4, 3);
        std::vector<uint8_t> image(src.begin(), src.begin() + n * ib);
        auto check = [&](const std::vector<uint8_t>& got, bool padZero, uint8_t padOld) {
            for (size_t i = 0; i < n; ++i) {
                int rgb[3];
                Rgb(image, c.in, i, rgb);
                if (c.out == 2) {
                    ASSERT_EQ(got[i], (10 * rgb[0] + 19 * rgb[1] + 3 * rgb[2]) >> 5) << i;
                    continue;
                }
                int o[3];
                Rgb(got, c.out, i, o);
                for (int k = 0; k < 3; ++k) ASSERT_EQ(o[k], rgb[k]) << i;
                if (ob == 4) {
                    const uint8_t pad = got[i * 4 + (c.out == 16 ? 0 : 3)];
                    if (ib == 4)
                        ASSERT_EQ(pad, image[i * 4 + (c.in == 16 ? 0 : 3)]) << "the pad byte moves along";
                    else
                        ASSERT_EQ(pad, padZero ? 0 : padOld);
                }
            }
        };
        /* Allocated slot. */
        uint8_t* out = nullptr;
        auto keep = image;
        ASSERT_EQ(c.fn(keep.data(), w, h, &out), 0);
        EXPECT_EQ(keep, image);
        check(std::vector<uint8_t>(out, out + n * ob), true, 0);
        FreeMemoryBlock(out);
        /* Caller's buffer of 0xFF: the widening leaves its pad bytes. */
        std::vector<uint8_t> dst(n * ob, 0xFF);
        uint8_t* slot = dst.data();
        ASSERT_EQ(c.fn(keep.data(), w, h, &slot), 0);
        check(dst, false, 0xFF);
        /* In place, with room for the wider result; bytes past a narrower one stay. */
        std::vector<uint8_t> buf(n * 4, 0xEE);
        std::copy(image.begin(), image.end(), buf.begin());
        const auto before = buf;
        ASSERT_EQ(c.fn(buf.data(), w, h, nullptr), 0);
        check(std::vector<uint8_t>(buf.begin(), buf.begin() + n * ob), true, 0);
        for (size_t i = n * ob; i < buf.size(); ++i) ASSERT_EQ(buf[i], before[i]);
        /* A slot holding the image itself is in place. */
        std::vector<uint8_t> buf2(n * 4, 0xEE);
        std::copy(image.begin(), image.end(), buf2.begin());
        uint8_t* self = buf2.data();
        ASSERT_EQ(c.fn(buf2.data(), w, h, &self), 0);
        EXPECT_EQ(buf2, buf);
        /* A failed allocation leaves the slot empty. */
        uint8_t* none = nullptr;
        SetAllocationFailure(1);
        EXPECT_EQ(c.fn(keep.data(), w, h, &none), -4001);
        SetAllocationFailure(0);
        EXPECT_EQ(none, nullptr);
    }
}

TEST(ImvaColorModes, RoundTripsAndWorkedBytes) {
    auto px = Random(6 * 4 * 4, 9);
    auto orig = px;
    ASSERT_EQ(ImvaRGBXToXRGB(px.data(), 6, 4, nullptr), 0);
    ASSERT_EQ(ImvaXRGBToRGBX(px.data(), 6, 4, nullptr), 0);
    EXPECT_EQ(px, orig);
    /* RGB -> RGBX -> RGB and RGB -> XRGB -> RGB. */
    std::vector<uint8_t> rgb(6 * 4 * 4);
    std::copy(orig.begin(), orig.begin() + 72, rgb.begin());
    auto b = rgb;
    ASSERT_EQ(ImvaRGBToRGBX(b.data(), 6, 4, nullptr), 0);
    ASSERT_EQ(ImvaRGBXToRGB(b.data(), 6, 4, nullptr), 0);
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + 72, rgb.begin()));
    ASSERT_EQ(ImvaRGBToXRGB(b.data(), 6, 4, nullptr), 0);
    ASSERT_EQ(ImvaXRGBToRGB(b.data(), 6, 4, nullptr), 0);
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + 72, rgb.begin()));
    /* 2 x 1 in place: a b c d e f g h -> a b c e f g g h. */
    std::vector<uint8_t> ab = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    ASSERT_EQ(ImvaRGBXToRGB(ab.data(), 2, 1, nullptr), 0);
    EXPECT_EQ(std::string(ab.begin(), ab.end()), "abcefggh");
    /* (100, 150, 200) is gray 139 in either 4-byte layout. */
    std::vector<uint8_t> x = {0, 100, 150, 200}, r = {100, 150, 200, 0};
    ImvaXRGBToGray(x.data(), 1, 1, nullptr);
    ImvaRGBXToGray(r.data(), 1, 1, nullptr);
    EXPECT_EQ(x[0], 139);
    EXPECT_EQ(r[0], 139);
}

}  // namespace
