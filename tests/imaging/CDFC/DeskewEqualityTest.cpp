/* The camera module's rotation, with each row's inside run worked out ahead
 * and large windows turned on all threads, against its first version
 * (tests/imaging/CDFC/reference), byte for byte: the whole destination
 * (pixels left alone included) and the OutMode it settles, on random gray,
 * three-byte and four-byte images of odd widths, every source and output
 * form, angles on and between the right angles, windows reaching past the
 * turned image, on one thread and on eight; and on a generated photograph
 * cut as the finders cut it. The same for the rotation that clears what
 * lies outside, on a destination of other bytes. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CameraPhoto.h"
#include "CDFC/CropDeskewForCamera.h"
#include "reference/DeskewOnlyReference.h"

namespace {

struct Turn {
    int32_t width, height, left, top, right, bottom;
    double angle;
    int32_t type, xOffset, yOffset;
    uint8_t scanMode;
    uint16_t outMode;
};

using Rotation = int32_t (*)(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, double, uint8_t*,
                             int32_t, int32_t, int32_t, NIDATA*);

struct Result {
    int32_t status;
    uint16_t outMode;
    std::vector<uint8_t> out;
};

/* The rotation into `initial` (0xA5 bytes when empty). */
Result Run(Rotation rotate, const Turn& t, const std::vector<uint8_t>& source, size_t outBytes, int threads,
           const std::vector<uint8_t>& initial = {}) {
    NIDATA d;
    std::memset(&d, 0, sizeof d);
    d.InImage.ScanMode = t.scanMode;
    d.OutImage.OutMode = t.outMode;
    Result r;
    r.out = initial;
    if (r.out.empty()) r.out.assign(outBytes, 0xA5);
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    r.status = rotate(source.data(), t.width, t.height, t.left, t.top, t.right, t.bottom, t.angle, r.out.data(),
                      t.type, t.xOffset, t.yOffset, &d);
    omp_set_num_threads(before);
    r.outMode = d.OutImage.OutMode;
    return r;
}

void Compare(const Turn& t, const std::vector<uint8_t>& source, const std::string& what) {
    /* Room for the widest output pixel and for a copy of the whole source. */
    const size_t pixels = size_t(std::max(t.right - t.left, 1)) * size_t(std::max(t.bottom - t.top, 1));
    const size_t outBytes = std::max(4 * pixels, source.size()) + 16;
    const Result want = Run(imva_reference::CDFCDeskewOnly, t, source, outBytes, 1);
    /* The cleared rotation on the 0xA5 bytes gives what the first version
     * gives on a destination whose window (its pixels of OutMode's size,
     * gray: one byte) is cleared; the unturned whole image is copied as by
     * the plain rotation. */
    const uint16_t mode = want.outMode & 0x7f;
    const bool whole = t.angle == 0.0 && t.xOffset == 0 && t.yOffset == 0 && t.right - t.left == t.width &&
                       t.bottom - t.top == t.height && !(t.type != 1 && t.scanMode == 2) &&
                       (t.type != 4 || mode == t.scanMode);
    const size_t pixelBytes = t.type == 1 ? 1 : mode == 4 ? 3 : (mode == 8 || mode == 16) ? 4 : 0;
    std::vector<uint8_t> cleared(outBytes, 0xA5);
    if (!whole && t.right > t.left && t.bottom > t.top)
        std::fill_n(cleared.begin(), size_t(t.right - t.left) * size_t(t.bottom - t.top) * pixelBytes, 0);
    const Result wantCleared = whole ? want : Run(imva_reference::CDFCDeskewOnly, t, source, outBytes, 1, cleared);
    for (int threads : {1, 8}) {
        const Result got = Run(imva::CDFCDeskewOnly, t, source, outBytes, threads);
        EXPECT_EQ(got.status, want.status) << what;
        EXPECT_EQ(got.outMode, want.outMode) << what;
        ASSERT_EQ(got.out, want.out) << what << ", threads " << threads;
        const Result gotCleared = Run(imva::CDFCDeskewCleared, t, source, outBytes, threads);
        EXPECT_EQ(gotCleared.status, wantCleared.status) << what;
        EXPECT_EQ(gotCleared.outMode, wantCleared.outMode) << what;
        ASSERT_EQ(gotCleared.out, wantCleared.out) << what << ", cleared, threads " << threads;
    }
}

std::vector<uint8_t> Random(size_t bytes, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(bytes);
    for (uint8_t& b : v) b = uint8_t(rng());
    return v;
}

TEST(DeskewEquality, RandomImagesOfEveryFormAngleAndWindow) {
    struct Form {
        int32_t type, bytes;
        uint8_t scanMode;
        uint16_t outMode;
    } forms[] = {
        {1, 1, 2, 0},  {1, 1, 4, 4},  {3, 3, 4, 0},  {3, 3, 4, 4},  {3, 3, 4, 8}, {3, 3, 4, 16},
        {4, 4, 8, 8},  {4, 4, 16, 16}, {4, 4, 8, 4}, {3, 1, 2, 4},  {3, 3, 4, 2},
    };
    /* Within about 8 degrees of upright or upside down each eight pixels of
     * a gray row, and each four of a three-byte row, are read from two
     * source rows by loads, not gathers; at 0.2 and 6.1 the eight span one
     * or two rows; at 0.698 four may span three rows and take gathers. */
    const double angles[] = {0.0, 0.017453292519943295, -0.0523598775598, 0.2, 0.6981317, 1.5707963267948966,
                             3.0, 3.141592653589793, 4.71238898038469, 6.1086523819801535};
    struct Size {
        int32_t w, h;
    } sizes[] = {{1, 1}, {2, 3}, {17, 9}, {301, 203}};
    uint32_t seed = 1;
    for (const Form& f : forms)
        for (const Size& s : sizes) {
            const std::vector<uint8_t> source = Random(size_t(s.w) * s.h * f.bytes, seed++);
            for (const double a : angles) {
                const Turn turns[] = {
                    {s.w, s.h, 0, 0, s.w, s.h, a, f.type, 0, 0, f.scanMode, f.outMode},
                    {s.w, s.h, 0, 0, s.w + 40, s.h + 30, a, f.type, -20, -15, f.scanMode, f.outMode},
                    {s.w, s.h, 3, 2, s.w / 2 + 5, s.h / 2 + 4, a, f.type, s.w / 3, -s.h / 4, f.scanMode, f.outMode},
                };
                for (const Turn& t : turns)
                    Compare(t, source,
                            "type " + std::to_string(f.type) + " scan mode " + std::to_string(f.scanMode) +
                                " out mode " + std::to_string(f.outMode) + " " + std::to_string(s.w) + "x" +
                                std::to_string(s.h) + " angle " + std::to_string(a) + " window " +
                                std::to_string(t.right - t.left) + "x" + std::to_string(t.bottom - t.top));
            }
        }
}

/* The dark pixels (at most 128) of each row counted as a gray plane is
 * turned, against the rows of the first version's rotation into a cleared
 * window: random bytes and black and white planes, odd sizes, windows
 * reaching past the turned image, one of a million pixels (its rows on
 * the threads), on one thread and on eight; the OutMode settled the same. */
TEST(DeskewEquality, DarkRowsAsTurned) {
    struct Size {
        int32_t w, h;
    } sizes[] = {{1, 1}, {2, 3}, {17, 9}, {301, 203}, {1203, 911}};
    const double angles[] = {0.0, 0.017453292519943295, -0.0523598775598, 0.2, 0.6981317, 3.0, 3.141592653589793,
                             6.1086523819801535};
    uint32_t seed = 200;
    for (const Size& s : sizes)
        for (const bool blackWhite : {false, true}) {
            std::vector<uint8_t> source = Random(size_t(s.w) * s.h, seed++);
            if (blackWhite)
                for (uint8_t& b : source) b = b < 100 ? 0 : 255;
            for (const double a : angles) {
                struct Window {
                    int32_t columns, rows, xOffset, yOffset;
                } windows[] = {{s.w, s.h, 0, 0}, {s.w + 40, s.h + 30, -20, -15}, {s.w / 2 + 5, s.h / 2 + 4, s.w / 3, -s.h / 4}};
                for (const Window& win : windows) {
                    const std::string what = std::to_string(s.w) + "x" + std::to_string(s.h) + " angle " +
                                             std::to_string(a) + " window " + std::to_string(win.columns) + "x" +
                                             std::to_string(win.rows) + (blackWhite ? " black and white" : "");
                    NIDATA d;
                    std::memset(&d, 0, sizeof d);
                    d.InImage.ScanMode = 2;
                    std::vector<uint8_t> turned(size_t(win.columns) * size_t(win.rows), 0);
                    imva_reference::CDFCDeskewOnly(source.data(), s.w, s.h, 0, 0, win.columns, win.rows, a,
                                                   turned.data(), 1, win.xOffset, win.yOffset, &d);
                    std::vector<int32_t> want(size_t(win.rows), 0);
                    for (size_t y = 0; y < want.size(); ++y)
                        for (int32_t x = 0; x < win.columns; ++x) want[y] += turned[y * size_t(win.columns) + size_t(x)] <= 128;
                    for (const int threads : {1, 8}) {
                        NIDATA e;
                        std::memset(&e, 0, sizeof e);
                        e.InImage.ScanMode = 2;
                        std::vector<int32_t> got(size_t(win.rows), -1);
                        const int before = omp_get_max_threads();
                        omp_set_num_threads(threads);
                        EXPECT_EQ(imva::CDFCDarkRowsTurned(source.data(), s.w, s.h, win.columns, win.rows, a,
                                                           win.xOffset, win.yOffset, &e, got.data()),
                                  0);
                        omp_set_num_threads(before);
                        EXPECT_EQ(e.OutImage.OutMode, d.OutImage.OutMode) << what;
                        ASSERT_EQ(got, want) << what << ", threads " << threads;
                    }
                }
            }
        }
}

/* Windows of a million pixels and more are turned on all threads. */
TEST(DeskewEquality, LargeWindowsOnThreads) {
    const int32_t w = 1203, h = 911;
    for (const int32_t bytes : {1, 3}) {
        const std::vector<uint8_t> source = Random(size_t(w) * h * bytes, uint32_t(40 + bytes));
        for (const double a : {0.0, 0.0349, -0.0785, 3.1067}) {
            const Turn t{w, h, 0, 0, 1207, 913, a, bytes == 1 ? 1 : 3, 12, -9, uint8_t(bytes == 1 ? 2 : 4), 0};
            Compare(t, source, "bytes " + std::to_string(bytes) + " angle " + std::to_string(a));
        }
    }
}

/* A photograph cut at a small angle into a window around the page, on
 * threads, as the finders' last step does. */
TEST(DeskewEquality, GeneratedPhotographCut) {
    cameraphotos::PhotoSpec spec;
    spec.width = 1600, spec.height = 1200, spec.pageHeight = 0.8, spec.angle = -4.5, spec.seed = 2;
    const cameraphotos::Photo p = cameraphotos::MakePhoto(spec);
    const Turn t{p.width, p.height, 0, 0, 1100, 1000, 4.5 * 0.017453292519943295, 3, 250, 60, 4, 4};
    Compare(t, p.pixels, "photograph");
}

}  // namespace
