/*
 * Cut-out lines are resized to the network's fixed input, classified one at a time, and given the
 * index of their best score. getAngles returns exactly one Angle per picture in the same order,
 * which lets OcrLite match angles, boxes and texts by index. The optional vote runs last, once
 * every line has its own class.
 */
#include "AngleNet.h"

#include "OcrUtils.h"

AngleNet::~AngleNet() { net.clear(); }

void AngleNet::setNumThread(int numOfThread) { numThread = numOfThread; }

void AngleNet::setGpuIndex(int) {}

bool AngleNet::initModel(const std::string& pathStr) {
    if (net.load(pathStr + ".onnx")) return true;
    debugLog("AngleNet load model(%s.onnx) failed\n", pathStr.c_str());
    return false;
}

Angle scoreToAngle(const std::vector<float>& outputData) {
    int maxIndex = 0;
    // The first element is taken whatever its value, so scores below -1000 still work. An empty
    // vector gives class 0 with the score -1000.
    float maxScore = -1000.f;
    for (size_t i = 0; i < outputData.size(); ++i) {
        if (i == 0 || outputData[i] > maxScore) {
            maxScore = outputData[i];
            maxIndex = int(i);
        }
    }
    return Angle{maxIndex, maxScore, 0};
}

void setMostAngle(std::vector<Angle>& angles) {
    double sum = 0;
    // Indexes are 0 or 1, so their sum is the number of upright lines. With 4 lines of which 2 are
    // upright, 2 > 2 is false and all become 1; with 1 upright, 2 > 1 makes all 0. Scores and
    // times keep each line's own values.
    for (int index : getAngleIndexes(angles)) sum += index;
    const double halfPercent = double(float(angles.size()) / 2.f);
    const int mostAngleIndex = halfPercent > sum ? 0 : 1;
    debugLog("Set All Angle to mostAngleIndex(%d)\n", mostAngleIndex);
    for (Angle& a : angles) a.index = mostAngleIndex;
}

Angle AngleNet::getAngle(const cv::Mat& src) {
    const cv::Mat out = net.run(makeInputBlob(src, meanValues, normValues), "input", "out");
    // Without a network output the line counts as upright, so it is read as it stands and not
    // turned over.
    if (out.empty()) return Angle{1, 0.f, 0};
    const int w = int(out.total());
    return scoreToAngle(std::vector<float>(out.ptr<float>(), out.ptr<float>() + w));
}

std::vector<Angle> AngleNet::getAngles(std::vector<cv::Mat>& partImgs, const char* path, const char* imgName,
                                       bool doAngle, bool mostAngle) {
    std::vector<Angle> angles(partImgs.size(), Angle{0, 0.f, 0});
    if (!doAngle) {
        // The index -1 marks a line that was not classified; OcrLite turns only lines with index
        // 0.
        for (Angle& a : angles) a = Angle{-1, 0.f, 0};
        return angles;
    }
    for (size_t i = 0; i < partImgs.size(); ++i) {
        const double startAngle = getCurrentTime();
        if (partImgs[i].empty()) {
            // A box with no area has no picture to classify: count it upright.
            angles[i] = Angle{1, 0.f, 0};
            continue;
        }
        const cv::Mat angleImg = adjustTargetImg(partImgs[i], dstWidth, dstHeight);
        Angle angle = getAngle(angleImg);
        angle.time = getCurrentTime() - startAngle;
        angles[i] = angle;
        if (isOutputAngleImg && path && imgName)
            saveImg(angleImg, getDebugImgFilePath(path, imgName, int(i), "-angle-").c_str());
    }
    if (mostAngle) setMostAngle(angles);
    return angles;
}
