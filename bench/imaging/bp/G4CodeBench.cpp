/* The Group 4 coder of the black-and-white outputs (SaveBWToG4Tiff, raw
 * code) against libtiff's CCITT T.6 strip encoder in the same run, on A4
 * pages at 300 and 600 dpi: blank, text, noise and ordered dither. Each
 * reports the time per page and the coded bytes. libtiff writes into
 * memory through TIFFClientOpen, so neither side touches a disk. */
#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <vector>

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

void Label(benchmark::State& state) {
    static const char* kNames[] = {"blank", "text", "noise", "dither"};
    state.SetLabel(std::string(kNames[state.range(0)]) + " " + std::to_string(state.range(1)) + " dpi");
}

void BM_G4_SaveBWToG4Tiff(benchmark::State& state) {
    const pagegen::Bilevel& p = Page(int(state.range(0)), int(state.range(1)));
    NIDATA ni{};
    ni.OutImage.BW.Compression = 2;
    const uint32_t w = uint32_t(p.width), h = uint32_t(p.height);
    uint8_t* block = static_cast<uint8_t*>(imva::AllocateMemory(nullptr, uint32_t(p.data.size()), 0));
    uint32_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        block = static_cast<uint8_t*>(imva::AllocateMemory(block, uint32_t(p.data.size()), 0));
        memcpy(block, p.data.data(), p.data.size());
        state.ResumeTiming();
        if (imva::SaveBWToG4Tiff(block, &w, &h, p.bytesPerLine, 300, 300, &ni, &block) != 0) state.SkipWithError("coder");
        bytes = uint32_t(ni.OutImage.BW.G4SizeHighByte) << 16 | uint32_t(ni.OutImage.BW.G4SizeMedianByte) << 8 |
                ni.OutImage.BW.G4SizeLowByte;
    }
    imva::FreeMemoryBlock(block);
    state.counters["bytes"] = bytes;
    Label(state);
}

/* The line coder alone, without the page hand-over (freeing the caller's
 * page and allocating the output block). */
void BM_G4_Coder(benchmark::State& state) {
    const pagegen::Bilevel& p = Page(int(state.range(0)), int(state.range(1)));
    uint64_t bits = 0;
    for (auto _ : state) {
        imva::G4BitWriter code;
        if (!imva::G4CodePage(p.data.data(), p.bytesPerLine, p.width, p.height, code)) state.SkipWithError("coder");
        bits = code.Finish();
    }
    state.counters["bytes"] = double((bits + 7) / 8);
    Label(state);
}

void BM_G4_Libtiff(benchmark::State& state) {
    const pagegen::Bilevel& p = Page(int(state.range(0)), int(state.range(1)));
    /* libtiff's photometric min-is-white wants 0 for white: invert once. */
    const uint32_t rowBytes = uint32_t((p.width + 7) / 8);
    std::vector<uint8_t> plain(size_t(rowBytes) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (uint32_t b = 0; b < rowBytes; ++b) plain[size_t(y) * rowBytes + b] = uint8_t(~p.data[y * p.bytesPerLine + b]);
    std::vector<uint8_t> scratch = plain;
    uint64_t bytes = 0;
    benchg4::MemoryFile file;
    file.data.reserve(plain.size());
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(scratch.data(), plain.data(), plain.size()); /* the encoder may scribble on its input */
        state.ResumeTiming();
        bytes = benchg4::Encode(scratch.data(), p.width, p.height, file);
    }
    state.counters["bytes"] = double(bytes);
    Label(state);
}

void Pages(benchmark::internal::Benchmark* b) {
    for (int dpi : {300, 600})
        for (int kind : {kBlank, kText, kNoise, kDither}) b->Args({kind, dpi});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_G4_SaveBWToG4Tiff)->Apply(Pages);
BENCHMARK(BM_G4_Coder)->Apply(Pages);
BENCHMARK(BM_G4_Libtiff)->Apply(Pages);

}  // namespace
