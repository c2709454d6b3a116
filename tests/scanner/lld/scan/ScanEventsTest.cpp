/* The events of a feeder scan end to end: a multifeed (an error, or a
 * warning when the caller continues on it), a paper jam, a cancel in the
 * middle of a page, an empty feeder, and the page limits of a job. */
#include <gtest/gtest.h>

#include "ScanRun.h"

using namespace ovrlld_test;
using vexo_emu::PixelFormat;
using vexo_emu::Scanner;
using vexo_emu::SheetSpec;
using Line = std::vector<std::string>;

namespace {

const vexo_emu::ModelProfile& Rm140() { return *vexo_emu::FindProfile("CRm140"); }

std::vector<SheetSpec> Sheets(unsigned n) { return std::vector<SheetSpec>(n, SheetSpec{}); }

Bytes8 Source(unsigned page) { return SourcePage(PixelFormat::Gray8, 300, 600, page); }

}  // namespace

TEST(ScanEvents, MultifeedStopsTheScanUnlessTheCallerContinues) {
    /* Stopping: sheet 2's page fails with the multifeed status and the
     * scan ends; continuing: every page comes, sheet 2's with the warning. */
    for (const bool continueOn : {false, true}) {
        SCOPED_TRACE(continueOn);
        Scanner scanner(Rm140());
        std::vector<SheetSpec> sheets = Sheets(3);
        sheets[1].multiFeed = true;
        scanner.LoadFeeder(sheets);
        ScanRun r;
        RunScan(scanner, Join(Param({"ext", continueOn ? "0x0400" : "0x0008"}), {"job", "scan", "@", "65536"}), r);
        ASSERT_EQ(r.run.status, 0) << r.run.Text();
        EXPECT_EQ(r.Page(1), Source(0));
        if (!continueOn) {
            ASSERT_EQ(r.Pages().size(), 2u) << r.run.Text();
            const Line failed = r.Pages()[1];
            EXPECT_EQ(Line(failed.begin() + 3, failed.begin() + 6), (Line{"0", "187", "3101"})) << r.run.Text();
            EXPECT_FALSE(r.run.Step("stopped").empty());
            EXPECT_EQ(scanner.sheetsLeft(), 1u);
        } else {
            ASSERT_EQ(r.Pages().size(), 3u) << r.run.Text();
            EXPECT_EQ(r.Page(2), Source(1));
            EXPECT_EQ(r.Page(3), Source(2));
            const Line warned = r.Pages()[1];
            EXPECT_EQ(warned[6], "0") << "StopScan reports the warning: " << r.run.Text();
            EXPECT_EQ(warned.back(), "3101") << r.run.Text();
            EXPECT_EQ(r.Pages()[2][6], "1") << r.run.Text();
        }
    }
}

TEST(ScanEvents, PaperJamEndsTheScanWithTheJamStatus) {
    Scanner scanner(Rm140());
    std::vector<SheetSpec> sheets = Sheets(3);
    sheets[1].jamAtPermille = 500;
    scanner.LoadFeeder(sheets);
    ScanRun r;
    RunScan(scanner, Join(Param({}), {"job", "scan", "@", "65536"}), r);
    ASSERT_EQ(r.run.status, 0) << r.run.Text();
    ASSERT_EQ(r.Pages().size(), 2u) << r.run.Text();
    EXPECT_EQ(r.Page(1), Source(0));
    const Line jammed = r.Pages()[1];
    EXPECT_EQ(Line(jammed.begin() + 3, jammed.begin() + 6), (Line{"0", "103", "2013"})) << r.run.Text();
    /* What came before the jam is the page's beginning. */
    const Bytes8 part = r.Page(2);
    ASSERT_LE(part.size(), Source(1).size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), Source(1).begin()));
    EXPECT_EQ(scanner.sheetsLeft(), 1u);
}

TEST(ScanEvents, CancelInTheMiddleOfAPageEndsTheJob) {
    Scanner scanner(Rm140());
    scanner.LoadFeeder(Sheets(3));
    scanner.SetImageReadDelay(30);  // ten transfers a page: the cancel meets the page being read
    ScanRun r;
    RunScan(scanner, Join(Param({"batch", "0"}), {"job", "scan", "@", "18000", "cancel", "1:36000"}), r);
    ASSERT_EQ(r.run.status, 0) << r.run.Text();
    ASSERT_EQ(r.Pages().size(), 1u) << r.run.Text();
    const Line cancelled = r.Pages()[0];
    EXPECT_EQ(Line(cancelled.begin() + 3, cancelled.begin() + 6), (Line{"0", "159", "2010"})) << r.run.Text();
    const Bytes8 part = r.Page(1);
    EXPECT_LT(part.size(), Source(0).size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), Source(0).begin()));
    EXPECT_EQ(scanner.sheetsLeft(), 2u);
    /* The unit was released with the cancel link. */
    bool cancelRelease = false;
    for (const auto& e : scanner.log()) cancelRelease |= e.block[0] == vexo_emu::kReleaseUnit && e.block[5] == 1;
    EXPECT_TRUE(cancelRelease);
}

TEST(ScanEvents, AnEmptyFeederFailsTheFirstPage) {
    Scanner scanner(Rm140());
    scanner.LoadFeeder({});
    ScanRun r;
    RunScan(scanner, Join(Param({}), {"job", "scan", "@", "65536", "adf"}), r);
    ASSERT_EQ(r.run.status, 0) << r.run.Text();
    EXPECT_TRUE(r.Pages().empty());
    EXPECT_EQ(r.run.Step("start"), (Line{"start", "0", "105", "2015"}));
    EXPECT_EQ(r.run.Step("adf"), (Line{"adf", "1", "105", "2015", "0"}));
}

TEST(ScanEvents, AJobFeedsNoMoreSheetsThanItsLimits) {
    /* Fed sheets after the caller took `taken` pages: the job's page limit
     * and the single-page job stop the feed; a batch job feeds ahead. */
    const struct {
        std::vector<std::string> fields;
        unsigned taken;
        unsigned fed;
    } cases[] = {
        {{"pages", "2"}, 2, 2},
        {{"batch", "0"}, 1, 1},
        {{}, 1, 2},
    };
    for (const auto& c : cases) {
        Scanner scanner(Rm140());
        scanner.LoadFeeder(Sheets(4));
        ScanRun r;
        RunScan(scanner, Join(Param(c.fields), {"job", "scan", "@", "65536", "max", std::to_string(c.taken), "endjob"}), r);
        ASSERT_EQ(r.run.status, 0) << r.run.Text();
        ASSERT_EQ(r.Pages().size(), c.taken) << r.run.Text();
        for (unsigned p = 0; p < c.taken; ++p) EXPECT_EQ(r.Page(p + 1), Source(p));
        EXPECT_EQ(scanner.scannedSheets().size(), c.fed) << r.run.Text();
    }
}

TEST(ScanEvents, AFailedMediaCheckAfterAPageFailsItWithItsStatus) {
    /* The media check after sheet 1's page answers a check condition: a
     * multifeed, a skew or a jam fails that page with its own status and
     * ends the scan; a multifeed or a skew the caller continues on is that
     * page's warning, and every sheet comes. */
    const struct {
        const char* fault;
        Line fields;  // of the scan parameter
        Line status;  // StopScan's result, short and long status for page 1
        bool continues;
    } cases[] = {
        {"check:3,80,05@op=08,sheet=1", {"ext", "0x0008"}, {"0", "187", "3101"}, false},
        {"check:3,80,1C@op=08,sheet=1", {}, {"0", "253", "2033"}, false},
        {"check:3,80,01@op=08,sheet=1", {}, {"0", "103", "2013"}, false},
        {"check:3,80,05@op=08,sheet=1", {"ext", "0x0400"}, {"0", "187", "3101"}, true},
        {"check:3,80,1C@op=08,sheet=1", {"ext2", "0x08000000"}, {"0", "253", "2033"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.fields.empty() ? "" : " " + c.fields[0] + " " + c.fields[1]));
        Scanner scanner(Rm140());
        scanner.LoadFeeder(Sheets(3));
        scanner.AddFault(vexo_emu::ParseFault(c.fault));
        ScanRun r;
        RunScan(scanner, Join(Param(c.fields), {"job", "scan", "@", "65536"}), r);
        ASSERT_EQ(r.run.status, 0) << r.run.Text();
        ASSERT_EQ(r.Pages().size(), c.continues ? 3u : 1u) << r.run.Text();
        for (unsigned p = 0; p < r.Pages().size(); ++p) EXPECT_EQ(r.Page(p + 1), Source(p)) << "page " << p + 1;
        const Line first = r.Pages()[0];
        EXPECT_EQ(Line(first.begin() + 3, first.begin() + 9), Join({"1", "0", "0"}, c.status)) << r.run.Text();
        if (c.continues) {
            EXPECT_EQ(r.Pages()[1][6], "1") << r.run.Text();
        } else {
            EXPECT_FALSE(r.run.Step("stopped").empty()) << r.run.Text();
            EXPECT_EQ(scanner.sheetsLeft(), 2u);
        }
    }
}
