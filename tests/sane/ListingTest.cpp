/* The device list through Debian's dll and scanimage: the network scanner
 * that the driver confirms, and the USB scanner of the emulator. */
#include <gtest/gtest.h>

#include <algorithm>

#include "SaneEnv.h"
#include "SaneFrontEnd.h"

using namespace vexo_test;

namespace {

TEST(SaneListing, ScanimageListsTheNetworkScannerTheDriverConfirms) {
    SaneEnv env;
    std::string out, err;
    ASSERT_EQ(env.Scanimage("-L", &out, &err), 0) << err;
    EXPECT_NE(out.find("device `vexo_adv:netscan:2E4B:2C73' is a Vexo Vexo Stub Document Scanner"), std::string::npos)
        << out << err;
    env.NetworkScanner("OTHER-SERIAL"); /* a scanner that answers with another serial is not listed */
    ASSERT_EQ(env.Scanimage("-L", &out, &err), 0);
    EXPECT_EQ(out.find("netscan"), std::string::npos) << out;
}

/* The legacy interface confirms the network scanner through the driver's
 * start, the scanner's start and the NVM record; a driver that does not
 * start is not terminated, one whose scanner does not start is. */
TEST(SaneListing, TheLegacyDriverConfirmsTheNetworkScanner) {
    struct Case { const char* fault; bool listed, terminated; } cases[] = {
        {"none", true, true}, {"fail_init", false, false}, {"fail_init_scanner", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SaneEnv env;
        env.UseDriver(STUB_LEGACY_DRIVER_PATH, "StubModel");
        env.NetworkScanner("LEGACY01");
        env.Driver(c.fault, "1");
        std::string out, err;
        ASSERT_EQ(env.Scanimage("-L", &out, &err), 0) << err;
        EXPECT_EQ(out.find("device `vexo_adv:netscan:2E4B:2C73'") != std::string::npos, c.listed) << out << err;
        EXPECT_EQ(env.DriverLog().find("TerminateDriver") != std::string::npos, c.terminated) << env.DriverLog();
    }
}

TEST(SaneListing, UsbAndNetworkScannersGetNamesOfTheirOwn) {
    SaneEnv env;
    std::string out = RunCommand(env.Prefix() + " " VEXO_SCANNER_EMU " --model CRm140 -- scanimage -L 2>&1");
    EXPECT_NE(out.find("device `vexo_adv:Vexo G series:0638:2C73:"), std::string::npos) << out;
    EXPECT_NE(out.find("is a Vexo Vexo Stub Document Scanner"), std::string::npos) << out;
    EXPECT_NE(out.find("device `vexo_adv:netscan:2E4B:2C73'"), std::string::npos) << out;
}

/* The real low-level driver opens the emulated scanner through the backend's legacy binding. */
TEST(SaneListing, TheLowLevelDriverOpensTheEmulatedScanner) {
    SaneEnv env;
    env.UseDriver(OVRLLD_SO_PATH, "CRm140");
    const std::string emu = std::string(VEXO_SCANNER_EMU) + " --model CRm140 -- ";
    std::string list = RunCommand(env.Prefix() + " " + emu + "scanimage -L 2>&1");
    const std::string tag = "device `";
    size_t at = list.find(tag + "vexo_adv:Vexo G series:0638:2C73:");
    ASSERT_NE(at, std::string::npos) << list;
    const std::string name = list.substr(at + tag.size(), list.find('\'', at) - at - tag.size());
    int status = 0;
    std::string out = RunCommand(env.Prefix() + " " + emu + "scanimage -A -d '" + name + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("--mode Lineart|Gray|Color|Auto Color Detection [Color]"), std::string::npos) << out;
    EXPECT_NE(out.find("--scanner-model-name <string>"), std::string::npos) << out;
}

TEST(SaneListing, ConfigurationFilesAreReadWithBoundedFields) {
    SaneEnv env;
    /* A model name that would leave the driver folder, and an over-long field, are refused. */
    WriteFile(env.Root() + "/sysroot/etc/sane.d/DeviceList_vexo_adv.conf",
              "\"../../../evil\" 2E4B 2C73\n\"" + std::string(300, 'M') + "\" 2E4B 2C73\n");
    env.Apply();
    SaneFrontEnd fe;
    EXPECT_EQ(fe.Open("vexo_adv:netscan:2E4B:2C73"), SANE_STATUS_INVAL);
    WriteFile(env.Root() + "/sysroot/etc/sane.d/DeviceList_vexo_adv.conf", "\"StubModel\" 0x2E4B 2c73\n");
    ASSERT_EQ(fe.Open("vexo_adv:netscan:2E4B:2C73"), SANE_STATUS_GOOD);
    EXPECT_EQ(fe.GetString("serial-number"), "STUB0001");
}

}  // namespace
