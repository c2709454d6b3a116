/* Strip-wise decoder on an A4 300 dpi colour page (2480 x 3508, 4:2:0,
 * quality 85) with one restart interval per MCU row: 1 and 8 threads,
 * parse included, against TurboJPEG decoding the same stream on one thread.
 * The MP/s counter is megapixels per second. */
#include <omp.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "JPG/JPG.h"
#include "JPG/JPGImageIds.h"
#include "JPG/JPGStripDecoder.h"
#include "JPG/JPGStripStream.h"

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

/* Paper with text-like marks, a photo block and a colour ramp (RGB). */
cv::Mat Page() {
    cv::Mat page(kHeight, kWidth, CV_8UC3, cv::Scalar(244, 242, 238));
    cv::RNG rng(77);
    for (int y = 300; y < 3000; y += 24)
        for (int x = 200; x < kWidth - 200; x += 14 + rng.uniform(0, 8))
            cv::rectangle(page, cv::Rect(x, y, rng.uniform(4, 12), 14), cv::Scalar(25, 25, 35), cv::FILLED);
    cv::Mat photo(1000, 1400, CV_32FC3);
    rng.fill(photo, cv::RNG::NORMAL, 128.0, 60.0);
    cv::GaussianBlur(photo, photo, cv::Size(), 3.0);
    photo.convertTo(page(cv::Rect(500, 1200, 1400, 1000)), CV_8UC3);
    for (int x = 0; x < kWidth; ++x)
        cv::line(page, cv::Point(x, 3100), cv::Point(x, 3400), cv::Scalar(x * 255 / kWidth, 90, 200), 1);
    return page;
}

/* cjpeg with a restart marker after every MCU row. */
std::vector<uint8_t> RestartStream() {
    char path[] = "/tmp/stripbenchXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("mkstemp");
    close(fd);
    const std::string cmd = std::string("cjpeg -quality 85 -sample 2x2 -restart 1 -outfile ") + path;
    FILE* pipe = popen(cmd.c_str(), "w");
    if (!pipe) throw std::runtime_error("cjpeg");
    const cv::Mat page = Page();
    fprintf(pipe, "P6\n%d %d\n255\n", kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) fwrite(page.ptr(y), 1, size_t(kWidth) * 3, pipe);
    if (pclose(pipe) != 0) throw std::runtime_error("cjpeg failed");
    std::vector<uint8_t> bytes;
    if (FILE* f = fopen(path, "rb")) {
        uint8_t buf[65536];
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
        fclose(f);
    }
    unlink(path);
    return bytes;
}

const std::vector<uint8_t>& Stream() {
    static const std::vector<uint8_t> stream = RestartStream();
    return stream;
}

void Rate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6,
                                                benchmark::Counter::kIsRate);
}

/* Parse into an id, then decode in strips of stripLines (0: one strip). */
void OwnStripDecode(benchmark::State& state, int threads, int stripLines) {
    const std::vector<uint8_t>& jpeg = Stream();
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
    const long bpl = long(kWidth) * 3;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    for (auto _ : state) {
        int id = 0;
        int rc = imva::ImvaJPGWriteJFIF(&id, jpeg.data(), jpeg.size(), 0, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (stripLines == 0) {
            if (rc == imva::JPGMsg_Ok) rc = imva::ImvaJPGJpegDecoder(&id, out.data(), 24, 1, bpl);
        } else {
            for (long y = 0; y < kHeight && rc == imva::JPGMsg_Ok; y += stripLines)
                rc = imva::ImvaJPGJpegDecoderStrip(&id, out.data() + y * bpl, 24, 1, y, stripLines, bpl);
        }
        if (rc != imva::JPGMsg_Ok) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    omp_set_num_threads(saved);
    Rate(state);
}

void BM_StripDecode_Own_1Thread(benchmark::State& s) { OwnStripDecode(s, 1, 0); }
void BM_StripDecode_Own_8Threads(benchmark::State& s) { OwnStripDecode(s, 8, 0); }
void BM_StripDecode_Own_8Threads_Strips512(benchmark::State& s) { OwnStripDecode(s, 8, 512); }

void BM_StripDecode_Turbo_1Thread(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = Stream();
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
    tjhandle h = tjInitDecompress();
    for (auto _ : state) {
        if (tjDecompress2(h, jpeg.data(), jpeg.size(), out.data(), kWidth, kWidth * 3, kHeight, TJPF_RGB, 0) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(h);
    Rate(state);
}

}  // namespace

BENCHMARK(BM_StripDecode_Own_1Thread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StripDecode_Own_8Threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StripDecode_Own_8Threads_Strips512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StripDecode_Turbo_1Thread)->Unit(benchmark::kMillisecond)->UseRealTime();
