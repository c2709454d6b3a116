/* The backend's own pixel operations and resolution change on the document
 * pages (A4 at 300 dpi, see DocumentPages.h) and, beside them, on noise,
 * each paired with the OpenCV call a user would pick for the same job. The
 * backend runs them on one thread: OpenCV runs on one thread in the same
 * iterations (BM_*_Paired). The operations that work in place get a fresh
 * copy of the page, untimed, before each iteration (OpenCV reads the page
 * itself). The blur and sharpening have
 * no OpenCV call of the same kernel: BM_OpenCV_* shows the nearest beside
 * them, unpaired. */
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "../DocumentPages.h"
#include "../OpenCvThreads.h"
#include "../PairedRun.h"
#include "OvraImageProc/ImageOps.h"

using namespace ovrsane;

namespace {

using benchpages::kHeight;
using benchpages::kWidth;
using benchpages::Kind;

constexpr uint32_t kW = kWidth, kH = kHeight;
constexpr Sides kOneThread{1, 1};

/* The page with the slack the backend's buffers carry beyond it. */
std::vector<uint8_t> Padded(Kind kind, int channels) {
    std::vector<uint8_t> v = benchpages::Page(kind, channels);
    v.resize(v.size() + kW * 3 + 64);
    return v;
}

Image_Info Info(int bpp) { return Image_Info{kW, kH, kW * bpp / 8, (uint16_t)bpp, 300}; }

/* An in-place backend operation on a copy of the page against an OpenCV call
 * reading the page. */
template <class Own, class Peer>
void InPlace(benchmark::State& st, Kind kind, int channels, Own own, Peer peer) {
    const OpenCvThreads one(1);
    std::vector<uint8_t> src = Padded(kind, channels), p(src.size());
    const cv::Mat in(kH, kW, channels == 1 ? CV_8UC1 : CV_8UC3, src.data());
    cv::Mat out;
    PairedRun(
        st, kOneThread, [&] { std::copy(src.begin(), src.end(), p.begin()); }, [&] { own(p.data()); },
        [&] { peer(in, out); });
}

void ColorToGrayPaired(benchmark::State& st, Kind kind) {
    InPlace(
        st, kind, 3,
        [](uint8_t* p) {
            Image_Info i = Info(24);
            ColorToGray(p, &i);
        },
        [](const cv::Mat& in, cv::Mat& out) { cv::cvtColor(in, out, cv::COLOR_RGB2GRAY); });
}
/* OpenCV's threshold leaves one byte a pixel; the backend also packs 8 pixels a byte. */
void GrayToBWPaired(benchmark::State& st, Kind kind) {
    InPlace(
        st, kind, 1,
        [](uint8_t* p) {
            Image_Info i = Info(8);
            GrayToBW(p, &i, 128);
        },
        [](const cv::Mat& in, cv::Mat& out) { cv::threshold(in, out, 127, 255, cv::THRESH_BINARY); });
}
void RotateCW90Paired(benchmark::State& st, Kind kind) {
    InPlace(
        st, kind, 3,
        [](uint8_t* p) {
            Image_Info i = Info(24);
            RotateCW90Image(p, &i);
        },
        [](const cv::Mat& in, cv::Mat& out) { cv::rotate(in, out, cv::ROTATE_90_CLOCKWISE); });
}
void MirrorPaired(benchmark::State& st, Kind kind) {
    InPlace(
        st, kind, 3,
        [](uint8_t* p) {
            Image_Info i = Info(24);
            MirrorImage(p, &i);
        },
        [](const cv::Mat& in, cv::Mat& out) { cv::flip(in, out, 1); });
}

void Resample300to200ColourPaired(benchmark::State& st, Kind kind) {
    const OpenCvThreads one(1);
    std::vector<uint8_t> src = Padded(kind, 3), dst(src.size());
    const cv::Mat in(kH, kW, CV_8UC3, src.data());
    cv::Mat out;
    PairedRun(
        st, kOneThread, [] {},
        [&] {
            Image_Info i = Info(24);
            AlterImageResolution(src.data(), dst.data(), &i, 200);
        },
        [&] { cv::resize(in, out, cv::Size(1653, 2338), 0, 0, cv::INTER_AREA); });
}
void Resample300to600GrayPaired(benchmark::State& st, Kind kind) {
    const OpenCvThreads one(1);
    std::vector<uint8_t> src = Padded(kind, 1), dst((size_t)kW * kH * 4 + 64);
    const cv::Mat in(kH, kW, CV_8UC1, src.data());
    cv::Mat out;
    PairedRun(
        st, kOneThread, [] {},
        [&] {
            Image_Info i = Info(8);
            AlterImageResolution(src.data(), dst.data(), &i, 600);
        },
        [&] { cv::resize(in, out, cv::Size(kW * 2, kH * 2), 0, 0, cv::INTER_LINEAR); });
}

void BM_Diffusion(benchmark::State& st) {
    std::vector<uint8_t> src = Padded(Kind::Scan, 1), p(src.size());
    for (auto _ : st) {
        std::copy(src.begin(), src.end(), p.begin());
        Image_Info i = Info(8);
        DoHalftone(p.data(), &i, 16);
    }
}
void BM_Blur7_Colour(benchmark::State& st) {
    std::vector<uint8_t> src = Padded(Kind::Scan, 3), dst(src.size());
    Image_Info i = Info(24);
    for (auto _ : st) DoBlur(dst.data(), src.data(), 7, &i);
}
void BM_OpenCV_Blur4x4_Colour(benchmark::State& st) {
    std::vector<uint8_t> data = Padded(Kind::Scan, 3);
    cv::Mat src(kH, kW, CV_8UC3, data.data()), dst;
    for (auto _ : st) cv::blur(src, dst, cv::Size(4, 4));
}
void BM_Sharpen4_Colour(benchmark::State& st) {
    std::vector<uint8_t> p = Padded(Kind::Scan, 3);
    Image_Info i = Info(24);
    for (auto _ : st) DoImageSharpen(p.data(), 4, &i);
}
void BM_OpenCV_Filter2D_Colour(benchmark::State& st) {
    std::vector<uint8_t> data = Padded(Kind::Scan, 3);
    cv::Mat src(kH, kW, CV_8UC3, data.data()), dst;
    cv::Mat k = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 15, -1, -1, -1, -1) / 7.0f;
    for (auto _ : st) cv::filter2D(src, dst, -1, k);
}

const bool kRegistered = [] {
    const std::pair<const char*, void (*)(benchmark::State&, Kind)> pairs[] = {
        {"BM_ColorToGray_Paired", ColorToGrayPaired},
        {"BM_GrayToBW_Paired", GrayToBWPaired},
        {"BM_RotateCW90_Colour_Paired", RotateCW90Paired},
        {"BM_Mirror_Colour_Paired", MirrorPaired},
        {"BM_Resample_300to200_Colour_Paired", Resample300to200ColourPaired},
        {"BM_Resample_300to600_Gray_Paired", Resample300to600GrayPaired},
    };
    for (const auto& p : pairs)
        for (Kind kind : benchpages::kKinds) {
            auto* fn = p.second;
            RegisterPaired(std::string(p.first) + "/page:" + benchpages::Name(kind), kOneThread,
                           [fn, kind](benchmark::State& st) { fn(st, kind); });
        }
    return true;
}();

}  // namespace

BENCHMARK(BM_Diffusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blur7_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_Blur4x4_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sharpen4_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_Filter2D_Colour)->Unit(benchmark::kMillisecond);
