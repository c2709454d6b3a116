/* The CRm140's page chains on an A4 page at 300 and 600 dpi, fed in the
 * strips of the job's transfer size: input MB/s per chain against the USB 2.0
 * rate of about 35 MB/s (counter xUSB: how many times faster the chain is).
 * The page is the device-side raster the chain receives; the chains are the
 * ones the model builds for each request (none for a request the device scans
 * as asked). */
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "CImageProcess.h"
#include "OvrDriverState.h"
#include "RmModels.h"

namespace {

using namespace ovrlld;

constexpr double kUsb2MBps = 35.0;

struct Request {
    const char* name;
    uint8_t mode, bits, pattern;
    uint16_t dpi;
};

/* The inquiry bytes the chains read (alignments 1, eight halftone patterns). */
void SetInquiry() {
    std::memset(&InquiryData, 0, sizeof InquiryData);
    uint8_t* q = reinterpret_cast<uint8_t*>(&InquiryData);
    for (int n = 54; n <= 59; ++n) q[n] = 1;
    q[63] = 8;
    for (int n = 1; n <= 8; ++n) q[64 + n] = uint8_t(n);
}

void BM_Rm140Chain(benchmark::State& state, Request req) {
    SetInquiry();
    CRm140 model;
    pScanner = &model;
    SCANPARAMETER s = {};
    s.ScanMode = req.mode;
    s.BitsPerPixel = req.bits;
    s.HTPatternNo = req.pattern;
    s.XRes = s.YRes = req.dpi;
    s.Width = 2480;   // A4, 1/300 inch
    s.Length = 3508;
    s.PixelNum = uint16_t(uint32_t(s.Width) * req.dpi / 300);
    s.LineNum = uint16_t(uint32_t(s.Length) * req.dpi / 300);
    gSaveScanParameter = s;
    model.SetScanParameter(&s);
    const SCANPARAMETER& n = model.m_NewScanParameter;
    const uint32_t lineBytes = uint32_t(n.PixelNum) * n.BitsPerPixel / 8;
    const uint32_t lines = model.m_dwScanLines;
    const uint32_t linesPerStrip = std::max<uint32_t>(1, model.GetTransferSize() / lineBytes);

    std::vector<uint8_t> page(size_t(lineBytes) * lines);
    std::mt19937 rng(1);
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(200 + (rng() % 50) - ((i / 997) % 3) * 60);

    uint32_t count = 0;
    CImageProcess_InitializeParameter* list = nullptr;
    model.GetImageProcessVariable(0, &count, &list);
    CImageProcess chain;
    if (!chain.Initialize(count, list)) {
        state.SkipWithError("chain refused");
        return;
    }
    size_t out = 0;
    for (auto _ : state) {
        chain.Reset();
        for (uint32_t at = 0; at < lines; at += linesPerStrip) {
            const uint32_t strip = std::min(linesPerStrip, lines - at);
            const uint8_t* result = nullptr;
            uint32_t size = 0;
            chain.Process(page.data() + size_t(at) * lineBytes, strip * lineBytes, &result, &size);
            out += size;
        }
    }
    benchmark::DoNotOptimize(out);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
    state.counters["stages"] = count;
    state.counters["xUSB"] = benchmark::Counter(double(page.size()) / 1e6 / kUsb2MBps,
                                                benchmark::Counter::kIsIterationInvariantRate);
    pScanner = nullptr;
}

const Request kRequests[] = {
    {"colour300", 4, 24, 0, 300},   {"gray300", 2, 8, 0, 300},     {"lineart300", 0, 1, 0, 300},
    {"halftone300", 1, 1, 3, 300},  {"diffusion300", 1, 1, 9, 300}, {"colour200", 4, 24, 0, 200},
    {"gray150", 2, 8, 0, 150},      {"colour600", 4, 24, 0, 600},  {"lineart600", 0, 1, 0, 600},
    {"gray400", 2, 8, 0, 400},      {"colour400", 4, 24, 0, 400},
};

int Register() {
    for (const Request& r : kRequests)
        benchmark::RegisterBenchmark((std::string("Rm140Chain/") + r.name).c_str(), BM_Rm140Chain, r)
            ->Unit(benchmark::kMillisecond);
    return 0;
}
const int kRegistered = Register();

}  // namespace
