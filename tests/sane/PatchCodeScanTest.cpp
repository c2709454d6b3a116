/* scanimage through the backend with "patch-code-detection", from the
 * emulated scanner feeding two documents with a patch-code separator sheet
 * between them: the backend logs the sheet's page and type and the job's
 * count, and the pages themselves come through unchanged. */
#include <gtest/gtest.h>

#include <string>

#include "EmulatedScanner.h"

using namespace vexo_test;

namespace {

TEST(PatchCodeScan, TheSeparatorSheetIsReported) {
    EmulatedScanner scanner;
    const std::string document = "--feeder 3 --document patch=3@2,seed=5";
    const std::string scan = "--source 'ADF Front' --mode Gray --resolution 200 --patch-code-detection=yes "
                             "--batch=page%d.pnm";
    std::string err;
    ASSERT_EQ(scanner.Scanimage(document, scan, &err), 0) << err;
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(FileExists(scanner.env.Root() + "/page" + std::to_string(k) + ".pnm"));
    EXPECT_EQ(ReadFile(scanner.env.Home() + "/PatchCode_vexo_adv.log"),
              "Patch code Page Number: [ 2 ], Type: [ Patch code 3 ]\nPatch code Count: 1\n");
    EXPECT_EQ(ReadFile(scanner.env.Home() + "/Additional_Scan_Result.log"),
              "PatchCodePageNumber : 2\nPatchCodeType : \"Patch code 3\"\nPatchCodeTotalCount : 1\nJobScanPages : 3\n");
}

TEST(PatchCodeScan, ColourPagesWithoutASheetReportNone) {
    EmulatedScanner scanner;
    const std::string scan = "--source 'ADF Front' --mode Color --resolution 150 --patch-code-detection=yes "
                             "--batch=page%d.pnm";
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--feeder 2 --document seed=8", scan, &err), 0) << err;
    EXPECT_EQ(ReadFile(scanner.env.Home() + "/PatchCode_vexo_adv.log"), "");
    EXPECT_EQ(ReadFile(scanner.env.Home() + "/Additional_Scan_Result.log"), "JobScanPages : 2\n");
}

}  // namespace
