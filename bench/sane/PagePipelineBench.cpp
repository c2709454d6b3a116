/* The backend's whole page pipeline as a front end meets it: sane_start and
 * the reads of one page, from the driver's last line to the front end's last
 * byte. The test driver serves a prepared A4 colour document, turned 2
 * degrees on a dark backing at 300 dpi, from memory, so that the figure holds
 * the backend's own work (the crop-deskew, the blank-page test, the
 * conversion to line art and the output) and no transfer time. One
 * iteration is one page of a batch; the image library uses all its threads,
 * one a processor, which the names give. */
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "../PairedRun.h"
#include "SaneEnv.h"
#include "SaneFrontEnd.h"
#include "ScanGenerator.h"

using namespace vexo_test;

namespace {

const char kNet[] = "vexo_adv:netscan:2E4B:2C73";

/* The generated scan as a binary PNM; false when it cannot be written. */
bool WritePage(const std::string& path) {
    scangen::PageSpec spec;
    spec.angle = 2.0;
    spec.backing = scangen::Backing::Dark;
    spec.text = true;
    const scangen::Page page = scangen::Render(spec);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fprintf(f, "P6\n%d %d\n255\n", page.width, page.height);
    bool ok = true;
    for (int y = 0; y < page.height && ok; ++y)
        ok = fwrite(&page.pixels[(size_t)y * page.stride], 1, (size_t)page.width * 3, f) == (size_t)page.width * 3;
    return fclose(f) == 0 && ok;
}

struct Text {
    const char* option;
    const char* value;
};
struct Word {
    const char* option;
    SANE_Word value;
};

/* The test driver serving the prepared page on every side of an endless
 * feeder, the front end opened on it with the options set; false (the state
 * told why) when any of it fails. */
bool Open(benchmark::State& st, SaneEnv& env, SaneFrontEnd& fe, std::initializer_list<Text> texts,
          std::initializer_list<Word> words) {
    const std::string path = env.Root() + "/page.ppm";
    if (!WritePage(path)) return st.SkipWithError("cannot write the prepared page"), false;
    env.Driver("page_file", path);
    env.Driver("width", "2550");   /* 8.5 x 12.5 inches at the driver's base 300 dpi */
    env.Driver("length", "3750");
    env.Driver("sides", "100000");
    env.Apply();
    if (fe.Open(kNet) != SANE_STATUS_GOOD) return st.SkipWithError("the backend does not open the test driver"), false;
    for (const auto& s : texts)
        if (fe.Set(s.option, s.value) != SANE_STATUS_GOOD)
            return st.SkipWithError((std::string("option refused: ") + s.option).c_str()), false;
    for (const auto& s : words)
        if (fe.SetWord(s.option, s.value) != SANE_STATUS_GOOD)
            return st.SkipWithError((std::string("option refused: ") + s.option).c_str()), false;
    return true;
}

void BM_PagePipeline_Lineart_CropDeskew_BlankPage(benchmark::State& st) {
    SaneEnv env;
    SaneFrontEnd fe;
    if (!Open(st, env, fe, {{"source", "ADF Front"}, {"mode", "Lineart"}, {"bg-setting", "Black Background"}},
              {{"resolution", 300}, {"autocropdeskew", SANE_TRUE}, {"blank-page-removal", SANE_TRUE}}))
        return;
    Page page;
    for (auto _ : st) {
        if (fe.ScanOne(&page) != SANE_STATUS_GOOD) return st.SkipWithError("the scan failed");
        benchmark::DoNotOptimize(page.data.data());
    }
    st.counters["width"] = page.params.pixels_per_line;
    st.counters["height"] = page.params.lines;
    st.counters["depth"] = page.params.depth;
    sane_cancel(fe.handle());
    fe.Close();
}

/* The colour page cropped with the default background setting, "Automatic"
 * (the crop with the dark-border erosion), paired with the same page under
 * "White Background": vs_peer is the white page's time over the automatic
 * one's. */
void CropDeskewAutomaticPaired(benchmark::State& st, Sides sides) {
    SaneEnv env;
    SaneFrontEnd fe;
    if (!Open(st, env, fe, {{"source", "ADF Front"}, {"mode", "Color"}},
              {{"resolution", 300}, {"autocropdeskew", SANE_TRUE}}))
        return;
    Page page;
    bool failed = false;
    auto scan = [&](const char* background) {
        failed = failed || fe.Set("bg-setting", background) != SANE_STATUS_GOOD || fe.ScanOne(&page) != SANE_STATUS_GOOD;
        benchmark::DoNotOptimize(page.data.data());
    };
    PairedRun(st, sides, [] {}, [&] { scan("Automatic"); }, [&] { scan("White Background"); });
    if (failed) st.SkipWithError("a scan failed");
    sane_cancel(fe.handle());
    fe.Close();
}

BENCHMARK(BM_PagePipeline_Lineart_CropDeskew_BlankPage)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
const bool kRegistered = [] {
    const Sides all{omp_get_num_procs(), omp_get_num_procs()};
    RegisterPaired("BM_PagePipeline_CropDeskew_Automatic_Paired", all,
                   [=](benchmark::State& st) { CropDeskewAutomaticPaired(st, all); })
        ->MinTime(3.0);
    return true;
}();

}  // namespace
