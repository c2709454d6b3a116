/* The text recognition engine: finds the text lines of a page with the
 * detector, turns upside-down lines found by the angle classifier and reads
 * every line with the recogniser. Works in RGB inside, BGR at its edge. */
#ifndef VEXO_APP_OCR_OCRLITE_H
#define VEXO_APP_OCR_OCRLITE_H

#include <cstdio>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "AngleNet.h"
#include "CrnnNet.h"
#include "DbNet.h"
#include "OcrStruct.h"

class OcrLite {
public:
    OcrLite();
    ~OcrLite();
    OcrLite(const OcrLite&) = delete;
    OcrLite& operator=(const OcrLite&) = delete;

    void setNumThread(int numOfThread);
    void setGpuIndex(int gpuIndex);
    void initLogger(bool isConsole, bool isPartImg, bool isResultImg);
    void enableResultTxt(const char* path, const char* imgName);
    /* Model paths without extension; true only when all three load. */
    bool initModels(const std::string& detPath, const std::string& clsPath, const std::string& recPath,
                    const std::string& keysPath);
    void Logger(const char* format, ...);

    /* Recognises an 8-bit BGR (or BGRA) image; any other image gives a
     * result without blocks. */
    OcrResult detect(const cv::Mat& mat, int padding, int maxSideLen, float boxScoreThresh, float boxThresh,
                     float unClipRatio, bool doAngle, bool mostAngle);
    /* Reads path + imgName (path ends with the separator) and recognises it. */
    OcrResult detect(const char* path, const char* imgName, int padding, int maxSideLen, float boxScoreThresh,
                     float boxThresh, float unClipRatio, bool doAngle, bool mostAngle);

private:
    std::vector<cv::Mat> getPartImages(const cv::Mat& src, std::vector<TextBox>& textBoxes, const char* path,
                                       const char* imgName);
    OcrResult detectImage(const char* path, const char* imgName, const cv::Mat& bgr, int padding, int maxSideLen,
                          float boxScoreThresh, float boxThresh, float unClipRatio, bool doAngle, bool mostAngle);
    OcrResult detect(const char* path, const char* imgName, cv::Mat& src, cv::Rect& originRect, ScaleParam& scale,
                     float boxScoreThresh, float boxThresh, float unClipRatio, bool doAngle, bool mostAngle);

    bool isOutputConsole = false;  // Logger writes to the console through debugLog
    bool isOutputPartImg = false;
    bool isOutputResultTxt = false;
    bool isOutputResultImg = false;
    FILE* resultTxt = nullptr;
    DbNet dbNet;
    AngleNet angleNet;
    CrnnNet crnnNet;
};

/* src with a white border of `padding` pixels on every side (src itself
 * when padding <= 0). */
cv::Mat makePadding(cv::Mat& src, int padding);

#endif
