/* Helpers of the encoder tests: photograph-like test pages, encoding into a
 * byte vector, decoding through TurboJPEG, header segment parsing and bit
 * strings of coded data. */
#ifndef ENCODER_TEST_SUPPORT_H
#define ENCODER_TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "JPG/JPGJfif.h"

namespace encoder_test {

/* Blurred noise over gradients, with hard edges and text-like marks.
 * channels 1 (gray) or 3 (RGB order). */
cv::Mat Page(int width, int height, int channels, uint64_t seed = 1);

/* RGB page rearranged into the pixel layout of channel-sequence code `seq`
 * with 3 or 4 bytes per pixel; the fourth byte holds 0x5A. */
cv::Mat ToLayout(const cv::Mat& rgb, int seq, int bytesPerPixel);

struct Encoded {
    int rc = 0;
    std::vector<uint8_t> stream;
};

/* jpgEncoderEncodeImage on a continuous image. */
Encoded Encode(const cv::Mat& image, long sampling, long quality, long channelSeq, long xRes = 300,
               long yRes = 300);

/* Decodes with warnings treated as errors; false and the message on failure.
 * pixelFormat is a TJPF value. */
bool TurboDecode(const std::vector<uint8_t>& stream, int pixelFormat, cv::Mat* out, std::string* error);

double Psnr(const cv::Mat& a, const cv::Mat& b);

struct Segment {
    uint8_t marker;
    size_t offset;             /* position of the 0xFF */
    std::vector<uint8_t> body; /* bytes after the length field */
};
/* Marker segments from SOI up to and including SOS. */
std::vector<Segment> HeaderSegments(const std::vector<uint8_t>& stream);
/* Offset of the entropy-coded data (after the SOS segment). */
size_t DataOffset(const std::vector<uint8_t>& stream);

/* The coded bits from (fromPos, fromBit) up to (pos, bitPos) as '0'/'1'. */
std::string Bits(const uint8_t* data, uint32_t fromPos, int fromBit, uint32_t pos, int bitPos);
/* The code of `symbol` in a built Huffman table as '0'/'1'. */
std::string Code(const imva::JPGHuffTb& table, int symbol);

/* A record set up for encoding (jpgEncoderSetUp) that frees itself. */
struct Record {
    imva::JFIFINFO info{};
    Record();
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
};

}  // namespace encoder_test

#endif
