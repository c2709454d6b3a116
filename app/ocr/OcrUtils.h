/* Free functions shared by the recognition engine: the detector's input
 * scale, the box geometry of the detector, cutting and straightening a line,
 * fitting a line into the classifier's frame, turning, drawing, timing and
 * the names of debug and result files. Images are 8-bit, 3 channels. */
#ifndef VEXO_APP_OCR_OCRUTILS_H
#define VEXO_APP_OCR_OCRUTILS_H

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "OcrStruct.h"

// Detector input size: the longer side scaled to targetSize, then each side
// rounded down to a multiple of 32 (at least 32).
ScaleParam getScaleParam(const cv::Mat& src, int targetSize);
// The same for a fixed factor, one multiple of 32 lower.
ScaleParam getScaleParam(const cv::Mat& src, float scale);

// The line inside box (top-left, top-right, bottom-right, bottom-left),
// warped upright; turned a quarter counter-clockwise when it stands tall.
// A box without width or height gives an empty image.
cv::Mat getRotateCropImage(const cv::Mat& src, std::vector<cv::Point> box);
// src scaled to dstHeight rows and cut or padded with white to dstWidth.
cv::Mat adjustTargetImg(const cv::Mat& src, int dstWidth, int dstHeight);
// Turns src in place by 180 degrees and returns it (shares the pixels).
cv::Mat matRotateClockWise180(cv::Mat src);
cv::Mat matRotateClockWise90(cv::Mat src);
std::vector<cv::Point2f> getBox(const cv::RotatedRect& rect);
std::vector<int> getAngleIndexes(const std::vector<Angle>& angles);

// Detector box geometry.
bool cvPointCompare(const cv::Point& a, const cv::Point& b);
// Minimum-area rectangle of inVec as 4 integer corners (top-left first,
// clockwise); minSideLen and allEdgeSize come from its float size.
std::vector<cv::Point> getMinBoxes(const std::vector<cv::Point>& inVec, float& minSideLen, float& allEdgeSize);
// Mean of inMat inside the polygon inBox.
float boxScoreFast(const cv::Mat& inMat, const std::vector<cv::Point>& inBox);
// The polygon grown outward by area * unClipRatio / perimeter (rounded joins).
std::vector<cv::Point> unClip(const std::vector<cv::Point>& inBox, float perimeter, float unClipRatio);

// Drawing.
int getThickness(const cv::Mat& boxImg);
void drawTextBox(cv::Mat& boxImg, const std::vector<cv::Point>& box, int thickness);
void drawTextBox(cv::Mat& boxImg, const cv::RotatedRect& rect, int thickness);
void drawTextBoxes(cv::Mat& boxImg, const std::vector<TextBox>& textBoxes, int thickness);

// Time, text and files. Names are plain concatenations: path must end with
// the directory separator.
double getCurrentTime();
std::wstring strToWstr(const std::string& str);
void saveImg(const cv::Mat& img, const char* imgPath);
std::string getSrcImgFilePath(const char* path, const char* imgName);
std::string getResultTxtFilePath(const char* path, const char* imgName);
std::string getResultImgFilePath(const char* path, const char* imgName);
std::string getDebugImgFilePath(const char* path, const char* imgName, int i, const char* tag);
void printGpuInfo();

// The engine's debug lines (model loading, inference errors, the common
// angle): formatted like printf and written to standard error, the
// application's log, so that standard output stays free for the host program.
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
