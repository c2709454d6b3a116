/* Patch-code reading of an A4 page at 300 dpi: a separator sheet (the
 * reading stops at the first accepted type) and a document page without a
 * sheet (every strip is read), gray and colour, with the default team of
 * threads. No Debian tool reads patch codes, so there is no peer; the
 * status counter shows what was read. */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/ImvaMemory.h"
#include "ImvaraRecognition.h"
#include "ScanGenerator.h"

namespace {

constexpr int kDpi = 300, kWidth = 2480, kHeight = 3508;

NIDATA Frame(int bits) {
    NIDATA ni;
    memset(&ni, 0, sizeof ni);
    ni.InImage.ScanMode = bits == 8 ? 2 : 4;
    ni.InImage.BitsPerPixel = uint8_t(bits);
    ni.InImage.Pixel = kWidth;
    ni.InImage.Line = kHeight;
    ni.InImage.BytesPerLine = uint32_t(kWidth * bits / 8);
    ni.InImage.XRes = ni.InImage.YRes = kDpi;
    return ni;
}

std::vector<uint8_t> Sheet(int bits) {
    NIDATA ni = Frame(bits);
    long type = -1027, status = 0;
    uint8_t* image = nullptr;
    PatchCode(nullptr, &image, &ni, &type, &status);
    std::vector<uint8_t> page(image, image + size_t(kWidth) * kHeight * bits / 8);
    imva::FreeMemoryBlock(image);
    return page;
}

std::vector<uint8_t> Document(int bits) {
    scangen::PageSpec spec;
    spec.dpi = kDpi;
    spec.channels = bits / 8;
    spec.scanWidth = kWidth / double(kDpi);
    spec.scanHeight = kHeight / double(kDpi);
    spec.centreX = spec.scanWidth / 2;
    spec.centreY = spec.scanHeight / 2;
    std::vector<uint8_t> page(size_t(kWidth) * kHeight * bits / 8);
    scangen::RenderRows(spec, 0, kHeight, page.data(), kWidth * bits / 8, nullptr, 0);
    return page;
}

void Read(benchmark::State& state, bool sheet) {
    const int bits = int(state.range(0));
    const std::vector<uint8_t> page = sheet ? Sheet(bits) : Document(bits);
    NIDATA ni = Frame(bits);
    long status = 0;
    for (auto _ : state) benchmark::DoNotOptimize(PatchCode(page.data(), nullptr, &ni, nullptr, &status));
    state.counters["status"] = double(status);
}

void BM_PatchCodeSeparatorSheet(benchmark::State& state) { Read(state, true); }
void BM_PatchCodeDocumentPage(benchmark::State& state) { Read(state, false); }

BENCHMARK(BM_PatchCodeSeparatorSheet)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PatchCodeDocumentPage)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
