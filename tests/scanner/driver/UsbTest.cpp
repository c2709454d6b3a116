/* The model build over USB: a C++ client binds the exports of the shared
 * library by name and runs under umockdev-wrapper, where the real
 * libusb-0.1 finds the emulated scanner on the usbfs bus: listing, open with
 * the vendor control transfer, bulk data and status, buttons over the
 * interrupt endpoint, a composite device and an unconfigured one, and whole
 * scans. */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "Faults.h"
#include "ScanRun.h"
#include "TempDir.h"
#include "UsbClientRun.h"

using namespace ovrdrv_test;
using vexo_emu::Side;

namespace {

using ClientRun = ClientLines;

ClientRun RunClient(Scanner& scanner, const std::vector<std::string>& steps, vexo_test::TempDir& dir) {
    return RunUsbClient(OVRDRV_USB_CLIENT, OVRDRV_SO_PATH, scanner, steps, dir);
}

/* Page n of the client's scan: started and stopped without an error, with
 * the expected bytes. */
void ExpectPage(const ClientRun& run, vexo_test::TempDir& dir, unsigned n, const std::vector<uint8_t>& expected) {
    SCOPED_TRACE(n);
    const std::vector<std::string> page = run.Step("page", n - 1);
    ASSERT_EQ(page.size(), 6u) << run.Text();
    EXPECT_EQ(page[2], "0");
    EXPECT_EQ(page[3], "0");
    EXPECT_EQ(page[5], "1");
    const std::string text = vexo_test::ReadFile(dir.file("client.txt." + std::to_string(n)));
    const std::vector<uint8_t> got(text.begin(), text.end());
    ASSERT_EQ(got.size(), expected.size()) << run.Text();
    EXPECT_TRUE(got == expected);
}

}  // namespace

TEST(OverUsb, ListOpenAbilityNvmStatusClose) {
    vexo_test::TempDir dir;
    Scanner scanner(vexo_emu::gen2::SentrelD110());
    const ClientRun run =
        RunClient(scanner, {"start", "list", "open", "ability", "nvm", "status", "close", "stop"}, dir);
    ASSERT_EQ(run.status, 0) << run.Text() << DriverLog(dir);
    EXPECT_EQ(run.Step("start"), (std::vector<std::string>{"start", "0"}));
    EXPECT_EQ(run.Step("list"), (std::vector<std::string>{"list", "0", "1"}));
    EXPECT_EQ(run.Step("dev"), (std::vector<std::string>{"dev", "usb:0x0638:0x2D2B:D110EMU0001", "usb", "0638",
                                                         "2D2B", "VEXO", "Sentrel", "D110", "D110EMU0001"}));
    EXPECT_EQ(run.Step("open"), (std::vector<std::string>{"open", "0", "1"})) << DriverLog(dir);
    const std::vector<std::string> ability = run.Step("ability");
    ASSERT_GE(ability.size(), 6u) << run.Text();
    EXPECT_EQ(ability[1], "0");
    EXPECT_EQ(ability[2], "VEXO");
    EXPECT_EQ(ability[5], "1.00");
    EXPECT_EQ(ability[6], "USB");
    EXPECT_EQ(run.Step("nvm"), (std::vector<std::string>{"nvm", "0", "200", "D110EMU0001"}));
    EXPECT_EQ(run.Step("status"), (std::vector<std::string>{"status", "0"}));
    EXPECT_EQ(run.Step("close"), (std::vector<std::string>{"close", "0"}));
    EXPECT_EQ(run.Step("stop"), (std::vector<std::string>{"stop", "0"}));
    /* The open's first command: the two-step inquiry, in vendor control
     * transfers. */
    ASSERT_FALSE(scanner.log().empty());
    EXPECT_EQ(scanner.log()[0].block[0], 0xE2);
    EXPECT_EQ(scanner.log()[0].block[1], 0xEA);
    EXPECT_EQ(scanner.log()[0].block[2], 0xA9);
    const std::string log = DriverLog(dir);
    EXPECT_NE(log.find("=>CUsbIO::DoIo cmd=0xE2"), std::string::npos);
}

TEST(OverUsb, ButtonsComeOverTheInterruptEndpoint) {
    vexo_test::TempDir dir;
    Scanner scanner(vexo_emu::gen2::SentrelD110());
    scanner.PushButton({1, 2, 0, 0, 0, 0, 3, 0});
    const ClientRun run = RunClient(scanner, {"start", "open", "button", "button", "stop"}, dir);
    ASSERT_EQ(run.status, 0) << run.Text();
    /* Version 200, size 20, press state 1, first index 2, function 3. */
    const std::vector<std::string> first = run.Step("button");
    ASSERT_EQ(first.size(), 3u) << run.Text();
    EXPECT_EQ(first[1], "0");
    EXPECT_EQ(first[2].substr(0, 18), "C80014000102000000");
    EXPECT_EQ(first[2].substr(18, 4), "0003");
    /* No report pending: success with zeros. */
    const std::vector<std::string> second = run.Step("button", 1);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[1], "0");
    EXPECT_EQ(second[2].substr(8, 14), "00000000000000");
}

TEST(OverUsb, ACompositeDeviceOpensItsScannerInterface) {
    vexo_test::TempDir dir;
    vexo_emu::gen2::Profile p = vexo_emu::gen2::SentrelD110();
    p.printerInterfaceFirst = true;
    Scanner scanner(p);
    const ClientRun run = RunClient(scanner, {"start", "open", "status", "stop"}, dir);
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("open"), (std::vector<std::string>{"open", "0", "1"})) << DriverLog(dir);
    EXPECT_EQ(run.Step("status"), (std::vector<std::string>{"status", "0"}));
    EXPECT_NE(DriverLog(dir).find("Interface value  = 1"), std::string::npos) << DriverLog(dir);
}

TEST(OverUsb, AnUnconfiguredDeviceGetsConfigurationOne) {
    vexo_test::TempDir dir;
    vexo_emu::gen2::Profile p = vexo_emu::gen2::SentrelD110();
    p.configurationValue = 0;
    Scanner scanner(p);
    const ClientRun run = RunClient(scanner, {"start", "open", "status", "stop"}, dir);
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("open"), (std::vector<std::string>{"open", "0", "1"})) << DriverLog(dir);
    EXPECT_EQ(run.Step("status"), (std::vector<std::string>{"status", "0"}));
}

TEST(OverUsb, AnotherProductIsNotListed) {
    vexo_test::TempDir dir;
    vexo_emu::gen2::Profile p = vexo_emu::gen2::SentrelD110();
    p.productId = 0x2D2C;
    Scanner scanner(p);
    const ClientRun run = RunClient(scanner, {"start", "list", "open", "stop"}, dir);
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("list"), (std::vector<std::string>{"list", "0", "0"}));
    EXPECT_EQ(run.Step("open"), (std::vector<std::string>{"open", "-2019", "0"}));
    EXPECT_TRUE(scanner.log().empty());
}

TEST(OverUsb, AFailingExchangeFailsTheExport) {
    for (const char* fault : {"stall@op=a8/0069", "vanish@op=a8/0069", "check:5,26,00@op=a8/0069"}) {
        vexo_test::TempDir dir;
        Scanner scanner(vexo_emu::gen2::SentrelD110());
        const ClientRun opened = [&] {
            scanner.AddFault(vexo_emu::ParseFault(fault));
            return RunClient(scanner, {"start", "open", "stop"}, dir);
        }();
        /* The open reads the NVM record: the fault fails it. */
        ASSERT_EQ(opened.status, 0) << fault << opened.Text();
        const std::vector<std::string> open = opened.Step("open");
        ASSERT_EQ(open.size(), 3u) << fault;
        EXPECT_LT(std::stol(open[1]), 0) << fault;
    }
}

/* A scanner that left the bus in the middle of the open is plugged in again
 * a second later, under the next device number: the next program lists and
 * opens it. */
TEST(OverUsb, AScannerPluggedInAgainOpensInTheNextProgram) {
    vexo_test::TempDir dir;
    Scanner scanner(vexo_emu::gen2::SentrelD110());
    scanner.AddFault(vexo_emu::ParseFault("vanish:1@op=a8/0069"));
    vexo_emu::gen2::UsbFront front(scanner);
    const std::string client = std::string(OVRDRV_USB_CLIENT) + " " + OVRDRV_SO_PATH + " ";
    const int status = front.Run({"sh", "-c",
                                  client + dir.file("before.txt") + " start open stop; for i in $(seq 100); do " + client +
                                      dir.file("after.txt") + " start list open close stop; grep -q '^open 0 ' " +
                                      dir.file("after.txt") + " && break; sleep 0.1; done"},
                                 {"HOME=" + dir.path(), "VEXO_SYSROOT=" + dir.path()}, 60000);
    ASSERT_EQ(status, 0);
    ClientRun before, after;
    before.lines = vexo_test::ReadWordLines(dir.file("before.txt"));
    after.lines = vexo_test::ReadWordLines(dir.file("after.txt"));
    const std::vector<std::string> open = before.Step("open");
    ASSERT_EQ(open.size(), 3u) << before.Text();
    EXPECT_LT(std::stol(open[1]), 0) << "the scanner left during the open";
    EXPECT_EQ(after.Step("list"), (std::vector<std::string>{"list", "0", "1"})) << after.Text();
    EXPECT_EQ(after.Step("open"), (std::vector<std::string>{"open", "0", "1"})) << after.Text();
}

TEST(OverUsb, ADeviceThatStopsAnsweringFailsInBoundedTime) {
    vexo_test::TempDir dir;
    Scanner scanner(vexo_emu::gen2::SentrelD110());
    scanner.AddFault(vexo_emu::ParseFault("timeout@op=a8/0069"));
    const auto start = std::chrono::steady_clock::now();
    const ClientRun run = RunClient(scanner, {"start", "open", "stop"}, dir);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(run.status, 0) << run.Text();
    const std::vector<std::string> open = run.Step("open");
    ASSERT_EQ(open.size(), 3u);
    EXPECT_LT(std::stol(open[1]), 0);
    EXPECT_EQ(run.Step("stop"), (std::vector<std::string>{"stop", "0"}));
    /* Every transfer waits at most 30 seconds. */
    EXPECT_LT(seconds.count(), 60);
}

/* Whole scans over USB: every page of the fed sheets arrives pixel-exact
 * through the exports of the shared library. */
TEST(OverUsb, SimplexAndDuplexScansDeliverEverySide) {
    struct Case {
        uint16_t method;
        uint8_t duplexMode;
    };
    for (const Case c : {Case{1, 0}, Case{4, 0}, Case{4, 4}}) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " mode " << int(c.duplexMode));
        vexo_test::TempDir dir;
        Scanner scanner(RawProfile(c.duplexMode));
        scanner.LoadFeeder(Sheets(2));
        const bool duplex = c.method == 4;
        const unsigned pages = duplex ? 4 : 2;
        const ClientRun run =
            RunClient(scanner, {"start", "open", "scan", "4", "24", std::to_string(c.method),
                                std::to_string(pages), "close", "stop"}, dir);
        ASSERT_EQ(run.status, 0) << run.Text();
        EXPECT_EQ(run.Step("scan"), (std::vector<std::string>{"scan", "0", "0", "0"})) << run.Text() << DriverLog(dir);
        const SCANPARAMETER_VER200 p = ScanParameter(4, 24, c.method);
        for (unsigned n = 1; n <= pages; ++n) {
            const Side side = duplex && n % 2 == 0 ? Side::Rear : Side::Front;
            ExpectPage(run, dir, n, ExpectedSide(Geometry(p, 300), duplex ? (n - 1) / 2 : n - 1, side));
        }
    }
}

/* A continuous scan of sheets of an open length: each start of the caller
 * takes the next page, whose first bytes came with the block that ended the
 * sheet before it; scanning both sides, each sheet's rear page follows its
 * front page (the read that ends with a front leaves its rear to the next
 * one, after the feeder's last sheet too). */
TEST(OverUsb, AContinuousScanDeliversEverySheet) {
    for (const uint16_t method : {1, 4}) {
        SCOPED_TRACE(method);
        vexo_test::TempDir dir;
        Scanner scanner(RawProfile());
        const unsigned lengths[3] = {130, 175, 200};
        scanner.LoadFeeder({Sheets(1, lengths[0])[0], Sheets(1, lengths[1])[0], Sheets(1, lengths[2])[0]});
        const unsigned pages = method == 4 ? 6 : 3;
        const ClientRun run = RunClient(scanner,
                                        {"start", "open", "form", "0", "4", "scan", "2", "8", std::to_string(method),
                                         std::to_string(pages), "close", "stop"},
                                        dir);
        ASSERT_EQ(run.status, 0) << run.Text();
        EXPECT_EQ(run.Step("scan"), (std::vector<std::string>{"scan", "0", "0", "0"})) << run.Text() << DriverLog(dir);
        const SCANPARAMETER_VER200 p = ScanParameter(2, 8, method, 0xFFFFFFFFu);
        for (unsigned n = 1; n <= pages; ++n) {
            const unsigned sheet = method == 4 ? (n - 1) / 2 : n - 1;
            const Side side = method == 4 && n % 2 == 0 ? Side::Rear : Side::Front;
            ExpectPage(run, dir, n, ExpectedSide(Geometry(p, lengths[sheet] * 2), sheet, side));
        }
    }
}
