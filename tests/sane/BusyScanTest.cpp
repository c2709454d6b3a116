/* Two scanimage on one scanner, through Debian's dll, the backend and the
 * real drivers under one emulator run (the first generation on USB through
 * the low-level driver; the second on the network link and on USB through
 * both builds of the driver interface library): the second, started while
 * the first runs a batch, is told the device is busy, a listing beside it
 * names the scanner, and the first batch runs on to its end with every sheet
 * of the feeder a page. */
#include <gtest/gtest.h>

#include <string>

#include "EmulatedScanner.h"

using namespace vexo_test;

namespace {

constexpr int kSheets = 5;
const char kScan[] = "--source 'ADF Front' --mode Gray --gray_doc_type Normal --resolution 150 -x 60 -y 80 "
                     "--autocropdeskew=no";

struct TwoClients {
    int firstStatus = -1, secondStatus = -1;
    std::string firstErr, secondErr, list;
};

/* Under one emulator run: the first scanimage batches the feeder into
 * page files, the second of them a pipe that nobody reads until a second
 * scanimage, started once the first has begun its first page, has asked the
 * same scanner for a page. So the first is sure to be inside its batch,
 * holding the scanner, while a listing and the second one run; then its second page is
 * read from the pipe into "page2.data" and it goes on to its end. */
TwoClients RunTwoClients(EmulatedScanner& scanner, const std::string& emulator, const std::string& name) {
    const std::string script = scanner.env.Root() + "/two.sh";
    WriteFile(script, "cd \"$(dirname \"$0\")\"\n"
                      "mkfifo page2.pnm.part\n"
                      "timeout -s KILL 300 " + RuntimeFirst() + "scanimage -d \"$1\" " + kScan +
                          " --batch=page%d.pnm 2>first.err &\n"
                          "first=$!\n"
                          "until [ -e page1.pnm ] || ! kill -0 $first 2>/dev/null; do sleep 0.01; done\n"
                          "timeout -s KILL 300 " + RuntimeFirst() + "scanimage -L >list.out 2>&1\n"
                          "timeout -s KILL 300 " + RuntimeFirst() + "scanimage -d \"$1\" " + kScan +
                          " -o second.pnm 2>second.err\n"
                          "echo $? >second.status\n"
                          "timeout -s KILL 300 cat page2.pnm.part >page2.data\n"
                          "wait $first\n"
                          "echo $? >first.status\n");
    RunCommand("cd '" + scanner.env.Root() + "' && " + scanner.env.Prefix(false) + " " + emulator + "sh '" + script +
               "' '" + name + "'");
    const std::string root = scanner.env.Root() + "/";
    const auto text = [&](const char* file) { return FileExists(root + file) ? ReadFile(root + file) : ""; };
    TwoClients run;
    run.firstStatus = text("first.status").empty() ? -1 : std::stoi(text("first.status"));
    run.secondStatus = text("second.status").empty() ? -1 : std::stoi(text("second.status"));
    run.firstErr = text("first.err");
    run.secondErr = text("second.err");
    run.list = text("list.out");
    return run;
}

struct BusyCase {
    const char* what;
    Link link;          /* the low-level driver (Usb) or the driver interface library (Network) */
    const char* model;  /* of the driver interface library */
    bool usbFront;      /* the second generation on USB (libusb-0.1) instead of the network link */
};

}  // namespace

TEST(SaneBusy, ASecondClientIsToldTheScannerIsBusyAndTheFirstBatchRunsOn) {
    const BusyCase cases[] = {
        {"first generation on USB", Link::Usb, "", false},
        {"second generation on the network link", Link::Network, "CSentrelD110", false},
        {"second generation on USB", Link::Network, "CSentrelD110", true},
        {"earlier build on the network link", Link::Network, kEarlierModel, false},
        {"earlier build on USB", Link::Network, kEarlierModel, true},
    };
    for (const BusyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedScanner scanner(c.link, c.model);
        const std::string feeder = "--feeder " + std::to_string(kSheets) + " ";
        std::string emulator = scanner.Emulator(feeder), name = scanner.DeviceName();
        if (c.usbFront) {
            const bool earlier = std::string(c.model) == kEarlierModel;
            emulator = std::string(VEXO_SCANNER_EMU) + " --generation 2 --front usb " +
                       (earlier ? std::string("--model ") + c.model + " " : "") + feeder + "-- ";
            const std::string list =
                RunCommand(scanner.env.Prefix(false) + " " + emulator + RuntimeFirst() + "scanimage -L 2>&1");
            const std::string tag = std::string("device `vexo_adv:Vexo G series:0638:") + (earlier ? "2D2A" : "2D2B");
            const size_t at = list.find(tag);
            ASSERT_NE(at, std::string::npos) << list;
            name = list.substr(at + 8, list.find('\'', at) - at - 8);
        }
        const TwoClients run = RunTwoClients(scanner, emulator, name);

        EXPECT_NE(run.list.find("device `" + name + "'"), std::string::npos) << run.list;
        EXPECT_NE(run.secondStatus, 0) << run.secondErr;
        EXPECT_NE(run.secondErr.find("Device busy"), std::string::npos) << run.secondErr;
        EXPECT_FALSE(FileExists(scanner.env.Root() + "/second.pnm") &&
                     !ReadFile(scanner.env.Root() + "/second.pnm").empty());

        /* Every sheet of the feeder is a page of the first batch: none was
         * fed without an image. */
        EXPECT_EQ(run.firstStatus, 0) << run.firstErr;
        EXPECT_NE(run.firstErr.find("Batch terminated, " + std::to_string(kSheets) + " pages scanned"),
                  std::string::npos)
            << run.firstErr;
        EXPECT_NE(run.firstErr.find("sane_start: Document feeder out of documents"), std::string::npos)
            << run.firstErr;
        for (int k = 0; k < kSheets && !::testing::Test::HasFailure(); ++k)
            ExpectSourcePage(ReadPnm(scanner.env.Root() + "/page" + std::to_string(k + 1) + (k == 1 ? ".data" : ".pnm")),
                             150, unsigned(k), vexo_emu::Side::Front, false);
        if (::testing::Test::HasFailure()) return;
    }
}
