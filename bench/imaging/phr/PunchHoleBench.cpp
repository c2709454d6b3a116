/* Punch-hole removal on A4 colour pages at 300 dpi (round holes in a row
 * along the left edge, dark and light backings) paired in the same
 * iterations with what a user would pick instead: OpenCV's HoughCircles in
 * the border bands and inpaint over the circles found, on one thread a side
 * and on eight. Time per page, and as counters the holes found of
 * those punched, the false finds, and the mean absolute difference from
 * the unpunched page inside the holes' boxes after the fill. */
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../../OpenCvThreads.h"
#include "../../PairedRun.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "PunchPages.h"

namespace {

struct Scene {
    pagegen::PunchedPage punched, clean;
    uint8_t backing;
};

Scene MakeScene(uint8_t backing, int holes) {
    pagegen::PunchSpec spec;
    spec.dpi = 300, spec.backing = backing, spec.count = holes, spec.pitchMm = 80, spec.sizeMm = 6;
    spec.paper = backing > 128 ? 205 : 232;
    Scene s{pagegen::MakePunchedPage(spec), {}, backing};
    spec.count = 0;
    s.clean = pagegen::MakePunchedPage(spec);
    return s;
}

struct Box {
    int x0, y0, x1, y1;
};

/* Holes found (a found box holds a hole's centre), false finds, and the
 * mean absolute difference from the clean page inside the holes' boxes. */
void Judge(benchmark::State& state, const Scene& s, const std::vector<Box>& found, const uint8_t* repaired,
           const std::string& prefix = "") {
    int hit = 0, wrong = 0;
    for (const auto& t : s.punched.holes) {
        const int cx = (t.x0 + t.x1) / 2, cy = (t.y0 + t.y1) / 2;
        bool any = false;
        for (const Box& b : found) any |= b.x0 <= cx && cx <= b.x1 && b.y0 <= cy && cy <= b.y1;
        hit += any;
    }
    for (const Box& b : found) {
        bool any = false;
        for (const auto& t : s.punched.holes) {
            const int cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
            any |= t.x0 - 10 <= cx && cx <= t.x1 + 10 && t.y0 - 10 <= cy && cy <= t.y1 + 10;
        }
        wrong += !any;
    }
    double diff = 0;
    long n = 0;
    const int w = s.punched.width;
    for (const auto& t : s.punched.holes)
        for (int y = t.y0; y <= t.y1; ++y)
            for (int x = t.x0; x <= t.x1; ++x)
                for (int c = 0; c < 3; ++c, ++n) {
                    const size_t i = (size_t(y) * w + x) * 3 + c;
                    diff += std::abs(int(repaired[i]) - int(s.clean.rgb[i]));
                }
    state.counters[prefix + "found"] = hit;
    state.counters["punched"] = double(s.punched.holes.size());
    state.counters[prefix + "false"] = wrong;
    state.counters[prefix + "residual"] = n ? diff / n : 0;
}

/* The library's holes found on the page. */
std::vector<Box> LibraryFinds(const Scene& s, const NIDATA& ni) {
    NIDATA record = ni;
    PunchHoleBoxes boxes{};
    uint8_t* none = nullptr;
    long status = 0;
    std::vector<Box> found;
    if (PunchHoleDetection(s.punched.rgb.data(), &none, &record, nullptr, &status, &boxes) == 0) {
        for (int i = 0; i < boxes.CircleCount; ++i) {
            const int32_t* b = boxes.CircleHoles + 4 * i;
            found.push_back({b[0], b[1], b[2], b[3]});
        }
        for (int i = 0; i < boxes.SquareCount; ++i) {
            const int32_t* b = boxes.SquareHoles + 4 * i;
            found.push_back({b[0], b[1], b[2], b[3]});
        }
        for (int32_t* a : {boxes.SquareHoles, boxes.CircleHoles, boxes.EllipseHoles, boxes.DoubleHoles})
            imva::FreeMemoryBlock(a);
    }
    return found;
}

std::vector<Box> HoughInpaint(const Scene& s, cv::Mat& out);

/* The library's removal and OpenCV's in the same iterations. */
void Paired(benchmark::State& state, uint8_t backing, int holes, Sides sides) {
    const OpenCvThreads cvThreads(sides.peer);
    const Scene s = MakeScene(backing, holes);
    NIDATA ni{};
    ni.InImage.ScanMode = 4, ni.InImage.BitsPerPixel = 24;
    ni.InImage.Pixel = uint32_t(s.punched.width), ni.InImage.Line = uint32_t(s.punched.height);
    ni.InImage.BytesPerLine = ni.InImage.Pixel * 3;
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.InImage.BackgroundColor = s.backing;
    std::vector<uint8_t> out(s.punched.rgb.size());
    cv::Mat peer;
    std::vector<Box> peerFound;
    PairedRun(
        state, sides, [] {},
        [&] {
            uint8_t* des = out.data();
            long status = 0;
            NIDATA record = ni;
            benchmark::DoNotOptimize(PunchHoleRemoval(s.punched.rgb.data(), &des, &record, nullptr, &status));
        },
        [&] { peerFound = HoughInpaint(s, peer); });
    Judge(state, s, LibraryFinds(s, ni), out.data());
    Judge(state, s, peerFound, peer.data, "peer_");
}

/* HoughCircles over the four 25 mm border bands of the gray page (radii 2.5
 * to 5.5 mm), then Telea inpainting of the circles grown by 3 pixels. */
std::vector<Box> HoughInpaint(const Scene& s, cv::Mat& out) {
    const int w = s.punched.width, h = s.punched.height;
    const cv::Mat rgb(h, w, CV_8UC3, const_cast<uint8_t*>(s.punched.rgb.data()));
    cv::Mat gray;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    cv::medianBlur(gray, gray, 5);
    const int band = int(25 * 300 / 25.4);
    const cv::Rect bands[4] = {{0, 0, band, h}, {w - band, 0, band, h}, {0, 0, w, band}, {0, h - band, w, band}};
    std::vector<Box> found;
    cv::Mat mask = cv::Mat::zeros(h, w, CV_8U);
    for (const cv::Rect& r : bands) {
        std::vector<cv::Vec3f> circles;
        cv::HoughCircles(gray(r), circles, cv::HOUGH_GRADIENT, 2, 200, 100, 40, int(2.5 * 300 / 25.4),
                         int(5.5 * 300 / 25.4));
        for (const auto& c : circles) {
            const int cx = int(c[0]) + r.x, cy = int(c[1]) + r.y, rad = int(c[2]) + 3;
            bool seen = false;
            for (const Box& b : found) seen |= b.x0 <= cx && cx <= b.x1 && b.y0 <= cy && cy <= b.y1;
            if (seen) continue;
            found.push_back({cx - rad, cy - rad, cx + rad, cy + rad});
            cv::circle(mask, {cx, cy}, rad, cv::Scalar(255), cv::FILLED);
        }
    }
    cv::inpaint(rgb, mask, out, 3, cv::INPAINT_TELEA);
    return found;
}

const bool kRegistered = [] {
    for (const auto& scene : {std::pair<int, int>{30, 2}, {30, 4}, {250, 4}})
        for (Sides sides : {Sides{1, 1}, Sides{8, 8}}) {
            const uint8_t backing = uint8_t(scene.first);
            const int holes = scene.second;
            RegisterPaired("BM_PunchHoleRemoval_VsOpenCvHoughInpaint/backing:" + std::to_string(backing) +
                               "/holes:" + std::to_string(holes),
                           sides, [=](benchmark::State& s) { Paired(s, backing, holes, sides); });
        }
    return true;
}();

}  // namespace
