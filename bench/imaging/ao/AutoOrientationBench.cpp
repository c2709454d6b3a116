/* The orientation export against the orientation detectors a user would
 * pick instead, Tesseract's OSD (--psm 0) and Leptonica's pixOrientDetect,
 * on the same generated A4 pages (FreeType renders of random Latin words in
 * Liberation Sans and Serif, and of Chinese text in Noto CJK, WenQuanYi and
 * AR PL), upright and turned by 90 degrees. The export runs in detection
 * only (OutImage.Rotate 6) on 1-, 8- and 24-bit pages, the two others on
 * the 1-bit pages; one benchmark also turns the page, and one is mode 8's
 * worst case (a halftone page at 300 dpi, swept through every gray range).
 * Each benchmark reports its time per page and, as the counter "correct",
 * the share of pages whose quarter turn it found. On the 1-bit pages the
 * export is paired with each of the two in the same iterations (the peer's
 * share as "peer_correct"), one thread a side, and with Leptonica also on
 * eight threads of its own. */
#include <allheaders.h>
#include <benchmark/benchmark.h>
#include <tesseract/baseapi.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../../PairedRun.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "TextPage.h"

namespace {

using namespace textpages;

constexpr int kPages = 2;

struct Sample {
    Packed page;
    int quarters;
};

/* Pages of a script at a resolution and depth, upright or turned; made once. */
const std::vector<Sample>& Pages(Script script, int dpi, int bits, int quarters) {
    static std::map<std::tuple<int, int, int, int>, std::unique_ptr<std::vector<Sample>>> cache;
    auto& slot = cache[std::make_tuple(int(script), dpi, bits, quarters)];
    if (!slot) {
        slot.reset(new std::vector<Sample>);
        for (int k = 0; k < kPages; ++k) {
            PageSpec spec;
            spec.dpi = dpi;
            spec.script = script;
            spec.seed = uint32_t(100 + k);
            const Layout layout = bits == 1 ? Layout::Bits1 : bits == 8 ? Layout::Gray8 : Layout::Rgb24;
            slot->push_back(Sample{Pack(Turn(RenderPage(spec), quarters), layout), quarters});
        }
    }
    return *slot;
}

void Installed() {
    static const bool once = imva::InitializeLibEx2("bench", nullptr, 0, nullptr, nullptr) == 0;
    (void)once;
}

long Orient(const Packed& p, int dpi, uint8_t rotate, uint8_t aoMode, long* status) {
    NIDATA ni{};
    ni.InImage.Pixel = uint32_t(p.width);
    ni.InImage.Line = uint32_t(p.height);
    ni.InImage.BitsPerPixel = uint8_t(p.bitsPerPixel);
    ni.InImage.BytesPerLine = p.bytesPerLine;
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
    ni.OutImage.Rotate = rotate;
    ni.OutImage.AO.AOMode = aoMode;
    uint8_t* out = nullptr;
    const long r = AutoOrientation(p.data.data(), &out, &ni, nullptr, status);
    imva::FreeMemoryBlock(out);
    return r;
}

long StatusOf(int quarters) {
    static const long statuses[4] = {-1019, -1022, -1021, -1020};
    return statuses[quarters];
}

void BM_AutoOrientation(benchmark::State& state) {
    Installed();
    const Script script = state.range(0) ? Script::Ideographs : Script::Latin;
    const int dpi = int(state.range(1)), bits = int(state.range(2)), quarters = int(state.range(3));
    const std::vector<Sample>& pages = Pages(script, dpi, bits, quarters);
    int64_t right = 0, total = 0;
    size_t k = 0;
    for (auto _ : state) {
        const Sample& s = pages[k++ % pages.size()];
        long status = 0;
        Orient(s.page, dpi, 6, 0, &status);
        right += status == StatusOf(s.quarters);
        ++total;
    }
    state.counters["correct"] = double(right) / double(total);
}

void BM_AutoOrientationAndTurn(benchmark::State& state) {
    Installed();
    const std::vector<Sample>& pages = Pages(Script::Latin, 300, 24, 1);
    int64_t right = 0, total = 0;
    size_t k = 0;
    for (auto _ : state) {
        const Sample& s = pages[k++ % pages.size()];
        long status = 0;
        Orient(s.page, 300, 0, 0, &status);
        right += status == StatusOf(s.quarters);
        ++total;
    }
    state.counters["correct"] = double(right) / double(total);
}

/* Mode 8 on a page without text: every window in every pass and range. */
void BM_Mode8WorstCase(benchmark::State& state) {
    Installed();
    PageSpec spec;
    spec.dpi = 300;
    spec.content = Content::Halftone;
    static const Packed page = Pack(RenderPage(spec), Layout::Gray8);
    for (auto _ : state) {
        long status = 0;
        Orient(page, 300, 6, 6, &status);
        benchmark::DoNotOptimize(status);
    }
}

/* A 1-bit page as a Leptonica image (1 = black). */
PIX* ToPix(const Packed& p) {
    PIX* pix = pixCreate(p.width, p.height, 1);
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = &p.data[size_t(y) * p.bytesPerLine];
        l_uint32* line = data + y * wpl;
        for (int x = 0; x < p.width; ++x)
            if (!(row[x / 8] & (0x80 >> (x % 8)))) SET_DATA_BIT(line, x);
    }
    pixSetResolution(pix, 300, 300);
    return pix;
}

/* Tesseract's OSD, once for the program. */
tesseract::TessBaseAPI* Osd() {
    static tesseract::TessBaseAPI* api = [] {
        auto* a = new tesseract::TessBaseAPI;
        if (a->Init(nullptr, "osd") != 0) return static_cast<tesseract::TessBaseAPI*>(nullptr);
        a->SetPageSegMode(tesseract::PSM_OSD_ONLY);
        return a;
    }();
    return api;
}

/* The quarter turn each peer finds on a 1-bit page (-1: none). */
int TesseractQuarters(PIX* pix, int dpi) {
    pixSetResolution(pix, dpi, dpi);
    Osd()->SetImage(pix);
    int degrees = -1;
    float confidence = 0, scriptConfidence = 0;
    const char* name = nullptr;
    return Osd()->DetectOrientationScript(&degrees, &confidence, &name, &scriptConfidence) ? degrees / 90 : -1;
}

int LeptonicaQuarters(PIX* pix, int /*dpi*/) {
    /* makeOrientDecision's answers: up, left, down, right. */
    static const int kQuarterOf[5] = {-1, 0, 3, 2, 1};
    l_float32 up = 0, left = 0;
    l_int32 orient = 0;
    pixOrientDetect(pix, &up, &left, 0, 0);
    makeOrientDecision(up, left, 0.0, 0.0, &orient, 0);
    return orient >= 1 && orient <= 4 ? kQuarterOf[orient] : -1;
}

/* The export in detection only and a peer on the same 1-bit page in turn. */
void PairedOrientation(benchmark::State& state, int (*peer)(PIX*, int), bool cjk, int dpi, int quarters, Sides sides) {
    Installed();
    if (peer == TesseractQuarters && !Osd()) return state.SkipWithError("tesseract-ocr-osd is not installed");
    const std::vector<Sample>& pages = Pages(cjk ? Script::Ideographs : Script::Latin, dpi, 1, quarters);
    std::vector<PIX*> pixes;
    for (const Sample& s : pages) pixes.push_back(ToPix(s.page));
    int64_t right = 0, peerRight = 0, runs = 0, peerRuns = 0;
    size_t k = 0;
    PairedRun(
        state, sides, [&] { ++k; },
        [&] {
            long status = 0;
            Orient(pages[k % pages.size()].page, dpi, 6, 0, &status);
            right += status == StatusOf(quarters), ++runs;
        },
        [&] { peerRight += peer(pixes[k % pixes.size()], dpi) == quarters, ++peerRuns; });
    for (PIX*& p : pixes) pixDestroy(&p);
    /* The warm-up runs are counted with the others. */
    state.counters["correct"] = double(right) / double(runs);
    state.counters["peer_correct"] = double(peerRight) / double(peerRuns);
}

void Matrix(benchmark::internal::Benchmark* b) {
    for (const int script : {0, 1})
        for (const int dpi : {200, 300, 600})
            for (const int bits : {1, 8, 24})
                for (const int quarters : {0, 1}) b->Args({script, dpi, bits, quarters});
    b->ArgNames({"cjk", "dpi", "bits", "turned"})->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
}

BENCHMARK(BM_AutoOrientation)->Apply(Matrix);
BENCHMARK(BM_AutoOrientationAndTurn)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_Mode8WorstCase)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
const bool kRegistered = [] {
    for (const int cjk : {0, 1})
        for (const int dpi : {200, 300, 600})
            for (const int quarters : {0, 1}) {
                const std::string page =
                    "/cjk:" + std::to_string(cjk) + "/dpi:" + std::to_string(dpi) + "/turned:" + std::to_string(quarters);
                RegisterPaired("BM_AutoOrientation_VsTesseractOSD" + page, Sides{1, 1}, [=](benchmark::State& s) {
                    PairedOrientation(s, TesseractQuarters, cjk, dpi, quarters, Sides{1, 1});
                })->Iterations(4);
                for (Sides sides : {Sides{1, 1}, Sides{8, 1}})
                    RegisterPaired("BM_AutoOrientation_VsLeptonica" + page, sides, [=](benchmark::State& s) {
                        PairedOrientation(s, LeptonicaQuarters, cjk, dpi, quarters, sides);
                    })->Iterations(4);
            }
    return true;
}();

}  // namespace
