/* The histogram route on pages whose histograms, points and infrared
 * planes are designed, so the levels and verdicts follow by hand. */
#include <gtest/gtest.h>
#include <omp.h>
#include <tiffio.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "BP/BPHistogramRoute.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "PageGenerator.h"
#include "TempDir.h"

namespace {

using namespace imva;

struct Outcome {
    int answer;
    int valley, first, second, margin, numInfo, irThreshold, scale, levelPoints;
};

Outcome Judge(const std::vector<uint8_t>& gray, int w, int h, int res, int bg, double t,
          const std::vector<uint8_t>* ir = nullptr, uint8_t detect = 0) {
    NIDATA ni{};
    ni.InImage.ScanMode = 2;
    ni.InImage.XRes = uint16_t(res);
    ni.OutImage.BlankPageDetect = detect;
    BlankInput in{gray.data(), w, w, h, res, 8, &ni, t, bg, 1, ir ? ir->data() : nullptr, w, h};
    HistogramRoute route(in);
    const int answer = route.Run();
    return {answer,           route.valleyLevel(),  route.firstPeak(), route.secondPeak(),
            route.borderMargin(), route.numInfo(), route.irThreshold(), route.scale(), route.levelPoints()};
}

TEST(HistogramRoute, AUniformPageHasNoUsableLevels) {
    /* One level in 30000 pixels is a spike: repaired to nothing, no peak. */
    const std::vector<uint8_t> page(200 * 150, 128);
    EXPECT_EQ(Judge(page, 200, 150, 200, 255, 50).answer, -4000);
}

TEST(HistogramRoute, AThresholdedPageIsRecognised) {
    std::vector<uint8_t> page(400 * 300, 255);
    for (size_t i = 0; i < page.size(); i += 3) page[i] = 0;
    const Outcome bright = Judge(page, 400, 300, 200, 200, 50);
    EXPECT_EQ(bright.first, 0);
    EXPECT_EQ(bright.second, 255);
    EXPECT_EQ(bright.valley, 250);
    /* With a dark background the valley 20 lies so close to the first level
     * that the two-level column test sets it midway. */
    EXPECT_EQ(Judge(page, 400, 300, 200, 100, 50).valley, 127);
}

TEST(HistogramRoute, ScaleOfTheWorkingImage) {
    const auto noise = pagegen::FromCounts(599, 599, std::vector<int>(256, 599 * 599 / 256 + 1), 4);
    EXPECT_EQ(Judge(noise, 599, 599, 300, 255, 50).scale, 1);
    std::vector<uint8_t> strip(600 * 10, 200);
    EXPECT_EQ(Judge(strip, 600, 10, 300, 255, 50).scale, 6);
}

/* A 0/255 page of 500 x 500 with n dots at column 481 (just outside the
 * 19-pixel margin), each giving exactly one contrast point. */
std::vector<uint8_t> Dots(int n) {
    std::vector<uint8_t> page(500 * 500, 255);
    for (int k = 0; k < n; ++k) page[size_t(100 + 2 * k) * 500 + 481] = 0;
    return page;
}

TEST(HistogramRoute, PointLimitsOfAThresholdedPage) {
    /* Background 100: the two-level fill whitens only the outer rows, and
     * the points are judged by the limits of the threshold t. */
    struct {
        double t;
        int dots, expected;
    } cases[] = {{20, 50, 1}, {20, 51, 0}, {40, 20, 1}, {40, 21, 0}};
    for (auto& c : cases) {
        const Outcome r = Judge(Dots(c.dots), 500, 500, 200, 100, c.t);
        EXPECT_EQ(r.numInfo, c.dots);
        EXPECT_EQ(r.margin, 19);
        EXPECT_EQ(r.answer, c.expected) << "t " << c.t << " dots " << c.dots;
    }
    /* Background 150: no fill, the level image decides: fewer than 21. */
    EXPECT_EQ(Judge(Dots(20), 500, 500, 200, 150, 50).answer, 1);
    EXPECT_EQ(Judge(Dots(21), 500, 500, 200, 150, 50).answer, 0);
}

/* An infrared page of 400 x 300 whose histogram (the first and the last
 * two pixels aside, which the reduction and the count leave out) is given. */
std::vector<uint8_t> Infrared(const std::vector<std::pair<int, int>>& levels) {
    std::vector<uint8_t> ir(400 * 300, 60);
    size_t at = 2;
    for (auto [level, count] : levels)
        for (int k = 0; k < count; ++k) ir[at++] = uint8_t(level);
    return ir;
}

TEST(HistogramRoute, InfraredThreshold) {
    std::vector<uint8_t> page(400 * 300, 220);
    for (size_t i = 0; i < page.size(); i += 7) page[i] = 215;
    const auto nine = Infrared({{128, 9}, {200, 500}});
    EXPECT_EQ(Judge(page, 400, 300, 200, 255, 50, &nine).irThreshold, 128);
    std::vector<std::pair<int, int>> run = {{128, 30}};
    for (int v = 129; v <= 138; ++v) run.push_back({v, 5});
    run.push_back({139, 40});
    const auto ir = Infrared(run);
    EXPECT_EQ(Judge(page, 400, 300, 200, 255, 50, &ir).irThreshold, 138);
    std::vector<std::pair<int, int>> full;
    for (int v = 128; v <= 255; ++v) full.push_back({v, 20});
    const auto all = Infrared(full);
    EXPECT_EQ(Judge(page, 400, 300, 200, 255, 50, &all).irThreshold, 0);
}

TEST(HistogramRoute, InfraredNoneCropped) {
    std::vector<uint8_t> page(400 * 300, 128);
    const std::vector<uint8_t> ir(400 * 300, 40);
    /* No peak above 100 (the uniform level is a repaired spike): no levels. */
    EXPECT_EQ(Judge(page, 400, 300, 200, 255, 50, &ir, 0x80).answer, -4000);
    pagegen::Canvas c(400, 300, 230, 3);
    c.Paper({0, 0, 400, 300}, 230, 3.0);
    const auto paper = c.Gray();
    const Outcome r = Judge(paper, 400, 300, 200, 255, 50, &ir, 0x80);
    EXPECT_EQ(r.margin, 6);
    EXPECT_EQ(r.answer, 1);
}

TEST(HistogramRoute, MemoryShortageReleasesEverything) {
    pagegen::Canvas c(500, 400, 40, 8);
    c.Paper({40, 40, 420, 320}, 230, 2.0);
    c.Paragraph({80, 80, 300, 100}, 16, 2);
    const auto page = c.Gray();
    const auto ir = c.Infrared();
    for (const std::vector<uint8_t>* plane : {static_cast<const std::vector<uint8_t>*>(nullptr), &ir}) {
        bool done = false;
        for (uint64_t n = 1; n < 40 && !done; ++n) {
            SetDebugWord(kDebugMemory);
            const uint32_t before = MemoryUsage_Current();
            SetAllocationFailure(n);
            const int answer = Judge(page, 500, 400, 200, 40, 50, plane).answer;
            const bool failed = AllocationsCounted() >= n;
            SetAllocationFailure(0);
            EXPECT_EQ(MemoryUsage_Current(), before) << "allocation " << n;
            SetDebugWord(0);
            if (failed)
                EXPECT_EQ(answer, -4001) << "allocation " << n;
            else
                done = true;
        }
        EXPECT_TRUE(done);
    }
}


TEST(HistogramRoute, EachWalkerOfTheFillStopsAtThePaperEdge) {
    /* Paper 230 on a dark backing 40, a dark block 60 pixels across on the
     * paper away from the middle row and column (so the mask is a paper
     * outline). The row walkers coming from the right and the column
     * walkers coming from below must stop at the paper's edge: a walker
     * that went on would whiten the block, and its contrast points with it.
     * The block at the bottom right checks the walkers from the left and
     * from above. A last row darker than the backing keeps the backing
     * below the paper (bottom rows at the backing's level are trimmed). */
    const struct {
        int x, y;
    } blocks[] = {{80, 60}, {360, 220}};
    pagegen::Canvas blank(500, 400, 40, 8);
    blank.Paper({40, 40, 420, 260}, 230, 2.0);
    blank.FillRect({0, 399, 500, 1}, 20, 20, 20);
    EXPECT_EQ(Judge(blank.Gray(), 500, 400, 200, 40, 50).numInfo, 0);
    for (const auto& b : blocks) {
        pagegen::Canvas c(500, 400, 40, 8);
        c.Paper({40, 40, 420, 260}, 230, 2.0);
        c.FillRect({b.x, b.y, 60, 60}, 40, 40, 40);
        c.FillRect({0, 399, 500, 1}, 20, 20, 20);
        const Outcome r = Judge(c.Gray(), 500, 400, 200, 40, 50);
        EXPECT_EQ(r.second, 229);
        EXPECT_GE(r.numInfo, 200) << b.x << ", " << b.y;
    }
}

/* Pixel (x, y) of an 8-bit dump, or -1 when it cannot be read. */
int PixelOf(const std::string& path, int x, int y) {
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return -1;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
    const bool ok = uint32_t(x) < w && uint32_t(y) < h && TIFFReadScanline(tif, row.data(), uint32_t(y), 0) == 1;
    TIFFClose(tif);
    return ok ? row[size_t(x)] : -1;
}

TEST(HistogramRoute, ThePaperMaskAndTheLevelMapStopBeforeTheLastPixel) {
    /* A bright last pixel: the histogram leaves it out, so the levels are
     * those of the page without it, and the masks built from the working
     * image leave its byte at 0 where it would be 255 by its level. */
    vexo_test::TempDir dir;
    DebugVarInitilize(kDebugImages, dir.path().c_str());
    pagegen::Canvas filled(500, 400, 40, 8);
    filled.Paper({40, 40, 420, 260}, 230, 2.0);
    filled.FillRect({0, 399, 500, 1}, 20, 20, 20);
    std::vector<uint8_t> paper = filled.Gray();
    paper.back() = 230;
    EXPECT_EQ(Judge(paper, 500, 400, 200, 40, 50).second, 229);
    EXPECT_EQ(PixelOf(dir.file("blank_BW_by_back.tif"), 499, 399), 0) << "paper mask";
    std::vector<uint8_t> dots(500 * 500, 255);
    for (int k = 0; k < 30; ++k) dots[size_t(40 + 13 * k) * 500 + 40 + 11 * k] = 0;
    const Outcome r = Judge(dots, 500, 500, 200, 150, 50);
    EXPECT_GT(r.levelPoints, 0);
    EXPECT_EQ(PixelOf(dir.file("blank_level.tif"), 499, 499), 0) << "level map";
    SetDebugWord(0);
}

TEST(HistogramRoute, TheWorkingImageIsDumpedBeforeAndAfterItsWhitening) {
    /* Infrared pixels 11 to 510 at 200, above the threshold 128: working
     * pixel 14 (215) is white only in the whitened dump. The size lines of
     * the reduction come in their order. */
    vexo_test::TempDir dir;
    DebugVarInitilize(kDebugImages | 1, dir.path().c_str());
    std::vector<uint8_t> page(400 * 300, 220);
    for (size_t i = 0; i < page.size(); i += 7) page[i] = 215;
    const auto ir = Infrared({{128, 9}, {200, 500}});
    EXPECT_EQ(Judge(page, 400, 300, 200, 255, 50, &ir).irThreshold, 128);
    SetDebugWord(0);
    EXPECT_EQ(PixelOf(dir.file("blank_scale.tif"), 14, 0), 215);
    EXPECT_EQ(PixelOf(dir.file("blank_scale_Binary.tif"), 14, 0), 255);
    EXPECT_EQ(PixelOf(dir.file("blank_scale_IR.tif"), 14, 0), 200);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    size_t at = 0;
    for (const char* line :
         {"in , H_dif8= 18\n", "in , UL_new_width1= 400\n", "in , UL_new_height1= 300\n", "in , new_width_IR= 400\n",
          "in , new_height_IR= 300\n", "in , UL_new_width_IR= 400\n", "in , UL_new_height_IR= 300\n",
          "in , new_width2= 400\n", "in , new_height2= 300\n", "in , UL_new_width2= 400\n",
          "in , UL_new_height2= 300\n", "in , new_width3= 400\n", "in , new_height3= 300\n",
          "in , UL_new_width3= 400\n", "in , UL_new_height3= 300\n"}) {
        const size_t next = log.find(line, at);
        EXPECT_NE(next, std::string::npos) << line;
        if (next != std::string::npos) at = next;
    }
}

auto Fields(const Outcome& o) {
    return std::make_tuple(o.answer, o.valley, o.first, o.second, o.margin, o.numInfo, o.irThreshold, o.scale,
                           o.levelPoints);
}

/* Pages whose dark backing is filled white around the paper (the last one
 * stops at the opening: its mask crosses the middle row), of odd sizes,
 * with text and a dark block on the paper away from the middle row and
 * column, judged at 1 and 8 threads: each outcome is the one the
 * single-threaded fill gave (stored). */
TEST(HistogramRoute, FilledPagesGiveTheStoredOutcomesOnOneThreadAndEight) {
    const struct Case {
        int w, h;
        pagegen::Rect paper, text, block;
        Outcome want;
    } cases[] = {
        {500, 400, {40, 40, 420, 260}, {60, 60, 150, 100}, {300, 230, 60, 50}, {0, 124, 19, 229, 19, 3320, -1, 1, 0}},
        {501, 401, {31, 45, 437, 301}, {50, 70, 160, 90}, {300, 260, 41, 37}, {0, 124, 19, 229, 19, 2685, -1, 1, 0}},
        {333, 517, {20, 25, 290, 470}, {30, 40, 120, 180}, {200, 300, 30, 50}, {0, 124, 19, 229, 19, 4741, -1, 1, 0}},
        {577, 211, {15, 12, 545, 187}, {40, 20, 200, 70}, {400, 130, 20, 20}, {0, 33, 19, 39, 19, 3187, -1, 1, 0}},
    };
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        pagegen::Canvas canvas(c.w, c.h, 40, 8);
        canvas.Paper(c.paper, 230, 2.0);
        canvas.Paragraph(c.text, 16, 2);
        canvas.FillRect(c.block, 40, 40, 40);
        canvas.FillRect({0, c.h - 1, c.w, 1}, 20, 20, 20);
        const auto page = canvas.Gray();
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            const Outcome r = Judge(page, c.w, c.h, 200, 40, 50);
            EXPECT_EQ(Fields(r), Fields(c.want)) << c.w << "x" << c.h << ", " << threads << " threads";
        }
    }
    omp_set_num_threads(before);
}

/* Pages judged on their level image, of odd sizes, with few contrast
 * points and with more than the list keeps, at 1 and 8 threads: each
 * outcome is the one the single-threaded verdict gave (stored). */
TEST(HistogramRoute, LevelVerdictsGiveTheStoredOutcomesOnOneThreadAndEight) {
    const struct Case {
        int w, h, dots, bg;
        Outcome want;
    } cases[] = {
        {500, 500, 21, 150, {0, 250, 0, 255, 19, 84, -1, 1, 42}},
        {777, 555, 5000, 150, {0, 250, 0, 255, 7, 1218, -1, 4, 608}},
        {501, 599, 2999, 150, {0, 250, 0, 255, 19, 11788, -1, 1, 5904}},
        {599, 599, 20000, 150, {0, 250, 0, 255, 19, 72586, -1, 1, 36324}},
    };
    const int before = omp_get_max_threads();
    std::mt19937 rng(79);
    for (const Case& c : cases) {
        std::vector<uint8_t> page(size_t(c.w) * c.h, 255);
        for (int k = 0; k < c.dots; ++k) page[size_t(20 + rng() % (c.h - 40)) * c.w + 20 + rng() % (c.w - 40)] = 0;
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            const Outcome r = Judge(page, c.w, c.h, 200, c.bg, 50);
            EXPECT_EQ(Fields(r), Fields(c.want)) << c.w << "x" << c.h << ", " << threads << " threads";
        }
    }
    omp_set_num_threads(before);
}

}  // namespace
