/* The engine's faster per-pixel stages against their first version
 * (tests/imaging/MCD/reference), byte for byte: every output byte (also
 * those a stage leaves as they were), the record it writes and the status,
 * on random and generated pages of odd sizes, every pixel layout, angles on
 * and between the axes, windows inside, across and outside the page, on one
 * thread and on eight. The engine's images are packed, without row padding;
 * the band form is their split into pieces. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "FlatbedPage.h"
#include "MCD/MCDBoundary.h"
#include "MCD/MCDInternal.h"
#include "reference/McdReference.h"

namespace {

/* Runs f on the given number of threads. */
template <typename F>
void OnThreads(int threads, F f) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    f();
    omp_set_num_threads(before);
}

std::vector<uint8_t> RandomBytes(size_t n, std::mt19937& rng) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

struct Layout {
    uint8_t scanMode;
    uint16_t outMode;
    int bpp;
    int inBytes; /* of the page */
};

/* Gray, colour with each output order, four-byte pages, a record whose
 * output mode is 0 (set to the scan mode), output modes that write nothing,
 * and a gray call on a colour record. */
const Layout kLayouts[] = {{2, 2, 1, 1},   {4, 4, 3, 3},  {4, 8, 3, 3},  {4, 16, 3, 3}, {4, 0, 3, 3},
                           {4, 0x84, 3, 3}, {4, 5, 3, 3}, {8, 8, 3, 4},  {8, 4, 4, 4},  {8, 0, 3, 4},
                           {16, 16, 3, 4}, {16, 4, 3, 4}, {0x90, 16, 3, 4}, {4, 4, 1, 3}, {2, 4, 3, 1}};

struct Window {
    int x0, y0, x1, y1;
};

std::string Describe(const Layout& l, int w, int h, const Window& win, double angle, int offX, int offY) {
    char t[200];
    snprintf(t, sizeof t, "scan %d out %d bpp %d page %dx%d window %d,%d..%d,%d angle %.17g offsets %d,%d",
             l.scanMode, l.outMode, l.bpp, w, h, win.x0, win.y0, win.x1, win.y1, angle, offX, offY);
    return t;
}

/* One deskew and one deskew-only call of each version on the same page,
 * into buffers of the same random bytes; the outputs, records and
 * statuses must agree. */
void CompareDeskew(const Layout& l, const std::vector<uint8_t>& page, int w, int h, const Window& win, double angle,
                   int offX, int offY, std::mt19937& rng) {
    const std::string what = Describe(l, w, h, win, angle, offX, offY);
    const size_t pixels = size_t(std::max(win.x1 - win.x0, 0)) * size_t(std::max(win.y1 - win.y0, 0));
    const std::vector<uint8_t> canvas = RandomBytes(pixels * 4 + 8, rng);
    const uint8_t R = uint8_t(rng()), G = uint8_t(rng()), B = uint8_t(rng()), gray = uint8_t(rng());
    NIDATA ni{};
    ni.InImage.ScanMode = l.scanMode;
    ni.OutImage.OutMode = l.outMode;
    std::vector<uint8_t> want = canvas, wantOnly = canvas;
    NIDATA niWant = ni, niWantOnly = ni;
    const int wantResult = imva_reference::MCDDeskew(page.data(), unsigned(w), unsigned(h), win.x0, win.y0, win.x1,
                                                     win.y1, 1, angle, want.data(), 0, l.bpp, R, G, B, gray, &niWant);
    imva_reference::MCDDeskewOnly(page.data(), unsigned(w), unsigned(h), win.x0, win.y0, win.x1, win.y1, angle,
                                  wantOnly.data(), l.bpp, offX, offY, &niWantOnly);
    for (int threads : {1, 8}) {
        std::vector<uint8_t> got = canvas, gotOnly = canvas;
        NIDATA niGot = ni, niGotOnly = ni;
        int result = 0;
        OnThreads(threads, [&] {
            result = imva::MCDDeskew(page.data(), unsigned(w), unsigned(h), win.x0, win.y0, win.x1, win.y1, 1, angle,
                                     got.data(), 0, l.bpp, R, G, B, gray, &niGot);
        });
        imva::MCDDeskewOnly(page.data(), unsigned(w), unsigned(h), win.x0, win.y0, win.x1, win.y1, angle,
                            gotOnly.data(), l.bpp, offX, offY, &niGotOnly);
        ASSERT_EQ(result, wantResult) << what;
        ASSERT_EQ(got, want) << what << ", threads " << threads;
        ASSERT_EQ(gotOnly, wantOnly) << what;
        EXPECT_EQ(niGot.OutImage.OutMode, niWant.OutImage.OutMode) << what;
        EXPECT_EQ(niGotOnly.OutImage.OutMode, niWantOnly.OutImage.OutMode) << what;
    }
}

TEST(StageEquality, DeskewOnRandomPagesAndWindows) {
    std::mt19937 rng(20261228);
    const double kPi = 3.141592653589793;
    /* On the axes (exactly 0 and -0, the quarter and half turns, whose
     * steps along a row or down a column are 0), near them and between. */
    const double axes[] = {0.0, -0.0, kPi / 2, -kPi / 2, kPi, 1e-4, -3e-4, 0.0437, -0.1137, 0.35, 1.5705, -2.5, 3.0};
    for (const Layout& l : kLayouts) {
        for (int n = 0; n < 20; ++n) {
            const int w = 1 + int(rng() % 97), h = 1 + int(rng() % 83);
            const std::vector<uint8_t> page = RandomBytes(size_t(w) * size_t(h) * size_t(l.inBytes), rng);
            /* Windows inside, across every side and wholly off the page,
             * and empty ones. */
            const int x0 = int(rng() % unsigned(2 * w + 40)) - w - 20, y0 = int(rng() % unsigned(2 * h + 40)) - h - 20;
            Window win{x0, y0, x0 + int(rng() % unsigned(w + 40)) - 3, y0 + int(rng() % unsigned(h + 40)) - 3};
            const double angle = n < 13 ? axes[n] : (double(rng()) / rng.max() * 2 - 1) * kPi;
            const int offX = int(rng() % 41) - 20, offY = int(rng() % 41) - 20;
            CompareDeskew(l, page, w, h, win, angle, offX, offY, rng);
            if (HasFatalFailure()) return;
        }
    }
}

/* A generated flatbed page with documents, cut as the engine cuts them:
 * each document's window at its angle, odd page sizes, wide windows that
 * run off every side. */
TEST(StageEquality, DeskewOnGeneratedPages) {
    std::mt19937 rng(7);
    struct Case {
        int w, h;
        double angle;
        Window win;
    } cases[] = {{601, 433, 0.0612, {120, 40, 391, 297}},   {601, 433, -0.1221, {-30, 60, 520, 380}},
                 {333, 517, 0.0, {10, 10, 323, 507}},       {333, 517, 0.2, {-50, -60, 400, 600}},
                 {1001, 777, -0.0349, {400, 300, 981, 771}}, {1001, 777, 1.4, {-900, -100, 800, 700}}};
    for (const Case& c : cases) {
        const cv::Mat gray = mcdtest::FlatbedPage(
            c.w, c.h, {cv::RotatedRect({c.w * 0.45f, c.h * 0.5f}, {c.w * 0.4f, c.h * 0.5f}, float(c.angle * 57.3))},
            uint32_t(c.w));
        cv::Mat colour;
        cv::cvtColor(gray, colour, cv::COLOR_GRAY2RGB);
        colour += cv::Scalar(0, 9, 23);
        const std::vector<uint8_t> g(gray.data, gray.data + gray.total()),
            rgb(colour.data, colour.data + colour.total() * 3);
        CompareDeskew({2, 2, 1, 1}, g, c.w, c.h, c.win, c.angle, 3, -2, rng);
        CompareDeskew({4, 4, 3, 3}, rgb, c.w, c.h, c.win, c.angle, -5, 7, rng);
        if (HasFatalFailure()) return;
    }
}

/* Several documents of one page in one pass, as the engine's crop-deskew
 * option cuts them: each as the first version cuts it alone, the output
 * mode set once for all. */
TEST(StageEquality, DeskewOfSeveralDocumentsInOnePass) {
    std::mt19937 rng(17);
    const int w = 211, h = 307;
    for (const Layout& l : kLayouts) {
        const std::vector<uint8_t> page = RandomBytes(size_t(w * h * l.inBytes), rng);
        const int x0[] = {10, -40, 150, 0, 30}, y0[] = {5, 100, -20, 0, 40};
        const int x1[] = {120, 90, 260, 0, 31}, y1[] = {130, 330, 60, 10, 41};
        const double angle[] = {0.05, -0.21, 1.1, 0.3, 0.0};
        const int n = 5;
        std::vector<std::vector<uint8_t>> want(n), got(n);
        NIDATA niWant{};
        niWant.InImage.ScanMode = l.scanMode;
        niWant.OutImage.OutMode = l.outMode;
        NIDATA niGot = niWant;
        for (int k = 0; k < n; ++k) {
            want[k] = RandomBytes(size_t(std::max(x1[k] - x0[k], 0) * std::max(y1[k] - y0[k], 0)) * 4 + 4, rng);
            got[k] = want[k];
            imva_reference::MCDDeskew(page.data(), w, h, x0[k], y0[k], x1[k], y1[k], n, angle[k], want[k].data(), k,
                                      l.bpp, 9, 99, 199, 44, &niWant);
        }
        for (int threads : {1, 8}) {
            std::vector<std::vector<uint8_t>> out = got;
            std::vector<uint8_t*> images;
            for (auto& o : out) images.push_back(o.data());
            NIDATA ni = niGot;
            int r = -1;
            OnThreads(threads, [&] {
                r = imva::MCDDeskewDocuments(page.data(), w, h, n, x0, y0, x1, y1, angle, images.data(), l.bpp, 9, 99,
                                             199, 44, &ni);
            });
            ASSERT_EQ(r, 0);
            EXPECT_EQ(ni.OutImage.OutMode, niWant.OutImage.OutMode);
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(out[k], want[k]) << "scan " << int(l.scanMode) << " out " << l.outMode << " document " << k
                                           << ", threads " << threads;
        }
    }
}

/* Channels spread around the lift's limits (a spread of 26, a brightest
 * channel of 39) as well as over the whole range. */
std::vector<uint8_t> DarkColourBytes(size_t n, std::mt19937& rng) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng() % 4 == 0 ? rng() : rng() % 64);
    return v;
}

TEST(StageEquality, ColourToGrayInEveryLayoutWholeAndInBands) {
    std::mt19937 rng(41);
    struct Case {
        uint8_t scanMode;
        int bytes;
        int option;
        uint8_t background;
    } cases[] = {{4, 3, 0, 0},     {4, 3, 20, 200}, {4, 3, 20, 199}, {4, 3, 19, 255}, {8, 4, 0, 0},
                 {8, 4, 20, 255},  {16, 4, 0, 0},   {16, 4, 20, 230}, {132, 3, 0, 0}, {0x90, 4, 20, 200}};
    for (const Case& c : cases) {
        for (int n = 0; n < 3; ++n) {
            const long w = 1 + long(rng() % 301), h = 1 + long(rng() % 40);
            const std::vector<uint8_t> page = DarkColourBytes(size_t(w * h * c.bytes), rng);
            NIDATA ni{};
            ni.InImage.ScanMode = c.scanMode;
            ni.InImage.BackgroundColor = c.background;
            /* The page whole, and cut into bands of random heights (empty
             * ones among them). */
            std::vector<MULTIBANDIMAGE> bands;
            for (long row = 0; row < h;) {
                const long lines = std::min(h - row, long(rng() % 9));
                MULTIBANDIMAGE b{};
                b.pBand = const_cast<uint8_t*>(page.data()) + size_t(row * w * c.bytes);
                b.dwLines = uint32_t(lines);
                bands.push_back(b);
                row += lines;
            }
            const std::string what = "mode " + std::to_string(c.scanMode) + " option " + std::to_string(c.option) +
                                     " background " + std::to_string(c.background) + " page " + std::to_string(w) +
                                     "x" + std::to_string(h);
            for (long bandNum : {0L, long(bands.size())}) {
                std::vector<uint8_t> want(size_t(w * h) + 3, 0xA5);
                imva_reference::MCDRGBToGray(page.data(), w, h, want.data(), &ni, c.option, bands.data(), bandNum);
                for (int threads : {1, 8}) {
                    std::vector<uint8_t> got(size_t(w * h) + 3, 0xA5);
                    OnThreads(threads, [&] {
                        imva::MCDRGBToGray(page.data(), w, h, got.data(), &ni, c.option, bands.data(), bandNum);
                    });
                    ASSERT_EQ(got, want) << what << ", bands " << bandNum << ", threads " << threads;
                }
            }
        }
    }
}

/* Mark images of every small size (no interior up to five pixels, the
 * first rows and columns whose neighbours are all interior from seven), of
 * random 0, 255 and other values, and a marked flatbed page. */
TEST(StageEquality, DilationAndErosionOfRandomAndMarkedImages) {
    std::mt19937 rng(5);
    const auto compare = [](const std::vector<uint8_t>& mark, long w, long h, const std::string& what) {
        std::vector<uint8_t> want(mark.size() + 2, 0x5A), wantEroded = want;
        imva_reference::MCDDilation(mark.data(), w, h, want.data());
        imva_reference::MCDErosion(mark.data(), w, h, wantEroded.data());
        for (int threads : {1, 8}) {
            std::vector<uint8_t> got(mark.size() + 2, 0x5A), eroded = got;
            OnThreads(threads, [&] {
                imva::MCDDilation(mark.data(), w, h, got.data());
                imva::MCDErosion(mark.data(), w, h, eroded.data());
            });
            ASSERT_EQ(got, want) << what << ", threads " << threads;
            ASSERT_EQ(eroded, wantEroded) << what << " eroded, threads " << threads;
        }
    };
    for (long w = 1; w <= 12; ++w) {
        for (long h = 1; h <= 12; ++h) {
            std::vector<uint8_t> mark(size_t(w * h));
            for (auto& b : mark) b = rng() % 7 == 0 ? uint8_t(rng()) : rng() % 3 == 0 ? 255 : 0;
            compare(mark, w, h, std::to_string(w) + "x" + std::to_string(h));
        }
    }
    const cv::Mat page = mcdtest::FlatbedPage(
        403, 297, {cv::RotatedRect({150, 140}, {170, 120}, 7.5f), cv::RotatedRect({320, 160}, {60, 200}, -3.f)}, 3);
    cv::Mat mark;
    cv::threshold(page, mark, 60, 255, cv::THRESH_BINARY);
    compare(std::vector<uint8_t>(mark.data, mark.data + mark.total()), mark.cols, mark.rows, "marked page");
}

/* The marking on flatbed pages (a black lid with documents, a gray lid
 * for the band of levels), the ID-card level, and random pages whose
 * histograms send it to the dark-peak fallback or away empty-handed. */
TEST(StageEquality, MarkBackgroundOnFlatbedAndRandomPages) {
    std::mt19937 rng(11);
    struct Page {
        std::vector<uint8_t> gray;
        long w, h;
        std::string name;
    };
    std::vector<Page> pages;
    for (const auto& [w, h, lid, paper] : {std::tuple<int, int, int, int>{827, 1169, 12, 225},
                                           {413, 301, 30, 200}, {257, 411, 140, 235}, {600, 500, 5, 120}}) {
        const cv::Mat m = mcdtest::FlatbedPage(
            w, h,
            {cv::RotatedRect({w * 0.3f, h * 0.3f}, {w * 0.3f, h * 0.2f}, 4.f),
             cv::RotatedRect({w * 0.7f, h * 0.65f}, {w * 0.35f, h * 0.4f}, -2.5f)},
            uint32_t(w), uint8_t(lid), uint8_t(paper));
        pages.push_back({std::vector<uint8_t>(m.data, m.data + m.total()), w, h,
                         "flatbed " + std::to_string(w) + "x" + std::to_string(h) + " lid " + std::to_string(lid)});
    }
    for (int n = 0; n < 6; ++n) {
        const long w = 20 + long(rng() % 300), h = 20 + long(rng() % 200);
        Page p{std::vector<uint8_t>(size_t(w * h)), w, h, "random " + std::to_string(n)};
        for (auto& b : p.gray) b = uint8_t(n % 2 ? rng() % 80 : rng());
        pages.push_back(p);
    }
    for (const Page& p : pages) {
        for (int background : {0, 120, 230}) {
            for (int idCard : {0, 1}) {
                NIDATA ni{};
                ni.InImage.BackgroundColor = uint8_t(background);
                const size_t framed = size_t(p.w + 2) * size_t(p.h + 2);
                std::vector<uint8_t> want(framed, 0);
                int wantT = -7, wantUpper = -7, wantLower = -7;
                const long wantR = imva_reference::MCDMarkBackground(p.gray.data(), p.w, p.h, want.data(), 0, idCard,
                                                                     &wantT, &ni, &wantUpper, &wantLower, 0);
                const std::string what =
                    p.name + " background " + std::to_string(background) + " id card " + std::to_string(idCard);
                for (int threads : {1, 8}) {
                    std::vector<uint8_t> got(framed, 0);
                    int T = -7, upper = -7, lower = -7;
                    long r = 0;
                    OnThreads(threads, [&] {
                        r = imva::MCDMarkBackground(p.gray.data(), p.w, p.h, got.data(), 0, idCard, &T, &ni, &upper,
                                                    &lower, 0);
                    });
                    ASSERT_EQ(r, wantR) << what;
                    EXPECT_EQ(T, wantT) << what;
                    EXPECT_EQ(upper, wantUpper) << what;
                    EXPECT_EQ(lower, wantLower) << what;
                    ASSERT_EQ(got, want) << what << ", threads " << threads;
                }
            }
        }
    }
}

/* The scaling to the detection resolution and to 300 dpi: pages one pixel
 * wide or high, odd sizes, steps of whole pixels (2, 3, 6 and others) and
 * of fractions, resolutions at 100 dpi (a copy) and below. */
TEST(StageEquality, ScalingToTheWorkingResolutions) {
    std::mt19937 rng(13);
    const long sizes[][2] = {{1, 1}, {1, 17}, {23, 1}, {2, 2}, {3, 5}, {37, 53}, {301, 211}, {827, 613}};
    const uint16_t resolutions[][2] = {{100, 100}, {75, 300}, {150, 200}, {200, 150}, {300, 300}, {301, 333},
                                       {600, 600}, {1200, 400}};
    for (const auto& size : sizes) {
        const long w = size[0], h = size[1];
        const std::vector<uint8_t> page = RandomBytes(size_t(w * h), rng);
        for (const auto& res : resolutions) {
            const std::string what = std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(res[0]) +
                                     "x" + std::to_string(res[1]) + " dpi";
            uint8_t* want = nullptr;
            long wantW = 0, wantH = 0, wantMemory = 5;
            double wantRX = 0, wantRY = 0;
            ASSERT_EQ(imva_reference::MCDScaleImage(page.data(), w, h, res[0], res[1], &want, &wantW, &wantH, &wantRX,
                                                    &wantRY, &wantMemory),
                      0);
            /* To 300 dpi, as the engine reduces pages above 600 dpi. */
            const double r3x = res[0] / 300.0, r3y = res[1] / 300.0;
            const long w3 = long(std::ceil(w / r3x)), h3 = long(std::ceil(h / r3y));
            uint8_t* want3 = nullptr;
            ASSERT_EQ(imva_reference::MCDScaleImage_300dpi(page.data(), w, h, res[0], res[1], &want3, w3, h3, r3x, r3y,
                                                           nullptr),
                      0);
            for (int threads : {1, 8}) {
                uint8_t *got = nullptr, *got3 = nullptr;
                long gotW = 0, gotH = 0, memory = 5;
                double rx = 0, ry = 0;
                OnThreads(threads, [&] {
                    imva::MCDScaleImage(page.data(), w, h, res[0], res[1], &got, &gotW, &gotH, &rx, &ry, &memory);
                    imva::MCDScaleImage_300dpi(page.data(), w, h, res[0], res[1], &got3, w3, h3, r3x, r3y, nullptr);
                });
                ASSERT_EQ(gotW, wantW) << what;
                ASSERT_EQ(gotH, wantH) << what;
                EXPECT_EQ(rx, wantRX) << what;
                EXPECT_EQ(ry, wantRY) << what;
                EXPECT_EQ(memory, wantMemory) << what;
                EXPECT_EQ(std::vector<uint8_t>(got, got + gotW * gotH), std::vector<uint8_t>(want, want + wantW * wantH))
                    << what << ", threads " << threads;
                EXPECT_EQ(std::vector<uint8_t>(got3, got3 + w3 * h3), std::vector<uint8_t>(want3, want3 + w3 * h3))
                    << what << " to 300 dpi, threads " << threads;
                imva::MCDFreeByteBuffer(&got);
                imva::MCDFreeByteBuffer(&got3);
            }
            imva::MCDFreeByteBuffer(&want);
            imva::MCDFreeByteBuffer(&want3);
        }
    }
}

/* The outline tracing and boxing on framed mark images: flatbed pages
 * marked, dilated and eroded as the engine does it, rectangles, and noise
 * (outlines to the limit of labels), with one document or several, both
 * variants. */
TEST(StageEquality, CandidateOutlinesOnMarkedPages) {
    std::mt19937 rng(19);
    std::vector<cv::Mat> marks;
    for (const auto& [w, h] : {std::pair<int, int>{413, 585}, {301, 233}, {97, 61}}) {
        const cv::Mat page = mcdtest::FlatbedPage(
            w, h,
            {cv::RotatedRect({w * 0.3f, h * 0.3f}, {w * 0.3f, h * 0.25f}, 6.f),
             cv::RotatedRect({w * 0.7f, h * 0.7f}, {w * 0.3f, h * 0.35f}, -4.f),
             cv::RotatedRect({w * 0.75f, h * 0.2f}, {w * 0.1f, h * 0.1f}, 30.f)},
            uint32_t(w));
        cv::Mat mark(h + 2, w + 2, CV_8U, cv::Scalar(0)), dilated = mark.clone(), eroded = mark.clone();
        NIDATA ni{};
        int T = 0, upper = 0, lower = 0;
        imva::MCDMarkBackground(page.data, w, h, mark.data, 0, 0, &T, &ni, &upper, &lower, 0);
        imva::MCDDilation(mark.data, w + 2, h + 2, dilated.data);
        imva::MCDErosion(dilated.data, w + 2, h + 2, eroded.data);
        marks.push_back(eroded);
    }
    for (int n = 0; n < 3; ++n) {
        cv::Mat noise(90 + int(rng() % 60), 120 + int(rng() % 90), CV_8U);
        for (int i = 0; i < int(noise.total()); ++i) noise.data[i] = rng() % 3 ? 0 : 255;
        marks.push_back(noise);
    }
    for (size_t m = 0; m < marks.size(); ++m) {
        const cv::Mat& E = marks[m];
        for (const auto& variant : {std::tuple<int, bool, int>{0, false, 0}, {1, false, 0}, {0, true, 20},
                                    {1, true, 20}}) {
            const int single = std::get<0>(variant), option = std::get<2>(variant);
            const bool white = std::get<1>(variant);
            NIDATA ni{};
            ni.InImage.BackgroundColor = white ? 230 : 0;
            const auto run = [&](auto find, std::vector<uint8_t>& label, imva::MCDCandidates& c) {
                imva::MCDBoundaryInputs in;
                in.erosion = E.data;
                in.label_width = E.cols, in.label_height = E.rows;
                label.assign(E.total(), 0);
                in.label_image = label.data();
                in.resolution_x = in.resolution_y = 100;
                in.scale_image = E.data, in.scale_width = E.cols, in.scale_height = E.rows;
                in.single_doc = uint8_t(single);
                in.option = option;
                in.ni = &ni;
                imva::MCDTimer entry, step;
                return find(in, c, white, entry, step);
            };
            std::vector<uint8_t> wantLabel, gotLabel;
            imva::MCDCandidates want, got;
            const int wantR = run(imva_reference::MCDFindCandidates, wantLabel, want);
            const int r = run(imva::MCDFindCandidates, gotLabel, got);
            const std::string what = "mark " + std::to_string(m) + " single " + std::to_string(single) + " white " +
                                     std::to_string(white);
            ASSERT_EQ(r, wantR) << what;
            ASSERT_EQ(got.count, want.count) << what;
            EXPECT_EQ(gotLabel, wantLabel) << what;
            for (int i = 0; r == 0 && i < got.count; ++i) {
                EXPECT_EQ(got.area_color[i], want.area_color[i]) << what << " document " << i;
                EXPECT_EQ(got.min_x[i], want.min_x[i]) << what << " document " << i;
                EXPECT_EQ(got.min_y[i], want.min_y[i]) << what << " document " << i;
                EXPECT_EQ(got.max_x[i], want.max_x[i]) << what << " document " << i;
                EXPECT_EQ(got.max_y[i], want.max_y[i]) << what << " document " << i;
            }
            imva::MCDReleaseCandidates(want);
            imva::MCDReleaseCandidates(got);
        }
    }
}

}  // namespace
