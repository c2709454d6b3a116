/* Scans from a network scanner that lies about its pages or falls silent,
 * through Debian's dll and scanimage, the backend and the real driver
 * interface library: every lie ends the batch with the I/O error (scanimage's
 * exit status 9), never a hang or a page made up of it, and the pages before
 * it are kept as the scanner sent them. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "EmulatedScanner.h"
#include "PageSource.h"

using namespace vexo_test;

namespace {

constexpr int kIoErrorExit = 9;  // scanimage's exit status of SANE_STATUS_IO_ERROR

struct Lie {
    const char* emulator;  // the emulator's fault, with its feeder
    const char* source;
    const char* mode;
    int dpi;
    int pagesKept;  // the good pages before the lie
    bool raw = false;  // the driver scans raw pages (else it takes the scanner's JPEG)
};

/* The batch ends with the I/O error after the pages before the lie, each
 * its side of the source. */
void ExpectTheLieEndsTheBatch(EmulatedScanner& scanner, const Lie& c) {
    SCOPED_TRACE(std::string(c.emulator) + " " + c.source + " " + c.mode);
    std::string err;
    const int status = scanner.Scanimage(c.emulator,
                                         std::string("--source '") + c.source + "' --mode " + c.mode +
                                             " --resolution " + std::to_string(c.dpi) +
                                             " --autocropdeskew=no -x 100 -y 120 --batch=page%d.pnm",
                                         &err);
    EXPECT_EQ(status, kIoErrorExit) << err;
    EXPECT_NE(err.find("sane_start: Error during device I/O"), std::string::npos) << err;
    const std::string kept = "Batch terminated, " + std::to_string(c.pagesKept) + (c.pagesKept == 1 ? " page" : " pages");
    EXPECT_NE(err.find(kept), std::string::npos) << err;
    const bool duplex = std::string(c.source) == "ADF Duplex";
    for (int k = 0; k < c.pagesKept && !::testing::Test::HasFailure(); ++k)
        ExpectSourcePage(ReadPnm(scanner.env.Root() + "/page" + std::to_string(k + 1) + ".pnm"), c.dpi,
                         unsigned(duplex ? k / 2 : k), duplex && k % 2 ? vexo_emu::Side::Rear : vexo_emu::Side::Front,
                         false);
    EXPECT_FALSE(FileExists(scanner.env.Root() + "/page" + std::to_string(c.pagesKept + 1) + ".pnm"));
}

/* Each lie on a scanner of its own, served by the driver of the model. */
void ExpectEachLieEndsTheBatch(std::initializer_list<Lie> lies, const std::string& model = "CSentrelD110") {
    for (const Lie& c : lies) {
        EmulatedScanner scanner(Link::Network, model);
        if (c.raw) scanner.RawPages();
        ExpectTheLieEndsTheBatch(scanner, c);
        if (::testing::Test::HasFailure()) return;
    }
}

/* Duplex information the driver cannot lay a job out by: a transfer mode
 * past the last it knows (the job once hung after its first page), an
 * interleave unit of no lines or one longer than the page, and a unit that
 * the stream does not follow (the scanner sends a whole side where two
 * sides of the lines its end reports were to come). The job start refuses
 * the first ones, the first sheet the last. */
TEST(SaneNetworkLies, DuplexRepliesTheDriverCannotSplitEndTheJob) {
    ExpectEachLieEndsTheBatch({
        {"--feeder 3 --duplex-reply 255,65535", "ADF Duplex", "Gray", 150, 0},
        {"--feeder 3 --duplex-reply 8,16", "ADF Duplex", "Gray", 150, 0},
        {"--feeder 3 --duplex-reply 1,0", "ADF Duplex", "Gray", 150, 0},
        {"--feeder 3 --duplex-reply 3,65535", "ADF Duplex", "Color", 150, 0},
        {"--feeder 3 --duplex-reply 2,1", "ADF Duplex", "Gray", 150, 0},
    });
}

/* A page of JPEG data that never ends (every READ answered GOOD) is given
 * up once it is longer than the window allows, whichever side decodes it. */
TEST(SaneNetworkLies, APageThatNeverEndsEndsTheBatch) {
    for (const char* model : {"CSentrelD110", "CZfr"}) {
        SCOPED_TRACE(model);
        ExpectEachLieEndsTheBatch({{"--feeder 3 --side-fault endless@2", "ADF Front", "Gray", 150, 1}}, model);
    }
}

/* A scanner that falls silent in the middle of the batch: the one receive
 * that times out ends the job, and no later command of the job, the page
 * end or the job end waits on the link again. The only case here that
 * waits out a receive time-out. */
TEST(SaneNetworkLies, ASilentScannerEndsTheJobAfterOneReceiveTimeOut) {
    EmulatedScanner scanner(Link::Network);
    scanner.KeepDriverLog();
    ExpectFaultEndsTheBatch(scanner, "--feeder 3 --fault timeout@op=A8/0000,k=2", 1, "Error during device I/O");
    const std::string log = scanner.DriverLog();
    size_t timeouts = 0;
    for (const char* line : {" select timeout", " recv timeout", " send timeout"})
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++timeouts;
    EXPECT_EQ(timeouts, 1u) << "receive time-outs in the driver's log";
}

/* A scanner whose replies trickle in, a byte a second from the 113th
 * request of the batch's connection on (in the second page), each byte
 * well within the receive time-out: the exchange's bound (30 s and one more
 * for every 64 KiB) ends the job, where the batch once went on for ever. */
TEST(SaneNetworkLies, AScannerThatTricklesEndsTheJobAtTheExchangesBound) {
    ExpectEachLieEndsTheBatch({{"--feeder 5 --net-fault trickle@4/113", "ADF Front", "Gray", 150, 1}});
}

/* Ctrl-C while the driver waits on the link, for a reply that trickles in
 * or for one that does not come: scanimage ends as cancelled within
 * seconds (15 s here, half the receive time-out), not at the end of the
 * receive time-out or never, with the page it had written kept. */
TEST(SaneNetworkLies, CtrlCEndsTheBatchWhileTheLinkWaits) {
    for (const char* fault : {"--net-fault trickle@4/113", "--net-fault silent@4/113", "--net-fault header@4/113"}) {
        SCOPED_TRACE(fault);
        EmulatedScanner scanner(Link::Network);
        /* The signal goes 3 s after scanimage begins its second page;
         * timeout hands it on to scanimage, and kills a scanimage still
         * running 90 s after its start. */
        const std::string lines =
            "now() { date +%s.%N; }\n"
            "timeout --foreground -s KILL 90 $RT scanimage -d \"$1\" --source 'ADF Front' --mode Gray "
            "--resolution 150 --autocropdeskew=no -x 100 -y 120 --batch=page%d.pnm 2>scanimage.err &\n"
            "pid=$!\n"
            "i=0; until grep -q 'Scanning page 2' scanimage.err; do i=$((i + 1)); [ $i -gt 6000 ] && break; "
            "sleep 0.01; done\n"
            "sleep 3\n"
            "now >t0; kill -INT $pid\n"
            "wait $pid; echo $? >scanimage.status; now >t1\n";
        scanner.Shell("--feeder 5 " + std::string(fault), lines);
        const std::string root = scanner.env.Root();
        const std::string err = FileExists(root + "/scanimage.err") ? ReadFile(root + "/scanimage.err") : "";
        const double seconds =
            FileExists(root + "/t1") ? std::atof(ReadFile(root + "/t1").c_str()) - std::atof(ReadFile(root + "/t0").c_str()) : -1;
        EXPECT_EQ(FileExists(root + "/scanimage.status") ? std::atoi(ReadFile(root + "/scanimage.status").c_str()) : -1,
                  SANE_STATUS_CANCELLED)
            << err;
        EXPECT_NE(err.find("Operation was canceled"), std::string::npos) << err;
        printf("%s: scanimage ended %.2f s after Ctrl-C\n", fault, seconds);
        EXPECT_GE(seconds, 0);
        EXPECT_LT(seconds, 15);
        ExpectSourcePage(ReadPnm(root + "/page1.pnm"), 150, 0, vexo_emu::Side::Front, false);
        EXPECT_FALSE(FileExists(root + "/page2.pnm"));
    }
}

/* Ctrl-C while the first page sets the job up, before any page data, with
 * the scanner silent there: in the job's first commands, which sane_start
 * sends itself (the job start's hardware block, request 32 of the batch's
 * connection, and the backend's paper check, request 35), in the reader's
 * paper check before the page (request 38) or the page read's own (request
 * 41), or at the window of the driver's job start (request 59), or trickling
 * its replies from the start's first data on (request 47). The cancel wakes the driver's wait on the link, and
 * scanimage ends as cancelled within seconds (15 s here, half the receive
 * time-out), where it waited out the time-out; it had no page yet, and the
 * next scanimage scans every sheet. */
TEST(SaneNetworkLies, CtrlCEndsTheBatchWhileTheFirstPageSetsTheJobUp) {
    const std::string batch = "--source 'ADF Front' --mode Gray --resolution 150 --autocropdeskew=no -x 100 -y 120 "
                              "--batch=page%d.pnm";
    const std::string inTheStart = "grep -q '=>StartJob()' driver-log/OvrDrv.txt 2>/dev/null";
    const struct {
        const char* fault;
        std::string when;  // the driver waits there, or is on its way
    } cases[] = {
        {"silent@4/32", "grep -q '=>OvrStartJob' driver-log/OvrDrv.txt 2>/dev/null"},
        /* The backend's own paper check comes first, the reader's before
         * the page second, the page read's third. */
        {"silent@4/35", "[ \"$(grep -c '=> OvrSensorStatus' driver-log/OvrDrv.txt 2>/dev/null)\" -ge 1 ]"},
        {"silent@4/38", "[ \"$(grep -c '=> OvrSensorStatus' driver-log/OvrDrv.txt 2>/dev/null)\" -ge 2 ]"},
        {"silent@4/41", "[ \"$(grep -c '=> OvrSensorStatus' driver-log/OvrDrv.txt 2>/dev/null)\" -ge 3 ]"},
        {"silent@4/59", inTheStart},
        {"trickle@4/47", inTheStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        EmulatedScanner scanner(Link::Network);
        scanner.KeepDriverLog();
        const auto run = scanner.CtrlC(std::string("--feeder 3 --net-fault ") + c.fault, batch, c.when, batch);
        EXPECT_EQ(run.status, SANE_STATUS_CANCELLED) << run.err;
        EXPECT_NE(run.err.find("sane_start: Operation was canceled"), std::string::npos) << run.err;
        printf("%s: scanimage ended %.2f s after Ctrl-C\n", c.fault, run.seconds);
        EXPECT_GE(run.seconds, 0);
        EXPECT_LT(run.seconds, 15);
        EXPECT_NE(scanner.DriverLog().find(" the scan was cancelled while the link waited"), std::string::npos);
        EXPECT_FALSE(FileExists(scanner.env.Root() + "/page1.pnm"));
        EXPECT_EQ(run.againStatus, 0) << run.againErr;
        EXPECT_NE(run.againErr.find("Batch terminated, 3 pages scanned"), std::string::npos) << run.againErr;
        for (unsigned k = 0; k < 3 && !::testing::Test::HasFailure(); ++k)
            ExpectSourcePage(ReadPnm(scanner.env.Root() + "/again/page" + std::to_string(k + 1) + ".pnm"), 150, k,
                             vexo_emu::Side::Front, false);
    }
}

/* Pages of no lines: a raw side that brings no data (once a blank page with
 * success), and JPEG sides whose end reports 0 lines or sizes of
 * 0x80000000, in every mode and on the rear of a duplex sheet. */
TEST(SaneNetworkLies, APageOfNoLinesIsAnError) {
    ExpectEachLieEndsTheBatch({
        {"--feeder 4 --side-fault empty@3", "ADF Front", "Gray", 150, 2, true},
        {"--feeder 4 --side-fault empty@3", "ADF Front", "Lineart", 300, 2, true},
        {"--feeder 4 --side-fault empty@3", "ADF Front", "Color", 150, 2, true},
        {"--feeder 2 --side-fault empty@2", "ADF Duplex", "Gray", 150, 1, true},
        {"--feeder 4 --side-fault lines:0@3", "ADF Front", "Color", 150, 2},
        {"--feeder 4 --side-fault negative@3", "ADF Front", "Gray", 150, 2},
        {"--feeder 2 --side-fault lines:0@2", "ADF Duplex", "Gray", 150, 1},
    });
}

/* A side whose end reports other lines than its data hold: fewer (the page
 * was once a strip of the lines reported, the rest dropped) or more, raw
 * and JPEG, decoded by the driver or the backend, front and rear, and a
 * duplex stream of interleaved sides (transfer mode 1). */
TEST(SaneNetworkLies, ASideWhoseLinesAreNotItsDataIsAnError) {
    ExpectEachLieEndsTheBatch({
        {"--feeder 4 --side-fault lines:100@3", "ADF Front", "Gray", 150, 2},
        {"--feeder 4 --side-fault lines:1000@3", "ADF Front", "Gray", 150, 2},
        {"--feeder 4 --side-fault lines:5000@3", "ADF Front", "Gray", 150, 2},
        {"--feeder 4 --side-fault lines:100@3", "ADF Front", "Color", 150, 2},
        {"--feeder 2 --side-fault lines:100@2", "ADF Duplex", "Gray", 150, 1},
        {"--feeder 4 --side-fault lines:100@3", "ADF Front", "Gray", 150, 2, true},
        {"--feeder 4 --side-fault lines:5000@3", "ADF Front", "Gray", 150, 2, true},
        {"--feeder 2 --side-fault lines:100@2", "ADF Duplex", "Color", 150, 1, true},
        {"--feeder 2 --duplex-mode 1 --side-fault lines:100@3", "ADF Duplex", "Gray", 150, 2, true},
    });
    ExpectEachLieEndsTheBatch({{"--feeder 4 --side-fault lines:100@3", "ADF Front", "Gray", 150, 2},
                               {"--feeder 4 --side-fault lines:5000@3", "ADF Front", "Gray", 150, 2}},
                              "CZfr");
}

/* The same lies in the duplex transfer modes that send both sides of a
 * sheet in one pass: mode 0 (a block of each side by turns, each side with
 * its own end) and mode 1 (one stream of interleaved units and one end for
 * the sheet). Far off and one line off either way (the scanner sends 944
 * lines of the window), on the front or the rear: the batch ends at that
 * sheet with the pages before it kept. In mode 0 a lying rear keeps its
 * sheet's front, as the other modes do; in mode 1 the sheet's one end tells
 * no side apart, and the sheet fails whole. */
TEST(SaneNetworkLies, ASideWhoseLinesAreNotItsDataIsAnErrorWhenBothSidesComeInOnePass) {
    ExpectEachLieEndsTheBatch({
        {"--feeder 3 --duplex-mode 0 --side-fault lines:100@3", "ADF Duplex", "Gray", 150, 2},
        {"--feeder 3 --duplex-mode 0 --side-fault lines:1000@3", "ADF Duplex", "Gray", 150, 2},
        {"--feeder 3 --duplex-mode 0 --side-fault lines:943@3", "ADF Duplex", "Gray", 150, 2},
        {"--feeder 3 --duplex-mode 0 --side-fault lines:945@3", "ADF Duplex", "Gray", 150, 2},
        {"--feeder 3 --duplex-mode 0 --side-fault lines:100@2", "ADF Duplex", "Gray", 150, 1},
        {"--feeder 3 --duplex-mode 0 --side-fault lines:1000@4", "ADF Duplex", "Color", 150, 3},
        {"--feeder 3 --duplex-mode 1 --side-fault lines:1000@3", "ADF Duplex", "Gray", 150, 2},
        {"--feeder 3 --duplex-mode 1 --side-fault lines:1000@4", "ADF Duplex", "Gray", 150, 2},
        {"--feeder 3 --duplex-mode 1 --side-fault lines:100@2", "ADF Duplex", "Gray", 150, 0},
    });
    /* The earlier build of the library shares the rule. */
    ExpectEachLieEndsTheBatch({{"--feeder 3 --duplex-mode 0 --side-fault lines:100@3", "ADF Duplex", "Gray", 150, 2},
                               {"--feeder 3 --duplex-mode 0 --side-fault lines:100@2", "ADF Duplex", "Gray", 150, 1}},
                              kEarlierModel);
}

/* A JPEG page whose header (the size its end reports, with lines of that
 * width) is narrower or wider than the window, in gray (once a scrambled
 * page with success), colour and line art. */
TEST(SaneNetworkLies, AJpegHeaderOfAnotherWidthThanTheWindowIsAnError) {
    ExpectEachLieEndsTheBatch({
        {"--feeder 3 --side-fault width:600@2", "ADF Front", "Gray", 300, 1},
        {"--feeder 3 --side-fault width:2000@2", "ADF Front", "Gray", 300, 1},
        {"--feeder 3 --side-fault width:600@2", "ADF Front", "Color", 300, 1},
        {"--feeder 3 --side-fault width:600@2", "ADF Front", "Lineart", 300, 1},
        {"--feeder 2 --side-fault width:600@2", "ADF Duplex", "Gray", 300, 1},
    });
}

}  // namespace
