/* Helpers of the strip coder and front tests: a clean image-id pool, the
 * front's encoder and decoder into vectors and matrices, and the command
 * line tools (djpeg, exiftool) as independent checks. */
#ifndef FRONT_SUPPORT_H
#define FRONT_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace fronttest {

using Bytes = std::vector<uint8_t>;

/* Every test starts and ends with all 64 image ids free; TearDown also
 * checks that the test left none in use. */
class CleanIds : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
int IdsInUse();

struct Encoded {
    long result = 0;
    long status = 0;
    Bytes stream;
};
/* jpgEncoder into a buffer it allocates; image is gray, 3- or 4-byte. */
Encoded EncodeFront(const cv::Mat& image, long quality, long channelSeq = 1, long compactMode = 0);

struct Decoded {
    long result = 0;
    long status = 0;
    long bits = 0, width = 0, height = 0, bytesPerLine = 0, xRes = 0, yRes = 0;
    uint8_t idAfter = 0;
    cv::Mat image; /* the decoded lines, bits / 8 channels */
};
/* jpgDecoder over the whole stream, stripLines at a time (0: one call). */
Decoded DecodeFront(const Bytes& jpeg, long channelSeq, long stripLines = 0);

/* djpeg to RGB (colour) or gray, with extra command-line options and
 * environment assignments (e.g. "JSIMD_FORCENONE=1"). */
cv::Mat Djpeg(const Bytes& jpeg, bool colour, const std::string& options = "", const std::string& environment = "");
/* exiftool -s3 of one tag ("Software"), trailing newline removed. */
std::string ExiftoolTag(const Bytes& jpeg, const std::string& tag);
/* exiftool with the given arguments on a copy of the stream; the result. */
Bytes ExiftoolWrite(const Bytes& jpeg, const std::string& args);

/* The stream with the density of its leading JFIF APP0 set (unit 1: dpi). */
Bytes WithDensity(Bytes jpeg, int unit, int x, int y);

/* Offsets of the 0xFF of every header marker (SOI up to SOS) with its code. */
std::vector<std::pair<size_t, uint8_t>> HeaderMarkers(const Bytes& jpeg);

}  // namespace fronttest

#endif
