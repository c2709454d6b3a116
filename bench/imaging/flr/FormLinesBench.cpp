/* Form-line removal on an A4 form at 300 dpi (a ruled table with text on
 * and across its rules) beside what a user would pick instead: Leptonica's
 * morphological line extraction and subtraction, and OpenCV's opening
 * with line kernels. Time per page; as counters the share of rule pixels
 * removed and of text pixels kept (against the page's truth) and
 * Tesseract's character error rate on the page before and after. */
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../CharacterErrorRate.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "RuledForm.h"

namespace {

using textpages::RuledForm;

/* Rules shorter than this (about 8.6 mm) stay with the baselines. */
constexpr int kKernel = 101;

const RuledForm& Page(int style) {
    static std::vector<std::unique_ptr<RuledForm>> pages(5);
    auto& p = pages[size_t(style)];
    if (!p) {
        textpages::RuledFormSpec s;
        s.dpi = 300, s.widthMm = 210, s.heightMm = 297, s.style = textpages::RuleStyle(style), s.seed = 11;
        p.reset(new RuledForm(textpages::MakeRuledForm(s)));
    }
    return *p;
}

/* The page as 8-bit gray, ink 0 (what Tesseract reads). */
cv::Mat Gray(const RuledForm& f, const uint8_t* bits, uint32_t bpl) {
    cv::Mat m(f.height, f.width, CV_8U);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            m.at<uint8_t>(y, x) = (bits[size_t(y) * bpl + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    return m;
}

std::vector<uint8_t> Bits(const cv::Mat& gray, uint32_t bpl) {
    std::vector<uint8_t> b(size_t(bpl) * gray.rows, 0xFF);
    for (int y = 0; y < gray.rows; ++y)
        for (int x = 0; x < gray.cols; ++x)
            if (gray.at<uint8_t>(y, x) < 128) b[size_t(y) * bpl + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    return b;
}

double Ocr(const RuledForm& f, const uint8_t* bits, uint32_t bpl) {
    const cv::Mat g = Gray(f, bits, bpl);
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng") != 0) return -1;
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(g.data, g.cols, g.rows, 1, int(g.step));
    api.SetSourceResolution(f.dpi);
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    api.End();
    std::string truth;
    for (const auto& l : f.lines) truth += l + "\n";
    return benchtext::CharacterErrorRate(truth, text ? text.get() : "");
}

void Judge(benchmark::State& state, const RuledForm& f, const uint8_t* out) {
    const textpages::RuledScore s = textpages::ScoreRuledForm(f, out, f.bytesPerLine);
    state.counters["rules_removed"] = s.RuleRecall();
    state.counters["text_kept"] = s.TextKept();
    state.counters["paper_inked"] = double(s.paperInked);
    if (state.range(1)) {
        state.counters["CER_before"] = Ocr(f, f.bits.data(), f.bytesPerLine);
        state.counters["CER_after"] = Ocr(f, out, f.bytesPerLine);
    }
}

void BM_FormLinesRemoval(benchmark::State& state) {
    const RuledForm& f = Page(int(state.range(0)));
    NIDATA ni{};
    ni.InImage.ScanMode = 1;
    ni.InImage.Pixel = uint32_t(f.width), ni.InImage.Line = uint32_t(f.height);
    ni.InImage.BytesPerLine = f.bytesPerLine;
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(f.dpi);
    ni.OutImage.FormLineRemoval.byteLineTypeBeRemoved = 1;
    ni.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = -1;
    std::vector<uint8_t> out;
    for (auto _ : state) {
        uint8_t* des = nullptr;
        long status = 0;
        if (FormLinesRemoval(f.bits.data(), &des, &ni, nullptr, &status) != 0) state.SkipWithError("export failed");
        if (des) out.assign(des, des + size_t(f.bytesPerLine) * f.height);
        imva::FreeMemoryBlock(des);
    }
    Judge(state, f, out.data());
}

void BM_LeptonicaLines(benchmark::State& state) {
    const RuledForm& f = Page(int(state.range(0)));
    PIX* pix = pixCreate(f.width, f.height, 1);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.Black(x, y)) pixSetPixel(pix, x, y, 1);
    PIX* clean = nullptr;
    for (auto _ : state) {
        pixDestroy(&clean);
        PIX* h = pixOpenBrick(nullptr, pix, kKernel, 1);
        PIX* v = pixOpenBrick(nullptr, pix, 1, kKernel);
        pixOr(h, h, v);
        clean = pixSubtract(nullptr, pix, h);
        pixDestroy(&h);
        pixDestroy(&v);
    }
    std::vector<uint8_t> out(size_t(f.bytesPerLine) * f.height, 0xFF);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            l_uint32 v = 0;
            pixGetPixel(clean, x, y, &v);
            if (v) out[size_t(y) * f.bytesPerLine + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
        }
    pixDestroy(&clean);
    pixDestroy(&pix);
    Judge(state, f, out.data());
}

void BM_OpenCvLines(benchmark::State& state) {
    const RuledForm& f = Page(int(state.range(0)));
    cv::Mat ink;
    cv::bitwise_not(Gray(f, f.bits.data(), f.bytesPerLine), ink);
    const cv::Mat hk = cv::getStructuringElement(cv::MORPH_RECT, {kKernel, 1});
    const cv::Mat vk = cv::getStructuringElement(cv::MORPH_RECT, {1, kKernel});
    cv::Mat clean;
    for (auto _ : state) {
        cv::Mat h, v;
        cv::morphologyEx(ink, h, cv::MORPH_OPEN, hk);
        cv::morphologyEx(ink, v, cv::MORPH_OPEN, vk);
        cv::bitwise_or(h, v, h);
        cv::subtract(ink, h, clean);
    }
    cv::Mat gray;
    cv::bitwise_not(clean, gray);
    const std::vector<uint8_t> out = Bits(gray, f.bytesPerLine);
    Judge(state, f, out.data());
}

/* Rule styles 0 thin, 1 thick, 2 skewed, 4 double; OCR on the thin form. */
void Styles(benchmark::internal::Benchmark* b) {
    b->Args({0, 1})->Args({1, 0})->Args({2, 0})->Args({4, 0})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FormLinesRemoval)->Apply(Styles);
BENCHMARK(BM_LeptonicaLines)->Apply(Styles);
BENCHMARK(BM_OpenCvLines)->Apply(Styles);

}  // namespace
