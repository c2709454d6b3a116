/* The encoder's streams pinned byte for byte: a 64-bit FNV-1a hash of each
 * stream, taken from the encoder before its sampling and coding loops were
 * tuned, so that a faster loop that changes one byte fails here. Pages of
 * odd sizes, gray and every sampling, every 3- and 4-byte channel order. */
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <string>

#include "EncoderTestSupport.h"

namespace {

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

/* Noise over gradients from a plain generator, so that the pages do not
 * depend on a library's filters: smooth regions, flat ones and edges. */
cv::Mat Pixels(int width, int height, int bytesPerPixel, uint32_t seed) {
    cv::Mat m(height, width, CV_8UC(bytesPerPixel));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bytesPerPixel; ++c) {
                seed = seed * 1103515245u + 12345u;
                const int noise = int(seed >> 27) - 16;
                const int base = (x / 40 + y / 30) % 3 == 0 ? 200 : (x * (c + 1) + y * (3 - c)) % 256;
                m.ptr(y)[x * bytesPerPixel + c] = uint8_t(std::min(255, std::max(0, base + noise)));
            }
    return m;
}

TEST(EncoderIdentity, StreamsAreThoseOfTheFirstEncoder) {
    struct Case {
        int bytesPerPixel;
        long sampling, quality, channelSeq;
        int width, height;
        uint64_t hash;
    } cases[] = {
        {1, 0, 85, 0, 1001, 333, 0x638e7d35d7e88157ull},
        {1, 0, 20, 0, 17, 9, 0x60d015b7a4233d27ull},
        {3, 0, 85, 1, 1001, 333, 0xb06b95b6fdc35480ull},
        {3, 16, 85, 1, 1001, 333, 0xb43f1b722a639a3ull},
        {3, 32, 85, 1, 1001, 333, 0x93eb122e5748a01cull},
        {3, 48, 85, 1, 1001, 333, 0xdaa16cd89fdd1b82ull},
        {3, 48, 100, 3, 999, 335, 0x88336bd91055ccdbull},
        {3, 0, 50, 3, 257, 129, 0xb6a8896ffef64710ull},
        {3, 48, 75, 4, 255, 127, 0xff97da8a1d7f652aull},
        {3, 0, 75, 0, 129, 65, 0x5c437e087a63b2b0ull},
        {4, 48, 85, 2, 333, 101, 0xb6b79b3bd023b0e2ull},
        {4, 0, 85, 5, 131, 67, 0x93eca08135a6a470ull},
        {3, 48, 85, 1, 1, 1, 0xb9c376853e2b3484ull},
        {3, 32, 85, 3, 23, 17, 0xbd8ca83dcd71c3aull},
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        const cv::Mat page = Pixels(c.width, c.height, c.bytesPerPixel, seed++);
        const auto enc = encoder_test::Encode(page, c.sampling, c.quality, c.channelSeq);
        const std::string what = std::to_string(c.bytesPerPixel) + " bytes, sampling " + std::to_string(c.sampling) +
                                 ", quality " + std::to_string(c.quality) + ", sequence " +
                                 std::to_string(c.channelSeq) + ", " + std::to_string(c.width) + " x " +
                                 std::to_string(c.height);
        ASSERT_EQ(enc.rc, 1) << what;
        EXPECT_EQ(Fnv1a(enc.stream), c.hash) << what << std::hex << ": 0x" << Fnv1a(enc.stream);
    }
}

}  // namespace
