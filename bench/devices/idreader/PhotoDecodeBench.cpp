/* The photo decode of a 1,024-byte card record into the 102 x 126 BMP:
 * FqxRarod's GetBMP on the plain and the scrambled record, Trm55hid's
 * Trm55HID_Dewlt, libWelkor's unpack (the existing decoder) on the same
 * record, and libjpeg-turbo decoding the same picture compressed as a
 * baseline JPEG of at most 1,024 bytes. The record is the photo encoder's
 * portrait (colour, shape-coded, 3 levels, the whole data length). */
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "FqxRarod.h"
#include "PhotoEncoder.h"
#include "Trm55hid.h"
#include "Welkor.h"

namespace {

using Record = std::array<uint8_t, welkor::kPhotoMessageSize>;
constexpr size_t kBmpSize = 38862;

Record PortraitRecord() {
    const welkor_enc::Portrait p = welkor_enc::MakePortrait();
    welkor_enc::StreamSpec spec = welkor_enc::EncodePicture(p.picture, &p.shape, welkor_enc::PhotoOptions{});
    spec.data_length = welkor_enc::MaxDataLength(spec);
    return welkor_enc::MaskMessage(welkor_enc::AssembleStream(spec));
}

void BM_GetBmp(benchmark::State& state) {
    const Record plain = PortraitRecord();
    const Record record = state.range(0) ? welkor_enc::ScrambleRecord(plain) : plain;
    for (auto _ : state) {
        const unsigned char* bmp = GetBMP(record.data());
        if (!bmp) throw std::runtime_error("decode failed");
        benchmark::DoNotOptimize(bmp);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "scrambled" : "plain");
}
BENCHMARK(BM_GetBmp)->Arg(0)->Arg(1);

void BM_HidDewlt(benchmark::State& state) {
    const Record record = PortraitRecord();
    std::vector<unsigned char> bmp(kBmpSize);
    for (auto _ : state) {
        if (Trm55HID_Dewlt(record.data(), bmp.data()) != 1) throw std::runtime_error("decode failed");
        benchmark::DoNotOptimize(bmp.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HidDewlt);

void BM_WelkorUnpack(benchmark::State& state) {
    Record record = PortraitRecord();
    std::vector<char> out(welkor::kPhotoBitmapSize);
    for (auto _ : state) {
        Record copy = record;
        if (unpack(reinterpret_cast<char*>(copy.data()), out.data(), welkor::kModeDecode) != 1)
            throw std::runtime_error("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WelkorUnpack);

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
    const std::vector<unsigned char> jpeg = PortraitJpeg();
    if (jpeg.empty()) throw std::runtime_error("no JPEG fits");
    tjhandle decoder = tjInitDecompress();
    std::vector<unsigned char> out(kBmpSize);
    for (auto _ : state) {
        if (tjDecompress2(decoder, const_cast<unsigned char*>(jpeg.data()), jpeg.size(), out.data(),
                          welkor::kPhotoWidth, 0, welkor::kPhotoHeight, TJPF_BGR, TJFLAG_BOTTOMUP) != 0)
            throw std::runtime_error("JPEG decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(decoder);
    state.SetItemsProcessed(state.iterations());
    state.counters["jpeg_bytes"] = double(jpeg.size());
}
BENCHMARK(BM_TurboJpegDecode);

}  // namespace
