/* The library's libjpeg path (the run-time binding of the system libjpeg) on
 * the rendered scan of the document pages (A4 at 300 dpi, see
 * DocumentPages.h), colour and gray, quality byte 0x3C (libjpeg quality 82,
 * 4:2:0 in colour): encode and decode through the strip stages, paired in
 * the same iterations with TurboJPEG coding the same page at the same
 * quality and sampling, and decoding the same stream with its default
 * (accurate) decode, as libjpeg does: the same work, one thread each, so
 * that the pair shows what the binding's stages cost. */
#include <turbojpeg.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../DocumentPages.h"
#include "../PairedRun.h"
#include "core/ImvaMemory.h"
#include "JPG/JPG.h"

namespace {

using benchpages::kHeight;
using benchpages::kWidth;

constexpr long kQualityByte = 0x3C;
constexpr int kTurboQuality = 82; /* 20 + (0x3C & 15) x 78 / 15, as the binding sets libjpeg's */

bool LoadLibJpeg() {
    imva::jpgLibJPEGLoadLibrary("libjpeg.so.62", nullptr);
    return imva::jpgImvaIsLibJPEGLoaded() != 0;
}

std::vector<uint8_t> LibEncode(const std::vector<uint8_t>& page, int channels) {
    uint8_t id = 0;
    long status = 0;
    imva::jpgLibJPEGEncoderInitialize(&id, kQualityByte, channels == 1 ? 0 : 1, channels * 8, kWidth, kHeight, 300,
                                      300, &status);
    imva::jpgLibJPEGEncoderWriteStrip(&id, page.data(), kHeight, kWidth * channels, &status);
    uint8_t* stream = nullptr;
    unsigned long size = 0;
    imva::jpgLibJPEGEncoderFinish(&id, &stream, &size, &status);
    imva::jpgReset(&id, 0);
    std::vector<uint8_t> out(stream, stream + size);
    imva::FreeMemoryBlock(stream);
    return out;
}

void Encode(benchmark::State& state, int channels) {
    if (!LoadLibJpeg()) return state.SkipWithError("libjpeg.so.62 not loadable");
    const std::vector<uint8_t>& page = benchpages::Page(benchpages::Kind::Scan, channels);
    tjhandle h = tjInitCompress();
    size_t bytes = 0, peerBytes = 0;
    PairedRun(
        state, Sides{1, 1}, [] {}, [&] { bytes = LibEncode(page, channels).size(); },
        [&] {
            unsigned char* buf = nullptr;
            unsigned long size = 0;
            tjCompress2(h, page.data(), kWidth, 0, kHeight, channels == 1 ? TJPF_GRAY : TJPF_RGB, &buf, &size,
                        channels == 1 ? TJSAMP_GRAY : TJSAMP_420, kTurboQuality, 0);
            peerBytes = size;
            tjFree(buf);
        });
    tjDestroy(h);
    state.counters["KiB_own"] = double(bytes) / 1024;
    state.counters["KiB_peer"] = double(peerBytes) / 1024;
}

void Decode(benchmark::State& state, int channels) {
    if (!LoadLibJpeg()) return state.SkipWithError("libjpeg.so.62 not loadable");
    const std::vector<uint8_t> stream = LibEncode(benchpages::Page(benchpages::Kind::Scan, channels), channels);
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * channels), peer(out.size());
    tjhandle h = tjInitDecompress();
    PairedRun(
        state, Sides{1, 1}, [] {},
        [&] {
            uint8_t id = 0;
            long status = 0;
            uint8_t* rows = out.data();
            imva::jpgLibJPEGDecoderInitialize(&id, stream.data(), stream.size(), channels == 1 ? 0 : 1, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, &status);
            imva::jpgLibJPEGDecoderReadStrip(&id, &rows, kHeight, kWidth * channels, &status);
            imva::jpgLibJPEGDecoderFinish(&id, &status);
        },
        [&] {
            tjDecompress2(h, stream.data(), stream.size(), peer.data(), kWidth, kWidth * channels, kHeight,
                          channels == 1 ? TJPF_GRAY : TJPF_RGB, 0);
        });
    tjDestroy(h);
}

const bool kRegistered = [] {
    for (int channels : {3, 1}) {
        const std::string page = std::string("/page:scan/") + (channels == 3 ? "colour" : "gray");
        RegisterPaired("BM_LibJpegEncode_Paired" + page, Sides{1, 1},
                       [=](benchmark::State& s) { Encode(s, channels); });
        RegisterPaired("BM_LibJpegDecode_Paired" + page, Sides{1, 1},
                       [=](benchmark::State& s) { Decode(s, channels); });
    }
    return true;
}();

}  // namespace
