/* The detector's box geometry: the rectangle around a contour, the mean
 * probability inside it and the outward growth of a box. */
#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <polyclipping/clipper.hpp>

#include "OcrUtils.h"

// Compares x alone; the stable sort keeps corners with equal x in the order boxPoints gave them.
bool cvPointCompare(const cv::Point& a, const cv::Point& b) { return a.x < b.x; }

// Returns the corners clockwise as seen in the image, from the top left. Both output lengths come
// from the rectangle before its corners are truncated to whole pixels.
std::vector<cv::Point> getMinBoxes(const std::vector<cv::Point>& inVec, float& minSideLen, float& allEdgeSize) {
    const cv::RotatedRect textRect = cv::minAreaRect(inVec);
    cv::Mat boxPoints2f;
    cv::boxPoints(textRect, boxPoints2f);
    std::vector<cv::Point> tmpVec;
    for (int i = 0; i < 4; ++i)
        tmpVec.emplace_back(int(boxPoints2f.at<float>(i, 0)), int(boxPoints2f.at<float>(i, 1)));
    std::stable_sort(tmpVec.begin(), tmpVec.end(), cvPointCompare);

    // After sorting, the first two corners are the left side and the last two the right; within
    // each pair the smaller y is the top. For (10,40), (12,5), (88,43), (90,8) the result is
    // (12,5), (90,8), (88,43), (10,40).
    const bool leftDown = tmpVec[1].y > tmpVec[0].y;
    const cv::Point topLeft = leftDown ? tmpVec[0] : tmpVec[1];
    const cv::Point bottomLeft = leftDown ? tmpVec[1] : tmpVec[0];
    const bool rightDown = tmpVec[3].y > tmpVec[2].y;
    const cv::Point topRight = rightDown ? tmpVec[2] : tmpVec[3];
    const cv::Point bottomRight = rightDown ? tmpVec[3] : tmpVec[2];

    minSideLen = std::min(textRect.size.width, textRect.size.height);
    allEdgeSize = 2.f * (textRect.size.width + textRect.size.height);
    return {topLeft, topRight, bottomRight, bottomLeft};
}

float boxScoreFast(const cv::Mat& inMat, const std::vector<cv::Point>& inBox) {
    const int width = inMat.cols, height = inMat.rows;
    int maxX = -1, maxY = -1, minX = 1000000, minY = 1000000;
    for (const cv::Point& p : inBox) {
        maxX = std::max(maxX, p.x);
        minX = std::min(minX, p.x);
        maxY = std::max(maxY, p.y);
        minY = std::min(minY, p.y);
    }
    // Clamping keeps the region inside the map, because cropping a cv::Mat beyond its edges
    // throws.
    maxX = std::min(std::max(maxX, 0), width - 1);
    minX = std::max(std::min(minX, width - 1), 0);
    maxY = std::min(std::max(maxY, 0), height - 1);
    minY = std::max(std::min(minY, height - 1), 0);

    std::vector<cv::Point> moved = inBox;
    // The mask covers only the bounding rectangle, so the polygon is shifted to the mask's own
    // origin.
    for (cv::Point& p : moved) p -= cv::Point(minX, minY);
    cv::Mat maskMat = cv::Mat::zeros(maxY - minY + 1, maxX - minX + 1, CV_8UC1);
    const cv::Point* polygon = moved.data();
    const int count = int(moved.size());
    cv::fillPoly(maskMat, &polygon, &count, 1, cv::Scalar(1), 1);
    // The second corner of a cv::Rect is exclusive, hence the + 1: columns 10 to 19 give a width
    // of 10, the same as the mask's.
    const cv::Mat region = inMat(cv::Rect(cv::Point(minX, minY), cv::Point(maxX + 1, maxY + 1)));
    return float(cv::mean(region, maskMat)[0]);
}

std::vector<cv::Point> unClip(const std::vector<cv::Point>& inBox, float perimeter, float unClipRatio) {
    ClipperLib::Path poly;
    for (const cv::Point& p : inBox) poly.emplace_back(p.x, p.y);
    // A box of 100 by 20 has area 2000 and perimeter 240, so a ratio of 2 moves its edges out by
    // about 16.7 pixels. Area is signed: the corner order of getMinBoxes makes it positive, and
    // the reverse order would shrink the box.
    const double distance = ClipperLib::Area(poly) * unClipRatio / perimeter;

    ClipperLib::ClipperOffset offset(2.0, 0.25);
    offset.AddPath(poly, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths polys;
    offset.Execute(polys, distance);

    // Round joins produce many points along the corners; the caller reduces them to four with
    // getMinBoxes. The list is empty when the offset leaves no polygon.
    std::vector<cv::Point> out;
    for (const ClipperLib::Path& path : polys)
        for (const ClipperLib::IntPoint& p : path) out.emplace_back(int(p.X), int(p.Y));
    return out;
}
