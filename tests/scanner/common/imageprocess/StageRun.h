/* Runs one stage (or a chain) of the raster stage chain on test strips. */
#ifndef OVRLLD_TESTS_STAGERUN_H
#define OVRLLD_TESTS_STAGERUN_H

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <random>
#include <vector>

#include "CImageProcess.h"

namespace ovrshared_test {

using Bytes = std::vector<uint8_t>;

/* A chain of one stage with `record`. */
template <class Record>
std::unique_ptr<ovrshared::CImageProcess> OneStage(uint32_t id, const Record& record) {
    auto chain = std::make_unique<ovrshared::CImageProcess>();
    const ovrshared::CImageProcess_InitializeParameter entry = {id, &record};
    EXPECT_EQ(chain->Initialize(1, &entry), 1u) << chain->dwStatus << "/" << chain->dwStatusLong;
    chain->Reset();
    return chain;
}

/* The chain's output for one strip. */
inline Bytes Strip(ovrshared::CImageProcess& chain, const Bytes& strip) {
    const uint8_t* out = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(chain.Process(strip.data(), uint32_t(strip.size()), &out, &size), 1u);
    return Bytes(out, out + size);
}

/* The page fed in strips of `lines` lines of `lineBytes`, outputs joined. */
inline Bytes StripsOf(ovrshared::CImageProcess& chain, const Bytes& page, size_t lineBytes, size_t lines) {
    Bytes all;
    for (size_t at = 0; at < page.size(); at += lineBytes * lines) {
        const size_t n = std::min(lineBytes * lines, page.size() - at);
        const Bytes out = Strip(chain, Bytes(page.begin() + long(at), page.begin() + long(at + n)));
        all.insert(all.end(), out.begin(), out.end());
    }
    return all;
}

inline Bytes RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, 255);
    Bytes v(n);
    for (uint8_t& b : v) b = uint8_t(d(rng));
    return v;
}

/* A smooth random image (bilinear tests need no noise at the pixel scale). */
inline Bytes SmoothImage(int width, int height, int channels, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(0, 6.28);
    double phase[3][2];
    for (auto& p : phase) p[0] = d(rng), p[1] = d(rng);
    Bytes v(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                v[(size_t(y) * width + x) * channels + c] =
                    uint8_t(127.5 + 120 * std::sin(x * 0.05 + phase[c][0]) * std::cos(y * 0.07 + phase[c][1]));
    return v;
}

inline cv::Mat AsMat(Bytes& v, int rows, int cols, int channels) {
    return cv::Mat(rows, cols, CV_8UC(channels), v.data());
}

/* The bytes of a matrix (or of a part of one), row by row. */
inline Bytes Flat(const cv::Mat& m) {
    const cv::Mat c = m.isContinuous() ? m : m.clone();
    return Bytes(c.data, c.data + c.total() * c.elemSize());
}

/* Largest difference of two byte vectors of one size. */
inline int MaxDifference(const Bytes& a, const Bytes& b) {
    EXPECT_EQ(a.size(), b.size());
    int m = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

}  // namespace ovrshared_test

#endif
