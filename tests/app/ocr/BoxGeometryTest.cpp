// The detector's box geometry and the boxes of a probability map.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "DbNet.h"
#include "OcrUtils.h"

namespace {

std::vector<cv::Point> Rect(int x, int y, int w, int h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

TEST(BoxGeometry, MinBoxesOrderCornersFromTopLeft) {
    float minSide = 0, edges = 0;
    // Contour points in an arbitrary order.
    const std::vector<cv::Point> box = getMinBoxes({{50, 40}, {10, 20}, {50, 20}, {10, 40}}, minSide, edges);
    EXPECT_EQ(box, Rect(10, 20, 40, 20));
    EXPECT_FLOAT_EQ(minSide, 20.f);
    EXPECT_FLOAT_EQ(edges, 120.f);
    // A tilted rectangle keeps the clockwise order from the top-left.
    const std::vector<cv::Point> tilted = getMinBoxes({{10, 30}, {100, 10}, {104, 28}, {14, 48}}, minSide, edges);
    EXPECT_LT(tilted[0].x, tilted[1].x);
    EXPECT_LT(tilted[1].y, tilted[2].y);
    EXPECT_GT(tilted[2].x, tilted[3].x);
    EXPECT_GT(tilted[3].y, tilted[0].y);
}

TEST(BoxGeometry, UnClipGrowsByAreaTimesRatioOverPerimeter) {
    // A 10 x 10 box: area 100, perimeter 40, ratio 2 -> grown by 5 on every side.
    const std::vector<cv::Point> grown = unClip(Rect(0, 0, 10, 10), 40.f, 2.0f);
    ASSERT_FALSE(grown.empty());
    const cv::Rect bounds = cv::boundingRect(grown);
    EXPECT_EQ(bounds.x, -5);
    EXPECT_EQ(bounds.y, -5);
    EXPECT_EQ(bounds.width, 21);  // -5 .. 15 inclusive
    EXPECT_EQ(bounds.height, 21);
}

TEST(BoxGeometry, BoxScoreIsTheMeanInsideThePolygon) {
    cv::Mat map(20, 20, CV_32FC1, cv::Scalar(0.f));
    map(cv::Rect(0, 0, 10, 20)).setTo(1.f);
    EXPECT_FLOAT_EQ(boxScoreFast(map, Rect(2, 2, 5, 5)), 1.f);
    EXPECT_FLOAT_EQ(boxScoreFast(map, Rect(12, 2, 5, 5)), 0.f);
    EXPECT_NEAR(boxScoreFast(map, Rect(5, 0, 9, 9)), 0.5f, 1e-6);  // columns 5..14, half inside
    // Points beyond the map are limited to it.
    EXPECT_FLOAT_EQ(boxScoreFast(map, Rect(-5, -5, 8, 8)), 1.f);
}

ScaleParam Scale(int srcW, int srcH, int dstW, int dstH) {
    return ScaleParam{srcW, srcH, dstW, dstH, float(dstW) / srcW, float(dstH) / srcH};
}

std::vector<TextBox> Boxes(const cv::Mat& map, float boxScoreThresh, const ScaleParam& s) {
    return findRsBoxes(map, map > 0.3f, s, boxScoreThresh, 2.0f);
}

TEST(BoxGeometry, FindRsBoxesOnAMapWithTwoLines) {
    cv::Mat map(200, 300, CV_32FC1, cv::Scalar(0.f));
    map(cv::Rect(20, 30, 200, 12)).setTo(0.9f);   // upper line
    map(cv::Rect(20, 120, 150, 12)).setTo(0.8f);  // lower line
    const std::vector<TextBox> boxes = Boxes(map, 0.6f, Scale(300, 200, 300, 200));
    ASSERT_EQ(boxes.size(), 2u);
    // OpenCV lists the lower region first; the result is reversed.
    EXPECT_LT(boxes[0].boxPoint[0].y, boxes[1].boxPoint[0].y);
    EXPECT_NEAR(boxes[0].score, 0.9f, 1e-5);
    EXPECT_NEAR(boxes[1].score, 0.8f, 1e-5);
    // Grown: area 2400 / perimeter 424 x 2 is about 11 pixels on every side.
    const cv::Rect upper = cv::boundingRect(boxes[0].boxPoint);
    EXPECT_NEAR(upper.x, 20 - 11, 2);
    EXPECT_NEAR(upper.y, 30 - 11, 2);
    EXPECT_NEAR(upper.width, 200 + 22, 3);
    // The minimum score is inclusive; one above every mean drops both.
    EXPECT_EQ(Boxes(map, 0.8f, Scale(300, 200, 300, 200)).size(), 2u);
    EXPECT_EQ(Boxes(map, 0.95f, Scale(300, 200, 300, 200)).size(), 0u);
}

TEST(BoxGeometry, FindRsBoxesDropsThinRegionsAndScalesBack) {
    cv::Mat map(100, 100, CV_32FC1, cv::Scalar(0.f));
    map(cv::Rect(10, 10, 60, 2)).setTo(1.f);  // 2 pixels: shorter side under 3
    map(cv::Rect(10, 50, 60, 4)).setTo(1.f);  // 4 pixels: kept
    const std::vector<TextBox> kept = Boxes(map, 0.6f, Scale(200, 200, 100, 100));
    ASSERT_EQ(kept.size(), 1u);
    const cv::Rect box = cv::boundingRect(kept[0].boxPoint);
    EXPECT_NEAR(box.y, 2 * 50 - 12, 6);  // scaled back by 1 / 0.5
    // A region near the edge is limited to the page, one past the last pixel.
    cv::Mat edge(100, 100, CV_32FC1, cv::Scalar(0.f));
    edge(cv::Rect(60, 40, 40, 10)).setTo(1.f);
    const std::vector<TextBox> limited = Boxes(edge, 0.6f, Scale(200, 200, 100, 100));
    ASSERT_EQ(limited.size(), 1u);
    EXPECT_EQ(limited[0].boxPoint[1].x, 200);
    EXPECT_EQ(limited[0].boxPoint[2].x, 200);
}

}  // namespace
