/* The strip-wise decoder on the document pages (A4 at 300 dpi, see
 * DocumentPages.h) coded by cjpeg at quality 85, 4:2:0, with a restart
 * marker after every MCU row, parse included: on one thread and on eight
 * (whole, and in strips of 512 lines), in the same iterations as TurboJPEG
 * decoding the same stream on one thread, all it has, with its fast decode
 * (fast IDCT, replicated chroma) and its default one. The counters give each
 * decode's PSNR against the page. */
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../DocumentPages.h"
#include "../PairedRun.h"
#include "JPG/JPG.h"
#include "JPG/JPGImageIds.h"
#include "JPG/JPGStripDecoder.h"
#include "JPG/JPGStripStream.h"
#include "JpegQuality.h"

namespace {

using benchpages::kHeight;
using benchpages::kWidth;
using benchpages::Kind;

/* cjpeg's stream of a page; empty when cjpeg fails. */
std::vector<uint8_t> RestartStream(const std::vector<uint8_t>& page) {
    char path[] = "/tmp/stripbenchXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    const std::string cmd = std::string("cjpeg -quality 85 -sample 2x2 -restart 1 -outfile ") + path;
    std::vector<uint8_t> bytes;
    if (FILE* pipe = popen(cmd.c_str(), "w")) {
        fprintf(pipe, "P6\n%d %d\n255\n", kWidth, kHeight);
        fwrite(page.data(), 1, page.size(), pipe);
        if (pclose(pipe) == 0)
            if (FILE* f = fopen(path, "rb")) {
                uint8_t buf[65536];
                for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
                fclose(f);
            }
    }
    unlink(path);
    return bytes;
}

const std::vector<uint8_t>& Stream(Kind kind) {
    static std::map<Kind, std::vector<uint8_t>> streams;
    std::vector<uint8_t>& s = streams[kind];
    if (s.empty()) s = RestartStream(benchpages::Page(kind, 3));
    return s;
}

/* Parse into an id, then decode in strips of stripLines (0: one strip). */
bool OwnStripDecode(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& out, int stripLines) {
    const long bpl = long(kWidth) * 3;
    int id = 0;
    int rc = imva::ImvaJPGWriteJFIF(&id, jpeg.data(), jpeg.size(), 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr);
    if (stripLines == 0) {
        if (rc == imva::JPGMsg_Ok) rc = imva::ImvaJPGJpegDecoder(&id, out.data(), 24, 1, bpl);
    } else {
        for (long y = 0; y < kHeight && rc == imva::JPGMsg_Ok; y += stripLines)
            rc = imva::ImvaJPGJpegDecoderStrip(&id, out.data() + y * bpl, 24, 1, y, stripLines, bpl);
    }
    benchmark::DoNotOptimize(out.data());
    return rc == imva::JPGMsg_Ok;
}

void Paired(benchmark::State& state, Kind kind, int stripLines, int flags, Sides sides) {
    const std::vector<uint8_t>& jpeg = Stream(kind);
    if (jpeg.empty()) return state.SkipWithError("cjpeg failed");
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3), peer(out.size());
    tjhandle h = tjInitDecompress();
    bool ok = true;
    PairedRun(
        state, sides, [] {}, [&] { ok = OwnStripDecode(jpeg, out, stripLines) && ok; },
        [&] {
            ok = ok && tjDecompress2(h, jpeg.data(), jpeg.size(), peer.data(), kWidth, kWidth * 3, kHeight, TJPF_RGB,
                                     flags) == 0;
            benchmark::DoNotOptimize(peer.data());
        });
    tjDestroy(h);
    if (!ok) state.SkipWithError("decode failed");
    const std::vector<uint8_t>& page = benchpages::Page(kind, 3);
    state.counters["psnr_own_dB"] = jpegbench::Psnr(page, out);
    state.counters["psnr_peer_dB"] = jpegbench::Psnr(page, peer);
}

const bool kRegistered = [] {
    constexpr int kFast = TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE;
    for (Kind kind : {Kind::Scan, Kind::Photo})
        for (int flags : {kFast, 0})
            for (const auto& run : {std::pair{Sides{1, 1}, 0}, std::pair{Sides{8, 1}, 0}, std::pair{Sides{8, 1}, 512}}) {
                const Sides sides = run.first;
                const int strip = run.second;
                RegisterPaired(std::string("BM_StripDecode_Paired/page:") + benchpages::Name(kind) +
                                   "/strip_lines:" + std::to_string(strip) + "/peer_decode:" + (flags ? "fast" : "default"),
                               sides, [=](benchmark::State& s) { Paired(s, kind, strip, flags, sides); });
            }
    return true;
}();

}  // namespace
