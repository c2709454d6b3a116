/* The backend's whole page pipeline as a front end meets it: sane_start and
 * the reads of one page, from the driver's last line to the front end's last
 * byte. The test driver serves a prepared A4 colour document, turned 2
 * degrees on a dark backing at 300 dpi, from memory, so that the figure holds
 * the backend's own work (the crop-deskew, the blank-page test, the
 * conversion to line art and the output) and no transfer time. One
 * iteration is one page of a batch; the image library uses all its threads. */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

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

void BM_PagePipeline_Lineart_CropDeskew_BlankPage(benchmark::State& st) {
    SaneEnv env;
    const std::string path = env.Root() + "/page.ppm";
    if (!WritePage(path)) return st.SkipWithError("cannot write the prepared page");
    env.Driver("page_file", path);
    env.Driver("width", "2550");   /* 8.5 x 12.5 inches at the driver's base 300 dpi */
    env.Driver("length", "3750");
    env.Driver("sides", "100000");
    env.Apply();
    SaneFrontEnd fe;
    if (fe.Open(kNet) != SANE_STATUS_GOOD) return st.SkipWithError("the backend does not open the test driver");
    const struct { const char* option; const char* value; } texts[] = {
        {"source", "ADF Front"}, {"mode", "Lineart"}, {"bg-setting", "Black Background"}};
    const struct { const char* option; SANE_Word value; } words[] = {
        {"resolution", 300}, {"autocropdeskew", SANE_TRUE}, {"blank-page-removal", SANE_TRUE}};
    for (const auto& s : texts)
        if (fe.Set(s.option, s.value) != SANE_STATUS_GOOD)
            return st.SkipWithError((std::string("option refused: ") + s.option).c_str());
    for (const auto& s : words)
        if (fe.SetWord(s.option, s.value) != SANE_STATUS_GOOD)
            return st.SkipWithError((std::string("option refused: ") + s.option).c_str());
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
BENCHMARK(BM_PagePipeline_Lineart_CropDeskew_BlankPage)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace
