/*
 * The page is resized to the network's input size, and the resulting probability map is cut at a
 * threshold into a mask. Contours of the mask then pass through the geometry helpers: rectangle,
 * score, growth, rectangle again. Small or weak regions drop out along the way, and the survivors
 * are mapped back to the padded page.
 */
#include "DbNet.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "OcrUtils.h"

DbNet::~DbNet() { net.clear(); }

void DbNet::setNumThread(int numOfThread) { numThread = numOfThread; }

void DbNet::setGpuIndex(int) {}

bool DbNet::initModel(const std::string& pathStr) {
    if (net.load(pathStr + ".onnx")) return true;
    debugLog("DBNet load model(%s.onnx) failed\n", pathStr.c_str());
    return false;
}

std::vector<TextBox> findRsBoxes(const cv::Mat& fMapMat, const cv::Mat& norfMapMat, const ScaleParam& s,
                                 float boxScoreThresh, float unClipRatio) {
    const float minArea = 3;
    std::vector<TextBox> rsBoxes;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(norfMapMat, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    for (const std::vector<cv::Point>& contour : contours) {
        float minSideLen, perimeter;
        const std::vector<cv::Point> minBox = getMinBoxes(contour, minSideLen, perimeter);
        // Measured in pixels of the scaled map. Specks are dropped before the costlier scoring.
        if (minSideLen < minArea) continue;
        // Scored over the contour itself, so the empty corners of its rectangle do not lower the
        // mean.
        const float score = boxScoreFast(fMapMat, contour);
        if (score < boxScoreThresh) continue;
        const std::vector<cv::Point> clipBox = unClip(minBox, perimeter, unClipRatio);
        if (clipBox.empty()) continue;
        const std::vector<cv::Point> clipMinBox = getMinBoxes(clipBox, minSideLen, perimeter);
        // Growth should have widened the box, so the limit rises from 3 to 5.
        if (minSideLen < minArea + 2) continue;
        std::vector<cv::Point> intClipMinBox;
        for (const cv::Point& p : clipMinBox) {
            // Dividing undoes the scaling: with ratioWidth 0.5, x = 100 becomes 200. Growth can
            // push corners past the page, so they are clamped to 0 and srcWidth, both included.
            const int x = std::min(std::max(int(float(p.x) / s.ratioWidth), 0), s.srcWidth);
            const int y = std::min(std::max(int(float(p.y) / s.ratioHeight), 0), s.srcHeight);
            intClipMinBox.emplace_back(x, y);
        }
        rsBoxes.push_back(TextBox{intClipMinBox, score});
    }
    // This order carries through to the text, as the later stages keep their results in box order.
    std::reverse(rsBoxes.begin(), rsBoxes.end());
    return rsBoxes;
}

std::vector<TextBox> DbNet::getTextBoxes(const cv::Mat& src, const ScaleParam& s, float boxScoreThresh,
                                         float boxThresh, float unClipRatio) {
    if (s.dstWidth <= 0 || s.dstHeight <= 0) return {};
    cv::Mat srcResize;
    cv::resize(src, srcResize, cv::Size(s.dstWidth, s.dstHeight), 0, 0, cv::INTER_LINEAR);
    const cv::Mat out = net.run(makeInputBlob(srcResize, meanValues, normValues), "input0", "out1");
    // A failed run or too small an output ends here, before the map below could read past its
    // data.
    if (out.total() < srcResize.total()) return {};
    // Only a view of out's memory, so out has to live until the boxes are found.
    const cv::Mat fMapMat(srcResize.rows, srcResize.cols, CV_32FC1, const_cast<float*>(out.ptr<float>()));
    // The comparison gives an 8-bit mask of 0 and 255, a form findContours accepts.
    const cv::Mat norfMapMat = fMapMat > boxThresh;
    return findRsBoxes(fMapMat, norfMapMat, s, boxScoreThresh, unClipRatio);
}
