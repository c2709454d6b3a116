/* Photos decoded per second: unpack on the synthetic portrait's message
 * (colour, shape-coded, 3 levels, the whole 1,024 bytes), against
 * libjpeg-turbo decoding the same 102 x 126 picture compressed to at most
 * 1,024 bytes, the format a user would pick for a photo of that size. */
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <stdexcept>
#include <vector>

#include "PhotoEncoder.h"
#include "Welkor.h"

namespace {

std::array<uint8_t, welkor::kPhotoMessageSize> Message(bool grey, int levels) {
    const welkor_enc::Portrait p = welkor_enc::MakePortrait();
    welkor_enc::PhotoOptions options;
    options.grey = grey;
    options.levels = levels;
    welkor_enc::StreamSpec spec = welkor_enc::EncodePicture(p.picture, &p.shape, options);
    spec.data_length = welkor_enc::MaxDataLength(spec);
    return welkor_enc::MaskMessage(welkor_enc::AssembleStream(spec));
}

void BM_Unpack(benchmark::State& state) {
    auto message = Message(state.range(0) == 1, static_cast<int>(state.range(1)));
    std::vector<char> out(welkor::kPhotoBitmapSize);
    for (auto _ : state) {
        if (unpack(reinterpret_cast<char*>(message.data()), out.data(), welkor::kModeDecode) != 1)
            throw std::runtime_error("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == 1 ? "grey" : "colour");
}
BENCHMARK(BM_Unpack)->Args({3, 3})->Args({3, 1})->Args({3, 5})->Args({1, 3});

/* The portrait as a baseline JPEG of the highest quality that fits 1,024 bytes. */
std::vector<unsigned char> PortraitJpeg() {
    const welkor_enc::Portrait p = welkor_enc::MakePortrait();
    tjhandle encoder = tjInitCompress();
    std::vector<unsigned char> best;
    for (int quality = 5; quality <= 95; quality += 5) {
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(encoder, p.picture.rgb.data(), p.picture.width, 0, p.picture.height, TJPF_RGB, &jpeg, &size,
                    TJSAMP_420, quality, 0);
        if (size <= welkor::kPhotoMessageSize) best.assign(jpeg, jpeg + size);
        tjFree(jpeg);
    }
    tjDestroy(encoder);
    return best;
}

void BM_TurboJpegDecode(benchmark::State& state) {
    std::vector<unsigned char> jpeg = PortraitJpeg();
    if (jpeg.empty()) throw std::runtime_error("no JPEG fits");
    tjhandle decoder = tjInitDecompress();
    std::vector<unsigned char> out(welkor::kPhotoBitmapSize);
    for (auto _ : state) {
        if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), out.data(), welkor::kPhotoWidth, 0, welkor::kPhotoHeight,
                          TJPF_RGB, 0) != 0)
            throw std::runtime_error("JPEG decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(decoder);
    state.SetItemsProcessed(state.iterations());
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_TurboJpegDecode);

}  // namespace
