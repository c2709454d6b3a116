/* The encoder's MCU rows coded in bands over threads against the encoder as
 * it was before, byte for byte: photograph-like and random pages, gray and
 * every sampling, 3- and 4-byte pixels, odd widths and heights, padded rows,
 * whole images and strips, on 1, 3 and 8 threads. */
#include <gtest/gtest.h>
#include <omp.h>
#include <opencv2/core.hpp>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "EncoderTestSupport.h"
#include "JPG/JPGEncoder.h"
#include "JPG/JPGJfif.h"
#include "reference/JPGEncoderReference.h"

namespace {

// Runs the same page through a reference encoder and the current one and demands identical streams
// for each thread count. Encode is a template over the three entry points, so both encoders take
// exactly the same path, either through the whole-image call or through set-up, strips and
// assembly. Its result holds the return code and, on success, a copy of the stream.
struct Stream {
    int rc;
    std::vector<uint8_t> bytes;
};

/* A page with `pad` spare bytes at the end of each row. */
cv::Mat Padded(const cv::Mat& page, int pad) {
    // The width is in bytes, not pixels: a random 3-channel page of 1013 pixels has rows of 3039
    // bytes, and 7 spare ones make a step of 3046. The 0xA5 fill would change the stream if an
    // encoder took padding for pixels.
    cv::Mat wide(page.rows, int(page.step) + pad, CV_8UC1, cv::Scalar(0xA5));
    for (int y = 0; y < page.rows; ++y) std::memcpy(wide.ptr(y), page.ptr(y), page.step);
    return wide;
}

cv::Mat Random(int width, int height, int channels, uint32_t seed) {
    std::mt19937 rng(seed);
    cv::Mat m(height, width, CV_8UC(channels));
    // Filled row by row through ptr, one generator call a byte, so a seed gives the same page on
    // each run.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * channels; ++x) m.ptr(y)[x] = uint8_t(rng());
    return m;
}

/* Whole image: jpgEncoderEncodeImage; strips: set-up, strips of `strip`
 * lines, stream assembly. */
template <class SetUp, class Write, class Whole>
Stream Encode(SetUp setUp, Write write, Whole whole, const cv::Mat& rows, int width, int bpp, long sampling,
              long quality, long seq, int strip) {
    imva::JFIFINFO info{};
    imva::jpgResetJpeg(&info);
    Stream s{0, {}};
    if (strip == 0) {
        s.rc = whole(&info, rows.data, sampling, quality, bpp * 8, seq, width, rows.rows, long(rows.step), 300, 300);
    } else {
        s.rc = setUp(&info, 0, sampling, quality, bpp * 8, seq, width, rows.rows, 300, 300);
        // The last strip takes what is left: 2100 lines in strips of 640 give three full ones and
        // one of 180. An error ends the loop and its code is kept.
        for (int y = 0; s.rc == 1 && y < rows.rows; y += strip)
            s.rc = write(&info, rows.ptr(y), y, std::min(strip, rows.rows - y), long(rows.step));
        // Assembly needs all lines written. In strip mode this function serves both encoders, so
        // differences there come from the set-up and the coded lines.
        if (s.rc == 1) s.rc = imva::jpgWriteJFIFInfo(&info);
    }
    // The bytes are copied out before the reset, as they are reached through the info.
    if (s.rc == 1) s.bytes.assign(info.pJFIF, info.pJFIF + info.nJFIFSize);
    imva::jpgResetJpeg(&info);
    return s;
}

TEST(EncoderBandsEquality, StreamsMatchTheEncoderBeforeBands) {
    struct Case {
        const char* page;
        int channels, width, height, pad, strip;
        // The page of 16 lines has at most two MCU rows, fewer than the 3 or 8 threads.
        long sampling, quality, seq;
    } cases[] = {
        {"photo", 3, 1001, 613, 0, 0, 48, 75, 1},
        {"photo", 3, 1001, 613, 0, 0, 0, 85, 1},
        {"photo", 3, 999, 617, 5, 0, 16, 50, 3},
        {"photo", 3, 1003, 611, 0, 0, 32, 95, 0},
        {"photo", 1, 1201, 501, 3, 0, 0, 75, 0},
        {"photo", 4, 803, 771, 4, 0, 48, 85, 2},
        {"photo", 4, 800, 768, 0, 0, 0, 30, 5},
        {"random", 3, 1024, 640, 0, 0, 48, 100, 1},
        {"random", 3, 1013, 597, 7, 0, 0, 90, 4},
        {"random", 1, 1301, 449, 0, 0, 0, 100, 0},
        {"photo", 3, 1001, 2100, 9, 640, 48, 75, 1},
        {"photo", 1, 1501, 1600, 0, 1024, 0, 80, 0},
        {"photo", 3, 2480, 16, 0, 0, 48, 75, 1},
        {"photo", 3, 160, 3509, 0, 0, 0, 75, 1},
    };
    const int threads = omp_get_max_threads();
    uint32_t seed = 53;
    for (const Case& c : cases) {
        const bool photo = std::string(c.page) == "photo";
        cv::Mat page = photo ? encoder_test::Page(c.width, c.height, c.channels == 1 ? 1 : 3, seed)
                             : Random(c.width, c.height, c.channels == 1 ? 1 : 3, seed);
        // Each case gets content of its own.
        ++seed;
        if (c.channels == 4) page = encoder_test::ToLayout(page, int(c.seq), 4);
        const cv::Mat rows = c.pad ? Padded(page, c.pad) : page;
        const Stream want = Encode(imva::jpgencoder_reference::jpgEncoderSetUp,
                                   imva::jpgencoder_reference::jpgEncoderWriteLines,
                                   imva::jpgencoder_reference::jpgEncoderEncodeImage, rows, c.width, c.channels,
                                   c.sampling, c.quality, c.seq, c.strip);
        // The reference must have succeeded, or two equal failures would pass as a match.
        ASSERT_EQ(want.rc, 1);
        for (int t : {1, 3, 8}) {
            omp_set_num_threads(t);
            const Stream got = Encode(imva::jpgEncoderSetUp, imva::jpgEncoderWriteLines, imva::jpgEncoderEncodeImage,
                                      rows, c.width, c.channels, c.sampling, c.quality, c.seq, c.strip);
            const std::string what = std::string(c.page) + " " + std::to_string(c.channels) + " x " +
                                     std::to_string(c.width) + " x " + std::to_string(c.height) + " sampling " +
                                     std::to_string(c.sampling) + " strip " + std::to_string(c.strip) + " threads " +
                                     std::to_string(t);
            // Code and size come first, so that a failure says more than that the bytes differ.
            ASSERT_EQ(got.rc, want.rc) << what;
            ASSERT_EQ(got.bytes.size(), want.bytes.size()) << what;
            ASSERT_TRUE(got.bytes == want.bytes) << what;
        }
    }
    omp_set_num_threads(threads);
}

}  // namespace
