/*
 * Writes and reads binary PGM and PPM images as a short text header followed by raw samples. Both
 * directions handle 8-bit data only and report failure by throwing, so a caller never gets a
 * partly read image.
 */
#include "PnmFile.h"

#include <fstream>
#include <stdexcept>
#include <opencv2/imgproc.hpp>

namespace jpgtest {

void WritePnm(const std::string& path, const cv::Mat& image) {
    const bool colour = image.channels() == 3;
    if (image.depth() != CV_8U || (image.channels() != 1 && !colour)) throw std::runtime_error("WritePnm: not 8-bit gray or RGB");
    std::ofstream out(path, std::ios::binary);
    out << (colour ? "P6" : "P5") << "\n" << image.cols << " " << image.rows << "\n255\n";
    // Rows go out one at a time because a cv::Mat may have padding between them.
    const size_t rowBytes = size_t(image.cols) * size_t(image.channels());
    for (int y = 0; y < image.rows; ++y) out.write(reinterpret_cast<const char*>(image.ptr(y)), std::streamsize(rowBytes));
    // Stream errors stick, so this one check also covers a failed open.
    if (!out) throw std::runtime_error("WritePnm: cannot write " + path);
}

cv::Mat ReadPnm(const std::string& path, bool colour) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    // Skipping more white space here would swallow samples whose value is 10 or 32.
    in.get();  // the one white-space byte before the samples
    if (!in || (magic != "P5" && magic != "P6") || maxval != 255 || width <= 0 || height <= 0)
        throw std::runtime_error("ReadPnm: not an 8-bit binary PGM/PPM: " + path);
    cv::Mat image(height, width, magic == "P6" ? CV_8UC3 : CV_8UC1);
    // A newly created Mat has no row gaps, so one read fills it.
    in.read(reinterpret_cast<char*>(image.data), std::streamsize(image.total() * image.elemSize()));
    if (!in) throw std::runtime_error("ReadPnm: short file " + path);
    if (colour && image.channels() == 1) cv::cvtColor(image, image, cv::COLOR_GRAY2RGB);
    if (!colour && image.channels() == 3) cv::cvtColor(image, image, cv::COLOR_RGB2GRAY);
    return image;
}

}  // namespace jpgtest
