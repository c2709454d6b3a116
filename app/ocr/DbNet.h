/* The text detector: a segmentation network gives every pixel of the scaled
 * page a text probability; thresholded regions become four-cornered boxes,
 * grown outward and scaled back to the page. */
#ifndef VEXO_APP_OCR_DBNET_H
#define VEXO_APP_OCR_DBNET_H

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "OcrStruct.h"
#include "OnnxNet.h"

class DbNet {
public:
    ~DbNet();
    void setNumThread(int numOfThread);
    void setGpuIndex(int gpuIndex);
    /* Loads pathStr + ".onnx". */
    bool initModel(const std::string& pathStr);
    /* The boxes of the padded RGB page src, scaled by s. */
    std::vector<TextBox> getTextBoxes(const cv::Mat& src, const ScaleParam& s, float boxScoreThresh, float boxThresh,
                                      float unClipRatio);

private:
    int numThread = 4;
    OnnxNet net;
    // ImageNet channel means and 1 / (standard deviation x 255), R, G, B.
    const float meanValues[3] = {123.675f, 116.28f, 103.53f};
    const float normValues[3] = {0.017124753f, 0.017507004f, 0.017429193f};
};

/* Boxes of the probability map fMapMat over the mask norfMapMat, in the
 * padded page's pixels; the last contour's box comes first. */
std::vector<TextBox> findRsBoxes(const cv::Mat& fMapMat, const cv::Mat& norfMapMat, const ScaleParam& s,
                                 float boxScoreThresh, float unClipRatio);

#endif
