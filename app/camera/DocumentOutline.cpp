/*
 * Finds a bright sheet on a reduced copy of the frame and reports it in full-size pixels.
 * DetectDocument shrinks the frame, lets LargestOutline pick the polygon, scales its points back
 * up and passes them to MinAreaRectLegacy. No state is kept between calls.
 */
#include "DocumentOutline.h"

#include <opencv2/imgproc.hpp>
#include <algorithm>
#include <utility>

namespace vexo_camera {

std::vector<cv::Point> LargestOutline(const cv::Mat& image) {
    // The threshold of 80 assumes a 0 to 255 scale, so deeper images are refused.
    if (image.empty() || image.depth() != CV_8U) return {};
    cv::Mat gray;
    if (image.channels() == 1) gray = image;
    else if (image.channels() == 3 || image.channels() == 4) cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
    else return {};
    cv::Mat mask;
    cv::threshold(gray, mask, 80, 255, cv::THRESH_BINARY);
    cv::GaussianBlur(mask, mask, cv::Size(3, 3), 0);
    // Three rounds with the default 3 x 3 kernel remove bright specks narrower than 7 pixels; the
    // dilation gives the survivors their size back.
    cv::erode(mask, mask, cv::Mat(), cv::Point(-1, -1), 3);
    cv::dilate(mask, mask, cv::Mat(), cv::Point(-1, -1), 3);

    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(mask, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    if (contours.empty()) return {};
    size_t largest = 0;
    double largestArea = cv::contourArea(contours[0]);
    for (size_t i = 1; i < contours.size(); ++i) {
        const double area = cv::contourArea(contours[i]);
        if (area > largestArea) {
            largestArea = area;
            largest = i;
        }
    }
    std::vector<cv::Point> polygon;
    cv::approxPolyDP(contours[largest], polygon, 0.5, true);
    return polygon;
}

cv::RotatedRect MinAreaRectLegacy(const std::vector<cv::Point>& points) {
    cv::RotatedRect r = cv::minAreaRect(points);
    // A quarter turn with the sides swapped is the same rectangle: 200 x 100 at 30 degrees becomes
    // 100 x 200 at -60.
    while (r.angle >= 0.f) {
        r.angle -= 90.f;
        std::swap(r.size.width, r.size.height);
    }
    while (r.angle < -90.f) {
        r.angle += 90.f;
        std::swap(r.size.width, r.size.height);
    }
    return r;
}

Detection DetectDocument(const cv::Mat& full, cv::RotatedRect* rect, cv::Rect* box) {
    if (full.empty()) return Detection::None;
    cv::Mat work;
    cv::pyrDown(full, work);
    int factor = 2;
    // A 5200 x 3900 frame halves to 2600 x 1950 and goes on to 650 x 488, factor 8.
    if (work.cols > 2591 && work.rows > 1943) {
        cv::pyrDown(work, work);
        cv::pyrDown(work, work);
        factor = 8;
    }
    std::vector<cv::Point> outline = LargestOutline(work);
    if (outline.empty()) return Detection::None;
    for (cv::Point& p : outline) p *= factor;
    *rect = MinAreaRectLegacy(outline);
    if (full.cols * 0.1 > rect->size.width || full.rows * 0.1 > rect->size.height) return Detection::TooSmall;
    cv::Rect b = rect->boundingRect();
    // The caller cuts the frame with this box, and OpenCV throws on a region outside the image.
    b.x = std::max(b.x, 0);
    b.y = std::max(b.y, 0);
    if (b.x + b.width > full.cols) b.width = full.cols - b.x;
    if (b.y + b.height > full.rows) b.height = full.rows - b.y;
    if (b.width <= 0 || b.height <= 0) return Detection::TooSmall;
    *box = b;
    return Detection::Found;
}

}  // namespace vexo_camera
