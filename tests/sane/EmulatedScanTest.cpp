/* Scans from the emulated USB scanner through Debian's dll and scanimage,
 * the backend and the real low-level driver: batches of every mode and side
 * in page order against the emulator's own source pages, the counter files
 * and NVM counters, cancel, and the faults that end a batch. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "EmulatedScanner.h"
#include "PageSource.h"
#include "SaneFrontEnd.h"

using namespace vexo_test;

namespace {

TEST(SaneEmulatedScan, SimplexGrayAndLineartBatches) {
    for (const BatchCase& c : {BatchCase{"ADF Front", "Gray", 300, 3, true}, BatchCase{"ADF Front", "Lineart", 300, 2, true},
                               BatchCase{"ADF Front", "Gray", 150, 1, false}}) {
        EmulatedScanner scanner;
        ExpectBatch(scanner, c);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(SaneEmulatedScan, DuplexColourAndGrayBatches) {
    for (const BatchCase& c : {BatchCase{"ADF Duplex", "Color", 300, 2, true}, BatchCase{"ADF Duplex", "Gray", 200, 2, false}}) {
        EmulatedScanner scanner;
        ExpectBatch(scanner, c);
        if (::testing::Test::HasFailure()) return;
    }
}

/* The model whose scanner sends JPEG pages, which the low-level driver
 * decodes: the pages reach the front end in page order. */
TEST(SaneEmulatedScan, PagesOfTheJpegModelInPageOrder) {
    for (const char* mode : {"Color", "Gray"}) {
        EmulatedScanner scanner;
        std::string err;
        ASSERT_EQ(scanner.Scanimage("--model CRm140J --feeder 3",
                                    std::string("--source 'ADF Front' --mode ") + mode +
                                        " --resolution 300 --autocropdeskew=no -x 100 -y 120 --batch=page%d.pnm" +
                                        (std::string(mode) == "Color" ? " --color-match-type=None" : ""),
                                    &err),
                  0)
            << err;
        EXPECT_NE(err.find("Batch terminated, 3 pages scanned"), std::string::npos) << err;
        for (int k = 0; k < 3 && !::testing::Test::HasFailure(); ++k)
            ExpectSourcePage(ReadPnm(scanner.env.Root() + "/page" + std::to_string(k + 1) + ".pnm"), 300, k,
                             vexo_emu::Side::Front, false);
    }
}

struct FaultCase {
    const char* emulator;  /* feeder and faults */
    int pages;             /* scanned before the end */
    const char* end;       /* scanimage's text of the SANE status */
};

TEST(SaneEmulatedScan, AJamAMultiFeedAndAVanishedDeviceEndTheBatch) {
    const FaultCase cases[] = {
        {"--feeder 2,jam:400,1", 2, "Document feeder jammed"},
        /* A multi-feed stops the batch: the multi-feed page is not handed out. */
        {"--feeder 1,multifeed,1", 1, "Document feeder jammed"},
        /* The device leaves the bus in the middle of the second page. */
        {"--feeder 3 --fault vanish@op=28/00,k=20", 1, "Error during device I/O"},
    };
    for (const FaultCase& c : cases) {
        EmulatedScanner scanner;
        ExpectFaultEndsTheBatch(scanner, c.emulator, c.pages, c.end);
    }
}

/* The scanner leaves the bus in the middle of a batch and is plugged in
 * again two seconds later: once scanimage -L lists it again, under its new
 * device number, the next batch scans the sheets left in the feeder. */
TEST(SaneEmulatedScan, AfterTheScannerIsPluggedInAgainTheNextBatchScans) {
    EmulatedScanner scanner;
    const std::string root = scanner.env.Root(), args = " --source 'ADF Front' --mode Gray --resolution 150 "
                                                        "--autocropdeskew=no -x 100 -y 120 --batch=";
    const int status = scanner.Shell("--feeder 4 --fault vanish@op=28/00,k=20",
                                     "timeout 300 $RT scanimage -d \"$1\"" + args + "a%d.pnm 2>a.err\n"
                                     "echo \"$1\" >before\n"
                                     "for i in $(seq 150); do\n"
                                     "  $RT scanimage -L 2>/dev/null | sed -n \"s/^device \\`\\([^']*\\)'.*/\\1/p\" >list\n"
                                     "  [ -s list ] && ! grep -qxF \"$1\" list && break\n"
                                     "  sleep 0.2\n"
                                     "done\n"
                                     "timeout 300 $RT scanimage -d \"$(head -1 list)\"" + args + "b%d.pnm 2>b.err");
    EXPECT_EQ(status, 0);
    const std::string before = ReadFile(root + "/a.err"), after = ReadFile(root + "/b.err");
    EXPECT_NE(before.find("Batch terminated, 1 page"), std::string::npos) << before;
    EXPECT_NE(before.find("sane_start: Error during device I/O"), std::string::npos) << before;
    const std::string listed = ReadFile(root + "/list");
    ASSERT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << "one scanner, under a new name:\n" << listed;
    EXPECT_NE(listed, ReadFile(root + "/before"));
    /* The sheet the device left in the middle of is gone with it. */
    EXPECT_NE(after.find("Batch terminated, 2 pages"), std::string::npos) << after;
    EXPECT_EQ(SheetOf(ReadPnm(root + "/b1.pnm"), 150, 2, 2), 2);
    EXPECT_EQ(SheetOf(ReadPnm(root + "/b2.pnm"), 150, 3, 3), 3);
}

/* In the test's own process: after the scanner was plugged in again, the
 * front end lists the devices again and scans from it under its new name,
 * with nothing restarted. */
TEST(SaneEmulatedScan, AScannerPluggedInAgainScansWithoutARestart) {
    if (!InEmulatorChild("--feeder 4 --fault vanish@op=28/00,k=20")) return;
    EmulatedScanner scanner;
    scanner.env.Apply();
    SaneFrontEnd fe;
    const std::vector<std::string> before = fe.Devices();
    ASSERT_EQ(before.size(), 1u);
    OpenSmallPage(fe, "ADF Front");
    SANE_Status end;
    const size_t pages = fe.Batch(&end).size();
    EXPECT_EQ(end, SANE_STATUS_IO_ERROR);
    fe.Close();
    std::vector<std::string> after = fe.Devices();
    for (int i = 0; i < 150 && (after.empty() || after == before); ++i) {
        usleep(200000);
        after = fe.Devices();
    }
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], before[0]) << "the next device number";
    OpenSmallPage(fe, "ADF Front");  // the first listed device: the new one
    Page p;
    ASSERT_EQ(fe.ScanOne(&p), SANE_STATUS_GOOD);
    EXPECT_GT(SheetOf(PnmImage{p.params.pixels_per_line, p.params.lines, 1, 8, p.data}, 300, int(pages) + 1, 3), 0)
        << "a sheet after the one the device left in the middle of";
}

/* In the test's own process, under the emulator: cancel in the middle of a
 * page ends the job's threads, and the device scans again. */
TEST(SaneEmulatedScan, CancelStopsTheThreadsAndTheDeviceScansAgain) {
    if (!InEmulatorChild("--feeder 10")) return;
    EmulatedScanner scanner;
    ExpectCancelLeavesTheDeviceUsable(scanner);
}

/* A front end's progress timer on its own thread while the pages are read. */
TEST(SaneEmulatedScan, AProgressTimersCallsLeaveTheBatchWhole) {
    if (!InEmulatorChild("--feeder 3")) return;
    EmulatedScanner scanner;
    ExpectAProgressTimerLeavesTheBatchWhole(scanner, 3);
}

/* Ctrl-C in scanimage: its signal handler's sane_cancel ends a batch from
 * the feeder, or a flatbed scan, with SANE_STATUS_CANCELLED (scanimage's
 * exit status), and the scanner scans again. */
TEST(SaneEmulatedScan, CtrlCEndsABatchOrAFlatbedScanAsCancelledAndTheScannerScansAgain) {
    const std::string page = "--mode Gray --resolution 150 --autocropdeskew=no -x 100 -y 120";
    {
        SCOPED_TRACE("batch");
        EmulatedScanner scanner;
        ExpectCtrlCEndsTheBatchAndTheScannerScansAgain(scanner);
    }
    {
        SCOPED_TRACE("flatbed");
        EmulatedScanner scanner;
        /* A whole A4 page, interrupted once the backend's reader has begun it. */
        const auto run = scanner.CtrlC("", "--source Flatbed --mode Gray --resolution 300 --autocropdeskew=no",
                                       "grep -q 'GetDataFromScannerThreadProc' ctrlc.err", "--source Flatbed " + page);
        EXPECT_EQ(run.status, SANE_STATUS_CANCELLED) << run.err;
        EXPECT_NE(run.err.find("sane_start: Operation was canceled"), std::string::npos) << run.err;
        EXPECT_EQ(run.againStatus, 0) << run.againErr;
        ExpectALaterSheet(scanner.env.Root() + "/again/again.out", 150, 2);
    }
}

/* The emulated lamp is off until the driver's lamp check turns it on, and
 * that check refuses the first scan parameter record; asked why, the driver
 * finds the lamp ready (no reason left), and the backend sends the record
 * again, so the first batch scans. */
TEST(SaneEmulatedScan, AScanParameterRefusedWhileTheLampCameOnIsSentAgain) {
    EmulatedScanner scanner;
    const std::string root = scanner.env.Root();
    EXPECT_EQ(scanner.Shell("--feeder 2", "SANE_DEBUG_VEXO_ADV=2 timeout 300 $RT scanimage -d \"$1\" --source 'ADF Front' "
                                          "--mode Gray --resolution 150 --autocropdeskew=no -x 100 -y 120 "
                                          "--batch=page%d.pnm 2>err"),
              0);
    const std::string err = ReadFile(root + "/err");
    EXPECT_NE(err.find("SetScanParameter refused while the lamp came on: sent again"), std::string::npos) << err;
    EXPECT_NE(err.find("Batch terminated, 2 pages scanned"), std::string::npos) << err;
    for (int k = 0; k < 2; ++k)
        ExpectSourcePage(ReadPnm(root + "/page" + std::to_string(k + 1) + ".pnm"), 150, unsigned(k),
                         vexo_emu::Side::Front, false);
}

/* The scanner's counters, read again when the job ends, show every fed sheet. */
TEST(SaneEmulatedScan, NvmCountersAfterABatch) {
    if (!InEmulatorChild("--feeder 3")) return;
    EmulatedScanner scanner;
    scanner.env.Apply();
    SaneFrontEnd fe;
    OpenSmallPage(fe, "ADF Duplex");
    const SANE_Word rollers = fe.GetWord("roller-count");
    SANE_Status end;
    EXPECT_EQ(fe.Batch(&end).size(), 6u);
    EXPECT_EQ(end, SANE_STATUS_NO_DOCS);
    sane_cancel(fe.handle());
    EXPECT_EQ(fe.GetWord("roller-count"), rollers + 3);
    EXPECT_EQ(ReadFile(scanner.env.Home() + "/Additional_Scan_Result.log"), "JobScanPages : 6\n");
}

}  // namespace
