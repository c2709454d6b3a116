/* The dynamic threshold's driver with its rows shared among threads against
 * its first version (tests/imaging/lThreshold/reference), byte for byte:
 * the packed page, the record's output size and the status, on generated
 * ink pages of every resolution class and on random pages, gray, colour and
 * four-byte colour with a colour filter, odd widths and padded rows, the
 * edge sensitivities that skip the cell pass, on one thread and on eight. */
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "InkPages.h"
#include "lThreshold/LTInternal.h"
#include "lThreshold/lThreshold.h"
#include "reference/ThresholdReference.h"

namespace {

using pagegen::Layout;

struct Run {
    int64_t result = 0, status = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> out;
};

using Driver = int64_t (*)(uint8_t*, const uint8_t*, NIDATA*, int32_t, int64_t*, int32_t);

Run Threshold(const lttest::Scan& scan, Driver driver, int threads) {
    NIDATA ni = scan.ni;
    const size_t size = size_t(ni.OutImage.BW.BytesPerLine) * ni.InImage.Line + 16;
    Run r;
    r.out.assign(size, 0xA5);
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    r.result = driver(r.out.data(), scan.page.data.data(), &ni, int32_t(ni.InImage.Line), &r.status, 0);
    omp_set_num_threads(before);
    r.width = ni.OutImage.ImageWidth;
    r.height = ni.OutImage.ImageHeight;
    return r;
}

void Compare(const lttest::Scan& scan, const std::string& what) {
    const Run want = Threshold(scan, imva_reference::DoScanEye, 1);
    ASSERT_EQ(want.result, 0) << what;
    for (int threads : {1, 8}) {
        const Run got = Threshold(scan, imva::DoScanEye, threads);
        ASSERT_EQ(got.result, want.result) << what;
        EXPECT_EQ(got.status, want.status) << what;
        EXPECT_EQ(got.width, want.width) << what;
        EXPECT_EQ(got.height, want.height) << what;
        ASSERT_EQ(got.out, want.out) << what << ", threads " << threads;
    }
}

/* A page packed into the layout with rows padded by `pad` bytes. */
lttest::Scan ScanWithPad(const lttest::InkPage& page, Layout layout, int pad, uint8_t sensitivity) {
    lttest::Scan s = lttest::ScanOf(page, layout, sensitivity);
    if (pad == 0) return s;
    const size_t bpl = s.page.bytesPerLine, padded = bpl + size_t(pad);
    std::vector<uint8_t> data(padded * size_t(page.height), 0x5A);
    for (int y = 0; y < page.height; ++y)
        std::memcpy(&data[size_t(y) * padded], &s.page.data[size_t(y) * bpl], bpl);
    s.page.data.swap(data);
    s.page.bytesPerLine = uint32_t(padded);
    s.ni.InImage.BytesPerLine = uint32_t(padded);
    return s;
}

/* A page of w x h pixels, all paper, its samples left for the caller. */
lttest::InkPage EmptyPage(int dpi, int w, int h) {
    lttest::InkPage page;
    page.dpi = dpi, page.width = w, page.height = h;
    page.paper = {0, 0, w, h};
    page.rgb.resize(size_t(w) * h * 3);
    return page;
}

TEST(ThresholdEquality, InkPagesOfEveryClassAndLayout) {
    struct Case {
        lttest::Kind kind;
        int dpi;
        double w, h;
        Layout layout;
        int pad;
        uint8_t sensitivity, filter;
    } cases[] = {
        {lttest::Kind::Text, 200, 3.01, 2.0, Layout::Gray8, 0, 20, 0},
        {lttest::Kind::Text, 300, 2.5, 2.2, Layout::Gray8, 3, 20, 0},
        {lttest::Kind::Shaded, 300, 2.0, 1.7, Layout::Rgb24, 5, 20, 0},
        {lttest::Kind::DarkBacking, 300, 2.6, 2.1, Layout::Rgbx32, 0, 12, 2},
        {lttest::Kind::TintedCells, 300, 2.3, 2.0, Layout::Rgb24, 1, 28, 0},
        {lttest::Kind::LowContrast, 600, 1.2, 1.1, Layout::Gray8, 2, 20, 0},
        {lttest::Kind::FlatBoxes, 600, 1.1, 1.3, Layout::Xrgb32, 0, 20, 1},
        {lttest::Kind::MixedContrast, 1200, 0.7, 0.6, Layout::Gray8, 7, 20, 0},
        {lttest::Kind::Blank, 300, 1.5, 1.5, Layout::Gray8, 0, 20, 0},
        {lttest::Kind::Text, 300, 1.5, 1.5, Layout::Gray8, 0, 200, 0},
        /* Light colour pages, whose gamma is the identity. */
        {lttest::Kind::Text, 300, 1.7, 1.3, Layout::Rgb24, 3, 20, 0},
        {lttest::Kind::Text, 200, 1.31, 1.2, Layout::Xrgb32, 0, 20, 0},
        {lttest::Kind::Text, 600, 0.9, 0.7, Layout::Rgbx32, 1, 20, 0},
        /* Past a megapixel, whose white page is set over the threads. */
        {lttest::Kind::Text, 300, 4.01, 3.6, Layout::Rgb24, 0, 20, 0},
        /* Paper-edge thumbnails big enough to be shared out by rows. */
        {lttest::Kind::Text, 300, 8.27, 5.9, Layout::Rgb24, 3, 20, 0},
        {lttest::Kind::DarkBacking, 300, 7.01, 6.0, Layout::Gray8, 1, 12, 0},
    };
    uint32_t seed = 7;
    for (const Case& c : cases) {
        const lttest::InkPage page = lttest::MakeInkPage(c.kind, c.dpi, seed++, c.w, c.h);
        lttest::Scan s = ScanWithPad(page, c.layout, c.pad, c.sensitivity);
        s.ni.OutImage.BW.ColorFilter = c.filter;
        Compare(s, "kind " + std::to_string(int(c.kind)) + " at " + std::to_string(c.dpi) + " dpi, " +
                       std::to_string(page.width) + "x" + std::to_string(page.height) + " layout " +
                       std::to_string(int(c.layout)));
    }
}

TEST(ThresholdEquality, RandomPages) {
    std::mt19937 rng(53);
    const int dpis[] = {150, 300, 600, 1000};
    for (int i = 0; i < 12; ++i) {
        lttest::InkPage page = EmptyPage(dpis[i % 4], 101 + int(rng() % 300), 97 + int(rng() % 260));
        /* Runs of one level, so that the page has both edges and flat cells. */
        uint8_t v = 0;
        for (size_t k = 0; k < page.rgb.size(); ++k) {
            if (rng() % 23 == 0) v = uint8_t(rng());
            page.rgb[k] = uint8_t(v + rng() % 9);
        }
        const Layout layout = i % 3 == 0 ? Layout::Gray8 : i % 3 == 1 ? Layout::Rgb24 : Layout::Xrgb32;
        const lttest::Scan s = ScanWithPad(page, layout, int(rng() % 4), uint8_t(5 + rng() % 40));
        Compare(s, "random page " + std::to_string(i) + ", " + std::to_string(page.width) + "x" +
                       std::to_string(page.height) + " at " + std::to_string(page.dpi) + " dpi");
    }
}

/* The gamma stage alone: the gray page, the block means and the dark level
 * of the first version, on light and dark colour pages in every layout (the
 * identity gamma and the table), with a colour filter, every block size, one
 * thread and eight. */
TEST(ThresholdEquality, GammaStageMatchesTheFirstVersion) {
    std::mt19937 rng(5353);
    const Layout layouts[] = {Layout::Gray8, Layout::Rgb24, Layout::Xrgb32, Layout::Rgbx32};
    const int dpis[] = {150, 300, 600, 1000};
    for (int i = 0; i < 16; ++i) {
        lttest::InkPage page = EmptyPage(dpis[i % 4], 37 + int(rng() % 200), 29 + int(rng() % 150));
        const int base = i % 2 ? 200 : 60;
        for (auto& v : page.rgb) v = uint8_t(base + int(rng() % 56));
        lttest::Scan s = ScanWithPad(page, layouts[(i / 2) % 4], int(rng() % 3), 20);
        s.ni.OutImage.BW.ColorFilter = uint8_t(i % 8 == 5 ? 2 : 0);
        const uint32_t P = s.ni.InImage.Pixel, L = s.ni.InImage.Line;
        const int32_t k = page.dpi < 250 ? 2 : page.dpi < 500 ? 3 : page.dpi < 900 ? 4 : 8;
        const size_t rsize = size_t(P / k) * (L / k + 1);
        for (uint8_t light : {uint8_t(0), uint8_t(1)}) {
            const uint8_t mean = uint8_t(base + 28);
            std::vector<uint8_t> wantG(size_t(P) * L, 1), wantR(rsize, 1);
            uint8_t wantLevel = mean;
            imva_reference::first::ConvertNdpiGamma(wantG.data(), s.page.data.data(), wantR.data(), &s.ni, &wantLevel,
                                                    100, k, light);
            for (int threads : {1, 8}) {
                std::vector<uint8_t> G(wantG.size(), 1), R(rsize, 1);
                uint8_t level = mean;
                const int before = omp_get_max_threads();
                omp_set_num_threads(threads);
                imva::lt::ConvertNdpiGamma(G.data(), s.page.data.data(), R.data(), &s.ni, &level, 100, k, light);
                omp_set_num_threads(before);
                const std::string what = "page " + std::to_string(i) + " light " + std::to_string(light) + ", " +
                                         std::to_string(threads) + " threads";
                EXPECT_EQ(G, wantG) << what;
                EXPECT_EQ(R, wantR) << what;
                EXPECT_EQ(level, wantLevel) << what;
            }
        }
    }
}

}  // namespace
