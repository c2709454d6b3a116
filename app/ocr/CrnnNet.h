/* The text-line recogniser: a sequence network reads one cut-out line scaled
 * to the network's height, and greedy CTC decoding turns its per-step class
 * scores into text. Class 0 is the blank, class k stands for keys[k - 1]. */
#ifndef VEXO_APP_OCR_CRNNNET_H
#define VEXO_APP_OCR_CRNNNET_H

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "OcrStruct.h"
#include "OnnxNet.h"

class CrnnNet {
public:
    /* Entries of the keys file: the 6623 characters of the model's list and
     * the space that is its last class. */
    static constexpr size_t kKeysCount = 6624;

    ~CrnnNet();
    void setNumThread(int numOfThread);
    void setGpuIndex(int gpuIndex);
    /* Loads pathStr + ".onnx" and the character list keysPath. */
    bool initModel(const std::string& pathStr, const std::string& keysPath);
    std::vector<TextLine> getTextLines(std::vector<cv::Mat>& partImg, const char* path, const char* imgName);

private:
    TextLine getTextLine(OnnxNet& net, const cv::Mat& src);

    bool isOutputDebugImg = false;
    int numThread = 4;
    /* Lines are read concurrently, each worker with its own copy of the
     * network (OpenCV's networks are not shared between threads); the first
     * is loaded by initModel, the others when first needed. */
    std::string modelFile;
    std::vector<OnnxNet> nets;
    const float meanValues[3] = {127.5f, 127.5f, 127.5f};
    const float normValues[3] = {1.0f / 127.5f, 1.0f / 127.5f, 1.0f / 127.5f};
    const int dstHeight = 48;
    std::vector<std::string> keys;
};

/* Offset of the first largest element of [first, last). */
size_t argmax(const float* first, const float* last);

/* Greedy decoding of h steps of w raw class scores: a class repeated over
 * consecutive steps counts once, the blank separates; each emitted
 * character's score is its softmax probability. */
TextLine scoreToTextLine(const std::vector<float>& outputData, int h, int w, const std::vector<std::string>& keys);

#endif
