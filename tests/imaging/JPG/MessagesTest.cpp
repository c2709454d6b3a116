#include <string>

#include <gtest/gtest.h>

#include "FreshProcess.h"
#include "core/ImvaDebug.h"
#include "JPG/JPG.h"
#include "TempDir.h"

TEST(LibJpegSwitch, TurnsOffOnceForGood) {
    if (vexo_test::RunInAFreshProcess()) return;  // the switch stays off for the process
    vexo_test::TempDir dir;
    /* The warning is written also when only the always-write flag is set. */
    imva::DebugVarInitilize(imva::kDebugAlways, dir.path().c_str());
    EXPECT_EQ(imva::jpgDoRunLibJPEG(0), 1);
    EXPECT_EQ(imva::jpgDoRunLibJPEG(1), 0);
    EXPECT_EQ(imva::jpgDoRunLibJPEG(1), 0);
    EXPECT_EQ(imva::jpgDoRunLibJPEG(0), 0);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    const std::string warning = "Warning!!LibJPEG throws exception.";
    ASSERT_NE(log.find(warning), std::string::npos);
    EXPECT_EQ(log.find(warning, log.find(warning) + 1), std::string::npos);
}
