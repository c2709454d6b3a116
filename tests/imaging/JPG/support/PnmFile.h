// Binary PGM/PPM files for the command-line JPEG tools (cjpeg, djpeg), read
// and written without an image-file library so that the tests build wherever
// OpenCV's core and imgproc modules do.
#pragma once
#include <string>
#include <opencv2/core.hpp>

namespace jpgtest {

// Writes an 8-bit gray (P5) or RGB (P6) image.
void WritePnm(const std::string& path, const cv::Mat& image);
// Reads a P5 or P6 file with maxval 255 as gray or RGB, converting when the
// file holds the other kind; throws on any other file.
cv::Mat ReadPnm(const std::string& path, bool colour);

}  // namespace jpgtest
