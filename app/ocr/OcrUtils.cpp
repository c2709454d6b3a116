/*
 * Supplies the image arithmetic around the recognition networks. The scale functions choose the
 * detector's input size and record one ratio per axis, which relates detector pixels to page
 * pixels. getRotateCropImage then cuts a found line out of the page and straightens it, and
 * adjustTargetImg fits a line into a frame of fixed size without distorting it. The remaining
 * functions draw boxes, read the clock, build file names and log; nothing here keeps state between
 * calls.
 */
#include "OcrUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// A side that is not a multiple of 32 goes down to one (at least 32);
// `extraSteps` more multiples lower for the fixed-factor variant.
int roundDown32(int side, int extraSteps) {
    // A side that already fits is returned before extraSteps is looked at: with extraSteps 1, 96
    // stays 96 while 100 becomes (3 - 1) * 32 = 64. The max catches small sides: 20 / 32 is 0, so
    // 20 becomes 32.
    if (side % 32 == 0) return side;
    return std::max(32, (side / 32 - extraSteps) * 32);
}

ScaleParam scaleFrom(const cv::Mat& src, int dstWidth, int dstHeight) {
    ScaleParam s{src.cols, src.rows, dstWidth, dstHeight, 0.f, 0.f};
    // The ratios come from the rounded sizes, so the two axes usually differ slightly and a
    // coordinate must be converted with the ratio of its own axis.
    s.ratioWidth = float(dstWidth) / float(src.cols);
    s.ratioHeight = float(dstHeight) / float(src.rows);
    return s;
}

}  // namespace

// A 1000 x 500 page with targetSize 500 has ratio 0.5, giving 500 x 250, rounded down to 480 x
// 224; ratioWidth is then 0.48 and ratioHeight 0.448.
ScaleParam getScaleParam(const cv::Mat& src, int targetSize) {
    const int srcWidth = src.cols, srcHeight = src.rows;
    const float ratio = srcWidth > srcHeight ? float(targetSize) / float(srcWidth)
                                             : float(targetSize) / float(srcHeight);
    const int dstWidth = int(float(srcWidth) * ratio);
    const int dstHeight = int(float(srcHeight) * ratio);
    return scaleFrom(src, roundDown32(dstWidth, 0), roundDown32(dstHeight, 0));
}

// A 1000 x 640 page at scale 0.5 gives 500 x 320: 500 drops to (15 - 1) * 32 = 448, but 320 is a
// multiple of 32 and stays.
ScaleParam getScaleParam(const cv::Mat& src, float scale) {
    const int dstWidth = int(float(src.cols) * scale);
    const int dstHeight = int(float(src.rows) * scale);
    return scaleFrom(src, roundDown32(dstWidth, 1), roundDown32(dstHeight, 1));
}

cv::Mat getRotateCropImage(const cv::Mat& src, std::vector<cv::Point> box) {
    cv::Mat image = src.clone();
    std::vector<cv::Point> points = box;
    int left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (const cv::Point& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const cv::Rect region(left, top, right - left, bottom - top);
    // The intersection equals region only if region lies wholly within the image. A box reaching
    // outside gives an empty image too, so callers must expect one.
    if (region.width <= 0 || region.height <= 0 || (region & cv::Rect(0, 0, image.cols, image.rows)) != region)
        return cv::Mat();
    cv::Mat imgCrop = image(region).clone();
    // The corners move into the crop's coordinates, because the warp below reads imgCrop and not
    // the page.
    for (cv::Point& p : points) p -= cv::Point(left, top);

    auto distance = [](const cv::Point& a, const cv::Point& b) {
        const double dx = a.x - b.x, dy = a.y - b.y;
        return int(std::sqrt(dx * dx + dy * dy));
    };
    // The output size is taken from the top and left edges alone, cut to whole pixels; a slanted
    // box thus gets its true side lengths, not those of its bounding rectangle.
    const int imgCropWidth = distance(points[0], points[1]);
    const int imgCropHeight = distance(points[0], points[3]);
    if (imgCropWidth <= 0 || imgCropHeight <= 0) return cv::Mat();

    // Both arrays must list the corners in the same order, since the transform pairs them by
    // index.
    const cv::Point2f from[4] = {points[0], points[1], points[2], points[3]};
    const cv::Point2f to[4] = {{0.f, 0.f},
                               {float(imgCropWidth), 0.f},
                               {float(imgCropWidth), float(imgCropHeight)},
                               {0.f, float(imgCropHeight)}};
    const cv::Mat M = cv::getPerspectiveTransform(from, to);
    cv::Mat partImg;
    cv::warpPerspective(imgCrop, partImg, M, cv::Size(imgCropWidth, imgCropHeight), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT);
    // A piece 40 wide and 60 high just reaches the limit (60 >= 40 * 1.5) and becomes 60 x 40.
    // Transposing and then flipping top to bottom makes the counter-clockwise quarter turn.
    if (double(float(partImg.rows)) >= double(partImg.cols) * 1.5) {
        cv::Mat turned;
        cv::transpose(partImg, turned);
        cv::flip(turned, turned, 0);
        return turned;
    }
    return partImg;
}

// With a 192 x 48 frame, a 100 x 96 line shrinks to 50 x 48 and leaves 142 white columns on its
// right; a 500 x 96 line shrinks to 250 x 48 and loses its last 58 columns.
cv::Mat adjustTargetImg(const cv::Mat& src, int dstWidth, int dstHeight) {
    const float scale = float(dstHeight) / float(src.rows);
    const int angleWidth = int(float(src.cols) * scale);
    cv::Mat srcResize;
    cv::resize(src, srcResize, cv::Size(angleWidth, dstHeight), 0, 0, cv::INTER_LINEAR);
    cv::Mat srcFit(dstHeight, dstWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    if (angleWidth < dstWidth)
        srcResize.copyTo(srcFit(cv::Rect(0, 0, angleWidth, dstHeight)));
    else
        srcResize(cv::Rect(0, 0, dstWidth, dstHeight)).copyTo(srcFit);
    return srcFit;
}

// Flipping about both axes keeps size and type, so the pixels are rewritten in their own buffer
// and the caller's image turns as well.
cv::Mat matRotateClockWise180(cv::Mat src) {
    cv::flip(src, src, 0);
    cv::flip(src, src, 1);
    return src;
}

// The transpose of a non-square image needs a new buffer, which only the local src refers to, so
// the turned picture has to be taken from the return value.
cv::Mat matRotateClockWise90(cv::Mat src) {
    cv::transpose(src, src);
    cv::flip(src, src, 1);
    return src;
}

std::vector<cv::Point2f> getBox(const cv::RotatedRect& rect) {
    cv::Point2f corners[4];
    rect.points(corners);
    return {corners, corners + 4};
}

std::vector<int> getAngleIndexes(const std::vector<Angle>& angles) {
    std::vector<int> indexes;
    indexes.reserve(angles.size());
    for (const Angle& a : angles) indexes.push_back(a.index);
    return indexes;
}

// Grows with the shorter side and is at least 2: a 3000 x 2000 page gives 2000 / 1000 + 2 = 4.
int getThickness(const cv::Mat& boxImg) { return std::min(boxImg.cols, boxImg.rows) / 1000 + 2; }

// Needs four corners in box; the modulo joins the last one back to the first. The colour is blue
// in BGR order.
void drawTextBox(cv::Mat& boxImg, const std::vector<cv::Point>& box, int thickness) {
    const cv::Scalar color(255, 0, 0);
    for (int i = 0; i < 4; ++i) cv::line(boxImg, box[i], box[(i + 1) % 4], color, thickness, 8, 0);
}

void drawTextBox(cv::Mat& boxImg, const cv::RotatedRect& rect, int thickness) {
    cv::Point2f corners[4];
    rect.points(corners);
    for (int i = 0; i < 4; ++i)
        cv::line(boxImg, cv::Point(cvRound(corners[i].x), cvRound(corners[i].y)),
                 cv::Point(cvRound(corners[(i + 1) % 4].x), cvRound(corners[(i + 1) % 4].y)),
                 cv::Scalar(0, 0, 255), thickness, 8, 0);
}

void drawTextBoxes(cv::Mat& boxImg, const std::vector<TextBox>& textBoxes, int thickness) {
    for (const TextBox& box : textBoxes) drawTextBox(boxImg, box.boxPoint, thickness);
}

// Ticks divided by ticks per second, times 1000. The starting point is arbitrary, so only
// differences between two calls mean anything.
double getCurrentTime() { return double(cv::getTickCount()) / cv::getTickFrequency() * 1000.0; }

std::wstring strToWstr(const std::string& str) {
    std::wstring out;
    out.reserve(str.size());
    for (char c : str) out.push_back(wchar_t(c));
    return out;
}

void saveImg(const cv::Mat& img, const char* imgPath) { cv::imwrite(imgPath, img); }

std::string getSrcImgFilePath(const char* path, const char* imgName) { return std::string(path) + imgName; }

std::string getResultTxtFilePath(const char* path, const char* imgName) {
    return std::string(path) + imgName + "-result.txt";
}

// The image's own extension stays inside the name: "a.png" gives "a.png-result.jpg". The final
// extension is what makes imwrite choose JPEG.
std::string getResultImgFilePath(const char* path, const char* imgName) {
    return std::string(path) + imgName + "-result.jpg";
}

std::string getDebugImgFilePath(const char* path, const char* imgName, int i, const char* tag) {
    return std::string(path) + imgName + tag + std::to_string(i) + ".jpg";
}

void printGpuInfo() {}

void debugLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}
