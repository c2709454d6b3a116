/* The PatchCode export's statuses and message codes, and the faults that
 * are mended: short lines, low resolutions, allocation failures. */
#include <gtest/gtest.h>
#include <omp.h>

#include <memory>
#include <string>

#include "bgp/BGP.h"
#include "core/ImvaMemory.h"
#include "pcr/PCR.h"
#include "PcrTestPages.h"

using namespace pcrtest;

namespace {

GrayPage Sheet(int type, int dpi, double width = 3.0, double height = 3.2) {
    SheetSpec s;
    s.pattern = int(kPatterns[type - 1]);
    s.dpi = dpi;
    s.width = width, s.height = height;
    return DrawSheet(s);
}

TEST(PatchCodeExport, ReadingStatusesInTheirOrder) {
    const GrayPage page = Sheet(3, 200);
    const FormattedPage f8 = Format(page, 8);
    const int w = page.width, h = page.height;
    struct Case {
        const char* what;
        NIDATA ni;
        const uint8_t* src;
        long msg, status;
    } cases[] = {
        {"no image", Frame(8, w, h, w, 200, 200), nullptr, -4007, -1018},
        {"16 bits", Frame(16, w / 2, h, w, 200, 200), f8.bytes.data(), -4002, -1006},
        {"width 0", Frame(8, 0, h, w, 200, 200), f8.bytes.data(), -4003, -1007},
        {"height 0", Frame(8, w, 0, w, 200, 200), f8.bytes.data(), -4003, -1007},
        {"line one byte short", Frame(8, w, h, w - 1, 200, 200), f8.bytes.data(), -4003, -1007},
        {"line length 0 reads tight lines", Frame(8, w, h, 0, 200, 200), f8.bytes.data(), 0, -1027},
        {"49 dpi", Frame(8, w, h, w, 49, 200), f8.bytes.data(), -4002, -1014},
        {"50 dpi is read", Frame(8, w, h, w, 50, 50), f8.bytes.data(), 0, 0},
        {"0 dpi reads as 200", Frame(8, w, h, w, 0, 0), f8.bytes.data(), 0, -1027},
        {"100 x 100 at 200 dpi", Frame(8, 100, 100, w, 200, 200), f8.bytes.data(), 0, -1024},
        {"199 rows at 200 dpi", Frame(8, w, 199, w, 200, 200), f8.bytes.data(), 0, -1024},
        {"2.2 inches wide", Frame(8, 440, h, w, 200, 200), f8.bytes.data(), 0, -1024},
        {"2.21 inches wide", Frame(8, 442, h, w, 200, 200), f8.bytes.data(), 0, -1027},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = Read(c.src, c.ni);
        EXPECT_EQ(r.msg, c.msg);
        EXPECT_EQ(r.status, c.status);
    }
    long status = 5;
    EXPECT_EQ(PatchCode(f8.bytes.data(), nullptr, nullptr, nullptr, &status), -4003);
    EXPECT_EQ(status, -1013);
    /* A channel order above 5 cannot come through the export; the wrapper
     * itself refuses it, and a missing status pointer. */
    int32_t st = 9;
    EXPECT_EQ(imva::pcrPatchCodeReader(f8.bytes.data(), 8, 6, w, h, w, 200, 200, &st), -4002);
    EXPECT_EQ(st, -1006);
    EXPECT_EQ(imva::pcrPatchCodeReader(f8.bytes.data(), 8, 0, w, h, w, 200, 200, nullptr), -4003);
    st = 9;
    EXPECT_EQ(imva::pcrPatchCodeReader(nullptr, 8, 0, w, h, w, 200, 200, &st), -4003);
    EXPECT_EQ(st, -1013);
}

TEST(PatchCodeExport, CreateTypeOutsideTheRangeReads) {
    const GrayPage page = Sheet(6, 200);
    const FormattedPage f = Format(page, 8);
    NIDATA ni = Frame(8, page.width, page.height, f.bytesPerLine, 200, 200);
    for (long type : {-1024L, -1035L, 0L}) {
        long t = type, status = 0;
        uint8_t* des = nullptr;
        EXPECT_EQ(PatchCode(f.bytes.data(), &des, &ni, &t, &status), 0);
        EXPECT_EQ(status, -1030);
        EXPECT_EQ(des, nullptr);
    }
}

TEST(PatchCodeExport, TheWindowStartsAtInImageXY) {
    /* The sheet sits at (64, 40) inside a larger buffer of another page. */
    const GrayPage page = Sheet(10, 200);
    const int ox = 64, oy = 40, W = page.width + ox, H = page.height + oy;
    std::vector<uint8_t> big(size_t(W) * H, 0);
    for (int r = 0; r < page.height; ++r)
        memcpy(&big[size_t(r + oy) * W + ox], &page.pixels[size_t(r) * page.width], size_t(page.width));
    NIDATA ni = Frame(8, page.width, page.height, W, 200, 200);
    ni.InImage.x = ox;
    ni.InImage.y = oy;
    EXPECT_EQ(Read(big.data(), ni).status, -1034);
}

TEST(PatchCodeExport, NoReadingOnPagesWithoutASheet) {
    const int dpi = 200, w = 600, h = 640;
    auto blank = std::vector<uint8_t>(size_t(w) * h, 240);
    EXPECT_EQ(Read(blank.data(), Frame(8, w, h, w, dpi, dpi)).status, 0);
    /* Bars of other proportions: four equal narrow bars, four wide ones,
     * one wide among narrow ones, wrong pitch, and text-like lines. */
    auto bars = [&](std::vector<std::pair<double, double>> inches) {
        std::vector<uint8_t> p(size_t(w) * h, 235);
        for (auto [top, height] : inches)
            for (int r = int(top * dpi); r < int((top + height) * dpi); ++r)
                for (int c = 120; c < w - 120; ++c) p[size_t(r) * w + c] = 20;
        return p;
    };
    const double n = 1.0 / 16, wd = 1.0 / 8, pitch = 3.0 / 16;
    const std::vector<std::vector<std::pair<double, double>>> layouts = {
        {{0.8, n}, {0.8 + pitch, n}, {0.8 + 2 * pitch, n}, {0.8 + 3 * pitch, n}},
        {{0.8, wd}, {0.8 + pitch, wd}, {0.8 + 2 * pitch, wd}, {0.8 + 3 * pitch, wd}},
        {{0.8, wd}, {0.8 + pitch, n}, {0.8 + 2 * pitch, n}, {0.8 + 3 * pitch, n}},
        {{0.8, n}, {0.8 + pitch, n}, {0.8 + 2 * pitch, wd}, {0.8 + 3 * pitch, n}},
        {{0.8, wd}, {0.8 + 0.3, n}, {0.8 + 0.6, wd}, {0.8 + 0.9, n}},
        {{0.8, 0.03}, {0.9, 0.03}, {1.0, 0.03}, {1.1, 0.03}, {1.2, 0.03}, {1.3, 0.03}, {1.4, 0.03}},
        {{0.5, 1.5}},
    };
    for (size_t i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE(i);
        const auto p = bars(layouts[i]);
        const ReadResult r = Read(p.data(), Frame(8, w, h, w, dpi, dpi));
        EXPECT_EQ(r.msg, 0);
        EXPECT_EQ(r.status, 0);
    }
}

TEST(PatchCodeExport, TheBackgroundThresholdIsTakenUpTo136) {
    /* On these sheets the background analysis puts the threshold 9 below
     * the paper. Bars of 100 are dark under a threshold of 136; above 136
     * the reader falls back to 80, under which they are light. */
    const struct {
        int paper;
        int32_t threshold;
        long status;
    } cases[] = {{145, 136, -1025}, {146, 137, 0}};
    for (const auto& c : cases) {
        SheetSpec s;
        s.dpi = 200, s.paper = c.paper, s.ink = 100;
        const GrayPage g = DrawSheet(s);
        int32_t found = 0, threshold = 0;
        ASSERT_EQ(imva::ImvaBGPAutoThreshold(g.pixels.data(), 8, 1, 0, g.width, g.height, g.width, 200, 200, 0, 0,
                                             &found, &threshold),
                  1);
        ASSERT_EQ(found, 1);
        ASSERT_EQ(threshold, c.threshold) << "paper " << c.paper;
        EXPECT_EQ(Read(g.pixels.data(), Frame(8, g.width, g.height, g.width, 200, 200)).status, c.status)
            << "paper " << c.paper;
    }
}

TEST(PatchCodeExport, AStripStartsAtAStepOf24) {
    /* Faint bars with sharp edges (Patch 1 at 200 dpi: 25, 25, 12 and 12
     * rows, 38 rows apart) on paper of 145, whose background threshold of
     * 136 makes them dark: a strip finds its first edge, and so the code,
     * only where the bars lie at least 24 levels below the paper. */
    const int w = 600, h = 640;
    for (const auto& [ink, status] : {std::pair{121, -1025L}, std::pair{122, 0L}}) {
        std::vector<uint8_t> page(size_t(w) * h, 145);
        for (const auto& [top, rows] : {std::pair{160, 25}, {198, 25}, {236, 12}, {274, 12}})
            for (int y = top; y < top + rows; ++y)
                for (int x = 100; x < 500; ++x) page[size_t(y) * w + x] = uint8_t(ink);
        int32_t found = 0, threshold = 0;
        ASSERT_EQ(imva::ImvaBGPAutoThreshold(page.data(), 8, 1, 0, w, h, w, 200, 200, 0, 0, &found, &threshold), 1);
        ASSERT_EQ(threshold, 136) << ink;
        EXPECT_EQ(Read(page.data(), Frame(8, w, h, w, 200, 200)).status, status) << ink;
    }
}

TEST(PatchCodeExport, LowVerticalResolutionStaysInsideThePage) {
    /* At 75 dpi down the page the nearest-row step is under one row per
     * sample: the last samples would land one row past the page. The page
     * sits at the very end of its own block, so ASan sees any over-read. */
    for (int bits : {1, 8}) {
        SheetSpec s;
        s.pattern = 12;
        s.dpi = 200;
        s.height = 3.2;
        GrayPage tall = DrawSheet(s);
        /* Squeeze to 75 dpi vertically by nearest row. */
        const int h = tall.height * 75 / 200;
        GrayPage page;
        page.width = tall.width, page.height = h;
        for (int r = 0; r < h; ++r)
            page.pixels.insert(page.pixels.end(), tall.pixels.begin() + size_t(r * 200 / 75) * tall.width,
                               tall.pixels.begin() + size_t(r * 200 / 75 + 1) * tall.width);
        const FormattedPage f = Format(page, bits);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[f.bytes.size()]);
        memcpy(exact.get(), f.bytes.data(), f.bytes.size());
        const ReadResult r = Read(exact.get(), Frame(bits, page.width, h, f.bytesPerLine, 200, 75));
        EXPECT_EQ(r.msg, 0);
        EXPECT_EQ(r.status, -1025);
    }
}

TEST(PatchCodeExport, AllocationFailureIsReportedNotTakenForNoCode) {
    const GrayPage page = Sheet(2, 200);
    const FormattedPage f = Format(page, 1);
    const NIDATA ni = Frame(1, page.width, page.height, f.bytesPerLine, 200, 200);
    imva::SetAllocationFailure(1);
    const ReadResult r = Read(f.bytes.data(), ni);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(r.msg, -4001);
    EXPECT_EQ(r.status, -1012);
    EXPECT_EQ(Read(f.bytes.data(), ni).status, -1026);
}

TEST(PatchCodeExport, EveryAllocationFailingIsReported) {
    /* Every block a reading takes fails in turn, for each depth: the
     * background threshold's work blocks and the run buffers alike. */
    omp_set_num_threads(1);
    const GrayPage page = Sheet(6, 200);
    for (int bits : {1, 8, 24, 32}) {
        const FormattedPage f = Format(page, bits);
        const NIDATA ni = Frame(bits, page.width, page.height, f.bytesPerLine, 200, 200);
        imva::SetAllocationFailure(uint64_t(1) << 40);
        const ReadResult good = Read(f.bytes.data(), ni);
        const uint64_t blocks = imva::AllocationsCounted();
        imva::SetAllocationFailure(0);
        ASSERT_EQ(good.status, TypeNumber(6)) << bits;
        ASSERT_GE(blocks, 1u) << bits;
        if (bits > 1) EXPECT_GE(blocks, 2u) << bits << " bits: the threshold's blocks and the run buffers";
        for (uint64_t k = 1; k <= blocks; ++k) {
            imva::SetAllocationFailure(k);
            const ReadResult r = Read(f.bytes.data(), ni);
            imva::SetAllocationFailure(0);
            EXPECT_EQ(r.msg, -4001) << bits << " bits, block " << k;
            EXPECT_EQ(r.status, -1012) << bits << " bits, block " << k;
        }
    }
    omp_set_num_threads(omp_get_num_procs());
}

TEST(PatchCodeExport, SameTypeWithOneAndEightThreads) {
    /* A letter-wide page: several strip groups share the work. */
    for (int type : {1, 5, 10}) {
        const GrayPage page = Sheet(type, 300, 8.5, 3.2);
        const FormattedPage f = Format(page, 24);
        long found[2];
        for (int k = 0; k < 2; ++k) {
            omp_set_num_threads(k == 0 ? 1 : 8);
            found[k] = Read(f, page.width, page.height, 300, 300).status;
        }
        EXPECT_EQ(found[0], TypeNumber(type));
        EXPECT_EQ(found[1], TypeNumber(type));
    }
}

}  // namespace
