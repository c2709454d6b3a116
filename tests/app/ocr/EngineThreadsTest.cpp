// Configuring the recognition engine while another thread, like the camera's
// frame thread, is inside OpenCV's parallel loops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "OcrLite.h"

namespace {

// The case takes well under a second; a hung pool leaves threads that cannot
// be joined, so the program stops here instead of at the runner's time-out.
constexpr auto kHangGuard = std::chrono::seconds(60);

void WaitOrStop(std::future<void>& done, const char* what) {
    if (done.wait_for(kHangGuard) == std::future_status::ready) return;
    std::fprintf(stderr, "%s did not return within %lld s: OpenCV's pool hung\n", what,
                 static_cast<long long>(kHangGuard.count()));
    std::_Exit(1);
}

TEST(EngineThreads, ConfiguringTheEngineLeavesAnotherThreadsOpenCvWorkAlone) {
    const int pool = cv::getNumThreads();
    std::atomic<bool> stop{false};
    std::atomic<long> frames{0};
    std::promise<void> cameraDone;
    std::future<void> cameraStopped = cameraDone.get_future();
    std::thread camera([&] {
        const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(90, 120, 200));
        cv::Mat half;
        while (!stop) {
            cv::pyrDown(frame, half);
            ++frames;
        }
        cameraDone.set_value();
    });
    while (frames == 0) std::this_thread::yield();

    std::promise<void> configureDone;
    std::future<void> configured = configureDone.get_future();
    std::thread configure([&] {
        OcrLite engine;
        for (int i = 0; i < 2000; ++i) engine.setNumThread(i % 2 ? 4 : 2);
        configureDone.set_value();
    });
    WaitOrStop(configured, "setNumThread");
    const long during = frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    WaitOrStop(cameraStopped, "the frame loop");
    configure.join();
    camera.join();
    EXPECT_GT(frames, during);  // frames went on after the engine was set up
    EXPECT_EQ(cv::getNumThreads(), pool);
}

}  // namespace
