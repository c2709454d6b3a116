/* The library's libjpeg path (the run-time binding of the system libjpeg)
 * on an A4 300 dpi page, colour and gray, quality byte 0x3C: encode and
 * decode through the strip stages, against TurboJPEG in the same run. Items
 * processed are pixels. */
#include <turbojpeg.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "core/ImvaMemory.h"
#include "JPG/JPG.h"

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

std::vector<uint8_t> Page(int channels) {
    std::vector<uint8_t> page(size_t(kWidth) * kHeight * channels);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < channels; ++c) {
                const bool mark = (y / 24) % 2 == 0 && (x / 14 + y / 7) % 5 != 0 && y % 24 < 14;
                page[(size_t(y) * kWidth + x) * channels + c] = mark ? 25 : uint8_t(235 + c * 5 - (x * 20 / kWidth));
            }
    return page;
}

bool LoadLibJpeg() {
    imva::jpgLibJPEGLoadLibrary("libjpeg.so.62", nullptr);
    return imva::jpgImvaIsLibJPEGLoaded() != 0;
}

std::vector<uint8_t> LibEncode(const std::vector<uint8_t>& page, int channels) {
    uint8_t id = 0;
    long status = 0;
    imva::jpgLibJPEGEncoderInitialize(&id, 0x3C, channels == 1 ? 0 : 1, channels * 8, kWidth, kHeight, 300, 300,
                                      &status);
    imva::jpgLibJPEGEncoderWriteStrip(&id, page.data(), kHeight, kWidth * channels, &status);
    uint8_t* stream = nullptr;
    unsigned long size = 0;
    imva::jpgLibJPEGEncoderFinish(&id, &stream, &size, &status);
    imva::jpgReset(&id, 0);
    std::vector<uint8_t> out(stream, stream + size);
    imva::FreeMemoryBlock(stream);
    return out;
}

void LibJpegEncode(benchmark::State& state, int channels) {
    if (!LoadLibJpeg()) return state.SkipWithError("libjpeg.so.62 not loadable");
    const std::vector<uint8_t> page = Page(channels);
    for (auto _ : state) benchmark::DoNotOptimize(LibEncode(page, channels).size());
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void LibJpegDecode(benchmark::State& state, int channels) {
    if (!LoadLibJpeg()) return state.SkipWithError("libjpeg.so.62 not loadable");
    const std::vector<uint8_t> stream = LibEncode(Page(channels), channels);
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * channels);
    for (auto _ : state) {
        uint8_t id = 0;
        long status = 0;
        uint8_t* rows = out.data();
        imva::jpgLibJPEGDecoderInitialize(&id, stream.data(), stream.size(), channels == 1 ? 0 : 1, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, &status);
        imva::jpgLibJPEGDecoderReadStrip(&id, &rows, kHeight, kWidth * channels, &status);
        imva::jpgLibJPEGDecoderFinish(&id, &status);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void TurboEncode(benchmark::State& state, int channels) {
    const std::vector<uint8_t> page = Page(channels);
    tjhandle h = tjInitCompress();
    for (auto _ : state) {
        unsigned char* buf = nullptr;
        unsigned long size = 0;
        tjCompress2(h, page.data(), kWidth, 0, kHeight, channels == 1 ? TJPF_GRAY : TJPF_RGB, &buf, &size,
                    channels == 1 ? TJSAMP_GRAY : TJSAMP_420, 85, 0);
        tjFree(buf);
    }
    tjDestroy(h);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK_CAPTURE(LibJpegEncode, colour, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibJpegEncode, gray, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TurboEncode, colour, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TurboEncode, gray, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibJpegDecode, colour, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibJpegDecode, gray, 1)->Unit(benchmark::kMillisecond);

}  // namespace
