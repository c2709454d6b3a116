/* Background processing: the export's mapping of BackgroundSmooth and the
 * background sensitivity, and the engine on worn cream forms (texture, lamp
 * gradient, show-through) in flattening and remove-all modes, all
 * performance modes, in place and not; refusals, dumps, thread counts and
 * out-of-memory exits. */
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bgp/BGP.h"
#include "FormPages.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "interface/InterfaceBackground.h"
#include "TempDir.h"

namespace {

using imva::BackgroundDocLine;
using pagegen::Label;

TEST(BackgroundArguments, SmoothBitsAndSensitivityTable) {
    const struct {
        uint8_t smooth, m;
        int removeAll, pad, mode, hatchOff, perf, fg, bg, threshold, correction;
        BackgroundDocLine line;
    } cases[] = {
        {0x30, 5, 0, 0, 0, 1, 0, 14, 20, 80, 0, BackgroundDocLine::Mixed},
        {0x31, 2, 0, 0, 0, 0, 0, 14, 9, 80, 0, BackgroundDocLine::Mixed},
        {0xF1, 4, 2, 0, 1, 0, 0, 16, 12, 80, 0, BackgroundDocLine::Mixed},
        {0xF3, 1, 1, 1, 1, 0, 0, 14, 0, 80, 0, BackgroundDocLine::Mixed},
        {0x24, 1, 1, 1, 1, 0, 0, 8, 3, 92, 1, BackgroundDocLine::Photo},
        {0x10, 1, 1, 1, 1, 0, 0, 12, 0, 80, 0, BackgroundDocLine::Text},
        {0x00, 1, 1, 1, 1, 0, 2, 10, 0, 80, 0, BackgroundDocLine::Automatic},
        {0x20, 0, 1, 1, 1, 0, 2, 10, 0, 80, 0, BackgroundDocLine::Automatic},
        {0x50, 0, 0, 0, 1, 0, 2, 14, 0, 80, 0, BackgroundDocLine::Automatic},
        {0x50, 3, 0, 0, 1, 0, 0, 16, 7, 80, 0, BackgroundDocLine::Text},
        {0x60, 3, 0, 0, 1, 0, 0, 12, 11, 80, 0, BackgroundDocLine::Photo},
        {0xC0, 2, 1, 0, 1, 0, 2, 14, 4, 80, 0, BackgroundDocLine::Automatic},
        {0xC0, 4, 2, 0, 1, 0, 2, 16, 12, 80, 0, BackgroundDocLine::Automatic},
        {0xC2, 4, 2, 1, 1, 0, 2, 16, 12, 80, 0, BackgroundDocLine::Automatic},
        {0x40, 4, 0, 0, 1, 0, 2, 14, 12, 80, 0, BackgroundDocLine::Automatic},
        {0x12, 2, 0, 0, 0, 1, 0, 16, 8, 80, 0, BackgroundDocLine::Text},
        {0x02, 4, 0, 0, 0, 1, 2, 14, 17, 80, 0, BackgroundDocLine::Automatic},
        {0x26, 6, 0, 0, 0, 1, 0, 12, 20, 92, 1, BackgroundDocLine::Photo},
        {0xC4, 1, 1, 0, 1, 0, 2, 14, 0, 92, 1, BackgroundDocLine::Automatic},
        {0xD0, 1, 1, 0, 1, 0, 0, 16, 0, 80, 0, BackgroundDocLine::Text},
        {0x80, 1, 1, 1, 1, 0, 2, 10, 0, 80, 0, BackgroundDocLine::Automatic},
    };
    for (const auto& c : cases) {
        const auto a = imva::BackgroundArgumentsOf(c.smooth, c.m);
        const std::string what = "smooth " + std::to_string(c.smooth) + " m " + std::to_string(c.m);
        EXPECT_EQ(a.lDoRemoveAll, c.removeAll) << what;
        EXPECT_EQ(a.lPadWithBG, c.pad) << what;
        EXPECT_EQ(a.lMode, c.mode) << what;
        EXPECT_EQ(a.lDisableHatchRemoval, c.hatchOff) << what;
        EXPECT_EQ(a.lPerformanceMode, c.perf) << what;
        EXPECT_EQ(a.byForegroundSensitivity, c.fg) << what;
        EXPECT_EQ(a.byBackgroundSensitivity, c.bg) << what;
        EXPECT_EQ(a.byThreshold, c.threshold) << what;
        EXPECT_EQ(a.lHasColorCorrection, c.correction) << what;
        EXPECT_EQ(a.lRegionSize100In2, 100) << what;
        EXPECT_EQ(int(a.line), int(c.line)) << what;
    }
}

/* A worn cream form at 200 dpi. */
pagegen::Form WornForm(int dpi = 200) {
    pagegen::FormSpec spec;
    spec.width = 1700 * dpi / 200, spec.height = 2200 * dpi / 200, spec.dpi = dpi;
    spec.paper = pagegen::PaperKind::Cream;
    spec.stamp = false;
    pagegen::Form f = pagegen::MakeForm(spec);
    pagegen::WearPaper(f, pagegen::PaperWear{});
    return f;
}

double PaperSpread(const pagegen::Form& f, const uint8_t* page, int bpp, uint32_t bpl) {
    double sum = 0, sum2 = 0;
    uint64_t n = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            if (f.label[size_t(y) * f.width + x] != Label::Paper) continue;
            const uint8_t* p = page + size_t(y) * bpl + size_t(x) * bpp;
            const double l = bpp == 1 ? p[0] : (p[0] + p[1] + p[2]) / 3.0;
            sum += l, sum2 += l * l, ++n;
        }
    const double mean = sum / double(n);
    return std::sqrt(std::max(0.0, sum2 / double(n) - mean * mean));
}

/* Share of a label's pixels whose bytes equal the reference's. */
double Same(const pagegen::Form& f, const uint8_t* a, const uint8_t* b, int bpp, uint32_t bpl, Label l) {
    const int bytes = std::min(bpp, 3); /* a fourth sample is not the page's */
    uint64_t n = 0, same = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            if (f.label[size_t(y) * f.width + x] != l) continue;
            const size_t o = size_t(y) * bpl + size_t(x) * bpp;
            ++n, same += std::memcmp(a + o, b + o, size_t(bytes)) == 0;
        }
    return n ? double(same) / double(n) : 1.0;
}

/* Share of a label's pixels equal to one colour. */
double Equal(const pagegen::Form& f, const uint8_t* a, int bpp, uint32_t bpl, Label l, const uint8_t* colour,
             int bytes = 0) {
    if (!bytes) bytes = bpp;
    uint64_t n = 0, eq = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            if (f.label[size_t(y) * f.width + x] != l) continue;
            ++n, eq += std::memcmp(a + size_t(y) * bpl + size_t(x) * bpp, colour, size_t(bytes)) == 0;
        }
    return n ? double(eq) / double(n) : 1.0;
}

struct Outcome {
    int64_t result = 99, status = 99;
    std::vector<uint8_t> out;
};

Outcome Process(const pagegen::PackedForm& p, int seq, int mode, int removeAll, int pad, int hatchOff, int perf,
            bool inPlace, uint8_t fg = 14, uint8_t bg = 10, uint8_t fill = 250) {
    Outcome r;
    r.out = p.data;
    uint8_t* dst = inPlace ? r.out.data() : nullptr;
    const uint8_t* src = inPlace ? r.out.data() : p.data.data();
    r.result = imva::bgpBackgroundProcess(src, &dst, p.bitsPerPixel, seq, p.width, p.height, p.bytesPerLine, 200, 200,
                                          0, mode, removeAll, pad, hatchOff, perf, 80, 100, fg, bg, fill, fill, fill,
                                          &r.status);
    if (!inPlace && dst) {
        std::memcpy(r.out.data(), dst, r.out.size());
        imva::FreeMemoryBlock(dst);
    }
    return r;
}

void FlattenWornPaper(pagegen::FormLayout layout, int seq) {
    const pagegen::Form f = WornForm(150);
    const struct {
        pagegen::FormLayout layout;
        int seq;
    } layouts[] = {{layout, seq}};
    for (const auto& l : layouts) {
        const auto p = pagegen::PackForm(f, l.layout);
        const int bpp = p.bitsPerPixel / 8;
        const double before = PaperSpread(f, p.data.data(), bpp, p.bytesPerLine);
        const uint8_t fill[3] = {250, 250, 250};
        /* Mode 0 flattens each background colour to its own snap colour;
         * mode 1 snaps the dominant group (remove-all 0) or every colour
         * (remove-all 1) to the fill. */
        for (int variant : {0, 1, 2})
            for (int perf : {0, 1, 2}) {
                std::vector<uint8_t> copied;
                for (bool inPlace : {false, true}) {
                    const int mode = variant ? 1 : 0, removeAll = variant == 2 ? 1 : 0;
                    const Outcome r = Process(p, l.seq, mode, removeAll, 0, 0, perf, inPlace);
                    const std::string what = std::string(bpp == 1 ? "gray" : "colour") + " mode " +
                                             std::to_string(mode) + " remove-all " + std::to_string(removeAll) +
                                             " perf " + std::to_string(perf) + (inPlace ? " in place" : "");
                    EXPECT_EQ(r.result, 0) << what;
                    EXPECT_EQ(r.status, 0) << what;
                    const double textKept = Same(f, r.out.data(), p.data.data(), bpp, p.bytesPerLine, Label::Text);
                    EXPECT_GE(textKept, 0.99) << what;
                    if (mode == 0) {
                        const double after = PaperSpread(f, r.out.data(), bpp, p.bytesPerLine);
                        if (!inPlace)
                            std::printf("[ measure ] %s: paper spread %.2f -> %.2f (factor %.1f), text kept %.1f%%\n",
                                        what.c_str(), before, after, before / std::max(after, 1e-3), 100 * textKept);
                        EXPECT_LT(after, before / 1.5) << what;
                    } else {
                        const double filled = Equal(f, r.out.data(), bpp, p.bytesPerLine, Label::Paper, fill);
                        if (!inPlace)
                            std::printf("[ measure ] %s: paper = fill %.1f%%, text kept %.1f%%\n", what.c_str(),
                                        100 * filled, 100 * textKept);
                        EXPECT_GE(filled, 0.5) << what;
                    }
                    if (inPlace) EXPECT_EQ(copied, r.out) << what << ": in place and not agree";
                    else copied = r.out;
                }
            }
    }
}

TEST(BackgroundProcess, FlattensWornColourPaperAndKeepsTheInk) { FlattenWornPaper(pagegen::FormLayout::Rgb24, 1); }

TEST(BackgroundProcess, FlattensWornGrayPaperAndKeepsTheInk) { FlattenWornPaper(pagegen::FormLayout::Gray8, 0); }

TEST(BackgroundProcess, RemoveAllPaintsTheBackgroundWithTheFill) {
    const pagegen::Form f = WornForm();
    const auto p = pagegen::PackForm(f, pagegen::FormLayout::Rgb24);
    const uint8_t fill[3] = {240, 240, 240};
    for (int perf : {0, 1, 2})
        for (bool inPlace : {false, true}) {
            const Outcome r = Process(p, 1, 1, 2, 0, 0, perf, inPlace, 14, 10, 240);
            ASSERT_EQ(r.result, 0) << perf;
            const double painted = Equal(f, r.out.data(), 3, p.bytesPerLine, Label::Paper, fill);
            const double textKept = Same(f, r.out.data(), p.data.data(), 3, p.bytesPerLine, Label::Text);
            std::printf("[ measure ] remove-all perf %d%s: paper = fill %.1f%%, text kept %.1f%%\n", perf,
                        inPlace ? " in place" : "", 100 * painted, 100 * textKept);
            EXPECT_GE(painted, perf == 0 ? 0.9 : 0.97) << perf;
            EXPECT_GE(textKept, 0.99) << perf;
        }
    /* Padding with the background: the paper takes the detected paper colour. */
    const Outcome r = Process(p, 1, 1, 2, 1, 0, 1, false);
    ASSERT_EQ(r.result, 0);
    const size_t probe = size_t(300) * p.bytesPerLine + 3 * 1650;
    const uint8_t* c = &r.out[probe];
    double mean[3] = {0, 0, 0};
    uint64_t n = 0;
    for (size_t i = 0; i < f.label.size(); ++i)
        if (f.label[i] == Label::Paper) {
            ++n;
            for (int k = 0; k < 3; ++k) mean[k] += f.rgb[3 * i + k];
        }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], mean[k] / double(n), 8) << k;
    EXPECT_GE(Equal(f, r.out.data(), 3, p.bytesPerLine, Label::Paper, c), 0.97);
}

TEST(BackgroundProcess, OutputBufferStatusAndSizeCases) {
    /* A flat page is all background (one colour, snapped); a dark one is
     * all foreground under the fixed threshold 80, so no background colour. */
    std::vector<uint8_t> page(size_t(400) * 400 * 3, 200), narrow(size_t(199) * 400 * 3, 200),
        dark(size_t(400) * 400 * 3, 30);
    struct Case {
        const char* what;
        const std::vector<uint8_t>* src;
        int w, seq, bpp, mode, removeAll, perf, region;
        uint8_t fg;
        int64_t result, status;
        bool unchanged;
    };
    const Case cases[] = {
        {"narrower than one inch", &narrow, 199, 1, 24, 0, 0, 1, 100, 10, 0, -1024, true},
        {"channel order 6", &page, 400, 6, 24, 0, 0, 1, 100, 10, -4002, -1006, true},
        {"mode 2", &page, 400, 1, 24, 2, 0, 1, 100, 10, -4003, -1007, true},
        {"mode 0, region 0", &page, 400, 1, 24, 0, 0, 1, 0, 10, -4003, -1007, true},
        {"mode 1, region 49", &page, 400, 1, 24, 1, 0, 1, 49, 10, -4003, -1007, true},
        {"foreground sensitivity 21", &page, 400, 1, 24, 0, 0, 1, 100, 21, -4003, -1007, true},
        {"remove-all 3", &page, 400, 1, 24, 1, 3, 1, 100, 10, -4003, -1007, true},
        {"16 bits", &page, 400, 1, 16, 0, 0, 1, 100, 10, -4002, -1006, true},
        {"performance 3", &page, 400, 1, 24, 0, 0, 3, 100, 10, -4003, -1007, true},
        {"hatch on, RGB order 0", &dark, 400, 0, 24, 0, 0, 0, 100, 10, 0, 0, false},
        {"no background colour", &dark, 400, 1, 24, 0, 0, 1, 100, 10, 0, 0, true},
        {"no background colour, remove-all", &dark, 400, 1, 24, 1, 2, 1, 100, 10, 0, 0, true},
    };
    for (const Case& c : cases) {
        uint8_t* dst = nullptr;
        int64_t status = 99;
        const int64_t r = imva::bgpBackgroundProcess(c.src->data(), &dst, c.bpp, c.seq, c.w, 400, int64_t(c.w) * 3, 200,
                                                     200, 0, c.mode, c.removeAll, 0, 0, c.perf, 80, c.region, c.fg, 10,
                                                     1, 2, 3, &status);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        if (r < 0) {
            EXPECT_EQ(dst, nullptr) << c.what;
        }
        if (r == 0) {
            ASSERT_NE(dst, nullptr) << c.what;
        }
        if (r == 0 && c.unchanged) {
            EXPECT_EQ(std::memcmp(dst, c.src->data(), c.src->size()), 0) << c.what << ": unchanged";
        }
        imva::FreeMemoryBlock(dst);
    }
    /* The dynamic threshold on the page itself takes only its own channel orders. */
    uint8_t* dst = nullptr;
    int64_t status = 0;
    EXPECT_EQ(imva::bgpBackgroundProcess(page.data(), &dst, 24, 0, 400, 400, 1200, 200, 200, 0, 0, 0, 0, 1, 0, 80, 100,
                                         10, 10, 1, 2, 3, &status),
              -4002);
    EXPECT_EQ(status, -1014);
    EXPECT_EQ(dst, nullptr);
    EXPECT_EQ(imva::bgpBackgroundProcess(page.data(), &dst, 24, 1, 400, 400, 1200, 200, 200, 0, 0, 0, 0, 0, 1, 80, 100,
                                         10, 10, 1, 2, 3, nullptr),
              -4003);
}

NIDATA Record(const pagegen::PackedForm& p, uint8_t smooth, uint8_t m) {
    NIDATA ni{};
    ni.InImage.ScanMode = p.scanMode, ni.InImage.BitsPerPixel = p.bitsPerPixel;
    ni.InImage.Pixel = uint32_t(p.width), ni.InImage.Line = uint32_t(p.height), ni.InImage.BytesPerLine = p.bytesPerLine;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.OutImage.BackgroundSmooth = smooth, ni.OutImage.Mask.BackgroundSensitivity = m;
    ni.OutImage.Gray.BackgroundColor = 230;
    ni.OutImage.Color.BackgroundColorR = 230, ni.OutImage.Color.BackgroundColorG = 231,
    ni.OutImage.Color.BackgroundColorB = 232;
    return ni;
}

TEST(BackgroundProcessExport, SmoothAndRemovalThroughTheRecord) {
    const pagegen::Form f = WornForm();
    for (auto layout : {pagegen::FormLayout::Rgb24, pagegen::FormLayout::Gray8, pagegen::FormLayout::Rgbx32}) {
        const auto p = pagegen::PackForm(f, layout, 4);
        const int bpp = p.bitsPerPixel / 8;
        /* The dominant background group snapped to the fill (0x50: text,
         * m 3) and every background pixel replaced by it (0xC0, m 4). */
        for (uint8_t smooth : {uint8_t(0x50), uint8_t(0xC0)}) {
            NIDATA ni = Record(p, smooth, smooth == 0xC0 ? 4 : 3);
            uint8_t* out = nullptr;
            long status = 99;
            ASSERT_EQ(BackgroundProcess(p.data.data(), &out, &ni, nullptr, &status), 0) << int(layout);
            ASSERT_EQ(status, 0);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), uint32_t(p.width));
            const uint8_t fill[3] = {230, 231, 232}, gray = 230;
            const double filled =
                Equal(f, out, bpp, p.bytesPerLine, Label::Paper, bpp == 1 ? &gray : fill, std::min(bpp, 3));
            const double textKept = Same(f, out, p.data.data(), bpp, p.bytesPerLine, Label::Text);
            std::printf("[ measure ] export %d bits, smooth 0x%X: paper = fill %.1f%%, text kept %.1f%%\n", bpp * 8,
                        smooth, 100 * filled, 100 * textKept);
            EXPECT_GE(filled, smooth == 0xC0 ? 0.97 : 0.85) << int(layout) << " " << int(smooth);
            EXPECT_GE(textKept, 0.99) << int(layout) << " " << int(smooth);
            imva::FreeMemoryBlock(out);
        }
    }
    /* A window: x 10, y 2 on a 24-bit page starts at byte 2 x S + 30. */
    const auto p = pagegen::PackForm(f, pagegen::FormLayout::Rgb24);
    NIDATA ni = Record(p, 0x50, 3);
    ni.InImage.x = 10, ni.InImage.y = 2, ni.InImage.Pixel = uint32_t(p.width - 10), ni.InImage.Line = uint32_t(p.height - 2);
    uint8_t* out = nullptr;
    long status = 0;
    ASSERT_EQ(BackgroundProcess(p.data.data(), &out, &ni, nullptr, &status), 0);
    const uint8_t* window = p.data.data() + size_t(2) * p.bytesPerLine + 30;
    uint8_t* direct = nullptr;
    int64_t st = 0;
    const auto a = imva::BackgroundArgumentsOf(0x50, 3);
    ASSERT_EQ(imva::bgpBackgroundProcess(window, &direct, 24, 1, p.width - 10, p.height - 2, p.bytesPerLine, 200,
                                         200, a.lHasColorCorrection, a.lMode, a.lDoRemoveAll, a.lPadWithBG,
                                         a.lDisableHatchRemoval, a.lPerformanceMode, a.byThreshold, 100,
                                         a.byForegroundSensitivity, a.byBackgroundSensitivity, 230, 231, 232, &st),
              0);
    for (int y = 0; y < p.height - 2; y += 97)
        ASSERT_EQ(std::memcmp(out + size_t(y) * p.bytesPerLine, direct + size_t(y) * p.bytesPerLine,
                              size_t(p.width - 10) * 3),
                  0)
            << y;
    imva::FreeMemoryBlock(out);
    imva::FreeMemoryBlock(direct);
    /* Refusals of the export. */
    EXPECT_EQ(BackgroundProcess(p.data.data(), &out, nullptr, nullptr, &status), -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(BackgroundProcess(p.data.data(), nullptr, &ni, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    NIDATA bw = ni;
    bw.InImage.ScanMode = 1;
    EXPECT_EQ(BackgroundProcess(p.data.data(), &out, &bw, nullptr, &status), -4003);
    EXPECT_EQ(status, -1006);
    /* Rows a byte shorter than their pixels would be read past the page. */
    NIDATA shortRows = ni;
    shortRows.InImage.BytesPerLine = shortRows.InImage.Pixel * 3 - 1;
    uint8_t* none = nullptr;
    EXPECT_EQ(BackgroundProcess(p.data.data(), &none, &shortRows, nullptr, &status), -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(none, nullptr);
}

TEST(BackgroundProcess, NamedDumpsOnlyWhenTheDebugWordAsks) {
    const pagegen::Form f = WornForm(100);
    const auto p = pagegen::PackForm(f, pagegen::FormLayout::Rgb24);
    for (bool images : {false, true}) {
        vexo_test::TempDir dumps;
        imva::DebugVarInitilize(images ? (imva::kDebugImages | 7u) : 7u, dumps.path().c_str());
        const Outcome r = Process(p, 1, 0, 0, 0, 0, 1, false);
        imva::DebugVarInitilize(0, "");
        ASSERT_EQ(r.result, 0);
        for (const char* name : {"ImvaBGP_A_pForeImage.tif", "ImvaBGP_A_ForeROI.tif", "ImvaBGP_C_RGBImage0.tif",
                                 "ImvaBGP_C_LCCImage2.tif", "ImvaBGP_D_ForeROI.tif", "ImvaBGP_D_BGROI_Dilate.tif"}) {
            const std::string path = dumps.file(name);
            EXPECT_EQ(std::filesystem::exists(path), images) << name;
            if (images && std::filesystem::exists(path)) {
                const std::string cmd = "tiffinfo '" + path + "' > /dev/null 2>&1";
                EXPECT_EQ(std::system(cmd.c_str()), 0) << name;
            }
        }
    }
}

TEST(BackgroundProcess, OneAndEightThreadsAgree) {
    const pagegen::Form f = WornForm(100);
    const auto p = pagegen::PackForm(f, pagegen::FormLayout::Rgb24);
    for (int perf : {0, 1, 2})
        for (int mode : {0, 1}) {
            omp_set_num_threads(1);
            const Outcome one = Process(p, 1, mode, mode ? 2 : 0, 0, 0, perf, false);
            omp_set_num_threads(8);
            const Outcome eight = Process(p, 1, mode, mode ? 2 : 0, 0, 0, perf, false);
            EXPECT_EQ(one.out, eight.out) << perf << " " << mode;
        }
    omp_set_num_threads(omp_get_num_procs());
}

TEST(BackgroundProcess, EveryOutOfMemoryExitReportsAndReleases) {
    pagegen::FormSpec spec;
    spec.width = 440, spec.height = 420, spec.dpi = 200, spec.paper = pagegen::PaperKind::Cream;
    pagegen::Form f = pagegen::MakeForm(spec);
    pagegen::WearPaper(f, pagegen::PaperWear{});
    const auto p = pagegen::PackForm(f, pagegen::FormLayout::Rgb24);
    omp_set_num_threads(2);
    for (int perf : {0, 1})
        for (bool inPlace : {false, true}) {
            uint64_t nth = 1;
            for (;; ++nth) {
                std::vector<uint8_t> work = p.data;
                uint8_t* dst = inPlace ? work.data() : nullptr;
                int64_t status = 0;
                const uint32_t before = imva::MemoryUsage_Current();
                imva::SetAllocationFailure(nth);
                const int64_t r = imva::bgpBackgroundProcess(inPlace ? work.data() : p.data.data(), &dst, 24, 1, 440,
                                                             420, 1320, 200, 200, 0, 0, 0, 0, 0, perf, 80, 100, 14, 10,
                                                             1, 2, 3, &status);
                const uint64_t used = imva::AllocationsCounted();
                imva::SetAllocationFailure(0);
                if (!inPlace && r < 0) {
                    EXPECT_EQ(dst, nullptr);
                }
                if (!inPlace && dst) imva::FreeMemoryBlock(dst);
                EXPECT_EQ(imva::MemoryUsage_Current(), before) << perf << " " << nth;
                if (used < nth) {
                    EXPECT_EQ(r, 0);
                    break;
                }
                const bool threshold = perf == 0 && r == -4000 && status == -1007;
                EXPECT_TRUE((r == -4001 && status == -1012) || threshold) << perf << " " << nth << ": " << r;
            }
            EXPECT_GT(nth, 4u);
        }
    omp_set_num_threads(omp_get_num_procs());
}

}  // namespace

namespace {

/* Paper at 255 (as the scanner's curve leaves it) and just below. */
TEST(BackgroundProcess, WhitePaperIsFilledByRemoval) {
    for (int level : {255, 250}) {
        std::vector<uint8_t> page(size_t(600) * 750 * 3, uint8_t(level));
        for (int y = 100; y < 700; y += 40)
            for (int x = 100; x < 500; ++x) std::memset(&page[(size_t(y) * 600 + x) * 3], 20, 3);
        for (int perf : {0, 1, 2})
            for (int removeAll : {1, 2}) {
                uint8_t* dst = nullptr;
                int64_t st = 0;
                const int64_t r = imva::bgpBackgroundProcess(page.data(), &dst, 24, 1, 600, 750, 1800, 150, 150, 0, 1,
                                                             removeAll, 0, 0, perf, 80, 100, 14, 0, 200, 220, 240, &st);
                ASSERT_EQ(r, 0);
                const uint8_t* paper = dst + (size_t(50) * 600 + 50) * 3;
                EXPECT_EQ(paper[0], 200) << level << " " << perf << " " << removeAll;
                EXPECT_EQ(paper[1], 220) << level << " " << perf << " " << removeAll;
                EXPECT_EQ(paper[2], 240) << level << " " << perf << " " << removeAll;
                EXPECT_EQ(dst[(size_t(100) * 600 + 300) * 3], 20) << "ink kept";
                imva::FreeMemoryBlock(dst);
            }
    }
}

}  // namespace

namespace {

/* The backend's removal record (0xF1, sensitivity 0, a custom fill) on a
 * 150-dpi scan: a white 4 x 5 inch document with ink bars on a light backing. */
TEST(BackgroundProcessExport, BackendRemovalRecordFillsWhitePaper) {
    const int w = 750, h = 897;
    std::vector<uint8_t> page(size_t(w) * h * 3, 235);
    for (int y = 73; y < 823; ++y)
        for (int x = 75; x < 675; ++x) {
            const bool ink = y % 40 < 4 && x > 150 && x < 600;
            std::memset(&page[(size_t(y) * w + x) * 3], ink ? 30 : 255, 3);
        }
    NIDATA ni{};
    ni.InImage.ScanMode = 4, ni.InImage.BitsPerPixel = 24, ni.InImage.Pixel = uint32_t(w), ni.InImage.Line = uint32_t(h);
    ni.InImage.BytesPerLine = uint32_t(w * 3), ni.InImage.XRes = ni.InImage.YRes = 150;
    ni.OutImage.BackgroundSmooth = 0xF1, ni.OutImage.Mask.BackgroundSensitivity = 0;
    ni.OutImage.Color.BackgroundColorR = 200, ni.OutImage.Color.BackgroundColorG = 220,
    ni.OutImage.Color.BackgroundColorB = 240;
    uint8_t* out = page.data();
    long status = 9;
    ASSERT_EQ(BackgroundProcess(page.data(), &out, &ni, nullptr, &status), 0);
    const uint8_t* paper = &page[(size_t(400) * w + 100) * 3];
    printf("[ measure ] status %ld paper (%d,%d,%d)\n", status, paper[0], paper[1], paper[2]);
    EXPECT_EQ(paper[0], 200);
}

}  // namespace
