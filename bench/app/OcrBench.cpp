/* Text recognition per A4 page (200 dpi, 18 lines of Chinese and Latin text,
 * rendered by tools/ocr-pages/make-pages): the engine with the installed
 * models against Tesseract 5 (chi_sim+eng), on the same pages, with the time
 * per page and the character error rate ("cer", spaces ignored; Tesseract's
 * "peer_cer") side by side, paired in the same iterations on eight threads
 * each; the engine also alone on four. Arguments: page (clean,
 * scanned-looking, turned), threads. Goal: at most 1 s per page on 8 threads
 * and a lower error rate than Tesseract. */
#include <benchmark/benchmark.h>
#include <tesseract/baseapi.h>

#include <cstdlib>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "../PairedRun.h"
#include "OcrLite.h"
#include "OnnxNet.h"
#include "PageScore.h"

namespace {

const char* const kPages[] = {"clean.png", "scanned.jpg", "turned.png"};

struct Pages {
    std::string dir;
    std::string truth;
};

const Pages& RenderedPages() {
    static Pages pages = [] {
        Pages p;
        char tmpl[] = "/tmp/vexo-ocr-bench-XXXXXX";
        p.dir = mkdtemp(tmpl);
        if (std::system((std::string(VEXO_MAKE_PAGES) + " " + p.dir + " 200").c_str()) != 0) std::abort();
        p.truth = vexo_ocr_pages::Join(vexo_ocr_pages::ReadLines(p.dir + "/truth.txt"));
        return p;
    }();
    return pages;
}

cv::Mat Page(int index) { return cv::imread(RenderedPages().dir + "/" + kPages[index], cv::IMREAD_COLOR); }

/* The engine with the installed models, once for the program; null when they are missing. */
OcrLite* Loaded() {
    static std::unique_ptr<OcrLite> ocr = [] {
        const std::string m = VEXO_MODELS_DIR;
        auto o = std::make_unique<OcrLite>();
        if (!o->initModels(m + "/dbnet_op", m + "/angle_op", m + "/crnn_lite_op", m + "/keys.txt")) o.reset();
        return o;
    }();
    return ocr.get();
}

/* The engine's text of a page on `threads` threads, and its error rate. */
double EngineRead(OcrLite* ocr, const cv::Mat& page, bool turned) {
    const OcrResult result = ocr->detect(page, 50, 1024, 0.6f, 0.3f, 2.0f, true, true);
    const std::string text = vexo_ocr_pages::Join(vexo_ocr_pages::LinesInReadingOrder(result, turned));
    return vexo_ocr_pages::CharErrorRate(RenderedPages().truth, text);
}

void SetThreads(OcrLite* ocr, int threads) {
    ocr->setNumThread(threads);
    setInferenceThreads(threads);  // the networks run on OpenCV's pool, which the program sets
}

void Engine(benchmark::State& state) {
    const int threads = int(state.range(1));
    OcrLite* ocr = Loaded();
    if (!ocr) return state.SkipWithError("models missing: run scripts/install-deps");
    SetThreads(ocr, threads);
    const cv::Mat page = Page(int(state.range(0)));
    const bool turned = state.range(0) == 2;
    ocr->detect(page, 50, 1024, 0.6f, 0.3f, 2.0f, true, true);  // loads the recogniser's worker copies
    double cer = 0;
    for (auto _ : state) cer = EngineRead(ocr, page, turned);
    state.counters["cer"] = cer;
    state.SetLabel(kPages[state.range(0)]);
}

/* The engine and Tesseract on the same page in the same iterations. */
void VsTesseract(benchmark::State& state, int index, Sides sides) {
    OcrLite* ocr = Loaded();
    if (!ocr) return state.SkipWithError("models missing: run scripts/install-deps");
    SetThreads(ocr, sides.own);
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "chi_sim+eng") != 0) return state.SkipWithError("tesseract chi_sim+eng not installed");
    const cv::Mat page = Page(index);
    cv::Mat rgb;
    cv::cvtColor(page, rgb, cv::COLOR_BGR2RGB);
    double cer = 0, peerCer = 0;
    PairedRun(
        state, sides, [] {}, [&] { cer = EngineRead(ocr, page, index == 2); },
        [&] {
            api.SetImage(rgb.data, rgb.cols, rgb.rows, 3, int(rgb.step));
            api.SetSourceResolution(200);
            std::unique_ptr<char[]> text(api.GetUTF8Text());
            peerCer = vexo_ocr_pages::CharErrorRate(RenderedPages().truth, text ? text.get() : "");
        });
    state.counters["cer"] = cer;
    state.counters["peer_cer"] = peerCer;
}

const bool kRegistered = [] {
    for (int index : {0, 1, 2})
        RegisterPaired(std::string("VsTesseract/page:") + kPages[index], Sides{8, 8},
                       [=](benchmark::State& s) { VsTesseract(s, index, Sides{8, 8}); })
            ->Iterations(2);
    return true;
}();

BENCHMARK(Engine)->ArgsProduct({{0, 1, 2}, {4}})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
