/* Document-outline detection shared by the frame thread and the capture:
 * a bright sheet on a darker desk. */
#ifndef VEXO_CAMERA_DOCUMENTOUTLINE_H
#define VEXO_CAMERA_DOCUMENTOUTLINE_H

#include <opencv2/core.hpp>
#include <vector>

namespace vexo_camera {

/* Grey, binary threshold at 80, 3 x 3 Gaussian blur, erode and dilate three
 * times, contours in two levels; the polygon (epsilon 0.5, closed) of the
 * largest contour by area, the first of equal ones. Empty when the image is
 * empty or holds no contour. Accepts 1, 3 or 4 channels (blue, green, red). */
std::vector<cv::Point> LargestOutline(const cv::Mat& image);

/* cv::minAreaRect with its angle brought into [-90, 0), the convention the
 * straightening and the series-capture rule are written for (newer OpenCV
 * reports (0, 90]). The rectangle itself is the same. */
cv::RotatedRect MinAreaRectLegacy(const std::vector<cv::Point>& points);

enum class Detection { None, TooSmall, Found };

/* The document in a full-size frame: the frame is reduced by 2 (by 8 when
 * the first reduction is still larger than 2591 x 1943), the largest outline
 * is brought back to full size and its minimum-area rectangle taken. An
 * outline narrower or lower than a tenth of the frame is too small. When
 * found, *box is the rectangle's upright bounding box moved and cut to lie in
 * the frame (width and height not grown). *rect is set unless nothing was
 * found. */
Detection DetectDocument(const cv::Mat& full, cv::RotatedRect* rect, cv::Rect* box);

}  // namespace vexo_camera

#endif
