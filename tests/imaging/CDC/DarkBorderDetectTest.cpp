/* Measurements of the dark-border erosion: out-of-image runs from a mask or
 * an infrared image on each side, the line profile accumulator, and the
 * dark-strip test on strips of generated scans with dark scanner borders. */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "CDC/CDCDocProcess.h"
#include "ScanGenerator.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"

namespace {

using imva::cdcDetectOutOfImage;

TEST(DarkBorderDetect, ARunRaisesItsLineToTheLongerOfOldValueAndLeadingRun) {
    /* One column of 80 mask bytes read downward: a run of 12 or of 60 zeros. */
    for (const auto& [run, before, after] : std::vector<std::array<int, 3>>{{12, 40, 40}, {60, 40, 60}, {80, 0, 80}}) {
        std::vector<uint8_t> mask(80, 255);
        for (int j = 0; j < run; ++j) mask[j] = 0;
        int runs[1] = {before};
        EXPECT_EQ(cdcDetectOutOfImage(runs, mask.data(), 1, 80, 1, 1, 0), 1);
        EXPECT_EQ(runs[0], after) << run;
    }
    /* The maximum run length caps the walk. */
    std::vector<uint8_t> zeros(80, 0);
    int capped[1] = {0};
    cdcDetectOutOfImage(capped, zeros.data(), 1, 25, 1, 1, 0);
    EXPECT_EQ(capped[0], 25);
}

TEST(DarkBorderDetect, MatchRuleOfMaskValuesAndInfrared) {
    struct Case {
        uint8_t value, pixel;
        int matches;
    } cases[] = {{0, 0, 1}, {0, 1, 0}, {255, 255, 1}, {255, 254, 0}, {1, 3, 1},  {1, 1, 1},
                 {1, 2, 0}, {1, 255, 0}, {6, 7, 1},    {6, 5, 0},     {6, 255, 0}};
    for (const Case& c : cases) {
        const uint8_t mask[2] = {c.pixel, c.pixel};
        int runs[1] = {0};
        cdcDetectOutOfImage(runs, mask, 1, 2, 1, 1, c.value);
        EXPECT_EQ(runs[0], 2 * c.matches) << int(c.value) << " " << int(c.pixel);
    }
    const uint8_t ir[4] = {255, 176, 175, 200};
    int irRun[1] = {0};
    EXPECT_EQ(imva::cdcDetectOutOfIRImage(irRun, ir, 1, 4, 1, 1), 1);
    EXPECT_EQ(irRun[0], 2);
}

TEST(DarkBorderDetect, ArgumentChecksComeAfterTheSizeTests) {
    int runs[1] = {0};
    const uint8_t m[1] = {0};
    EXPECT_EQ(cdcDetectOutOfImage(nullptr, m, 0, 5, 1, 1, 0), 1);
    EXPECT_EQ(cdcDetectOutOfImage(runs, nullptr, 1, 0, 1, 1, 0), 1);
    EXPECT_EQ(cdcDetectOutOfImage(nullptr, m, 1, 1, 1, 1, 0), -2);
    EXPECT_EQ(cdcDetectOutOfImage(runs, nullptr, 1, 1, 1, 1, 0), -2);
    EXPECT_EQ(imva::cdcDetectOutOfIRImage(runs, nullptr, 1, 1, 1, 1), -2);
    EXPECT_EQ(imva::cdcGetDataLine(nullptr, 0, m, 0, 0, 0, 1, 1, 1), -2);
}

/* A 12 x 9 mask (stride 14) outside the image by a known depth on each side. */
TEST(DarkBorderDetect, FourSidesMeasureTheirOwnDepthsAndTheExtendedRuleAddsOddBytes) {
    const int w = 12, h = 9, stride = 14;
    std::vector<uint8_t> mask(size_t(stride) * h, 255);
    auto at = [&](int x, int y) -> uint8_t& { return mask[size_t(y) * stride + x]; };
    for (int x = 0; x < w; ++x) at(x, 0) = 0;                                      /* top 1 */
    at(4, 0) = 3, at(4, 1) = 3; /* column 4: two odd bytes, counted only by the extended rule */
    for (int x = 0; x < w; ++x) at(x, h - 1) = 0, at(x, h - 2) = 0, at(x, h - 3) = (x == 7 ? 2 : 255);
    for (int y = 0; y < h; ++y) at(0, y) = 0, at(1, y) = 0, at(2, y) = 0;          /* left 3 */
    for (int y = 0; y < h; ++y) at(w - 1, y) = (y == 5 ? 5 : 0);                    /* right 1 */
    for (int y = 0; y < h; ++y) at(3, y) = 0;                                      /* column 3 all out */
    for (int extended : {0, 1}) {
        std::vector<int> top(w, 0), bottom(w, 0), left(h, 0), right(h, 0);
        int status = 1;
        EXPECT_EQ(imva::cdcDetectOutOfImageSides(top.data(), bottom.data(), left.data(), right.data(), mask.data(), w,
                                                 h, stride, 0, extended, &status),
                  1);
        EXPECT_EQ(top[6], 1);
        EXPECT_EQ(top[4], extended ? 2 : 0);
        EXPECT_EQ(top[3], h);
        EXPECT_EQ(top[0], h);
        EXPECT_EQ(bottom[3], h);
        EXPECT_EQ(bottom[6], 2);
        EXPECT_EQ(bottom[7], 2); /* an even byte 2 never counts */
        EXPECT_EQ(left[4], 4);   /* columns 0 to 3 */
        EXPECT_EQ(right[4], 1);
        EXPECT_EQ(right[5], extended ? 1 : 0);
    }
}

TEST(DarkBorderDetect, DataLineAddsOneForMaskedBitsAndSubtractsOtherwise) {
    const uint8_t img[2][3] = {{1, 0, 3}, {0, 0, 2}};
    int acc[3] = {10, 10, 10};
    EXPECT_EQ(imva::cdcGetDataLine(acc, 3, &img[0][0], 0, 3, 1, 1, 3, 1), 1);
    EXPECT_EQ(acc[0], 11);
    EXPECT_EQ(acc[1], 9);
    EXPECT_EQ(acc[2], 11);
    /* From line 1 on, both lines' samples limited to two elements. */
    int two[3] = {0, 0, 77};
    imva::cdcGetDataLine(two, 2, &img[0][0], 1, 3, 1, 1, 3, 2);
    EXPECT_EQ(two[0], -1);
    EXPECT_EQ(two[1], -1);
    EXPECT_EQ(two[2], 77);
}

/* The four-side measurement and the accumulator log their entry and their
 * result at level 6, as the run measurements do. */
TEST(DarkBorderDetect, TheSidesAndTheAccumulatorLogTheirEntryAndResult) {
    vexo_test::TempDir dir;
    imva::SetDebugMode(6, dir.path().c_str());
    const std::vector<uint8_t> mask(4 * 3, 255);
    std::vector<int> top(4, 0), bottom(4, 0), left(3, 0), right(3, 0);
    int status = 1, acc[3] = {0, 0, 0};
    imva::cdcDetectOutOfImageSides(top.data(), bottom.data(), left.data(), right.data(), mask.data(), 4, 3, 4, 0, 0,
                                   &status);
    imva::cdcGetDataLine(acc, 3, mask.data(), 0, 3, 1, 1, 4, 1);
    imva::cdcGetDataLine(nullptr, 3, mask.data(), 0, 3, 1, 1, 4, 1);
    imva::SetDebugMode(0, "");
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    for (const char* line : {"cdcDetectOutOfImageSides In\n", "cdcDetectOutOfImageSides MSGOut: 1\n",
                             "cdcGetDataLine In\n", "cdcGetDataLine MSGOut: 1\n", "cdcGetDataLine MSGOut: -2\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

BGPColorEntry Colour(int y, int weight) {
    BGPColorEntry e{};
    e.RGB[0] = e.RGB[1] = e.RGB[2] = y; /* a neutral colour's luma is its level */
    e.lRegionSizeRatio = weight;
    return e;
}

TEST(DarkBorderDetect, DarkStripRuleOverTheColourTable) {
    struct Case {
        std::vector<std::pair<int, int>> colours;
        bool dark;
    } cases[] = {
        {{{40, 35}, {50, 10}, {80, 10}, {90, 10}, {220, 35}}, true},  /* c96 4, w96 65, w64 45 */
        {{{40, 35}, {50, 10}, {220, 55}}, false},                     /* w64 45, c96 2 */
        {{{40, 72}, {220, 28}}, true},                                /* w64 72 */
        {{{40, 69}, {220, 31}}, false},                               /* w64 69 */
        {{{40, 30}, {50, 0}, {80, 20}, {95, 10}, {220, 40}}, true},   /* w96 60, w64 30 */
        {{{40, 29}, {50, 0}, {80, 21}, {95, 10}, {220, 40}}, false},  /* w64 29 */
        {{{40, 30}, {50, 0}, {80, 20}, {95, 9}, {220, 41}}, false},   /* w96 59 */
        {{{40, 30}, {80, 20}, {96, 10}, {95, 1}, {220, 39}}, false},  /* Y 96 is not dark: c96 3 */
        {{{63, 70}, {220, 30}}, true},
        {{{64, 70}, {220, 30}}, false},                               /* Y 64 is not below 64 */
    };
    for (const Case& c : cases) {
        std::vector<BGPColorEntry> table;
        for (auto [y, w] : c.colours) table.push_back(Colour(y, w));
        EXPECT_EQ(imva::cdcIsDarkColorTable(table.data(), int(table.size())), c.dark) << c.colours[0].second;
    }
}

TEST(DarkBorderDetect, ScaledStripSizes) {
    struct Case {
        int w, h, rx, ry, sw, sh;
    } cases[] = {{1700, 52, 200, 200, 227, 198}, {64, 2200, 200, 200, 156, 294}, {100, 100, 200, 200, 100, 100},
                 {300, 300, 300, 300, 225, 225}};
    for (const Case& c : cases) {
        int sw = 0, sh = 0;
        imva::cdcDarkStripScaledSize(c.w, c.h, c.rx, c.ry, &sw, &sh);
        EXPECT_EQ(sw, c.sw) << c.w << "x" << c.h;
        EXPECT_EQ(sh, c.sh) << c.w << "x" << c.h;
    }
}

TEST(DarkBorderDetect, DarkStripChecksAndTooSmallStrips) {
    std::vector<uint8_t> strip(200 * 40, 20);
    int flag = 7;
    EXPECT_EQ(imva::cdcDetectDarkBorder(nullptr, strip.data(), 8, 1, 0, 200, 40, 200, 200, 200), -2);
    EXPECT_EQ(imva::cdcDetectDarkBorder(&flag, strip.data(), 8, 2, 0, 200, 40, 200, 200, 200), -2);
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(imva::cdcDetectDarkBorder(&flag, strip.data(), 1, 1, 0, 200, 40, 200, 200, 200), 1);
    EXPECT_EQ(flag, 0);
    flag = 7;
    EXPECT_EQ(imva::cdcDetectDarkBorder(&flag, strip.data(), 16, 1, 0, 200, 40, 200, 200, 200), -4);
    EXPECT_EQ(imva::cdcDetectDarkBorder(&flag, strip.data(), 8, 1, 0, 200, 40, 200, 49, 200), -4);
    /* 0.16 inch at 200 dpi is 32 rows: 30 rows (0.15 inch) are too few. */
    flag = 7;
    EXPECT_EQ(imva::cdcDetectDarkBorder(&flag, strip.data(), 8, 1, 0, 200, 30, 200, 200, 200), 2);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(imva::cdcDetectDarkBorder(&flag, strip.data(), 8, 1, 0, 31, 40, 200, 200, 200), 2);
    EXPECT_EQ(imva::cdcDetectDarkBorder(&flag, nullptr, 8, 1, 0, 200, 40, 200, 200, 200), 2);
}

/* A generated scan with the document off-centre on a dark backing: the strips
 * along the sides cut from the backing are dark, those cut from inside the
 * document are not, in gray and in colour. */
TEST(DarkBorderDetect, StripsOfAGeneratedScanWithDarkBorders) {
    for (int channels : {1, 3}) {
        scangen::PageSpec spec;
        spec.dpi = 150;
        spec.channels = channels;
        spec.backing = scangen::Backing::Dark;
        spec.scanWidth = 7.0, spec.scanHeight = 9.0;
        spec.docWidth = 6.0, spec.docHeight = 8.0;
        spec.centreX = 0.5 + 3.0 + 0.3, spec.centreY = 4.5 + 0.2; /* borders: left 0.8, right 0.2, top 0.7 */
        const scangen::Page page = scangen::Render(spec);
        const int depth = 60; /* 0.4 inch strips */
        int flag = -1;
        /* The left strip lies in the 0.8 inch dark border. */
        ASSERT_EQ(imva::cdcDetectDarkBorder(&flag, page.pixels.data(), 8, channels, 0, depth, page.height,
                                            page.stride, 150, 150),
                  1);
        EXPECT_EQ(flag, 1) << channels;
        /* A strip of the document 2 inches in from the left. */
        flag = -1;
        ASSERT_EQ(imva::cdcDetectDarkBorder(&flag, page.pixels.data() + size_t(300) * channels, 8, channels, 0,
                                            depth, page.height, page.stride, 150, 150),
                  1);
        EXPECT_EQ(flag, 0) << channels;
        /* The top strip: 0.7 inch of backing. */
        flag = -1;
        ASSERT_EQ(imva::cdcDetectDarkBorder(&flag, page.pixels.data(), 8, channels, 0, page.width, depth,
                                            page.stride, 150, 150),
                  1);
        EXPECT_EQ(flag, 1) << channels;
    }
}

/* The least colour region the strip test counts is 0.1 square inch, 250
 * pixels at the 50 dpi of the detection. A 2 x 2 inch gray strip at 50 dpi
 * (detected as it is): bands of levels 40, 62 and 85 (three colours darker
 * than 96), a light band, a patch of 600 scattered levels that keeps the
 * colour search going past the bands, and a region of level 10 and `n`
 * pixels. Kept, the region is the fourth dark colour and the strip is dark;
 * dropped, it is not. The region is kept from 253 pixels on (a limit of 9
 * would keep it from 228, one of 11 only from 278). */
TEST(DarkBorderDetect, TheLeastColourRegionDecidesTheFourthDarkColour) {
    const int w = 100, h = 100;
    for (const auto& [n, dark] : std::vector<std::pair<int, int>>{{200, 0}, {252, 0}, {253, 1}, {300, 1}}) {
        std::vector<uint8_t> strip(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) strip[size_t(y) * w + x] = x < 25 ? 40 : x < 50 ? 62 : x < 70 ? 85 : 210;
        for (int k = 0; k < n; ++k) strip[size_t(10 + k / 20) * w + 5 + k % 20] = 10;
        for (int k = 0; k < 600; ++k) strip[size_t(40 + k / 20) * w + 5 + k % 20] = uint8_t(100 + k * 37 % 150);
        int flag = -1;
        EXPECT_EQ(imva::cdcDetectDarkBorder(&flag, strip.data(), 8, 1, 0, w, h, w, 50, 50), 1) << n;
        EXPECT_EQ(flag, dark) << n;
    }
}

}  // namespace
