/* The first-generation decision of the brand behaviour: the share of a
 * small page the export's threshold allows, the reduction of the
 * confirmation by resolution band, and the gamma of the content tests. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "BP/BPBlank.h"
#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"
#include "Imvara.h"
#include "TempDir.h"

namespace {

using namespace imva;

// Checks the blank decision at two depths. The first test drives the exported BlankPageDetection
// after library start-up and reads the verdict from its status. The other two call blank_page
// directly with the share as an argument, and learn which branch ran from the debug log in a
// temporary folder. GrayRecord supplies the unpadded 8-bit page description for all three.
NIDATA GrayRecord(int w, int h, int dpi, uint8_t threshold) {
    NIDATA ni{};
    ni.InImage.ScanMode = 2;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.Pixel = uint32_t(w);
    ni.InImage.Line = uint32_t(h);
    ni.InImage.BytesPerLine = uint32_t(w);
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
    ni.InImage.BackgroundColor = 255;
    ni.OutImage.BlankThreshold = threshold;
    return ni;
}

TEST(FirstGeneration, TheExportsThresholdSetsTheShareOfASmallPage) {
    /* 1000 x 99 pixels; the share is 0.5 - threshold / 200, and the limit
     * floor(2 x share x 99000) / 100 marks. */
    vexo_test::TempDir dir;
    // Set before InitializeLibEx2, so that start-up already sees the temporary folder.
    setenv("VEXO_SYSROOT", dir.path().c_str(), 1);
    char device[40];
    snprintf(device, sizeof device, "vid_%04X&pid_0001", kTalvioVendorId);
    ASSERT_EQ(imva::InitializeLibEx2("test", device, 0, nullptr, nullptr), 0);
    ASSERT_EQ(IsTalvioModel(), 1);
    const struct {
        uint8_t threshold;
        int marks;
        long blank;
    } cases[] = {{0, 990, 1},  {0, 991, 0},  {50, 495, 1}, {50, 496, 0},
                 {99, 9, 1},   {99, 10, 0},  {100, 0, 1},  {100, 1, 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> page(99000, 235);
        // 7919 shares no factor with 99000, so the positions never repeat and the page carries
        // exactly c.marks dark pixels.
        for (int k = 0; k < c.marks; ++k) page[(size_t(k) * 7919) % page.size()] = 20;
        NIDATA ni = GrayRecord(1000, 99, 200, c.threshold);
        long status = 99;
        ASSERT_EQ(BlankPageDetection(page.data(), nullptr, &ni, nullptr, &status), 0);
        // The limit is compared with whole marks: threshold 99 gives 0.01 x 99000 / 100 = 9.9, so
        // 9 marks are blank and 10 are not.
        EXPECT_EQ(status == -1003 ? 1 : 0, c.blank) << "threshold " << int(c.threshold) << ", " << c.marks << " marks";
    }
    imva::TerminateLib();
}

// Judges one uniform page and returns the log text. The log is read into the result while the
// temporary folder still exists.
std::string DecisionLog(int dpi, double user) {
    vexo_test::TempDir dir;
    DebugVarInitilize(8, dir.path().c_str());
    std::vector<uint8_t> page(1300 * 1300, 230);
    NIDATA ni = GrayRecord(1300, 1300, dpi, 50);
    const int answer = blank_page(page.data(), 1300, 1300, 1300, uint16_t(dpi), 8, user, 1.0, &ni);
    SetDebugWord(0);
    EXPECT_EQ(answer, 1) << dpi << " dpi";
    return vexo_test::ReadFile(dir.file("DebugLog.Log"));
}

// The cases sit on both sides of each band edge. 200 dpi must log no reduction at all, while 1201
// dpi must log one with factor 1.
TEST(FirstGeneration, TheConfirmationIsReducedByResolutionBand) {
    const struct {
        int dpi, time;
    } cases[] = {{200, 0},  {201, 2},  {400, 2},  {401, 3},  {600, 3},  {601, 4},
                 {800, 4},  {801, 5},  {1000, 5}, {1001, 6}, {1200, 6}, {1201, 1}};
    const std::regex line("time=(\\d+),rew=(\\d+),reh=(\\d+)");
    for (const auto& c : cases) {
        const std::string log = DecisionLog(c.dpi, 0.25);
        std::smatch m;
        if (c.time == 0) {
            EXPECT_FALSE(std::regex_search(log, m, line)) << c.dpi << " dpi confirms at full size";
            continue;
        }
        ASSERT_TRUE(std::regex_search(log, m, line)) << c.dpi << " dpi";
        EXPECT_EQ(std::stoi(m[1].str()), c.time) << c.dpi << " dpi";
        // The reduced sides are whole-number quotients: 1300 / 3 gives 433 and 1300 / 6 gives 216.
        EXPECT_EQ(std::stoi(m[2].str()), 1300 / c.time) << c.dpi << " dpi";
        EXPECT_EQ(std::stoi(m[3].str()), 1300 / c.time) << c.dpi << " dpi";
    }
}

TEST(FirstGeneration, ContentTestsTakeGamma22AtTheHighestThresholds) {
    /* A share of 0.005 or less (threshold 99 or 100) asks for gamma 2.2. */
    for (auto [user, gamma] : {std::pair<double, const char*>{0.005, "gamma=2.200000"}, {0.0, "gamma=2.200000"},
                               {0.0051, "gamma=1.000000"}, {0.25, "gamma=1.000000"}}) {
        vexo_test::TempDir dir;
        DebugVarInitilize(6, dir.path().c_str());
        std::vector<uint8_t> page(400 * 300, 230);
        // The record keeps threshold 50 in every case, so the gamma has to follow the share passed
        // to blank_page.
        NIDATA ni = GrayRecord(400, 300, 200, 50);
        blank_page(page.data(), 400, 400, 300, 200, 8, user, 1.0, &ni);
        SetDebugWord(0);
        EXPECT_NE(vexo_test::ReadFile(dir.file("DebugLog.Log")).find(gamma), std::string::npos) << user;
    }
}

}  // namespace
