/* Fixed kernels, the YCbCr conversion and the convolution of one plane. */
#include <gtest/gtest.h>
#include <omp.h>

#include <opencv2/imgproc.hpp>

#include <numeric>
#include <random>
#include <vector>

#include "filter/Filter.h"
#include "core/ImvaMemory.h"
#include "TeamCount.h"
#include "reference/ConvolveReference.h"

namespace {

struct Kernel {
    int32_t result, w = -1, h = -1, n = -1;
    std::vector<int32_t> k = std::vector<int32_t>(225, -1);
    int32_t at(int r, int c) const { return k[size_t(r) * w + c]; }
    int64_t sum() const { return std::accumulate(k.begin(), k.begin() + n, int64_t(0)); }
};

Kernel Make(int32_t type, int32_t radius, int32_t shift = 12) {
    Kernel k;
    k.result = imva::fGetFixedFilter(k.k.data(), &k.w, &k.h, &k.n, type, radius, shift);
    return k;
}

TEST(FixedKernels, GaussianTellingValues) {
    const Kernel r1 = Make(2, 1);
    const int32_t expect1[9] = {256, 512, 256, 512, 1024, 512, 256, 512, 256};
    ASSERT_EQ(r1.result, 1);
    EXPECT_EQ(r1.w, 3);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r1.k[i], expect1[i]);
    const Kernel r2 = Make(2, 2);
    const int32_t mid2[5] = {86, 373, 911, 373, 86};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(r2.at(2, c), mid2[c]);
    EXPECT_EQ(r2.at(0, 0), 14);
    EXPECT_EQ(r2.sum(), 4091);
    const Kernel r3 = Make(2, 3);
    const int32_t mid3[7] = {16, 108, 325, 468, 325, 108, 16};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(r3.at(3, c), mid3[c]);
    EXPECT_EQ(r3.at(0, 0), 0);
    EXPECT_EQ(r3.sum(), 4068);
    const int32_t centres[8] = {0, 0, 0, 0, 336, 263, 217, 184};
    for (int32_t r = 4; r <= 7; ++r) {
        const Kernel k = Make(2, r);
        EXPECT_EQ(k.w, 2 * r + 1);
        EXPECT_EQ(k.n, k.w * k.w);
        EXPECT_EQ(k.at(r, r), centres[r]) << r;
        EXPECT_LE(k.sum(), 4096);
        /* Symmetric in both directions. */
        for (int i = 0; i < k.w; ++i)
            for (int j = 0; j < k.w; ++j) {
                EXPECT_EQ(k.at(i, j), k.at(k.w - 1 - i, j));
                EXPECT_EQ(k.at(i, j), k.at(j, i));
            }
    }
    /* Before normalisation the radius-3 kernel's middle row is 19 121 364 524 364 121 19 (sum 4580):
     * with 12 bits every weight is 4096 x w / 4580. */
    const int32_t raw3[7] = {19, 121, 364, 524, 364, 121, 19};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(r3.at(3, c), 4096 * raw3[c] / 4580);
}

TEST(FixedKernels, BoxKernelsAndRefusals) {
    EXPECT_EQ(Make(1, 1).k[4], 455);
    const Kernel box7 = Make(1, 7);
    EXPECT_EQ(box7.n, 225);
    EXPECT_TRUE(std::all_of(box7.k.begin(), box7.k.end(), [](int32_t v) { return v == 18; }));
    for (auto [type, radius, shift] : {std::tuple{2, 0, 12}, std::tuple{2, 8, 12}, std::tuple{2, 3, 13}}) {
        const Kernel k = Make(type, radius, shift);
        EXPECT_EQ(k.result, -2);
        EXPECT_EQ(k.w, 0);
        EXPECT_EQ(k.h, 0);
        EXPECT_EQ(k.n, 0);
    }
    const Kernel three = Make(3, 2);
    EXPECT_EQ(three.result, -2);
    EXPECT_EQ(three.w, 5);
    EXPECT_EQ(three.n, 25);
    int32_t w = 1, h = 1;
    std::vector<int32_t> buf(225);
    EXPECT_EQ(imva::fGetFixedFilter(buf.data(), &w, &h, nullptr, 2, 3, 12), -10);
    EXPECT_EQ(w, 0);
}

TEST(YCbCr, TheScaledCoefficientsGiveTheWorkedPixels) {
    struct Case {
        uint8_t rgb[3], ycc[3], back[3];
    } cases[] = {
        {{255, 255, 255}, {255, 128, 128}, {255, 255, 255}},
        {{0, 0, 0}, {0, 128, 128}, {0, 0, 0}},
        /* Red: Y (255 x 19595 + 32768) >> 16 = 76; Cb 85; Cr 256 limited to 255. */
        {{255, 0, 0}, {76, 85, 255}, {254, 0, 0}},
    };
    for (const Case& c : cases) {
        uint8_t ycc[3], back[3];
        ASSERT_EQ(imva::fConvertRGBToYCbCr_8u_C3(c.rgb, ycc, 0, 8, 3, 1, 1, 3, 3, 16), 1);
        ASSERT_EQ(imva::fConvertYCbCrToRGB_8u_C3(ycc, back, 0, 8, 3, 1, 1, 3, 3, 16), 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(ycc[k], c.ycc[k]) << k;
            EXPECT_EQ(back[k], c.back[k]) << k;
        }
    }
    /* Every colour agrees with the exact JFIF conversion within one level. */
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; ++i) {
        const uint8_t rgb[3] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        uint8_t ycc[3];
        imva::fConvertRGBToYCbCr_8u_C3(rgb, ycc, 0, 8, 3, 1, 1, 3, 3, 16);
        const double y = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
        const double cb = 128 - 0.168736 * rgb[0] - 0.331264 * rgb[1] + 0.5 * rgb[2];
        const double cr = 128 + 0.5 * rgb[0] - 0.418688 * rgb[1] - 0.081312 * rgb[2];
        EXPECT_NEAR(ycc[0], std::min(255.0, y), 1.0);
        EXPECT_NEAR(ycc[1], std::min(255.0, cb), 1.0);
        EXPECT_NEAR(ycc[2], std::min(255.0, cr), 1.0);
    }
}

/* Back to RGB with each chroma far from 128, worked from R = Y + 1.402 (Cr -
 * 128), G = Y - 0.34414 (Cb - 128) - 0.71414 (Cr - 128), B = Y + 1.772 (Cb -
 * 128), rounded to the nearest and limited to 0..255. */
TEST(YCbCr, EachChromaTermAwayFromTheMiddle) {
    const struct {
        uint8_t ycc[3], rgb[3];
    } cases[] = {
        {{128, 255, 128}, {128, 84, 255}}, /* G 84.29 */
        {{128, 128, 255}, {255, 37, 128}}, /* G 37.30 */
        {{100, 0, 0}, {0, 235, 0}},        /* G 235.46 */
        {{128, 64, 192}, {218, 104, 15}},  /* R 217.73, G 104.32, B 14.59 */
        {{128, 192, 64}, {38, 152, 241}},  /* R 38.27, G 151.68, B 241.41 */
    };
    for (const auto& c : cases) {
        uint8_t rgb[3];
        ASSERT_EQ(imva::fConvertYCbCrToRGB_8u_C3(c.ycc, rgb, 0, 8, 3, 1, 1, 3, 3, 16), 1);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(rgb[k], c.rgb[k]) << int(c.ycc[1]) << "," << int(c.ycc[2]) << " " << k;
    }
}

TEST(YCbCr, SequencesPlaceTheChannelsAndClearTheFourthByte) {
    const uint8_t ycc[4] = {255, 128, 128, 77};
    uint8_t out[4] = {9, 9, 9, 9};
    ASSERT_EQ(imva::fConvertYCbCrToRGB_8u_C3(ycc, out, 5, 8, 4, 1, 1, 4, 4, 16), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[3], 255);
    uint8_t out2[4] = {9, 9, 9, 9};
    ASSERT_EQ(imva::fConvertYCbCrToRGB_8u_C3(ycc, out2, 2, 8, 4, 1, 1, 4, 4, 16), 1);
    EXPECT_EQ(out2[0], 255);
    EXPECT_EQ(out2[3], 0);
    const uint8_t bgr[3] = {0, 0, 255};
    uint8_t y3[3];
    ASSERT_EQ(imva::fConvertRGBToYCbCr_8u_C3(bgr, y3, 3, 8, 3, 1, 1, 3, 3, 16), 1);
    EXPECT_EQ(y3[0], 76);
    /* A 3-byte pixel has no fourth byte for sequences 2, 4 and 5. */
    for (int32_t seq : {2, 4, 5}) EXPECT_EQ(imva::fConvertYCbCrToRGB_8u_C3(ycc, out, seq, 8, 3, 1, 1, 3, 3, 16), -2);
    /* Width 0 writes nothing; one byte a pixel copies lines. */
    uint8_t keep[3] = {1, 2, 3};
    EXPECT_EQ(imva::fConvertRGBToYCbCr_8u_C3(bgr, keep, 0, 8, 3, 0, 1, 3, 3, 16), 1);
    EXPECT_EQ(keep[0], 1);
    EXPECT_EQ(imva::fConvertRGBToYCbCr_8u_C3(bgr, keep, 0, 8, 1, 3, 1, 3, 3, 16), 1);
    EXPECT_EQ(keep[2], 255);
    EXPECT_EQ(imva::fConvertRGBToYCbCr_8u_C3(nullptr, keep, 0, 8, 3, 1, 1, 3, 3, 16), -10);
    EXPECT_EQ(imva::fConvertRGBToYCbCr_8u_C3(bgr, keep, 0, 8, 3, 1, 1, 3, 3, 17), -2);
}

std::vector<uint8_t> Convolve(const std::vector<uint8_t>& src, int w, int h, const Kernel& k, int shift = 12) {
    std::vector<uint8_t> dst(src.size(), 0);
    EXPECT_EQ(imva::fConvolveAtCenter_8u(src.data(), dst.data(), k.k.data(), k.w, k.h, k.n, 8, 1, w, h, w, w, shift), 1);
    return dst;
}

TEST(Convolution, ConstantPlanesAndTheOnePixelImage) {
    for (auto [radius, level, expect] : {std::tuple{1, 100, 100}, std::tuple{3, 100, 99}, std::tuple{1, 255, 255}}) {
        const std::vector<uint8_t> plane(40 * 30, uint8_t(level));
        const auto out = Convolve(plane, 40, 30, Make(2, radius));
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [want = expect](uint8_t v) { return v == want; })) << radius;
    }
    const auto one = Convolve({100}, 1, 1, Make(2, 3));
    EXPECT_EQ(one[0], 99);
}

TEST(Convolution, AnImpulseGivesTheNormalisedKernelAndWeightZeroMeetsTheUpperLeft) {
    const int w = 21, h = 19;
    std::vector<uint8_t> impulse(size_t(w) * h, 0);
    impulse[size_t(9) * w + 10] = 255;
    for (int32_t radius : {1, 2, 3, 5, 7}) {
        const Kernel k = Make(2, radius);
        /* With no fraction bits the output is the kernel times the impulse... */
        Kernel unit = k;
        const auto out = Convolve(impulse, w, h, k);
        for (int r = 0; r < k.h; ++r)
            for (int c = 0; c < k.w; ++c) {
                const int y = 9 + r - k.h / 2, x = 10 + c - k.w / 2;
                if (y < 0 || y >= h || x < 0 || x >= w) continue;
                /* ...and with 12: ((255 k + 2) >> 2 + 512) >> 10. */
                const int32_t expect = (((255 * k.at(k.h - 1 - r, k.w - 1 - c) + 2) >> 2) + 512) >> 10;
                EXPECT_EQ(out[size_t(y) * w + x], expect) << radius << " " << r << " " << c;
            }
        (void)unit;
    }
    /* A kernel whose only weight is the upper-left one shifts the plane down and right. */
    Kernel corner;
    corner.w = corner.h = 3, corner.n = 9;
    corner.k.assign(225, 0);
    corner.k[0] = 4096;
    const auto moved = Convolve(impulse, w, h, corner);
    EXPECT_EQ(moved[size_t(10) * w + 11], 255);
    EXPECT_EQ(moved[size_t(9) * w + 10], 0);
}

TEST(Convolution, AgreesWithOpenCvFilter2DOnTheSameKernelAndReplicatedBorder) {
    std::mt19937 rng(11);
    int worst = 0;
    for (auto [w, h] : {std::pair{64, 48}, std::pair{37, 23}, std::pair{5, 3}})
        for (int32_t radius = 1; radius <= 7; ++radius) {
            std::vector<uint8_t> plane(size_t(w) * h);
            for (auto& v : plane) v = uint8_t(rng());
            const Kernel k = Make(2, radius);
            const auto ours = Convolve(plane, w, h, k);
            cv::Mat src(h, w, CV_8UC1, plane.data()), dst, kernel(k.h, k.w, CV_32F);
            for (int r = 0; r < k.h; ++r)
                for (int c = 0; c < k.w; ++c) kernel.at<float>(r, c) = float(k.at(r, c)) / 4096.0f;
            cv::filter2D(src, dst, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) worst = std::max(worst, std::abs(int(ours[size_t(y) * w + x]) - dst.at<uint8_t>(y, x)));
        }
    RecordProperty("worst_difference", worst);
    printf("worst difference against filter2D: %d\n", worst);
    EXPECT_LE(worst, 1);
}

/* Small planes run on one thread, large ones on the team: the output is the
 * same either way, on odd widths, padded rows and interleaved samples, and
 * on eight threads a small plane starts no team at all. */
TEST(Convolution, OneThreadAndEightGiveTheSamePlane) {
    struct Case {
        int w, h, step, pad, radius, shift;
        bool team;
    } cases[] = {
        {284, 159, 1, 0, 1, 12, false},  /* small colour-detection planes, under the team's bar */
        {159, 283, 3, 5, 1, 8, false},
        {341, 341, 1, 0, 1, 12, false},  /* 1,046,529 taps: just under the bar of 2^20 */
        {342, 341, 1, 0, 1, 12, true},   /* 1,049,598 taps: just past it */
        {411, 583, 1, 0, 1, 12, true},   /* the planes that measure a cropped page's paper */
        {1201, 401, 1, 3, 1, 12, true},
        {533, 357, 3, 1, 2, 10, true},
    };
    std::mt19937 rng(53);
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        const Kernel k = Make(2, c.radius, c.shift);
        const int bpl = c.w * c.step + c.pad;
        std::vector<uint8_t> src(size_t(bpl) * c.h);
        for (auto& v : src) v = uint8_t(rng());
        std::vector<uint8_t> out[2];
        const int threads[2] = {1, 8};
        long teams = 0;
        for (int t = 0; t < 2; ++t) {
            omp_set_num_threads(threads[t]);
            out[t].assign(src.size(), 0x5A);
            const vexo_test::TeamCount count;
            ASSERT_EQ(imva::fConvolveAtCenter_8u(src.data(), out[t].data(), k.k.data(), k.w, k.h, k.n, 8, c.step, c.w,
                                                 c.h, bpl, bpl, c.shift),
                      1);
            teams = count.Teams();
        }
        omp_set_num_threads(before);
        EXPECT_EQ(out[0], out[1]) << c.w << "x" << c.h << " step " << c.step;
        EXPECT_EQ(teams > 0, c.team) << c.w << "x" << c.h << ": " << teams << " teams on eight threads";
    }
}

/* Every kernel, box or not, gives the bytes of the tap-by-tap convolution:
 * box kernels of every size with and without the reduced taps, a Gaussian, a
 * box with fewer taps than its square; planes shorter than the kernel, odd
 * widths, padded rows, interleaved samples, random and two-level samples (the
 * largest sums); one thread and eight. */
TEST(ConvolutionEquality, EveryKernelMatchesTheTapByTapReference) {
    struct Case {
        int type, radius, shift, w, h, step, pad, taps;
    } cases[] = {
        {1, 2, 12, 413, 301, 1, 8, 0}, /* the colour detection's blur */
        {1, 1, 12, 7, 5, 1, 0, 0},     {1, 2, 8, 333, 257, 3, 1, 0},  {1, 3, 10, 129, 2, 1, 3, 0},
        {1, 7, 12, 97, 63, 1, 0, 0},   {1, 7, 0, 31, 1, 3, 2, 0},     {1, 4, 9, 1, 40, 1, 0, 0},
        {2, 2, 12, 211, 97, 1, 5, 0},  {2, 3, 8, 101, 77, 3, 0, 0},   {1, 2, 12, 151, 61, 1, 0, 20},
    };
    std::mt19937 rng(5353);
    const int before = omp_get_max_threads();
    for (const Case& c : cases)
        for (int levels = 0; levels < 2; ++levels) {
            Kernel k = Make(c.type, c.radius, c.shift);
            ASSERT_EQ(k.result, 1);
            if (c.taps) k.n = c.taps;
            const int bpl = c.w * c.step + c.pad;
            std::vector<uint8_t> src(size_t(bpl) * c.h);
            for (auto& v : src) v = levels ? uint8_t(rng() % 3 ? 255 : 0) : uint8_t(rng());
            std::vector<uint8_t> want(src.size(), 0x5A);
            convolve_reference::ConvolveAtCenter(src.data(), want.data(), k.k.data(), k.w, k.h, k.n, c.step, c.w, c.h,
                                                 bpl, bpl, c.shift);
            for (int threads : {1, 8}) {
                omp_set_num_threads(threads);
                std::vector<uint8_t> got(src.size(), 0x5A);
                ASSERT_EQ(imva::fConvolveAtCenter_8u(src.data(), got.data(), k.k.data(), k.w, k.h, k.n, 8, c.step,
                                                     c.w, c.h, bpl, bpl, c.shift),
                          1);
                EXPECT_EQ(got, want) << "type " << c.type << " radius " << c.radius << " shift " << c.shift << " "
                                     << c.w << "x" << c.h << " levels " << levels << ", " << threads << " threads";
            }
            omp_set_num_threads(before);
        }
}

/* 3 x 3 kernels mirrored left to right and top to bottom share their outer
 * rows' taps between output rows: the Gaussian at the reduced, plain and
 * unshifted scales, mirrored kernels with negative and zero weights, and
 * kernels one weight away from mirrored (which take the tap-by-tap loop),
 * give the reference's bytes on planes of one to a few hundred lines, odd
 * widths, padded rows, interleaved samples, on one thread and eight (the
 * rows split between threads, so that each thread starts its own run). */
TEST(ConvolutionEquality, MirroredThreeByThreeKernelsMatchTheTapByTapReference) {
    struct Shape {
        int w, h, step, pad;
    } shapes[] = {{1, 1, 1, 0},   {2, 1, 1, 3},  {1, 3, 1, 0},   {3, 2, 3, 1},    {7, 5, 1, 0},
                  {413, 301, 1, 8}, {333, 257, 3, 1}, {833, 417, 1, 0}, {1201, 97, 1, 5}};
    std::vector<std::pair<std::vector<int32_t>, int>> kernels;
    for (int shift : {12, 8, 0}) {
        const Kernel g = Make(2, 1, shift);
        kernels.push_back({std::vector<int32_t>(g.k.begin(), g.k.begin() + 9), shift});
    }
    kernels.push_back({{-3, 40, -3, 17, 311, 17, -3, 40, -3}, 10});
    kernels.push_back({{0, 90, 0, 0, 700, 0, 0, 90, 0}, 9});
    kernels.push_back({{5, -7, 5, 0, 33, 0, 5, -7, 5}, 4});
    kernels.push_back({{256, 512, 257, 512, 1024, 512, 256, 512, 256}, 12}); /* a corner off */
    kernels.push_back({{256, 512, 256, 512, 1024, 512, 255, 512, 256}, 12});
    kernels.push_back({{256, 512, 256, 512, 1024, 512, 256, 512, 257}, 12});
    kernels.push_back({{256, 512, 256, 511, 1024, 512, 256, 512, 256}, 12}); /* a side off */
    kernels.push_back({{256, 512, 256, 512, 1024, 512, 256, 513, 256}, 12}); /* the bottom centre off */
    std::mt19937 rng(6767);
    const int before = omp_get_max_threads();
    for (const Shape& c : shapes)
        for (const auto& [k, shift] : kernels)
            for (int levels = 0; levels < 2; ++levels) {
                const int bpl = c.w * c.step + c.pad;
                std::vector<uint8_t> src(size_t(bpl) * c.h);
                for (auto& v : src) v = levels ? uint8_t(rng() % 3 ? 255 : 0) : uint8_t(rng());
                std::vector<uint8_t> want(src.size(), 0x5A);
                convolve_reference::ConvolveAtCenter(src.data(), want.data(), k.data(), 3, 3, 9, c.step, c.w, c.h,
                                                     bpl, bpl, shift);
                for (int threads : {1, 8}) {
                    omp_set_num_threads(threads);
                    std::vector<uint8_t> got(src.size(), 0x5A);
                    ASSERT_EQ(imva::fConvolveAtCenter_8u(src.data(), got.data(), k.data(), 3, 3, 9, 8, c.step, c.w,
                                                         c.h, bpl, bpl, shift),
                              1);
                    EXPECT_EQ(got, want) << "kernel " << k[0] << "," << k[1] << "," << k[3] << "," << k[4]
                                         << " shift " << shift << " " << c.w << "x" << c.h << " step " << c.step
                                         << " levels " << levels << ", " << threads << " threads";
                }
                omp_set_num_threads(before);
            }
}

/* The gray blur in place (as colour detection runs it on its planes) and
 * into another buffer gives the reference's bytes, box and Gaussian. */
TEST(ConvolutionEquality, GrayBlurInPlaceAndApartMatchesTheReference) {
    struct Case {
        int type, radius, amount, w, h, pad;
    } cases[] = {{1, 2, 80, 413, 301, 16}, {1, 1, 100, 9, 3, 0}, {1, 5, 37, 127, 90, 1}, {2, 2, 80, 131, 67, 3}};
    std::mt19937 rng(53);
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        const Kernel k = Make(c.type, c.radius);
        const int bpl = c.w + c.pad;
        std::vector<uint8_t> src(size_t(bpl) * c.h);
        for (auto& v : src) v = uint8_t(rng());
        std::vector<uint8_t> want(src.size(), 0x5A);
        convolve_reference::BlurGray(src.data(), want.data(), c.w, c.h, bpl, bpl, k.k.data(), k.w, c.amount);
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            std::vector<uint8_t> apart(src.size(), 0x5A), inPlace = src;
            ASSERT_EQ(imva::ImvaFBlur_8u_C1(src.data(), apart.data(), 0, 8, 1, c.w, c.h, bpl, bpl, c.type, c.radius,
                                            c.amount),
                      1);
            ASSERT_EQ(imva::ImvaFBlur_8u_C1(inPlace.data(), inPlace.data(), 0, 8, 1, c.w, c.h, bpl, bpl, c.type,
                                            c.radius, c.amount),
                      1);
            EXPECT_EQ(apart, want) << c.w << "x" << c.h << ", " << threads << " threads";
            /* In place the row padding keeps the source's bytes. */
            std::vector<uint8_t> wantInPlace = src;
            for (int y = 0; y < c.h; ++y)
                std::copy_n(want.begin() + ptrdiff_t(y) * bpl, c.w, wantInPlace.begin() + ptrdiff_t(y) * bpl);
            EXPECT_EQ(inPlace, wantInPlace) << c.w << "x" << c.h << " in place, " << threads << " threads";
        }
        omp_set_num_threads(before);
    }
}

TEST(Convolution, RefusesBadArgumentsAndReportsMemoryShortageUntouched) {
    const Kernel k = Make(2, 3);
    std::vector<uint8_t> src(100, 50), dst(100, 7);
    EXPECT_EQ(imva::fConvolveAtCenter_8u(src.data(), nullptr, k.k.data(), 7, 7, 49, 8, 1, 10, 10, 10, 10, 12), -10);
    EXPECT_EQ(imva::fConvolveAtCenter_8u(src.data(), dst.data(), k.k.data(), 7, 7, 49, 8, 2, 10, 10, 10, 10, 12), -2);
    EXPECT_EQ(imva::fConvolveAtCenter_8u(src.data(), dst.data(), k.k.data(), 7, 7, 49, 8, 1, 10, 10, 10, 10, 13), -2);
    EXPECT_EQ(imva::fConvolveAtCenter_8u(src.data(), dst.data(), k.k.data(), 16, 16, 256, 8, 1, 10, 10, 10, 10, 12), -2);
    EXPECT_EQ(imva::fConvolveAtCenter_8u(src.data(), dst.data(), k.k.data(), 7, 7, 49, 8, 1, 0, 10, 10, 10, 12), 1);
    imva::SetAllocationFailure(1);
    EXPECT_EQ(imva::fConvolveAtCenter_8u(src.data(), dst.data(), k.k.data(), 7, 7, 49, 8, 1, 10, 10, 10, 10, 12), -9);
    imva::SetAllocationFailure(0);
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 7; }));
}

}  // namespace
