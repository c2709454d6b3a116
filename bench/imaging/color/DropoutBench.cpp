/* Colour dropout and keep on an A4 form at 300 dpi (red ruling, red stamp,
 * blue signature, DejaVu Sans text), the library's fixed colours and its
 * automatic dropout (red and automatic choice, fast and quality), each paired
 * with an OpenCV HSV inRange mask in the same iterations, on one thread a
 * side and on eight; ImageMagick's -fuzz -fill white -opaque beside them.
 * Each reports milliseconds per page and, as counters, the share of ruling
 * pixels turned white (at least 250) and Tesseract's character error rate on
 * the text of the gray result (comparison only), the peer's with "peer_".
 * Automatic colour detection is paired with Leptonica's pixColorFraction
 * (one thread, all it has) on a colour and a neutral page. */
#include <allheaders.h>
#include <benchmark/benchmark.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "../../CharacterErrorRate.h"
#include "../../OpenCvThreads.h"
#include "../../PairedRun.h"
#include "BenchPages.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "Imvara.h"

namespace {

using pagegen::Label;

// Times colour dropout, keep and colour detection on one synthetic form and scores the gray pages
// that come out. The form is built on first use and then shared, so the results refer to the same
// pixels. A static initialiser registers the paired benchmarks; each prepares buffers and
// settings, hands the library call and the peer call to PairedRun, and reads the last result
// afterwards, so OCR stays out of the measured calls. The peer's dropout scores are computed by
// the first pair that gets that far and reported again by later ones.
struct Form {
    pagegen::FormSpec spec;
    pagegen::Form form;
    pagegen::FormColours colours;
};

// The function-local static is built once, on the first call, and the reference stays valid until
// the program ends. InRange relies on this, as it wraps the form's pixels instead of copying them.
const Form& TheForm() {
    static const Form f = [] {
        imva::GetProductSetting(nullptr, nullptr, 0, nullptr);
        pagegen::FormSpec s = colourbench::A4(300);
        s.ruling = pagegen::RulingColour::Red;
        // The spec keeps a pointer to this mask and is copied into the result, so the mask has to
        // be static; a local vector would leave that pointer dangling once the lambda returns.
        static const std::vector<uint8_t> mask = colourbench::TextMask(s);
        s.textMask = &mask;
        Form out{s, pagegen::MakeForm(s), pagegen::ColoursOf(s)};
        return out;
    }();
    return f;
}

// Expects w * h tightly packed gray bytes. Returns -1 when Tesseract cannot load its English data,
// which ScoresOf scales to a CER_% of -100, so a negative counter means no OCR was run.
double Cer(const std::vector<uint8_t>& gray, int w, int h) {
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng") != 0) return -1;
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(gray.data(), w, h, 1, w);
    api.SetSourceResolution(300);
    // GetUTF8Text returns an array the caller must delete with delete[], hence the array form of
    // unique_ptr; the text is fetched before End releases the engine's results.
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    api.End();
    return benchtext::CharacterErrorRate(colourbench::Truth(), text ? text.get() : "");
}

using Scores = std::vector<std::pair<std::string, double>>;

Scores ScoresOf(const std::vector<uint8_t>& gray, const std::string& prefix) {
    const auto& f = TheForm().form;
    return {{prefix + "ruling_white_%", 100 * pagegen::ShareGray(f, gray.data(), uint32_t(f.width), Label::Ruling, 250, 255)},
            {prefix + "text_dark_%", 100 * pagegen::ShareGray(f, gray.data(), uint32_t(f.width), Label::Text, 0, 128)},
            {prefix + "CER_%", 100 * Cer(gray, f.width, f.height)}};
}

// Counters are keyed by name and assignment overwrites, so the "peer_" prefix is what lets both
// sides' scores stand in one benchmark.
void Report(benchmark::State& state, const Scores& scores) {
    for (const auto& [name, value] : scores) state.counters[name] = value;
}

void Score(benchmark::State& state, const std::vector<uint8_t>& gray) { Report(state, ScoresOf(gray, "")); }

// Describes the form as tightly packed 24-bit RGB, so a row of 2480 pixels takes 7440 bytes with
// no padding. The fields not named here stay zero, and callers adjust their own copy.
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

/* The peer: an HSV window around the ruling's hue in OpenCV's 0..180 scale,
 * the pixels in it set white on the gray page. */
struct InRange {
    // Kept as members so that OpenCV reuses the buffers of the first run; later runs of the same
    // size then measure no allocation.
    cv::Mat rgb, hsv, mask, m2, gray;
    InRange() {
        const Form& F = TheForm();
        // Wraps the form's bytes without a copy. The const_cast is needed for the Mat constructor,
        // and the pixels are only read from here on.
        rgb = cv::Mat(F.form.height, F.form.width, CV_8UC3, const_cast<uint8_t*>(F.form.rgb.data()));
    }
    void operator()() {
        cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
        // Red sits at both ends of the hue circle, so one range cannot cover it: pure red has hue
        // 0 and falls in this window, while (255, 0, 40) has about 351 degrees, 175 on the halved
        // scale, and falls in the next. The minimum saturation of 80 leaves out black and gray
        // text, whose saturation is 0.
        cv::inRange(hsv, cv::Scalar(0, 80, 80), cv::Scalar(10, 255, 255), mask);
        cv::inRange(hsv, cv::Scalar(170, 80, 80), cv::Scalar(180, 255, 255), m2);
        mask |= m2;
        cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
        // Has to follow the gray conversion, which rewrites the whole page and would undo the
        // white pixels.
        gray.setTo(255, mask);
        benchmark::DoNotOptimize(gray.data);
    }
};

/* The peer's scores, the same for every pair: its output does not change. */
void ScorePeer(benchmark::State& state, const InRange& peer) {
    // Runs on the first call only, so the peer must have filled its gray page by then. The Mat
    // allocated its own rows and is continuous, so total() is also its size in bytes.
    static const Scores scores = ScoresOf(std::vector<uint8_t>(peer.gray.data, peer.gray.data + peer.gray.total()), "peer_");
    Report(state, scores);
}

/* The library's fixed-colour dropouts and keep. */
void Library(benchmark::State& state, Case which, Sides sides) {
    const OpenCvThreads cvThreads(sides.peer);
    const Form& F = TheForm();
    const auto& c = F.colours;
    // The page is allocated once, outside the measured calls, and the library is given its
    // address; the scores are read from here.
    std::vector<uint8_t> out(size_t(F.form.width) * F.form.height);
    NIDATA base = Record();
    CustomDropColor colours[1] = {};
    colours[0].Drop_R = c.ruling[0], colours[0].Drop_G = c.ruling[1], colours[0].Drop_B = c.ruling[2];
    colours[0].Tolerance = 40, colours[0].BackgroundLevel = 255;
    InRange peer;
    PairedRun(
        state, sides, [] {},
        [&] {
            // A fresh copy for each run, because the call takes the record by non-const pointer
            // and the cases below change it.
            NIDATA ni = base;
            uint8_t* o = out.data();
            long status = 0;
            // Filter 1 names a fixed colour, filter 4 takes the ruling's own RGB, either from the
            // record's drop values (tolerance 20) or from a one-entry list (tolerance 40). kKeep
            // goes through the default branch.
            switch (which) {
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
                    // The list only points at the array, which lives in the enclosing function and
                    // so outlasts every run.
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
        },
        [&] { peer(); });
    Score(state, out);
    // Must come after PairedRun, since the first call reads the gray page that the peer's runs
    // produced.
    ScorePeer(state, peer);
}

/* The automatic engine through AdvColorDrop2: colour filter 1 (red) or 5
 * (automatic), fast (AdvDrop 0x41) or quality (0x81); the engine allocates
 * the page. */
void AutoDropout(benchmark::State& state, int filter, bool fast, Sides sides) {
    const OpenCvThreads cvThreads(sides.peer);
    const Form& F = TheForm();
    std::vector<uint8_t> out;
    const NIDATA base = Record();
    bool ok = true;
    InRange peer;
    PairedRun(
        state, sides, [] {},
        [&] {
            NIDATA ni = base;
            ni.OutImage.Gray.ColorFilter = uint8_t(filter);
            ni.OutImage.Gray.AdvDrop = uint8_t(fast ? 0x41 : 0x81);
            ni.OutImage.Gray.DropThreshold = 10;
            // A null pointer on entry asks for a new page, unlike in Library, where the caller's
            // own buffer is passed.
            uint8_t* o = nullptr;
            long status = 0;
            // The call stands first in the chain, so it still runs after an earlier failure, while
            // the trailing ok makes one failure stick to the end of the benchmark.
            ok = AdvColorDrop2(F.form.rgb.data(), &o, &ni, nullptr, &status) == 0 && o && ok;
            // The result is copied out before its block is freed in the next statement. Without
            // that free each run would leave a whole page behind, about 8.7 MB for 2480 by 3508
            // pixels. Both steps count in the library's time.
            if (o) out.assign(o, o + size_t(F.form.width) * F.form.height);
            imva::FreeMemoryBlock(o);
        },
        [&] { peer(); });
    // Leaves before scoring, because out may be empty and the OCR reads width times height bytes
    // from it.
    if (!ok) return state.SkipWithError("AdvColorDrop2 failed");
    Score(state, out);
    ScorePeer(state, peer);
}

void BM_ImageMagickOpaque(benchmark::State& state) {
    const Form& F = TheForm();
    const std::string in = "/tmp/vexo_dropout_bench.ppm", out = "/tmp/vexo_dropout_bench.pgm";
    colourbench::WritePpm(in, F.form.rgb, F.form.width, F.form.height);
    const auto& c = F.colours.ruling;
    // The single quotes keep the shell from interpreting the parentheses of rgb(...).
    const std::string colour = "'rgb(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")'";
    for (auto _ : state) {
        // Times reading and gray conversion alone, so that subtracting it leaves roughly the cost
        // of the colour replacement.
        const double io = colourbench::TimeCommand("convert " + in + " -colorspace Gray pgm:/dev/null");
        const double run = colourbench::TimeCommand("convert " + in + " -fuzz 15% -fill white -opaque " + colour +
                                                    " -colorspace Gray " + out);
        if (io < 0 || run < 0) {
            state.SkipWithError("ImageMagick failed");
            break;
        }
        // With run 0.9 s and io 0.4 s the iteration counts as 0.5 s. Noise can make io the larger
        // one, so the difference is held at one microsecond or more instead of going negative.
        state.SetIterationTime(std::max(run - io, 1e-6));
    }
    // Has to read the output before the file is removed below.
    Score(state, colourbench::ReadPnm(out, 1));
    std::remove(in.c_str());
    std::remove(out.c_str());
}

const std::vector<uint8_t>& Neutral() {
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p = TheForm().form.rgb;
        // Each pixel takes the mean of its channels, for example (200, 50, 20) becomes 90 three
        // times. The sum is computed as int, so it cannot overflow a byte before the division.
        for (size_t i = 0; i < p.size(); i += 3) p[i] = p[i + 1] = p[i + 2] = uint8_t((p[i] + p[i + 1] + p[i + 2]) / 3);
        return p;
    }();
    return page;
}

/* The library's automatic colour detection against Leptonica's
 * pixColorFraction on the form (colour) or its neutral copy. */
void ColourDetection(benchmark::State& state, bool colour, Sides sides) {
    const Form& F = TheForm();
    const auto& page = colour ? F.form.rgb : Neutral();
    NIDATA base = Record();
    base.OutImage.OutMode = 0, base.OutImage.ACThreshold = 37;
    long status = 0;
    // Leptonica needs its own 32-bit image; it is filled before the paired run, so the conversion
    // is not charged to the peer.
    PIX* pix = pixCreate(F.form.width, F.form.height, 32);
    for (int y = 0; y < F.form.height; ++y)
        for (int x = 0; x < F.form.width; ++x) {
            const uint8_t* c = &page[(size_t(y) * F.form.width + x) * 3];
            pixSetRGBPixel(pix, x, y, c[0], c[1], c[2]);
        }
    l_float32 pixfract = 0, colorfract = 0;
    PairedRun(
        state, sides, [] {},
        [&] {
            NIDATA ni = base;
            AutoColorDetection(page.data(), nullptr, &ni, nullptr, &status);
        },
        [&] { pixColorFraction(pix, 20, 248, 40, 1, &pixfract, &colorfract); });
    // The library's verdict is read from the status of its last run: -1002 is counted as colour
    // and gives 1, any other value 0.
    state.counters["colour"] = status == -1002;
    // A pixel counts as coloured by the spread of its channels against 40: (200, 150, 150) spreads
    // 50 and counts, while the neutral page spreads 0 everywhere and gives 0 %.
    state.counters["peer_colour_fraction_%"] = 100 * colorfract;
    pixDestroy(&pix);
}

// Initialising this constant registers the benchmarks before main runs: eight for each of two
// thread settings, then four for detection, 20 in all. The lambdas run long after the loops end,
// so they capture by value.
const bool kRegistered = [] {
    const std::pair<Case, const char*> cases[] = {{kFilter, "filter"}, {kExact, "exact"}, {kListed, "listed"}, {kKeep, "keep"}};
    for (Sides sides : {Sides{1, 1}, Sides{8, 8}}) {
        for (const auto& c : cases) {
            const Case which = c.first;
            RegisterPaired(std::string("BM_Library_Paired/case:") + c.second, sides,
                           [=](benchmark::State& s) { Library(s, which, sides); });
        }
        for (int filter : {1, 5})
            for (bool fast : {true, false})
                RegisterPaired("BM_AutoDropout_Paired/filter:" + std::to_string(filter) + "/fast:" + (fast ? "1" : "0"),
                               sides, [=](benchmark::State& s) { AutoDropout(s, filter, fast, sides); });
    }
    // Leptonica stays at one thread here even when the library gets eight.
    for (Sides sides : {Sides{1, 1}, Sides{8, 1}})
        for (bool colour : {true, false})
            RegisterPaired(std::string("BM_AutoColorDetection_Paired/colour:") + (colour ? "1" : "0"), sides,
                           [=](benchmark::State& s) { ColourDetection(s, colour, sides); });
    return true;
}();

// Manual time makes the benchmark report what SetIterationTime was given, not the wall time of
// both commands.
BENCHMARK(BM_ImageMagickOpaque)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
