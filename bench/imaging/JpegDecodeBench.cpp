/* Decode of an A4 300 dpi page (2480 x 3508), colour 4:2:0 and gray, quality
 * 85: the codec's own decoder (fast integer IDCT, replicated chroma) against
 * TurboJPEG's default decode (accurate IDCT, smooth chroma upsampling) and
 * its fast decode (fast IDCT, replicated chroma: the same work), one thread
 * each. Items processed are pixels. The paired runs (BM_Decode_*_Paired)
 * time the own decoder and TurboJPEG's default decode in the same
 * iterations and report the ratio TurboJPEG time / own time (vs_peer). */
#include <omp.h>
#include <turbojpeg.h>

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "../PairedRun.h"
#include "JPG/JPGDecoder.h"
#include "JPG/JPGJfif.h"
#include "JPG/JPGReader.h"

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

/* A page: paper white with text-like marks, a photo block and gradients. */
cv::Mat MakePage(bool colour) {
    cv::Mat page(kHeight, kWidth, CV_8UC3, cv::Scalar(245, 243, 240));
    cv::RNG rng(12345);
    for (int line = 0; line < 120; ++line) {
        const int y = 300 + line * 24;
        for (int x = 200; x < kWidth - 200; x += 14 + rng.uniform(0, 8)) {
            const int w = rng.uniform(4, 12);
            cv::rectangle(page, cv::Rect(x, y, w, 14), cv::Scalar(20, 20, 30), cv::FILLED);
        }
    }
    cv::Mat photo(1000, 1400, CV_32FC3);
    rng.fill(photo, cv::RNG::NORMAL, 128.0, 60.0);
    cv::GaussianBlur(photo, photo, cv::Size(), 3.0);
    cv::Mat photo8;
    photo.convertTo(photo8, CV_8UC3);
    photo8.copyTo(page(cv::Rect(500, 1200, 1400, 1000)));
    for (int x = 0; x < kWidth; ++x)
        cv::line(page, cv::Point(x, 3100), cv::Point(x, 3400), cv::Scalar(x * 255 / kWidth, 80, 200), 1);
    if (!colour) cv::cvtColor(page, page, cv::COLOR_RGB2GRAY);
    return page;
}

std::vector<uint8_t> Encode(bool colour) {
    const cv::Mat page = MakePage(colour);
    tjhandle h = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    tjCompress2(h, page.data, kWidth, static_cast<int>(page.step), kHeight, colour ? TJPF_RGB : TJPF_GRAY, &buf,
                &size, colour ? TJSAMP_420 : TJSAMP_GRAY, 85, 0);
    std::vector<uint8_t> out(buf, buf + size);
    tjFree(buf);
    tjDestroy(h);
    return out;
}

/* One OpenMP thread while a decode benchmark runs; the benchmarks after it
 * (the encoder's run in the same process) get the team back. */
struct OneThread {
    int saved = omp_get_max_threads();
    OneThread() { omp_set_num_threads(1); }
    ~OneThread() { omp_set_num_threads(saved); }
};

/* The own decoder on the whole stream into out; false when it fails. */
bool OwnDecodeOnce(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& out, int bpp) {
    imva::JFIFINFO info;
    memset(&info, 0, sizeof info);
    imva::jpgResetJpeg(&info);
    imva::jpgReadJFIFInfo(&info, jpeg.data(), static_cast<uint32_t>(jpeg.size()), 0);
    info.nBufBytesPerPixel = bpp;
    info.nBufChannelSeq = 0;
    const bool ok = imva::jpgDecodeRows(&info, out.data(), static_cast<long>(kWidth) * bpp, 0, kHeight) >= 1;
    imva::jpgResetJpeg(&info);
    benchmark::DoNotOptimize(out.data());
    return ok;
}

void OwnDecode(benchmark::State& state, bool colour) {
    const std::vector<uint8_t> jpeg = Encode(colour);
    const int bpp = colour ? 3 : 1;
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * bpp);
    const OneThread one;
    for (auto _ : state)
        if (!OwnDecodeOnce(jpeg, out, bpp)) state.SkipWithError("decode failed");
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void TurboDecode(benchmark::State& state, bool colour, int flags) {
    const std::vector<uint8_t> jpeg = Encode(colour);
    const int bpp = colour ? 3 : 1;
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * bpp);
    tjhandle h = tjInitDecompress();
    for (auto _ : state) {
        if (tjDecompress2(h, jpeg.data(), jpeg.size(), out.data(), kWidth, kWidth * bpp, kHeight,
                          colour ? TJPF_RGB : TJPF_GRAY, flags) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(h);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

/* Both decoders on the same stream in turn; the benchmark's time is the own one. */
void PairedDecode(benchmark::State& state, bool colour) {
    const std::vector<uint8_t> jpeg = Encode(colour);
    const int bpp = colour ? 3 : 1;
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * bpp), peer(out.size());
    const OneThread one;
    tjhandle h = tjInitDecompress();
    bool ok = true;
    PairedRun(
        state, [] {},
        [&] { ok = OwnDecodeOnce(jpeg, out, bpp) && ok; },
        [&] {
            ok = ok && tjDecompress2(h, jpeg.data(), jpeg.size(), peer.data(), kWidth, kWidth * bpp, kHeight,
                                     colour ? TJPF_RGB : TJPF_GRAY, 0) == 0;
            benchmark::DoNotOptimize(peer.data());
        });
    if (!ok) state.SkipWithError("decode failed");
    tjDestroy(h);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

constexpr int kFast = TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE;
void BM_Decode_Color420_Paired(benchmark::State& s) { PairedDecode(s, true); }
void BM_Decode_Gray_Paired(benchmark::State& s) { PairedDecode(s, false); }
void BM_Decode_Own_Color420(benchmark::State& s) { OwnDecode(s, true); }
void BM_Decode_Turbo_Color420(benchmark::State& s) { TurboDecode(s, true, 0); }
void BM_Decode_TurboFast_Color420(benchmark::State& s) { TurboDecode(s, true, kFast); }
void BM_Decode_Own_Gray(benchmark::State& s) { OwnDecode(s, false); }
void BM_Decode_Turbo_Gray(benchmark::State& s) { TurboDecode(s, false, 0); }
void BM_Decode_TurboFast_Gray(benchmark::State& s) { TurboDecode(s, false, kFast); }

}  // namespace

BENCHMARK(BM_Decode_Color420_Paired)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Decode_Gray_Paired)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Decode_Own_Color420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_Turbo_Color420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_TurboFast_Color420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_Own_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_Turbo_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_TurboFast_Gray)->Unit(benchmark::kMillisecond);
