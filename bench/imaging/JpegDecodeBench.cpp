/* Decode of the document pages (A4 at 300 dpi, see DocumentPages.h),
 * colour 4:2:0 and gray, streams of TurboJPEG at quality 85: the codec's own
 * decoder (fast integer IDCT, replicated chroma) against TurboJPEG's fast
 * decode (fast IDCT, replicated chroma: the same work and output quality)
 * and beside its default decode (accurate IDCT, smooth chroma upsampling),
 * one thread each, in the same iterations. The counters give each
 * decode's PSNR against the page. */
#include <turbojpeg.h>

#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../DocumentPages.h"
#include "../PairedRun.h"
#include "JPG/JPGDecoder.h"
#include "JPG/JPGJfif.h"
#include "JPG/JPGReader.h"
#include "JpegQuality.h"

namespace {

using benchpages::kHeight;
using benchpages::kWidth;
using benchpages::Kind;

std::vector<uint8_t> Encode(const std::vector<uint8_t>& page, bool colour) {
    tjhandle h = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    tjCompress2(h, page.data(), kWidth, kWidth * (colour ? 3 : 1), kHeight, colour ? TJPF_RGB : TJPF_GRAY, &buf,
                &size, colour ? TJSAMP_420 : TJSAMP_GRAY, 85, 0);
    std::vector<uint8_t> out(buf, buf + size);
    tjFree(buf);
    tjDestroy(h);
    return out;
}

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

constexpr int kFast = TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE;

/* Both decoders on the same stream in turn; TurboJPEG with `flags`. */
void PairedDecode(benchmark::State& state, Kind kind, bool colour, int flags) {
    const int bpp = colour ? 3 : 1;
    const std::vector<uint8_t>& page = benchpages::Page(kind, bpp);
    const std::vector<uint8_t> jpeg = Encode(page, colour);
    std::vector<uint8_t> out(page.size()), peer(page.size());
    tjhandle h = tjInitDecompress();
    bool ok = true;
    PairedRun(
        state, Sides{1, 1}, [] {}, [&] { ok = OwnDecodeOnce(jpeg, out, bpp) && ok; },
        [&] {
            ok = ok && tjDecompress2(h, jpeg.data(), jpeg.size(), peer.data(), kWidth, kWidth * bpp, kHeight,
                                     colour ? TJPF_RGB : TJPF_GRAY, flags) == 0;
            benchmark::DoNotOptimize(peer.data());
        });
    if (!ok) state.SkipWithError("decode failed");
    tjDestroy(h);
    state.counters["psnr_own_dB"] = jpegbench::Psnr(page, out);
    state.counters["psnr_peer_dB"] = jpegbench::Psnr(page, peer);
}

const bool kRegistered = [] {
    for (bool colour : {true, false})
        for (Kind kind : {Kind::Scan, Kind::Photo, Kind::Marks})
            for (int flags : {kFast, 0})
                RegisterPaired(std::string("BM_Decode_") + (colour ? "Color420" : "Gray") + "_Paired/page:" +
                                   benchpages::Name(kind) + "/peer_decode:" + (flags ? "fast" : "default"),
                               Sides{1, 1},
                               [=](benchmark::State& s) { PairedDecode(s, kind, colour, flags); });
    return true;
}();

}  // namespace
