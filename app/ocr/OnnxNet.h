/* One network of the recognition engine, run through OpenCV's dnn module on
 * the processor: loaded from an ONNX file, fed a normalised RGB picture. */
#ifndef VEXO_APP_OCR_ONNXNET_H
#define VEXO_APP_OCR_ONNXNET_H

#include <opencv2/dnn.hpp>
#include <string>

class OnnxNet {
public:
    /* Loads the file; false (and an empty network) when it cannot be read. */
    bool load(const std::string& file);
    bool empty() const { return net.empty(); }
    void clear() { net = cv::dnn::Net(); }
    /* Runs the network on `blob` (1 x 3 x rows x cols) and returns the output
     * blob `output` (empty on failure). */
    cv::Mat run(const cv::Mat& blob, const char* input, const char* output);

private:
    cv::dnn::Net net;
};

/* Sets OpenCV's worker thread count, which is process-wide and is what the
 * networks' inferences run on. Changing it pulls the thread pool from under
 * any other thread inside an OpenCV routine at that moment (the camera's
 * frame thread, a scan's image processing), which then crashes or hangs: a
 * program calls it before it starts threads of its own, and the networks
 * never do. */
void setInferenceThreads(int threads);

/* The 1 x 3 x rows x cols float blob of an 8-bit 3-channel picture, channel
 * c taken in stored order as (pixel - mean[c]) * norm[c]. */
cv::Mat makeInputBlob(const cv::Mat& pixels, const float mean[3], const float norm[3]);

#endif
