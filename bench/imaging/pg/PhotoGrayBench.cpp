/* The gray-quality pipeline on the photograph of the document pages (A4 at
 * 300 dpi, see DocumentPages.h) and on the same photograph reduced to
 * 850 x 600, which takes the enlarging path, paired in the same iterations
 * with the tone stretches a user would pick instead (OpenCV's min-max
 * normalisation and histogram equalisation), on one thread a side and on
 * eight. */
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../../DocumentPages.h"
#include "../../OpenCvThreads.h"
#include "../../PairedRun.h"
#include "PG/PG.h"

namespace {

const cv::Mat& PhotoPage(int w, int h) {
    static std::map<std::pair<int, int>, cv::Mat> pages;
    cv::Mat& page = pages[{w, h}];
    if (page.empty()) {
        const cv::Mat photo(benchpages::kHeight, benchpages::kWidth, CV_8UC1,
                            const_cast<uint8_t*>(benchpages::Page(benchpages::Kind::Photo, 1).data()));
        if (w == benchpages::kWidth && h == benchpages::kHeight)
            page = photo.clone();
        else
            cv::resize(photo, page, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    }
    return page;
}

template <class Peer>
void Paired(benchmark::State& state, int w, int h, Sides sides, Peer peer) {
    const OpenCvThreads cvThreads(sides.peer);
    const cv::Mat& page = PhotoPage(w, h);
    std::vector<uint8_t> out(page.total());
    cv::Mat peerOut;
    PairedRun(
        state, sides, [] {},
        [&] { benchmark::DoNotOptimize(imva::PhotoGray(out.data(), page.data, uint32_t(w), uint32_t(h))); },
        [&] { peer(page, peerOut); });
    state.counters["MP/s"] = benchmark::Counter(double(page.total()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

const bool kRegistered = [] {
    for (const auto& size : {std::pair<int, int>{benchpages::kWidth, benchpages::kHeight}, {850, 600}})
        for (Sides sides : {Sides{1, 1}, Sides{8, 8}}) {
            const int w = size.first, h = size.second;
            const std::string page = "/size:" + std::to_string(w) + "x" + std::to_string(h);
            RegisterPaired("BM_PhotoGray_VsOpenCvNormalize" + page, sides, [=](benchmark::State& s) {
                Paired(s, w, h, sides, [](const cv::Mat& in, cv::Mat& out) { cv::normalize(in, out, 0, 255, cv::NORM_MINMAX); });
            });
            RegisterPaired("BM_PhotoGray_VsOpenCvEqualizeHist" + page, sides, [=](benchmark::State& s) {
                Paired(s, w, h, sides, [](const cv::Mat& in, cv::Mat& out) { cv::equalizeHist(in, out); });
            });
        }
    return true;
}();

}  // namespace
