/* The colour detection's page steps against their first, pixel-by-pixel
 * versions: the planes and mask at the detection resolution, the
 * colour-of-interest check of the foreground mask and the colour numbers
 * painted into the full-size mask, on random pages and masks of odd widths,
 * padded rows, 1, 3 and 4 bytes a pixel in each channel order, on one thread
 * and on eight; and the whole detection reads no byte of its buffers that it
 * did not write. */
#include <gtest/gtest.h>
#include <malloc.h>
#include <omp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "bgp/BGP.h"
#include "FormPages.h"
#include "reference/DetectionStepsReference.h"

namespace {

/* Random bytes in runs, as masks and label maps have them, from `values`. */
std::vector<uint8_t> Runs(size_t n, std::mt19937& rng, const std::vector<uint8_t>& values) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n;) {
        const uint8_t b = values[rng() % values.size()];
        for (size_t k = 1 + rng() % 30; k > 0 && i < n; --k) v[i++] = b;
    }
    return v;
}

/* Nearest-pixel planes with and without the neighbour search, the page at
 * two and three times the plane's resolution (and at 2.5 times, where the
 * positions do not step evenly), the source mask at another resolution. */
TEST(DetectionStepsEquality, PlanesAndMaskMatchTheFirstVersion) {
    struct Case {
        int pw, ph, spp, seq, pad, take, radius, srcDpi, maskDpi;
    } cases[] = {
        {238, 263, 3, 1, 0, 0, 1, 300, 300}, {239, 131, 3, 3, 3, 0, 1, 250, 100}, {611, 457, 3, 1, 1, 0, 1, 300, 300},
        {97, 61, 4, 2, 2, 0, 1, 200, 150},   {97, 61, 4, 4, 0, 0, 1, 300, 300},   {97, 61, 4, 5, 5, 0, 1, 300, 300},
        {523, 517, 4, 5, 0, 0, 1, 200, 200}, {263, 372, 1, 0, 3, 0, 1, 300, 300}, {1, 1, 3, 1, 0, 0, 1, 300, 300},
        {3, 7, 1, 0, 1, 0, 1, 250, 250},     {301, 203, 3, 1, 2, 1, 2, 300, 300}, {611, 457, 3, 3, 0, 1, 1, 300, 150},
        {203, 99, 4, 4, 1, 1, 3, 200, 200},  {157, 201, 1, 0, 0, 1, 8, 300, 300},
    };
    std::mt19937 rng(6767);
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        const int sw = int(int64_t(c.pw) * c.srcDpi / 100) + 1, sh = int(int64_t(c.ph) * c.srcDpi / 100) + 2;
        const int mw = int(int64_t(c.pw) * c.maskDpi / 100) + 1, mh = int(int64_t(c.ph) * c.maskDpi / 100) + 1;
        const int sbpl = sw * c.spp + c.pad, mbpl = mw + c.pad, pbpl = c.pw + c.pad, dbpl = c.pw + 2 * c.pad;
        std::vector<uint8_t> page(size_t(sbpl) * sh);
        for (auto& v : page) v = uint8_t(rng());
        const std::vector<uint8_t> mask = Runs(size_t(mbpl) * mh, rng, {0, 255, 255, 7});
        const size_t plane = size_t(pbpl) * c.ph;
        std::vector<uint8_t> want(6 * plane, 0x5A), wantMask(size_t(dbpl) * c.ph, 0x5A);
        uint8_t* rgb[3];
        uint8_t* lcc[3];
        for (int k = 0; k < 3; ++k) rgb[k] = want.data() + k * plane, lcc[k] = want.data() + (3 + k) * plane;
        int32_t wantCount = -1;
        detection_reference::ScaleToRGBLCC(page.data(), mask.data(), rgb, lcc, wantMask.data(), &wantCount, c.spp,
                                           c.seq, sw, sh, sbpl, c.srcDpi, c.srcDpi, mw, mh, mbpl, c.maskDpi, c.pw,
                                           c.ph, pbpl, dbpl, 100, c.take, c.radius);
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            std::vector<uint8_t> got(6 * plane, 0x5A), gotMask(size_t(dbpl) * c.ph, 0x5A);
            for (int k = 0; k < 3; ++k) rgb[k] = got.data() + k * plane, lcc[k] = got.data() + (3 + k) * plane;
            int32_t count = -1;
            ASSERT_EQ(imva::bgpScaleToRGBLCC(page.data(), mask.data(), rgb, lcc, gotMask.data(), &count, 8, c.spp,
                                             c.seq, sw, sh, sbpl, c.srcDpi, c.srcDpi, mw, mh, mbpl, c.maskDpi, c.pw,
                                             c.ph, pbpl, dbpl, 100, c.take, c.radius, 2, 1, 0),
                      1);
            const std::string at = std::to_string(c.pw) + "x" + std::to_string(c.ph) + " spp " +
                                   std::to_string(c.spp) + " seq " + std::to_string(c.seq) + " radius " +
                                   std::to_string(c.take * c.radius) + ", " + std::to_string(threads) + " threads";
            /* A gray page fills only the first plane of each set in this step. */
            if (c.spp == 1)
                for (int k : {1, 2, 4, 5}) std::fill(got.begin() + k * plane, got.begin() + (k + 1) * plane, 0x5A);
            EXPECT_EQ(got, want) << at;
            EXPECT_EQ(gotMask, wantMask) << at;
            EXPECT_EQ(count, wantCount) << at;
        }
        omp_set_num_threads(before);
    }
}

/* A page whose last byte lies just before an unreadable memory page. */
class GuardedPage {
public:
    explicit GuardedPage(size_t bytes) {
        const size_t unit = size_t(sysconf(_SC_PAGESIZE));
        const size_t readable = (bytes + unit - 1) / unit * unit;
        size_ = readable + unit;
        base_ = static_cast<uint8_t*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(static_cast<void*>(base_), MAP_FAILED);
        EXPECT_EQ(mprotect(base_ + readable, unit, PROT_NONE), 0);
        page_ = base_ + readable - bytes;
    }
    ~GuardedPage() { munmap(base_, size_); }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;
    uint8_t* data() { return page_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* page_ = nullptr;
    size_t size_ = 0;
};

/* Planes whose positions reach the page's last column (at the page's own
 * resolution and at a third of it), the page's rows unpadded and its last
 * row ending at an unreadable memory page: the pixels read as words stop
 * short of the end, and the planes are the first version's. */
TEST(DetectionStepsEquality, PlanesReadNothingPastThePage) {
    std::mt19937 rng(67);
    for (int spp : {3, 4})
        for (int w = 1; w <= 41; w += (w < 20 ? 1 : 7))
            for (int dpi : {100, 300}) {
                const int h = 5, pw = std::max(int(int64_t(w) * 100 / dpi), 1), ph = std::max(h * 100 / dpi, 1);
                GuardedPage page(size_t(w) * spp * h);
                for (size_t i = 0; i < size_t(w) * spp * h; ++i) page.data()[i] = uint8_t(rng());
                const std::vector<uint8_t> mask(size_t(w) * h, 255);
                const size_t plane = size_t(pw) * ph;
                std::vector<uint8_t> want(6 * plane), got(6 * plane), wantMask(plane), gotMask(plane);
                uint8_t* rgb[2][3];
                uint8_t* lcc[2][3];
                for (int k = 0; k < 3; ++k) {
                    rgb[0][k] = want.data() + k * plane, lcc[0][k] = want.data() + (3 + k) * plane;
                    rgb[1][k] = got.data() + k * plane, lcc[1][k] = got.data() + (3 + k) * plane;
                }
                const int seq = spp == 3 ? 3 : 5;
                int32_t counts[2] = {-1, -1};
                detection_reference::ScaleToRGBLCC(page.data(), mask.data(), rgb[0], lcc[0], wantMask.data(),
                                                   &counts[0], spp, seq, w, h, w * spp, dpi, dpi, w, h, w, dpi, pw, ph,
                                                   pw, pw, 100, 0, 1);
                ASSERT_EQ(imva::bgpScaleToRGBLCC(page.data(), mask.data(), rgb[1], lcc[1], gotMask.data(), &counts[1],
                                                 8, spp, seq, w, h, w * spp, dpi, dpi, w, h, w, dpi, pw, ph, pw, pw,
                                                 100, 0, 1, 2, 1, 0),
                          1);
                EXPECT_EQ(got, want) << "width " << w << " spp " << spp << " at " << dpi;
                EXPECT_EQ(counts[1], counts[0]);
            }
}

/* Every detection mode's check, the page at 1, 3 and 4 bytes a pixel in each
 * channel order, thresholds 0, 20 and 255 and one where the pixels straddle
 * it, a mask narrower and shorter than the page. */
TEST(DetectionStepsEquality, ColourOfInterestCheckMatchesTheFirstVersion) {
    struct Case {
        int w, h, spp, seq, pad, mw, mh;
    } cases[] = {{401, 333, 3, 1, 0, 401, 333}, {401, 333, 3, 3, 2, 399, 330}, {257, 301, 4, 2, 1, 257, 301},
                 {257, 301, 4, 4, 0, 255, 300}, {257, 301, 4, 5, 3, 257, 301}, {131, 97, 1, 0, 1, 131, 97},
                 {1, 1, 3, 1, 0, 1, 1},         {7, 3, 4, 5, 0, 7, 3},         {1031, 611, 3, 1, 0, 1031, 611}};
    std::mt19937 rng(53);
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        const int bpl = c.w * c.spp + c.pad, mbpl = c.mw + c.pad;
        std::vector<uint8_t> page(size_t(bpl) * c.h);
        /* Dark and bright bytes, so that every mode finds pixels on both sides. */
        for (auto& v : page) v = uint8_t(rng() % 2 ? rng() % 40 : rng());
        const std::vector<uint8_t> mask = Runs(size_t(mbpl) * c.mh, rng, {0, 255, 200, 3});
        for (int mode = 4; mode <= 8; ++mode)
            for (int t : {0, 20, 255, 23}) {
                std::vector<uint8_t> want = mask;
                detection_reference::CheckImageCOI(page.data(), want.data(), c.spp, c.seq, bpl, c.mw, c.mh, mbpl,
                                                   mode, 200, t);
                for (int threads : {1, 8}) {
                    omp_set_num_threads(threads);
                    std::vector<uint8_t> got = mask;
                    ASSERT_EQ(imva::bgpCheckImageCOI(page.data(), got.data(), 8, c.spp, c.seq, c.w, c.h, bpl, c.mw,
                                                     c.mh, mbpl, mode, 200, 0, t),
                              1);
                    EXPECT_EQ(got, want) << c.w << "x" << c.h << " spp " << c.spp << " seq " << c.seq << " mode "
                                         << mode << " threshold " << t << ", " << threads << " threads";
                }
                omp_set_num_threads(before);
            }
    }
}

/* The dark check (mode 8) and the others on pages whose last row ends at an
 * unreadable page: widths on each side of the sixteen-pixel steps, every
 * byte order, masks ending at the guard too, thresholds at both ends of the
 * byte range and between. */
TEST(DetectionStepsEquality, ColourOfInterestCheckReadsNothingPastThePage) {
    std::mt19937 rng(167);
    const int widths[] = {1, 2, 15, 16, 17, 18, 31, 32, 33, 34, 47, 48, 49, 100};
    const std::pair<int, int> layouts[] = {{3, 1}, {3, 3}, {4, 2}, {4, 4}, {4, 5}};
    for (const auto& [spp, seq] : layouts)
        for (int w : widths) {
            const int h = 3;
            GuardedPage page(size_t(w) * spp * h), guardedMask(size_t(w) * h);
            for (size_t i = 0; i < size_t(w) * spp * h; ++i) page.data()[i] = uint8_t(rng() % 2 ? rng() % 40 : rng());
            const std::vector<uint8_t> mask = Runs(size_t(w) * h, rng, {0, 255, 200, 3});
            for (int mode : {8, 4})
                for (int t : {0, 20, 39, 255}) {
                    std::vector<uint8_t> want = mask;
                    detection_reference::CheckImageCOI(page.data(), want.data(), spp, seq, w * spp, w, h, w, mode,
                                                       200, t);
                    std::memcpy(guardedMask.data(), mask.data(), mask.size());
                    ASSERT_EQ(imva::bgpCheckImageCOI(page.data(), guardedMask.data(), 8, spp, seq, w, h, w * spp, w,
                                                     h, w, mode, 200, 0, t),
                              1);
                    EXPECT_EQ(std::vector<uint8_t>(guardedMask.data(), guardedMask.data() + mask.size()), want)
                        << "width " << w << " spp " << spp << " seq " << seq << " mode " << mode << " threshold "
                        << t;
                }
        }
}

/* The label map spread over a mask at three times its resolution (three
 * mask lines a label line), at 2.5 times (uneven), and at its own size. */
TEST(DetectionStepsEquality, PaintedColourNumbersMatchTheFirstVersion) {
    struct Case {
        int lw, lh, lres, rw, rh, rres, pad;
    } cases[] = {{827, 1169, 100, 2480, 3507, 300, 0}, {331, 207, 100, 827, 517, 250, 3}, {97, 61, 100, 97, 61, 100, 1},
                 {1, 1, 100, 3, 2, 300, 0},            {13, 7, 50, 79, 41, 300, 5}};
    std::mt19937 rng(5367);
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        const int lbpl = c.lw + c.pad, rbpl = c.rw + c.pad;
        const std::vector<uint8_t> label = Runs(size_t(lbpl) * c.lh, rng, {0, 0, 1, 2, 5, 16});
        const std::vector<uint8_t> roi = Runs(size_t(rbpl) * c.rh, rng, {0, 255, 255, 9});
        std::vector<uint8_t> want = roi;
        detection_reference::MarkROIColor(label.data(), c.lw, c.lh, lbpl, c.lres, want.data(), c.rw, c.rh, rbpl,
                                          c.rres);
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            std::vector<uint8_t> got = roi;
            ASSERT_EQ(imva::bgpMarkROIColor(4, label.data(), c.lw, c.lh, lbpl, c.lres, got.data(), c.rw, c.rh, rbpl,
                                            c.rres),
                      1);
            EXPECT_EQ(got, want) << c.rw << "x" << c.rh << " from " << c.lw << "x" << c.lh << ", " << threads
                                 << " threads";
        }
        omp_set_num_threads(before);
    }
}

/* Colour detection of a ruled form gives the same colours and mask whether
 * the allocator hands out blocks of zeros or filled ones: the buffers it
 * does not clear (the inside of its masks and planes) are written whole
 * before they are read, and their cleared borders are what is read around
 * them. Every way of making the foreground mask, with and without the
 * erosion that reads past the mask's edge. */
TEST(DetectionStepsEquality, DetectionReadsOnlyWhatItWrote) {
    pagegen::FormSpec spec;
    spec.width = 901, spec.height = 1203, spec.dpi = 150;
    spec.ruling = pagegen::RulingColour::Red;
    const pagegen::Form f = pagegen::MakeForm(spec);
    struct Run {
        int perf, erosion;
    } runs[] = {{0, 0}, {0, 2}, {1, 1}, {2, 0}};
    for (const Run& run : runs) {
        BGPColorInfo list[2][6];
        std::vector<uint8_t> roi[2];
        int64_t count[2] = {-1, -1}, status[2] = {-1, -1};
        for (int k = 0; k < 2; ++k) {
#ifdef M_PERTURB
            mallopt(M_PERTURB, k ? 0x35 : 0);
#endif
            std::memset(list[k], 0, sizeof list[k]);
            roi[k].assign(size_t(f.width) * f.height, 0x5A);
            EXPECT_EQ(imva::bgpColorDetection(&count[k], 6, list[k], f.rgb.data(), 24, 1, f.width, f.height,
                                              3 * f.width, 150, 150, 0, 100, 5, 1, run.perf, 128, 10, 20, run.erosion,
                                              roi[k].data(), f.width, &status[k]),
                      0);
        }
#ifdef M_PERTURB
        mallopt(M_PERTURB, 0);
#endif
        EXPECT_EQ(count[0], count[1]) << "performance " << run.perf << " erosion " << run.erosion;
        EXPECT_EQ(std::memcmp(list[0], list[1], sizeof list[0]), 0) << "performance " << run.perf;
        EXPECT_EQ(roi[0], roi[1]) << "performance " << run.perf << " erosion " << run.erosion;
    }
}

}  // namespace

namespace {

/* FNV-1a over a run of bytes, continuing from h. */
uint64_t Digest(const void* p, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    return h;
}

}  // namespace

/* The crop-deskew engine's call, mode 3 with its own foreground mask, on a
 * form with a mask of runs (paper, 0, and the dark backing's 1): the colours
 * found (and, asking for the region mask, its colour numbers) are the
 * earlier code's, which copied the mask before reading it. The mask has odd
 * widths and padded rows and its last row ends at an unreadable memory
 * page; one and eight threads; with an erosion pass the mask is copied and
 * eroded as before. */
TEST(DetectionStepsEquality, ACallersMaskGivesTheEarlierColours) {
    struct Case {
        int w, h, dpi, spp, pad, erosion, regionMask;
        uint64_t want;
    } cases[] = {
        {301, 211, 150, 3, 0, 0, 0, 8042173328352675708ull}, {457, 613, 200, 3, 3, 0, 0, 8671503757686354593ull},
        {457, 613, 200, 3, 3, 0, 1, 7871401456745418117ull}, {203, 305, 200, 1, 1, 0, 0, 9918011065749692813ull},
        {203, 305, 200, 1, 0, 0, 1, 7164163723615164172ull}, {457, 613, 200, 3, 3, 1, 0, 2973091836399720013ull},
        {301, 211, 150, 4, 5, 0, 1, 8814166996731361310ull},
    };
    std::mt19937 rng(3167);
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        pagegen::FormSpec spec;
        spec.width = c.w, spec.height = c.h, spec.dpi = c.dpi;
        spec.ruling = pagegen::RulingColour::Blue;
        const pagegen::Form f = pagegen::MakeForm(spec);
        const int bpl = c.w * c.spp;
        std::vector<uint8_t> page(size_t(bpl) * c.h);
        for (size_t i = 0; i < size_t(c.w) * c.h; ++i) {
            const uint8_t* p = &f.rgb[i * 3];
            if (c.spp == 1) page[i] = uint8_t((p[0] + p[1] + p[2]) / 3);
            else for (int k = 0; k < c.spp; ++k) page[i * c.spp + k] = k < 3 ? p[k] : 0;
        }
        const int mbpl = c.w + c.pad;
        const std::vector<uint8_t> runs = Runs(size_t(mbpl) * c.h, rng, {255, 255, 255, 255, 0, 1});
        GuardedPage mask(size_t(mbpl) * (c.h - 1) + size_t(c.w));
        std::memcpy(mask.data(), runs.data(), size_t(mbpl) * (c.h - 1) + size_t(c.w));
        const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h) + " spp " + std::to_string(c.spp) +
                               " erosion " + std::to_string(c.erosion) + " region " + std::to_string(c.regionMask);
        uint64_t got[2] = {0, 0};
        for (int t = 0; t < 2; ++t) {
            omp_set_num_threads(t ? 8 : 1);
            BGPParam param{};
            param.Mode = 3, param.PerformanceMode = 2, param.ErosionIterations = c.erosion;
            param.RegionSize100In2 = 10;
            BGPColorEntry list[4];
            int32_t count = -1;
            std::vector<uint8_t> roi(c.regionMask ? size_t(c.w) * c.h : 0, 0x5A);
            const int32_t r = imva::ImvaBGPColorDetection(&param, &count, 4, list, page.data(), 8, c.spp,
                                                          c.spp == 1 ? 0 : 1, c.w, c.h, bpl, c.dpi,
                                                          c.dpi, 50, 1, mask.data(), mbpl, c.regionMask,
                                                          c.regionMask ? roi.data() : nullptr,
                                                          c.regionMask ? c.w : 0);
            ASSERT_GE(r, 1) << at;
            ASSERT_GE(count, 1) << at;
            got[t] = Digest(&r, sizeof r, Digest(&count, sizeof count));
            got[t] = Digest(list, sizeof list, got[t]);
            got[t] = Digest(roi.data(), roi.size(), got[t]);
        }
        EXPECT_EQ(got[0], c.want) << at;
        EXPECT_EQ(got[1], c.want) << at << ", 8 threads";
    }
    omp_set_num_threads(before);
}
