/* The gray-document stretch: its highlight and shadow points and S-curve,
 * the black and white short cuts, the limits, the automatic contrast, the
 * 64-bit mean of large light pages and its working copy's memory. */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "color/Color.h"
#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace {

/* The S-curve every document map goes through unless the contrast is automatic. */
constexpr uint8_t kCurve[256] = {
    0,   0,   0,   0,   0,   0,   1,   1,   1,   1,   1,   1,   2,   2,   2,   2,   2,   3,   3,   3,   3,   3,
    4,   4,   4,   4,   5,   5,   5,   6,   6,   6,   7,   7,   7,   8,   8,   8,   9,   9,   10,  10,  10,  11,
    11,  12,  12,  13,  13,  14,  15,  15,  16,  16,  17,  18,  18,  19,  20,  20,  21,  22,  23,  24,  24,  25,
    26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  41,  42,  43,  44,  46,  47,  48,  50,
    51,  53,  54,  56,  57,  59,  60,  62,  64,  65,  67,  69,  70,  72,  74,  76,  78,  80,  82,  84,  85,  87,
    89,  91,  94,  96,  98,  100, 102, 104, 106, 108, 110, 112, 115, 117, 119, 121, 123, 125, 128, 130, 132, 134,
    136, 138, 141, 143, 145, 147, 149, 151, 153, 155, 157, 160, 162, 164, 166, 168, 170, 172, 173, 175, 177, 179,
    181, 183, 185, 186, 188, 190, 192, 193, 195, 196, 198, 199, 201, 202, 204, 205, 207, 208, 209, 211, 212, 213,
    214, 215, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 230, 231, 232, 233, 233, 234,
    235, 236, 236, 237, 238, 238, 239, 239, 240, 241, 241, 242, 242, 243, 243, 244, 244, 244, 245, 245, 246, 246,
    246, 247, 247, 247, 248, 248, 248, 249, 249, 249, 250, 250, 250, 250, 251, 251, 251, 251, 251, 252, 252, 252,
    252, 252, 253, 253, 253, 253, 253, 254, 254, 254, 254, 254, 254, 255};

NIDATA Gray(uint32_t w, uint32_t h) {
    NIDATA ni{};
    ni.InImage.ScanMode = 2, ni.InImage.BitsPerPixel = 8, ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = w, ni.InImage.Line = h, ni.InImage.BytesPerLine = w;
    return ni;
}

/* A page whose levels spread evenly over lo..hi, `per` pixels a level. */
std::vector<uint8_t> Spread(int lo, int hi, int per) {
    std::vector<uint8_t> p;
    for (int v = lo; v <= hi; ++v) p.insert(p.end(), size_t(per), uint8_t(v));
    return p;
}

std::vector<uint8_t> Stretch(std::vector<uint8_t> page, NIDATA ni, uint16_t percent = 100, uint16_t gamma = 100,
                         int32_t autocontrast = 0, long* result = nullptr) {
    std::vector<uint8_t> out(size_t(ni.InImage.Pixel) * ni.InImage.Line, 0x5A);
    const long r = imva::GrayDocument(page.data(), out.data(), &ni, percent, 100, 100, gamma, autocontrast);
    if (result) *result = r;
    return out;
}

/* The expected map of a page whose points are known. */
std::vector<uint8_t> Expected(const std::vector<uint8_t>& page, uint8_t highlight, uint8_t shadow, bool curve) {
    uint8_t map[256];
    imva::BuildBrightnessContrastTable(map, 100, 100, highlight, shadow, 100, 0);
    std::vector<uint8_t> out(page.size());
    for (size_t i = 0; i < page.size(); ++i) out[i] = curve ? kCurve[map[page[i]]] : map[page[i]];
    return out;
}

TEST(GrayDocument, AnEvenRampTakesItsPointsByCountingAndGoesThroughTheCurve) {
    /* 256 levels of 40 pixels: P = 102; the highlight is 252 (capped to 230),
     * the shadow 2 (the running sum reaches P there). */
    const auto page = Spread(0, 255, 40);
    const NIDATA ni = Gray(256, 40);
    EXPECT_EQ(Stretch(page, ni), Expected(page, 230, 2, true));
    /* A background level caps the highlight instead. */
    NIDATA capped = ni;
    capped.OutImage.Gray.BackgroundLevel = 200;
    EXPECT_EQ(Stretch(page, capped), Expected(page, 200, 2, true));
    /* Percent 0 and 10000 count as 100. */
    EXPECT_EQ(Stretch(page, ni, 0), Stretch(page, ni, 100));
    EXPECT_EQ(Stretch(page, ni, 10000), Stretch(page, ni, 100));
    /* 2 % moves both points one level further in. */
    EXPECT_EQ(Stretch(page, ni, 200), Expected(page, 230, 5, true));
}

TEST(GrayDocument, TheShadowIsTheHalfPointWhenFarAboveItAndZeroPast164) {
    const auto page = [](std::initializer_list<std::pair<int, int>> levels) {
        std::vector<uint8_t> p;
        for (auto [v, count] : levels) p.insert(p.end(), size_t(count), uint8_t(v));
        return p;
    };
    /* 60 pixels over 10..14 put the half point at 14; the shadow level is
     * where a block of 200 a level begins. Up to 5 above the half point
     * the shadow is that level, 6 above it the half point. */
    for (int block : {19, 20}) {
        auto p = page({{10, 12}, {11, 12}, {12, 12}, {13, 12}, {14, 12}});
        for (int v = block; v < block + 5; ++v) p.insert(p.end(), 200, uint8_t(v));
        for (int v = 200; v < 205; ++v) p.insert(p.end(), 1788, uint8_t(v));
        ASSERT_EQ(p.size(), 10000u);
        EXPECT_EQ(Stretch(p, Gray(100, 100)), Expected(p, 204, block == 19 ? 19 : 14, true)) << block;
    }
    /* A shadow level of 164 stays, 165 gives 0 (the highlight 244 under a
     * background level of 255 keeps them more than 71 apart). */
    for (int block : {164, 165}) {
        std::vector<uint8_t> p;
        for (int v = block; v < block + 5; ++v) p.insert(p.end(), 200, uint8_t(v));
        for (int v = 240; v < 245; ++v) p.insert(p.end(), 1800, uint8_t(v));
        ASSERT_EQ(p.size(), 10000u);
        NIDATA ni = Gray(100, 100);
        ni.OutImage.Gray.BackgroundLevel = 255;
        EXPECT_EQ(Stretch(p, ni), Expected(p, 244, block == 164 ? 164 : 0, true)) << block;
    }
}

TEST(GrayDocument, ASpikeFailsTheHighlightStandardAndIsSkipped) {
    /* Levels 100..240 with 20 each and a spike of 2000 at 240. */
    auto page = Spread(100, 239, 20);
    page.insert(page.end(), 2000, uint8_t(240));
    NIDATA ni = Gray(uint32_t(page.size()) / 20, 20);
    ni.OutImage.Gray.BackgroundLevel = 250;
    /* P = 48: 240 reaches it but holds more than 70 % of its window; the
     * total goes on without it and reaches P at 237. */
    EXPECT_EQ(Stretch(page, ni), Expected(page, 237, 102, true));
}

TEST(GrayDocument, APageMostlyAtWhiteTakesItsHighlightAtWhite) {
    /* Ink spread over 20..29 and the rest at 255. Level 255 takes no part in
     * the highlight count; while no more than half the page is there, the
     * count reaches P in the ink (highlight 29). Once most of the page is
     * at 255 the paper is there, and the highlight is 255 (capped 230), so
     * the ink stays dark. The shadow is 20 either way. */
    for (int white : {5000, 5001}) {
        std::vector<uint8_t> page(size_t(white), 255);
        for (int v = 20; page.size() < 10000; v = v == 29 ? 20 : v + 1) page.push_back(uint8_t(v));
        std::sort(page.begin(), page.end());
        const NIDATA ni = Gray(100, 100);
        EXPECT_EQ(Stretch(page, ni), Expected(page, white > 5000 ? 230 : 29, 20, true)) << white;
    }
    /* A background level still caps the highlight. */
    std::vector<uint8_t> page(9000, 255);
    for (int v = 20; page.size() < 10000; v = v == 29 ? 20 : v + 1) page.push_back(uint8_t(v));
    NIDATA capped = Gray(100, 100);
    capped.OutImage.Gray.BackgroundLevel = 247;
    EXPECT_EQ(Stretch(page, capped), Expected(page, 247, 20, true));
}

/* When no level meets the highlight standard (every level where the count
 * reaches P is a spike), the highlight is the level where the count first
 * reached P, or 255 when it never does: a page of flat levels keeps its
 * print instead of going all white. */
TEST(GrayDocument, APageOfFlatLevelsKeepsItsPrint) {
    const auto page = [](std::initializer_list<std::pair<int, int>> levels) {
        std::vector<uint8_t> p;
        for (auto [v, count] : levels) p.insert(p.end(), size_t(count), uint8_t(v));
        return p;
    };
    const NIDATA ni = Gray(100, 100);
    /* Paper and print, one level each (the text page of the emulated
     * scanner after the default gamma): both fail the standard; the
     * highlight is the paper's level (capped at 230), the shadow 0. */
    const auto text = page({{78, 500}, {244, 9500}});
    EXPECT_EQ(Stretch(text, ni), Expected(text, 230, 0, true));
    NIDATA level = ni;
    level.OutImage.Gray.BackgroundLevel = 230;  // as the backend sets it
    const auto out = Stretch(text, level);
    EXPECT_EQ(out.front(), kCurve[78 * 255 / 230]);
    EXPECT_EQ(out.back(), 255);
    /* Black with a white area (only levels 0 and 255, white under half the
     * page): the count never reaches P below 255; the page stays as it is. */
    const auto blackWhite = page({{0, 7000}, {255, 3000}});
    EXPECT_EQ(Stretch(blackWhite, ni), blackWhite);
    /* The paper's level 235 with 45 pixels at each neighbour, ink at 30,
     * the rest at 0 and 255 (neither counts): with 210 pixels the paper's
     * level holds 70 % of its window and meets the standard; with 211 it
     * does not, nor does any other level, and it is still the highlight:
     * the two pages come out alike. */
    for (int paper : {210, 211}) {
        const auto spike = page({{0, 3910 - paper}, {30, 1000}, {234, 45}, {235, paper}, {236, 45}, {255, 5000}});
        ASSERT_EQ(spike.size(), 10000u);
        EXPECT_EQ(Stretch(spike, ni), Expected(spike, 230, 0, true)) << paper;
    }
}

TEST(GrayDocument, LevelTwoHundredFiftyFiveIsNoPartOfAHighlightWindow) {
    /* 200 pixels at 254 beside 4800 at 255 (under half the page): the
     * window of 254 holds only its own 200 (255 takes no part), so 254
     * fails the standard; the ink spread evenly over 28..32 gives the
     * highlight 32, the first level down that meets it, and, counting up
     * from black, the shadow 28. */
    std::vector<uint8_t> page(4000, 0);
    for (int v = 28; v <= 32; ++v) page.insert(page.end(), 200, uint8_t(v));
    page.insert(page.end(), 200, 254);
    page.insert(page.end(), 4800, 255);
    ASSERT_EQ(page.size(), 10000u);
    EXPECT_EQ(Stretch(page, Gray(100, 100)), Expected(page, 32, 28, true));
}

TEST(GrayDocument, ABlackPageAndAWhitePage) {
    long r = 1;
    const NIDATA ni = Gray(100, 100);
    const auto black = Stretch(std::vector<uint8_t>(10000, 0), ni, 100, 100, 0, &r);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(std::all_of(black.begin(), black.end(), [](uint8_t v) { return v == 0; }));
    /* Light levels 218..222 evenly: white with gamma 220 only. */
    const auto light = Spread(218, 222, 2000);
    const NIDATA l = Gray(100, 100);
    const auto white = Stretch(light, l, 100, 220);
    EXPECT_TRUE(std::all_of(white.begin(), white.end(), [](uint8_t v) { return v == 255; }));
    const auto normal = Stretch(light, l, 100, 180);
    EXPECT_FALSE(std::all_of(normal.begin(), normal.end(), [](uint8_t v) { return v == 255; }));
    /* The half point must lie above 196: 197..201 is white, 196..200 is not. */
    for (int lo : {196, 197}) {
        const auto out = Stretch(Spread(lo, lo + 4, 2000), l, 100, 220);
        EXPECT_EQ(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 255; }), lo == 197) << lo;
    }
    /* A page of fewer than 100 pixels has P = 0: the highlight is 254 at once (capped 230). */
    const auto tiny = Spread(10, 90, 1);
    EXPECT_EQ(Stretch(tiny, Gray(81, 1)), Expected(tiny, 230, 0, true));
}

TEST(GrayDocument, TheDarkPageTestBlackensOnlyPagesWithoutStructure) {
    /* 99 % black and 1 % spread flat over 1..50: no level has peak shape. */
    std::vector<uint8_t> flat(49500, 0);
    for (int v = 1; v <= 50; ++v) flat.insert(flat.end(), 10, uint8_t(v));
    const auto black = Stretch(flat, Gray(500, 100));
    EXPECT_TRUE(std::all_of(black.begin(), black.end(), [](uint8_t v) { return v == 0; }));
    /* One dark peak at 25 with its valley after it is structure: the page
     * is stretched between its highlight 39 and shadow 11. */
    std::vector<uint8_t> peak;
    for (int v = 10; v <= 40; ++v) peak.insert(peak.end(), size_t(400 - 25 * std::abs(v - 25)), uint8_t(v));
    ASSERT_EQ(peak.size(), 6400u);
    EXPECT_EQ(Stretch(peak, Gray(80, 80)), Expected(peak, 39, 11, true));
    /* A trailing peak near 163 whose valley walk runs out is not a pair, and
     * does not take the pair before it away: still structure, same points. */
    auto trailing = peak;
    for (auto [v, n] : {std::pair{158, 2}, std::pair{159, 4}, std::pair{160, 8}, std::pair{161, 4}, std::pair{162, 2}})
        trailing.insert(trailing.end(), size_t(n), uint8_t(v));
    ASSERT_EQ(trailing.size(), 6420u);
    EXPECT_EQ(Stretch(trailing, Gray(107, 60)), Expected(trailing, 39, 11, true));
    /* Such a peak alone on a black page is no pair either: the page is black. */
    std::vector<uint8_t> lone(9960, 0);
    for (auto [v, n] : {std::pair{158, 4}, std::pair{159, 8}, std::pair{160, 16}, std::pair{161, 8}, std::pair{162, 4}})
        lone.insert(lone.end(), size_t(n), uint8_t(v));
    const auto dark = Stretch(lone, Gray(100, 100));
    EXPECT_TRUE(std::all_of(dark.begin(), dark.end(), [](uint8_t v) { return v == 0; }));
}

/* A valley is a pair with its peak only when it lies at least T - 1 below
 * it (T = P / 10 = 10 on 10000 pixels). The page: a peak of 30 at 20 and a
 * shallow valley at 26, then 30 and a rise to 32 over 28..40, a floor of
 * one pixel a level over 41..161 and the rest at 55 (highlight 62, mean
 * near 53, so the dark-page test runs). A valley 9 deep is the page's only
 * pair and the page is stretched; one 8 deep is passed over, the walk ends
 * at the rise, no later level makes a pair (the floor's walks run out past
 * 163) and the page is black. */
TEST(GrayDocument, AValleyPairsWithItsPeakFromTMinusOneDeep) {
    for (const int depth : {8, 9}) {
        std::vector<int> counts(256, 0);
        for (int c = 1; c <= 19; ++c) counts[size_t(c)] = c;
        counts[20] = 30;
        for (int c = 21; c <= 25; ++c) counts[size_t(c)] = 50 - c;
        counts[26] = 30 - depth;
        counts[27] = 30;
        for (int c = 28; c <= 40; ++c) counts[size_t(c)] = 32;
        for (int c = 41; c <= 161; ++c) counts[size_t(c)] = 1;
        int used = 0;
        for (int n : counts) used += n;
        counts[55] += 10000 - used;
        std::vector<uint8_t> page;
        for (int v = 0; v < 256; ++v) page.insert(page.end(), size_t(counts[size_t(v)]), uint8_t(v));
        ASSERT_EQ(page.size(), 10000u);
        const auto out = Stretch(page, Gray(100, 100));
        EXPECT_EQ(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0; }), depth < 9) << depth;
    }
}

TEST(GrayDocument, AutomaticContrastTakesThePeaksAndSkipsTheCurve) {
    /* A light peak at 200 and a dark peak at 40. */
    std::vector<int> counts(256, 10);
    for (int v = 190; v <= 210; ++v) counts[v] = 1000 - 40 * std::abs(v - 200);
    for (int v = 30; v <= 50; ++v) counts[v] = 600 - 25 * std::abs(v - 40);
    std::vector<uint8_t> page;
    for (int v = 0; v < 256; ++v) page.insert(page.end(), size_t(counts[v]), uint8_t(v));
    const NIDATA ni = Gray(uint32_t(page.size()), 1);
    /* percent 100: highlight 200 - 15, shadow 40 + 5. */
    EXPECT_EQ(Stretch(page, ni, 100, 100, 51), Expected(page, 185, 45, false));
    /* percent 600: minus 60 and plus 40. */
    EXPECT_EQ(Stretch(page, ni, 600, 100, 51), Expected(page, 140, 80, false));
    /* Just past each limit the fixed offset holds where the formula gives
     * one more: 560 is minus 60 (not 61); 460 is plus 40 (not 41), while
     * its light offset still follows the formula, 36 + 15. */
    EXPECT_EQ(Stretch(page, ni, 560, 100, 51), Expected(page, 140, 80, false));
    EXPECT_EQ(Stretch(page, ni, 460, 100, 51), Expected(page, 149, 80, false));
    /* percent 1: the offsets are (1 - 100) / 10 + 15 = 6 and -9 + 5 = -4. */
    EXPECT_EQ(Stretch(page, ni, 1, 100, 51), Expected(page, 194, 36, false));
    /* Points 71 apart or closer bring a shadow above 96 down to 96: a dark
     * peak at 100 (shadow 105) under light peaks at 191 and 192. */
    for (int light : {191, 192}) {
        std::vector<int> near(256, 10);
        for (int v = light - 10; v <= light + 10; ++v) near[v] = 1000 - 40 * std::abs(v - light);
        for (int v = 90; v <= 110; ++v) near[v] = 600 - 25 * std::abs(v - 100);
        std::vector<uint8_t> pts;
        for (int v = 0; v < 256; ++v) pts.insert(pts.end(), size_t(near[v]), uint8_t(v));
        const NIDATA pn = Gray(uint32_t(pts.size()), 1);
        EXPECT_EQ(Stretch(pts, pn, 100, 100, 51), Expected(pts, uint8_t(light - 15), light == 191 ? 96 : 105, false))
            << light;
    }
}

TEST(GrayDocument, ColourPagesConvertByTheFilterAndAllocateTheirCopy) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 256 * 40; ++i) rgb.insert(rgb.end(), {uint8_t(i % 256), uint8_t(255 - i % 256), uint8_t(i / 40)});
    NIDATA ni = Gray(256, 40);
    ni.InImage.ScanMode = 4, ni.InImage.BitsPerPixel = 24, ni.InImage.BytesPerLine = 768;
    for (uint8_t filter : {0, 1, 2, 3, 4}) {
        ni.OutImage.Gray.ColorFilter = filter;
        std::vector<uint8_t> gray(256 * 40);
        for (size_t i = 0; i < gray.size(); ++i) {
            const uint8_t* p = &rgb[3 * i];
            gray[i] = filter == 0 ? uint8_t((3 * p[0] + 6 * p[1] + p[2]) / 10) : p[std::min<int>(filter, 3) - 1];
        }
        NIDATA g = Gray(256, 40);
        g.OutImage.Gray.ColorFilter = filter;
        EXPECT_EQ(Stretch(rgb, ni), Stretch(gray, g)) << int(filter);
    }
    imva::SetDebugWord(imva::kDebugMemory);
    const uint32_t before = imva::MemoryUsage_Current();
    std::vector<uint8_t> out(256 * 40, 7);
    NIDATA keep = ni;
    imva::SetAllocationFailure(1);
    EXPECT_EQ(imva::GrayDocument(rgb.data(), out.data(), &ni, 100, 100, 100, 100, 0), -4001);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(imva::MemoryUsage_Current(), before);
    imva::SetDebugWord(0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 7; }));
    EXPECT_EQ(0, memcmp(&keep, &ni, sizeof ni));
}

TEST(GrayDocument, PixelsFollowTheBitsPerPixelAndRowsTheLineLength) {
    /* A colour page of 64 x 30 in packed rows; the same page in padded rows,
     * and a 24-bit page whose scan mode names 4-byte pixels, give its bytes. */
    const uint32_t w = 64, h = 30;
    std::vector<uint8_t> rgb;
    for (uint32_t i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {uint8_t(i * 7), uint8_t(40 + i % 200), uint8_t(i / 8)});
    NIDATA packed = Gray(w, h);
    packed.InImage.ScanMode = 4, packed.InImage.BitsPerPixel = 24, packed.InImage.BytesPerLine = 3 * w;
    const auto want = Stretch(rgb, packed);
    NIDATA named4 = packed;
    named4.InImage.ScanMode = 8;
    EXPECT_EQ(Stretch(rgb, named4), want);
    std::vector<uint8_t> padded;
    for (uint32_t y = 0; y < h; ++y) {
        padded.insert(padded.end(), rgb.begin() + 3 * w * y, rgb.begin() + 3 * w * (y + 1));
        padded.insert(padded.end(), {0xEE, 0xEE});
    }
    NIDATA wide = packed;
    wide.InImage.BytesPerLine = 3 * w + 2;
    EXPECT_EQ(Stretch(padded, wide), want);
    /* Gray rows of 3 bytes' padding. */
    std::vector<uint8_t> gray(size_t(w) * h), grayPadded;
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = uint8_t(30 + (i * 11) % 200);
    for (uint32_t y = 0; y < h; ++y) {
        grayPadded.insert(grayPadded.end(), gray.begin() + w * y, gray.begin() + w * (y + 1));
        grayPadded.insert(grayPadded.end(), {0, 0, 0});
    }
    NIDATA g = Gray(w, h);
    g.InImage.BytesPerLine = w + 3;
    EXPECT_EQ(Stretch(grayPadded, g), Stretch(gray, Gray(w, h)));
}

TEST(GrayDocument, TheMeanOfALargeLightPageIsExact) {
    /* 40 M pixels of 218..222: a single-precision sum would stop growing near
     * 2^32 and give a mean near 107, missing the white page. */
    const uint32_t w = 8000, h = 5000;
    std::vector<uint8_t> page(size_t(w) * h);
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(218 + i % 5);
    NIDATA ni = Gray(w, h);
    ASSERT_EQ(imva::GrayDocument(page.data(), page.data(), &ni, 100, 100, 100, 220, 0), 0);
    EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](uint8_t v) { return v == 255; }));
    EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), w);
    EXPECT_EQ(uint32_t(ni.OutImage.ImageHeight), h);
}

}  // namespace
