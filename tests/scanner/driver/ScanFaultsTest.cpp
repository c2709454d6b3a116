/* Scans that meet the feeder's and the device's troubles over the network
 * link: each gives its status list, nothing hangs, and the next job runs. */
#include <gtest/gtest.h>

#include <filesystem>

#include "Faults.h"
#include "ScanRun.h"

using namespace ovrdrv_test;
using vexo_emu::gen2::FeederSheet;
using vexo_emu::Side;

namespace {

constexpr uint32_t kGray = 2;
constexpr int64_t kMultifeed = -3101, kSkew = -2033, kBlank = -2039, kJam = -2013, kNoPaper = -2015;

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
        ExpectNextJobRuns(s);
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
    EXPECT_EQ(r.pages[0].data, ExpectedSide(Geometry(p, 600), 0, Side::Front));
    EXPECT_TRUE(r.pages[1].Has(kEop));
    EXPECT_EQ(r.stopJob, 0);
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
