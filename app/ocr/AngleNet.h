/* The angle classifier: decides for every cut-out line whether it is upside
 * down (class 0) or upright (class 1), optionally giving every line of the
 * page the majority orientation. */
#ifndef VEXO_APP_OCR_ANGLENET_H
#define VEXO_APP_OCR_ANGLENET_H

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "OcrStruct.h"
#include "OnnxNet.h"

class AngleNet {
public:
    ~AngleNet();
    void setNumThread(int numOfThread);
    void setGpuIndex(int gpuIndex);
    /* Loads pathStr + ".onnx". */
    bool initModel(const std::string& pathStr);
    std::vector<Angle> getAngles(std::vector<cv::Mat>& partImgs, const char* path, const char* imgName, bool doAngle,
                                 bool mostAngle);

private:
    Angle getAngle(const cv::Mat& src);

    bool isOutputAngleImg = false;
    int numThread = 4;
    OnnxNet net;
    const float meanValues[3] = {127.5f, 127.5f, 127.5f};
    const float normValues[3] = {1.0f / 127.5f, 1.0f / 127.5f, 1.0f / 127.5f};
    const int dstWidth = 192;
    const int dstHeight = 48;
};

/* Position and value of the largest raw score (the earlier one on ties). */
Angle scoreToAngle(const std::vector<float>& outputData);

/* The majority vote: 1 for every line when at least half are class 1, else 0. */
void setMostAngle(std::vector<Angle>& angles);

#endif
