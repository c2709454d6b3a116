/* DoFilter (blur, sharpen, unsharp mask at strength 15) on A4 gray and
 * colour pages at 300 and 600 dpi, against what a user would pick instead:
 * OpenCV's GaussianBlur, filter2D with the library's own kernel and
 * addWeighted for the sharpening, Leptonica's pixUnsharpMasking and
 * ImageMagick's -gaussian-blur and -unsharp (its own run time, less the
 * time it takes to read and write the page). Rates are in megapixels a
 * second. */
#include <allheaders.h>
#include <benchmark/benchmark.h>

#include <map>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "BenchPages.h"
#include "filter/Filter.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"

namespace {

struct Page {
    int w, h, channels;
    std::vector<uint8_t> data;
};

const Page& PageOf(int dpi, int channels) {
    static std::map<std::pair<int, int>, Page> pages;
    auto key = std::make_pair(dpi, channels);
    auto it = pages.find(key);
    if (it != pages.end()) return it->second;
    pagegen::FormSpec s = colourbench::A4(dpi);
    s.photo = true;
    const auto form = pagegen::MakeForm(s);
    Page p{form.width, form.height, channels, {}};
    if (channels == 3) {
        p.data = form.rgb;
    } else {
        p.data.resize(size_t(form.width) * form.height);
        for (size_t i = 0; i < p.data.size(); ++i)
            p.data[i] = uint8_t((3 * form.rgb[3 * i] + 6 * form.rgb[3 * i + 1] + form.rgb[3 * i + 2]) / 10);
    }
    return pages.emplace(key, std::move(p)).first->second;
}

void Rate(benchmark::State& state, const Page& p) {
    state.counters["MP/s"] = benchmark::Counter(double(p.w) * p.h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DoFilter(benchmark::State& state) {
    const int dpi = int(state.range(0)), channels = int(state.range(1)), filter = int(state.range(2));
    const Page& p = PageOf(dpi, channels);
    NIDATA ni{};
    ni.InImage.ScanMode = channels == 3 ? 4 : 2, ni.InImage.BitsPerPixel = uint8_t(8 * channels);
    ni.InImage.Pixel = uint32_t(p.w), ni.InImage.Line = uint32_t(p.h), ni.InImage.BytesPerLine = uint32_t(p.w * channels);
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
    ni.OutImage.Filter = uint8_t(filter), ni.OutImage.Mask.FilterMaskSize = 15;
    uint8_t* out = static_cast<uint8_t*>(imva::AllocateMemory(nullptr, uint32_t(p.data.size()), 0));
    for (auto _ : state) {
        long status = 0;
        DoFilter(p.data.data(), &out, &ni, nullptr, &status);
        benchmark::DoNotOptimize(out);
    }
    imva::FreeMemoryBlock(out);
    Rate(state, p);
}

/* The library's kernel for a resolution, as floats for OpenCV. */
cv::Mat KernelOf(int dpi) {
    const int m = dpi, q = (m + 199) / 200, radius = q <= 0 ? 3 : std::min(q + 2, 7);
    int32_t k[225], w = 0, h = 0, n = 0;
    imva::fGetFixedFilter(k, &w, &h, &n, 2, radius, 12);
    cv::Mat f(h, w, CV_32F);
    for (int i = 0; i < n; ++i) f.at<float>(i / w, i % w) = float(k[i]) / 4096.0f;
    return f;
}

void BM_OpenCvFilter2D(benchmark::State& state) {
    const int dpi = int(state.range(0)), channels = int(state.range(1)), filter = int(state.range(2));
    const Page& p = PageOf(dpi, channels);
    cv::Mat src(p.h, p.w, channels == 3 ? CV_8UC3 : CV_8UC1, const_cast<uint8_t*>(p.data.data())), blur, out;
    const cv::Mat kernel = KernelOf(dpi);
    for (auto _ : state) {
        cv::filter2D(src, blur, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        if (filter == 1)
            cv::addWeighted(src, 0.0, blur, 1.0, 0, out);
        else
            cv::addWeighted(src, 1.0 + (filter == 2 ? 3.75 : 0.8), blur, -(filter == 2 ? 3.75 : 0.8), 0, out);
        benchmark::DoNotOptimize(out.data);
    }
    Rate(state, p);
}

void BM_OpenCvGaussianBlur(benchmark::State& state) {
    const int dpi = int(state.range(0)), channels = int(state.range(1)), filter = int(state.range(2));
    const Page& p = PageOf(dpi, channels);
    cv::Mat src(p.h, p.w, channels == 3 ? CV_8UC3 : CV_8UC1, const_cast<uint8_t*>(p.data.data())), blur, out;
    const int side = KernelOf(dpi).cols;
    for (auto _ : state) {
        cv::GaussianBlur(src, blur, cv::Size(side, side), 0, 0, cv::BORDER_REPLICATE);
        if (filter == 1)
            out = blur;
        else
            cv::addWeighted(src, 1.0 + (filter == 2 ? 3.75 : 0.8), blur, -(filter == 2 ? 3.75 : 0.8), 0, out);
        benchmark::DoNotOptimize(out.data);
    }
    Rate(state, p);
}

void BM_LeptonicaUnsharpMasking(benchmark::State& state) {
    const int dpi = int(state.range(0)), channels = int(state.range(1));
    const Page& p = PageOf(dpi, channels);
    PIX* pix = pixCreate(p.w, p.h, channels == 3 ? 32 : 8);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            if (channels == 3) {
                const uint8_t* c = &p.data[(size_t(y) * p.w + x) * 3];
                pixSetRGBPixel(pix, x, y, c[0], c[1], c[2]);
            } else {
                pixSetPixel(pix, x, y, p.data[size_t(y) * p.w + x]);
            }
        }
    const int half = KernelOf(dpi).cols / 2;
    for (auto _ : state) {
        PIX* out = pixUnsharpMasking(pix, half, 0.8f);
        benchmark::DoNotOptimize(out);
        pixDestroy(&out);
    }
    pixDestroy(&pix);
    Rate(state, p);
}

/* ImageMagick's run less its read and write of the same page. */
void BM_ImageMagick(benchmark::State& state) {
    const int dpi = int(state.range(0)), channels = int(state.range(1)), filter = int(state.range(2));
    const Page& p = PageOf(dpi, channels);
    const std::string in = "/tmp/vexo_filter_bench_" + std::to_string(dpi) + "_" + std::to_string(channels) + ".pnm";
    if (channels == 3) {
        colourbench::WritePpm(in, p.data, p.w, p.h);
    } else {
        FILE* f = fopen(in.c_str(), "wb");
        fprintf(f, "P5\n%d %d\n255\n", p.w, p.h);
        fwrite(p.data.data(), 1, p.data.size(), f);
        fclose(f);
    }
    const double sigma = (KernelOf(dpi).cols / 2) / 2.0;
    const std::string op = filter == 1 ? "-gaussian-blur 0x" + std::to_string(sigma)
                                       : "-unsharp 0x" + std::to_string(sigma) + (filter == 2 ? "+3.75+0" : "+0.8+0.02");
    for (auto _ : state) {
        const double io = colourbench::TimeCommand("convert " + in + " pnm:/dev/null");
        const double run = colourbench::TimeCommand("convert " + in + " " + op + " pnm:/dev/null");
        if (io < 0 || run < 0) {
            state.SkipWithError("ImageMagick failed");
            break;
        }
        state.SetIterationTime(std::max(run - io, 1e-6));
    }
    std::remove(in.c_str());
    Rate(state, p);
}

void Args(benchmark::internal::Benchmark* b) {
    for (int dpi : {300, 600})
        for (int channels : {1, 3})
            for (int filter : {1, 2, 3}) b->Args({dpi, channels, filter});
    b->ArgNames({"dpi", "channels", "filter"})->Unit(benchmark::kMillisecond);
}

void UnsharpArgs(benchmark::internal::Benchmark* b) {
    for (int dpi : {300, 600})
        for (int channels : {1, 3}) b->Args({dpi, channels, 3});
    b->ArgNames({"dpi", "channels", "filter"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DoFilter)->Apply(Args)->UseRealTime();
BENCHMARK(BM_OpenCvFilter2D)->Apply(Args)->UseRealTime();
BENCHMARK(BM_OpenCvGaussianBlur)->Apply(Args)->UseRealTime();
BENCHMARK(BM_LeptonicaUnsharpMasking)->Apply(UnsharpArgs)->UseRealTime();
BENCHMARK(BM_ImageMagick)->Apply(Args)->UseManualTime()->Iterations(2);

}  // namespace
