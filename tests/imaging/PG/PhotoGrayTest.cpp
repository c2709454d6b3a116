/* The gray-quality case tree on flat-patch photo pages: the case each page
 * takes, the tone curve it gets, the brand limits, the memory shortages and
 * the exports' statuses. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "FlatPatchPages.h"
#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "color/Color.h"
#include "PG/PG.h"
#include "TempDir.h"

namespace {

using pgtest::Patch;
using pgtest::Shape;

struct Outcome {
    int32_t result;
    std::string log;
    std::vector<uint8_t> out;
};

/* PhotoGray with the decision lines logged. */
Outcome Photo(const pgtest::Page& page) {
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(8, dir.path().c_str());
    Outcome run{0, {}, std::vector<uint8_t>(page.pixels.size(), 0xA5)};
    run.result = imva::PhotoGray(run.out.data(), page.pixels.data(), page.width, page.height);
    imva::SetDebugWord(0);
    run.log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    return run;
}

std::string CaseOf(const Outcome& run) {
    std::smatch m;
    return std::regex_search(run.log, m, std::regex("\\] Case (\\w+)\n")) ? m[1].str() : std::string("none");
}

/* The output level of each input level, -1 for levels the page lacks; fails
 * when one level comes out as two. */
std::vector<int> CurveOf(const pgtest::Page& page, const std::vector<uint8_t>& out) {
    std::vector<int> curve(256, -1);
    for (size_t i = 0; i < out.size(); ++i) {
        int& c = curve[page.pixels[i]];
        if (c >= 0 && c != out[i]) ADD_FAILURE() << "level " << int(page.pixels[i]) << " maps to " << c << " and "
                                                 << int(out[i]);
        c = out[i];
    }
    return curve;
}

struct Recipe {
    const char* name;
    std::vector<Patch> patches;
};

constexpr Shape F = Shape::Flat, E = Shape::Even, T = Shape::Triangle, R = Shape::Ramp;

/* One page per case. The designs: A, a dark main peak with a small
 * highlight hill (A1 below level 200, A21 with a mark near white, A22
 * without); B, the main peak in the highlights (B21 one broad hill, B221
 * a mark with or without text blocks, B222A light text blocks, B222B1 a
 * second peak as high as the main one, B222B2 a plain page); C, a strong
 * highlight hill apart from the main peak (C1 both close together, C2 a
 * valley near white, C3 a peak near white, C4 a wide range, C5 a narrower
 * one). */
const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> recipes = {
        {"A1", {{26, 393, F, 0}, {141, 4, F, 0}, {224, 1, F, 0}, {203, 2, E, 4}}},
        {"A21", {{172, 96, E, 4}, {250, 39, E, 3}, {164, 191, F, 0}, {109, 74, E, 2}}},
        {"A22", {{140, 334, E, 5}, {131, 66, F, 0}}},
        {"B21", {{13, 7, E, 2}, {175, 393, T, 64}}},
        {"B221a", {{211, 311, E, 2}, {195, 69, F, 0}, {71, 20, E, 1}}},
        {"B221b", {{208, 158, E, 1}, {248, 242, E, 4}}},
        {"B222A", {{254, 190, E, 6}, {136, 133, E, 7}, {29, 72, E, 1}, {70, 5, F, 0}}},
        {"B222B1", {{23, 3, F, 0}, {180, 239, F, 0}, {233, 158, F, 0}}},
        {"B222B2", {{22, 97, E, 5}, {234, 303, E, 1}}},
        {"C1", {{212, 400, E, 6}}},
        {"C2", {{100, 173, E, 3}, {192, 143, E, 3}, {233, 45, T, 6}, {246, 39, R, 10}}},
        {"C3", {{140, 173, E, 1}, {240, 183, E, 3}, {212, 44, F, 0}}},
        {"C4", {{115, 312, E, 6}, {38, 34, F, 0}, {207, 49, E, 3}, {241, 5, F, 0}}},
        {"C5", {{119, 138, F, 0}, {190, 262, E, 2}}},
    };
    return recipes;
}

TEST(PhotoGray, EachFlatPatchPageTakesItsCase) {
    for (const Recipe& r : Recipes()) {
        SCOPED_TRACE(r.name);
        const auto page = pgtest::MakePage(400, 250, r.patches);
        const Outcome run = Photo(page);
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(CaseOf(run), r.name);
        const std::vector<int> curve = CurveOf(page, run.out);
        /* A tone curve: darker input never comes out lighter. */
        int last = -1, lo = 256, hi = -1, outLo = 256, outHi = -1;
        for (int v = 0; v < 256; ++v) {
            if (curve[v] < 0) continue;
            EXPECT_GE(curve[v], last) << v;
            last = curve[v];
            lo = std::min(lo, v), hi = std::max(hi, v);
            outLo = std::min(outLo, curve[v]), outHi = std::max(outHi, curve[v]);
        }
        if (std::string(r.name) == "C1") {
            /* Main and highlight peak close together on a narrow range: left alone. */
            EXPECT_EQ(run.out, page.pixels);
        } else {
            /* Every other case stretches the tones, or moves the white point
             * down to a mark so that the page comes out lighter throughout. */
            bool lighter = outHi == 255;
            for (int v = 0; v < 256; ++v) lighter = lighter && curve[v] >= (curve[v] < 0 ? -1 : v);
            EXPECT_TRUE(outHi - outLo >= hi - lo || lighter) << lo << "-" << hi << " to " << outLo << "-" << outHi;
            EXPECT_GE(outHi, hi);
        }
    }
}

/* Pure black and white pixels are not counted: the histogram is empty, its
 * peaks stay at 0 and 255, and the tree ends in C4, whose curve keeps both. */
TEST(PhotoGray, APageOfPureBlackAndWhiteTakesCaseC4) {
    const auto page = pgtest::MakePage(400, 250, {{0, 150, F, 0}, {255, 250, F, 0}});
    const Outcome run = Photo(page);
    EXPECT_EQ(CaseOf(run), "C4");
    EXPECT_EQ(run.out, page.pixels);
}

TEST(PhotoGray, OutputInPlaceEqualsOutputApartAndTheInputStaysAsItWas) {
    for (const char* name : {"A21", "B21", "C3", "B222B2"}) {
        const auto& recipe = *std::find_if(Recipes().begin(), Recipes().end(),
                                           [&](const Recipe& r) { return std::string(r.name) == name; });
        const auto page = pgtest::MakePage(400, 250, recipe.patches);
        const Outcome apart = Photo(page);
        std::vector<uint8_t> same = page.pixels;
        ASSERT_EQ(imva::PhotoGray(same.data(), same.data(), page.width, page.height), 0);
        EXPECT_EQ(same, apart.out) << name;
        std::vector<uint8_t> in = page.pixels, out(in.size());
        imva::PhotoGray(out.data(), in.data(), page.width, page.height);
        EXPECT_EQ(in, page.pixels) << name;
    }
}

/* Levels between 129 and 173 are highlights only for the brand's scanners. */
TEST(PhotoGray, TheBrandLowersTheHighlightLimit) {
    const auto page = pgtest::MakePage(400, 250, {{60, 250, E, 3}, {150, 150, E, 3}});
    const std::string plain = CaseOf(Photo(page));
    vexo_test::TempDir dir;
    setenv("VEXO_SYSROOT", dir.path().c_str(), 1);
    char device[40];
    snprintf(device, sizeof device, "vid_%04X&pid_0001", imva::kTalvioVendorId);
    ASSERT_EQ(imva::InitializeLibEx2("test", device, 0, nullptr, nullptr), 0);
    ASSERT_EQ(imva::IsTalvioModel(), 1);
    const std::string brand = CaseOf(Photo(page));
    imva::TerminateLib();
    /* Without the brand no level is a highlight and the highlight peak stays
     * white, far below a quarter of the main peak; with it the hill at 150 is
     * the highlight peak, larger than a quarter of the main one. */
    EXPECT_EQ(plain[0], 'A') << plain;
    EXPECT_EQ(brand[0], 'C') << brand;
}

TEST(PhotoGray, AnalysisSizeFollowsTheLongerSide) {
    const struct {
        uint32_t w, h;
        const char* line;
    } cases[] = {{1000, 1000, "times=1,new_w=1000,new_h=1000"},
                 {999, 5000, "times=5,new_w=199,new_h=1000"},
                 {850, 600, "times=-3,new_w=2550,new_h=1800"},
                 {600, 400, "times=-4,new_w=2400,new_h=1600"},
                 {1, 1, "times=-2000,new_w=2000,new_h=2000"},
                 {2, 3000, "times=3,new_w=1,new_h=1000"}};
    for (const auto& c : cases) {
        pgtest::Page page{c.w, c.h, std::vector<uint8_t>(size_t(c.w) * c.h, 128)};
        vexo_test::TempDir dir;
        imva::DebugVarInitilize(10, dir.path().c_str());
        std::vector<uint8_t> out(page.pixels.size());
        EXPECT_EQ(imva::PhotoGray(out.data(), page.pixels.data(), c.w, c.h), 0);
        imva::SetDebugWord(0);
        EXPECT_NE(vexo_test::ReadFile(dir.file("DebugLog.Log")).find(c.line), std::string::npos) << c.line;
    }
}

/* Each shortage, the analysis image's or the text check's, hands back the
 * page unchanged with result 1 and gives back all it took. */
TEST(PhotoGray, EveryMemoryShortageGivesBackThePageUnchanged) {
    for (const char* name : {"B222B2", "B221b", "C4"}) {
        const auto& recipe = *std::find_if(Recipes().begin(), Recipes().end(),
                                           [&](const Recipe& r) { return std::string(r.name) == name; });
        const auto page = pgtest::MakePage(400, 250, recipe.patches);
        bool done = false;
        for (uint64_t n = 1; n < 20 && !done; ++n) {
            std::vector<uint8_t> out(page.pixels.size(), 0);
            imva::SetDebugWord(imva::kDebugMemory);
            const uint32_t before = imva::MemoryUsage_Current();
            imva::SetAllocationFailure(n);
            const int32_t r = imva::PhotoGray(out.data(), page.pixels.data(), page.width, page.height);
            const bool failed = imva::AllocationsCounted() >= n;
            imva::SetAllocationFailure(0);
            EXPECT_EQ(imva::MemoryUsage_Current(), before) << name << " " << n;
            imva::SetDebugWord(0);
            if (!failed) {
                EXPECT_EQ(r, 0);
                done = true;
            } else if (r == 1) {
                EXPECT_EQ(out, page.pixels) << name << " " << n;
            } else {
                /* The margin check's block: without it the page has no margins. */
                EXPECT_EQ(r, 0) << name << " " << n;
            }
        }
        EXPECT_TRUE(done) << name;
    }
}

NIDATA GrayRecord(const pgtest::Page& page, uint8_t grayMode) {
    NIDATA ni{};
    ni.Size = sizeof ni;
    ni.InImage.ScanMode = 2;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = page.width;
    ni.InImage.Line = page.height;
    ni.InImage.BytesPerLine = page.width;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.OutImage.Gray.Mode = grayMode;
    return ni;
}

TEST(GrayQualityExport, PhotoModeMapsGrayAndColourPagesAlike) {
    const auto page = pgtest::MakePage(400, 250, Recipes()[0].patches);
    const Outcome direct = Photo(page);
    NIDATA ni = GrayRecord(page, 1);
    ni.InImage.ScanMode = 0x82;
    std::vector<uint8_t> out(page.pixels.size());
    uint8_t* des = out.data();
    long status = 7;
    ASSERT_EQ(GrayQuality(page.pixels.data(), &des, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, direct.out);
    EXPECT_EQ(ni.InImage.ScanMode, 2);
    EXPECT_EQ(ni.InImage.BitsPerPixel, 8);
    EXPECT_EQ(ni.InImage.BytesPerLine, page.width);
    EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), page.width);
    EXPECT_EQ(uint32_t(ni.OutImage.ImageHeight), page.height);

    /* A neutral colour page converts to the same gray page first. */
    std::vector<uint8_t> rgb(page.pixels.size() * 3);
    for (size_t i = 0; i < page.pixels.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = page.pixels[i];
    NIDATA colour = GrayRecord(page, 1);
    colour.InImage.ScanMode = 4, colour.InImage.BitsPerPixel = 24, colour.InImage.SamplePerPixel = 3;
    colour.InImage.BytesPerLine = 3 * page.width;
    std::vector<uint8_t> grayOut(page.pixels.size());
    des = grayOut.data();
    ASSERT_EQ(AutoContrast(rgb.data(), &des, &colour, nullptr, &status), 0);
    EXPECT_EQ(grayOut, direct.out);
    EXPECT_EQ(colour.InImage.BitsPerPixel, 24);
    EXPECT_EQ(colour.InImage.BytesPerLine, 3 * page.width);
}

TEST(GrayQualityExport, StatusesOfRefusedAndUnsupportedPages) {
    const auto page = pgtest::MakePage(40, 25, {{100, 40, E, 3}});
    std::vector<uint8_t> out(page.pixels.size() * 3);
    uint8_t* des = out.data();
    const struct {
        uint8_t scanMode, bits, grayMode, filter;
        bool nullSource;
        long result, status;
    } cases[] = {
        {2, 8, 1, 0, true, -4007, -1018},   {1, 8, 1, 0, false, -4003, -1006}, {0x81, 8, 1, 0, false, -4003, -1006},
        /* Photo mode of a custom-filter colour page: the colour dropout runs
         * (its status, 0) and the photo process refuses its result. */
        {2, 16, 1, 0, false, -4003, -1008}, {4, 24, 1, 4, false, -4002, 0}, {2, 8, 2, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        NIDATA ni = GrayRecord(page, c.grayMode);
        ni.InImage.ScanMode = c.scanMode, ni.InImage.BitsPerPixel = c.bits;
        ni.InImage.BytesPerLine = page.width * c.bits / 8; /* lines that hold the page */
        ni.OutImage.Gray.ColorFilter = c.filter;
        std::vector<uint8_t> rgb(page.pixels.size() * 3, 100);
        const uint8_t* src = c.nullSource ? nullptr : c.bits == 24 ? rgb.data() : page.pixels.data();
        long status = 7;
        EXPECT_EQ(GrayQuality(src, &des, &ni, nullptr, &status), c.result) << int(c.scanMode) << " " << int(c.grayMode);
        EXPECT_EQ(status, c.status) << int(c.scanMode) << " " << int(c.grayMode);
    }
    /* Mode 2 is the plain conversion: the gray page as it came. */
    EXPECT_TRUE(std::equal(page.pixels.begin(), page.pixels.end(), out.begin()));
    /* Document mode is the document stretch with the default share of 1 %,
     * with or without the automatic contrast. */
    NIDATA ni = GrayRecord(page, 0);
    long status = 7;
    for (int32_t automatic : {0, 51}) {
        std::fill(out.begin(), out.end(), 0);
        NIDATA direct = ni;
        std::vector<uint8_t> expect(page.pixels.size());
        ASSERT_EQ(imva::GrayDocument(page.pixels.data(), expect.data(), &direct, 100, 100, 100, 100, automatic), 0);
        EXPECT_EQ(automatic ? AutoContrast(page.pixels.data(), &des, &ni, nullptr, &status)
                            : GrayQuality(page.pixels.data(), &des, &ni, nullptr, &status),
                  0);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(std::equal(expect.begin(), expect.end(), out.begin())) << automatic;
    }
    /* Without a buffer the library hands out its own. */
    uint8_t* mine = nullptr;
    ni.OutImage.Gray.Mode = 1;
    EXPECT_EQ(GrayQuality(page.pixels.data(), &mine, &ni, nullptr, &status), 0);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(imva::FreeMemoryBlock(mine), 0);
    EXPECT_EQ(GrayQuality(page.pixels.data(), nullptr, &ni, nullptr, &status), -4003);
    EXPECT_EQ(GrayQuality(page.pixels.data(), &des, nullptr, nullptr, &status), -4003);
}

/* A custom-colour photo page runs the colour dropout export, not only its
 * engine: the export's dumps and lines, its refusal of a page that is not a
 * colour scan, and its status reset. */
TEST(GrayQualityExport, ACustomColourPhotoPageRunsTheDropoutExport) {
    const auto page = pgtest::MakePage(40, 25, {{100, 40, E, 3}});
    const struct {
        uint8_t scanMode;
        long status;
        bool dropped;
    } cases[] = {{4, 0, true}, {2, -1004, false}};
    for (const auto& c : cases) {
        NIDATA ni = GrayRecord(page, 1);
        ni.InImage.ScanMode = c.scanMode, ni.InImage.BitsPerPixel = 24, ni.InImage.SamplePerPixel = 3;
        ni.InImage.BytesPerLine = 3 * page.width;
        ni.OutImage.OutMode = 2;
        ni.OutImage.Gray.AdvDrop = 1;
        ni.OutImage.Gray.ColorFilter = 4;
        ni.OutImage.Gray.RDropValue = 100, ni.OutImage.Gray.GDropValue = 100, ni.OutImage.Gray.BDropValue = 100;
        std::vector<uint8_t> rgb(page.pixels.size() * 3, 100), out(page.pixels.size(), 0xA5);
        uint8_t* des = out.data();
        long status = 7;
        vexo_test::TempDir dir;
        imva::DebugVarInitilize(imva::kDebugImages | 1u, dir.path().c_str());
        EXPECT_EQ(GrayQuality(rgb.data(), &des, &ni, nullptr, &status), -4002);
        imva::DebugVarInitilize(0, "");
        EXPECT_EQ(status, c.status) << int(c.scanMode);
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        EXPECT_NE(log.find("] AdvColorDrop in: \n"), std::string::npos) << log;
        EXPECT_NE(log.find("] INT_GrayQuality not support\n"), std::string::npos) << log;
        EXPECT_TRUE(vexo_test::FileExists(dir.file("AdvColorDrop_in.tif"))) << int(c.scanMode);
        EXPECT_EQ(vexo_test::FileExists(dir.file("AdvColorDrop_out.tif")), c.dropped) << int(c.scanMode);
        EXPECT_EQ(log.find("] AdvColorDrop out(Fail-ERR_BADVALUE) \n") != std::string::npos, !c.dropped) << log;
        /* The dropped colour is the whole page: it comes out white. */
        if (c.dropped) EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 255));
    }
}

TEST(GrayQualityExport, OutOfMemoryIsReported) {
    const auto page = pgtest::MakePage(400, 250, Recipes()[0].patches);
    NIDATA ni = GrayRecord(page, 1);
    std::vector<uint8_t> out(page.pixels.size());
    uint8_t* des = out.data();
    long status = 7;
    imva::SetAllocationFailure(1);
    EXPECT_EQ(GrayQuality(page.pixels.data(), &des, &ni, nullptr, &status), -4001);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, page.pixels);
}

}  // namespace
