/* The background pipeline on small gray and colour pages: which pixels its
 * foreground mask keeps and what the flattened paper becomes. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bgp/BGP.h"

namespace {

struct Page {
    int32_t width, height, dpi;
    std::vector<uint8_t> px;
    uint8_t& at(int x, int y) { return px[size_t(y) * width + x]; }
};

BGPParam Param(int32_t performance, uint8_t threshold) {
    BGPParam p;
    std::memset(&p, 0, sizeof p);
    p.PerformanceMode = performance;
    p.byThreshold = threshold;
    p.RegionSize100In2 = 100;
    p.byForegroundSensitivity = 10;
    p.byBackgroundSensitivity = 10;
    return p;
}

std::vector<uint8_t> Process(const BGPParam& p, const Page& page, int32_t* result) {
    std::vector<uint8_t> out(page.px.size(), 0);
    *result = imva::ImvaBGPBackgroundProcessing(&p, page.px.data(), out.data(), 8, 1, 0, page.width, page.height,
                                                page.width, page.width, page.dpi, page.dpi);
    return out;
}

/* Vertical lines of 120, one pixel wide and 7 apart, on paper of 230 at
 * 300 dpi; the threshold mask (performance mode 1, threshold 128) marks
 * only the lines as foreground. The mask is grown by one pixel before the
 * snap, so the paper beside each line keeps its own level while paper away
 * from the lines is flattened to the background colour. */
TEST(BackgroundPipeline, PaperBesideTheForegroundIsKeptAsTheMaskGrowsByOnePixel) {
    Page page{600, 600, 300, std::vector<uint8_t>(600 * 600, 230)};
    for (int x = 100; x < 500; x += 7)
        for (int y = 100; y < 500; ++y) page.at(x, y) = 120;
    int32_t r = 0;
    const std::vector<uint8_t> out = Process(Param(1, 128), page, &r);
    ASSERT_EQ(r, 1);
    auto at = [&](int x, int y) { return int(out[size_t(y) * 600 + x]); };
    const int flat = at(50, 300);
    EXPECT_NE(flat, 230);
    for (auto [x, y] : {std::pair{50, 50}, std::pair{550, 300}, std::pair{300, 550}, std::pair{300, 40}})
        EXPECT_EQ(at(x, y), flat) << x << "," << y;
    for (int x = 100; x < 500; x += 7)
        for (int y = 110; y < 490; y += 19) {
            EXPECT_EQ(at(x, y), 120) << x << "," << y;
            EXPECT_EQ(at(x - 1, y), 230) << x - 1 << "," << y;
            EXPECT_EQ(at(x + 1, y), 230) << x + 1 << "," << y;
        }
}

/* In mode 1 only a remove-all value of 2 removes everything; any other
 * non-zero value snaps every background colour to the padding colour, as 1
 * does. */
TEST(BackgroundPipeline, ARemoveAllValueOtherThanTwoSnapsAsOneDoes) {
    Page page{600, 600, 300, std::vector<uint8_t>(600 * 600, 230)};
    for (int x = 100; x < 500; x += 7)
        for (int y = 100; y < 500; ++y) page.at(x, y) = 120;
    std::vector<uint8_t> outs[2];
    const int32_t values[2] = {1, 3};
    for (int k = 0; k < 2; ++k) {
        BGPParam p = Param(1, 128);
        p.Mode = 1, p.DoRemoveAll = values[k], p.FillR = p.FillG = p.FillB = 250;
        int32_t r = 0;
        outs[k] = Process(p, page, &r);
        ASSERT_EQ(r, 1) << values[k];
    }
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_EQ(outs[1][size_t(50) * 600 + 50], 250);
}

/* The snap decides a pixel by the working image of 150 dpi: at 300 dpi
 * working pixel i is the 3 x 3 mean around page pixel 2i (columns 2i - 1 ..
 * 2i + 1), and page columns 2i - 1 and 2i look at working pixel i. A column
 * of 140 (paper to the threshold, too far from the paper to snap) spoils
 * the working pixels that cover it: at x = 310 only pixel 155, read by
 * columns 309 and 310, so 309 keeps its 230 while 311 is flattened; at
 * x = 301 pixels 150 and 151, read by 299 .. 302, so 298 and 303 are
 * flattened. A working image of another resolution pairs the columns
 * differently. */
TEST(BackgroundPipeline, PaperColumnsArePairedByTheWorkingImageOf150Dpi) {
    Page page{600, 600, 300, std::vector<uint8_t>(600 * 600, 230)};
    for (int y = 100; y < 500; ++y) {
        page.at(301, y) = page.at(310, y) = 140;
        page.at(451, y) = page.at(460, y) = 200;
    }
    int32_t r = 0;
    const std::vector<uint8_t> out = Process(Param(1, 128), page, &r);
    ASSERT_EQ(r, 1);
    const int flat = int(out[size_t(50) * 600 + 50]);
    ASSERT_NE(flat, 230);
    const struct {
        int x, level;
    } kCases[] = {{297, flat}, {298, flat}, {299, 230}, {300, 230}, {301, 140}, {302, 230}, {303, flat},
                  {308, flat}, {309, 230}, {310, 140}, {311, flat}, {312, flat}};
    for (int y : {260, 300, 340})
        for (const auto& c : kCases) EXPECT_EQ(int(out[size_t(y) * 600 + c.x]), c.level) << c.x << "," << y;
}

/* Performance mode 2 takes its threshold from the page's histogram at
 * 100 dpi, where a peak needs an area of 2000 sample pixels (0.2 of 100 x
 * 100). A 1-inch page: 5000 pixels of paper 230 (peeled first, not a
 * threshold peak), then n pixels of 220 and ink spread evenly over 0..47
 * for the rest (too thin a bin to form a peak). After the paper is peeled
 * the 220 peak, its side towards the paper cut, keeps about 2000 of its n:
 * with n = 3160 it stays just under 2000 (above 1960) and the default
 * threshold 225 makes the gray
 * foreground, kept as it is; with n = 3200 it is a peak, its foot 211
 * becomes the threshold and the gray is flattened with the paper. */
TEST(BackgroundPipeline, TheHistogramThresholdNeedsAPeakOf2000SamplePixels) {
    const struct {
        int n;
        bool peak;
    } kCases[] = {{3160, false}, {3200, true}};
    for (const auto& c : kCases) {
        Page page{100, 100, 100, std::vector<uint8_t>(100 * 100, 230)};
        for (int i = 5000; i < 10000; ++i) page.px[size_t(i)] = uint8_t(i < 5000 + c.n ? 220 : (i - 5000 - c.n) % 48);
        BGPParam p = Param(2, 225);
        p.RegionSize100In2 = 50;
        int32_t r = 0;
        const std::vector<uint8_t> out = Process(p, page, &r);
        ASSERT_EQ(r, 1) << c.n;
        for (int i : {5000 + c.n / 3, 5000 + c.n / 2, 5000 + 2 * c.n / 3}) {
            if (c.peak)
                EXPECT_EQ(int(out[size_t(i)]), 241) << c.n << ": pixel " << i;
            else
                EXPECT_EQ(int(out[size_t(i)]), 220) << c.n << ": pixel " << i;
        }
    }
}

/* On a colour page the snap accepts a pixel whose C1/C2 ratio lies within
 * t = (17 - seed) / 3 + 6 of its colour's; the seed, 12 at background
 * sensitivity 10, is lowered by 4 when the page's background is a single
 * group over 90 % of it (t = 9), and kept with two groups (t = 7). Paper
 * (236, 226, 206) at 150 dpi, 600 x 450, the right half (200, 215, 236) on
 * the two-group page; 6 x 6 patches of the paper with red lowered by d,
 * d = 1 .. 36, in the inner part of the left half. The patches of d = 14
 * and 15 lie past 7 and within 9 of the paper's ratio: their centres are
 * flattened with one group only. */
TEST(BackgroundPipeline, ASingleBackgroundGroupWidensTheColourRatioTolerance) {
    const int W = 600, H = 450;
    auto patch = [](int d) { return std::pair{135 + ((d - 1) % 6) * 25, 135 + ((d - 1) / 6) * 30}; };
    const struct {
        bool twoGroups;
        int d;
        bool flattened;
    } kCases[] = {{false, 13, true}, {false, 14, true},  {false, 15, true},  {false, 16, false},
                  {true, 13, true},  {true, 14, false}, {true, 15, false}, {true, 16, false}};
    for (bool two : {false, true}) {
        std::vector<uint8_t> px(size_t(W) * H * 3), out(px.size());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                static const uint8_t kPaper[3] = {236, 226, 206}, kOther[3] = {200, 215, 236};
                std::memcpy(&px[(size_t(y) * W + x) * 3], two && x >= 300 ? kOther : kPaper, 3);
            }
        for (int d = 1; d <= 36; ++d) {
            const auto [cx, cy] = patch(d);
            for (int y = cy; y < cy + 6; ++y)
                for (int x = cx; x < cx + 6; ++x) px[(size_t(y) * W + x) * 3] = uint8_t(236 - d);
        }
        const BGPParam p = Param(0, 0);
        const int32_t r = imva::ImvaBGPBackgroundProcessing(&p, px.data(), out.data(), 8, 3, 0, W, H, W * 3, W * 3,
                                                            150, 150);
        ASSERT_EQ(r, 1) << two;
        const uint8_t* flat = &out[(size_t(50) * W + 150) * 3];
        ASSERT_FALSE(flat[0] == 236 && flat[1] == 226 && flat[2] == 206) << "the paper must be flattened";
        for (const auto& c : kCases) {
            if (c.twoGroups != two) continue;
            const auto [cx, cy] = patch(c.d);
            const uint8_t* o = &out[(size_t(cy + 3) * W + cx + 3) * 3];
            const int want[3] = {c.flattened ? flat[0] : 236 - c.d, c.flattened ? flat[1] : 226,
                                 c.flattened ? flat[2] : 206};
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(int(o[k]), want[k]) << (two ? "two groups" : "one group") << ", d = " << c.d << ", channel "
                                              << k;
        }
    }
}

/* The histogram threshold takes a peak only inside the call's limits: its
 * place P below 224 (256 with colour correction) and from 48 on, its foot
 * from 56 on with colour correction. A flat level v peaks at P = v + 1 (the
 * bin past a symmetric top), its foot lies 10 below P. A 1-inch page at
 * 100 dpi: 7000 pixels of v, the rest spread thinly over 120 other levels.
 * A peak taken gives the threshold v - 9 and the level is flattened as
 * background; none leaves the default 255 and the level, foreground, is
 * kept. With colour correction v = 64 has its foot at 55, v = 65 at 56. */
TEST(BackgroundPipeline, TheHistogramThresholdTakesPeaksInsideItsLimits) {
    const struct {
        int colourCorrection, v;
        bool taken;
    } kCases[] = {{0, 46, false}, {0, 47, true}, {0, 222, true}, {0, 223, false},
                  {1, 64, false}, {1, 65, true},  {1, 223, true}, {1, 254, true}};
    for (const auto& c : kCases) {
        Page page{100, 100, 100, std::vector<uint8_t>(100 * 100, uint8_t(c.v))};
        for (int i = 7000; i < 10000; ++i) page.px[size_t(i)] = uint8_t((c.v < 128 ? 120 : 0) + i % 120);
        BGPParam p = Param(2, 255);
        p.HasColorCorrection = c.colourCorrection;
        p.RegionSize100In2 = 50;
        int32_t r = 0;
        const std::vector<uint8_t> out = Process(p, page, &r);
        ASSERT_EQ(r, 1) << c.v;
        for (int i : {3030, 5050, 6000}) {
            if (c.taken)
                EXPECT_NE(int(out[size_t(i)]), c.v) << "cc " << c.colourCorrection << ", v " << c.v << ": pixel " << i;
            else
                EXPECT_EQ(int(out[size_t(i)]), c.v) << "cc " << c.colourCorrection << ", v " << c.v << ": pixel " << i;
        }
    }
}

/* A 100-dpi page of the given width (100 lines): runs of levels in raster
 * order from the first pixel, the rest spread over 130 .. 249 (at most 34
 * pixels a level on the pages below, under the peak search's floor of 50). */
Page RunsPage(int width, const std::vector<std::pair<int, int>>& runs) {
    Page page{width, 100, 100, std::vector<uint8_t>(size_t(width) * 100)};
    size_t i = 0;
    for (auto [level, n] : runs)
        for (int k = 0; k < n; ++k) page.px[i++] = uint8_t(level);
    for (; i < page.px.size(); ++i) page.px[i] = uint8_t(130 + i % 120);
    return page;
}

/* Runs the histogram threshold (performance mode 2, default 255) on the
 * page: with no peak taken every pixel is foreground and the page comes out
 * unchanged; a peak taken flattens the rows [y0, y1) of `level` as
 * background. */
void ExpectThresholdTaken(const Page& page, int colourCorrection, int level, int y0, int y1, bool taken,
                          const char* what) {
    BGPParam p = Param(2, 255);
    p.HasColorCorrection = colourCorrection;
    p.RegionSize100In2 = 50;
    int32_t r = 0;
    const std::vector<uint8_t> out = Process(p, page, &r);
    ASSERT_EQ(r, 1) << what;
    if (!taken) {
        EXPECT_TRUE(out == page.px) << what << ": the page must come out unchanged";
        return;
    }
    for (int y = y0; y < y1; y += 3)
        for (int x = 10; x < page.width - 10; x += 17) {
            ASSERT_EQ(int(page.px[size_t(y) * page.width + x]), level) << what;
            EXPECT_NE(int(out[size_t(y) * page.width + x]), level) << what << ": pixel " << x << "," << y;
        }
}

/* With colour correction the peak itself must lie from 64 on, whatever its
 * foot. A 2 x 1 inch page: 9000 pixels of b - 12 (rows 0 .. 44), then 7000
 * of b (rows 45 .. 79). The lower level is peeled first (P = b - 11, below
 * any limit); its removal cuts the upper peak's lower side, which then
 * reaches only 4 bins below its place P = b + 1: the foot b - 3 passes the
 * foot limit 56 on every row, so only the peak's place decides. */
TEST(BackgroundPipeline, WithColourCorrectionThePeakLiesFrom64On) {
    const struct {
        int b, P, foot;
        bool taken;
    } kCases[] = {{62, 63, 59, false}, {63, 64, 60, true}, {64, 65, 61, true}};
    for (const auto& c : kCases) {
        const std::string what = "b " + std::to_string(c.b) + ", P " + std::to_string(c.P) + ", foot " +
                                 std::to_string(c.foot);
        ExpectThresholdTaken(RunsPage(200, {{c.b - 12, 9000}, {c.b, 7000}}), 1, c.b, 50, 78, c.taken, what.c_str());
    }
}

/* Without colour correction the foot must lie from 32 on, with the peak
 * from 48 on. A 1-inch page: 6000 pixels of v (rows 0 .. 59), then a ramp
 * of the 26 levels v - 26 .. v - 1 with 55, 58, .. 130 pixels. The peak lies
 * at P = v and reaches 25 bins down the ramp: v = 56 has its foot at 31,
 * v = 57 at 32. */
TEST(BackgroundPipeline, WithoutColourCorrectionTheFootLiesFrom32On) {
    const struct {
        int v, foot;
        bool taken;
    } kCases[] = {{56, 31, false}, {57, 32, true}};
    for (const auto& c : kCases) {
        std::vector<std::pair<int, int>> runs{{c.v, 6000}};
        for (int k = 0; k < 26; ++k) runs.push_back({c.v - 26 + k, 55 + 3 * k});
        const std::string what = "v " + std::to_string(c.v) + ", foot " + std::to_string(c.foot);
        ExpectThresholdTaken(RunsPage(100, runs), 0, c.v, 5, 58, c.taken, what.c_str());
    }
}

/* Every luminance, black too, enters the threshold's histogram. A 2 x 1 inch
 * page: 9000 pixels of 0 (a dark backing), 6000 of paper 200, 3000 of 100.
 * The black raises bin 0, where the paper peak's lower valley lies, so the
 * paper's reach below runs about 800 bins and its foot far below 0: no peak
 * is taken and the page comes out unchanged. Were black left out, the
 * paper's foot would lie at 80 and the paper would be flattened. */
TEST(BackgroundPipeline, BlackPixelsEnterTheThresholdHistogram) {
    ExpectThresholdTaken(RunsPage(200, {{0, 9000}, {200, 6000}, {100, 3000}}), 0, 200, 46, 74, false, "black");
    ExpectThresholdTaken(RunsPage(200, {{0, 9000}, {200, 6000}, {100, 3000}}), 1, 200, 46, 74, false, "black, cc");
}

}  // namespace
