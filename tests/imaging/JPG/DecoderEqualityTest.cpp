/* The decoder against a copy of itself from before its colour conversion,
 * inverse DCT and Huffman decoding were vectorised, byte for byte: photo-
 * like, synthetic and random pictures, gray and every sampling, odd sizes,
 * restart intervals, every pixel layout, padded rows, whole images and
 * strips, damaged data, on 1 and 8 threads. */
#include <gtest/gtest.h>
#include <omp.h>
#include <opencv2/core.hpp>

#include <cstring>
#include <random>
#include <string>

#include "DecoderSupport.h"
#include "JPG/JPGDecoder.h"
#include "JPG/JPGReader.h"
#include "reference/JPGDecoderReference.h"

namespace {

using jpgtest::Bytes;

// Holds the status of the last stage that ran; rows stays empty when header reading or the
// reference table build fails, so only a run that got as far as decoding has pixels to compare.
struct Decoded {
    int rc = 0;
    cv::Mat rows;
};

/* jpgDecodeRows over the whole picture, `strip` lines a call (0: one call),
 * into rows of `pad` spare bytes filled beforehand with 0xA5, by the
 * current decoder or the reference copy. */
Decoded Decode(const Bytes& jpeg, int bpp, int seq, int strip, int pad, bool reference) {
    imva::JFIFINFO info;
    // The struct has no defined contents until it is zeroed, so this must come before the reset
    // reads or writes it.
    memset(&info, 0, sizeof info);
    imva::jpgResetJpeg(&info);
    Decoded d;
    d.rc = imva::jpgReadJFIFInfo(&info, jpeg.data(), static_cast<uint32_t>(jpeg.size()), 0);
    // Both decoders start from the same jpgReadJFIFInfo result, so header parsing is not under
    // comparison. The reference then needs its own tables built into info before its first row
    // call.
    if (d.rc >= 1 && reference) d.rc = imva::jpgdecoder_reference::jpgBuildDecoderTables(&info);
    if (d.rc >= 1) {
        info.nBufBytesPerPixel = bpp;
        info.nBufChannelSeq = seq;
        // Pad widens the row step: 299 pixels at 3 bytes with pad 5 give 902. Since both runs
        // start from the same fill, a byte that only one decoder writes, in the padding or after a
        // failure, normally shows up as a difference.
        d.rows = cv::Mat(info.nHeight, info.nWidth * bpp + pad, CV_8UC1, cv::Scalar(0xA5));
        const int lines = strip > 0 ? strip : info.nHeight;
        // The last call may ask for more lines than remain: height 117 in strips of 16 ends with y
        // = 112 and 5 lines left, so the decoder has to stop at the picture's height itself. A
        // failing strip ends the loop and later rows keep their fill.
        for (int y = 0; y < info.nHeight && d.rc >= 1; y += lines)
            d.rc = reference ? imva::jpgdecoder_reference::jpgDecodeRows(&info, d.rows.ptr(y), long(d.rows.step), y,
                                                                          lines)
                             : imva::jpgDecodeRows(&info, d.rows.ptr(y), long(d.rows.step), y, lines);
    }
    imva::jpgResetJpeg(&info);
    return d;
}

// A fixed seed gives the same picture on every run, as the mt19937 sequence is set by the C++
// standard.
cv::Mat Random(int width, int height, bool colour, uint32_t seed) {
    std::mt19937 rng(seed);
    cv::Mat m(height, width, colour ? CV_8UC3 : CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (size_t x = 0; x < m.step; ++x) m.ptr(y)[x] = uint8_t(rng());
    return m;
}

/* `what` decoded by both on 1 and 8 threads: the same status and bytes. */
void ExpectSame(const Bytes& jpeg, int bpp, int seq, int strip, int pad, const std::string& what) {
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    // The reference runs once, on one thread, and serves as the baseline for both thread counts. A
    // mismatch at 1 thread therefore points to the decoding itself, one at 8 only to the way work
    // is split.
    const Decoded want = Decode(jpeg, bpp, seq, strip, pad, true);
    for (int t : {1, 8}) {
        omp_set_num_threads(t);
        const Decoded got = Decode(jpeg, bpp, seq, strip, pad, false);
        const std::string where = what + " threads " + std::to_string(t);
        EXPECT_EQ(got.rc, want.rc) << where;
        // Sizes have to agree first because cv::norm throws on unequal ones. NORM_INF is the
        // largest difference of any byte, so 0 means full equality, padding included.
        ASSERT_EQ(got.rows.size(), want.rows.size()) << where;
        EXPECT_EQ(cv::norm(got.rows, want.rows, cv::NORM_INF), 0) << where;
    }
    omp_set_num_threads(threads);
}

TEST(DecoderEquality, RowsMatchTheDecoderBeforeVectors) {
    // Many widths leave a partial MCU at the right edge: 1101 at 4:2:0 is 68 MCUs of 16 columns
    // plus 13. Rows with cjpeg arguments ignore subsamp, and their 0 there is a filler.
    struct Case {
        const char* picture;
        int width, height;
        const char* cjpeg; /* cjpeg arguments, or nullptr: TurboJPEG at `subsamp` */
        int subsamp, bpp, seq, strip, pad;
    } cases[] = {
        {"photo", 1101, 77, nullptr, 2 /* 4:2:0 */, 3, 0, 0, 0},
        {"photo", 299, 117, nullptr, 2, 3, 1, 16, 5},
        {"photo", 1103, 61, nullptr, 1 /* 4:2:2 */, 3, 0, 0, 3},
        {"photo", 397, 101, nullptr, 0 /* 4:4:4 */, 3, 0, 8, 0},
        {"photo", 1201, 51, nullptr, 3 /* gray */, 1, 0, 0, 7},
        {"photo", 303, 171, nullptr, 2, 4, 2, 0, 4},
        {"photo", 320, 128, nullptr, 0, 4, 5, 32, 0},
        {"photo", 203, 105, nullptr, 1, 4, 3, 0, 0},
        {"photo", 205, 103, nullptr, 2, 3, 4, 0, 0},
        {"synthetic", 1039, 95, nullptr, 2, 3, 0, 0, 0},
        {"synthetic", 325, 117, nullptr, 0, 4, 1, 16, 2},
        {"random", 1061, 63, nullptr, 2, 3, 0, 0, 0},
        {"random", 313, 97, nullptr, 0, 3, 0, 0, 1},
        {"random", 301, 149, nullptr, 3, 1, 0, 0, 0},
        {"photo", 1113, 109, "-sample 2x2 -restart 1", 0, 3, 0, 0, 0},
        {"photo", 211, 107, "-sample 2x2 -restart 3B", 0, 3, 0, 32, 0},
        {"photo", 207, 101, "-sample 1x2 -restart 2B", 0, 4, 0, 0, 0},
        {"random", 209, 103, "-sample 2x1 -restart 5B", 0, 3, 0, 16, 0},
        {"photo", 201, 99, "-grayscale -restart 1", 0, 1, 0, 0, 0},
        {"photo", 64, 40, "-rgb -quality 90", 0, 3, 3, 0, 0},
        {"photo", 3, 5, nullptr, 2, 3, 0, 0, 0},
        {"photo", 1, 1, nullptr, 3, 1, 0, 0, 0},
        {"photo", 2480, 16, nullptr, 2, 3, 0, 0, 0},
        {"photo", 17, 1509, nullptr, 2, 3, 0, 0, 0},
    };
    int seed = 53;
    for (const Case& c : cases) {
        const std::string picture = c.picture;
        // One byte per pixel selects a single-channel source picture; 3 and 4 both start from a
        // colour one.
        const bool colour = c.bpp > 1;
        const cv::Mat image = picture == "photo"       ? jpgtest::MakePhotoLike(c.width, c.height, colour, seed)
                              : picture == "synthetic" ? jpgtest::MakeSynthetic(c.width, c.height, colour)
                                                       : Random(c.width, c.height, colour, uint32_t(seed));
        // The seed advances for synthetic pictures too, so inserting or removing a case changes
        // the content of the photo and random cases after it.
        ++seed;
        const Bytes jpeg = c.cjpeg ? jpgtest::EncodeCjpeg(image, c.cjpeg) : jpgtest::EncodeTurbo(image, c.subsamp, 85);
        ExpectSame(jpeg, c.bpp, c.seq, c.strip, c.pad,
                   picture + " " + std::to_string(c.width) + " x " + std::to_string(c.height) + " " +
                       (c.cjpeg ? c.cjpeg : "subsamp " + std::to_string(c.subsamp)) + " bpp " +
                       std::to_string(c.bpp) + " seq " + std::to_string(c.seq));
    }
}

/* Cut and corrupted entropy data: the same failure and the same pixels
 * written up to it. */
TEST(DecoderEquality, DamagedStreamsFailAlike) {
    struct Case {
        const char* cjpeg;
        int bpp;
    } cases[] = {{"-sample 2x2", 3}, {"-sample 2x2 -restart 2B", 4}, {"-sample 1x1", 3}, {"-grayscale", 1}};
    // One generator runs through all cases and rounds, so reordering them changes the damage done
    // in the later ones.
    std::mt19937 rng(99);
    for (const Case& c : cases) {
        const Bytes jpeg = jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(203, 131, c.bpp > 1, 7), c.cjpeg);
        // Starts behind the two-byte SOI marker and stops at the first SOS marker, which the
        // offsets below count from.
        size_t sos = 2;
        while (!(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA)) ++sos;
        ExpectSame(Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 6 / 10)), c.bpp, 0, 0, 0,
                   std::string(c.cjpeg) + " cut");
        for (int round = 0; round < 12; ++round) {
            Bytes bad = jpeg;
            // Rounds replace 1 to 4 bytes in turn. Offsets run from sos + 14, just past a
            // three-component scan header, to size - 3, which spares the closing EOI marker. The
            // gray header is 4 bytes shorter, so its first 4 data bytes stay intact.
            for (int n = 0; n <= round % 4; ++n)
                bad[sos + 14 + rng() % (bad.size() - sos - 16)] = uint8_t(rng());
            // Twelve rounds use each seq from 0 to 5 twice, odd rounds in 16-line strips and even
            // ones in a single call. Damage that still decodes passes as well, provided both
            // decoders return the same status and bytes.
            ExpectSame(bad, c.bpp, round % 6, round % 2 ? 16 : 0, 0,
                       std::string(c.cjpeg) + " corrupt " + std::to_string(round));
        }
    }
}

}  // namespace
