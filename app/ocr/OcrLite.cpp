/*
 * Page recognition runs as a chain: the page gets a white border, the detector finds boxes, each
 * box is cut out, its orientation is decided, upside-down pieces are turned, and the recogniser
 * reads them. Boxes, pieces, angles and texts are parallel lists joined by index, so no stage may
 * drop or reorder an entry. initModels must succeed before detect is called. Both public detect
 * overloads meet in detectImage, which prepares the page for the private one.
 */
#include "OcrLite.h"

#include <algorithm>
#include <cstdarg>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "OcrUtils.h"

OcrLite::OcrLite() = default;

OcrLite::~OcrLite() {
    if (isOutputResultTxt && resultTxt) std::fclose(resultTxt);
}

void OcrLite::setNumThread(int numOfThread) {
    dbNet.setNumThread(numOfThread);
    angleNet.setNumThread(numOfThread);
    crnnNet.setNumThread(numOfThread);
}

void OcrLite::setGpuIndex(int gpuIndex) {
    dbNet.setGpuIndex(gpuIndex);
    angleNet.setGpuIndex(-1);
    crnnNet.setGpuIndex(-1);
}

void OcrLite::initLogger(bool isConsole, bool isPartImg, bool isResultImg) {
    isOutputConsole = isConsole;
    isOutputPartImg = isPartImg;
    isOutputResultImg = isResultImg;
}

void OcrLite::enableResultTxt(const char* path, const char* imgName) {
    isOutputResultTxt = true;
    const std::string name = getResultTxtFilePath(path, imgName);
    debugLog("resultTxtPath(%s)\n", name.c_str());
    // A file from an earlier call is closed before its handle is replaced. If fopen fails the
    // handle is null, and Logger and the destructor skip it.
    if (resultTxt) std::fclose(resultTxt);
    resultTxt = std::fopen(name.c_str(), "w");
}

bool OcrLite::initModels(const std::string& detPath, const std::string& clsPath, const std::string& recPath,
                         const std::string& keysPath) {
    // All three loads run even after one has failed, so the log names every model that could not
    // be loaded.
    const bool det = dbNet.initModel(detPath);
    const bool cls = angleNet.initModel(clsPath);
    const bool rec = crnnNet.initModel(recPath, keysPath);
    return det && cls && rec;
}

void OcrLite::Logger(const char* format, ...) {
    if (!isOutputConsole && !isOutputResultTxt) return;
    char buffer[8192];
    va_list args;
    va_start(args, format);
    // Cuts a longer message to 8191 characters and always terminates it.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Passed as an argument, not as the format, so percent signs in recognised text are printed as
    // they are.
    if (isOutputConsole) debugLog("%s", buffer);
    if (isOutputResultTxt && resultTxt) std::fprintf(resultTxt, "%s", buffer);
}

cv::Mat makePadding(cv::Mat& src, int padding) {
    // Without padding the result shares its pixels with src; otherwise it is a new picture.
    if (padding <= 0) return src;
    cv::Mat paddingSrc;
    cv::copyMakeBorder(src, paddingSrc, padding, padding, padding, padding, cv::BORDER_CONSTANT | cv::BORDER_ISOLATED,
                       cv::Scalar(255, 255, 255));
    return paddingSrc;
}

OcrResult OcrLite::detect(const cv::Mat& mat, int padding, int maxSideLen, float boxScoreThresh, float boxThresh,
                          float unClipRatio, bool doAngle, bool mostAngle) {
    // Null names switch off every image file of the later steps, since each of them tests path and
    // imgName.
    return detectImage(nullptr, nullptr, mat, padding, maxSideLen, boxScoreThresh, boxThresh, unClipRatio, doAngle,
                       mostAngle);
}

OcrResult OcrLite::detect(const char* path, const char* imgName, int padding, int maxSideLen, float boxScoreThresh,
                          float boxThresh, float unClipRatio, bool doAngle, bool mostAngle) {
    const cv::Mat bgr = cv::imread(getSrcImgFilePath(path, imgName), cv::IMREAD_COLOR);
    return detectImage(path, imgName, bgr, padding, maxSideLen, boxScoreThresh, boxThresh, unClipRatio, doAngle,
                       mostAngle);
}

OcrResult OcrLite::detectImage(const char* path, const char* imgName, const cv::Mat& bgr, int padding,
                               int maxSideLen, float boxScoreThresh, float boxThresh, float unClipRatio, bool doAngle,
                               bool mostAngle) {
    // Also covers a file that could not be read, which imread returns as an empty matrix.
    if (bgr.empty() || bgr.depth() != CV_8U || (bgr.channels() != 3 && bgr.channels() != 4))
        return OcrResult{0, {}, cv::Mat(), 0, std::string()};
    cv::Mat originSrc;
    // Gives three RGB channels for both accepted inputs; a fourth channel is dropped.
    cv::cvtColor(bgr, originSrc, cv::COLOR_BGR2RGB);
    const int originMaxSide = std::max(originSrc.cols, originSrc.rows);
    // Pages are only ever reduced: a longer side of 2048 with a limit of 1024 gives 1024, one of
    // 800 stays 800. The border is then added to the target, 800 + 100 = 900, which equals the
    // padded page's own longer side, so such a page is not shrunk.
    int resize = (maxSideLen > 0 && maxSideLen <= originMaxSide) ? maxSideLen : originMaxSide;
    resize += 2 * std::max(padding, 0);
    const int border = std::max(padding, 0);
    // Where the original picture lies within the padded one; used later to shift the boxes back
    // and to cut off the border.
    cv::Rect paddingRect(border, border, originSrc.cols, originSrc.rows);
    cv::Mat paddingSrc = makePadding(originSrc, padding);
    ScaleParam scale = getScaleParam(paddingSrc, resize);
    return detect(path, imgName, paddingSrc, paddingRect, scale, boxScoreThresh, boxThresh, unClipRatio, doAngle,
                  mostAngle);
}

std::vector<cv::Mat> OcrLite::getPartImages(const cv::Mat& src, std::vector<TextBox>& textBoxes, const char* path,
                                            const char* imgName) {
    std::vector<cv::Mat> partImages;
    for (size_t i = 0; i < textBoxes.size(); ++i) {
        cv::Mat partImg = getRotateCropImage(src, textBoxes[i].boxPoint);
        // Empty pieces are kept as well, so that piece i still belongs to box i.
        partImages.push_back(partImg);
        if (isOutputPartImg && path && imgName && !partImg.empty())
            saveImg(partImg, getDebugImgFilePath(path, imgName, int(i), "-part-").c_str());
    }
    return partImages;
}

OcrResult OcrLite::detect(const char* path, const char* imgName, cv::Mat& src, cv::Rect& originRect,
                          ScaleParam& scale, float boxScoreThresh, float boxThresh, float unClipRatio, bool doAngle,
                          bool mostAngle) {
    // Boxes are drawn on a copy; drawn on src, their lines would appear in the pieces cut out
    // below.
    cv::Mat textBoxPaddingImg = src.clone();
    const int thickness = getThickness(src);

    const double startTime = getCurrentTime();
    std::vector<TextBox> textBoxes = dbNet.getTextBoxes(src, scale, boxScoreThresh, boxThresh, unClipRatio);
    const double dbNetTime = getCurrentTime() - startTime;

    drawTextBoxes(textBoxPaddingImg, textBoxes, thickness);
    std::vector<cv::Mat> partImages = getPartImages(src, textBoxes, path, imgName);
    std::vector<Angle> angles = angleNet.getAngles(partImages, path, imgName, doAngle, mostAngle);
    // Must come before recognition, which reads pieces as they are. Only class 0 is turned; 1 is
    // upright and -1 was not classified.
    for (size_t i = 0; i < partImages.size(); ++i)
        if (angles[i].index == 0 && !partImages[i].empty()) partImages[i] = matRotateClockWise180(partImages[i]);
    std::vector<TextLine> textLines = crnnNet.getTextLines(partImages, path, imgName);

    std::vector<TextBlock> textBlocks;
    // The border is equally wide on all sides, so x alone serves for both axes.
    const int p = originRect.x;
    for (size_t i = 0; i < textLines.size(); ++i) {
        std::vector<cv::Point> boxPoint = textBoxes[i].boxPoint;
        // Brings the corners into the original picture's coordinates. A box grown into the border
        // gets negative values: with a border of 50, x = 45 becomes -5.
        for (cv::Point& corner : boxPoint) corner -= cv::Point(p, p);
        textBlocks.push_back(TextBlock{boxPoint, textBoxes[i].score, angles[i].index, angles[i].score,
                                       angles[i].time, textLines[i].text, textLines[i].charScores, textLines[i].time,
                                       angles[i].time + textLines[i].time});
    }
    // Taken before the result picture is prepared, so the total covers detection, cutting, angles
    // and reading but not that last step.
    const double detectTime = getCurrentTime() - startTime;

    // Cuts the border off again, so the picture has the original's size and agrees with the
    // shifted corners. Without a border the whole picture is used.
    const cv::Mat rgbBoxImg =
        (originRect.x > 0 && originRect.y > 0) ? textBoxPaddingImg(originRect).clone() : textBoxPaddingImg;
    cv::Mat boxImg;
    // Back to BGR, the order imwrite expects; the caller receives boxImg in that order too.
    cv::cvtColor(rgbBoxImg, boxImg, cv::COLOR_RGB2BGR);
    if (isOutputResultImg && path && imgName) cv::imwrite(getResultImgFilePath(path, imgName), boxImg);

    std::string strRes;
    // Every block ends its line, even one with no text, so line n of the result belongs to block
    // n.
    for (const TextBlock& block : textBlocks) strRes += block.text + "\n";
    return OcrResult{dbNetTime, textBlocks, boxImg, detectTime, strRes};
}
