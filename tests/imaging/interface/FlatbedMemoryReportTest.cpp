/* The memory report of the flatbed crop-deskew in the built library: written
 * only while the library is not initialised, and the lamp-off difference
 * page is already released when it is written. */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ImvaRecords.h"
#include "LoadedLibrary.h"
#include "TempDir.h"

namespace {

constexpr uint32_t kMemoryAccounting = 1u << 29;
constexpr uint32_t kPixels = 400, kLines = 300;

using CropFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, void*, long*);
using NoCoverFn = long (*)(const uint8_t*, const uint8_t*, uint8_t**, NIDATA*, void*, int32_t, long*);

/* A gray flatbed page: a light sheet on the dark uncovered glass. */
std::vector<uint8_t> GlassWithASheet() {
    std::vector<uint8_t> page(size_t(kPixels) * kLines, 12);
    for (uint32_t y = 60; y < 240; ++y)
        for (uint32_t x = 80; x < 320; ++x) page[size_t(y) * kPixels + x] = 230;
    return page;
}

NIDATA FlatbedRecord() {
    NIDATA ni{};
    ni.InImage.ScanType = 0;
    ni.InImage.ScanMode = 2;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = kPixels;
    ni.InImage.Line = kLines;
    ni.InImage.BytesPerLine = kPixels;
    ni.InImage.XRes = ni.InImage.YRes = 100;
    ni.InImage.BackgroundColor = 0;
    ni.OutImage.OutMode = 2;
    ni.OutImage.AutoCrop = 1;
    return ni;
}

/* The "Current memory usage" figures of the log, in order. */
std::vector<unsigned long> CurrentUsage(const std::string& log) {
    static const std::regex line("Out: Current memory usage: ([0-9]+)");
    std::vector<unsigned long> figures;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        figures.push_back(std::stoul((*it)[1]));
    return figures;
}

class FlatbedMemoryReport : public ::testing::Test {
protected:
    void SetUp() override {
        lib_.Load();
        ASSERT_EQ(lib_.Get<long (*)(uint32_t, const char*)>("SetDebugMode")(kMemoryAccounting | 1, dir_.path().c_str()),
                  0);
        crop_ = lib_.Get<CropFn>("DeskewCrop");
        noCover_ = lib_.Get<NoCoverFn>("DeskewCrop_FB_NoUpperCover");
        free_ = lib_.Get<long (*)(void*)>("FreeMemory");
    }
    void TearDown() override { lib_.Get<long (*)(uint32_t, const char*)>("SetDebugMode")(0, nullptr); }
    std::string Log() { return vexo_test::ReadFile(dir_.file("DebugLog.Log")); }

    vexo_test::TempDir dir_;
    vexo_test::LoadedLibrary lib_{dir_.path()};
    CropFn crop_ = nullptr;
    NoCoverFn noCover_ = nullptr;
    long (*free_)(void*) = nullptr;
};

}  // namespace

TEST_F(FlatbedMemoryReport, TheDifferencePageIsGoneWhenTheReportIsWritten) {
    const std::vector<uint8_t> page = GlassWithASheet();
    const std::vector<uint8_t> lampOff(page.size(), 0);

    /* The same engine run on the same page, once as it is and once as the
     * difference with an all-black lamp-off scan: the same blocks are live. */
    NIDATA ni = FlatbedRecord();
    uint8_t* doc = nullptr;
    long status = 0;
    const long plain = crop_(page.data(), &doc, &ni, nullptr, &status);
    if (doc) free_(doc), doc = nullptr;
    const std::vector<unsigned long> afterPlain = CurrentUsage(Log());
    ASSERT_FALSE(afterPlain.empty()) << "result " << plain;

    ni = FlatbedRecord();
    EXPECT_EQ(noCover_(page.data(), lampOff.data(), &doc, &ni, nullptr, 0, &status), plain);
    if (doc) free_(doc);
    const std::vector<unsigned long> afterNoCover = CurrentUsage(Log());
    ASSERT_EQ(afterNoCover.size(), afterPlain.size() + 1);
    EXPECT_EQ(afterNoCover.back(), afterPlain.back());
}

TEST_F(FlatbedMemoryReport, AnInitialisedLibraryLeavesTheReportToItsTermination) {
    const std::vector<uint8_t> page = GlassWithASheet();
    ASSERT_EQ(lib_.Get<long (*)(const char*)>("InitializeLib")("test"), 0);
    NIDATA ni = FlatbedRecord();
    uint8_t* doc = nullptr;
    long status = 0;
    crop_(page.data(), &doc, &ni, nullptr, &status);
    if (doc) free_(doc);
    EXPECT_TRUE(CurrentUsage(Log()).empty());
    ASSERT_EQ(lib_.Get<long (*)()>("TerminateLib")(), 0);
    EXPECT_EQ(CurrentUsage(Log()).size(), 1u);
}
