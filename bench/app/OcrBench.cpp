/* Text recognition per A4 page (200 dpi, 18 lines of Chinese and Latin text,
 * rendered by tools/ocr-pages/make-pages): the engine with the installed
 * models against Tesseract 5 (chi_sim+eng), on the same pages, with the time
 * per page and the character error rate ("cer", spaces ignored) side by side.
 * Arguments: page (clean, scanned-looking, turned), threads. Goal: at most
 * 1 s per page on 8 threads and a lower error rate than
 * Tesseract. */
#include <benchmark/benchmark.h>
#include <tesseract/baseapi.h>

#include <cstdlib>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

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

void Engine(benchmark::State& state) {
    const int threads = int(state.range(1));
    static std::unique_ptr<OcrLite> ocr;
    if (!ocr) {
        const std::string m = VEXO_MODELS_DIR;
        ocr = std::make_unique<OcrLite>();
        if (!ocr->initModels(m + "/dbnet_op", m + "/angle_op", m + "/crnn_lite_op", m + "/keys.txt")) {
            state.SkipWithError("models missing: run scripts/install-deps");
            return;
        }
    }
    ocr->setNumThread(threads);
    setInferenceThreads(threads);  // the networks run on OpenCV's pool, which the program sets
    const cv::Mat page = Page(int(state.range(0)));
    const bool turned = state.range(0) == 2;
    ocr->detect(page, 50, 1024, 0.6f, 0.3f, 2.0f, true, true);  // loads the recogniser's worker copies
    double cer = 0;
    for (auto _ : state) {
        const OcrResult result = ocr->detect(page, 50, 1024, 0.6f, 0.3f, 2.0f, true, true);
        const std::string text = vexo_ocr_pages::Join(vexo_ocr_pages::LinesInReadingOrder(result, turned));
        cer = vexo_ocr_pages::CharErrorRate(RenderedPages().truth, text);
    }
    state.counters["cer"] = cer;
    state.SetLabel(kPages[state.range(0)]);
}

void Tesseract(benchmark::State& state) {
    const std::string threads = std::to_string(state.range(1));
    setenv("OMP_THREAD_LIMIT", threads.c_str(), 1);
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "chi_sim+eng") != 0) {
        state.SkipWithError("tesseract chi_sim+eng not installed");
        return;
    }
    cv::Mat rgb;
    cv::cvtColor(Page(int(state.range(0))), rgb, cv::COLOR_BGR2RGB);
    double cer = 0;
    for (auto _ : state) {
        api.SetImage(rgb.data, rgb.cols, rgb.rows, 3, int(rgb.step));
        api.SetSourceResolution(200);
        std::unique_ptr<char[]> text(api.GetUTF8Text());
        cer = vexo_ocr_pages::CharErrorRate(RenderedPages().truth, text ? text.get() : "");
    }
    state.counters["cer"] = cer;
    state.SetLabel(kPages[state.range(0)]);
}

BENCHMARK(Engine)->ArgsProduct({{0, 1, 2}, {4, 8}})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Tesseract)->ArgsProduct({{0, 1, 2}, {8}})->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
