/* The camera's frame path per frame: YUYV to RGB, the MJPG decode and the
 * document-outline detection, at 1920 x 1080 and 5184 x 3888, against the
 * library a user would pick instead (OpenCV's conversion, libjpeg-turbo's
 * decoder). The "fps" counter compares with the camera's 30 frames per
 * second; the frame thread takes at most 10 frames a second. */
#include "DocumentOutline.h"
#include "Scene.h"
#include "majorV4L2.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>
#include <vector>

namespace {

// One rendered scene in the three forms the benchmarks take as input; the YUYV and JPEG bytes are
// both derived from bgr.
struct Frame {
    cv::Mat bgr;
    std::vector<unsigned char> yuyv;
    std::vector<unsigned char> jpeg;
};

const Frame& SceneFrame(int width, int height) {
    static Frame small, large;
    // There is one slot on each side of 2000 pixels: 1920 takes small, 5184 takes large. A slot
    // keeps the size it was first filled with, so a further frame size needs a slot of its own, or
    // its benchmark would get a frame that does not match its width and height.
    Frame& f = width > 2000 ? large : small;
    if (f.bgr.empty()) {
        vexo_camera_emu::SceneSpec scene;
        scene.angle = 12;
        f.bgr = vexo_camera_emu::RenderScene(cv::Size(width, height), scene);
        f.yuyv = vexo_camera_emu::BgrToYuyv(f.bgr);
        f.jpeg = vexo_camera_emu::EncodeJpeg(f.bgr, false);
    }
    return f;
}

void Rate(benchmark::State& state) {
    // kIsRate divides the count by the elapsed time, so 300 iterations in 2 s show as 150. It has
    // to be called after the timing loop, when the iteration count is final.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["camera_fps"] = 30;
}

void YuyvToRgb(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Frame& f = SceneFrame(w, h);
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (auto _ : state) {
        convert_yuv_to_rgb_buffer(f.yuyv.data(), rgb.data(), w, h);
        benchmark::DoNotOptimize(rgb.data());
    }
    Rate(state);
}

void YuyvToRgbOpenCV(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Frame& f = SceneFrame(w, h);
    // Wraps the cached bytes without copying them; the cast is needed because the constructor
    // takes a non-const pointer, and cvtColor only reads its source.
    const cv::Mat yuyv(h, w, CV_8UC2, const_cast<unsigned char*>(f.yuyv.data()));
    cv::Mat rgb(h, w, CV_8UC3);
    for (auto _ : state) {
        cv::cvtColor(yuyv, rgb, cv::COLOR_YUV2RGB_YUYV);
        benchmark::DoNotOptimize(rgb.data);
    }
    Rate(state);
}

void MjpgDecodeQt(benchmark::State& state) {
    const Frame& f = SceneFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        // A new image each time, so allocating the decoded picture is part of the measured time,
        // unlike in the turbo benchmark, which reuses one buffer.
        QImage image;
        image.loadFromData(f.jpeg.data(), static_cast<int>(f.jpeg.size()), "JPEG");
        benchmark::DoNotOptimize(image.constBits());
    }
    Rate(state);
}

void MjpgDecodeTurbo(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Frame& f = SceneFrame(w, h);
    tjhandle handle = tjInitDecompress();
    std::vector<unsigned char> bgrx(static_cast<size_t>(w) * h * 4);
    for (auto _ : state) {
        // The pitch of 0 means packed rows of w * 4 bytes, which is how bgrx is sized.
        tjDecompress2(handle, f.jpeg.data(), static_cast<unsigned long>(f.jpeg.size()), bgrx.data(), w, 0, h,
                      TJPF_BGRX, 0);
        benchmark::DoNotOptimize(bgrx.data());
    }
    tjDestroy(handle);
    Rate(state);
}

void OutlineDetection(benchmark::State& state) {
    const Frame& f = SceneFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    cv::RotatedRect rect;
    cv::Rect box;
    for (auto _ : state) {
        // The clone lies inside the timed loop, so the result includes copying the frame, about 60
        // MB at 5184 x 3888.
        const cv::Mat copy = f.bgr.clone();  // the frame thread detects on its own copy
        benchmark::DoNotOptimize(vexo_camera::DetectDocument(copy, &rect, &box));
    }
    Rate(state);
}

}  // namespace

// Each Args pair is width, then height, read back as range(0) and range(1).
#define FRAME_SIZES ->Args({1920, 1080})->Args({5184, 3888})->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(YuyvToRgb) FRAME_SIZES;
BENCHMARK(YuyvToRgbOpenCV) FRAME_SIZES;
BENCHMARK(MjpgDecodeQt) FRAME_SIZES;
BENCHMARK(MjpgDecodeTurbo) FRAME_SIZES;
BENCHMARK(OutlineDetection) FRAME_SIZES;
