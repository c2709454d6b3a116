/* BlankPageDetection per route (histogram, Group 4 size) and depth (1, 8,
 * 24 bits) on Letter pages at 200, 300 and 600 dpi, with the peak memory the
 * library's allocator accounts; and on the 24-bit pages paired in the same
 * iterations with the tests a user would write instead on the same pages
 * (OpenCV on one thread a side and on eight, libtiff on one, all it has):
 *   - a libtiff Group 4 size test (binarise at 128, code with libtiff,
 *     blank below a reference size), and
 *   - an OpenCV test (reduce to 50 dpi with INTER_AREA, Otsu, count the
 *     dark pixels, blank below 0.2 % of the page).
 * The agreement benchmarks run every method over the labelled set (empty
 * paper, specks and bleed-through are blank; a paragraph and a line are
 * not; a page number alone is a borderline page, counted apart). */
#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <string>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "../../OpenCvThreads.h"
#include "../../PairedRun.h"
#include "BlankPageSupport.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "LibtiffG4.h"

namespace {

using bptest::Content;
using pagegen::Layout;

Layout LayoutOf(int bits) { return bits == 1 ? Layout::Bits1 : bits == 8 ? Layout::Gray8 : Layout::Rgb24; }

const bptest::LabelledPage& Labelled(Content c, int dpi) {
    static std::map<std::pair<int, int>, bptest::LabelledPage> pages;
    const auto key = std::make_pair(int(c), dpi);
    auto it = pages.find(key);
    if (it == pages.end()) it = pages.emplace(key, bptest::MakePage(c, dpi, 255, 21)).first;
    return it->second;
}

/* The libtiff Group 4 size of a page binarised at 128. */
uint64_t LibtiffG4Size(const bptest::LabelledPage& p) {
    const pagegen::Packed bits = pagegen::Pack(p.rgb, 3, p.width, p.height, Layout::Bits1);
    std::vector<uint8_t> plain(bits.data.size());
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(~bits.data[i]);
    static benchg4::MemoryFile file;
    return benchg4::Encode(plain.data(), p.width, p.height, file);
}

/* The OpenCV test: dark pixels after Otsu at about 50 dpi. */
bool OpenCvBlank(const bptest::LabelledPage& p) {
    const cv::Mat rgb(p.height, p.width, CV_8UC3, const_cast<uint8_t*>(p.rgb.data()));
    cv::Mat gray, small, bw;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    const double f = 50.0 / p.dpi;
    cv::resize(gray, small, cv::Size(), f, f, cv::INTER_AREA);
    cv::threshold(small, bw, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const int dark = int(bw.total()) - cv::countNonZero(bw);
    return dark < int(0.002 * double(bw.total()));
}

/* A reference size for the size routes: halfway between the empty page and
 * the one-line page, as an operator would set it for a batch. */
uint32_t ReferenceSize(int dpi, int bits) {
    static std::map<std::pair<int, int>, uint32_t> refs;
    const auto key = std::make_pair(dpi, bits);
    auto it = refs.find(key);
    if (it != refs.end()) return it->second;
    auto size = [&](Content c) {
        /* The size route's own measure, read back by bisection on its verdict. */
        uint32_t lo = 187, hi = 1u << 24;
        while (hi - lo > 1) {
            const uint32_t mid = lo + (hi - lo) / 2;
            (bptest::Decide(bptest::ScanOf(Labelled(c, dpi), LayoutOf(bits), 50, mid)).verdict == 1 ? hi : lo) = mid;
        }
        return hi;
    };
    const uint32_t empty = size(Content::Empty), line = size(Content::Line);
    return refs[key] = empty + (line > empty ? (line - empty) / 2 : 0);
}

void BM_BlankPageDetection(benchmark::State& state) {
    const bool sizeRoute = state.range(0) == 1;
    const int bits = int(state.range(1)), dpi = int(state.range(2));
    const uint32_t ref = sizeRoute ? ReferenceSize(dpi, bits) : 0;
    const bptest::Scan scan = bptest::ScanOf(Labelled(Content::Paragraph, dpi), LayoutOf(bits), 50, ref);
    imva::SetDebugWord(imva::kDebugMemory);
    imva::MemoryUsage_Reset();
    for (auto _ : state) benchmark::DoNotOptimize(bptest::Decide(scan).verdict);
    state.counters["peak_MB"] = imva::MemoryUsage_Max() / 1e6;
    imva::SetDebugWord(0);
    state.SetLabel(std::string(sizeRoute ? "size route " : "histogram route ") + std::to_string(bits) + "-bit " +
                   std::to_string(dpi) + " dpi");
}
BENCHMARK(BM_BlankPageDetection)
    ->ArgsProduct({{0, 1}, {1, 8, 24}, {200, 300, 600}})
    ->Unit(benchmark::kMillisecond);

/* The library's verdict on the 24-bit paragraph page by a route, paired
 * with a peer's test of the same page. */
template <class Peer>
void Paired(benchmark::State& state, bool sizeRoute, int dpi, Sides sides, Peer peer) {
    const OpenCvThreads cvThreads(sides.peer);
    const uint32_t ref = sizeRoute ? ReferenceSize(dpi, 24) : 0;
    const auto& p = Labelled(Content::Paragraph, dpi);
    const bptest::Scan scan = bptest::ScanOf(p, Layout::Rgb24, 50, ref);
    PairedRun(
        state, sides, [] {}, [&] { benchmark::DoNotOptimize(bptest::Decide(scan).verdict); },
        [&] { benchmark::DoNotOptimize(peer(p)); });
}

const bool kRegistered = [] {
    for (bool sizeRoute : {false, true})
        for (int dpi : {200, 300, 600}) {
            const std::string page =
                std::string("/route:") + (sizeRoute ? "size" : "histogram") + "/dpi:" + std::to_string(dpi);
            for (Sides sides : {Sides{1, 1}, Sides{8, 8}})
                RegisterPaired("BM_BlankPage_VsOpenCvReduceOtsuCount" + page, sides,
                               [=](benchmark::State& s) { Paired(s, sizeRoute, dpi, sides, OpenCvBlank); });
            for (Sides sides : {Sides{1, 1}, Sides{8, 1}})
                RegisterPaired("BM_BlankPage_VsLibtiffG4SizeTest" + page, sides,
                               [=](benchmark::State& s) { Paired(s, sizeRoute, dpi, sides, LibtiffG4Size); });
        }
    return true;
}();

/* Agreement with the labels at 200 dpi: method 0 the histogram route
 * (gray), 1 the size route (gray), 2 libtiff's size test, 3 OpenCV. */
void BM_Agreement(benchmark::State& state) {
    const int method = int(state.range(0)), dpi = 200;
    struct {
        Content c;
        bool blank;
    } labelled[] = {{Content::Empty, true},      {Content::Specks, true}, {Content::BleedThrough, true},
                    {Content::Paragraph, false}, {Content::Line, false}};
    const uint32_t ref = ReferenceSize(dpi, 8);
    const uint64_t libtiffRef = (LibtiffG4Size(Labelled(Content::Empty, dpi)) + LibtiffG4Size(Labelled(Content::Line, dpi))) / 2;
    auto blank = [&](Content c) {
        const auto& p = Labelled(c, dpi);
        switch (method) {
            case 0: return bptest::Decide(bptest::ScanOf(p, Layout::Gray8)).verdict == 1;
            case 1: return bptest::Decide(bptest::ScanOf(p, Layout::Gray8, 50, ref)).verdict == 1;
            case 2: return LibtiffG4Size(p) < libtiffRef;
            default: return OpenCvBlank(p);
        }
    };
    int agree = 0, pageNumberBlank = 0;
    for (auto _ : state) {
        agree = 0;
        for (auto& l : labelled) agree += blank(l.c) == l.blank;
        pageNumberBlank = blank(Content::PageNumber);
    }
    static const char* kNames[] = {"histogram route", "size route", "libtiff G4 size", "OpenCV reduce-Otsu-count"};
    state.SetLabel(kNames[method]);
    state.counters["agree"] = agree;
    state.counters["labelled"] = sizeof labelled / sizeof labelled[0];
    state.counters["page_number_blank"] = pageNumberBlank;
}
BENCHMARK(BM_Agreement)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
