/* The HID library's colour conversion, in its build of the photo decoder:
 * each per-mille product divided by 1,000 and truncated toward zero before
 * it is added, then the clamp; where a product's fraction is a half or more
 * (2 x 1.402, -2 x 1.772, 0.688, 0.714 ...) truncation and rounding part. */
#include <gtest/gtest.h>

#include <algorithm>

#include "ColourWriter.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

void PrintTo(const Rgb& v, std::ostream* os) { *os << v.r << "," << v.g << "," << v.b; }

Rgb Converted(int y, int cb, int cr) {
    uint8_t r, g, b;
    welkor::yuv2rgb(uint8_t(y), uint8_t(cb), uint8_t(cr), r, g, b);
    return {r, g, b};
}

/* R = Y + (1402 (Cr - 128)) / 1000, G = Y - (344 (Cb - 128)) / 1000 -
 * (714 (Cr - 128)) / 1000, B = Y + (1772 (Cb - 128)) / 1000, clamped. */
Rgb Formula(int y, int cb, int cr) {
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    const int dcb = cb - 128, dcr = cr - 128;
    return {clamp(y + 1402 * dcr / 1000), clamp(y - 344 * dcb / 1000 - 714 * dcr / 1000), clamp(y + 1772 * dcb / 1000)};
}

TEST(TrmColour, EachProductIsTruncatedTowardZero) {
    const struct {
        int y, cb, cr;
        Rgb rgb;
    } cases[] = {
        {128, 128, 128, {128, 128, 128}},
        {100, 128, 127, {99, 100, 100}},   /* -1.402 -> -1; -0.714 -> 0 */
        {100, 128, 130, {102, 99, 100}},   /* 2.804 -> 2; -1.428 -> -1 */
        {100, 128, 126, {98, 101, 100}},   /* -2.804 -> -2; 1.428 -> 1 */
        {100, 130, 129, {101, 100, 103}},  /* 0.688 and 0.714 -> 0; 3.544 -> 3 */
        {100, 126, 127, {99, 100, 97}},    /* -0.688 and -0.714 -> 0; -3.544 -> -3 */
        {100, 131, 128, {100, 99, 105}},   /* 1.032 -> 1; 5.316 -> 5 */
        {255, 128, 255, {255, 165, 255}},  /* 178.054 clamps; -90.678 -> -90 */
        {0, 0, 0, {0, 135, 0}},            /* 44.032 + 91.392 -> 44 + 91 */
        {0, 0, 128, {0, 44, 0}},
        {255, 255, 128, {255, 212, 255}},  /* -43.688 -> -43 */
    };
    for (const auto& c : cases)
        EXPECT_EQ(Converted(c.y, c.cb, c.cr), c.rgb) << c.y << " " << c.cb << " " << c.cr;
}

TEST(TrmColour, EveryLevelOfEachChannelFollowsTheFormula) {
    for (int y = 0; y < 256; ++y)
        for (int v = 0; v < 256; ++v)
            for (const auto& [cb, cr] : {std::pair{v, 128}, std::pair{128, v}, std::pair{v, v}, std::pair{v, 255 - v}})
                ASSERT_EQ(Converted(y, cb, cr), Formula(y, cb, cr)) << y << " " << cb << " " << cr;
}

}  // namespace
