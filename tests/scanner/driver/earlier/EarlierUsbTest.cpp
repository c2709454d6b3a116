/* The earlier build over USB: the C++ client binds its exports by name and
 * runs under umockdev-wrapper, where the real libusb-0.1 finds the emulated
 * scanner of its model on the usbfs bus. The interface set-up of this build:
 * printer interfaces skipped (a sole one refused), configuration 1 set on an
 * unconfigured device, a missing interrupt endpoint warned; and a scan. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "ScanRun.h"
#include "TempDir.h"
#include "UsbClientRun.h"

using namespace ovrdrv_test;

namespace {

ClientLines RunClient(Scanner& scanner, const std::vector<std::string>& steps, vexo_test::TempDir& dir) {
    return RunUsbClient(OVRDRV_USB_CLIENT, OVRDRV_EARLIER_SO_PATH, scanner, steps, dir);
}

Profile Rm120() { return vexo_emu::gen2::Rm120Dpi200(); }

}  // namespace

TEST(EarlierUsb, ListOpenAbilityAndTheTwoStepInquiry) {
    vexo_test::TempDir dir;
    Scanner scanner(Rm120());
    const ClientLines run = RunClient(scanner, {"start", "list", "open", "ability", "close", "stop"}, dir);
    ASSERT_EQ(run.status, 0) << run.Text() << DriverLog(dir);
    EXPECT_EQ(run.Step("list"), (std::vector<std::string>{"list", "0", "1"}));
    EXPECT_EQ(run.Step("open"), (std::vector<std::string>{"open", "0", "1"})) << DriverLog(dir);
    const std::vector<std::string> ability = run.Step("ability");
    ASSERT_GE(ability.size(), 7u) << run.Text();
    EXPECT_EQ(ability[3], "Rm120");
    EXPECT_EQ(ability[4], "1.00");
    EXPECT_EQ(ability[5], "USB");
    /* 5 bytes, then the record's 1024 bytes (the most this build asks for). */
    ASSERT_GE(scanner.log().size(), 2u);
    EXPECT_EQ(scanner.log()[0].block[0], 0xE2);
    EXPECT_EQ(scanner.log()[0].block[9] << 8 | scanner.log()[0].block[10], 5);
    EXPECT_EQ(scanner.log()[1].block[0], 0xE2);
    EXPECT_EQ(scanner.log()[1].block[9] << 8 | scanner.log()[1].block[10], 1024);
    EXPECT_EQ(scanner.log()[1].dataIn.size(), 1024u);
}

TEST(EarlierUsb, InterfaceSetUp) {
    struct Case {
        const char* what;
        bool printerFirst;
        uint8_t interfaceClass, configuration;
        bool interrupt;
        uint8_t bulkInAttributes, interruptAttributes;
        const char* listed;
        const char* logged;
    };
    const Case cases[] = {
        {"composite", true, 0xFF, 1, true, 2, 3, "1", "Interface value  = 1"},
        {"sole printer interface", false, 7, 1, true, 2, 3, "0", "printer interface class founded.(MFP)"},
        {"unconfigured", false, 0xFF, 0, true, 2, 3, "1", " usb_set_configuration config to 1"},
        {"no interrupt endpoint", false, 0xFF, 1, false, 2, 3, "1", "Warning: Interrupt End Point is missing..."},
        /* The attributes byte is taken whole: any bit above the transfer
         * type makes an endpoint of no kind, and every endpoint that is
         * neither control nor bulk is logged as an interrupt one. A refusal
         * after the interface choice ends with its result line. */
        {"interrupt endpoint with usage bits", false, 0xFF, 1, true, 2, 0x13, "1",
         "Warning: Interrupt End Point is missing..."},
        {"isochronous endpoint", false, 0xFF, 1, true, 2, 0x01, "1", "End point 2 Direction: In Type: Interrupt "},
        {"bulk-in endpoint with further bits", false, 0xFF, 1, true, 0x06, 3, "0",
         "<=LibUsbInitializeOvraSCSIInterface false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vexo_test::TempDir dir;
        Profile p = Rm120();
        p.printerInterfaceFirst = c.printerFirst;
        p.scannerInterfaceClass = c.interfaceClass;
        p.configurationValue = c.configuration;
        p.interruptEndpoint = c.interrupt;
        p.bulkInAttributes = c.bulkInAttributes;
        p.interruptAttributes = c.interruptAttributes;
        Scanner scanner(p);
        const ClientLines run = RunClient(scanner, {"start", "list", "stop"}, dir);
        ASSERT_EQ(run.status, 0) << run.Text();
        EXPECT_EQ(run.Step("list"), (std::vector<std::string>{"list", "0", c.listed})) << DriverLog(dir);
        EXPECT_NE(DriverLog(dir).find(c.logged), std::string::npos) << DriverLog(dir);
    }
}

TEST(EarlierUsb, DuplexScanOfTheModelsOwnStyleDeliversEverySide) {
    vexo_test::TempDir dir;
    Profile p = Rm120();
    p.inquiry[52] = uint8_t(p.inquiry[52] & ~0x10);  // raw pages
    p.inquiry[51] = uint8_t(p.inquiry[51] & ~0x01);
    Scanner scanner(p);
    scanner.LoadFeeder(Sheets(1));
    const ClientLines run = RunClient(scanner, {"start", "open", "dpi", "300", "scan", "2", "8", "4", "2", "close", "stop"}, dir);
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("scan"), (std::vector<std::string>{"scan", "0", "0", "0"})) << run.Text() << DriverLog(dir);
    const SCANPARAMETER_VER200 sp = ScanParameter(2, 8, 4, 300, 300);
    for (unsigned n = 1; n <= 2; ++n) {
        const std::vector<uint8_t> expected =
            ExpectedSide(Geometry(sp, 300), 0, n == 2 ? vexo_emu::Side::Rear : vexo_emu::Side::Front);
        const std::string text = vexo_test::ReadFile(dir.file("client.txt." + std::to_string(n)));
        EXPECT_TRUE(std::vector<uint8_t>(text.begin(), text.end()) == expected) << "page " << n;
    }
}
