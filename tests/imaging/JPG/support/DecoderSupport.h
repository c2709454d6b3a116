/* Test images, reference encodes and decodes (TurboJPEG, cjpeg) and a whole-
 * image decode through the codec's reader and decoder. */
#ifndef DECODER_SUPPORT_H
#define DECODER_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace jpgtest {

using Bytes = std::vector<uint8_t>;

/* Photographic-like content: noise blurred at several scales, gradients,
 * sharp edges and text-like marks. CV_8UC3 (RGB order) or CV_8UC1. */
cv::Mat MakePhotoLike(int width, int height, bool colour, int seed);
/* Synthetic content with the hardest chroma edges: saturated colour bars,
 * checkerboards of complementary colours at 1-, 3- and 8-pixel periods and
 * thin lines. CV_8UC3 (RGB order) or CV_8UC1. */
cv::Mat MakeSynthetic(int width, int height, bool colour);

/* TurboJPEG encode; subsamp is a TJSAMP value. */
Bytes EncodeTurbo(const cv::Mat& image, int subsamp, int quality);
/* cjpeg with extra arguments (e.g. "-restart 1 -sample 2x1"); gray images go in as PGM. */
Bytes EncodeCjpeg(const cv::Mat& image, const std::string& args);

/* TurboJPEG decode to RGB or gray with the given TJFLAG_* flags. */
cv::Mat DecodeTurbo(const Bytes& jpeg, bool colour, int flags);

struct OwnDecode {
    int readStatus = 0;
    int decodeStatus = 0;
    cv::Mat image; /* width x height, bytesPerPixel channels */
};
/* jpgReadJFIFInfo and jpgDecodeRows over the whole image, stripLines at a
 * time (0 = in one call). */
OwnDecode DecodeOwn(const Bytes& jpeg, int bytesPerPixel, int channelSeq, int stripLines = 0);

/* Largest absolute sample difference. */
int MaxDiff(const cv::Mat& a, const cv::Mat& b);
/* Mean absolute sample difference. */
double MeanDiff(const cv::Mat& a, const cv::Mat& b);

Bytes ReadBytes(const std::string& path);

}  // namespace jpgtest

#endif
