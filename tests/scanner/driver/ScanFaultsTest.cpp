/* Scans that meet the feeder's and the device's troubles over the network
 * link: each gives its status list, nothing hangs, and the next job runs. */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "ContinuousRun.h"
#include "Faults.h"
#include "PipePacket.h"
#include "ScanEngine.h"
#include "ScanRun.h"

using namespace ovrdrv_test;
using vexo_emu::gen2::FeederSheet;
using vexo_emu::Side;

namespace {

constexpr uint32_t kGray = 2;
constexpr int64_t kMultifeed = -3101, kSkew = -2033, kJam = -2013, kNoPaper = -2015;

FeederSheet Sheet() {
    FeederSheet f;
    f.lengthInch100 = 150;
    return f;
}

size_t ThreadCount() {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) n += e.is_directory() ? 1 : 0;
    return n;
}

/* The driver log split by the thread that wrote it (each line starts with
 * its "process-thread:"), each thread's lines in their order: the lines of
 * one packet are consecutive only within their thread. */
std::vector<std::string> ThreadLogs(const std::string& log) {
    std::map<std::string, std::string> byThread;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos) byThread[line.substr(0, colon)] += line + "\n";
    }
    std::vector<std::string> logs;
    for (const auto& t : byThread) logs.push_back(t.second);
    return logs;
}

/* A plain job after a troubled one: one sheet, one good page. */
void ExpectNextJobRuns(Session& s) {
    Load(s, {Sheet()});
    const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 1);
    const ScanResult r = RunScan(s, p);
    ASSERT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
    EXPECT_EQ(r.pages[0].start, 0);
    EXPECT_EQ(r.pages[0].stop, 0);
    EXPECT_EQ(r.pages[0].data, ExpectedSide(Geometry(p, 300), s.served.server()->WithScanner([](Scanner& sc) {
        return sc.SheetsFed() - 1;
    }), Side::Front));
    EXPECT_EQ(r.stopJob, 0);
}

}  // namespace

TEST(OvrScanFaults, AnEmptyFeederRefusesTheJob) {
    Session s(Link::Net, RawProfile());
    Load(s, {});
    const ScanResult r = RunScan(s, ScanParameter(kGray, 8, 1));
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_EQ(r.pages[0].start, kNoPaper);
    EXPECT_EQ(r.stopJob, 0);
    ExpectNextJobRuns(s);
}

TEST(OvrScanFaults, MultifeedStopsTheJobOrGoesOnAsAWarning) {
    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        Session s(Link::Net, RawProfile());
        FeederSheet bad = Sheet();
        bad.multiFeed = true;
        Load(s, {bad, Sheet()});
        SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 1);
        /* Bits 4-5 of ExtParam0 set: the device reports and stops. */
        if (!goOn) p.ExtParam0 = 0x10;
        const ScanResult r = RunScan(s, p);
        ASSERT_GE(r.pages.size(), 1u) << s.served.DriverLogText();
        if (goOn) {
            ASSERT_EQ(r.pages.size(), 2u) << s.served.DriverLogText();
            EXPECT_TRUE(r.pages[0].Has(kMultifeed));
            EXPECT_EQ(r.pages[0].stop, kMultifeed);
            EXPECT_EQ(r.pages[1].stop, 0);
        } else {
            EXPECT_EQ(r.pages.size(), 1u);
            EXPECT_EQ(r.pages[0].stop, kMultifeed) << s.served.DriverLogText();
        }
        EXPECT_FALSE(s.item()->blAPJobWorking);
    }
}

TEST(OvrScanFaults, SkewAndBlankPagesCarryTheirWarnings) {
    Session s(Link::Net, RawProfile());
    /* A colour page longer than one transfer: the skew comes with its
     * first block. */
    FeederSheet skew = Sheet(), blank = Sheet();
    skew.lengthInch100 = blank.lengthInch100 = 300;
    skew.skew = true;
    blank.blank = true;
    Load(s, {skew, blank});
    SCANPARAMETER_VER200 p = ScanParameter(4, 24, 1, 600);
    p.ExtParam0 = 1u << 6;  // a skew is a warning
    const ScanResult r = RunScan(s, p);
    ASSERT_EQ(r.pages.size(), 2u) << s.served.DriverLogText();
    EXPECT_TRUE(r.pages[0].Has(kSkew));
    EXPECT_NE(s.served.DriverLogText().find("IOThread: set skew error message"), std::string::npos);
    EXPECT_EQ(r.pages[0].data, ExpectedSide(Geometry(p, 600), 0, Side::Front));
    EXPECT_TRUE(r.pages[1].Has(kEop));
    EXPECT_EQ(r.stopJob, 0);
}

/* A skew reported by the feeder check after the first page is judged when
 * the second begins: a warning on it, or the job's end with the skew. */
TEST(OvrScanFaults, ASkewInTheFeederCheckIsJudgedAtTheNextPage) {
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        Session s(Link::Net, RawProfile());
        Load(s, {Sheet(), Sheet()});
        s.served.server()->WithScanner([](Scanner& sc) {
            sc.AddFault(vexo_emu::ParseFault("check:3,80,1C@op=E8,k=2"));
            return 0;
        });
        SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 1);
        if (goOn) p.ExtParam0 = 1u << 6;
        /* The failed job is judged by its log: a second page would only
         * wait for data that never comes. */
        ScanPlan plan;
        plan.maxPages = goOn ? 20 : 1;
        const ScanResult r = RunScan(s, p, plan);
        const std::string log = s.served.DriverLogText();
        ASSERT_GE(r.pages.size(), 1u) << log;
        EXPECT_EQ(r.pages[0].data, ExpectedSide(Geometry(p, 300), 0, Side::Front));
        const size_t pushed = log.find("IOThread: Get error in Media Check and push error to next page.");
        ASSERT_NE(pushed, std::string::npos) << log;
        const size_t judged = log.find("IOThread: Get error in Media Check", pushed + 1);
        ASSERT_NE(judged, std::string::npos) << log;
        const size_t named = log.find("IOThread: Get skew in Media Check", judged);
        const size_t outcome = log.find(goOn ? "IOThread: set skew message" : "IOThread: treat skew as error", judged);
        ASSERT_NE(outcome, std::string::npos) << log;
        /* The earlier build names the skew before either outcome. */
        if (ovrdrv::kEarlierBuild || goOn) EXPECT_LT(named, outcome) << log;
        else EXPECT_EQ(named, std::string::npos) << log;
        if (goOn) {
            ASSERT_EQ(r.pages.size(), 2u) << log;
            EXPECT_TRUE(r.pages[1].Has(kSkew));
        } else {
            EXPECT_NE(log.find("IOTHREAD: Get Exception stage 1"), std::string::npos) << log;
        }
        EXPECT_FALSE(s.item()->blAPJobWorking);
    }
}

/* The tune values go again with every later page's window: a refused one
 * fails that page's set-up, not the job's preparation. */
TEST(OvrScanFaults, ARefusedTuneValueOfALaterPageFailsItsSetUp) {
    Session s(Link::Net, RawProfile());
    Load(s, {Sheet(), Sheet()});
    s.served.server()->WithScanner([](Scanner& sc) {
        sc.AddFault(vexo_emu::ParseFault("check:3,44,00@op=AA/0095,k=2"));
        return 0;
    });
    const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 1);
    ScanPlan plan;
    plan.maxPages = 1;  // the second page would only wait for data that never comes
    const ScanResult r = RunScan(s, p, plan);
    const std::string log = s.served.DriverLogText();
    ASSERT_EQ(r.pages.size(), 1u) << log;
    EXPECT_EQ(r.pages[0].data, ExpectedSide(Geometry(p, 300), 0, Side::Front));
    EXPECT_NE(log.find("IOTHREAD: Get Exception stage 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("IOTHREAD: Get Exception stage 0"), std::string::npos) << log;
    ExpectNextJobRuns(s);
}

TEST(OvrScanFaults, AJamAHardwareCancelAndAnIoErrorEndTheJobWithTheirStatus) {
    struct Case {
        const char* name;
        FeederSheet sheet;
        std::string fault;
        int64_t status;
    };
    FeederSheet jam = Sheet(), cancel = Sheet();
    jam.jamAtPermille = 400;
    cancel.hardwareCancel = true;
    const Case cases[] = {
        {"jam", jam, "", kJam},
        {"hardware cancel", cancel, "", -2010},
        {"I/O error", Sheet(), "check:3,44,00@op=A8/0000,k=1", -2003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(Link::Net, RawProfile());
        Load(s, {c.sheet, Sheet()});
        if (!c.fault.empty())
            s.served.server()->WithScanner([&](Scanner& sc) {
                sc.AddFault(vexo_emu::ParseFault(c.fault));
                return 0;
            });
        const size_t threads = ThreadCount();
        const ScanResult r = RunScan(s, ScanParameter(kGray, 8, 1));
        ASSERT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
        EXPECT_TRUE(r.pages[0].ended) << "the page did not end";
        EXPECT_NE(r.pages[0].stop, 0);
        if (c.status == -2010) {
            /* The sheet's one block is its last: the earlier build notes the
             * cancel button there too, releases the unit with link 1. */
            const std::string log = s.served.DriverLogText();
            EXPECT_EQ(log.find("IOThread: *user press HW cancel") != std::string::npos, ovrdrv::kEarlierBuild) << log;
            EXPECT_NE(log.find(ovrdrv::kEarlierBuild ? "IOThread: Release unit Control link = 1"
                                                     : "IOThread: Release unit Control link = 0"),
                      std::string::npos)
                << log;
            /* The earlier build also ends the page with a cancel packet of
             * its own: three packets read with the status, not two. */
            size_t statuses = 0;
            for (size_t at = 0; (at = log.find("Get Packet lStatusLong=-2010 ", at)) != std::string::npos; ++at)
                ++statuses;
            EXPECT_EQ(statuses, ovrdrv::kEarlierBuild ? 3u : 2u) << log;
        }
        EXPECT_FALSE(s.item()->blAPJobWorking);
        EXPECT_EQ(ThreadCount(), threads) << "a job thread is left";
        ExpectNextJobRuns(s);
    }
}

TEST(OvrScanFaults, TheCallersCancelEndsTheJobAtOnce) {
    Session s(Link::Net, RawProfile());
    Load(s, {Sheet(), Sheet(), Sheet()});
    ScanPlan plan;
    plan.cancelOnPage = 1;
    const ScanResult r = RunScan(s, ScanParameter(kGray, 8, 1), plan);
    ASSERT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
    EXPECT_FALSE(s.item()->blAPJobWorking);
    EXPECT_EQ(r.stopJob, 0);
    ExpectNextJobRuns(s);
}

/* A cancel while the first page sets the job up, with a scanner that leaves
 * the job start's window unanswered: OvrStopScan with control 1 from another
 * thread during OvrStartScan, as the SANE backend sends Ctrl-C, only wakes
 * the start and returns at once; one that came before the start (after
 * OvrStartJob) still holds for it. Either way the start fails within the
 * cancel's two seconds (15 s here), not at the 30-second receive time-out,
 * and the device, opened again, scans. */
TEST(OvrScanFaults, ACancelEndsAJobStartThatWaitsOnTheLink) {
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point since) {
        return std::chrono::duration<double>(Clock::now() - since).count();
    };
    /* Polls until `done` holds, 20 s at most. */
    const auto waitUntil = [](auto done) {
        const auto guard = Clock::now() + std::chrono::seconds(20);
        while (!done() && Clock::now() < guard) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    for (const bool during : {true, false}) {
        SCOPED_TRACE(during ? "during the start" : "before the start");
        Session s(Link::Net, RawProfile());
        Load(s, {Sheet(), Sheet()});
        s.served.server()->WithScanner([](Scanner& sc) {
            sc.AddFault(vexo_emu::ParseFault("timeout@op=E4"));
            return 0;
        });
        std::future<long> stop;
        double stopSeconds = -1;
        ScanPlan plan;
        plan.afterStartJob = [&] {
            if (!during) {
                EXPECT_EQ(OvrStopScan(kApp, &s.handle, 1), 0);
                return;
            }
            stop = std::async(std::launch::async, [&] {
                waitUntil([&] { return s.served.DriverLogText().find("DoIo cmd=0xE4") != std::string::npos; });
                const auto t0 = Clock::now();
                const long r = OvrStopScan(kApp, &s.handle, 1);
                stopSeconds = seconds(t0);
                return r;
            });
        };
        const auto t0 = Clock::now();
        const ScanResult r = RunScan(s, ScanParameter(kGray, 8, 1), plan);
        const double scanSeconds = seconds(t0);
        if (during) {
            EXPECT_EQ(stop.get(), 0);
            EXPECT_LT(stopSeconds, 1.5) << "the cancel waited for the start";
            EXPECT_NE(s.served.DriverLogText().find(" a page call runs: its waits are cancelled"), std::string::npos);
        }
        ASSERT_EQ(r.pages.size(), 1u);
        EXPECT_LT(r.pages[0].start, 0);
        EXPECT_LT(scanSeconds, 15) << s.served.DriverLogText();
        EXPECT_NE(s.served.DriverLogText().find(" the scan was cancelled while the link waited"), std::string::npos);
        /* The link was given up: the driver connects again when it starts,
         * once the server has seen the old connection close. */
        OvrTerminateDevice(kApp, &s.handle);
        OvrTerminateDriver(kApp);
        waitUntil([&] { return !s.served.server()->holding(); });
        ASSERT_EQ(OvrInitializeDriver(kApp), 0);
        ASSERT_EQ(OvrInitializeDevice(kApp, nullptr, &s.handle), 0);
        ExpectNextJobRuns(s);
    }
}

/* A multi-feed on the front of a duplex sheet with detection set to stop
 * and eject (both sides get the status): the page end releases the job's
 * reservation of the unit at once, the job end does not release it again,
 * and the unit is never left reserved, in every duplex transfer mode. */
TEST(OvrScanFaults, ADuplexMultifeedThatStopsReleasesTheJobsUnitOnce) {
    for (uint8_t mode = 0; mode <= 7; ++mode) {
        SCOPED_TRACE(testing::Message() << "duplex mode " << int(mode));
        Session s(Link::Net, RawProfile(mode));
        FeederSheet bad = Sheet();
        bad.multiFeed = true;
        Load(s, {bad, Sheet()});
        const size_t mark = s.Mark();
        SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4, mode == 1 || mode == 3 ? 320 : 300);
        p.ExtParam0 = 0x10;
        const ScanResult r = RunScan(s, p);
        ASSERT_FALSE(r.pages.empty()) << s.served.DriverLogText();
        EXPECT_EQ(r.pages[0].stop, kMultifeed) << s.served.DriverLogText();
        EXPECT_FALSE(s.item()->blAPJobWorking);
        /* Released once after the job's reservation (the release before it
         * ends what an earlier job may have left). */
        int reserved = 0, released = 0;
        for (const auto& e : s.Since(mark)) {
            if (e.block[0] == 0xE6 && e.block[11] == 2) ++reserved;
            if (e.block[0] == 0xE7 && e.block[11] == 2 && reserved) ++released;
        }
        EXPECT_EQ(reserved, 1);
        EXPECT_EQ(released, 1) << s.served.DriverLogText();
        /* The next job scans what the feeder still holds. */
        Load(s, {Sheet()});
        const ScanResult next = RunScan(s, ScanParameter(kGray, 8, 1));
        ASSERT_FALSE(next.pages.empty()) << s.served.DriverLogText();
        EXPECT_EQ(next.pages[0].stop, 0);
        EXPECT_EQ(next.stopJob, 0);
    }
}

/* The same page end with the IO thread still on its way out (its end-of-scan
 * packet written, its end not yet marked): the page end releases the
 * unit all the same, and the job end does not release it again. */
TEST(OvrScanFaults, TheEarlyReleaseDoesNotWaitForTheIOThreadsEnd) {
    using namespace ovrdrv;
    Session s(Link::Net, RawProfile(0));
    ASSERT_EQ(s.opened, 0);
    SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4);
    p.ExtParam0 = 0x10;
    ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &p), 0);
    CScannerManagerScannerItem* item = s.item();
    item->pScanner->TransformScanParameter(item);
    item->pScanner->SetDuplexMultiFeedStyle(2);
    /* A duplex job (mode 0) whose front page ended with the multi-feed. */
    auto* pipe = new CExtPipe(1 << 20, 1 << 20);
    item->PipeCreated[0] = pipe;
    item->pReadPipe = item->pIOPipe = pipe;
    item->blDuplex = 1;
    item->blJobStarted = item->blAPJobWorking = 1;
    item->dwScanningPage = 1;
    item->blIOThreadEnded = 0;
    PipePacketHeader end = EndJobPacket(1);
    end.dwStatus = int32_t(kMultifeed);
    ASSERT_TRUE(WritePacket(pipe, MakePacket(kPacketEOP, 1)));
    ASSERT_TRUE(WritePacket(pipe, end));
    const size_t mark = s.Mark();
    auto releases = [&s, mark] {
        int n = 0;
        for (const auto& e : s.Since(mark)) n += e.block[0] == 0xE7 && e.block[11] == 2;
        return n;
    };
    EXPECT_TRUE(EndPage(item));
    EXPECT_EQ(releases(), 1) << "the front page's end";
    EXPECT_TRUE(item->blRearPage);
    ++item->dwScanningPage;
    EXPECT_FALSE(EndPage(item));
    EXPECT_EQ(item->dwStatus, int32_t(kMultifeed));
    EXPECT_FALSE(item->blAPJobWorking);
    EndJob(item);
    EXPECT_EQ(releases(), 1) << "the job's end";
}

/* A cancel on the rear page of a duplex sheet whose front ended with a
 * multi-feed warning: a warning forwarded to the rear (styles 1 and 2)
 * leaves the read pipe to the job end; without one (style 0) the page end
 * drains it to the job's end-of-scan packet. */
TEST(OvrScanFaults, ACancelledRearPageLeavesTheDrainToTheJobEndWhenAWarningIsForwarded) {
    using namespace ovrdrv;
    for (const uint32_t style : {0u, 1u, 2u}) {
        SCOPED_TRACE("style " + std::to_string(style));
        Session s(Link::Net, RawProfile(0));
        ASSERT_EQ(s.opened, 0);
        SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4);
        ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &p), 0);
        CScannerManagerScannerItem* item = s.item();
        item->pScanner->TransformScanParameter(item);
        item->pScanner->SetDuplexMultiFeedStyle(style);
        auto* pipe = new CExtPipe(1 << 20, 1 << 20);
        item->PipeCreated[0] = pipe;
        item->pReadPipe = item->pIOPipe = pipe;
        item->pReadPipeRear = nullptr;
        item->blDuplex = 1;
        item->blJobStarted = item->blAPJobWorking = 1;
        item->dwScanningPage = 1;
        PipePacketHeader frontEnd = MakePacket(kPacketEndScan, 1);
        frontEnd.dwMessageStatus = int32_t(kMultifeed);
        ASSERT_TRUE(WritePacket(pipe, MakePacket(kPacketEOP, 1)));
        ASSERT_TRUE(WritePacket(pipe, frontEnd));
        EXPECT_TRUE(EndPage(item));
        ASSERT_TRUE(item->blRearPage);
        EXPECT_EQ(bool(item->blStopScanForwardDuplexCode), style != 0);
        ++item->dwScanningPage;
        item->blCancelFlag = 1;
        ASSERT_TRUE(WritePacket(pipe, EndJobPacket(1)));
        EndPage(item);
        EXPECT_FALSE(item->blAPJobWorking);
        if (style == 0) {
            EXPECT_FALSE(item->blJobStarted) << "drained by the page end";
        } else {
            EXPECT_TRUE(item->blJobStarted) << "left to the job end";
            PipePacketHeader h;
            ASSERT_TRUE(ReadHeader(pipe, &h));
            EXPECT_EQ(h.dwType, kPacketEndScan);
            EXPECT_TRUE(h.blEndJob);
            item->blJobStarted = 0;
        }
        EndJob(item);
    }
}

/* A page cut short by the scanner's end of file leaves the rest of its
 * sheet to the next page call: the page end keeps the job working even
 * when the feeder is already empty (the sheet has left it), so the rest
 * still reaches the caller; a cancel or a status ends the job. */
TEST(OvrScanFaults, APageCutByAnEndOfFileKeepsTheJobForTheRestOfItsSheet) {
    using namespace ovrdrv;
    struct Case {
        bool cancel;
        int32_t status;
        bool working;
    };
    for (const Case c : {Case{false, 0, true}, Case{true, 0, false}, Case{false, int32_t(kJam), false}}) {
        SCOPED_TRACE(std::to_string(c.cancel) + " " + std::to_string(c.status));
        Session s(Link::Net, RawProfile(0));
        ASSERT_EQ(s.opened, 0);
        SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 1);
        ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &p), 0);
        CScannerManagerScannerItem* item = s.item();
        item->pScanner->TransformScanParameter(item);
        item->blAPJobWorking = 1;
        item->dwScanningPage = 1;
        item->bLastADFStatus = 0;
        item->blEOFCarry = 1;
        item->blCancelFlag = c.cancel;
        item->dwStatus = c.status;
        EndPage(item);
        EXPECT_EQ(bool(item->blAPJobWorking), c.working);
        item->blEOFCarry = item->blAPJobWorking = 0;
        item->blCancelFlag = item->dwStatus = 0;
        item->dwScanningPage = 0;
    }
}

/* A two-side transfer whose rear pipe of bare bytes ended short of a front
 * packet's bytes (its writer wrote no more): the block fails with -2999 at
 * once instead of waiting for rear bytes that never come. */
TEST(OvrScanFaults, ARearSideShortOfItsFrontFailsThePageAtOnce) {
    using namespace ovrdrv;
    Session s(Link::Net, RawProfile(0));
    ASSERT_EQ(s.opened, 0);
    CScannerManagerScannerItem* item = s.item();
    auto* front = new CExtPipe(1 << 20, 1 << 20);
    auto* rear = new CExtPipe(1 << 20, 1 << 20);
    item->PipeCreated[0] = front;
    item->PipeCreated[1] = rear;
    item->pReadPipe = item->pIOPipe = front;
    item->pReadPipeRear = item->pIOPipeRear = rear;
    item->blDuplex = item->blContinuousScan = item->blTransferDuplexTwoSide = 1;
    item->bLastADFStatus = 1;
    ResetReadState(item);
    std::vector<uint8_t> bytes(1000, 0x5A);
    PipePacketHeader h = MakePacket(kPacketImage, 1);
    h.dwSize = h.dwEffectiveSize = uint32_t(bytes.size());
    ASSERT_TRUE(WritePacket(front, h, bytes.data()));
    ASSERT_EQ(rear->Write(400, bytes.data()), 1);
    rear->EndWriting();
    std::vector<uint8_t> frontOut(bytes.size()), rearOut(bytes.size());
    READSCAN_PARAM q = {};
    q.pBuffer = frontOut.data();
    q.pBufferRear = rearOut.data();
    q.dwBufferSize = uint32_t(bytes.size());
    auto read = std::async(std::launch::async, [&] { return ReadScanInternal(item, &q); });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        front->Fail();
        rear->Fail();
        read.wait();
        FAIL() << "the read waits for rear bytes that never come";
    }
    EXPECT_FALSE(read.get());
    EXPECT_EQ(item->dwStatus, int32_t(kUnknownError));
    EXPECT_EQ(q.dwEffectiveSize, 0u);
    EXPECT_EQ(item->ReadScanStatus.dwRemain, 0u);
    EndJob(item);
}

/* A strip the encoder refuses fails the page with -2999, and the thread
 * still forwards the page's image information (with the status) and its end
 * packets up to the job's end: a thread that left at the failure would leave
 * the page end waiting for them. */
TEST(OvrScanFaults, AStripTheEncoderRefusesFailsThePageAndItsEndPacketsStillGoOn) {
    using namespace ovrdrv;
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 1, 300);
    ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &p), 0);
    CScannerManagerScannerItem* item = s.item();
    item->pScanner->TransformScanParameter(item);
    auto* in = new CExtPipe(1 << 20, 1 << 20);
    auto* out = new CExtPipe(1 << 20, 1 << 20);
    item->PipeCreated[0] = in;
    item->PipeCreated[1] = out;
    item->pJPEGDecodeOutputPipe = in;
    item->pJPEGEncodeOutputPipe = out;
    item->blJpegReencode = 1;
    std::vector<uint8_t> room(4 * p.BytesPerLine);
    item->pJPEGEncodeBuffer = room.data();
    item->dwJpegDecodeBufferSize = uint32_t(room.size() / 2);
    std::vector<uint8_t> line(p.BytesPerLine, 0x80);
    PipePacketHeader image = MakePacket(kPacketImage, 1);
    image.dwSize = image.dwEffectiveSize = p.BytesPerLine;
    ImageInfoPayload info = {};
    info.dwImageWidth = p.PixelNum;
    info.dwImageHeight = 1;
    PipePacketHeader infoHeader = MakePacket(kPacketImageInfo, 1);
    infoHeader.dwSize = sizeof info;
    ASSERT_TRUE(WritePacket(in, image, line.data()));
    ASSERT_TRUE(WritePacket(in, image, line.data()));
    ASSERT_TRUE(WritePacket(in, infoHeader, reinterpret_cast<const uint8_t*>(&info)));
    ASSERT_TRUE(WritePacket(in, MakePacket(kPacketEOP, 1)));
    ASSERT_TRUE(WritePacket(in, EndJobPacket(1)));
    /* No image library: every strip is refused. */
    ovrshared::CImvara* const library = pImvara;
    pImvara = nullptr;
    auto run = std::async(std::launch::async, [item] { JpegEncodeThread(item); });
    const bool ended = run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) in->Fail();
    run.wait();
    pImvara = library;
    ASSERT_TRUE(ended);
    std::vector<PipePacketHeader> got;
    while (out->GetDataSize() >= int64_t(sizeof(PipePacketHeader))) {
        PipePacketHeader h;
        ASSERT_TRUE(ReadHeader(out, &h));
        if (h.dwSize) ASSERT_EQ(out->Read(h.dwSize, nullptr), 1);
        got.push_back(h);
    }
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].dwType, uint32_t(kPacketImage));
    EXPECT_EQ(got[0].dwSize, 0u);
    EXPECT_EQ(got[0].dwStatus, int32_t(kUnknownError));
    EXPECT_EQ(got[1].dwType, uint32_t(kPacketImageInfo));
    EXPECT_EQ(got[1].dwStatus, int32_t(kUnknownError));
    EXPECT_EQ(got[2].dwType, uint32_t(kPacketEOP));
    EXPECT_EQ(got[3].dwType, uint32_t(kPacketEndScan));
    EXPECT_EQ(got[3].blEndJob, 1);
    item->pJPEGEncodeBuffer = nullptr;
    EndJob(item);
}

/* A read that fails on the rear side of a sheet in duplex mode 6 (the
 * device sends one side after the other, each ending with its end of file):
 * the failed block's status travels on the front pipe, the closing packets
 * on both; the page end takes the status and the job ends. */
TEST(OvrScanFaults, AFailedReadOfARearSideInModeSixIsReportedOnTheFrontPipe) {
    Session s(Link::Net, RawProfile(6));
    ASSERT_EQ(s.opened, 0);
    Load(s, {Sheet(), Sheet()});
    /* One image READ a side: the second is the first sheet's rear. */
    s.served.server()->WithScanner([](Scanner& sc) {
        sc.AddFault(vexo_emu::ParseFault("check:3,44,00@op=A8/0000,k=2"));
        return 0;
    });
    const size_t threads = ThreadCount();
    const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4);
    const ScanResult r = RunScan(s, p);
    ASSERT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
    EXPECT_TRUE(r.pages[0].data == ExpectedSide(Geometry(p, 300), 0, Side::Front));
    EXPECT_EQ(r.pages[0].stop, -2999);
    const std::string log = s.served.DriverLogText();
    const std::regex frontFailure(
        ":\\s+Get Packet type=0 \r?\n[^\n]*:\\s+Get Packet dwSize=0 \r?\n[^\n]*\n[^\n]*:\\s+Get Packet lStatusLong=-2999 ");
    const std::vector<std::string> logs = ThreadLogs(log);
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(),
                            [&](const std::string& l) { return std::regex_search(l, frontFailure); }))
        << log;
    EXPECT_FALSE(s.item()->blAPJobWorking);
    EXPECT_EQ(ThreadCount(), threads) << "a job thread is left";
    ExpectNextJobRuns(s);
}

/* A front page that fails in mode 6 logs its error; it logs the page limit
 * only when the job's page count reached it. */
TEST(OvrScanFaults, AFailedFrontInModeSixLogsThePageLimitOnlyWhenReached) {
    for (const uint32_t jobPages : {0u, 1u, 2u}) {
        SCOPED_TRACE(testing::Message() << jobPages << " job pages");
        Session s(Link::Net, RawProfile(6));
        ASSERT_EQ(s.opened, 0);
        Load(s, {Sheet(), Sheet()});
        s.served.server()->WithScanner([](Scanner& sc) {
            sc.AddFault(vexo_emu::ParseFault("check:3,44,00@op=A8/0000,k=2"));
            return 0;
        });
        SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4);
        p.JobPages = jobPages;
        const ScanResult r = RunScan(s, p);
        const std::string log = s.served.DriverLogText();
        ASSERT_EQ(r.pages.size(), 1u) << log;
        EXPECT_EQ(r.pages[0].stop, -2999);
        EXPECT_NE(log.find("  Error in (front) Page."), std::string::npos) << log;
        EXPECT_EQ(std::regex_search(log, std::regex(": +Till max scan count \\([0-9]+\\) in \\(front\\) Page\\.")),
                  jobPages == 1)
            << log;
        EXPECT_FALSE(s.item()->blAPJobWorking);
    }
}

/* Duplex information the job is laid out by: the transfer modes the driver
 * knows (0 to 7) with an interleave unit of at least one line and at most
 * the page's lines scan; any other reply is refused at the job's start, with
 * no thread left and the unit released, and the next job runs. */
TEST(OvrScanFaults, TheDuplexInformationMustSplitThePage) {
    struct Case {
        uint8_t mode;
        uint16_t unitLines;
        bool scans;
    };
    const Case cases[] = {{1, 300, true}, {1, 301, false}, {1, 0, false},   {2, 1, true},
                          {7, 16, true},  {8, 16, false},  {255, 65535, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", " << c.unitLines << " lines");
        Profile profile = RawProfile(c.mode);
        profile.demuxLines = c.unitLines;
        Session s(Link::Net, profile);
        Load(s, {Sheet()});
        const size_t threads = ThreadCount();
        const ScanResult r = RunScan(s, ScanParameter(kGray, 8, 4, 300));
        ASSERT_FALSE(r.pages.empty()) << s.served.DriverLogText();
        EXPECT_EQ(r.pages[0].start, c.scans ? 0 : -2023) << s.served.DriverLogText();
        EXPECT_EQ(r.pages.size(), c.scans ? 2u : 1u);
        EXPECT_FALSE(s.item()->blAPJobWorking);
        EXPECT_EQ(ThreadCount(), threads) << "a job thread is left";
        EXPECT_FALSE(s.served.server()->WithScanner([](Scanner& sc) { return sc.reserved(); }));
        ExpectNextJobRuns(s);
    }
}

/* What the end of a scanner JPEG page reports is the page's JPEG header:
 * the window's width and at most its lines (the device's window of 300
 * lines is 304, whole blocks of 16 lines) pass, any other size fails the
 * page (-2023) before anything of it is decoded, and the next job runs. */
TEST(OvrScanFaults, AJpegPagesHeaderMustFitTheWindow) {
    struct Case {
        const char* fault;
        bool passes;
    };
    const Case cases[] = {{"lines:304@1", true},  {"lines:305@1", false}, {"lines:0@1", false},
                          {"width:200@1", true},  {"width:199@1", false}, {"width:201@1", false},
                          {"negative@1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Profile profile = vexo_emu::gen2::SentrelD110();
        profile.duplexMode = 4;
        Session s(Link::Net, profile);
        Load(s, {Sheet(), Sheet()});
        s.served.server()->WithScanner([&](Scanner& sc) {
            sc.AddSideFault(vexo_emu::gen2::ParseSideFault(c.fault));
            return 0;
        });
        const ScanResult r = RunScan(s, ScanParameter(kGray, 8, 1, 300));
        ASSERT_FALSE(r.pages.empty()) << s.served.DriverLogText();
        EXPECT_EQ(r.pages[0].stop, c.passes ? 0 : -2023) << s.served.DriverLogText();
        EXPECT_EQ(r.pages.size(), c.passes ? 2u : 1u);
        const bool refused = s.served.DriverLogText().find("IOThread: the page's header") != std::string::npos;
        EXPECT_EQ(refused, !c.passes);
        EXPECT_EQ(s.served.DriverLogText().find("JpegDecodeThread: Start decode page") != std::string::npos, c.passes);
        /* The next job scans the sheet the feeder still holds. */
        Load(s, {Sheet()});
        const ScanResult next = RunScan(s, ScanParameter(kGray, 8, 1, 300));
        ASSERT_EQ(next.pages.size(), 1u) << s.served.DriverLogText();
        EXPECT_EQ(next.pages[0].stop, 0);
        EXPECT_EQ(next.pages[0].data.size(), 200u * 300);
    }
}

/* A side that ends without image data is no page (-2023), unless the
 * scanner reports it blank; the pages before it are kept. */
TEST(OvrScanFaults, ASideWithoutDataIsNoPageUnlessReportedBlank) {
    for (const bool blank : {false, true}) {
        SCOPED_TRACE(blank ? "reported blank" : "not reported blank");
        Session s(Link::Net, RawProfile());
        FeederSheet empty = Sheet();
        empty.blank = blank;
        Load(s, {Sheet(), empty, Sheet()});
        s.served.server()->WithScanner([](Scanner& sc) {
            sc.AddSideFault(vexo_emu::gen2::ParseSideFault("empty@2"));
            return 0;
        });
        const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 1);
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.pages.size(), blank ? 3u : 2u) << s.served.DriverLogText();
        EXPECT_EQ(r.pages[0].stop, 0);
        EXPECT_EQ(r.pages[0].data, ExpectedSide(Geometry(p, 300), 0, Side::Front));
        EXPECT_EQ(r.pages[1].stop, blank ? 0 : -2023) << s.served.DriverLogText();
        if (blank) EXPECT_TRUE(r.pages[1].Has(-2039));
        EXPECT_FALSE(s.item()->blAPJobWorking);
    }
}

/* A JPEG page that never ends (every READ answered GOOD) is given up once it
 * is longer than the job's longest page: the window's (the device's 304
 * lines), or with a window of open length the longest the scanner takes
 * (its long-page table: 20000 lines at 200 dpi). */
TEST(OvrScanFaults, AJpegPageThatNeverEndsIsGivenUpPastTheLongestPage) {
    for (const uint32_t lines : {300u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(lines);
        Profile profile = vexo_emu::gen2::SentrelD110();
        profile.duplexMode = 4;
        Session s(Link::Net, profile);
        Load(s, {Sheet(), Sheet()});
        s.served.server()->WithScanner([](Scanner& sc) {
            sc.AddSideFault(vexo_emu::gen2::ParseSideFault("endless@2"));
            return 0;
        });
        const size_t threads = ThreadCount();
        ScanPlan plan;
        plan.pageLimit = std::chrono::milliseconds(120000);
        const ScanResult r = RunScan(s, ScanParameter(kGray, 8, 1, lines), plan);
        ASSERT_EQ(r.pages.size(), 2u) << s.served.DriverLogText();
        EXPECT_EQ(r.pages[0].stop, 0);
        EXPECT_EQ(r.pages[1].stop, -2023);
        const std::string longest = lines == 300 ? "304" : "20000";
        EXPECT_NE(s.served.DriverLogText().find("longer than the job's longest page of " + longest + " lines"),
                  std::string::npos)
            << s.served.DriverLogText();
        EXPECT_EQ(ThreadCount(), threads) << "a job thread is left";
    }
}

/* A continuous scan of both sides ended early, by the caller's cancel while
 * the first sheet's rear page waits for the next read, or by an I/O error
 * in the second sheet's front (its sense gives -2999): the pages before it
 * come whole, the error reaches the call-back, the job ends with no thread
 * left behind, and the next job runs. */
TEST(OvrScanFaults, AContinuousDuplexJobEndsOnACancelOrAnIoError) {
    for (const bool ioError : {false, true}) {
        SCOPED_TRACE(ioError ? "I/O error" : "cancel");
        Session s(Link::Net, RawProfile(0));
        Load(s, {Sheet(), Sheet(), Sheet()});
        /* READs by turns of front and rear blocks: the fifth is the second
         * block of the second sheet's front. */
        if (ioError)
            s.served.server()->WithScanner([](Scanner& sc) {
                sc.AddFault(vexo_emu::ParseFault("check:3,44,00@op=A8/0000,k=5"));
                return 0;
            });
        const size_t threads = ThreadCount();
        SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4, 0xFFFFFFFFu);
        p.CtrlMode = 4;  // continuous
        ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &p), 0);
        ASSERT_EQ(OvrStartJob(kApp, &s.handle), 0);
        ContinuousPages& c = ContinuousPages::Get();
        c.Reset(ioError ? 0 : 3);
        ASSERT_EQ(OvrStartScan(kApp, &s.handle, &ContinuousPages::Callback, 0), 0);
        const std::vector<std::vector<uint8_t>> pages = c.WaitFor(ioError ? 6 : 1);
        OvrStopScan(kApp, &s.handle, ioError ? 0 : 1);
        EXPECT_FALSE(s.item()->blAPJobWorking);
        EXPECT_EQ(OvrStopJob(kApp, &s.handle), 0);
        ASSERT_EQ(pages.size(), ioError ? 2u : 1u) << s.served.DriverLogText();
        for (unsigned i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(pages[i] == ExpectedSide(Geometry(p, 300), 0, i ? Side::Rear : Side::Front)) << "page " << i;
        if (ioError) EXPECT_EQ(c.Codes(), std::vector<int64_t>{-2999}) << s.served.DriverLogText();
        EXPECT_EQ(ThreadCount(), threads);
        ExpectNextJobRuns(s);
    }
}

/* A feeder check that fails between two pages of a continuous job ends the
 * job with the check's status before the first page's end. The earlier build
 * fails it in the scanning stage, since its model released nothing; the
 * later one as the release. */
TEST(OvrScanFaults, AFailedFeederCheckInAContinuousJobEndsItInItsStage) {
    Session s(Link::Net, RawProfile());
    Load(s, {Sheet(), Sheet(), Sheet()});
    /* The first check is the job's own, before its first page. */
    s.served.server()->WithScanner([](Scanner& sc) {
        sc.AddFault(vexo_emu::ParseFault("check:3,44,00@op=E8,k=2"));
        return 0;
    });
    SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 1, 0xFFFFFFFFu);
    p.CtrlMode = 4;  // continuous
    ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &p), 0);
    ASSERT_EQ(OvrStartJob(kApp, &s.handle), 0);
    ASSERT_FALSE(s.item()->pScanner->GetFeature(11) || s.item()->pScanner->GetFeature(20));
    ContinuousPages& c = ContinuousPages::Get();
    c.Reset(0);
    ASSERT_EQ(OvrStartScan(kApp, &s.handle, &ContinuousPages::Callback, 0), 0);
    const std::vector<std::vector<uint8_t>> pages = c.WaitFor(2);
    OvrStopScan(kApp, &s.handle, 0);
    EXPECT_EQ(OvrStopJob(kApp, &s.handle), 0);
    const std::string log = s.served.DriverLogText();
    /* The page's end would follow the check: its data came, its end not. */
    EXPECT_TRUE(pages.empty()) << log;
    EXPECT_EQ(c.Extra(), ExpectedSide(Geometry(p, 300), 0, Side::Front).size());
    EXPECT_EQ(c.Codes(), std::vector<int64_t>{-2999}) << log;
    const char* stage = ovrdrv::kEarlierBuild ? "IOTHREAD: Get Exception stage 2" : "IOTHREAD: Get Exception stage 3";
    EXPECT_NE(log.find(stage), std::string::npos) << log;
    ExpectNextJobRuns(s);
}

/* A side of unknown size may take twice the raw bytes of the job's longest
 * page and 1 MiB more before it is refused as one that never ends; where
 * the scanner may reshape the page (its crop on), twice the raw bytes of
 * that page in colour. The IO thread checks the side at each block but its
 * last: a side whose earlier blocks stay within the bound is read to its
 * end, one whose earlier blocks pass it fails (-2023). With a window of
 * 2000 lines of 200 pixels a gray JPEG side (blocks of 256 KiB) is bounded
 * at 1,848,576 bytes, seven blocks within and eight past; a reshaped gray
 * side (blocks of 436 lines) at 3,448,576, 39 blocks within and 40 past. */
TEST(OvrScanFaults, ASideOfUnknownSizeMayTakeTwiceTheLongestPage) {
    constexpr uint32_t kLastBlock = 50000, kLines = 2000;
    struct Case {
        const char* name;
        bool reshaped;  // a raw page with the scanner's crop on, else scanner JPEG
        uint32_t block, blocks;
        bool passes;
    };
    const Case cases[] = {{"JPEG", false, 256 * 1024, 7, true},
                          {"JPEG", false, 256 * 1024, 8, false},
                          {"reshaped", true, 436 * 200, 39, true},
                          {"reshaped", true, 436 * 200, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.blocks << " blocks before the last");
        Profile profile = c.reshaped ? RawProfile(4) : vexo_emu::gen2::SentrelD110();
        profile.duplexMode = 4;
        Session s(Link::Net, profile);
        FeederSheet sheet = Sheet();
        sheet.lengthInch100 = 1100;
        Load(s, {sheet, sheet});
        const std::string fault = "size:" + std::to_string(c.blocks * c.block + kLastBlock) + "@1";
        s.served.server()->WithScanner([&](Scanner& sc) {
            sc.AddSideFault(vexo_emu::gen2::ParseSideFault(fault));
            return 0;
        });
        ScanPlan plan;
        if (c.reshaped)
            plan.afterStartJob = [&] { TurnTheScannersCropOn(s); };
        const ScanResult r = RunScan(s, ScanParameter(kGray, 8, 1, kLines), plan);
        const std::string log = s.served.DriverLogText();
        ASSERT_FALSE(r.pages.empty()) << log;
        EXPECT_NE(log.find("IOThread: Read image " + std::to_string(c.block) + " Bytes"), std::string::npos)
            << "the blocks are not of " << c.block << " bytes";
        EXPECT_EQ(log.find("longer than the job's longest page of 2000 lines") == std::string::npos, c.passes) << log;
        EXPECT_EQ(r.pages[0].stop, c.passes ? 0 : -2023);
        EXPECT_FALSE(s.item()->blAPJobWorking);
    }
}

/* Duplex mode 0 sends a block of each side by turns, each side with an end
 * of its own: a raw side whose end reports other lines than came (one line
 * off either way, or far off), or that ends in another block than its other
 * side (a side of 2200 lines whose blocks hold 436 lines, the other side
 * ending at line 1000 or, with whole blocks, at line 872), fails its page
 * with -2023. A lying front fails its sheet, a lying rear only its own page,
 * its front kept whole; the pages of the sheets before are kept either way,
 * and the next job runs. Sides of unknown size (the scanner's crop on, both
 * sides of the sheet 40,000 bytes) are not held to their ends' lines, on the
 * rear as on the front. */
TEST(OvrScanFaults, ALyingSideInDuplexModeZeroFailsItsOwnPage) {
    struct Case {
        std::vector<const char*> faults;
        size_t goodPages;  // the pages before the failed one
        uint32_t lines = 300;
        bool reshaped = false;
    };
    const Case cases[] = {
        {{"lines:100@3"}, 2},
        {{"lines:301@3"}, 2},
        {{"lines:299@4"}, 3},
        {{"lines:301@4"}, 3},
        {{"lines:1000@4"}, 3},
        {{"short:872@4"}, 2, 2200},
        {{"short:1000@3"}, 3, 2200},
        {{"size:40000@3", "size:40000@4"}, 6, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults.back());
        Session s(Link::Net, RawProfile(0));
        ASSERT_EQ(s.opened, 0);
        FeederSheet sheet = Sheet();
        sheet.lengthInch100 = c.lines / 2;
        Load(s, {sheet, sheet, sheet});
        s.served.server()->WithScanner([&](Scanner& sc) {
            for (const char* f : c.faults) sc.AddSideFault(vexo_emu::gen2::ParseSideFault(f));
            return 0;
        });
        ScanPlan plan;
        if (c.reshaped)
            plan.afterStartJob = [&] { TurnTheScannersCropOn(s); };
        const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4, c.lines);
        const ScanResult r = RunScan(s, p, plan);
        const std::string log = s.served.DriverLogText();
        const bool fails = c.goodPages < 6;
        ASSERT_EQ(r.pages.size(), c.goodPages + (fails ? 1 : 0)) << log;
        for (size_t i = 0; i < c.goodPages; ++i) {
            EXPECT_EQ(r.pages[i].stop, 0) << "page " << i;
            const std::vector<uint8_t> side =
                ExpectedSide(Geometry(p, c.lines), unsigned(i / 2), i % 2 ? Side::Rear : Side::Front);
            if (c.reshaped) EXPECT_EQ(r.pages[i].data.size(), i / 2 == 1 ? 40000u : side.size()) << "page " << i;
            else if (i / 2 == 0 || c.lines == 300) EXPECT_EQ(r.pages[i].data, side) << "page " << i;
            /* The front's 1000 lines. */
            else EXPECT_TRUE(r.pages[i].data.size() >= 1000u * 200 &&
                             std::equal(side.begin(), side.begin() + 1000 * 200, r.pages[i].data.begin()))
                    << "page " << i << " of " << r.pages[i].data.size() << " bytes";
        }
        if (fails) EXPECT_EQ(r.pages.back().stop, -2023) << log;
        EXPECT_FALSE(s.item()->blAPJobWorking);
    }
}
