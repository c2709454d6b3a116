/* The gray-quality pipeline on a 300-dpi A4 photo page and on a small page
 * that takes the enlarging path, beside the tone stretches a user would
 * pick instead (OpenCV's min-max normalisation and histogram equalisation). */
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

#include "PG/PG.h"

namespace {

/* A low-contrast photo: a soft radial shade with flat patches and noise. */
std::vector<uint8_t> PhotoPage(uint32_t w, uint32_t h) {
    std::vector<uint8_t> page(size_t(w) * h);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const double dx = double(x) / w - 0.5, dy = double(y) / h - 0.5;
            double v = 170 - 60 * std::sqrt(dx * dx + dy * dy) + double((seed >> 16) % 9) - 4;
            if ((x / (w / 6) + y / (h / 8)) % 3 == 0) v -= 40;
            page[size_t(y) * w + x] = uint8_t(std::lround(std::fmin(std::fmax(v, 1), 254)));
        }
    return page;
}

void Mpps(benchmark::State& state, uint64_t pixels) {
    state.counters["MP/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PhotoGray(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const std::vector<uint8_t> page = PhotoPage(w, h);
    std::vector<uint8_t> out(page.size());
    for (auto _ : state) benchmark::DoNotOptimize(imva::PhotoGray(out.data(), page.data(), w, h));
    Mpps(state, page.size());
}
BENCHMARK(BM_PhotoGray)->Args({2480, 3508})->Args({850, 600})->Unit(benchmark::kMillisecond);

void BM_OpenCVNormalize(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    std::vector<uint8_t> page = PhotoPage(w, h);
    const cv::Mat in(int(h), int(w), CV_8UC1, page.data());
    cv::Mat out;
    for (auto _ : state) cv::normalize(in, out, 0, 255, cv::NORM_MINMAX);
    Mpps(state, page.size());
}
BENCHMARK(BM_OpenCVNormalize)->Args({2480, 3508})->Args({850, 600})->Unit(benchmark::kMillisecond);

void BM_OpenCVEqualizeHist(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    std::vector<uint8_t> page = PhotoPage(w, h);
    const cv::Mat in(int(h), int(w), CV_8UC1, page.data());
    cv::Mat out;
    for (auto _ : state) cv::equalizeHist(in, out);
    Mpps(state, page.size());
}
BENCHMARK(BM_OpenCVEqualizeHist)->Args({2480, 3508})->Args({850, 600})->Unit(benchmark::kMillisecond);

}  // namespace
