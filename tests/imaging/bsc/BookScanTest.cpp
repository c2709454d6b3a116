/* The book-scan correction on rendered spreads: the binding line, the
 * shadow removal against Leptonica's background normalisation, the pass-
 * through of a page without a gutter, the statuses and the dewarping. */
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "bsc/BSCBookScanCorrection.h"
#include "bsc/BSCInternal.h"
#include "BookPages.h"
#include "core/ImvaMemory.h"

namespace {

using corrpages::BookPage;
using corrpages::BookSpec;
using corrpages::RenderBookSpread;

/* The gray result of Leptonica's background normalisation with its usual
 * parameters. */
std::vector<uint8_t> LeptonicaNorm(const BookPage& page) {
    PIX* pix = pixCreate(page.width, page.height, 8);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) pixSetPixel(pix, x, y, page.pixels[size_t(y) * page.width + x]);
    PIX* out = pixBackgroundNorm(pix, nullptr, nullptr, 10, 15, 60, 40, 200, 2, 1);
    std::vector<uint8_t> r(size_t(page.width) * page.height);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            l_uint32 v = 0;
            pixGetPixel(out, x, y, &v);
            r[size_t(y) * page.width + x] = uint8_t(v);
        }
    pixDestroy(&pix);
    pixDestroy(&out);
    return r;
}

int Correct(BookPage& page, int mode, int resolution, int process, uint8_t** dest, int32_t* w, int32_t* h) {
    return imva::BookScanCorrectionMain(page.pixels.data(), page.width, page.height, mode, mode, resolution, process,
                                        dest, w, h);
}

/* The line's position across the gutter at the middle of the image. */
double LineAtMiddle(const imva::BSCLine& l, int width, int height) {
    if (l.bySteep) return (-double(l.iB) * (height / 2) - l.iC) / l.iA;
    return (-double(l.iA) * (width / 2) - l.iC) / l.iB;
}

TEST(BookScanBindingLine, FoundForVerticalAndHorizontalGutters) {
    struct Case {
        bool vertical;
        double gutter;
        int channels;
    } cases[] = {{true, 0.5, 1}, {true, 0.36, 1}, {false, 0.5, 1}, {false, 0.62, 1}, {true, 0.55, 3}};
    for (const Case& c : cases) {
        BookSpec spec;
        spec.width = 600, spec.height = 780, spec.verticalGutter = c.vertical, spec.gutter = c.gutter;
        spec.channels = c.channels;
        const BookPage page = RenderBookSpread(spec);
        std::vector<uint8_t> gray(size_t(page.width) * page.height);
        for (size_t i = 0; i < gray.size(); ++i) gray[i] = page.pixels[i * c.channels];
        imva::BSCLine line{};
        ASSERT_EQ(imva::BSCDetectBindingLine(gray.data(), page.width, page.height, &line), 0) << c.gutter;
        EXPECT_EQ(line.bySteep, c.vertical ? 1 : 0);
        EXPECT_NEAR(LineAtMiddle(line, page.width, page.height), page.gutter, 3.0) << c.vertical << c.gutter;
    }
}

/* Dark dots on white, one on each column sample (x = 2k): sample 0 and one
 * partner at row 50, every other sample 2 rows above or below it. Only the
 * pair of sample 0 and its partner gives the row-50 line that passes within
 * 3 pixels of all 128 samples; a pair without sample 0 misses the dots on
 * one side of it. */
TEST(BookScanBindingLine, ThePairsOfTheFirstSampleAreSearchedToo) {
    for (int partner : {1, 64, 127}) {
        const int width = 256, height = 256;
        std::vector<uint8_t> work(size_t(width) * height, 255);
        for (int k = 0; k < 128; ++k) {
            const int y = k == 0 || k == partner ? 50 : (k % 2 ? 52 : 48);
            work[size_t(y) * width + 2 * k] = 100;
        }
        imva::BSCLine line{};
        ASSERT_EQ(imva::BSCDetectBindingLine(work.data(), width, height, &line), 0) << partner;
        EXPECT_EQ(line.bySteep, 0) << partner;
        ASSERT_NE(line.iB, 0) << partner;
        for (int x : {0, 128, 255}) EXPECT_EQ((-int64_t(line.iA) * x - line.iC) / line.iB, 50) << partner << " " << x;
    }
}

TEST(BookScanBindingLine, NarrowAndTinyPages) {
    /* Below 17 pixels no sample has a place to look. */
    BookSpec tiny;
    tiny.width = 16, tiny.height = 16;
    const BookPage page = RenderBookSpread(tiny);
    imva::BSCLine line{};
    EXPECT_EQ(imva::BSCDetectBindingLine(page.pixels.data(), 16, 16, &line), -1);
    /* Below 128 pixels several samples share a column (or row): a pair of
     * them makes no line (it would divide by zero), the others still find
     * the gutter. */
    for (auto [w, h, vertical] : {std::tuple{60, 700, false}, std::tuple{700, 50, true}}) {
        BookSpec spec;
        spec.width = w, spec.height = h, spec.verticalGutter = vertical;
        const BookPage narrow = RenderBookSpread(spec);
        ASSERT_EQ(imva::BSCDetectBindingLine(narrow.pixels.data(), w, h, &line), 0) << w;
        EXPECT_EQ(line.bySteep, vertical ? 1 : 0);
        EXPECT_NEAR(LineAtMiddle(line, w, h), narrow.gutter, 3.0) << w;
    }
}

/* A black work image on which only chosen "darkest" samples (k = 2 mod 3)
 * find a point: across columns on the row 102 and across rows on the
 * column 102 (neither a sample's own line), so the horizontal and the
 * vertical candidate have exactly as many votes as points were put. Below
 * 8 votes each there is no line; a tie goes to the vertical one. */
TEST(BookScanBindingLine, EightVotesMakeALineAndTiesGoDown) {
    const struct {
        int across, down;
        int status;
        uint8_t vertical;
    } cases[] = {{7, 7, -1, 0}, {8, 8, 0, 1}, {8, 7, 0, 0}, {7, 8, 0, 1}, {9, 8, 0, 0}};
    const int32_t w = 200, h = 200;
    for (const auto& c : cases) {
        std::vector<uint8_t> work(size_t(w) * h, 0);
        for (int i = 0; i < c.across; ++i) work[size_t(102) * w + ((3 * i + 2) * w >> 7)] = 100;
        for (int i = 0; i < c.down; ++i) work[size_t((3 * i + 2) * h >> 7) * w + 102] = 100;
        imva::BSCLine line{};
        ASSERT_EQ(imva::BSCDetectBindingLine(work.data(), w, h, &line), c.status) << c.across << " " << c.down;
        if (c.status != 0) continue;
        EXPECT_EQ(line.bySteep, c.vertical) << c.across << " " << c.down;
        EXPECT_EQ(LineAtMiddle(line, w, h), 102.0) << c.across << " " << c.down;
    }
}

TEST(BookScanBindingLine, EdgeMapAgainstOpenCvSobel) {
    BookSpec spec;
    spec.width = 300, spec.height = 360;
    const BookPage page = RenderBookSpread(spec);
    imva::BSCLine line{};
    ASSERT_EQ(imva::BSCDetectBindingLine(page.pixels.data(), 300, 360, &line), 0);
    std::vector<uint8_t> edges(300 * 360, 0);
    imva::BSCBuildEdgeMap(page.pixels.data(), 300, 360, line, edges.data());
    cv::Mat src(360, 300, CV_8U, const_cast<uint8_t*>(page.pixels.data())), gx, gy;
    cv::Sobel(src, gx, CV_16S, 1, 0, 3);
    cv::Sobel(src, gy, CV_16S, 0, 1, 3);
    int64_t edgePixels = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 300; ++x) {
            const int64_t t = ((70 * page.pixels[y * 300 + x]) >> 8) + 10;
            const int64_t a = gx.at<int16_t>(y, x), b = gy.at<int16_t>(y, x);
            const bool inside = x > 0 && y > 0 && x < 299 && y < 359;
            const bool want = inside && a * a + b * b > 2 * t * t;
            ASSERT_EQ((edges[y * 300 + x] & imva::kBSCEdge) != 0, want) << x << "," << y;
            edgePixels += want;
            /* The far page lies beyond the line. */
            const double lx = (-double(line.iB) * y - line.iC) / line.iA;
            if (x > lx + 1) ASSERT_TRUE(edges[y * 300 + x] & imva::kBSCFarPage);
            if (x < lx - 1) ASSERT_FALSE(edges[y * 300 + x] & imva::kBSCFarPage);
        }
    EXPECT_GT(edgePixels, 1000);
}

TEST(BookScan, ShadowRemovalEvensThePaperBetterThanLeptonica) {
    struct Case {
        bool vertical;
        int channels, resolution;
    } cases[] = {{true, 1, 100}, {false, 1, 100}, {true, 3, 300}};
    for (const Case& c : cases) {
        BookSpec spec;
        spec.verticalGutter = c.vertical, spec.channels = c.channels;
        spec.width = c.resolution == 100 ? 850 : 900, spec.height = c.resolution == 100 ? 1100 : 1200;
        BookPage page = RenderBookSpread(spec);
        /* The binding line keeps gain 1, so a band of a few work pixels
         * around it is no paper. */
        const int margin = 4 * c.resolution / 100;
        const double before = corrpages::PaperStdDev(page, page.pixels.data(), c.channels, margin);
        BookPage gray = page;
        if (c.channels == 3) {
            gray.channels = 1;
            gray.pixels.resize(size_t(page.width) * page.height);
            for (size_t i = 0; i < gray.pixels.size(); ++i)
                gray.pixels[i] = uint8_t((10 * page.pixels[3 * i] + 19 * page.pixels[3 * i + 1] +
                                          3 * page.pixels[3 * i + 2]) >> 5);
        }
        const auto lept = LeptonicaNorm(gray);
        const double leptStd = corrpages::PaperStdDev(page, lept.data(), 1, margin);
        uint8_t* out = nullptr;
        int32_t w = 0, h = 0;
        ASSERT_EQ(Correct(page, c.channels == 1 ? 2 : 4, c.resolution, imva::kBSCShadowRemoval, &out, &w, &h), 0);
        EXPECT_EQ(w, page.width);
        EXPECT_EQ(h, page.height);
        const double after = corrpages::PaperStdDev(page, out, c.channels, margin);
        EXPECT_LT(after, before / 8) << c.vertical << c.resolution;
        EXPECT_LT(after, leptStd) << c.vertical << c.resolution;
        imva::FreeMemoryBlock(out);
    }
}

TEST(BookScan, InPlaceMatchesSeparateDestination) {
    BookSpec spec;
    spec.width = 500, spec.height = 640, spec.channels = 3;
    BookPage page = RenderBookSpread(spec);
    std::vector<uint8_t> separate(page.pixels.size());
    uint8_t* dest = separate.data();
    int32_t w = 0, h = 0;
    ASSERT_EQ(Correct(page, 4, 100, 1, &dest, &w, &h), 0);
    EXPECT_EQ(dest, separate.data());
    dest = page.pixels.data();
    ASSERT_EQ(Correct(page, 4, 100, 1, &dest, &w, &h), 0);
    EXPECT_EQ(dest, page.pixels.data());
    EXPECT_EQ(page.pixels, separate);
}

TEST(BookScan, PageWithoutGutterPassesThrough) {
    /* 16 x 16 pixels give no sample a place to look: no binding line. */
    BookSpec spec;
    spec.width = 16, spec.height = 16, spec.channels = 3;
    BookPage page = RenderBookSpread(spec);
    const std::vector<uint8_t> original = page.pixels;
    int32_t w = 0, h = 0;
    uint8_t* dest = page.pixels.data();
    ASSERT_EQ(Correct(page, 4, 100, 3, &dest, &w, &h), 0);
    EXPECT_EQ(page.pixels, original);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    /* Into another mode: the converter's layout, pad byte first for 16. */
    uint8_t* out = nullptr;
    ASSERT_EQ(imva::BookScanCorrectionMain(page.pixels.data(), 16, 16, 4, 16, 100, 1, &out, &w, &h), 0);
    ASSERT_NE(out, nullptr);
    for (size_t i = 0; i < 16 * 16; ++i) {
        EXPECT_EQ(out[4 * i], 0);
        EXPECT_EQ(0, std::memcmp(out + 4 * i + 1, original.data() + 3 * i, 3));
    }
    imva::FreeMemoryBlock(out);
    out = nullptr;
    EXPECT_EQ(imva::BookScanCorrectionMain(page.pixels.data(), 16, 16, 2, 4, 100, 1, &out, &w, &h), -4003);
    EXPECT_EQ(out, nullptr);
}

TEST(BookScan, BlankSheetKeepsItsPaper) {
    /* On an even sheet the darkest-pixel samples all stop at the first
     * row and column they look at, which makes a line at x = 8; the
     * correction then leaves the paper within two levels of where it was. */
    BookSpec spec;
    spec.width = 300, spec.height = 400, spec.blank = true, spec.noise = 0;
    BookPage page = RenderBookSpread(spec);
    imva::BSCLine line{};
    ASSERT_EQ(imva::BSCDetectBindingLine(page.pixels.data(), 300, 400, &line), 0);
    EXPECT_EQ(line.bySteep, 1);
    EXPECT_NEAR(LineAtMiddle(line, 300, 400), 8, 0.5);
    const std::vector<uint8_t> original = page.pixels;
    uint8_t* dest = page.pixels.data();
    int32_t w = 0, h = 0;
    ASSERT_EQ(Correct(page, 2, 100, 1, &dest, &w, &h), 0);
    for (size_t i = 0; i < original.size(); ++i) ASSERT_LE(std::abs(page.pixels[i] - original[i]), 2) << i;
}

TEST(BookScan, StatusesOfTheEntryChecks) {
    BookSpec spec;
    spec.width = 400, spec.height = 520;
    BookPage page = RenderBookSpread(spec);
    struct Case {
        int src, dst, process;
        bool inPlace;
        int status;
    } cases[] = {
        {2, 2, 0, false, -4003},  /* no processing asked */
        {3, 2, 1, false, -4003},  /* no such source mode */
        {2, 5, 1, false, -4003},  /* no such destination mode */
        {2, 4, 1, false, -4003},  /* gray cannot become colour */
        {2, 4, 2, false, -4003},  /* nor for the dewarping alone */
        {2, 2, 1, false, 0},
    };
    for (const Case& c : cases) {
        uint8_t* out = nullptr;
        int32_t w = -1, h = -1;
        EXPECT_EQ(imva::BookScanCorrectionMain(page.pixels.data(), page.width, page.height, c.src, c.dst, 100,
                                               c.process, &out, &w, &h),
                  c.status)
            << c.src << " " << c.dst << " " << c.process;
        imva::FreeMemoryBlock(out);
    }
    /* In place a change of pixel size would run past the page. */
    BookSpec colour = spec;
    colour.channels = 3;
    BookPage rgb = RenderBookSpread(colour);
    uint8_t* dest = rgb.pixels.data();
    int32_t w = 0, h = 0;
    EXPECT_EQ(imva::BookScanCorrectionMain(rgb.pixels.data(), rgb.width, rgb.height, 4, 8, 100, 1, &dest, &w, &h),
              -4003);
}

TEST(BookScanShading, WorkedValues) {
    /* Gray 255 under gain 800 gives 199; (250, 100, 50) under 1100 steps
     * down to 1044 and gives (254, 101, 50). */
    uint8_t gray[2] = {255, 255};
    const int32_t grayGains[2] = {800, 1300};
    imva::BSCApplyShading(gray, 2, 1, 2, grayGains);
    EXPECT_EQ(gray[0], 199);
    EXPECT_EQ(gray[1], 255);
    uint8_t rgbx[8] = {250, 100, 50, 77, 10, 20, 30, 99};
    const int32_t gains[2] = {1100, 2048};
    imva::BSCApplyShading(rgbx, 2, 1, 8, gains);
    const uint8_t want[8] = {254, 101, 50, 77, 20, 40, 60, 99};
    EXPECT_EQ(0, std::memcmp(rgbx, want, 8));
    uint8_t xrgb[4] = {5, 250, 100, 50};
    imva::BSCApplyShading(xrgb, 1, 1, 16, gains);
    EXPECT_EQ(xrgb[0], 5);
    EXPECT_EQ(xrgb[1], 254);
}

TEST(BookScanShading, HistogramPeaksAndSmoothing) {
    int32_t h[256] = {};
    for (int i = 200; i <= 204; ++i) h[i] = 50; /* the highest peak, flat */
    h[100] = 20;
    int32_t peaks[128], highest = -1;
    ASSERT_EQ(imva::BSCFindHistogramPeaks(h, peaks, &highest), 2);
    EXPECT_EQ(peaks[0], 100);
    EXPECT_EQ(peaks[1], 202);
    EXPECT_EQ(highest, 200);
    /* A peak still rising at 255 ends there. */
    int32_t rising[256] = {};
    rising[255] = 9;
    ASSERT_EQ(imva::BSCFindHistogramPeaks(rising, peaks, &highest), 1);
    EXPECT_EQ(peaks[0], 255);
    EXPECT_EQ(highest, 255);
    int32_t s[256] = {};
    s[0] = 30, s[1] = 3, s[128] = 40, s[255] = 9;
    imva::BSCSmoothHistogram(s, 1);
    EXPECT_EQ(s[0], (2 * 30 + 3) / 3);
    EXPECT_EQ(s[1], (30 + 2 * 3 + 0) >> 2);
    EXPECT_EQ(s[127], 10);
    EXPECT_EQ(s[128], 20);
    EXPECT_EQ(s[255], (0 + 2 * 9) / 3);
}

TEST(BookScanShading, SmallRegionsKeepTheirPixels) {
    /* A page cut by edges into regions below 1/64 of its area gets no gain. */
    const int w = 64, hgt = 64;
    std::vector<uint8_t> work(w * hgt, 180);
    std::vector<uint8_t> scratch(w * hgt, 0);
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x)
            if (x % 7 == 0 || y % 7 == 0) scratch[y * w + x] = imva::kBSCEdge;
    imva::BSCLine line{};
    imva::ImvaLineThroughPoints(32, 0, 32, 63, &line);
    line.bySteep = 1;
    int32_t* gains = nullptr;
    ASSERT_EQ(imva::BSCEstimateShading(work.data(), w, hgt, scratch.data(), line, &gains), 0);
    for (int i = 0; i < w * hgt; ++i) ASSERT_EQ(gains[i], 1024) << i;
    imva::FreeMemoryBlock(gains);
}

/* One region on a 128 x 32 work image (1/64 of it is 64 pixels) that is
 * edges everywhere else: a run of n pixels of gray v in row 10. The region
 * takes its own gain when it holds at least 64 pixels and its paper level
 * (v) is above 64; else its pixels are gaps and take the 1024 of the frame
 * and the binding line around them. */
TEST(BookScanShading, RegionSizeAndPaperLevelOnEachSideOfTheirLimits) {
    const struct {
        int n, v;
        int32_t gain;
    } cases[] = {{64, 180, 180 * 1024 / 181}, {63, 180, 1024}, {80, 65, 65 * 1024 / 66}, {80, 64, 1024}};
    const int w = 128, hgt = 32;
    for (const auto& c : cases) {
        std::vector<uint8_t> work(w * hgt, uint8_t(c.v)), scratch(w * hgt, imva::kBSCEdge);
        for (int x = 5; x < 5 + c.n; ++x) scratch[10 * w + x] = 0;
        imva::BSCLine line{};
        imva::ImvaLineThroughPoints(100, 0, 100, hgt - 1, &line);
        line.bySteep = 1;
        int32_t* gains = nullptr;
        ASSERT_EQ(imva::BSCEstimateShading(work.data(), w, hgt, scratch.data(), line, &gains), 0);
        EXPECT_EQ(gains[10 * w + 20], c.gain) << c.n << " " << c.v;
        imva::FreeMemoryBlock(gains);
    }
}

TEST(BookScan, AllocationFailuresEndCleanly) {
    BookSpec spec;
    spec.width = 300, spec.height = 390, spec.channels = 3, spec.angle[0] = 2;
    BookPage page = RenderBookSpread(spec);
    int n = 1;
    for (; n < 400; ++n) {
        uint8_t* out = nullptr;
        int32_t w = 0, h = 0;
        imva::SetAllocationFailure(uint64_t(n));
        const int status = Correct(page, 4, 150, 3, &out, &w, &h);
        const bool hit = imva::AllocationsCounted() >= uint64_t(n);
        imva::SetAllocationFailure(0);
        if (!hit) {
            EXPECT_EQ(status, 0);
            imva::FreeMemoryBlock(out);
            break;
        }
        /* The page angles fall back to 0 when their histograms fail. */
        EXPECT_TRUE(status == -4001 || (status == 0 && out != nullptr)) << n << " " << status;
        imva::FreeMemoryBlock(out);
    }
    EXPECT_GT(n, 5);
    EXPECT_LT(n, 400);
}

}  // namespace
