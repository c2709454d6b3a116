/* The shared pixel conversions against their OpenCV counterparts on an A4
 * page at 300 dpi (2480 x 3508), colour and gray. Throughput is reported as
 * bytes of input per second. */
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <omp.h>

#include <cstring>

#include "../PairedRun.h"
#include "core/ImvaConvert.h"
#include "core/ImvaMemory.h"

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

const cv::Mat& Page(int type) {
    static cv::Mat gray, color;
    cv::Mat& m = type == CV_8UC1 ? gray : color;
    if (m.empty()) {
        m.create(kHeight, kWidth, type);
        cv::theRNG().state = 7;
        cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
    }
    return m;
}

void SetBytes(benchmark::State& state, const cv::Mat& in) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.total() * in.elemSize()));
}

void BM_Color2Gray_Imva(benchmark::State& state) {
    const cv::Mat& in = Page(CV_8UC3);
    cv::Mat out(kHeight, kWidth, CV_8UC1);
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.Pixel = kWidth;
    ni.InImage.Line = kHeight;
    ni.OutImage.Gray.ColorFilter = 0;
    for (auto _ : state) {
        imva::Color2Gray(out.data, in.data, &ni);
        benchmark::DoNotOptimize(out.data);
    }
    SetBytes(state, in);
}
BENCHMARK(BM_Color2Gray_Imva)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Color2Gray_OpenCV(benchmark::State& state) {
    const cv::Mat& in = Page(CV_8UC3);
    cv::Mat out;
    for (auto _ : state) {
        cv::cvtColor(in, out, cv::COLOR_RGB2GRAY);
        benchmark::DoNotOptimize(out.data);
    }
    SetBytes(state, in);
}
BENCHMARK(BM_Color2Gray_OpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();

/* The library's routine and OpenCV's in the same iterations; argument 1: both
 * on one thread, 0: each on the threads it takes (the library's OpenMP team,
 * OpenCV's pool). */
struct Threads {
    int omp = omp_get_max_threads(), cv = cv::getNumThreads();
    explicit Threads(bool one) {
        if (one) omp_set_num_threads(1), cv::setNumThreads(1);
    }
    ~Threads() { omp_set_num_threads(omp), cv::setNumThreads(cv); }
};

void BM_Color2Gray_Paired(benchmark::State& state) {
    Threads threads(state.range(0) == 1);
    const cv::Mat& in = Page(CV_8UC3);
    cv::Mat out(kHeight, kWidth, CV_8UC1), peer;
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.Pixel = kWidth;
    ni.InImage.Line = kHeight;
    PairedRun(
        state, [] {}, [&] { imva::Color2Gray(out.data, in.data, &ni); },
        [&] { cv::cvtColor(in, peer, cv::COLOR_RGB2GRAY); });
}
BENCHMARK(BM_Color2Gray_Paired)->Arg(1)->Arg(0)->ArgName("one_thread")->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Gray2BW_Paired(benchmark::State& state) {
    Threads threads(state.range(0) == 1);
    const cv::Mat& in = Page(CV_8UC1);
    const uint32_t outBytes = (kWidth + 7) / 8;
    cv::Mat out(kHeight, static_cast<int>(outBytes), CV_8UC1), peer;
    PairedRun(
        state, [] {}, [&] { imva::Gray2BW(out.data, in.data, kHeight, kWidth, outBytes, 128, 255); },
        [&] { cv::threshold(in, peer, 127, 255, cv::THRESH_BINARY); });
}
BENCHMARK(BM_Gray2BW_Paired)->Arg(1)->Arg(0)->ArgName("one_thread")->Unit(benchmark::kMillisecond)->UseManualTime();

/* Gray2BW also packs 8 pixels per byte; OpenCV has no packed 1-bit output, so
 * it is compared with cv::threshold alone (8-bit 0/255 result). */
void BM_Gray2BW_Imva(benchmark::State& state) {
    const cv::Mat& in = Page(CV_8UC1);
    const uint32_t outBytes = (kWidth + 7) / 8;
    cv::Mat out(kHeight, static_cast<int>(outBytes), CV_8UC1);
    for (auto _ : state) {
        imva::Gray2BW(out.data, in.data, kHeight, kWidth, outBytes, 128, 255);
        benchmark::DoNotOptimize(out.data);
    }
    SetBytes(state, in);
}
BENCHMARK(BM_Gray2BW_Imva)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Gray2BW_OpenCVThreshold(benchmark::State& state) {
    const cv::Mat& in = Page(CV_8UC1);
    cv::Mat out;
    for (auto _ : state) {
        cv::threshold(in, out, 127, 255, cv::THRESH_BINARY);
        benchmark::DoNotOptimize(out.data);
    }
    SetBytes(state, in);
}
BENCHMARK(BM_Gray2BW_OpenCVThreshold)->Unit(benchmark::kMillisecond)->UseRealTime();

/* Arguments: bits per pixel, angle in degrees. The destination block is kept
 * between iterations, as a caller turning page after page would. */
void BM_Rotate_Imva(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    const cv::Mat& in = Page(bits == 8 ? CV_8UC1 : CV_8UC3);
    const int32_t angle = static_cast<int32_t>(state.range(1)) * 128;
    uint8_t* out = nullptr;
    int32_t bpl, w, h;
    for (auto _ : state) {
        imva::RotateImage(in.data, &out, bits, kWidth, kHeight, static_cast<int32_t>(in.step), &bpl, &w, &h, angle);
        benchmark::DoNotOptimize(out);
    }
    imva::FreeMemoryBlock(out);
    SetBytes(state, in);
}
BENCHMARK(BM_Rotate_Imva)
    ->ArgsProduct({{8, 24}, {90, 180, 270}})
    ->ArgNames({"bits", "deg"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Rotate_OpenCV(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    const cv::Mat& in = Page(bits == 8 ? CV_8UC1 : CV_8UC3);
    const int deg = static_cast<int>(state.range(1));
    const int code = deg == 90 ? cv::ROTATE_90_COUNTERCLOCKWISE
                     : deg == 180 ? cv::ROTATE_180
                                  : cv::ROTATE_90_CLOCKWISE;
    cv::Mat out;
    for (auto _ : state) {
        cv::rotate(in, out, code);
        benchmark::DoNotOptimize(out.data);
    }
    SetBytes(state, in);
}
BENCHMARK(BM_Rotate_OpenCV)
    ->ArgsProduct({{8, 24}, {90, 180, 270}})
    ->ArgNames({"bits", "deg"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
