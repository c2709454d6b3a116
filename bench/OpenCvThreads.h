/* OpenCV's thread count for the length of a benchmark, set back after it. */
#ifndef VEXO_BENCH_OPENCVTHREADS_H
#define VEXO_BENCH_OPENCVTHREADS_H

#include <opencv2/core.hpp>

struct OpenCvThreads {
    int before = cv::getNumThreads();
    explicit OpenCvThreads(int threads) { cv::setNumThreads(threads); }
    ~OpenCvThreads() { cv::setNumThreads(before); }
    OpenCvThreads(const OpenCvThreads&) = delete;
    OpenCvThreads& operator=(const OpenCvThreads&) = delete;
};

#endif
