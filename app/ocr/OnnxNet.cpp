/*
 * Wraps loading and inference so that OpenCV exceptions end here as a log line and an empty
 * result. A picture goes through makeInputBlob into run, which needs a network loaded before.
 */
#include "OnnxNet.h"

#include <opencv2/core/utility.hpp>

#include "OcrUtils.h"

bool OnnxNet::load(const std::string& file) {
    try {
        net = cv::dnn::readNetFromONNX(file);
        net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        // With layer fusion, OpenCV 4.6 computes wrong outputs once the input
        // size changes from one inference to the next.
        net.enableFusion(false);
    } catch (const cv::Exception& e) {
        debugLog("%s: %s\n", file.c_str(), e.what());
        // Drops a network that was read but failed during setup, so the return value below reports
        // failure.
        net = cv::dnn::Net();
    }
    return !net.empty();
}

cv::Mat OnnxNet::run(const cv::Mat& blob, const char* input, const char* output) {
    cv::Mat out;
    try {
        net.setInput(blob, input);
        // The clone detaches the result from the network's own buffers, which a later inference
        // may overwrite.
        out = net.forward(output).clone();
    } catch (const cv::Exception& e) {
        debugLog("inference failed: %s\n", e.what());
        out.release();
    }
    return out;
}

void setInferenceThreads(int threads) {
    if (threads > 0 && cv::getNumThreads() != threads) cv::setNumThreads(threads);
}

cv::Mat makeInputBlob(const cv::Mat& pixels, const float mean[3], const float norm[3]) {
    const int size[4] = {1, 3, pixels.rows, pixels.cols};
    cv::Mat blob(4, size, CV_32F);
    cv::Mat planes[3];
    cv::split(pixels, planes);
    for (int c = 0; c < 3; ++c) {
        cv::Mat plane(pixels.rows, pixels.cols, CV_32F, blob.ptr<float>(0, c));
        // plane is a view into blob; matching size and type make convertTo write straight there.
        planes[c].convertTo(plane, CV_32F, norm[c], -mean[c] * norm[c]);
    }
    return blob;
}
