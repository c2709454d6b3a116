/* The three HSV conversions (kept apart), hue windows across 360, the HSV
 * ranges of listed colours and the level table. */
#include <gtest/gtest.h>

#include "color/Color.h"
#include "ColorPages.h"
#include "color/ColorPixels.h"

namespace {

// Hue is in degrees, saturation and value in per cent. The expected hues fit an offset that is cut
// toward zero before the sector's base is added: (20, 40, 200) gives 60 * (20 - 40) / 180 = -6.67,
// cut to -6, and 240 - 6 = 234. For (255, 0, 3) the offset -0.7 is cut to 0 and 360 is added, so
// 360 is a result of its own beside 0. Grays, having no hue, expect 0.
TEST(HsvDegree, WorkedColoursAndEveryHueCase) {
    const struct {
        uint8_t r, g, b;
        int32_t h, s, v;
    } cases[] = {
        {200, 50, 50, 0, 75, 78},   {10, 200, 30, 126, 95, 78},  {128, 64, 200, 268, 68, 78},
        {255, 255, 0, 60, 100, 100}, {255, 0, 3, 360, 100, 100}, {0, 0, 0, 0, 0, 0},
        {255, 255, 255, 0, 0, 100},  {128, 128, 128, 0, 0, 50},  {200, 150, 100, 30, 50, 78},
        {100, 200, 150, 150, 50, 78}, {20, 40, 200, 234, 90, 78}, {200, 150, 150, 0, 25, 78},
        {220, 30, 40, 357, 86, 86},  {40, 60, 200, 233, 80, 78},
    };
    for (const auto& c : cases) {
        int32_t h, s, v;
        imva::RGB2HSVDegree(c.r, c.g, c.b, &h, &s, &v);
        // The casts make the channels print as numbers; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(h, c.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(s, c.s) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(v, c.v) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// Here the hue circle has 1536 steps, 256 to each sector of 60 degrees, and saturation runs to
// 255. (10, 200, 30) gives 512 + 256 * 20 / 190 = 538 and 255 * 190 / 200 = 242, fractions
// dropped. The value is not simply the largest channel: 200 expects 199 and 180 expects 179, while
// 255 stays 255.
TEST(HsvByte, WorkedColours) {
    const struct {
        uint8_t r, g, b;
        int32_t h, s, v;
    } cases[] = {{10, 200, 30, 538, 242, 199}, {128, 64, 200, 1144, 173, 199}, {255, 255, 0, 256, 255, 255},
                 {180, 40, 40, 0, 198, 179},   {0, 0, 0, 0, 0, 0},              {255, 0, 1, 1535, 255, 255},
                 {200, 30, 30, 0, 216, 199}};
    for (const auto& c : cases) {
        int32_t h, s, v;
        imva::RGB2HSVByte(c.r, c.g, c.b, &h, &s, &v);
        EXPECT_EQ(h, c.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(v, c.v);
    }
}

TEST(HsvAutoColor, RecordsFollowTheirOwnTable) {
    /* Hue, saturation and value of the detector's records, which take the
     * saturation from the largest channel's own formula. */
    const struct {
        uint8_t r, g, b;
        uint16_t h, s, v;
    } cases[] = {{200, 50, 50, 0, 75, 78},   {255, 0, 3, 360, 100, 100}, {128, 64, 200, 268, 68, 78},
                 {10, 200, 30, 126, 95, 78},  {90, 90, 90, 0, 0, 35},    {20, 40, 200, 234, 90, 78},
                 {200, 180, 20, 53, 90, 78}};
    for (const auto& c : cases) {
        const uint8_t px[3] = {c.r, c.g, c.b};
        uint16_t rec[3];
        // A page of one pixel in a tight 3-byte line, so the three entries of rec are the hue,
        // saturation and value of that pixel.
        NIDATA ni{};
        ni.InImage.Pixel = 1, ni.InImage.Line = 1, ni.InImage.BytesPerLine = 3;
        // These outputs are passed along but not compared; the checks below read only the record.
        int32_t hue, sat, val;
        imva::AutoColor_DominantColor(px, rec, &ni, &hue, &sat, &val, 3);
        EXPECT_EQ(rec[0], c.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(rec[1], c.s);
        EXPECT_EQ(rec[2], c.v);
    }
}

// At 350 with a tolerance of 20 the upper end 370 comes back as 10, so 5 is inside and 15 is not,
// while the lower end 330 still counts. With reference 0, hue 360 is inside at a tolerance of 20
// but outside at 0, where only the exact number matches.
TEST(HueWindow, WrapsAcross360) {
    const struct {
        int32_t ref, tol, hue;
        bool inside;
    } cases[] = {{350, 20, 5, true},  {350, 20, 15, false}, {350, 20, 330, true}, {350, 20, 329, false},
                 {5, 20, 3, true},    {5, 20, 22, false},   {5, 20, 345, true},   {5, 20, 344, false},
                 {0, 20, 0, true},    {0, 20, 360, true},   {0, 20, 340, true},   {0, 20, 339, false},
                 {240, 20, 260, true}, {240, 20, 261, false}, {0, 0, 0, true},    {0, 0, 360, false}};
    for (const auto& c : cases) EXPECT_EQ(imva::HueWindow(c.ref, c.tol).Contains(c.hue), c.inside) << c.ref << " " << c.tol << " " << c.hue;
}

TEST(HsvRange, WorkedRangesAndTheirTests) {
    // Hue bounds are in the 1536-step scale, and a start above the end means that the range runs
    // through 0. Saturation floors follow the spread of the channels: 100 - 69 = 31 gives 25, 100
    // - 70 = 30 gives 7, and gray with spread 0 gives 0.
    const struct {
        uint8_t r, g, b, t;
        HSVRange expect;
    } cases[] = {
        {200, 30, 30, 50, {1420, 115, 25, 255, 136, 255}},
        {128, 128, 128, 50, {772, 763, 0, 255, 85, 170}},
        {200, 30, 30, 0, {0, 0, 25, 255, 199, 199}},
        {30, 120, 200, 0, {888, 887, 25, 255, 199, 199}},
        /* The saturation floor: 100 above a spread of 30, else the spread in tens. */
        {100, 69, 69, 10, {1512, 23, 25, 255, 87, 112}},
        {100, 70, 70, 10, {1512, 23, 7, 255, 87, 112}},
    };
    for (const auto& c : cases) {
        HSVRange r;
        imva::GetHSVRange(c.r, c.g, c.b, c.t, &r);
        EXPECT_EQ(r.wHueStart, c.expect.wHueStart) << int(c.r);
        EXPECT_EQ(r.wHueEnd, c.expect.wHueEnd) << int(c.r);
        EXPECT_EQ(r.bySatStart, c.expect.bySatStart) << int(c.r);
        // The upper saturation bound is 255 whatever the colour or tolerance, hence the literal.
        EXPECT_EQ(r.bySatEnd, 255);
        EXPECT_EQ(r.byValueStart, c.expect.byValueStart) << int(c.r);
        EXPECT_EQ(r.byValueEnd, c.expect.byValueEnd) << int(c.r);
    }
    // R, G, B and T build the range; r, g and b are the pixel tested against it. The pixel has to
    // go through the byte conversion, because degrees and per cent would not match the scale of
    // the bounds.
    auto in = [](uint8_t R, uint8_t G, uint8_t B, uint8_t T, uint8_t r, uint8_t g, uint8_t b) {
        HSVRange range;
        imva::GetHSVRange(R, G, B, T, &range);
        int32_t h, s, v;
        imva::RGB2HSVByte(r, g, b, &h, &s, &v);
        return imva::InHSVRange(range, h, s, v);
    };
    // The pixel converts to 0, 198, 179: hue 0 lies below the end 115 of the wrapping range, and
    // 179 lies within 136..255.
    EXPECT_TRUE(in(200, 30, 30, 50, 180, 40, 40));
    EXPECT_FALSE(in(200, 30, 30, 50, 0, 0, 0));
    // Even the reference colour itself is refused, since both hue bounds are 0.
    EXPECT_FALSE(in(200, 30, 30, 0, 200, 30, 30)); /* empty hue range */
    EXPECT_TRUE(in(128, 128, 128, 50, 100, 100, 100));
    EXPECT_FALSE(in(128, 128, 128, 50, 60, 60, 60));   /* V 59 below 85 */
    EXPECT_TRUE(in(128, 128, 128, 50, 160, 40, 40));   /* any saturation */
    /* The gray range excludes the hues 763 to 772 (around 180 degrees, cyan). */
    EXPECT_FALSE(in(128, 128, 128, 50, 40, 160, 160));
}

/* The range test at each end of each bound: a wrapping hue range leaves out
 * both of its ends, a plain one takes both in; saturation and value take
 * both ends in, and equal bounds make a range empty. */
TEST(HsvRange, TheRangeTestAtEachEndOfItsBounds) {
    // The probes vary one coordinate and keep the others within their bounds, so a failure points
    // to a single limit. For the two empty ranges, the probes at 300 and 255 sit exactly on the
    // equal bounds and would pass if those were merely inclusive.
    const HSVRange wrapping{1420, 115, 25, 255, 136, 255}, plain{100, 200, 25, 255, 136, 200},
        gray{772, 763, 0, 255, 85, 170}, emptyHue{300, 300, 25, 255, 0, 255}, emptySat{100, 200, 255, 255, 0, 255};
    const struct {
        const HSVRange* range;
        int32_t h, s, v;
        bool inside;
    } cases[] = {
        {&wrapping, 114, 200, 200, true},  {&wrapping, 115, 200, 200, false}, {&wrapping, 1420, 200, 200, false},
        {&wrapping, 1421, 200, 200, true}, {&wrapping, 0, 200, 200, true},    {&wrapping, 1535, 200, 200, true},
        {&wrapping, 700, 200, 200, false}, {&gray, 762, 100, 100, true},      {&gray, 763, 100, 100, false},
        {&gray, 772, 100, 100, false},     {&gray, 773, 100, 100, true},      {&plain, 99, 200, 150, false},
        {&plain, 100, 200, 150, true},     {&plain, 200, 200, 150, true},     {&plain, 201, 200, 150, false},
        {&plain, 150, 24, 150, false},     {&plain, 150, 25, 150, true},      {&plain, 150, 255, 150, true},
        {&plain, 150, 200, 135, false},    {&plain, 150, 200, 136, true},     {&plain, 150, 200, 200, true},
        {&plain, 150, 200, 201, false},    {&emptyHue, 300, 200, 100, false}, {&emptyHue, 299, 200, 100, false},
        {&emptyHue, 301, 200, 100, false}, {&emptySat, 150, 255, 100, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imva::InHSVRange(*c.range, c.h, c.s, c.v), c.inside)
            << c.range->wHueStart << ".." << c.range->wHueEnd << " at " << c.h << " " << c.s << " " << c.v;
}

// A white point of 0 must fill the table with 255 without dividing by it, and 255 must leave each
// level as it is.
TEST(LevelTable, WhitePointStretchesBelowAndWhitensAbove) {
    const imva::LevelTable zero(0), full(255), two(200);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(zero.v[i], 255);
        EXPECT_EQ(full.v[i], i == 255 ? 255 : i);
        EXPECT_EQ(two.v[i], i >= 200 ? 255 : 255 * i / 200);
    }
    // The last level below the white point: 255 * 199 / 200 = 253.7, cut to 253, so the table
    // steps from 253 straight to 255 at level 200.
    EXPECT_EQ(two.v[199], 253);
    EXPECT_EQ(imva::Luminance(255, 0, 0), 76);
    EXPECT_EQ(imva::Luminance(10, 200, 30), 126);
}

}  // namespace
