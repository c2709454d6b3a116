/* The crop-deskew of A4 300-dpi colour pages (finding the skew and the box,
 * and rendering the cropped and deskewed page) against the tools a user
 * would pick instead, on the same synthetic scans: OpenCV (minAreaRect on
 * the thresholded page, then warpAffine) and Leptonica (pixFindSkew, then
 * pixRotate), each paired with the engine in the same iterations (OpenCV on
 * one thread a side and on eight, Leptonica on one thread, all it has), and
 * unpaper beside them. Each reports the time for the six pages and the angle
 * error against the scans' ground truth (the peer's with "peer_"). */
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <opencv2/imgproc.hpp>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "../../OpenCvThreads.h"
#include "../../PairedRun.h"
#include "../CropParams.h"
#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewCont.h"
#include "core/ImvaMemory.h"
#include "ScanGenerator.h"

namespace {

constexpr int kDpi = 300;

struct Corpus {
    std::vector<scangen::Page> pages;
    std::vector<double> angles;
    Corpus() {
        const double angles[] = {0.4, -1.7, 3.2, -5.5, 0.0, 2.3};
        const scangen::Backing backings[] = {scangen::Backing::Light, scangen::Backing::Dark,
                                             scangen::Backing::ColourCast};
        for (size_t i = 0; i < sizeof angles / sizeof angles[0]; ++i) {
            scangen::PageSpec s;
            s.dpi = kDpi;
            s.channels = 3;
            s.angle = angles[i];
            s.backing = backings[i % 3];
            s.scanWidth = 9.2;
            s.scanHeight = 12.8;
            s.centreX = 4.6;
            s.centreY = 6.4;
            s.seed = uint32_t(i + 1);
            pages.push_back(scangen::Render(s));
            this->angles.push_back(angles[i]);
        }
    }
};

const Corpus& Pages() {
    static const Corpus corpus;
    return corpus;
}

void Report(benchmark::State& state, const std::vector<double>& errors, const std::string& prefix = "") {
    double sum = 0, worst = 0;
    for (double e : errors) sum += e, worst = std::max(worst, e);
    state.counters[prefix + "angle_err_mean_deg"] = errors.empty() ? 0 : sum / errors.size();
    state.counters[prefix + "angle_err_max_deg"] = worst;
    state.counters["pages"] = double(errors.size()); /* the time shown is for all of them */
}

/* The engine on one page: a whole page as one strip call, then the read of
 * the page; returns the angle found. */
double EngineAngle(const scangen::Page& page) {
    const imva::CdcContParams p = WholePageCropParams(page, kDpi);
    imva::cdcRun();
    imva::cdcSetWholeImageMode(1);
    imva::CdcContResult r;
    long status = 0;
    imva::cdcCropDeskewCont(p, page.pixels.data(), &r, &status);
    imva::cdcSetWholeImageMode(1);
    imva::CdcReadParams q{24, 1, 1, page.width, page.height, 0, page.stride, kDpi, kDpi, nullptr, nullptr, 0, 0};
    uint8_t* out = nullptr;
    long type = 0, w = 0, h = 0;
    imva::cdcReadImage(q, page.pixels.data(), nullptr, &out, nullptr, &type, &w, &h, &status);
    imva::cdcRelease();
    benchmark::DoNotOptimize(out);
    imva::FreeMemoryBlock(out);
    return r.angle;
}

/* The document's angle (counter-clockwise positive) from a rotated rect: the
 * direction of its top edge. */
double TopEdgeAngle(const cv::RotatedRect& rect) {
    cv::Point2f pts[4];
    rect.points(pts);
    std::sort(pts, pts + 4, [](const cv::Point2f& a, const cv::Point2f& b) { return a.y < b.y; });
    cv::Point2f a = pts[0], b = pts[1];
    if (a.x > b.x) std::swap(a, b);
    return std::atan2(-(b.y - a.y), b.x - a.x) * 180 / M_PI;
}

/* OpenCV on one page: the page thresholded between the backing (top rows)
 * and the paper (centre), the largest outer contour's minimum-area
 * rectangle, the page turned upright and cut out; returns the angle. */
double OpenCvAngle(const scangen::Page& page) {
    const cv::Mat rgb(page.height, page.width, CV_8UC3, const_cast<uint8_t*>(page.pixels.data()), page.stride);
    cv::Mat gray, mask;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    /* threshold between the backing (top rows) and the paper (centre) */
    cv::Mat top = gray.rowRange(0, 20).clone().reshape(1, 1), centre = gray(cv::Rect(page.width / 3, page.height / 3, 50, 50)).clone().reshape(1, 1);
    std::sort(top.begin<uint8_t>(), top.end<uint8_t>());
    std::sort(centre.begin<uint8_t>(), centre.end<uint8_t>());
    const int backing = top.at<uint8_t>(top.cols / 2), paper = centre.at<uint8_t>(centre.cols * 3 / 4);
    cv::threshold(gray, mask, (backing + paper) / 2, 255, cv::THRESH_BINARY);
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {15, 15}));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    size_t best = 0;
    for (size_t k = 1; k < contours.size(); ++k)
        if (cv::contourArea(contours[k]) > cv::contourArea(contours[best])) best = k;
    double angle = 0;
    if (!contours.empty()) {
        const cv::RotatedRect rect = cv::minAreaRect(contours[best]);
        angle = TopEdgeAngle(rect);
        const cv::Mat m = cv::getRotationMatrix2D(rect.center, -angle, 1.0);
        cv::Mat turned, crop;
        cv::warpAffine(rgb, turned, m, rgb.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        /* portrait pages: the short side across */
        const float w = std::min(rect.size.width, rect.size.height);
        const float h = std::max(rect.size.width, rect.size.height);
        cv::getRectSubPix(turned, cv::Size(int(w), int(h)), rect.center, crop);
        benchmark::DoNotOptimize(crop.data);
    }
    return angle;
}

/* Leptonica on the pages: pixFindSkew on the page binarised at 128, then
 * pixRotate; the skew's sign is found once on a page of known angle. */
struct Leptonica {
    std::vector<PIX*> colour, gray;
    double sign = 1;
    Leptonica() {
        const Corpus& c = Pages();
        for (const scangen::Page& page : c.pages) {
            PIX* pix = pixCreate(page.width, page.height, 32);
            for (int y = 0; y < page.height; ++y) {
                l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
                const uint8_t* p = page.pixels.data() + size_t(y) * page.stride;
                for (int x = 0; x < page.width; ++x) composeRGBPixel(p[3 * x], p[3 * x + 1], p[3 * x + 2], line + x);
            }
            colour.push_back(pix);
            gray.push_back(pixConvertRGBToGray(pix, 0.3f, 0.5f, 0.2f));
        }
        l_float32 a = 0, conf = 0;
        PIX* bin = pixConvertTo1(gray[2], 128);
        pixFindSkew(bin, &a, &conf);
        pixDestroy(&bin);
        if (a * c.angles[2] < 0) sign = -1;
    }
    ~Leptonica() {
        for (PIX* p : colour) pixDestroy(&p);
        for (PIX* p : gray) pixDestroy(&p);
    }
    double Angle(size_t i) const {
        l_float32 a = 0, conf = 0;
        PIX* bin = pixConvertTo1(gray[i], 128);
        pixFindSkew(bin, &a, &conf);
        PIX* turned = pixRotate(colour[i], float(-sign * a * M_PI / 180), L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0);
        benchmark::DoNotOptimize(turned);
        pixDestroy(&turned);
        pixDestroy(&bin);
        return sign * a;
    }
};

/* The engine and a peer (angle of page i) on all pages in the same iterations. */
template <class PeerAngle>
void Paired(benchmark::State& state, Sides sides, PeerAngle peerAngle) {
    const OpenCvThreads cvThreads(sides.peer);
    const Corpus& c = Pages();
    std::vector<double> errors, peerErrors;
    PairedRun(
        state, sides, [] {},
        [&] {
            errors.clear();
            for (size_t i = 0; i < c.pages.size(); ++i) errors.push_back(std::fabs(EngineAngle(c.pages[i]) - c.angles[i]));
        },
        [&] {
            peerErrors.clear();
            for (size_t i = 0; i < c.pages.size(); ++i) peerErrors.push_back(std::fabs(peerAngle(i) - c.angles[i]));
        });
    Report(state, errors);
    Report(state, peerErrors, "peer_");
}

const bool kRegistered = [] {
    for (Sides sides : {Sides{1, 1}, Sides{8, 8}})
        RegisterPaired("BM_CropDeskewEngine_VsOpenCvMinAreaRect", sides, [=](benchmark::State& s) {
            Paired(s, sides, [](size_t i) { return OpenCvAngle(Pages().pages[i]); });
        })->Iterations(3);
    for (Sides sides : {Sides{1, 1}, Sides{8, 1}})
        RegisterPaired("BM_CropDeskewEngine_VsLeptonicaFindSkew", sides, [=](benchmark::State& s) {
            const Leptonica leptonica;
            Paired(s, sides, [&](size_t i) { return leptonica.Angle(i); });
        })->Iterations(3);
    return true;
}();

/* unpaper works on files: the pages go to PPM files first (not timed). */
void BM_Unpaper(benchmark::State& state) {
    const Corpus& c = Pages();
    char folder[] = "/tmp/cdcbenchXXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::vector<std::string> inputs;
    for (size_t i = 0; i < c.pages.size(); ++i) {
        const scangen::Page& page = c.pages[i];
        inputs.push_back(std::string(folder) + "/page" + std::to_string(i) + ".ppm");
        std::ofstream f(inputs.back(), std::ios::binary);
        f << "P6\n" << page.width << " " << page.height << "\n255\n";
        f.write(reinterpret_cast<const char*>(page.pixels.data()), std::streamsize(page.pixels.size()));
    }
    auto run = [&](size_t i) {
        const std::string cmd = "unpaper -v --overwrite -dr 10 " + inputs[i] + " " + folder + "/out.ppm 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        double angle = 0;
        char line[512];
        while (p && fgets(line, sizeof line, p)) {
            const char* r = strstr(line, "rotate (");
            if (r) {
                const char* colon = strchr(r, ':');
                if (colon) angle = atof(colon + 1);
            }
        }
        if (p) pclose(p);
        return angle;
    };
    const double probe = run(2);
    const double sign = probe * c.angles[2] < 0 ? -1 : 1;
    std::vector<double> errors;
    for (auto _ : state) {
        errors.clear();
        for (size_t i = 0; i < c.pages.size(); ++i) errors.push_back(std::fabs(sign * run(i) - c.angles[i]));
    }
    for (const std::string& f : inputs) unlink(f.c_str());
    unlink((std::string(folder) + "/out.ppm").c_str());
    rmdir(folder);
    Report(state, errors);
}

}  // namespace

/* Times are wall-clock per iteration, i.e. per run over all pages. */
BENCHMARK(BM_Unpaper)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
