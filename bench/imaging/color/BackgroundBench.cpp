/* Background processing, colour detection and the document type on a worn
 * cream A4 form at 300 dpi (fibre texture, lamp gradient, show-through),
 * each paired in the same iterations with the tool a user would pick
 * instead: BackgroundProcess with Leptonica's pixBackgroundNorm and
 * pixCleanBackgroundToWhite (ms per page, the paper's spread afterwards, the
 * share of text pixels still dark), and beside them unpaper and ImageMagick
 * -level; colour detection with OpenCV kmeans and Leptonica
 * pixMedianCutQuant (largest channel error of the paper colour); the
 * document type with an OpenCV Otsu test of the same edge band (agreement on
 * a text and a photo page). The library runs on one thread and on eight,
 * OpenCV likewise, Leptonica on one thread, all it has; the peer's measures
 * carry "peer_". */
#include <allheaders.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "../../OpenCvThreads.h"
#include "../../PairedRun.h"
#include "bgp/BGP.h"
#include "BenchPages.h"
#include "color/DocumentType.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"

namespace {

using pagegen::Label;

// One labelled page in two forms: the RGB form and a gray copy derived from it. Entry i of label,
// byte i of gray and bytes 3 * i to 3 * i + 2 of the RGB data describe the same pixel, and the
// measures below rely on this.
struct Worn {
    pagegen::Form form;
    std::vector<uint8_t> gray;
    double paperSpread = 0;
};

// Standard deviation of the gray level over the pixels labelled Paper, gathered in one pass from
// the sum and the sum of squares. The page must have the form's size, with rows tightly packed,
// because the label index also addresses the pixels.
double Spread(const pagegen::Form& f, const uint8_t* page, int channels) {
    double sum = 0, sum2 = 0;
    uint64_t n = 0;
    for (size_t i = 0; i < f.label.size(); ++i) {
        if (f.label[i] != Label::Paper) continue;
        const uint8_t* p = page + i * channels;
        // The weights 3, 6 and 1 add up to 10, so (250, 240, 200) gives (750 + 1440 + 200) / 10 =
        // 239. The division is in floating point here, which keeps the fraction.
        const double l = channels == 1 ? p[0] : (3.0 * p[0] + 6.0 * p[1] + p[2]) / 10.0;
        sum += l, sum2 += l * l, ++n;
    }
    const double mean = sum / double(n);
    // Rounding can leave the variance of an even page slightly below zero; the clamp keeps sqrt
    // from returning NaN.
    return std::sqrt(std::max(0.0, sum2 / double(n) - mean * mean));
}

// Share of the Text pixels whose gray level is below 128: a level of 127 counts as dark, 128 does
// not. A form without Text pixels returns 1.0 rather than dividing by zero.
double TextDark(const pagegen::Form& f, const uint8_t* page, int channels) {
    uint64_t n = 0, dark = 0;
    for (size_t i = 0; i < f.label.size(); ++i) {
        if (f.label[i] != Label::Text) continue;
        const uint8_t* p = page + i * channels;
        const int l = channels == 1 ? p[0] : (3 * p[0] + 6 * p[1] + p[2]) / 10;
        ++n, dark += l < 128;
    }
    return n ? double(dark) / double(n) : 1.0;
}

// The page is built on the first call and shared by reference afterwards, so both sides of a pair
// and all benchmarks here measure the same pixels. Callers that time something should touch it
// beforehand, or the building falls into their first iteration.
const Worn& Page() {
    static const Worn w = [] {
        pagegen::FormSpec s = colourbench::A4(300);
        s.paper = pagegen::PaperKind::Cream;
        s.stamp = false;
        Worn out{pagegen::MakeForm(s), {}, 0};
        // Wear changes the RGB pixels, so it has to come before the gray conversion; otherwise the
        // gray page and its spread would describe unworn paper.
        pagegen::WearPaper(out.form, pagegen::PaperWear{});
        out.gray.resize(out.form.label.size());
        for (size_t i = 0; i < out.gray.size(); ++i) {
            const uint8_t* p = &out.form.rgb[3 * i];
            // Integer division drops the fraction, and white stays at 2550 / 10 = 255, so the
            // result fits a byte.
            out.gray[i] = uint8_t((3 * p[0] + 6 * p[1] + p[2]) / 10);
        }
        out.paperSpread = Spread(out.form, out.gray.data(), 1);
        return out;
    }();
    return w;
}

// The page must match the form pixel for pixel. With a prefix, the two measures of that page get
// their own counters, while spread_before keeps one name because it belongs to the shared input; a
// second call writes the same value again.
void Report(benchmark::State& state, const uint8_t* page, int channels, const std::string& prefix = "") {
    const Worn& w = Page();
    state.counters["spread_before"] = w.paperSpread;
    state.counters[prefix + "spread_after"] = Spread(w.form, page, channels);
    state.counters[prefix + "text_dark"] = TextDark(w.form, page, channels);
}

/* The export on the gray page, smoothing (0x50, sensitivity 3) or removal
 * (0xC0, 4), paired with Leptonica's pixBackgroundNorm or
 * pixCleanBackgroundToWhite. */
Pix* GrayPix(const std::vector<uint8_t>& gray, int w, int h) {
    Pix* p = pixCreate(w, h, 8);
    for (int y = 0; y < h; ++y) {
        // Leptonica counts a row's stride in 32-bit words, so the offset is added to a word
        // pointer and not to a byte pointer.
        l_uint32* line = pixGetData(p) + y * pixGetWpl(p);
        // The macro places the byte correctly within its word on either byte order; a plain memcpy
        // of the row would swap pixels on a little-endian machine.
        for (int x = 0; x < w; ++x) SET_DATA_BYTE(line, x, gray[size_t(y) * w + x]);
    }
    return p;
}

// The reverse of GrayPix: copies an 8-bit Pix of at least w by h into tightly packed rows,
// dropping the padding at the end of each row. The Pix stays the caller's to destroy.
std::vector<uint8_t> FromPix(Pix* p, int w, int h) {
    std::vector<uint8_t> out(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const l_uint32* line = pixGetData(p) + y * pixGetWpl(p);
        for (int x = 0; x < w; ++x) out[size_t(y) * w + x] = uint8_t(GET_DATA_BYTE(line, x));
    }
    return out;
}

void BackgroundPaired(benchmark::State& state, bool removal, Sides sides) {
    const Worn& w = Page();
    std::vector<uint8_t> out, peer;
    // The Leptonica input is converted once, outside the paired work, so neither side is charged
    // for it. Both sides read the same gray values.
    Pix* src = GrayPix(w.gray, w.form.width, w.form.height);
    PairedRun(
        state, sides, [] {},
        [&] {
            // Built anew in each iteration, so nothing the call may write into it carries over to
            // the next run.
            NIDATA ni{};
            ni.InImage.ScanMode = 2, ni.InImage.BitsPerPixel = 8, ni.InImage.Pixel = uint32_t(w.form.width);
            ni.InImage.Line = uint32_t(w.form.height), ni.InImage.BytesPerLine = uint32_t(w.form.width);
            ni.InImage.XRes = ni.InImage.YRes = 300;
            ni.OutImage.BackgroundSmooth = uint8_t(removal ? 0xC0 : 0x50);
            ni.OutImage.Mask.BackgroundSensitivity = uint8_t(removal ? 4 : 3);
            ni.OutImage.Gray.BackgroundColor = 250;
            uint8_t* dst = nullptr;
            long status = 0;
            BackgroundProcess(w.gray.data(), &dst, &ni, nullptr, &status);
            if (dst) {
                // The result is copied before its block is released, and is taken to be one byte
                // per pixel at the size of the input.
                out.assign(dst, dst + w.gray.size());
                imva::FreeMemoryBlock(dst);
            }
        },
        [&] {
            Pix* d = removal ? pixCleanBackgroundToWhite(src, nullptr, nullptr, 1.0, 70, 190)
                             : pixBackgroundNorm(src, nullptr, nullptr, 10, 15, 60, 40, 250, 2, 1);
            // FromPix has to run before pixDestroy, which frees the pixels. The copy is part of
            // the peer's work, as the assign is on the library's side.
            if (d) peer = FromPix(d, w.form.width, w.form.height);
            pixDestroy(&d);
        });
    // Released ahead of the check below, so the error return does not leak it.
    pixDestroy(&src);
    // Spread and TextDark index the page by label, so an empty buffer must not reach Report.
    if (out.empty() || peer.empty()) return state.SkipWithError("no page came back");
    Report(state, out.data(), 1);
    Report(state, peer.data(), 1, "peer_");
}

/* unpaper and ImageMagick -level on the same gray page, as a user runs them. */
void BM_OutsideTool(benchmark::State& state) {
    const Worn& w = Page();
    const std::string dir = "/tmp/vexo_bg_bench";
    std::system(("mkdir -p " + dir).c_str());
    FILE* f = fopen((dir + "/in.pgm").c_str(), "wb");
    // A binary PGM with maximum 255 is this header followed by one byte per pixel without row
    // padding, which is the layout of gray.
    fprintf(f, "P5\n%d %d\n255\n", w.form.width, w.form.height);
    fwrite(w.gray.data(), 1, w.gray.size(), f);
    fclose(f);
    const std::string cmd =
        state.range(0) ? "unpaper --overwrite --no-deskew --no-mask-scan --no-border-scan --no-grayfilter " + dir +
                             "/in.pgm " + dir + "/out.pgm"
                       : "convert " + dir + "/in.pgm -level 10%,85% " + dir + "/out.pgm";
    double seconds = 0;
    for (auto _ : state) {
        seconds = colourbench::TimeCommand(cmd);
        // TimeCommand returns -1 on failure; the lower bound keeps the manual time positive, and
        // the failure is reported after the loop.
        state.SetIterationTime(std::max(seconds, 1e-6));
    }
    if (seconds < 0) {
        state.SkipWithError("the tool failed");
        return;
    }
    std::vector<uint8_t> out(w.gray.size(), 0);
    FILE* r = fopen((dir + "/out.pgm").c_str(), "rb");
    int ww = 0, hh = 0, mx = 0;
    // A tool may write a page of another size; its pixels would then no longer line up with the
    // labels, so such a page is not read.
    if (r && fscanf(r, "P5 %d %d %d", &ww, &hh, &mx) == 3 && ww == w.form.width && hh == w.form.height) {
        // One whitespace byte separates the header from the pixels. Without skipping it, the whole
        // page would shift by one pixel.
        fgetc(r);
        if (fread(out.data(), 1, out.size(), r) != out.size()) out.assign(out.size(), 0);
    }
    if (r) fclose(r);
    Report(state, out.data(), 1);
}
// Argument 0 runs convert and 1 runs unpaper. The time comes from SetIterationTime, as the work
// happens in a child process.
BENCHMARK(BM_OutsideTool)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

/* The largest channel error of a colour against the paper's mean colour. */
double PaperError(const double rgb[3]) {
    // The reference is the mean over the Paper pixels of the worn page. Against a mean of (238.5,
    // 231, 204), the colour (240, 230, 200) is off by 1.5, 1 and 4, and the result is 4.
    const Worn& w = Page();
    double mean[3] = {0, 0, 0};
    uint64_t n = 0;
    for (size_t i = 0; i < w.form.label.size(); ++i)
        if (w.form.label[i] == Label::Paper) {
            ++n;
            for (int c = 0; c < 3; ++c) mean[c] += w.form.rgb[3 * i + c];
        }
    double err = 0;
    for (int c = 0; c < 3; ++c) err = std::max(err, std::fabs(rgb[c] - mean[c] / double(n)));
    return err;
}

/* Colour detection of the colour page: the paper colour found (the largest cluster). */
struct OwnColours {
    int dr;
    // The length has to agree with the 16 passed to bgpColorDetection.
    BGPColorInfo list[16];
    int64_t count = 0;
    void operator()() {
        const Worn& w = Page();
        int64_t status = 0;
        imva::bgpColorDetection(&count, 16, list, w.form.rgb.data(), 24, 1, w.form.width, w.form.height,
                                w.form.width * 3, 300, 300, 0, dr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, &status);
    }
    double Error() const {
        const double rgb[3] = {double(list[0].RGB[0]), double(list[0].RGB[1]), double(list[0].RGB[2])};
        return PaperError(rgb);
    }
};

/* kmeans on the page reduced to 100 dpi, six clusters. */
struct Kmeans {
    cv::Mat page, small, centres;
    int big = 0;
    Kmeans() {
        const Worn& w = Page();
        // The Mat wraps the shared page without copying it, which needs the const_cast; resize
        // only reads from it, and the page lives until the program ends.
        page = cv::Mat(w.form.height, w.form.width, CV_8UC3, const_cast<uint8_t*>(w.form.rgb.data()));
    }
    void operator()() {
        // A third on each axis turns 2481 x 3507 pixels into 827 x 1169. The reduction is inside
        // the call, so it counts as part of the peer's work.
        cv::resize(page, small, cv::Size(), 1.0 / 3, 1.0 / 3, cv::INTER_AREA);
        // Reshaped to one row per pixel with three columns, the form kmeans expects its samples
        // in; it also requires them as 32-bit floats.
        cv::Mat samples = small.reshape(1, small.rows * small.cols), f, labels;
        samples.convertTo(f, CV_32F);
        cv::kmeans(f, 6, labels, cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 10, 1.0), 1,
                   cv::KMEANS_PP_CENTERS, centres);
        std::vector<int> sizes(6, 0);
        for (int i = 0; i < labels.rows; ++i) ++sizes[size_t(labels.at<int>(i))];
        // Cluster numbers carry no order of size, so the labels are counted to find the largest
        // cluster, whose row in centres is then the paper colour.
        big = int(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    }
    double Error() const {
        const double rgb[3] = {centres.at<float>(big, 0), centres.at<float>(big, 1), centres.at<float>(big, 2)};
        return PaperError(rgb);
    }
};

/* Leptonica's median cut to six colours: the most used colour of the quantised page. */
struct MedianCut {
    Pix* p;
    double rgb[3] = {0, 0, 0};
    MedianCut() {
        const Worn& w = Page();
        p = pixCreate(w.form.width, w.form.height, 32);
        for (int y = 0; y < w.form.height; ++y) {
            l_uint32* line = pixGetData(p) + y * pixGetWpl(p);
            for (int x = 0; x < w.form.width; ++x) {
                const uint8_t* c = &w.form.rgb[(size_t(y) * w.form.width + x) * 3];
                composeRGBPixel(c[0], c[1], c[2], line + x);
            }
        }
    }
    ~MedianCut() { pixDestroy(&p); }
    void operator()() {
        // At most 6 colours, without dithering. The last 0 turns off the check for pages with
        // little colour, which could otherwise quantise a pale cream page in gray.
        Pix* q = pixMedianCutQuantGeneral(p, 0, 8, 6, 5, 1, 0);
        if (PixColormap* map = q ? pixGetColormap(q) : nullptr) {
            // Factor 1 counts every pixel, and the index of the highest count is also the index
            // into the colormap.
            NUMA* hist = pixGetCmapHistogram(q, 1);
            l_float32 top = 0;
            l_int32 best = 0;
            numaGetMax(hist, &top, &best);
            numaDestroy(&hist);
            l_int32 r, g, b;
            pixcmapGetColor(map, best, &r, &g, &b);
            rgb[0] = r, rgb[1] = g, rgb[2] = b;
        }
        // The colormap belongs to q, so the colour has to be read before this.
        pixDestroy(&q);
    }
    double Error() const { return PaperError(rgb); }
};

// Peer needs a default constructor that prepares its input, a call operator that does the work to
// be compared, and Error(), which reads the result of the last call.
template <class Peer>
void ColoursPaired(benchmark::State& state, int dr, Sides sides) {
    const OpenCvThreads cvThreads(sides.peer);
    OwnColours own{dr, {}, 0};
    // Constructing the peer also calls Page(), so the shared page exists before PairedRun starts.
    Peer peer;
    PairedRun(state, sides, [] {}, [&] { own(); }, [&] { peer(); });
    state.counters["paper_error"] = own.Error();
    state.counters["colours"] = double(own.count);
    state.counters["peer_paper_error"] = peer.Error();
}

/* A text page (the worn form) and a photo page for the document type. */
std::vector<uint8_t> PhotoRgb(int w, int h) {
    std::vector<uint8_t> p(size_t(w) * h * 3);
    // The fixed seed yields the same photo page in every run.
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &p[(size_t(y) * w + x) * 3];
            q[0] = uint8_t(60 + 80 * std::sin(x / 37.0) + rng() % 30);
            q[1] = uint8_t(90 + 60 * std::cos(y / 53.0) + rng() % 30);
            q[2] = uint8_t(70 + 50 * std::sin((x + y) / 71.0) + rng() % 30);
        }
    return p;
}

/* The library's document type of the text and the photo page, paired with
 * the same band (a tenth of an inch along the edges) split by Otsu, a photo
 * when the light class holds less than 68 % of the band. */
void DocumentTypePaired(benchmark::State& state, Sides sides) {
    const OpenCvThreads cvThreads(sides.peer);
    const Worn& w = Page();
    // Made at the form's size, so both pages can go through the same calls with the same
    // dimensions and stride.
    static const std::vector<uint8_t> photo = PhotoRgb(w.form.width, w.form.height);
    int agree = 0, peerAgree = 0;
    const int b = 30;
    PairedRun(
        state, sides, [] {},
        [&] {
            // Reset in each iteration, so the counter ends as the score of the last one, from 0 to
            // 2, and not as a running total.
            agree = 0;
            for (int k = 0; k < 2; ++k) {
                int64_t type = 0, status = 0;
                imva::dtDTDocumentType_Talvio(k ? photo.data() : w.form.rgb.data(), 24, 1, w.form.width,
                                              w.form.height, w.form.width * 3, 300, 300, 68, &type, &status);
                // k = 1 is the photo page. A point is given when type 2 comes back for the photo,
                // or another type for the text page.
                agree += (type == 2) == (k == 1);
            }
        },
        [&] {
            peerAgree = 0;
            for (int k = 0; k < 2; ++k) {
                cv::Mat page(w.form.height, w.form.width, CV_8UC3,
                             const_cast<uint8_t*>(k ? photo.data() : w.form.rgb.data()));
                // The strips are views into the page, not copies. Row and column strips overlap,
                // so the four 30 x 30 corners enter the band twice.
                std::vector<cv::Mat> parts = {page.rowRange(0, b), page.rowRange(page.rows - b, page.rows),
                                              page.colRange(0, b), page.colRange(page.cols - b, page.cols)};
                std::vector<uint8_t> band;
                for (auto& m : parts) {
                    cv::Mat g;
                    cv::cvtColor(m, g, cv::COLOR_RGB2GRAY);
                    band.insert(band.end(), g.begin<uint8_t>(), g.end<uint8_t>());
                }
                cv::Mat bm(1, int(band.size()), CV_8UC1, band.data()), bin;
                // With THRESH_OTSU the threshold is computed from the band's histogram and the 0
                // passed in is ignored.
                cv::threshold(bm, bin, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
                // On a 2481 x 3507 page the band holds 359280 pixels, so up to 244310 light ones
                // mean a photo.
                const double light = cv::countNonZero(bin) / double(band.size());
                peerAgree += (light < 0.68) == (k == 1);
            }
        });
    state.counters["right_of_2"] = agree;
    state.counters["peer_right_of_2"] = peerAgree;
}

// Initialising this constant runs the registrations before main. The lambdas capture by value
// because they are called long after the loop variables are gone.
const bool kRegistered = [] {
    for (bool removal : {false, true})
        for (Sides sides : {Sides{1, 1}, Sides{8, 1}})
            RegisterPaired(std::string(removal ? "BM_BackgroundRemoval_VsLeptonicaCleanToWhite"
                                               : "BM_BackgroundSmoothing_VsLeptonicaBackgroundNorm"),
                           sides, [=](benchmark::State& st) { BackgroundPaired(st, removal, sides); });
    for (int dr : {50, 100}) {
        // The setting goes into the name so that the two runs can be told apart in the results.
        const std::string name = "/dr:" + std::to_string(dr);
        for (Sides sides : {Sides{1, 1}, Sides{8, 8}})
            RegisterPaired("BM_ColourDetection_VsOpenCvKmeans" + name, sides,
                           [=](benchmark::State& st) { ColoursPaired<Kmeans>(st, dr, sides); });
        for (Sides sides : {Sides{1, 1}, Sides{8, 1}})
            RegisterPaired("BM_ColourDetection_VsLeptonicaMedianCut" + name, sides,
                           [=](benchmark::State& st) { ColoursPaired<MedianCut>(st, dr, sides); });
    }
    for (Sides sides : {Sides{1, 1}, Sides{8, 8}})
        RegisterPaired("BM_DocumentType_VsOpenCvOtsuBorder", sides,
                       [=](benchmark::State& st) { DocumentTypePaired(st, sides); });
    return true;
}();

}  // namespace
