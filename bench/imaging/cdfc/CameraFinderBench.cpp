/* The camera page finders on 12-megapixel document-camera photographs
 * against what a user would pick instead, on the same synthetic photos: an
 * OpenCV document finder (Canny, findContours, approxPolyDP,
 * getPerspectiveTransform, warpPerspective), searching the whole photograph
 * or a quarter-size copy of it, paired with each finder in the same
 * iterations on one thread a side and on eight; and beside them
 * Leptonica pixFindSkew, ImageMagick -deskew and unpaper. Each reports the
 * time for the three photographs and its angle error (the finders that
 * return corners: also the mean corner error in pixels) against the
 * generator's ground truth; a pair reports the finder's, and the OpenCV
 * finder's as peer_angle_err_mean and peer_corner_err_px. */
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "../../OpenCvThreads.h"
#include "../../PairedRun.h"
#include "CameraPhoto.h"
#include "CDFC/CropDeskewForCamera.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

namespace {

struct Corpus {
    std::vector<cameraphotos::Photo> photos;
    Corpus() {
        const double angles[] = {3.0, -4.5, 1.5};
        for (size_t i = 0; i < 3; ++i) {
            cameraphotos::PhotoSpec s;
            s.width = 4000, s.height = 3000;
            s.pageHeight = 0.8;
            s.angle = angles[i];
            s.seed = uint32_t(i + 1);
            photos.push_back(cameraphotos::MakePhoto(s));
        }
    }
};

const Corpus& Photos() {
    static const Corpus corpus;
    return corpus;
}

void Report(benchmark::State& state, const std::vector<double>& angleErrors, const std::vector<double>& cornerErrors) {
    auto stats = [](const std::vector<double>& e, double* mean, double* worst) {
        *mean = 0, *worst = 0;
        for (double v : e) *mean += v, *worst = std::max(*worst, v);
        if (!e.empty()) *mean /= double(e.size());
    };
    double m, w;
    stats(angleErrors, &m, &w);
    state.counters["angle_err_mean"] = m;
    state.counters["angle_err_max"] = w;
    if (!cornerErrors.empty()) {
        stats(cornerErrors, &m, &w);
        state.counters["corner_err_px"] = m;
    }
    state.counters["photos"] = double(Photos().photos.size());
}

/* Either of the library's finders on one photograph, with the log on or
 * off. */
int32_t Find(const cameraphotos::Photo& p, bool second) {
    NIDATA d;
    std::memset(&d, 0, sizeof(d));
    d.InImage.ScanMode = 4, d.InImage.BitsPerPixel = 24;
    d.InImage.Pixel = uint32_t(p.width), d.InImage.Line = uint32_t(p.height);
    d.OutImage.AutoCrop = 1;
    uint8_t* out = nullptr;
    int32_t w = 0, h = 0;
    const uint16_t dpi = uint16_t(p.pageHeight / 11.69 + 0.5);
    const int32_t status = second ? imva::CropDeskewForCameraFindArea2(p.pixels.data(), p.width, p.height, dpi, &out,
                                                                       &w, &h, &d, 0)
                                  : imva::CropDeskewForCameraFindArea(p.pixels.data(), p.width, p.height, dpi, &out,
                                                                      &w, &h, &d);
    imva::FreeMemoryBlock(out);
    return status;
}

/* The angle errors of a finder, read from the log of one run with the log
 * on: the chosen angle is the orientation's degree plus the trial offset. */
std::vector<double> FinderErrors(bool second) {
    const Corpus& c = Photos();
    char folder[] = "/tmp/cdfcbenchXXXXXX";
    std::vector<double> errors;
    if (!mkdtemp(folder)) return errors;
    imva::SetDebugMode(1, folder);
    for (const cameraphotos::Photo& p : c.photos) {
        std::remove((std::string(folder) + "/DebugLog.Log").c_str());
        Find(p, second);
        std::ifstream in(std::string(folder) + "/DebugLog.Log");
        std::stringstream s;
        s << in.rdbuf();
        const std::string t = s.str();
        /* the orientation's degree as the analysis logs it, with its fraction */
        const size_t a = t.rfind("AODegree = "), m = t.rfind(second ? " temp_d=" : " temp_m=");
        double turn = (a == std::string::npos ? 0 : atof(t.c_str() + a + 11)) +
                      (m == std::string::npos ? 0 : atof(t.c_str() + m + 8));
        turn = std::fmod(turn + 360.0, 360.0);
        if (turn > 180) turn -= 360;
        errors.push_back(std::fabs(turn - p.angle));
    }
    imva::SetDebugMode(0, folder);
    std::remove((std::string(folder) + "/DebugLog.Log").c_str());
    rmdir(folder);
    return errors;
}

/* How far the OpenCV finder's search copy is reduced on each axis: 1
 * searches the whole photograph, 2 a quarter-size copy, as its users
 * commonly search a photograph of this size. */
enum class PeerSearch { Whole = 1, Quarter = 2 };

/* The OpenCV document finder on one photograph: the quadrilateral searched
 * on the copy, scaled back, and the whole photograph warped by it; its angle
 * and mean corner errors appended. */
void OpenCvFind(const cameraphotos::Photo& p, PeerSearch search, std::vector<double>* angles,
                std::vector<double>* corners) {
    cv::Mat rgb(p.height, p.width, CV_8UC3, const_cast<uint8_t*>(p.pixels.data())), copy, gray, edges;
    const int reduce = int(search);
    if (reduce > 1)
        cv::resize(rgb, copy, cv::Size(p.width / reduce, p.height / reduce), 0, 0, cv::INTER_AREA);
    else
        copy = rgb;
    cv::cvtColor(copy, gray, cv::COLOR_RGB2GRAY);
    cv::GaussianBlur(gray, gray, cv::Size(5, 5), 0);
    cv::Canny(gray, edges, 50, 150);
    cv::dilate(edges, edges, cv::Mat());
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(edges, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<cv::Point> quad;
    double bestArea = 0;
    for (const auto& ct : contours) {
        std::vector<cv::Point> approx;
        cv::approxPolyDP(ct, approx, 0.02 * cv::arcLength(ct, true), true);
        const double area = std::fabs(cv::contourArea(approx));
        if (approx.size() == 4 && area > bestArea) bestArea = area, quad = approx;
    }
    if (quad.size() != 4) {
        angles->push_back(90), corners->push_back(1e4);
        return;
    }
    /* top left, top right, bottom left, bottom right by sums and differences,
     * in the photograph's pixels (a copy's pixel centre x is reduce * x +
     * (reduce - 1) / 2 there) */
    std::vector<cv::Point2f> q, o(4);
    for (const cv::Point& c : quad)
        q.emplace_back(float(reduce * c.x) + float(reduce - 1) / 2, float(reduce * c.y) + float(reduce - 1) / 2);
    auto by = [&](auto key, bool largest) {
        return *std::max_element(q.begin(), q.end(), [&](auto a, auto b) { return largest ? key(a) < key(b) : key(a) > key(b); });
    };
    o[0] = by([](cv::Point2f a) { return a.x + a.y; }, false);
    o[3] = by([](cv::Point2f a) { return a.x + a.y; }, true);
    o[1] = by([](cv::Point2f a) { return a.x - a.y; }, true);
    o[2] = by([](cv::Point2f a) { return a.x - a.y; }, false);
    const float pw = float(p.pageWidth), ph = float(p.pageHeight);
    const std::vector<cv::Point2f> dst = {{0, 0}, {pw, 0}, {0, ph}, {pw, ph}};
    const cv::Mat H = cv::getPerspectiveTransform(o, dst);
    cv::Mat page;
    cv::warpPerspective(rgb, page, H, cv::Size(p.pageWidth, p.pageHeight));
    double err = 0;
    for (int k = 0; k < 4; ++k) err += std::hypot(o[size_t(k)].x - p.corners[k].x, o[size_t(k)].y - p.corners[k].y);
    corners->push_back(err / 4);
    const double a = std::atan2(o[2].x - o[0].x, o[2].y - o[0].y) * -180 / M_PI;
    angles->push_back(std::fabs(a - p.angle));
}

/* Either finder, timed with the log off as it runs in use, and the OpenCV
 * finder in the same iterations, on all three photographs. */
void PairedFinder(benchmark::State& state, bool second, PeerSearch search, Sides sides) {
    const OpenCvThreads cvThreads(sides.peer);
    const Corpus& c = Photos();
    const std::vector<double> errors = FinderErrors(second);
    std::vector<double> angles, corners;
    PairedRun(
        state, sides, [&] { angles.clear(), corners.clear(); },
        [&] {
            for (const cameraphotos::Photo& p : c.photos) Find(p, second);
        },
        [&] {
            for (const cameraphotos::Photo& p : c.photos) OpenCvFind(p, search, &angles, &corners);
        });
    Report(state, errors, {});
    double mean = 0;
    for (double e : angles) mean += e;
    state.counters["peer_angle_err_mean"] = angles.empty() ? 0 : mean / double(angles.size());
    double corner = 0;
    for (double e : corners) corner += e;
    state.counters["peer_corner_err_px"] = corners.empty() ? 0 : corner / double(corners.size());
}

/* Named BM_CameraFinder[2]_Paired for the peer searching the whole
 * photograph, with "/peer_search:quarter" for the quarter-size copy. */
const bool kRegistered = [] {
    for (PeerSearch search : {PeerSearch::Whole, PeerSearch::Quarter})
        for (bool second : {false, true})
            for (Sides sides : {Sides{1, 1}, Sides{8, 8}})
                RegisterPaired(std::string(second ? "BM_CameraFinder2_Paired" : "BM_CameraFinder_Paired") +
                                   (search == PeerSearch::Quarter ? "/peer_search:quarter" : ""),
                               sides, [=](benchmark::State& s) { PairedFinder(s, second, search, sides); })
                    ->Iterations(5);
    return true;
}();

void BM_LeptonicaFindSkew(benchmark::State& state) {
    const Corpus& c = Photos();
    std::vector<double> errors;
    for (auto _ : state) {
        errors.clear();
        for (const cameraphotos::Photo& p : c.photos) {
            PIX* pix = pixCreate(p.width, p.height, 32);
            l_uint32* data = pixGetData(pix);
            const int wpl = pixGetWpl(pix);
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    const uint8_t* s = &p.pixels[(size_t(y) * p.width + x) * 3];
                    composeRGBPixel(s[0], s[1], s[2], data + y * wpl + x);
                }
            PIX* g = pixConvertRGBToLuminance(pix);
            PIX* b = pixThresholdToBinary(g, 128);
            l_float32 angle = 0, conf = 0;
            pixFindSkew(b, &angle, &conf);
            errors.push_back(std::fabs(-angle - p.angle));
            pixDestroy(&b), pixDestroy(&g), pixDestroy(&pix);
        }
    }
    Report(state, errors, {});
}

/* The command-line tools work on files: the photographs go to PPM files
 * first (not timed). */
struct Files {
    char folder[32] = "/tmp/cdfcbenchXXXXXX";
    std::vector<std::string> inputs;
    Files() {
        if (!mkdtemp(folder)) return;
        const Corpus& c = Photos();
        for (size_t i = 0; i < c.photos.size(); ++i) {
            const cameraphotos::Photo& p = c.photos[i];
            inputs.push_back(std::string(folder) + "/photo" + std::to_string(i) + ".ppm");
            std::ofstream f(inputs.back(), std::ios::binary);
            f << "P6\n" << p.width << " " << p.height << "\n255\n";
            f.write(reinterpret_cast<const char*>(p.pixels.data()), std::streamsize(p.pixels.size()));
        }
    }
    ~Files() {
        for (const std::string& f : inputs) unlink(f.c_str());
        unlink((std::string(folder) + "/out.ppm").c_str());
        rmdir(folder);
    }
};

std::string Run(const std::string& cmd) {
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char line[512];
    while (p && fgets(line, sizeof line, p)) out += line;
    if (p) pclose(p);
    return out;
}

void BM_ImageMagickDeskew(benchmark::State& state) {
    const Files files;
    const Corpus& c = Photos();
    std::vector<double> errors;
    for (auto _ : state) {
        errors.clear();
        for (size_t i = 0; i < files.inputs.size(); ++i) {
            const std::string out =
                Run("convert " + files.inputs[i] + " -deskew 40% -format '%[deskew:angle]' info: 2>/dev/null");
            errors.push_back(std::fabs(atof(out.c_str()) - c.photos[i].angle));
        }
    }
    Report(state, errors, {});
}

void BM_Unpaper(benchmark::State& state) {
    const Files files;
    const Corpus& c = Photos();
    std::vector<double> errors;
    for (auto _ : state) {
        errors.clear();
        for (size_t i = 0; i < files.inputs.size(); ++i) {
            const std::string out = Run("unpaper -v --overwrite -dr 10 " + files.inputs[i] + " " + files.folder +
                                        "/out.ppm 2>/dev/null");
            double angle = 0;
            const size_t r = out.find("rotate (");
            if (r != std::string::npos) {
                const size_t colon = out.find(':', r);
                if (colon != std::string::npos) angle = atof(out.c_str() + colon + 1);
            }
            errors.push_back(std::min(std::fabs(angle - c.photos[i].angle), std::fabs(-angle - c.photos[i].angle)));
        }
    }
    Report(state, errors, {});
}

}  // namespace

BENCHMARK(BM_LeptonicaFindSkew)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ImageMagickDeskew)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Unpaper)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
