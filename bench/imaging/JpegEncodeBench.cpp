/* The own baseline JPEG encoder against TurboJPEG (single thread) on an A4
 * page at 300 dpi (2480 x 3508): colour 4:2:0 and 4:4:4, and gray.
 * TurboJPEG runs at quality 85; the own encoder at 75, the setting of its
 * curve whose tables come nearest to libjpeg's quality 85 (luminance row 0:
 * 5 3 3 5 7 11 14 17 against 5 3 3 5 7 12 15 18). Throughput in megapixels
 * per second (items = pixels). The paired runs (BM_Encode_*_Paired) time
 * both encoders in the same iterations and report the ratio TurboJPEG time /
 * own time (vs_peer; at least 0.8 in colour and 0.9 in gray is the goal). */
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include "../PairedRun.h"
#include "JPG/JPGEncoder.h"
#include "JPG/JPGJfif.h"

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr long kOwnQuality = 75;
constexpr int kTurboQuality = 85;

/* Photograph-like page: blurred noise over gradients, a flat box, text. */
const cv::Mat& Page(int channels) {
    static cv::Mat gray, color;
    cv::Mat& m = channels == 1 ? gray : color;
    if (m.empty()) {
        cv::Mat noise(kHeight, kWidth, CV_8UC3);
        cv::theRNG().state = 7;
        cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
        cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2.0);
        cv::Mat page(kHeight, kWidth, CV_8UC3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const cv::Vec3b n = noise.at<cv::Vec3b>(y, x);
                page.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uint8_t>(x * 200 / kWidth + n[0] - 128),
                                                     cv::saturate_cast<uint8_t>(y * 180 / kHeight + n[1] - 88),
                                                     cv::saturate_cast<uint8_t>(220 - x * 100 / kWidth + n[2] - 128));
            }
        cv::rectangle(page, cv::Rect(300, 400, 1200, 700), cv::Scalar(250, 250, 240), cv::FILLED);
        for (int row = 0; row < 60; ++row)
            cv::putText(page, "Quarterly report 2024: totals 1,234.56 and notes", cv::Point(150, 1300 + row * 36),
                        cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(10, 10, 10), 2, cv::LINE_AA);
        if (channels == 1)
            cv::cvtColor(page, m, cv::COLOR_RGB2GRAY);
        else
            m = page;
    }
    return m;
}

void Report(benchmark::State& state, size_t bytes) {
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["KiB"] = double(bytes) / 1024;
}

void Own(benchmark::State& state, int channels, long sampling) {
    const cv::Mat& page = Page(channels);
    imva::JFIFINFO info{};
    imva::jpgResetJpeg(&info);
    size_t bytes = 0;
    for (auto _ : state) {
        if (imva::jpgEncoderEncodeImage(&info, page.data, sampling, kOwnQuality, channels * 8, channels == 1 ? 0 : 1,
                                        kWidth, kHeight, long(page.step), 300, 300) != 1) {
            state.SkipWithError("encoding failed");
            break;
        }
        bytes = info.nJFIFSize;
        benchmark::DoNotOptimize(info.pJFIF);
        imva::jpgResetJpeg(&info);
    }
    Report(state, bytes);
}

void Turbo(benchmark::State& state, int channels, int subsampling) {
    const cv::Mat& page = Page(channels);
    tjhandle handle = tjInitCompress();
    unsigned long capacity = tjBufSize(kWidth, kHeight, subsampling);
    unsigned char* out = tjAlloc(int(capacity));
    unsigned long size = 0;
    for (auto _ : state) {
        size = capacity;
        if (tjCompress2(handle, page.data, kWidth, int(page.step), kHeight, channels == 1 ? TJPF_GRAY : TJPF_RGB,
                        &out, &size, subsampling, kTurboQuality, TJFLAG_NOREALLOC) != 0) {
            state.SkipWithError(tjGetErrorStr2(handle));
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    Report(state, size);
    tjFree(out);
    tjDestroy(handle);
}

/* Both encoders on the same page in turn; the benchmark's time is the own one. */
void Paired(benchmark::State& state, int channels, long sampling, int subsampling) {
    const cv::Mat& page = Page(channels);
    imva::JFIFINFO info{};
    imva::jpgResetJpeg(&info);
    tjhandle handle = tjInitCompress();
    unsigned long capacity = tjBufSize(kWidth, kHeight, subsampling);
    unsigned char* out = tjAlloc(int(capacity));
    bool ok = true;
    PairedRun(
        state, [] {},
        [&] {
            ok = ok && imva::jpgEncoderEncodeImage(&info, page.data, sampling, kOwnQuality, channels * 8,
                                                   channels == 1 ? 0 : 1, kWidth, kHeight, long(page.step), 300,
                                                   300) == 1;
            imva::jpgResetJpeg(&info);
        },
        [&] {
            unsigned long size = capacity;
            ok = ok && tjCompress2(handle, page.data, kWidth, int(page.step), kHeight,
                                   channels == 1 ? TJPF_GRAY : TJPF_RGB, &out, &size, subsampling, kTurboQuality,
                                   TJFLAG_NOREALLOC) == 0;
        });
    if (!ok) state.SkipWithError("encoding failed");
    tjFree(out);
    tjDestroy(handle);
}

void BM_Encode_Color420_Paired(benchmark::State& s) { Paired(s, 3, 48, TJSAMP_420); }
void BM_Encode_Color444_Paired(benchmark::State& s) { Paired(s, 3, 0, TJSAMP_444); }
void BM_Encode_Gray_Paired(benchmark::State& s) { Paired(s, 1, 0, TJSAMP_GRAY); }

void BM_Encode_Own_Color420(benchmark::State& s) { Own(s, 3, 48); }
void BM_Encode_Turbo_Color420(benchmark::State& s) { Turbo(s, 3, TJSAMP_420); }
void BM_Encode_Own_Color444(benchmark::State& s) { Own(s, 3, 0); }
void BM_Encode_Turbo_Color444(benchmark::State& s) { Turbo(s, 3, TJSAMP_444); }
void BM_Encode_Own_Gray(benchmark::State& s) { Own(s, 1, 0); }
void BM_Encode_Turbo_Gray(benchmark::State& s) { Turbo(s, 1, TJSAMP_GRAY); }

BENCHMARK(BM_Encode_Color420_Paired)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Encode_Color444_Paired)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Encode_Gray_Paired)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Encode_Own_Color420)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Encode_Turbo_Color420)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Encode_Own_Color444)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Encode_Turbo_Color444)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Encode_Own_Gray)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Encode_Turbo_Gray)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
