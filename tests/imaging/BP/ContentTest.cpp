/* The content measures of the first-generation decision: the content-area
 * search, the background level search, the setters, the quadrant counts,
 * the colour and gray tests and the block statistics. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BP/BPContent.h"
#include "BP/BPG4.h"
#include "BP/BPState.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "PageGenerator.h"
#include "TempDir.h"

namespace {

using namespace imva;

void Preset(int64_t istr, int64_t iend, int64_t jstr, int64_t jend) {
    BPModuleState& s = BPState();
    s.istr = istr, s.iend = iend, s.jstr = jstr, s.jend = jend;
}

std::vector<int64_t> Bounds() {
    const BPModuleState& s = BPState();
    return {s.istr, s.iend, s.jstr, s.jend};
}

TEST(Crop, BoundsAreTheFirstAndLastBrightSamples) {
    std::vector<uint8_t> page(300 * 300, 10);
    for (int y = 50; y < 250; ++y)
        for (int x = 40; x < 260; ++x) page[size_t(y) * 300 + x] = 200;
    Preset(-1, -1, -1, -1);
    EXPECT_EQ(crop(page.data(), 300, 300, 300, 8, 30), 1);
    EXPECT_EQ(Bounds(), (std::vector<int64_t>{50, 240, 40, 250}));

    /* A band in rows 295..299 lies between the sampled rows 290 and 300. */
    std::vector<uint8_t> band(300 * 300, 10);
    for (int y = 295; y < 300; ++y)
        for (int x = 0; x < 300; ++x) band[size_t(y) * 300 + x] = 250;
    Preset(7, 77, 8, 88);
    crop(band.data(), 300, 300, 300, 8, 30);
    EXPECT_EQ(Bounds()[0], 7);
    EXPECT_EQ(Bounds()[1], 77);
}

TEST(Crop, TheDarkLimitOnEachSide) {
    /* 300 x 300 sampled every 10 rows and columns: a sample is bright above
     * 36. Rows and columns at 36 lie outside the bright ones found. */
    const struct {
        const char* what;
        int channels;
        std::vector<int> levels; /* of samples 4, 5, 20, 21 (rows or columns 40, 50, 200, 210) */
        bool columns;
        std::vector<int64_t> bounds;
    } cases[] = {
        {"gray rows 36, 37, 37, 36", 1, {36, 37, 37, 36}, false, {50, 200, 8, 88}},
        {"gray rows 37, 36, 36, 37", 1, {37, 36, 36, 37}, false, {40, 210, 8, 88}},
        {"gray columns 36, 37, 37, 36", 1, {36, 37, 37, 36}, true, {7, 77, 50, 200}},
        {"gray columns 37, 36, 36, 37", 1, {37, 36, 36, 37}, true, {7, 77, 40, 210}},
        /* colour rows: the mean of every channel byte */
        {"colour rows 36, 37, 37, 36", 3, {36, 37, 37, 36}, false, {50, 200, 8, 88}},
        /* colour columns: the sum of the three channels, here split 12 + 12 + rest */
        {"colour columns 36, 37, 37, 36", 3, {36, 37, 37, 36}, true, {7, 77, 50, 200}},
    };
    const int at[4] = {40, 50, 200, 210};
    for (const auto& c : cases) {
        std::vector<uint8_t> page(size_t(300) * 300 * c.channels, 0);
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 300; ++i) {
                const size_t px = c.columns ? size_t(i) * 300 + at[k] : size_t(at[k]) * 300 + i;
                if (c.channels == 1)
                    page[px] = uint8_t(c.levels[k]);
                else if (c.columns)
                    page[3 * px] = 12, page[3 * px + 1] = 12, page[3 * px + 2] = uint8_t(c.levels[k] - 24);
                else
                    for (int ch = 0; ch < 3; ++ch) page[3 * px + ch] = uint8_t(c.levels[k]);
            }
        Preset(7, 77, 8, 88);
        EXPECT_EQ(crop(page.data(), 300, 300, 300, uint16_t(8 * c.channels), 30), 1);
        EXPECT_EQ(Bounds(), c.bounds) << c.what;
    }
    /* A row one short of a mean of 37 is dark: its mean is truncated. */
    std::vector<uint8_t> page(300 * 300, 0);
    for (int i = 0; i < 300; ++i)
        page[size_t(100) * 300 + i] = page[size_t(150) * 300 + i] = page[size_t(250) * 300 + i] = 37;
    page[size_t(100) * 300 + 7] = 36;
    Preset(7, 77, 8, 88);
    crop(page.data(), 300, 300, 300, 8, 30);
    EXPECT_EQ(Bounds(), (std::vector<int64_t>{150, 250, 8, 88}));
}

TEST(Crop, ColourColumnsSumTheirChannels) {
    /* Every channel 13: rows average 13 (dark), columns sum to 39 (bright). */
    std::vector<uint8_t> page(300 * 300 * 3, 13);
    Preset(7, 77, 8, 88);
    crop(page.data(), 300, 300, 300, 24, 30);
    EXPECT_EQ(Bounds(), (std::vector<int64_t>{7, 77, 0, 290}));
}

TEST(Crop, OneBrightRowIsWidenedToThePage) {
    std::vector<uint8_t> page(300 * 300, 10);
    for (int x = 0; x < 300; ++x) page[100 * 300 + x] = 200;
    Preset(7, 77, 5, 5);
    crop(page.data(), 300, 300, 300, 8, 30);
    EXPECT_EQ(Bounds(), (std::vector<int64_t>{0, 299, 5, 5}));
}

TEST(Crop, RowPointerFormSumsAndOtherModes) {
    std::vector<uint8_t> page(100 * 90, 0);
    page[size_t(30) * 100 + 7] = 40; /* a sampled row (every third) with a sum of 40 */
    std::vector<uint8_t*> rows(90);
    for (int y = 0; y < 90; ++y) rows[size_t(y)] = &page[size_t(y) * 100];
    Preset(1, 2, 3, 4);
    EXPECT_EQ(crop2D(rows.data(), 100, 90, 300, 8, 30), 1);
    EXPECT_EQ(Bounds()[0], 0); /* one row found: widened */
    EXPECT_EQ(Bounds()[1], 89);
    Preset(1, 2, 3, 4);
    EXPECT_EQ(crop2D(rows.data(), 100, 90, 300, 24, 30), 1);
    EXPECT_EQ(Bounds(), (std::vector<int64_t>{1, 2, 3, 4}));
    SetAllocationFailure(1);
    EXPECT_EQ(crop(page.data(), 100, 90, 300, 8, 30), 2);
    SetAllocationFailure(0);
    EXPECT_EQ(Bounds(), (std::vector<int64_t>{1, 2, 3, 4}));
}

TEST(FindGround, LevelsTailAndPeakWidth) {
    uint64_t height = 0;
    uint8_t spread = 77;
    std::vector<uint8_t> bright(50 * 40, 90);
    bright.back() = 200;
    EXPECT_EQ(find_ground(bright.data(), 50, 40, 8, &height, &spread), 200);
    EXPECT_EQ(height, 40u);
    EXPECT_EQ(spread, 77);

    std::vector<uint8_t> white(50 * 40, 255);
    EXPECT_EQ(find_ground(white.data(), 50, 40, 8, &height, &spread), 255);
    white.back() = 20;
    EXPECT_EQ(find_ground(white.data(), 50, 40, 8, &height, &spread), -1);

    std::vector<uint8_t> tiny(9, 100);
    EXPECT_EQ(find_ground(tiny.data(), 3, 3, 8, &height, &spread), -1);

    /* 20 rows of 10 at 150 whose last 14 bytes are 50: the walk back from
     * the last row's first byte steps over 5 dark bytes, so 14 rows remain. */
    std::vector<uint8_t> tail(200, 150);
    for (int i = 186; i < 200; ++i) tail[size_t(i)] = 50;
    EXPECT_EQ(find_ground(tail.data(), 10, 20, 8, &height, &spread), 150);
    EXPECT_EQ(height, 14u);
    EXPECT_EQ(spread, 0); /* one level */

    /* A peak at 120 with levels 111..129 present: nine steps out, width 27. */
    std::vector<uint8_t> ramp(19 * 10, 120);
    for (int i = 0; i < 19; ++i) ramp[size_t(i)] = uint8_t(111 + i);
    EXPECT_EQ(find_ground(ramp.data(), 19, 10, 8, &height, &spread), 120);
    EXPECT_EQ(spread, 27);

    std::vector<uint8_t> rgb(30 * 30 * 3, 180);
    rgb.back() = 0;
    EXPECT_EQ(find_ground(rgb.data(), 30, 30, 24, &height, &spread), 180);
}

TEST(FindGround, RoundToInt) {
    EXPECT_EQ(RoundToInt(2.5), 3);
    EXPECT_EQ(RoundToInt(2.49), 2);
    EXPECT_EQ(RoundToInt(-1.5), -1);
    EXPECT_EQ(RoundToInt(-0.4), 0);
}

TEST(Setters, StartValuesAndStores) {
    EXPECT_EQ(BPState().backgroundValue, 255);
    EXPECT_DOUBLE_EQ(BPState().defThreshold, 0.01);
    BackgroundColor(30);
    EXPECT_EQ(BPState().backgroundValue, 30);
    ChangeThreshold(0.02);
    EXPECT_DOUBLE_EQ(BPState().defThreshold, 0.02);
    DoG4Processing(123456);
    EXPECT_EQ(BPState().backgroundValue, 30);
}

/* A gray page of paper 220 with a block of strokes at a place. */
std::vector<uint8_t> StrokePage(int w, int h, pagegen::Rect text) {
    pagegen::Canvas c(w, h, 220, 3);
    c.Paper({0, 0, w, h}, 220, 0.0);
    c.Paragraph(text, 30, 3);
    return c.Gray();
}

QuadrantArgs Args(const std::vector<uint8_t>& page, int w, int h, int mode) {
    return QuadrantArgs{page.data(), uint64_t(w), uint64_t(h), 220, 190, 57, mode, 1, 30, 135, 0.01,
                        128,         128,         16384,       2,   0,   int64_t(h - 1), 0, int64_t(w - 1), 0};
}

TEST(QuadrantCount, EachQuadrantFindsItsOwnContent) {
    const int w = 1000, h = 1200;
    /* Content for cordMode 1..4, clear of the central cross (column 372, row
     * 536) that the first quadrant's count samples. */
    const pagegen::Rect places[4] = {{560, 700, 300, 300}, {80, 700, 250, 300}, {80, 150, 250, 300},
                                     {560, 150, 300, 300}};
    for (int q = 1; q <= 4; ++q) {
        const auto page = StrokePage(w, h, places[q - 1]);
        int answers[4] = {-1, -1, -1, -1};
        for (int mode = 1; mode <= 4; ++mode) {
            answers[mode - 1] = GrayCountTransitionNumber(Args(page, w, h, mode));
            if (answers[mode - 1] != 1) break;
        }
        for (int mode = 1; mode < q; ++mode) EXPECT_EQ(answers[mode - 1], 1) << "content in " << q;
        EXPECT_EQ(answers[q - 1], 0) << "content in " << q;
        QuadrantArgs release = Args(page, w, h, q);
        release.release = 1;
        EXPECT_EQ(GrayCountTransitionNumber(release), 1);
        EXPECT_EQ(BPState().grayRows, nullptr);
    }
    /* An empty page: all four answer 1, and the last releases the table. */
    const auto empty = StrokePage(w, h, {0, 0, 0, 0});
    for (int mode = 1; mode <= 4; ++mode) EXPECT_EQ(GrayCountTransitionNumber(Args(empty, w, h, mode)), 1);
    EXPECT_EQ(BPState().grayRows, nullptr);
    /* No share of transitions needed: the first examined block answers 0. */
    QuadrantArgs any = Args(empty, w, h, 1);
    any.background = -1; /* the band [0, 49]: the paper lies outside it */
    any.line = 0;
    EXPECT_EQ(GrayCountTransitionNumber(any), 0);
    any.release = 1;
    GrayCountTransitionNumber(any);
}

TEST(QuadrantCount, ColourPagesAndMemory) {
    const int w = 800, h = 900;
    pagegen::Canvas c(w, h, 220, 5);
    c.Paper({0, 0, w, h}, 220, 0.0);
    c.Paragraph({300, 520, 200, 250}, 30, 3, 30);
    const auto rgb = c.rgb();
    QuadrantArgs a{rgb.data(), uint64_t(w), uint64_t(h), 220, 137, 70, 1, 1, 30, 135, 0.01,
                   128,        128,         16384,       2,   0,   int64_t(h - 1), 0, int64_t(w - 1), 0};
    EXPECT_EQ(ColorCountTransitionNumber(a), 0);
    a.release = 1;
    ColorCountTransitionNumber(a);
    a.release = 0;
    SetAllocationFailure(1);
    EXPECT_EQ(ColorCountTransitionNumber(a), 2);
    SetAllocationFailure(0);
}

std::string Log(const vexo_test::TempDir& dir) { return vexo_test::ReadFile(dir.file("DebugLog.Log")); }

TEST(QuadrantCount, AQuadrantWithoutUsableAreaLogsItsLevelTimeAndEnd) {
    /* 200 x 100 with blocks of 128: the usable height 100 - 128 is not
     * positive, so no level runs, in the first quadrant as in an unknown
     * one; the end of the levels is still logged each time. */
    vexo_test::TempDir dir;
    DebugVarInitilize(9, dir.path().c_str());
    const auto page = StrokePage(200, 100, {0, 0, 0, 0});
    auto count = [&](const std::string& text) {
        const std::string log = Log(dir);
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    for (int mode : {1, 7}) EXPECT_EQ(GrayCountTransitionNumber(Args(page, 200, 100, mode)), 1) << mode;
    EXPECT_EQ(count("[BPCountTransitionNumber:599] Time="), 2);
    EXPECT_EQ(count("[BPCountTransitionNumber:606] GrayCountTransitionNumber out(Blank page)"), 2);
    QuadrantArgs release = Args(page, 200, 100, 1);
    release.release = 1;
    GrayCountTransitionNumber(release);
    SetDebugWord(0);
}

TEST(ContentTests, ConstantsAndSampleLines) {
    vexo_test::TempDir dir;
    DebugVarInitilize(9, dir.path().c_str());
    pagegen::Canvas c(600, 700, 230, 2);
    c.Paper({0, 0, 600, 700}, 230, 0.0);
    const auto rgb = c.rgb();
    const auto g = c.Gray();
    struct {
        uint32_t res;
        double gamma, user;
        const char* line;
        const char* userDefine;
    } cases[] = {
        {350, 0.999, 0.5, "line=0.010000  line2=0.050000", "user_define=1.000000"},
        {351, 0.999, 0.25, "line=0.007000  line2=0.020000", "user_define=3.000000"},
        {599, 1.0, 0.5, "line=0.007000  line2=0.020000", "user_define=1.000000"},
        {600, 1.0, 0.0, "line=0.010000  line2=0.050000", "user_define=300.000000"},
    };
    for (auto& k : cases) {
        vexo_test::WriteFile(dir.file("DebugLog.Log"), "");
        EXPECT_EQ(color(rgb.data(), 600, 700, k.res, 24, k.user, k.gamma, 30, 128, 128, 16384, 0.01), 1);
        const std::string log = Log(dir);
        EXPECT_NE(log.find(k.line), std::string::npos) << k.res << "\n" << log.substr(0, 2000);
        EXPECT_NE(log.find(k.userDefine), std::string::npos) << k.res;
    }
    vexo_test::WriteFile(dir.file("DebugLog.Log"), "");
    EXPECT_EQ(gray(g.data(), 600, 700, 600, 8, 0.5, 0.999, 30, 128, 128, 16384, 0.01), 1);
    EXPECT_NE(Log(dir).find("line=0.004000  line2=0.007000"), std::string::npos);
    EXPECT_NE(Log(dir).find("Gray result is blank page."), std::string::npos);
    SetDebugWord(0);
}

TEST(ContentTests, TextInTheBottomStripIsFoundByTheStrips) {
    vexo_test::TempDir dir;
    DebugVarInitilize(9, dir.path().c_str());
    BackgroundColor(255);
    const int w = 1000, h = 1200;
    /* The bottom strip lies 30 rows above the end: rows 1042..1169. */
    const auto page = StrokePage(w, h, {100, 1060, 250, 80});
    Preset(0, h - 1, 0, w - 1);
    EXPECT_EQ(gray(page.data(), w, h, 300, 8, 0.5, 1.0, 30, 128, 128, 16384, 0.01), 0);
    EXPECT_NE(Log(dir).find("base_left(R): j_str="), std::string::npos);
    EXPECT_EQ(BPState().grayRows, nullptr);
    SetDebugWord(0);
}

TEST(BlockStatistics, WhitePagesAndBusyPages) {
    struct {
        int w, h;
        bool noise;
        int expected;
    } cases[] = {{1200, 1600, false, 1}, {400, 300, false, 1}, {800, 600, false, 1},
                 {400, 300, true, 0},    {800, 600, true, 0},  {1200, 1600, true, 0}};
    for (auto& c : cases) {
        std::vector<uint8_t> page(size_t(c.w) * c.h, 230);
        if (c.noise) {
            const auto bits = pagegen::Noise(c.w, c.h, 0.3, 7);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    if (!bits.White(x, y)) page[size_t(y) * c.w + x] = 20;
        }
        int64_t w = c.w, h = c.h;
        EXPECT_EQ(statistics(page.data(), &w, &h, 300, 8), c.expected) << c.w << "x" << c.h << " noise " << c.noise;
    }
    std::vector<uint8_t> page(100 * 100, 200);
    int64_t w = 100, h = 100;
    SetAllocationFailure(2);
    EXPECT_EQ(statistics(page.data(), &w, &h, 300, 8), 2);
    SetAllocationFailure(0);
}

}  // namespace
