/* What the strip-wise crop-deskew exports leave in the debug folder: the fed
 * strip, the requested lines below it and the produced document as TIFF
 * dumps, and the record lines of the log. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"

#include "ExportDriver.h"

namespace {

using cdctest::A5;
using scangen::Backing;
using vexo_test::FileExists;
using vexo_test::ReadFile;

// Joined by OR to the level given to Debug. The first test, which looks for TIFF files, sets it;
// the second passes the plain level 1 and reads only the log.
constexpr uint32_t kDebugImages = 1u << 30;

}  // namespace

TEST(CropDebugOutput, AStripItsRequestedLinesAndTheDocumentAreDumped) {
    vexo_test::TempDir dir;
    const scangen::PageSpec spec = A5(3.0, Backing::Light, 200, 3);
    const scangen::Page page = scangen::Render(spec);
    const cdctest::Scan scan = cdctest::FromPage(page, 200);
    cdctest::CropLibrary lib;
    ASSERT_EQ(lib.Debug(kDebugImages | 1, dir.path()), 0);
    // Page number 7 comes back twice below: as 0007 in the dump names and as CurPages=7 in the
    // log.
    NIDATA ni = lib.Record(scan, 1, 7);
    ni.OutImage.Merge2Side = 0x21;
    int used = 0;
    // The first strip stops 20 rows above the document's lowest row, so the crop has to ask for
    // more lines. `used` counts the strip and those lines together, and used minus the strip
    // height is the lSrcRequestLines expected in the log.
    const cdctest::Document d = lib.Feed(scan, 0, page.truth.lowestRow - 20, &ni, &used);
    // Runs ahead of the ASSERTs, which leave the test on failure, so debugging is off either way.
    lib.Debug(0, dir.path());
    ASSERT_TRUE(d.found());
    ASSERT_GT(d.requestLines, 0);

    for (const char* name : {"ImvaCDC_0007_pSrc.tif", "ImvaCDC_0007_pSrcRequest.tif", "ImvaCDC_0007_pDes.tif"})
        EXPECT_TRUE(FileExists(dir.file(name))) << name;
    const std::string log = ReadFile(dir.file("DebugLog.Log"));
    // The closing newline pins the whole value: CurPages=7 cannot match a 70. The last entry stops
    // at 0x because the address differs from run to run.
    for (const std::string& line : std::vector<std::string>{
             "INT_DeskewCropCont In: pNi->OutImage.Merge2Side=0x21, pNi->OutImage.EdgeCleanup=0x0\n",
          "INT_GetDeskewCropContImage In: pNi->InImage.ScanType=1, pNi->InImage.ScanMode=4\n",
          "INT_GetDeskewCropContImage In: pNi->InImage.CurPages=7\n",
          "INT_GetDeskewCropContImage In: pNi->InImage.x=0, pNi->InImage.Pixel=" + std::to_string(scan.width) +
              ", lSrcRequestLines=" + std::to_string(used - (page.truth.lowestRow - 20)) + "\n",
          "INT_GetDeskewCropContImage Out: *pDes=0x"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST(CropDebugOutput, TheSettingsTearModeIsAnnouncedOnlyWhenTheSettingsAreRead) {
    vexo_test::TempDir dir;
    const scangen::PageSpec spec = A5(-1.5, Backing::Dark, 200, 3);
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), 200);
    cdctest::CropLibrary lib("[Imvara]\nPageMode=1\nEdgeCleanup_EnableAutoTear=1\n");
    ASSERT_EQ(lib.Debug(1, dir.path()), 0);
    // All three pages go through one library object, so a message written per call would be
    // counted three times instead of once.
    for (uint16_t page = 1; page <= 3; ++page) {
        NIDATA ni = lib.Record(scan, 1, page);
        ni.OutImage.EdgeCleanup = 0x02;
        EXPECT_EQ(lib.OneCall(scan, &ni).msg, 0) << page;
    }
    lib.Debug(0, dir.path());
    const std::string log = ReadFile(dir.file("DebugLog.Log"));
    const std::string line = "INT_DeskewCropCont Enable EDGE_AUTOTEARMODE by INI settings.\n";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 1u);
    // The same announcement under the other function's prefix would escape the count above, so it
    // is ruled out separately.
    EXPECT_EQ(log.find("CropEngineInputs Enable EDGE_AUTOTEARMODE"), std::string::npos);
}
