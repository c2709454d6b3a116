/* Colour detection through both entries: the image-level entry's refusals
 * and size cases as one table, the colours of labelled pages at 50 and 100
 * dpi against the label areas, gray pages, the crop-deskew engine's calls,
 * the region-of-interest mask, thread counts and out-of-memory exits. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bgp/BGP.h"
#include "FormPages.h"
#include "core/ImvaMemory.h"

namespace {

// One flat colour and the part of the page it covers, as a fraction from 0 to 1. The detector
// reports whole percents, so Score multiplies the fraction by 100 before comparing.
struct Area {
    uint8_t rgb[3];
    double share;
};

/* A 200-dpi page of flat colour bands with scanner noise, each band's share
 * of the page known: paper, a tinted field, red, green and blue ink, text. */
struct Bands {
    int w = 1700, h = 2200, dpi = 200;
    std::vector<uint8_t> rgb;
    std::vector<Area> areas;
};
// Paints the bands from top to bottom over the full width, from a fixed seed, so repeated calls in
// one build give the same page. At 2200 rows the bands start at rows 0, 1100, 1496, 1716, 1914 and
// 2090; the mask tests sample rows chosen from these positions.
Bands MakeBands(bool gray, int w = 1700, int h = 2200) {
    Bands b;
    b.w = w, b.h = h;
    const Area spec[] = {{{245, 238, 215}, 0.50}, {{222, 235, 246}, 0.18}, {{205, 30, 40}, 0.10},
                         {{55, 190, 75}, 0.09},   {{60, 95, 225}, 0.08},   {{25, 25, 30}, 0.05}};
    b.rgb.resize(size_t(b.w) * b.h * 3);
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 1.5);
    int y0 = 0;
    for (size_t a = 0; a < std::size(spec); ++a) {
        Area area = spec[a];
        if (gray) {
            // One level for each entry of spec, so a new band needs a level here too. They fall
            // from light to dark in band order, and neighbours stay at least 35 apart.
            static const uint8_t levels[] = {235, 195, 150, 105, 60, 25};
            area.rgb[0] = area.rgb[1] = area.rgb[2] = levels[a];
        }
        // The last band takes whatever rows rounding leaves over, so the page is filled to its
        // end. At 420 rows the first five take 210, 76, 42, 38 and 34, and the text gets the
        // remaining 20.
        const int y1 = a + 1 == std::size(spec) ? b.h : y0 + int(std::lround(area.share * b.h));
        // Stores the share really painted, not the nominal one: 76 of 420 rows is 18.1%, not 18%.
        // Score measures against this value.
        area.share = double(y1 - y0) / b.h;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < b.w; ++x) {
                // One draw is added to all three channels of a pixel, so the noise moves lightness
                // and a gray page keeps R = G = B. The cast truncates, which puts a band's mean
                // about half a level below its nominal colour.
                const double n = noise(rng);
                for (int c = 0; c < 3; ++c)
                    b.rgb[(size_t(y) * b.w + x) * 3 + c] = uint8_t(std::clamp(area.rgb[c] + n, 0.0, 255.0));
            }
        b.areas.push_back(area);
        y0 = y1;
    }
    return b;
}

// Takes the first of the three channels, which loses nothing only on a page made with gray set,
// where all three are equal.
std::vector<uint8_t> ToGray(const Bands& b) {
    std::vector<uint8_t> g(size_t(b.w) * b.h);
    for (size_t i = 0; i < g.size(); ++i) g[i] = b.rgb[3 * i];
    return g;
}

// Starts from values the tests do not expect back from a normal call, so an output the entry
// leaves unwritten shows up as 99 or -1 and cannot pass for a zero.
struct Detected {
    int64_t result = 99, status = 99, count = -1;
    std::vector<BGPColorInfo> colours;
};

// Calls the image-level entry with the page's resolution the same in both directions, no region
// mask and the remaining options at 0. The list holds at least one entry even for maxCount 0, so
// its pointer is usable.
Detected Detect(const uint8_t* page, int bpp, int w, int h, int64_t bpl, int dpi, int detectDpi, int maxCount = 16,
                int mode = 0, int seq = 1) {
    Detected d;
    d.colours.assign(size_t(std::max(maxCount, 1)), BGPColorInfo{});
    // Overwrites the zeroed entries with a byte pattern, so a field that reads 0 afterwards was
    // written by the entry.
    std::memset(d.colours.data(), 0x5a, sizeof(BGPColorInfo) * d.colours.size());
    d.result = imva::bgpColorDetection(&d.count, maxCount, d.colours.data(), page, bpp, seq, w, h, bpl, dpi, dpi, 0,
                                       detectDpi, mode, 0, 0, 0, 0, 0, 0, nullptr, 0, &d.status);
    return d;
}

// Matches each reported colour to its nearest band and checks colour and share. Equal counts
// together with no band taken twice make the match one to one, so no band can be missed.
void Score(const Bands& b, const Detected& d, int detectDpi, bool gray) {
    // A failed ASSERT leaves Score only, and the calling test goes on to its next resolution. The
    // count has to be confirmed before the loops below use it as an index limit.
    ASSERT_EQ(d.result, 0);
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.count, int64_t(b.areas.size())) << detectDpi;
    for (int64_t i = 1; i < d.count; ++i)
        EXPECT_GE(int64_t(d.colours[i - 1].lRegionSizeRatio), int64_t(d.colours[i].lRegionSizeRatio)) << "sorted by share";
    std::vector<bool> taken(b.areas.size(), false);
    for (int64_t i = 0; i < d.count; ++i) {
        const BGPColorInfo& c = d.colours[size_t(i)];
        size_t best = 0;
        int bestErr = 1 << 30;
        for (size_t a = 0; a < b.areas.size(); ++a) {
            int err = 0;
            // The distance is the largest channel difference: (243,236,213) is 2 from the paper
            // (245,238,215) but 33 from the tinted field (222,235,246).
            for (int k = 0; k < 3; ++k) err = std::max(err, std::abs(int(c.RGB[k]) - b.areas[a].rgb[k]));
            if (err < bestErr) bestErr = err, best = a;
        }
        EXPECT_FALSE(taken[best]) << "two colours for one area";
        taken[best] = true;
        const double shareErr = std::fabs(double(c.lRegionSizeRatio) - 100.0 * b.areas[best].share);
        std::printf("[ measure ] %s %3d dpi colour %lld (%3d,%3d,%3d) share %2lld%%: channel error %d, share error %.1f\n",
                    gray ? "gray " : "colour", detectDpi, (long long)i, c.RGB[0], c.RGB[1], c.RGB[2],
                    (long long)c.lRegionSizeRatio, bestErr, shareErr);
        // The two closest bands, paper and tinted field, are 31 apart, and the closest gray levels
        // 35. A colour within 12 of one band therefore cannot also be within 12 of another.
        EXPECT_LE(bestErr, 12) << i;
        EXPECT_LE(shareErr, 3.0) << i;
        if (gray) {
            EXPECT_EQ(c.RGB[0], c.RGB[1]);
            EXPECT_EQ(c.RGB[1], c.RGB[2]);
        }
    }
}

TEST(ColourDetection, ListsTheBandsColoursByShareAt50And100Dpi) {
    const Bands b = MakeBands(false);
    for (int dr : {50, 100}) {
        const Detected d = Detect(b.rgb.data(), 24, b.w, b.h, int64_t(b.w) * 3, b.dpi, dr);
        Score(b, d, dr, false);
    }
}

TEST(ColourDetection, GrayPageGivesNeutralColours) {
    const Bands b = MakeBands(true);
    const std::vector<uint8_t> g = ToGray(b);
    for (int dr : {50, 100}) {
        const Detected d = Detect(g.data(), 8, b.w, b.h, b.w, b.dpi, dr);
        Score(b, d, dr, true);
    }
}

TEST(ColourDetection, FormPaperComesFirstInEveryLayout) {
    pagegen::FormSpec spec;
    spec.width = 1700, spec.height = 2200, spec.dpi = 200, spec.paper = pagegen::PaperKind::Cream;
    const pagegen::Form form = pagegen::MakeForm(spec);
    const pagegen::FormColours fc = pagegen::ColoursOf(spec);
    // The expected share is counted from the form's own labels, in percent, so it follows the
    // generated layout instead of a fixed figure.
    const double paperShare = 100.0 * double(form.Count(pagegen::Label::Paper)) / double(form.label.size());
    // Pairs each packing with the channel order number the entry expects for it; a change to one
    // side needs the other changed too.
    const struct {
        pagegen::FormLayout layout;
        int seq;
    } layouts[] = {{pagegen::FormLayout::Rgb24, 1}, {pagegen::FormLayout::Bgr24, 3},
                   {pagegen::FormLayout::Rgbx32, 2}, {pagegen::FormLayout::Xrgb32, 5}};
    for (const auto& l : layouts) {
        const auto p = pagegen::PackForm(form, l.layout, 5);
        const Detected d = Detect(p.data.data(), p.bitsPerPixel, p.width, p.height, p.bytesPerLine, 200, 50, 16, 0,
                                  l.seq);
        ASSERT_EQ(d.result, 0) << int(l.layout);
        ASSERT_GE(d.count, 1);
        // The expected colour is the same for all four packings, so the answer has to come back in
        // R, G, B order whatever the order in memory.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(d.colours[0].RGB[k], fc.paper[k], 6) << int(l.layout) << " " << k;
        /* At 50 dpi the ruling and the text strokes blend into the paper
         * around them, so the paper's share is measured, not matched. */
        EXPECT_GE(double(d.colours[0].lRegionSizeRatio), paperShare - 25.0) << int(l.layout);
        if (l.seq == 1)
            std::printf("[ measure ] form paper share %lld%% (labels %.1f%%), %lld colours\n",
                        (long long)d.colours[0].lRegionSizeRatio, paperShare, (long long)d.count);
    }
}

/* Status and size cases of the image-level entry, one table. */
TEST(ColourDetection, StatusAndSizeCases) {
    // Both pages are one flat gray, so an accepted call finds exactly one colour. At 200 dpi the
    // first is 2 inches square and the second 0.75 inch wide.
    std::vector<uint8_t> page(size_t(400) * 400 * 3, 200), narrow(size_t(150) * 2000 * 3, 200);
    // The last three fields are the expected return value, status and colour count. Rows vary a
    // valid 400 x 400 call, mostly in one argument; a narrow page returns 0 with status -1024, and
    // a maxCount of 0 succeeds even without a page.
    struct Case {
        const char* what;
        const uint8_t* src;
        int bpp, w, h, seq;
        int64_t bpl, maxCount, detectDpi, mode, perf;
        int erosion;
        bool status;
        int64_t result, st, count;
    };
    const uint8_t* P = page.data();
    const Case cases[] = {
        {"MaxColorCount 0, no page", nullptr, 24, 400, 400, 0, 1200, 0, 50, 0, 0, 0, true, 0, 0, 0},
        {"MaxColorCount 40", P, 24, 400, 400, 0, 1200, 40, 50, 0, 0, 0, true, 0, 0, 1},
        {"under one inch", narrow.data(), 24, 150, 2000, 0, 450, 16, 50, 0, 0, 0, true, 0, -1024, 0},
        {"DetectResolution 30", P, 24, 400, 400, 0, 1200, 16, 30, 0, 0, 0, true, -4003, -1007, 0},
        {"DetectResolution 50", P, 24, 400, 400, 0, 1200, 16, 50, 0, 0, 0, true, 0, 0, 1},
        {"channel order 6", P, 24, 400, 400, 6, 1200, 16, 50, 0, 0, 0, true, -4002, -1006, 0},
        {"channel order 5 on 24 bits", P, 24, 400, 400, 5, 1200, 16, 50, 0, 0, 0, true, -4002, -1014, 0},
        {"16 bits a pixel", P, 16, 400, 400, 0, 1200, 16, 50, 0, 0, 0, true, -4002, -1006, 0},
        {"short line", P, 24, 400, 400, 0, 1199, 16, 50, 0, 0, 0, true, -4003, -1007, 0},
        {"mode 6", P, 24, 400, 400, 0, 1200, 16, 50, 6, 0, 0, true, -4003, -1007, 0},
        {"performance mode 3", P, 24, 400, 400, 0, 1200, 16, 50, 0, 3, 0, true, -4003, -1007, 0},
        {"negative erosion", P, 24, 400, 400, 0, 1200, 16, 50, 0, 0, -1, true, -4003, -1007, 0},
        {"no page", nullptr, 24, 400, 400, 0, 1200, 16, 50, 0, 0, 0, true, -4003, -1013, 0},
        {"no status pointer", P, 24, 400, 400, 0, 1200, 16, 50, 0, 0, 0, false, -4003, 99, 0},
    };
    for (const Case& c : cases) {
        std::vector<BGPColorInfo> list(size_t(std::max<int64_t>(c.maxCount, 1)));
        std::memset(list.data(), 0x5a, sizeof(BGPColorInfo) * list.size());
        // Every row expects a count of 0 or 1, so the -1 preset proves that refused calls write
        // the count as well. Without a status pointer st keeps its 99, which that row expects.
        int64_t count = -1, st = 99;
        const int64_t r = imva::bgpColorDetection(&count, c.maxCount, list.data(), c.src, c.bpp, c.seq, c.w, c.h, c.bpl,
                                                  200, 200, 0, c.detectDpi, c.mode, 0, c.perf, 0, 0, 0, c.erosion,
                                                  nullptr, 0, c.status ? &st : nullptr);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(st, c.st) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
        // With room for 40 and one colour found, entries 1 to 39 must read 0 although they were
        // filled with 0x5a, so the entry clears the unused tail of the list.
        if (c.maxCount == 40) {
            for (size_t i = 1; i < list.size(); ++i) EXPECT_EQ(int64_t(list[i].lRegionSizeRatio), 0) << "entry " << i << " zeroed";
            EXPECT_EQ(int64_t(list[0].lRegionSizeRatio), 100);
        }
    }
}

TEST(ColourDetection, RegionMaskCarriesTheColourNumbers) {
    const Bands b = MakeBands(false);
    // The mask has the page's full size, one byte a pixel, although detection runs at 50 dpi. The
    // preset 7 makes the 0 expected on the paper a value the entry must have written.
    std::vector<uint8_t> roi(size_t(b.w) * b.h, 7);
    std::vector<BGPColorInfo> list(16);
    int64_t count = 0, st = 0;
    /* Foreground only by the fixed threshold 128: the dark inks. */
    const int64_t r = imva::bgpColorDetection(&count, 16, list.data(), b.rgb.data(), 24, 1, b.w, b.h, b.w * 3, 200, 200,
                                              0, 50, 0, 1, 1, 128, 0, 0, 0, roi.data(), b.w, &st);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(st, 0);
    ASSERT_GE(count, 1);
    /* Paper rows are background (0); the text band's inner rows carry a listed number. */
    EXPECT_EQ(roi[size_t(50) * b.w + 50], 0);
    // Row 2170 lies 80 rows below the top of the text band and 30 above the page's end, clear of
    // the edge where a 50-dpi pixel, 4 page rows high, could mix two bands.
    const uint8_t text = roi[size_t(b.h - 30) * b.w + 800];
    bool listed = false;
    for (int64_t i = 0; i < count; ++i) listed |= list[size_t(i)].lIndex == text;
    EXPECT_TRUE(listed) << int(text);
}

/* The crop-deskew engine's two calls: the dark-border search on a 50-dpi
 * strip (mode 3, method 2, smallest area 10, at most 10 colours) and the
 * output stage's document colour (at most 1, a mask flag with or without
 * a mask). */
TEST(ColourDetection, CropDeskewEngineCalls) {
    const Bands b = MakeBands(false);
    // Takes every fourth pixel without averaging, turning the 200-dpi page into a 425 x 550 strip
    // at 50 dpi. Page and detection resolution are then equal in the first call.
    const int sw = b.w / 4, sh = b.h / 4;
    std::vector<uint8_t> strip(size_t(sw) * sh * 3);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            std::memcpy(&strip[(size_t(y) * sw + x) * 3], &b.rgb[(size_t(y * 4) * b.w + x * 4) * 3], 3);
    BGPParam param{};
    param.Mode = 3, param.PerformanceMode = 2, param.RegionSize100In2 = 10;
    BGPColorEntry list[10];
    int32_t count = -1;
    // This entry returns 1 for success, unlike the image-level entry, which returns 0.
    ASSERT_EQ(imva::ImvaBGPColorDetection(&param, &count, 10, list, strip.data(), 8, 3, 1, sw, sh, sw * 3, 50, 50, 50, 0,
                                          nullptr, 0, 0, nullptr, 0),
              1);
    EXPECT_EQ(count, 6);
    EXPECT_NEAR(list[0].RGB[0], 245, 6);
    EXPECT_GE(list[0].lRegionSizeRatio, 45);
    /* One colour under a mask that keeps only the blue band. */
    std::vector<uint8_t> mask(size_t(b.w) * b.h, 0);
    // Must land on the rows MakeBands painted: 0.87 of 2200 is 1914, the sum of 1100, 396, 220 and
    // 198, and the band ends at 2090. At other heights rounding each band separately could give a
    // different row.
    const int blueTop = int(std::lround((0.50 + 0.18 + 0.10 + 0.09) * b.h)), blueEnd = blueTop + int(0.08 * b.h);
    // Leaves out 10 rows at either end, keeping rows 1924 to 2079, so pixels reduced from 200 to
    // 50 dpi under the mask do not reach into the green or text band.
    for (int y = blueTop + 10; y < blueEnd - 10; ++y) std::memset(&mask[size_t(y) * b.w], 255, size_t(b.w));
    BGPColorEntry one[1];
    // Only one colour may be returned. Paper is the largest on the whole page, so getting blue
    // shows that the mask decides which pixels count.
    ASSERT_EQ(imva::ImvaBGPColorDetection(&param, &count, 1, one, b.rgb.data(), 8, 3, 1, b.w, b.h, b.w * 3, 200, 200,
                                          50, 1, mask.data(), b.w, 0, nullptr, 0),
              1);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(one[0].RGB[0], 60, 8);
    EXPECT_NEAR(one[0].RGB[2], 225, 8);
    // The mask flag stays 1 but the pointer is null: the call still succeeds and judges the whole
    // page, so paper comes first again.
    ASSERT_EQ(imva::ImvaBGPColorDetection(&param, &count, 1, one, b.rgb.data(), 8, 3, 1, b.w, b.h, b.w * 3, 200, 200,
                                          50, 1, nullptr, 0, 0, nullptr, 0),
              1);
    EXPECT_NEAR(one[0].RGB[0], 245, 6);
    /* Refusals of the library-level entry. */
    EXPECT_EQ(imva::ImvaBGPColorDetection(&param, &count, 1, one, b.rgb.data(), 8, 3, 1, b.w, b.h, b.w * 3, 200, 200,
                                          49, 0, nullptr, 0, 0, nullptr, 0),
              -2);
    // The page's own 40 dpi is below the 50 dpi asked for, which has its own return value, apart
    // from the -2 for a detection resolution of 49.
    EXPECT_EQ(imva::ImvaBGPColorDetection(&param, &count, 1, one, b.rgb.data(), 8, 3, 1, b.w, b.h, b.w * 3, 40, 40, 50,
                                          0, nullptr, 0, 0, nullptr, 0),
              -4);
    // A mask line one byte shorter than the page width is refused.
    EXPECT_EQ(imva::ImvaBGPColorDetection(&param, &count, 1, one, b.rgb.data(), 8, 3, 1, b.w, b.h, b.w * 3, 200, 200,
                                          50, 1, mask.data(), b.w - 1, 0, nullptr, 0),
              -2);
    // 150 pixels at 200 dpi are 0.75 inch. This entry answers with a positive 2, where the
    // image-level entry returns 0 and puts -1024 in the status.
    EXPECT_EQ(imva::ImvaBGPColorDetection(&param, &count, 1, one, b.rgb.data(), 8, 3, 1, 150, b.h, b.w * 3, 200, 200,
                                          50, 0, nullptr, 0, 0, nullptr, 0),
              2);
}

TEST(ColourDetection, OneAndEightThreadsAgree) {
    const Bands b = MakeBands(false, 850, 1100);
    // Flattens the colour list, the mask and the count into one byte string, so a single
    // comparison covers them all. The list and mask start from fixed values in each run, so bytes
    // the entry leaves alone compare equal.
    auto run = [&](int threads, int perf) {
        omp_set_num_threads(threads);
        std::vector<BGPColorInfo> list(16);
        std::vector<uint8_t> roi(size_t(b.w) * b.h, 1);
        int64_t count = 0, st = 0;
        imva::bgpColorDetection(&count, 16, list.data(), b.rgb.data(), 24, 1, b.w, b.h, b.w * 3, 200, 200, 0, 100, 0, 1,
                                perf, 128, 10, 0, 1, roi.data(), b.w, &st);
        std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(list.data()),
                                   reinterpret_cast<uint8_t*>(list.data() + 16));
        bytes.insert(bytes.end(), roi.begin(), roi.end());
        // The count is at most 16, the list's size, so one byte holds it.
        bytes.push_back(uint8_t(count));
        return bytes;
    };
    for (int perf : {0, 1, 2}) EXPECT_EQ(run(1, perf), run(8, perf)) << perf;
    // The thread count set in run outlasts the lambda, so it is put back to the processor count
    // for the tests that follow.
    omp_set_num_threads(omp_get_num_procs());
}

TEST(ColourDetection, EveryOutOfMemoryExitReportsAndReleases) {
    // 440 x 420 pixels at 200 dpi are just over 2 inches each way, above the one-inch limit, and
    // small enough to repeat the whole detection once for every allocation.
    const Bands b = MakeBands(false, 440, 420);
    omp_set_num_threads(2);
    for (int perf : {0, 1, 2}) {
        std::vector<uint8_t> roi(size_t(b.w) * b.h);
        // Makes allocation number nth fail, one further each round. Counting starts at 1 because 0
        // switches the failure off. If a full run makes 5 allocations, rounds 1 to 5 fail and
        // round 6 succeeds and ends the sweep.
        for (uint64_t nth = 1;; ++nth) {
            std::vector<BGPColorInfo> list(16);
            int64_t count = 0, st = 0;
            // Taken after the test's own buffers exist and before the failure is armed, so a
            // difference after the call is memory the detection kept.
            const uint32_t before = imva::MemoryUsage_Current();
            imva::SetAllocationFailure(nth);
            const int64_t r = imva::bgpColorDetection(&count, 16, list.data(), b.rgb.data(), 24, 1, b.w, b.h, b.w * 3,
                                                      200, 200, 0, 50, 0, 1, perf, 128, 10, 0, 1, roi.data(), b.w, &st);
            const uint64_t used = imva::AllocationsCounted();
            imva::SetAllocationFailure(0);
            EXPECT_EQ(imva::MemoryUsage_Current(), before) << perf << " " << nth;
            // Fewer allocations than nth means the failure was never triggered, so this run must
            // have succeeded.
            if (used < nth) {
                EXPECT_EQ(r, 0);
                EXPECT_GT(nth, 3u) << "the sweep reached several allocations";
                std::printf("[ measure ] %llu allocations\n", (unsigned long long)used);
                break;
            }
            /* The dynamic threshold's own allocations fail as the threshold does. */
            const bool threshold = perf == 0 && r == -4000 && st == -1007;
            // Performance modes 1 and 2 may report only -4001 with status -1012; mode 0 may also
            // report -4000 with -1007.
            EXPECT_TRUE((r == -4001 && st == -1012) || threshold) << perf << " " << nth << ": " << r << "/" << st;
        }
        std::printf("[ measure ] performance mode %d: allocations swept\n", perf);
    }
    omp_set_num_threads(omp_get_num_procs());
}

/* Pages from a seed (the same on every standard library): bands of three to
 * seven flat colours, each either near the one before it or anywhere, some
 * neutral, with noise; or thin stripes of two near-neutral colours of close
 * lightness on a white or black paper. 400 x 500 pixels at 100 dpi. */
struct SeedRandom {
    uint64_t s;
    // A SplitMix64 step. Any draw added, removed or moved in the page makers shifts all later
    // ones, changing the pages and with them the expected strings of the identity test.
    uint64_t Next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included, and b must not be below a: b = a - 1 would divide by zero. Int(-20,
    // 20) takes the remainder by 41, 0 to 40, and adds -20.
    int Int(int a, int b) { return a + int(Next() % uint64_t(b - a + 1)); }
    // Keeps the top 53 bits, which a double holds exactly, giving a value from 0 up to but not
    // including 1.
    double Unit() { return double(Next() >> 11) * 0x1.0p-53; }
    // Approximates a normal distribution. Four uniform values have a summed variance of 4/12, a
    // deviation of 0.577, and 1.732 scales that to 1. The result stays within about 3.46 sigma.
    double Noise(double sigma) { return sigma * 1.732 * (Unit() + Unit() + Unit() + Unit() - 2.0); }
};
constexpr int kSeedW = 400, kSeedH = 500;
uint8_t Clamped(double v) { return uint8_t(std::clamp(v, 0.0, 255.0)); }

std::vector<uint8_t> SeedBands(uint64_t seed) {
    SeedRandom r{seed};
    std::vector<uint8_t> rgb(size_t(kSeedW) * kSeedH * 3);
    const int bands = r.Int(3, 7);
    const double sigma = 0.5 + 7.5 * r.Unit();
    // Values in braces are evaluated from left to right, so these three draws have a fixed order.
    int prev[3] = {r.Int(0, 255), r.Int(0, 255), r.Int(0, 255)};
    for (int b = 0, y0 = 0; b < bands; ++b) {
        int c[3];
        const bool near = r.Int(0, 1);
        for (int k = 0; k < 3; ++k) c[k] = near ? std::clamp(prev[k] + r.Int(-20, 20), 0, 255) : r.Int(0, 255);
        // About one band in three becomes neutral by copying its first channel. This comes after
        // the near or free choice, so a neutral band can still be near the one before it.
        if (r.Int(0, 2) == 0) c[1] = c[2] = c[0];
        // Each band but the last takes 0.4 to 1.6 times an even part. With 3 bands that is 66 to
        // 265 rows, so two can already fill the page; the cap then leaves the later ones empty,
        // though their colours are still drawn.
        const int y1 = b + 1 == bands ? kSeedH : std::min(kSeedH, y0 + int(kSeedH / bands * (0.4 + 1.2 * r.Unit())));
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kSeedW; ++x) {
                const double n = r.Noise(sigma);
                for (int k = 0; k < 3; ++k) rgb[(size_t(y) * kSeedW + x) * 3 + k] = Clamped(c[k] + n);
            }
        std::memcpy(prev, c, sizeof c);
        y0 = y1;
    }
    return rgb;
}

std::vector<uint8_t> SeedStripes(uint64_t seed) {
    SeedRandom r{seed};
    std::vector<uint8_t> rgb(size_t(kSeedW) * kSeedH * 3);
    const double sigma = 0.5 + 3.5 * r.Unit();
    const int lightness = r.Int(50, 200), step = r.Int(3, 45), stripe = r.Int(2, 10);
    int a[3], b[3];
    for (int k = 0; k < 3; ++k)
        a[k] = std::clamp(lightness + r.Int(-12, 12), 0, 255), b[k] = std::clamp(lightness + step + r.Int(-12, 12), 0, 255);
    // top is at most 250 and bottom at least 100 rows below it, so the range passed for bottom
    // stays valid and the striped block is never empty.
    const int paper = r.Int(0, 1) ? 240 : 0, top = r.Int(0, kSeedH / 2), bottom = r.Int(top + 100, kSeedH);
    // White paper comes out slightly yellow at (240,240,230); for black the lower limit keeps the
    // third channel at 0.
    const int around[3] = {paper, paper, std::max(paper - 10, 0)};
    for (int y = 0; y < kSeedH; ++y)
        for (int x = 0; x < kSeedW; ++x) {
            // Stripes are counted from the page's top, not from the block's, so the first may be
            // cut short: with stripe 10 and top 25 it has only the 5 rows 25 to 29.
            const int* c = y >= top && y < bottom ? ((y / stripe) % 2 ? a : b) : around;
            const double n = r.Noise(sigma);
            for (int k = 0; k < 3; ++k) rgb[(size_t(y) * kSeedW + x) * 3 + k] = Clamped(c[k] + n);
        }
    return rgb;
}

/* The identity rule that joins a colour to an earlier colour's group, on
 * pages whose joins come from each of its rarer branches, with the colours
 * of the same pages that stay apart: a join of two bright colours whose
 * ratios differ (bands 509, 831), of colours whose histograms together
 * still form one peak in each chroma channel but more than one in
 * lightness, on a close ratio (132, 412), and of two near-neutral colours
 * of overlapping lightness that touch along thin stripes (stripes 1192).
 * Each colour as "number>group", by share. */
TEST(ColourDetection, TheIdentityRuleJoinsColoursOnEachBranch) {
    const struct {
        bool stripes;
        uint64_t seed;
        // A colour whose number equals its group stands for itself; "4>3" has joined colour 3.
        // Order is by share, so numbers need not rise, as in "4>4 3>2", and may have gaps.
        const char* colours;
    } cases[] = {
        {false, 509, "1>1 2>2 3>3 4>4 7>3"},  {false, 831, "1>1 2>1 3>3 4>4 5>5"},
        {false, 132, "1>1 2>2 4>4 3>2 5>4"},  {false, 412, "1>1 2>2 3>3 4>3 5>3 6>6"},
        {true, 1192, "1>1 2>2 3>3 4>1 5>5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.stripes ? "stripes " : "bands ") << c.seed);
        const std::vector<uint8_t> page = c.stripes ? SeedStripes(c.seed) : SeedBands(c.seed);
        // Page and detection resolution are both 100 dpi, so stripes as thin as 2 rows are not
        // asked to be reduced.
        const Detected d = Detect(page.data(), 24, kSeedW, kSeedH, int64_t(kSeedW) * 3, 100, 100);
        ASSERT_EQ(d.result, 0);
        std::string colours;
        for (int64_t i = 0; i < d.count; ++i)
            colours += (i ? " " : "") + std::to_string(d.colours[size_t(i)].lIndex) + ">" +
                       std::to_string(d.colours[size_t(i)].lColorIndex);
        EXPECT_EQ(colours, c.colours);
    }
}

}  // namespace
