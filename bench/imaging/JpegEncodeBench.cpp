/* The own baseline JPEG encoder against TurboJPEG on the document pages (A4
 * at 300 dpi, see DocumentPages.h): colour 4:2:0 and 4:4:4, and gray, at
 * equal output quality. The own encoder runs at quality 75; TurboJPEG at
 * the quality whose PSNR against the page comes nearest the own stream's,
 * found once for each page before the timing, so that the pair compares the
 * same output quality. The counters give both PSNRs, both sizes and
 * TurboJPEG's quality. TurboJPEG codes on one thread, all it has; the own
 * encoder on one thread and on eight (its bands), named apart. */
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../DocumentPages.h"
#include "../PairedRun.h"
#include "JPG/JPGEncoder.h"
#include "JPG/JPGJfif.h"
#include "JpegQuality.h"

namespace {

using benchpages::kHeight;
using benchpages::kWidth;
using benchpages::Kind;

constexpr long kOwnQuality = 75;

struct Mode {
    const char* name;
    int channels;
    long sampling; /* the own encoder's code */
    int subsampling; /* TurboJPEG's */
};
constexpr Mode kModes[] = {{"Color420", 3, 48, TJSAMP_420}, {"Color444", 3, 0, TJSAMP_444}, {"Gray", 1, 0, TJSAMP_GRAY}};

/* The own stream of a page; empty when the encoder fails. */
std::vector<uint8_t> OwnStream(const std::vector<uint8_t>& page, const Mode& m) {
    imva::JFIFINFO info{};
    imva::jpgResetJpeg(&info);
    std::vector<uint8_t> out;
    if (imva::jpgEncoderEncodeImage(&info, page.data(), m.sampling, kOwnQuality, m.channels * 8,
                                    m.channels == 1 ? 0 : 1, kWidth, kHeight, long(kWidth) * m.channels, 300,
                                    300) == 1)
        out.assign(info.pJFIF, info.pJFIF + info.nJFIFSize);
    imva::jpgResetJpeg(&info);
    return out;
}

/* TurboJPEG's stream of a page at a quality; empty when it fails. */
std::vector<uint8_t> TurboStream(const std::vector<uint8_t>& page, const Mode& m, int quality) {
    tjhandle h = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> out;
    if (tjCompress2(h, page.data(), kWidth, kWidth * m.channels, kHeight, m.channels == 1 ? TJPF_GRAY : TJPF_RGB, &buf,
                    &size, m.subsampling, quality, 0) == 0)
        out.assign(buf, buf + size);
    tjFree(buf);
    tjDestroy(h);
    return out;
}

double PsnrOf(const std::vector<uint8_t>& page, const std::vector<uint8_t>& jpeg, int channels) {
    return jpegbench::Psnr(page, jpegbench::Decode(jpeg.data(), jpeg.size(), kWidth, kHeight, channels));
}

struct Match {
    int quality = 0;
    double ownPsnr = 0, peerPsnr = 0;
    size_t ownBytes = 0, peerBytes = 0;
};

/* TurboJPEG's quality whose PSNR is nearest the own stream's (PSNR grows
 * with the quality: the first quality at or above it, or the one before). */
const Match& Matching(Kind kind, const Mode& m) {
    static std::map<std::pair<Kind, int>, Match> found;
    Match& r = found[{kind, int(&m - kModes)}];
    if (r.quality) return r;
    const std::vector<uint8_t>& page = benchpages::Page(kind, m.channels);
    const std::vector<uint8_t> own = OwnStream(page, m);
    r.ownPsnr = PsnrOf(page, own, m.channels), r.ownBytes = own.size();
    auto psnr = [&](int q) { return PsnrOf(page, TurboStream(page, m, q), m.channels); };
    int lo = 1, hi = 100;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (psnr(mid) >= r.ownPsnr) hi = mid;
        else lo = mid + 1;
    }
    r.quality = lo > 1 && std::fabs(psnr(lo - 1) - r.ownPsnr) < std::fabs(psnr(lo) - r.ownPsnr) ? lo - 1 : lo;
    const std::vector<uint8_t> peer = TurboStream(page, m, r.quality);
    r.peerPsnr = PsnrOf(page, peer, m.channels), r.peerBytes = peer.size();
    return r;
}

void Paired(benchmark::State& state, Kind kind, const Mode& m, Sides sides) {
    const std::vector<uint8_t>& page = benchpages::Page(kind, m.channels);
    const Match& match = Matching(kind, m);
    imva::JFIFINFO info{};
    imva::jpgResetJpeg(&info);
    tjhandle handle = tjInitCompress();
    const unsigned long capacity = tjBufSize(kWidth, kHeight, m.subsampling);
    unsigned char* out = tjAlloc(int(capacity));
    bool ok = match.ownBytes > 0;
    PairedRun(
        state, sides, [] {},
        [&] {
            ok = ok && imva::jpgEncoderEncodeImage(&info, page.data(), m.sampling, kOwnQuality, m.channels * 8,
                                                   m.channels == 1 ? 0 : 1, kWidth, kHeight,
                                                   long(kWidth) * m.channels, 300, 300) == 1;
            imva::jpgResetJpeg(&info);
        },
        [&] {
            unsigned long size = capacity;
            ok = ok && tjCompress2(handle, page.data(), kWidth, kWidth * m.channels, kHeight,
                                   m.channels == 1 ? TJPF_GRAY : TJPF_RGB, &out, &size, m.subsampling, match.quality,
                                   TJFLAG_NOREALLOC) == 0;
        });
    if (!ok) state.SkipWithError("encoding failed");
    state.counters["psnr_own_dB"] = match.ownPsnr;
    state.counters["psnr_peer_dB"] = match.peerPsnr;
    state.counters["KiB_own"] = double(match.ownBytes) / 1024;
    state.counters["KiB_peer"] = double(match.peerBytes) / 1024;
    state.counters["peer_quality"] = match.quality;
    tjFree(out);
    tjDestroy(handle);
}

const bool kRegistered = [] {
    for (const Mode& m : kModes)
        for (Kind kind : {Kind::Scan, Kind::Photo, Kind::Marks})
            for (Sides sides : {Sides{1, 1}, Sides{8, 1}})
                RegisterPaired(std::string("BM_Encode_") + m.name + "_Paired/page:" + benchpages::Name(kind), sides,
                               [kind, &m, sides](benchmark::State& s) { Paired(s, kind, m, sides); });
    return true;
}();

}  // namespace
