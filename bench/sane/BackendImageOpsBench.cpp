/* The backend's own pixel operations and resolution change on A4 pages at
 * 300 dpi, each beside the OpenCV call a user would pick for the same job.
 * The backend runs them on one thread: the paired runs (BM_*_Paired) time
 * OpenCV on one thread in the same iterations and report the ratio; the
 * BM_OpenCV_* runs show OpenCV on all its threads. */
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

#include "../PairedRun.h"
#include "OvraImageProc/ImageOps.h"

using namespace ovrsane;

namespace {

constexpr uint32_t kW = 2480, kH = 3508;

std::vector<uint8_t> Page(int channels) {
    std::vector<uint8_t> v((size_t)kW * kH * channels + kW * 3 + 64);
    std::mt19937 rng(1);
    for (auto& b : v) b = (uint8_t)(rng() & 0xFF);
    return v;
}

Image_Info Info(int bpp) { return Image_Info{kW, kH, kW * bpp / 8, (uint16_t)bpp, 300}; }

/* OpenCV on one thread for the length of a paired run. */
struct OneThread {
    int before = cv::getNumThreads();
    OneThread() { cv::setNumThreads(1); }
    ~OneThread() { cv::setNumThreads(before); }
};

void BM_RotateCW90_Colour(benchmark::State& st) {
    std::vector<uint8_t> p = Page(3);
    for (auto _ : st) {
        Image_Info i = Info(24);
        RotateCW90Image(p.data(), &i);
        benchmark::DoNotOptimize(p.data());
    }
}
void BM_OpenCV_Rotate90_Colour(benchmark::State& st) {
    std::vector<uint8_t> data = Page(3);
    cv::Mat src(kH, kW, CV_8UC3, data.data()), dst;
    for (auto _ : st) cv::rotate(src, dst, cv::ROTATE_90_CLOCKWISE);
}
void BM_Mirror_Colour(benchmark::State& st) {
    std::vector<uint8_t> p = Page(3);
    Image_Info i = Info(24);
    for (auto _ : st) MirrorImage(p.data(), &i);
}
void BM_OpenCV_Flip_Colour(benchmark::State& st) {
    std::vector<uint8_t> data = Page(3);
    cv::Mat m(kH, kW, CV_8UC3, data.data());
    for (auto _ : st) cv::flip(m, m, 1);
}
void BM_ColorToGray_Paired(benchmark::State& st) {
    OneThread one;
    std::vector<uint8_t> src = Page(3), p(src.size());
    cv::Mat in(kH, kW, CV_8UC3, src.data()), out;
    PairedRun(
        st, [&] { std::copy(src.begin(), src.end(), p.begin()); },
        [&] {
            Image_Info i = Info(24);
            ColorToGray(p.data(), &i);
        },
        [&] { cv::cvtColor(in, out, cv::COLOR_RGB2GRAY); });
}
void BM_OpenCV_CvtColor(benchmark::State& st) {
    std::vector<uint8_t> data = Page(3);
    cv::Mat src(kH, kW, CV_8UC3, data.data()), dst;
    for (auto _ : st) cv::cvtColor(src, dst, cv::COLOR_RGB2GRAY);
}
/* OpenCV's threshold leaves one byte a pixel; the backend also packs 8 pixels a byte. */
void BM_GrayToBW_Paired(benchmark::State& st) {
    OneThread one;
    std::vector<uint8_t> src = Page(1), p(src.size());
    cv::Mat in(kH, kW, CV_8UC1, src.data()), out;
    PairedRun(
        st, [&] { std::copy(src.begin(), src.end(), p.begin()); },
        [&] {
            Image_Info i = Info(8);
            GrayToBW(p.data(), &i, 128);
        },
        [&] { cv::threshold(in, out, 127, 255, cv::THRESH_BINARY); });
}
void BM_OpenCV_Threshold(benchmark::State& st) {
    std::vector<uint8_t> data = Page(1);
    cv::Mat src(kH, kW, CV_8UC1, data.data()), dst;
    for (auto _ : st) cv::threshold(src, dst, 127, 255, cv::THRESH_BINARY);
}
void BM_Diffusion(benchmark::State& st) {
    std::vector<uint8_t> src = Page(1), p(src.size());
    for (auto _ : st) {
        std::copy(src.begin(), src.end(), p.begin());
        Image_Info i = Info(8);
        DoHalftone(p.data(), &i, 16);
    }
}
void BM_Blur7_Colour(benchmark::State& st) {
    std::vector<uint8_t> src = Page(3), dst(src.size());
    Image_Info i = Info(24);
    for (auto _ : st) DoBlur(dst.data(), src.data(), 7, &i);
}
void BM_OpenCV_Blur4x4_Colour(benchmark::State& st) {
    std::vector<uint8_t> data = Page(3);
    cv::Mat src(kH, kW, CV_8UC3, data.data()), dst;
    for (auto _ : st) cv::blur(src, dst, cv::Size(4, 4));
}
void BM_Sharpen4_Colour(benchmark::State& st) {
    std::vector<uint8_t> p = Page(3);
    Image_Info i = Info(24);
    for (auto _ : st) DoImageSharpen(p.data(), 4, &i);
}
void BM_OpenCV_Filter2D_Colour(benchmark::State& st) {
    std::vector<uint8_t> data = Page(3);
    cv::Mat src(kH, kW, CV_8UC3, data.data()), dst;
    cv::Mat k = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 15, -1, -1, -1, -1) / 7.0f;
    for (auto _ : st) cv::filter2D(src, dst, -1, k);
}
void BM_Resample_300to200_Colour_Paired(benchmark::State& st) {
    OneThread one;
    std::vector<uint8_t> src = Page(3), dst(src.size());
    cv::Mat in(kH, kW, CV_8UC3, src.data()), out;
    PairedRun(
        st, [] {},
        [&] {
            Image_Info i = Info(24);
            AlterImageResolution(src.data(), dst.data(), &i, 200);
        },
        [&] { cv::resize(in, out, cv::Size(1653, 2338), 0, 0, cv::INTER_AREA); });
}
void BM_OpenCV_ResizeArea_300to200_Colour(benchmark::State& st) {
    std::vector<uint8_t> data = Page(3);
    cv::Mat src(kH, kW, CV_8UC3, data.data()), dst;
    for (auto _ : st) cv::resize(src, dst, cv::Size(1653, 2338), 0, 0, cv::INTER_AREA);
}
void BM_Resample_300to600_Gray_Paired(benchmark::State& st) {
    OneThread one;
    std::vector<uint8_t> src = Page(1), dst((size_t)kW * kH * 4 + 64);
    cv::Mat in(kH, kW, CV_8UC1, src.data()), out;
    PairedRun(
        st, [] {},
        [&] {
            Image_Info i = Info(8);
            AlterImageResolution(src.data(), dst.data(), &i, 600);
        },
        [&] { cv::resize(in, out, cv::Size(kW * 2, kH * 2), 0, 0, cv::INTER_LINEAR); });
}
void BM_OpenCV_ResizeLinear_300to600_Gray(benchmark::State& st) {
    std::vector<uint8_t> data = Page(1);
    cv::Mat src(kH, kW, CV_8UC1, data.data()), dst;
    for (auto _ : st) cv::resize(src, dst, cv::Size(kW * 2, kH * 2), 0, 0, cv::INTER_LINEAR);
}

}  // namespace

BENCHMARK(BM_RotateCW90_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_Rotate90_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_Flip_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorToGray_Paired)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_OpenCV_CvtColor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrayToBW_Paired)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_OpenCV_Threshold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Diffusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blur7_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_Blur4x4_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sharpen4_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_Filter2D_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample_300to200_Colour_Paired)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_OpenCV_ResizeArea_300to200_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample_300to600_Gray_Paired)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_OpenCV_ResizeLinear_300to600_Gray)->Unit(benchmark::kMillisecond);
