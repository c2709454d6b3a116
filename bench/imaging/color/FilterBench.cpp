/* DoFilter (blur, sharpen, unsharp mask at strength 15) on A4 gray and
 * colour pages at 300 and 600 dpi, paired in the same iterations with what a
 * user would pick instead: OpenCV's filter2D with the library's own kernel
 * (the same work; one thread a side and eight) or its GaussianBlur, with
 * addWeighted for the sharpening, and Leptonica's pixUnsharpMasking (one
 * thread, all it has); beside them ImageMagick's -gaussian-blur and -unsharp
 * (its own run time, less the time it takes to read and write the page).
 * Rates are the library's, in megapixels a second. */
#include <allheaders.h>
#include <benchmark/benchmark.h>

#include <map>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "../../OpenCvThreads.h"
#include "../../PairedRun.h"
#include "BenchPages.h"
#include "filter/Filter.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"

namespace {

// Runs one filter over a cached test page, once through the library and once through a peer, and
// reports the throughput. The library's wrapper and the peers share a constructor taking page,
// resolution and filter number, and a call operator that does one run, so one template can pair
// the library with any of them. Conversions and kernels are prepared in the constructors, leaving
// the filtering in the measured call. The peers take their kernel or its size from the same
// function, which keeps the blurs comparable.
struct Page {
    int w, h, channels;
    std::vector<uint8_t> data;
};

// Builds a page once for each resolution and channel count. References into a std::map survive
// later insertions, so callers may hold the result for the whole run.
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
        // Gray is weighted 3, 6 and 1 tenths: (200, 100, 50) gives (600 + 600 + 50) / 10 = 125.
        // White gives exactly 255, so the cast loses nothing.
        for (size_t i = 0; i < p.data.size(); ++i)
            p.data[i] = uint8_t((3 * form.rgb[3 * i] + 6 * form.rgb[3 * i + 1] + form.rgb[3 * i + 2]) / 10);
    }
    return pages.emplace(key, std::move(p)).first->second;
}

void Rate(benchmark::State& state, const Page& p) {
    // The value is the size of one page; the flag makes the library multiply it by the iterations
    // and divide by the time. A page of 8.7 megapixels at 0.1 s each shows as 87 MP/s.
    state.counters["MP/s"] = benchmark::Counter(double(p.w) * p.h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

/* The library's filter on the page into its own block. */
struct Library {
    const Page& p;
    NIDATA ni{};
    // A block from the library's allocator with as many bytes as the page, so it must be released
    // through FreeMemoryBlock, as the destructor does.
    uint8_t* out;
    Library(const Page& page, int dpi, int filter)
        : p(page), out(static_cast<uint8_t*>(imva::AllocateMemory(nullptr, uint32_t(page.data.size()), 0))) {
        ni.InImage.ScanMode = p.channels == 3 ? 4 : 2, ni.InImage.BitsPerPixel = uint8_t(8 * p.channels);
        ni.InImage.Pixel = uint32_t(p.w), ni.InImage.Line = uint32_t(p.h);
        ni.InImage.BytesPerLine = uint32_t(p.w * p.channels);
        ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
        ni.OutImage.Filter = uint8_t(filter), ni.OutImage.Mask.FilterMaskSize = 15;
    }
    ~Library() { imva::FreeMemoryBlock(out); }
    void operator()() {
        long status = 0;
        // Passes the address of the member, so the destructor frees whatever block the pointer
        // holds after the last run.
        DoFilter(p.data.data(), &out, &ni, nullptr, &status);
        benchmark::DoNotOptimize(out);
    }
};

/* The library's kernel for a resolution, as floats for OpenCV. */
cv::Mat KernelOf(int dpi) {
    // The radius grows with the resolution: 300 dpi gives q = 499 / 200 = 2 and radius 4, 600 dpi
    // gives q = 3 and radius 5. It is capped at 7, and 225 entries hold a square of side 2 * 7 + 1
    // = 15.
    const int m = dpi, q = (m + 199) / 200, radius = q <= 0 ? 3 : std::min(q + 2, 7);
    int32_t k[225], w = 0, h = 0, n = 0;
    imva::fGetFixedFilter(k, &w, &h, &n, 2, radius, 12);
    cv::Mat f(h, w, CV_32F);
    // The weights come row by row as integers; dividing by 4096 turns 1024 into 0.25. With a width
    // of 9, entry 20 lands in row 2, column 2.
    for (int i = 0; i < n; ++i) f.at<float>(i / w, i % w) = float(k[i]) / 4096.0f;
    return f;
}

cv::Mat MatOf(const Page& p) {
    // Only a header over the page's packed rows: nothing is copied, so the page must outlive the
    // Mat and must not be written through it.
    return cv::Mat(p.h, p.w, p.channels == 3 ? CV_8UC3 : CV_8UC1, const_cast<uint8_t*>(p.data.data()));
}

/* OpenCV's filter2D with the library's kernel, and the sharpening's weights. */
struct OpenCvFilter2D {
    cv::Mat src, blur, out, kernel;
    int filter;
    OpenCvFilter2D(const Page& p, int dpi, int f) : src(MatOf(p)), kernel(KernelOf(dpi)), filter(f) {}
    void operator()() {
        // The anchor (-1, -1) means the kernel's centre, and the edge pixels are repeated outward
        // where the kernel reaches past the page.
        cv::filter2D(src, blur, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        // Weights 0 and 1 make the output equal to the blur, at the price of a second pass.
        // Otherwise the result is src + a * (src - blur): with src 100 and blur 80, filter 2 (a =
        // 3.75) gives 475 - 300 = 175 and filter 3 (a = 0.8) gives 180 - 64 = 116. Results outside
        // 0 to 255 are clamped.
        if (filter == 1)
            cv::addWeighted(src, 0.0, blur, 1.0, 0, out);
        else
            cv::addWeighted(src, 1.0 + (filter == 2 ? 3.75 : 0.8), blur, -(filter == 2 ? 3.75 : 0.8), 0, out);
        benchmark::DoNotOptimize(out.data);
    }
};

/* OpenCV's GaussianBlur of the kernel's size, and the sharpening's weights. */
struct OpenCvGaussianBlur {
    cv::Mat src, blur, out;
    int side, filter;
    OpenCvGaussianBlur(const Page& p, int dpi, int f) : src(MatOf(p)), side(KernelOf(dpi).cols), filter(f) {}
    void operator()() {
        // A sigma of 0 lets OpenCV derive it from the side; a side of 9 gives 0.3 * (4 - 1) + 0.8
        // = 1.7. The weights therefore differ from the library's kernel although the size is the
        // same.
        cv::GaussianBlur(src, blur, cv::Size(side, side), 0, 0, cv::BORDER_REPLICATE);
        // Assigning a Mat shares its pixels, so the plain blur needs no second pass here.
        if (filter == 1)
            out = blur;
        else
            cv::addWeighted(src, 1.0 + (filter == 2 ? 3.75 : 0.8), blur, -(filter == 2 ? 3.75 : 0.8), 0, out);
        benchmark::DoNotOptimize(out.data);
    }
};

/* Leptonica's unsharp masking of the kernel's half size at 0.8. */
struct LeptonicaUnsharpMasking {
    PIX* pix;
    int half;
    // The unnamed third parameter, the filter number, is ignored; it is there so that Paired can
    // construct each peer alike.
    LeptonicaUnsharpMasking(const Page& p, int dpi, int) : pix(pixCreate(p.w, p.h, p.channels == 3 ? 32 : 8)) {
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                if (p.channels == 3) {
                    const uint8_t* c = &p.data[(size_t(y) * p.w + x) * 3];
                    pixSetRGBPixel(pix, x, y, c[0], c[1], c[2]);
                } else {
                    pixSetPixel(pix, x, y, p.data[size_t(y) * p.w + x]);
                }
            }
        // Integer division gives the half size without the centre, for example 9 / 2 = 4.
        half = KernelOf(dpi).cols / 2;
    }
    ~LeptonicaUnsharpMasking() { pixDestroy(&pix); }
    void operator()() {
        // Each call returns a new image, so it is destroyed within the run, and its allocation is
        // part of the measured time.
        PIX* out = pixUnsharpMasking(pix, half, 0.8f);
        benchmark::DoNotOptimize(out);
        pixDestroy(&out);
    }
};

template <class Peer>
void Paired(benchmark::State& state, int dpi, int channels, int filter, Sides sides) {
    // Declared first and held to the end of the function, so it covers both the peer's
    // construction and its runs.
    const OpenCvThreads cvThreads(sides.peer);
    const Page& p = PageOf(dpi, channels);
    Library own(p, dpi, filter);
    Peer peer(p, dpi, filter);
    PairedRun(state, sides, [] {}, [&] { own(); }, [&] { peer(); });
    Rate(state, p);
}

/* ImageMagick's run less its read and write of the same page. */
void BM_ImageMagick(benchmark::State& state) {
    // The positions follow the order in which Args lists the values: resolution, channels, filter.
    const int dpi = int(state.range(0)), channels = int(state.range(1)), filter = int(state.range(2));
    const Page& p = PageOf(dpi, channels);
    const std::string in = "/tmp/vexo_filter_bench_" + std::to_string(dpi) + "_" + std::to_string(channels) + ".pnm";
    if (channels == 3) {
        colourbench::WritePpm(in, p.data, p.w, p.h);
    } else {
        FILE* f = fopen(in.c_str(), "wb");
        // Binary PGM: a short text header with the size and the maximum value, one newline, then
        // the raw bytes.
        fprintf(f, "P5\n%d %d\n255\n", p.w, p.h);
        fwrite(p.data.data(), 1, p.data.size(), f);
        fclose(f);
    }
    // Half the kernel's half size; a side of 9 gives 4 / 2.0 = 2. The inner division is on
    // integers, the outer is not.
    const double sigma = (KernelOf(dpi).cols / 2) / 2.0;
    // The leading 0 leaves the radius to ImageMagick. For sharpening, the gain and the threshold
    // follow the sigma, with the gains matching the 3.75 and 0.8 used for OpenCV.
    const std::string op = filter == 1 ? "-gaussian-blur 0x" + std::to_string(sigma)
                                       : "-unsharp 0x" + std::to_string(sigma) + (filter == 2 ? "+3.75+0" : "+0.8+0.02");
    for (auto _ : state) {
        const double io = colourbench::TimeCommand("convert " + in + " pnm:/dev/null");
        const double run = colourbench::TimeCommand("convert " + in + " " + op + " pnm:/dev/null");
        if (io < 0 || run < 0) {
            state.SkipWithError("ImageMagick failed");
            break;
        }
        // Subtracts the plain read and write time; the floor keeps a noisy pair of timings from
        // giving zero or less.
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

// Registers 44 pairs before main: three for each of the 12 combinations, and two more for the four
// with filter 3.
const bool kRegistered = [] {
    for (int dpi : {300, 600})
        for (int channels : {1, 3})
            for (int filter : {1, 2, 3}) {
                const std::string page = "/dpi:" + std::to_string(dpi) + "/channels:" + std::to_string(channels) +
                                         "/filter:" + std::to_string(filter);
                for (Sides sides : {Sides{1, 1}, Sides{8, 8}})
                    RegisterPaired("BM_DoFilter_VsOpenCvFilter2D" + page, sides, [=](benchmark::State& s) {
                        Paired<OpenCvFilter2D>(s, dpi, channels, filter, sides);
                    });
                RegisterPaired("BM_DoFilter_VsOpenCvGaussianBlur" + page, Sides{8, 8}, [=](benchmark::State& s) {
                    Paired<OpenCvGaussianBlur>(s, dpi, channels, filter, Sides{8, 8});
                });
                // The Leptonica peer applies unsharp masking at 0.8 whatever the filter number, so
                // it matches filter 3 alone.
                if (filter == 3)
                    for (Sides sides : {Sides{1, 1}, Sides{8, 1}})
                        RegisterPaired("BM_DoFilter_VsLeptonicaUnsharpMasking" + page, sides, [=](benchmark::State& s) {
                            Paired<LeptonicaUnsharpMasking>(s, dpi, channels, filter, sides);
                        });
            }
    return true;
}();

BENCHMARK(BM_ImageMagick)->Apply(Args)->UseManualTime()->Iterations(2);

}  // namespace
