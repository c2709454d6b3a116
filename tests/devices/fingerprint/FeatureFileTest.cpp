/* The feature-file helpers in process with no memory for their buffer: the
 * allocation error (-9) comes before the upload and, once the file is open,
 * before it is read; with memory back the same calls reach the module (none
 * is open here, so the command fails at the send). */
#include <gtest/gtest.h>

#include <string>

#include "FailingAllocations.h"
#include "TempDir.h"
#include "WmkDevice.h"
#include "WmkProtocol.h"
#include "WmkSettings.h"

namespace {

TEST(FeatureFiles, WithoutMemoryGiveTheAllocationError) {
    gnDeviceType = kDeviceUsb;
    ASSERT_EQ(fdusb, nullptr);
    vexo_test::TempDir dir;
    const std::string feature = dir.file("f.dat"), missing = dir.file("none.dat"), up = dir.file("up.dat");
    vexo_test::WriteFile(feature, std::string(size_t(g_charlen), 'F'));
    int upload = 0, download = 0, noFile = 0;
    {
        vexo_test::FailAllocations failing;
        upload = PeloUpChar2File(0, 0xFFFFFFFF, 1, up.c_str());
        download = PeloDownCharFromFile(0, 0xFFFFFFFF, 1, feature.c_str());
        noFile = PeloDownCharFromFile(0, 0xFFFFFFFF, 1, missing.c_str());
    }
    EXPECT_EQ(upload, -9);
    EXPECT_EQ(download, -9);
    EXPECT_EQ(noFile, -7) << "the file is opened first";
    EXPECT_GT(vexo_test::FailAllocations::Refused(), 0);
    EXPECT_EQ(PeloUpChar2File(0, 0xFFFFFFFF, 1, up.c_str()), -1);
    EXPECT_EQ(PeloDownCharFromFile(0, 0xFFFFFFFF, 1, feature.c_str()), -1);
}

}  // namespace
