/* Colour dropout and keep on an A4 form at 300 dpi (red ruling, red stamp,
 * blue signature, DejaVu Sans text) against ImageMagick's
 * -fuzz -fill white -opaque and an OpenCV HSV inRange mask. Each reports
 * milliseconds per page and, as counters, the share of ruling pixels
 * turned white (at least 250) and Tesseract's character error rate on the
 * text of the gray result (comparison only); the automatic dropout (red and
 * automatic choice, fast and quality) reports the same. Automatic colour
 * detection is timed beside Leptonica's pixColorFraction on a colour and a
 * neutral page. */
#include <allheaders.h>
#include <benchmark/benchmark.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "../../CharacterErrorRate.h"
#include "BenchPages.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "Imvara.h"

namespace {

using pagegen::Label;

struct Form {
    pagegen::FormSpec spec;
    pagegen::Form form;
    pagegen::FormColours colours;
};

const Form& TheForm() {
    static const Form f = [] {
        imva::GetProductSetting(nullptr, nullptr, 0, nullptr);
        pagegen::FormSpec s = colourbench::A4(300);
        s.ruling = pagegen::RulingColour::Red;
        static const std::vector<uint8_t> mask = colourbench::TextMask(s);
        s.textMask = &mask;
        Form out{s, pagegen::MakeForm(s), pagegen::ColoursOf(s)};
        return out;
    }();
    return f;
}

double Cer(const std::vector<uint8_t>& gray, int w, int h) {
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng") != 0) return -1;
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(gray.data(), w, h, 1, w);
    api.SetSourceResolution(300);
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    api.End();
    return benchtext::CharacterErrorRate(colourbench::Truth(), text ? text.get() : "");
}

void Score(benchmark::State& state, const std::vector<uint8_t>& gray) {
    const auto& f = TheForm().form;
    state.counters["ruling_white_%"] = 100 * pagegen::ShareGray(f, gray.data(), uint32_t(f.width), Label::Ruling, 250, 255);
    state.counters["text_dark_%"] = 100 * pagegen::ShareGray(f, gray.data(), uint32_t(f.width), Label::Text, 0, 128);
    state.counters["CER_%"] = 100 * Cer(gray, f.width, f.height);
}

NIDATA Record() {
    const auto& f = TheForm().form;
    NIDATA ni{};
    ni.InImage.ScanMode = 4, ni.InImage.BitsPerPixel = 24, ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = uint32_t(f.width), ni.InImage.Line = uint32_t(f.height), ni.InImage.BytesPerLine = uint32_t(3 * f.width);
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.OutMode = 2;
    ni.OutImage.Gray.Mode = 0, ni.OutImage.Gray.AdvDrop = 1;
    ni.OutImage.Gray.BackgroundLevel = 255, ni.OutImage.Gray.BackgroundColor = 255;
    return ni;
}

enum Case { kFilter, kExact, kListed, kKeep };

void BM_Library(benchmark::State& state) {
    const Form& F = TheForm();
    const auto& c = F.colours;
    std::vector<uint8_t> out(size_t(F.form.width) * F.form.height);
    NIDATA base = Record();
    CustomDropColor colours[1] = {};
    colours[0].Drop_R = c.ruling[0], colours[0].Drop_G = c.ruling[1], colours[0].Drop_B = c.ruling[2];
    colours[0].Tolerance = 40, colours[0].BackgroundLevel = 255;
    for (auto _ : state) {
        NIDATA ni = base;
        uint8_t* o = out.data();
        long status = 0;
        switch (state.range(0)) {
            case kFilter:
                ni.OutImage.Gray.ColorFilter = 1, ni.OutImage.Gray.DropThreshold = 40;
                AdvColorDrop(F.form.rgb.data(), &o, &ni, nullptr, &status);
                break;
            case kExact:
                ni.OutImage.Gray.ColorFilter = 4, ni.OutImage.Gray.RDropValue = c.ruling[0];
                ni.OutImage.Gray.GDropValue = c.ruling[1], ni.OutImage.Gray.BDropValue = c.ruling[2];
                ni.OutImage.Gray.DropTolerance = 20;
                AdvColorDrop(F.form.rgb.data(), &o, &ni, nullptr, &status);
                break;
            case kListed: {
                ni.OutImage.Gray.ColorFilter = 4;
                CustomColorStructure list{};
                list.DropColor = colours, list.DropNum = 1;
                AdvColorDrop3(F.form.rgb.data(), &o, &ni, &list, &status);
                break;
            }
            default:
                ni.OutImage.Gray.ColorFilter = 3; /* keep the blue signature */
                AdvColorKeep(F.form.rgb.data(), &o, &ni, nullptr, &status);
                break;
        }
        benchmark::DoNotOptimize(o);
    }
    Score(state, out);
}

/* The automatic engine through AdvColorDrop2: colour filter 1 (red) or 5
 * (automatic), fast (AdvDrop 0x41) or quality (0x81); the engine allocates
 * the page. */
void BM_AutoDropout(benchmark::State& state) {
    const Form& F = TheForm();
    std::vector<uint8_t> out;
    const NIDATA base = Record();
    for (auto _ : state) {
        NIDATA ni = base;
        ni.OutImage.Gray.ColorFilter = uint8_t(state.range(0));
        ni.OutImage.Gray.AdvDrop = uint8_t(state.range(1) ? 0x41 : 0x81);
        ni.OutImage.Gray.DropThreshold = 10;
        uint8_t* o = nullptr;
        long status = 0;
        if (AdvColorDrop2(F.form.rgb.data(), &o, &ni, nullptr, &status) != 0 || !o) {
            state.SkipWithError("AdvColorDrop2 failed");
            break;
        }
        out.assign(o, o + size_t(F.form.width) * F.form.height);
        imva::FreeMemoryBlock(o);
    }
    if (!out.empty()) Score(state, out);
}

/* HSV window around the ruling's hue in OpenCV's 0..180 scale, pixels in it set white. */
void BM_OpenCvInRange(benchmark::State& state) {
    const Form& F = TheForm();
    cv::Mat rgb(F.form.height, F.form.width, CV_8UC3, const_cast<uint8_t*>(F.form.rgb.data())), hsv, mask, gray, m2;
    for (auto _ : state) {
        cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
        cv::inRange(hsv, cv::Scalar(0, 80, 80), cv::Scalar(10, 255, 255), mask);
        cv::inRange(hsv, cv::Scalar(170, 80, 80), cv::Scalar(180, 255, 255), m2);
        mask |= m2;
        cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
        gray.setTo(255, mask);
        benchmark::DoNotOptimize(gray.data);
    }
    Score(state, std::vector<uint8_t>(gray.data, gray.data + gray.total()));
}

void BM_ImageMagickOpaque(benchmark::State& state) {
    const Form& F = TheForm();
    const std::string in = "/tmp/vexo_dropout_bench.ppm", out = "/tmp/vexo_dropout_bench.pgm";
    colourbench::WritePpm(in, F.form.rgb, F.form.width, F.form.height);
    const auto& c = F.colours.ruling;
    const std::string colour = "'rgb(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")'";
    for (auto _ : state) {
        const double io = colourbench::TimeCommand("convert " + in + " -colorspace Gray pgm:/dev/null");
        const double run = colourbench::TimeCommand("convert " + in + " -fuzz 15% -fill white -opaque " + colour +
                                                    " -colorspace Gray " + out);
        if (io < 0 || run < 0) {
            state.SkipWithError("ImageMagick failed");
            break;
        }
        state.SetIterationTime(std::max(run - io, 1e-6));
    }
    Score(state, colourbench::ReadPnm(out, 1));
    std::remove(in.c_str());
    std::remove(out.c_str());
}

const std::vector<uint8_t>& Neutral() {
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p = TheForm().form.rgb;
        for (size_t i = 0; i < p.size(); i += 3) p[i] = p[i + 1] = p[i + 2] = uint8_t((p[i] + p[i + 1] + p[i + 2]) / 3);
        return p;
    }();
    return page;
}

void BM_AutoColorDetection(benchmark::State& state) {
    const Form& F = TheForm();
    const auto& page = state.range(0) ? F.form.rgb : Neutral();
    NIDATA base = Record();
    base.OutImage.OutMode = 0, base.OutImage.ACThreshold = 37;
    long status = 0;
    for (auto _ : state) {
        NIDATA ni = base;
        AutoColorDetection(page.data(), nullptr, &ni, nullptr, &status);
    }
    state.counters["colour"] = status == -1002;
}

void BM_LeptonicaColorFraction(benchmark::State& state) {
    const Form& F = TheForm();
    const auto& page = state.range(0) ? F.form.rgb : Neutral();
    PIX* pix = pixCreate(F.form.width, F.form.height, 32);
    for (int y = 0; y < F.form.height; ++y)
        for (int x = 0; x < F.form.width; ++x) {
            const uint8_t* c = &page[(size_t(y) * F.form.width + x) * 3];
            pixSetRGBPixel(pix, x, y, c[0], c[1], c[2]);
        }
    l_float32 pixfract = 0, colorfract = 0;
    for (auto _ : state) pixColorFraction(pix, 20, 248, 40, 1, &pixfract, &colorfract);
    state.counters["colour_fraction_%"] = 100 * colorfract;
    pixDestroy(&pix);
}

BENCHMARK(BM_Library)->Arg(kFilter)->Arg(kExact)->Arg(kListed)->Arg(kKeep)->ArgName("case")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoDropout)->ArgsProduct({{1, 5}, {1, 0}})->ArgNames({"filter", "fast"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvInRange)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageMagickOpaque)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_AutoColorDetection)->Arg(1)->Arg(0)->ArgName("colour")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LeptonicaColorFraction)->Arg(1)->Arg(0)->ArgName("colour")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
