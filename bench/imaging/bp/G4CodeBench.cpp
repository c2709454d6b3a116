/* The Group 4 coder of the black-and-white outputs (SaveBWToG4Tiff, and the
 * raw code alone) paired in the same iterations with libtiff's CCITT T.6
 * strip encoder, one thread each, on A4 pages at 300 and 600 dpi: blank,
 * text, noise and ordered dither. Each reports the time per page and the
 * coded bytes (the peer's as peer_bytes). libtiff writes into memory through
 * TIFFClientOpen, so neither side touches a disk. */
#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../PairedRun.h"
#include "BP/BPG4.h"
#include "BP/BPG4Coder.h"
#include "core/ImvaMemory.h"
#include "LibtiffG4.h"
#include "PageGenerator.h"

namespace {

enum Kind { kBlank, kText, kNoise, kDither };

const pagegen::Bilevel& Page(int kind, int dpi) {
    static std::map<std::pair<int, int>, pagegen::Bilevel> pages;
    auto key = std::make_pair(kind, dpi);
    auto it = pages.find(key);
    if (it != pages.end()) return it->second;
    const int w = dpi * 827 / 100, h = dpi * 1169 / 100;
    pagegen::Bilevel p = kind == kBlank  ? pagegen::Blank(w, h, true)
                         : kind == kText ? pagegen::TextPage(w, h, dpi, 1)
                         : kind == kNoise ? pagegen::Noise(w, h, 0.5, 2)
                                          : pagegen::Dither(w, h);
    return pages.emplace(key, std::move(p)).first->second;
}

const char* const kNames[] = {"blank", "text", "noise", "dither"};

/* libtiff's coder of a page; photometric min-is-white wants 0 for white, so
 * the page is inverted once, and the encoder's input renewed before each
 * run (it may scribble on it). */
struct Libtiff {
    const pagegen::Bilevel& p;
    std::vector<uint8_t> plain, scratch;
    benchg4::MemoryFile file;
    uint64_t bytes = 0;
    explicit Libtiff(const pagegen::Bilevel& page) : p(page) {
        const uint32_t rowBytes = uint32_t((p.width + 7) / 8);
        plain.resize(size_t(rowBytes) * p.height);
        for (int y = 0; y < p.height; ++y)
            for (uint32_t b = 0; b < rowBytes; ++b) plain[size_t(y) * rowBytes + b] = uint8_t(~p.data[y * p.bytesPerLine + b]);
        scratch = plain;
        file.data.reserve(plain.size());
    }
    void Renew() { memcpy(scratch.data(), plain.data(), plain.size()); }
    void operator()() { bytes = benchg4::Encode(scratch.data(), p.width, p.height, file); }
};

/* SaveBWToG4Tiff, which takes the page's block and gives the coded one back. */
void SaveBWToG4Tiff(benchmark::State& state, int kind, int dpi) {
    const pagegen::Bilevel& p = Page(kind, dpi);
    NIDATA ni{};
    ni.OutImage.BW.Compression = 2;
    const uint32_t w = uint32_t(p.width), h = uint32_t(p.height);
    uint8_t* block = static_cast<uint8_t*>(imva::AllocateMemory(nullptr, uint32_t(p.data.size()), 0));
    uint32_t bytes = 0;
    bool ok = true;
    Libtiff peer(p);
    PairedRun(
        state, Sides{1, 1},
        [&] {
            block = static_cast<uint8_t*>(imva::AllocateMemory(block, uint32_t(p.data.size()), 0));
            memcpy(block, p.data.data(), p.data.size());
            peer.Renew();
        },
        [&] {
            ok = imva::SaveBWToG4Tiff(block, &w, &h, p.bytesPerLine, 300, 300, &ni, &block) == 0 && ok;
            bytes = uint32_t(ni.OutImage.BW.G4SizeHighByte) << 16 | uint32_t(ni.OutImage.BW.G4SizeMedianByte) << 8 |
                    ni.OutImage.BW.G4SizeLowByte;
        },
        [&] { peer(); });
    imva::FreeMemoryBlock(block);
    if (!ok) state.SkipWithError("coder");
    state.counters["bytes"] = bytes;
    state.counters["peer_bytes"] = double(peer.bytes);
}

/* The line coder alone, without the page hand-over (freeing the caller's
 * page and allocating the output block). */
void Coder(benchmark::State& state, int kind, int dpi) {
    const pagegen::Bilevel& p = Page(kind, dpi);
    uint64_t bits = 0;
    bool ok = true;
    Libtiff peer(p);
    PairedRun(
        state, Sides{1, 1}, [&] { peer.Renew(); },
        [&] {
            imva::G4BitWriter code;
            ok = imva::G4CodePage(p.data.data(), p.bytesPerLine, p.width, p.height, code) && ok;
            bits = code.Finish();
        },
        [&] { peer(); });
    if (!ok) state.SkipWithError("coder");
    state.counters["bytes"] = double((bits + 7) / 8);
    state.counters["peer_bytes"] = double(peer.bytes);
}

const bool kRegistered = [] {
    for (int dpi : {300, 600})
        for (int kind : {kBlank, kText, kNoise, kDither}) {
            const std::string page = std::string("/page:") + kNames[kind] + "/dpi:" + std::to_string(dpi);
            RegisterPaired("BM_G4_SaveBWToG4Tiff_VsLibtiff" + page, Sides{1, 1},
                           [=](benchmark::State& s) { SaveBWToG4Tiff(s, kind, dpi); });
            RegisterPaired("BM_G4_Coder_VsLibtiff" + page, Sides{1, 1}, [=](benchmark::State& s) { Coder(s, kind, dpi); });
        }
    return true;
}();

}  // namespace
