/* The dynamic threshold against the binarisations a user would pick
 * instead (OpenCV's Otsu and adaptive threshold, Leptonica's Sauvola) on
 * the same rendered text pages (DejaVu Sans in English, Noto Sans CJK in
 * Chinese, rendered at 300 dpi by ImageMagick) and their scanned-looking
 * variants (blur, noise, shading, JPEG, flat gray boxes behind the text).
 * The dynamic threshold runs in its default mode and in its region-analysis
 * mode ("region"). Each benchmark reports its speed
 * and, as counters, the ink precision and recall against the clean
 * rendering and Tesseract's character error rate on the binarised page. On
 * whole A4 pages the threshold's time is paired in the same iterations with
 * OpenCV's adaptive threshold (one thread a side and eight) and Leptonica's
 * Sauvola (one thread, all it has). */
#include <allheaders.h>
#include <benchmark/benchmark.h>
#include <tesseract/baseapi.h>

#include <cstdio>
#include <map>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "../../CharacterErrorRate.h"
#include "../../OpenCvThreads.h"
#include "../../PairedRun.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"

namespace {

struct Text {
    const char* name;
    const char* font;
    const char* language;
    const char* text;
};

const Text kTexts[] = {
    {"latin", "DejaVu-Sans", "eng",
     "The quick brown fox jumps over the lazy dog. A scanner turns paper into pixels,\n"
     "and the threshold decides which of them are ink. Invoice 2024-117: 38 items,\n"
     "total 1,482.50 EUR, due within 30 days. Please keep this page for your records.\n"
     "Small print matters: every stroke, dot and comma has to survive binarisation."},
    {"cjk", "Noto-Sans-CJK-SC", "chi_sim",
     "扫描仪把纸张变成像素，阈值决定哪些像素是墨迹。\n发票编号二零二四，共三十八项，请在三十天内付款。\n"
     "请妥善保管此页。每一笔画和标点都必须清晰可辨。"},
};

/* Renders a text to gray at 300 dpi, 11 points, with a white margin. */
cv::Mat Render(const Text& t) {
    /* The texts hold no quote or percent sign, so they pass as one quoted
     * argument (ImageMagick's policy refuses reading text from a file). */
    const std::string cmd = std::string("convert -density 300 -font ") + t.font + " -pointsize 11 -size 2200x 'caption:" +
                            t.text + "' -bordercolor white -border 120 -colorspace Gray pgm:-";
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    if (p) pclose(p);
    return bytes.empty() ? cv::Mat() : cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
}

cv::Mat Variant(const cv::Mat& clean, const std::string& kind) {
    cv::Mat out = clean.clone();
    /* The paper is not pure white in a scan. */
    out.convertTo(out, CV_8U, 0.85, 25);
    if (kind == "blur") {
        cv::GaussianBlur(out, out, cv::Size(0, 0), 1.2);
    } else if (kind == "noise") {
        cv::Mat n(out.size(), CV_16S);
        cv::randn(n, 0, 14);
        out.convertTo(out, CV_16S);
        out += n;
        out.convertTo(out, CV_8U);
    } else if (kind == "boxes") {
        /* Four flat boxes of their own gray, as on a form, with sharp
         * edges running through the text. */
        const double tints[4] = {1.0, 0.72, 0.58, 0.86};
        for (int y = 0; y < out.rows; ++y)
            for (int x = 0; x < out.cols; ++x) {
                const int box = (y * 2 / out.rows) * 2 + x * 2 / out.cols;
                out.at<uint8_t>(y, x) = uint8_t(out.at<uint8_t>(y, x) * tints[box]);
            }
    } else if (kind == "shading") {
        for (int y = 0; y < out.rows; ++y)
            for (int x = 0; x < out.cols; ++x)
                out.at<uint8_t>(y, x) = uint8_t(out.at<uint8_t>(y, x) * (1.0 - 0.55 * x / out.cols));
    } else if (kind == "jpeg") {
        std::vector<uint8_t> code;
        cv::imencode(".jpg", out, code, {cv::IMWRITE_JPEG_QUALITY, 30});
        out = cv::imdecode(code, cv::IMREAD_GRAYSCALE);
    }
    return out;
}

/* Binarisations: 0 black, 255 white. */
cv::Mat Threshold(const cv::Mat& g, uint8_t mode, uint16_t dpi = 300) {
    NIDATA ni{};
    ni.InImage.ScanMode = 2;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = uint32_t(g.cols);
    ni.InImage.Line = uint32_t(g.rows);
    ni.InImage.BytesPerLine = uint32_t(g.step);
    ni.InImage.XRes = ni.InImage.YRes = dpi;
    ni.InImage.BackgroundColor = 255;
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = mode;
    ni.OutImage.BW.DyThreshold = 20;
    const uint32_t bpl = (uint32_t(g.cols) + 7) / 8;
    ni.OutImage.BW.BytesPerLine = uint16_t(bpl);
    std::vector<uint8_t> bits(size_t(bpl) * g.rows);
    uint8_t* out = bits.data();
    long status = 0;
    lThreshold(g.data, &out, &ni, nullptr, &status);
    cv::Mat m(g.size(), CV_8U);
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.cols; ++x) m.at<uint8_t>(y, x) = (bits[size_t(y) * bpl + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    return m;
}

cv::Mat Dynamic(const cv::Mat& g) { return Threshold(g, 1); }
cv::Mat Region(const cv::Mat& g) { return Threshold(g, 10); }

cv::Mat Otsu(const cv::Mat& g) {
    cv::Mat m;
    cv::threshold(g, m, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    return m;
}

cv::Mat Adaptive(const cv::Mat& g) {
    cv::Mat m;
    cv::adaptiveThreshold(g, m, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, 31, 10);
    return m;
}

cv::Mat Sauvola(const cv::Mat& g) {
    PIX* pix = pixCreate(g.cols, g.rows, 8);
    for (int y = 0; y < g.rows; ++y) {
        l_uint32* line = pixGetData(pix) + y * pixGetWpl(pix);
        for (int x = 0; x < g.cols; ++x) SET_DATA_BYTE(line, x, g.at<uint8_t>(y, x));
    }
    PIX* bw = nullptr;
    pixSauvolaBinarize(pix, 16, 0.34f, 1, nullptr, nullptr, nullptr, &bw);
    cv::Mat m(g.size(), CV_8U, cv::Scalar(255));
    if (bw)
        for (int y = 0; y < g.rows; ++y) {
            const l_uint32* line = pixGetData(bw) + y * pixGetWpl(bw);
            for (int x = 0; x < g.cols; ++x)
                if (GET_DATA_BIT(line, x)) m.at<uint8_t>(y, x) = 0;
        }
    pixDestroy(&bw);
    pixDestroy(&pix);
    return m;
}

using Method = cv::Mat (*)(const cv::Mat&);
const std::map<std::string, Method> kMethods = {
    {"dynamic", Dynamic}, {"region", Region}, {"otsu", Otsu}, {"adaptive", Adaptive}, {"sauvola", Sauvola}};

double Ocr(const cv::Mat& bw, const Text& t) {
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, t.language) != 0) return -1;
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(bw.data, bw.cols, bw.rows, 1, int(bw.step));
    api.SetSourceResolution(300);
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    api.End();
    return benchtext::CharacterErrorRate(t.text, text ? text.get() : "");
}

struct Quality {
    double precision, recall, cer;
};

Quality Score(const cv::Mat& bw, const cv::Mat& clean, const Text& t) {
    size_t tp = 0, fp = 0, fn = 0;
    cv::Mat near;
    cv::erode(clean, near, cv::Mat::ones(3, 3, CV_8U));  /* ink grown by one pixel */
    for (int y = 0; y < bw.rows; ++y)
        for (int x = 0; x < bw.cols; ++x) {
            const bool ink = clean.at<uint8_t>(y, x) < 128, black = bw.at<uint8_t>(y, x) == 0;
            if (ink) {
                black ? ++tp : ++fn;
            } else if (black && near.at<uint8_t>(y, x) >= 128) {
                ++fp;
            }
        }
    return {tp + fp ? double(tp) / double(tp + fp) : 1.0, tp + fn ? double(tp) / double(tp + fn) : 1.0, Ocr(bw, t)};
}

void Binarise(benchmark::State& state, const Text* t, std::string variant, std::string method) {
    static std::map<std::string, cv::Mat> cleanPages;
    cv::Mat& clean = cleanPages[t->name];
    if (clean.empty()) clean = Render(*t);
    if (clean.empty()) {
        state.SkipWithError("ImageMagick could not render the page");
        return;
    }
    const cv::Mat page = Variant(clean, variant);
    const Method run = kMethods.at(method);
    for (auto _ : state) benchmark::DoNotOptimize(run(page).data);
    const Quality q = Score(run(page), clean, *t);
    state.counters["MP/s"] =
        benchmark::Counter(double(page.total()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["precision"] = q.precision;
    state.counters["recall"] = q.recall;
    state.counters["CER"] = q.cer;
}

/* A whole A4 page (the rendered page tiled, with the flat boxes) at 200 or
 * 300 dpi, where the region analysis sizes its buffer by its two rules. */
const cv::Mat& A4Page(uint16_t dpi) {
    static std::map<uint16_t, cv::Mat> pages;
    cv::Mat& page = pages[dpi];
    if (page.empty()) {
        static const cv::Mat clean = Render(kTexts[0]);
        if (clean.empty()) return page;
        const cv::Size a4 = dpi == 200 ? cv::Size(1654, 2339) : cv::Size(2480, 3508);
        page.create(a4, CV_8U);
        for (int y = 0; y < a4.height; ++y)
            for (int x = 0; x < a4.width; ++x) page.at<uint8_t>(y, x) = clean.at<uint8_t>(y % clean.rows, x % clean.cols);
        page = Variant(page, "boxes");
    }
    return page;
}

/* The threshold in a mode paired with a peer's binarisation of the same
 * page in the same iterations. */
void A4(benchmark::State& state, uint16_t dpi, uint8_t mode, Method peer, Sides sides) {
    const OpenCvThreads cvThreads(sides.peer);
    const cv::Mat& page = A4Page(dpi);
    if (page.empty()) return state.SkipWithError("ImageMagick could not render the page");
    PairedRun(
        state, sides, [] {}, [&] { benchmark::DoNotOptimize(Threshold(page, mode, dpi).data); },
        [&] { benchmark::DoNotOptimize(peer(page).data); });
    state.counters["MP/s"] =
        benchmark::Counter(double(page.total()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

const int kRegistered = [] {
    for (uint16_t dpi : {200, 300})
        for (uint8_t mode : {1, 10}) {
            const std::string page =
                "/boxes/dpi:" + std::to_string(dpi) + "/mode:" + (mode == 1 ? "dynamic" : "region");
            for (Sides sides : {Sides{1, 1}, Sides{8, 8}})
                RegisterPaired("A4_VsOpenCvAdaptive" + page, sides,
                               [=](benchmark::State& s) { A4(s, dpi, mode, Adaptive, sides); });
            for (Sides sides : {Sides{1, 1}, Sides{8, 1}})
                RegisterPaired("A4_VsLeptonicaSauvola" + page, sides,
                               [=](benchmark::State& s) { A4(s, dpi, mode, Sauvola, sides); });
        }
    for (const Text& t : kTexts)
        for (const char* variant : {"clean", "blur", "noise", "shading", "jpeg", "boxes"})
            for (const char* method : {"dynamic", "region", "otsu", "adaptive", "sauvola"})
                benchmark::RegisterBenchmark(
                    (std::string("Binarise/") + t.name + "/" + variant + "/" + method).c_str(),
                    [&t, variant, method](benchmark::State& s) { Binarise(s, &t, variant, method); })
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.3)
                    ->UseRealTime();
    return 0;
}();

}  // namespace
