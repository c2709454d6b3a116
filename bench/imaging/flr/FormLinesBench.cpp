/* Form-line removal on an A4 form at 300 dpi (a ruled table with text on
 * and across its rules) paired with what a user would pick instead:
 * OpenCV's opening with line kernels (one thread a side and eight), and
 * Leptonica's morphological line extraction and subtraction (one thread,
 * all it has). Time per page; as counters the share of rule pixels removed
 * and of text pixels kept (against the page's truth), the peer's with
 * "peer_", and on the thin form Tesseract's character error rate on the page
 * before and after. */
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
#include "../../OpenCvThreads.h"
#include "../../PairedRun.h"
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

void Judge(benchmark::State& state, const RuledForm& f, const uint8_t* out, const uint8_t* peer, bool ocr) {
    const textpages::RuledScore s = textpages::ScoreRuledForm(f, out, f.bytesPerLine);
    state.counters["rules_removed"] = s.RuleRecall();
    state.counters["text_kept"] = s.TextKept();
    state.counters["paper_inked"] = double(s.paperInked);
    const textpages::RuledScore p = textpages::ScoreRuledForm(f, peer, f.bytesPerLine);
    state.counters["peer_rules_removed"] = p.RuleRecall();
    state.counters["peer_text_kept"] = p.TextKept();
    state.counters["peer_paper_inked"] = double(p.paperInked);
    if (ocr) {
        state.counters["CER_before"] = Ocr(f, f.bits.data(), f.bytesPerLine);
        state.counters["CER_after"] = Ocr(f, out, f.bytesPerLine);
        state.counters["peer_CER_after"] = Ocr(f, peer, f.bytesPerLine);
    }
}

/* The library's removal of the form's rules into out. */
struct Library {
    const RuledForm& f;
    NIDATA ni{};
    std::vector<uint8_t> out;
    bool ok = true;
    explicit Library(const RuledForm& form) : f(form) {
        ni.InImage.ScanMode = 1;
        ni.InImage.Pixel = uint32_t(f.width), ni.InImage.Line = uint32_t(f.height);
        ni.InImage.BytesPerLine = f.bytesPerLine;
        ni.InImage.XRes = ni.InImage.YRes = uint16_t(f.dpi);
        ni.OutImage.FormLineRemoval.byteLineTypeBeRemoved = 1;
        ni.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = -1;
    }
    void operator()() {
        uint8_t* des = nullptr;
        long status = 0;
        NIDATA record = ni;
        ok = FormLinesRemoval(f.bits.data(), &des, &record, nullptr, &status) == 0 && ok;
        if (des) out.assign(des, des + size_t(f.bytesPerLine) * f.height);
        imva::FreeMemoryBlock(des);
    }
};

/* Leptonica's rules (openings with line bricks) subtracted from the page. */
struct Leptonica {
    const RuledForm& f;
    PIX* pix;
    PIX* clean = nullptr;
    explicit Leptonica(const RuledForm& form) : f(form), pix(pixCreate(f.width, f.height, 1)) {
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (f.Black(x, y)) pixSetPixel(pix, x, y, 1);
    }
    ~Leptonica() {
        pixDestroy(&clean);
        pixDestroy(&pix);
    }
    void operator()() {
        pixDestroy(&clean);
        PIX* h = pixOpenBrick(nullptr, pix, kKernel, 1);
        PIX* v = pixOpenBrick(nullptr, pix, 1, kKernel);
        pixOr(h, h, v);
        clean = pixSubtract(nullptr, pix, h);
        pixDestroy(&h);
        pixDestroy(&v);
    }
    std::vector<uint8_t> Bits() const {
        std::vector<uint8_t> out(size_t(f.bytesPerLine) * f.height, 0xFF);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                l_uint32 v = 0;
                pixGetPixel(clean, x, y, &v);
                if (v) out[size_t(y) * f.bytesPerLine + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
            }
        return out;
    }
};

/* OpenCV's openings with line kernels subtracted from the page. */
struct OpenCv {
    const RuledForm& f;
    cv::Mat ink, clean;
    const cv::Mat hk = cv::getStructuringElement(cv::MORPH_RECT, {kKernel, 1});
    const cv::Mat vk = cv::getStructuringElement(cv::MORPH_RECT, {1, kKernel});
    explicit OpenCv(const RuledForm& form) : f(form) { cv::bitwise_not(Gray(f, f.bits.data(), f.bytesPerLine), ink); }
    void operator()() {
        cv::Mat h, v;
        cv::morphologyEx(ink, h, cv::MORPH_OPEN, hk);
        cv::morphologyEx(ink, v, cv::MORPH_OPEN, vk);
        cv::bitwise_or(h, v, h);
        cv::subtract(ink, h, clean);
    }
    std::vector<uint8_t> Bits() const {
        cv::Mat gray;
        cv::bitwise_not(clean, gray);
        return ::Bits(gray, f.bytesPerLine);
    }
};

template <class Peer>
void Paired(benchmark::State& state, int style, bool ocr, Sides sides) {
    const OpenCvThreads cvThreads(sides.peer);
    const RuledForm& f = Page(style);
    Library own(f);
    Peer peer(f);
    PairedRun(state, sides, [] {}, [&] { own(); }, [&] { peer(); });
    if (!own.ok) return state.SkipWithError("export failed");
    Judge(state, f, own.out.data(), peer.Bits().data(), ocr);
}

/* Rule styles 0 thin, 1 thick, 2 skewed, 4 double; OCR on the thin form. */
const bool kRegistered = [] {
    const std::pair<int, const char*> styles[] = {{0, "thin"}, {1, "thick"}, {2, "skewed"}, {4, "double"}};
    for (const auto& st : styles) {
        const int style = st.first;
        const bool ocr = style == 0;
        const std::string form = std::string("/form:") + st.second;
        for (Sides sides : {Sides{1, 1}, Sides{8, 8}})
            RegisterPaired("BM_FormLinesRemoval_VsOpenCv" + form, sides,
                           [=](benchmark::State& s) { Paired<OpenCv>(s, style, ocr, sides); });
        for (Sides sides : {Sides{1, 1}, Sides{8, 1}})
            RegisterPaired("BM_FormLinesRemoval_VsLeptonica" + form, sides,
                           [=](benchmark::State& s) { Paired<Leptonica>(s, style, false, sides); });
    }
    return true;
}();

}  // namespace
