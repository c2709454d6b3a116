/* The shared pixel conversions against their OpenCV counterparts on the
 * document pages (A4 at 300 dpi, see DocumentPages.h) and, beside them, on
 * noise: colour to gray, gray to line art (OpenCV's threshold leaves a byte a
 * pixel, the library also packs 8 pixels a byte) and the quarter turns. Each
 * pair on one thread a side and on eight (the library's OpenMP team,
 * OpenCV's pool), named apart. */
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <string>

#include "../DocumentPages.h"
#include "../OpenCvThreads.h"
#include "../PairedRun.h"
#include "core/ImvaConvert.h"
#include "core/ImvaMemory.h"

namespace {

using benchpages::kHeight;
using benchpages::kWidth;
using benchpages::Kind;

cv::Mat PageMat(Kind kind, int channels) {
    return cv::Mat(kHeight, kWidth, channels == 1 ? CV_8UC1 : CV_8UC3,
                   const_cast<uint8_t*>(benchpages::Page(kind, channels).data()));
}

void Color2Gray(benchmark::State& state, Kind kind, Sides sides) {
    const OpenCvThreads cvThreads(sides.peer);
    const cv::Mat in = PageMat(kind, 3);
    cv::Mat out(kHeight, kWidth, CV_8UC1), peer;
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.Pixel = kWidth;
    ni.InImage.Line = kHeight;
    PairedRun(
        state, sides, [] {}, [&] { imva::Color2Gray(out.data, in.data, &ni); },
        [&] { cv::cvtColor(in, peer, cv::COLOR_RGB2GRAY); });
}

void Gray2BW(benchmark::State& state, Kind kind, Sides sides) {
    const OpenCvThreads cvThreads(sides.peer);
    const cv::Mat in = PageMat(kind, 1);
    const uint32_t outBytes = (kWidth + 7) / 8;
    cv::Mat out(kHeight, int(outBytes), CV_8UC1), peer;
    PairedRun(
        state, sides, [] {}, [&] { imva::Gray2BW(out.data, in.data, kHeight, kWidth, outBytes, 128, 255); },
        [&] { cv::threshold(in, peer, 127, 255, cv::THRESH_BINARY); });
}

/* The destination block is kept between iterations, as a caller turning
 * page after page would; OpenCV's result matrix likewise. */
void Rotate(benchmark::State& state, int bits, int deg, Sides sides) {
    const OpenCvThreads cvThreads(sides.peer);
    const cv::Mat in = PageMat(Kind::Scan, bits / 8);
    const int code = deg == 90 ? cv::ROTATE_90_COUNTERCLOCKWISE : deg == 180 ? cv::ROTATE_180 : cv::ROTATE_90_CLOCKWISE;
    uint8_t* out = nullptr;
    int32_t bpl, w, h;
    cv::Mat peer;
    PairedRun(
        state, sides, [] {},
        [&] {
            imva::RotateImage(in.data, &out, bits, kWidth, kHeight, int32_t(in.step), &bpl, &w, &h, deg * 128);
            benchmark::DoNotOptimize(out);
        },
        [&] { cv::rotate(in, peer, code); });
    imva::FreeMemoryBlock(out);
}

const bool kRegistered = [] {
    for (Sides sides : {Sides{1, 1}, Sides{8, 8}}) {
        for (Kind kind : benchpages::kKinds) {
            const std::string page = std::string("/page:") + benchpages::Name(kind);
            RegisterPaired("BM_Color2Gray_Paired" + page, sides,
                           [=](benchmark::State& s) { Color2Gray(s, kind, sides); });
            RegisterPaired("BM_Gray2BW_Paired" + page, sides, [=](benchmark::State& s) { Gray2BW(s, kind, sides); });
        }
        for (int bits : {8, 24})
            for (int deg : {90, 180, 270})
                RegisterPaired("BM_Rotate_Paired/bits:" + std::to_string(bits) + "/deg:" + std::to_string(deg), sides,
                               [=](benchmark::State& s) { Rotate(s, bits, deg, sides); });
    }
    return true;
}();

}  // namespace
