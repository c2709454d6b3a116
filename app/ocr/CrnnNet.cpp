/*
 * Each cut-out line is scaled to a fixed height, run through a network and decoded into text with
 * one score per character. getTextLines spreads the lines over several threads, each with its own
 * network, and stores every result at its picture's index, so the order of the input is kept.
 * initModel must have succeeded first: it loads the first network, the character list, and the
 * file name from which further networks are loaded.
 */
#include "CrnnNet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>
#include <opencv2/imgproc.hpp>

#include "OcrUtils.h"

namespace {
// Narrower inputs make the network's pooling fail; a line this narrow is
// padded with white on the right.
constexpr int kMinWidth = 16;
}  // namespace

CrnnNet::~CrnnNet() {
    nets.clear();
    keys.clear();
}

void CrnnNet::setNumThread(int numOfThread) { numThread = numOfThread; }

void CrnnNet::setGpuIndex(int) {}

bool CrnnNet::initModel(const std::string& pathStr, const std::string& keysPath) {
    modelFile = pathStr + ".onnx";
    nets.resize(1);
    if (!nets[0].load(modelFile)) {
        debugLog("CrnnNet load model(%s.onnx) failed\n", pathStr.c_str());
        return false;
    }
    std::ifstream in(keysPath);
    if (!in.is_open()) {
        debugLog("The keys.txt file was not found\n");
        return false;
    }
    // Entries are appended to keys, so initModel is meant for one call per object; Engine makes a
    // new OcrLite for each load.
    std::string line;
    while (std::getline(in, line)) keys.push_back(line);
    // Decoding finds characters purely by position, so a list of another length is refused as not
    // belonging to the model.
    if (keys.size() != kKeysCount) {
        debugLog("missing keys\n");
        return false;
    }
    debugLog("total keys size(%lu)\n", (unsigned long)keys.size());
    return true;
}

size_t argmax(const float* first, const float* last) {
    size_t best = 0;
    for (const float* p = first; p != last; ++p)
        if (*p > first[best]) best = size_t(p - first);
    return best;
}

TextLine scoreToTextLine(const std::vector<float>& outputData, int h, int w, const std::vector<std::string>& keys) {
    const size_t keySize = keys.size();
    TextLine line{std::string(), {}, 0};
    // A negative h counts as zero rows. Too few scores for h rows of w return an empty line before
    // any row is read.
    if (w <= 0 || outputData.size() < size_t(std::max(h, 0)) * size_t(w)) return line;
    size_t lastIndex = 0;
    std::vector<float> exps(static_cast<size_t>(w));
    for (int i = 0; i < h; ++i) {
        const float* scores = outputData.data() + size_t(i) * size_t(w);
        // The row maximum is subtracted before the exponential so that large
        // scores cannot overflow; the winning class and its probability stay.
        const size_t maxIndex = argmax(scores, scores + w);
        const double top = scores[maxIndex];
        double partition = 0;
        for (int j = 0; j < w; ++j) {
            // For the scores 1, 3, 1 the top is 3 and the terms are about 0.135, 1 and 0.135;
            // their sum is 1.27, so the winner's probability is about 0.79.
            exps[size_t(j)] = float(std::exp(double(scores[j]) - top));
            partition += exps[size_t(j)];
        }
        const float maxValue = exps[maxIndex] / float(partition);
        // Class k stands for keys[k - 1], so classes 1 to keySize emit.
        if (maxIndex > 0 && maxIndex <= keySize && !(i > 0 && maxIndex == lastIndex)) {
            line.charScores.push_back(maxValue);
            line.text += keys[maxIndex - 1];
        }
        // Updated for blanks and repeats too, which is what lets a doubled character through: the
        // classes 5, 5, 0, 5 emit keys[4] at the first and the fourth step.
        lastIndex = maxIndex;
    }
    return line;
}

TextLine CrnnNet::getTextLine(OnnxNet& net, const cv::Mat& src) {
    if (src.empty()) return TextLine{std::string(), {}, 0};
    // The width follows the height to keep the proportions: a crop of 300 by 24 becomes 600 by 48.
    // Very narrow crops can truncate to width 0, hence the minimum of 1 below.
    const float scale = float(dstHeight) / float(src.rows);
    const int dstWidth = int(float(src.cols) * scale);
    cv::Mat srcResize;
    cv::resize(src, srcResize, cv::Size(std::max(dstWidth, 1), dstHeight), 0, 0, cv::INTER_LINEAR);
    if (srcResize.cols < kMinWidth)
        cv::copyMakeBorder(srcResize, srcResize, 0, 0, 0, kMinWidth - srcResize.cols, cv::BORDER_CONSTANT,
                           cv::Scalar(255, 255, 255));
    const cv::Mat out = net.run(makeInputBlob(srcResize, meanValues, normValues), "input", "out");
    // Also catches the empty matrix of a failed run. In the accepted shape the second dimension is
    // the steps and the third the classes.
    if (out.dims != 3) return TextLine{std::string(), {}, 0};
    const int h = out.size[1], w = out.size[2];
    const std::vector<float> outputData(out.ptr<float>(), out.ptr<float>() + size_t(h) * size_t(w));
    return scoreToTextLine(outputData, h, w, keys);
}

std::vector<TextLine> CrnnNet::getTextLines(std::vector<cv::Mat>& partImg, const char* path, const char* imgName) {
    std::vector<TextLine> textLines(partImg.size());
    if (isOutputDebugImg && path && imgName)
        for (size_t i = 0; i < partImg.size(); ++i)
            saveImg(partImg[i], getDebugImgFilePath(path, imgName, int(i), "-debug-").c_str());

    // As many lines at once as the inference library has worker threads.
    const size_t workers = std::max<size_t>(1, std::min(partImg.size(), size_t(std::max(1, numThread))));
    // The vector must finish growing before any thread starts, since growth can move the networks
    // the threads refer to. If a further copy cannot be loaded, the lines are shared among those
    // already there.
    while (nets.size() < workers) {
        nets.emplace_back();
        if (!nets.back().load(modelFile)) {
            nets.pop_back();
            break;
        }
    }
    // Each fetch hands out an index once, so no two workers write the same element of textLines
    // and no lock is needed. A worker that finishes a short line simply takes the next.
    std::atomic<size_t> next{0};
    auto work = [&](OnnxNet& net) {
        for (size_t i = next++; i < partImg.size(); i = next++) {
            const double startCrnnTime = getCurrentTime();
            TextLine textLine = getTextLine(net, partImg[i]);
            textLine.time = getCurrentTime() - startCrnnTime;
            textLines[i] = textLine;
        }
    };
    std::vector<std::thread> pool;
    // nets may hold more networks than this page needs, from an earlier page, or fewer after a
    // failed load. The calling thread works with nets[0], so 3 lines and a limit of 4 start only
    // two threads.
    for (size_t w = 1; w < std::min(workers, nets.size()); ++w) pool.emplace_back(work, std::ref(nets[w]));
    work(nets[0]);
    // The workers use local variables by reference, so all must end before this function returns.
    for (std::thread& t : pool) t.join();
    return textLines;
}
