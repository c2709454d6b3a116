/* Whole scans through the shared library, the real libusb-1.0 and the
 * emulated scanner: batches from the feeder, one side and both, at fixed and
 * unknown lengths, each page compared byte for byte with the emulator's
 * page source. */
#include <gtest/gtest.h>

#include "ScanRun.h"

using namespace ovrlld_test;
using vexo_emu::PixelFormat;
using vexo_emu::Scanner;
using vexo_emu::SheetSpec;
using vexo_emu::Side;

namespace {

const vexo_emu::ModelProfile& Rm140() { return *vexo_emu::FindProfile("CRm140"); }

std::vector<SheetSpec> Sheets(unsigned n, unsigned lengthInch100 = 1100) {
    SheetSpec s;
    s.lengthInch100 = lengthInch100;
    return std::vector<SheetSpec>(n, s);
}

}  // namespace

TEST(FeederScan, SimplexBatchGivesEveryPageInOrder) {
    /* One inch by two at 300 dpi: gray 300 x 600, colour 900 x 600. */
    const struct {
        const char* mode;
        const char* bits;
        PixelFormat format;
        uint32_t bytesPerLine;
    } cases[] = {{"2", "8", PixelFormat::Gray8, 300}, {"4", "24", PixelFormat::Rgb24, 900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Scanner scanner(Rm140());
        scanner.LoadFeeder(Sheets(3));
        ScanRun r;
        RunScan(scanner, Join(Param({"mode", c.mode, "bits", c.bits}), {"job", "scan", "@", "65536"}), r);
        ASSERT_EQ(r.run.status, 0) << r.run.Text();
        ASSERT_EQ(r.run.Step("set").at(1), "1") << r.run.Text();
        ASSERT_EQ(r.Pages().size(), 3u) << r.run.Text();
        for (unsigned p = 0; p < 3; ++p) {
            EXPECT_EQ(r.Page(p + 1), SourcePage(c.format, c.bytesPerLine, 600, p)) << "page " << p + 1;
            EXPECT_EQ(r.Pages()[p][3], "1") << r.run.Text();
        }
        /* The feeder is empty: the next page cannot start. */
        EXPECT_EQ(r.run.Step("start"), (std::vector<std::string>{"start", "0", "105", "2015"})) << r.run.Text();
    }
}

TEST(FeederScan, DuplexSheetsGiveFrontThenRearPages) {
    Scanner scanner(Rm140());
    scanner.LoadFeeder(Sheets(2));
    ScanRun r;
    RunScan(scanner, Join(Param({"method", "4"}), {"job", "scan", "@", "40000"}), r);
    ASSERT_EQ(r.run.status, 0) << r.run.Text();
    ASSERT_EQ(r.Pages().size(), 4u) << r.run.Text();
    for (unsigned sheet = 0; sheet < 2; ++sheet) {
        EXPECT_EQ(r.Page(2 * sheet + 1), SourcePage(PixelFormat::Gray8, 300, 600, sheet, Side::Front)) << sheet;
        EXPECT_EQ(r.Page(2 * sheet + 2), SourcePage(PixelFormat::Gray8, 300, 600, sheet, Side::Rear)) << sheet;
    }
}

TEST(FeederScan, UnknownLengthEndsWithTheSheet) {
    Scanner scanner(Rm140());
    scanner.LoadFeeder(Sheets(2, 150));  // 1.5-inch sheets: 450 lines
    ScanRun r;
    RunScan(scanner,
            Join(Param({"lines", "0xFFFF", "hilines", "0xFFFF", "length", "0xFFFF", "hilength", "0xFFFF"}),
                 {"job", "scan", "@", "65536"}),
            r);
    ASSERT_EQ(r.run.status, 0) << r.run.Text();
    ASSERT_EQ(r.Pages().size(), 2u) << r.run.Text();
    for (unsigned p = 0; p < 2; ++p) EXPECT_EQ(r.Page(p + 1), SourcePage(PixelFormat::Gray8, 300, 450, p)) << p;
}

TEST(FeederScan, AnUnknownLengthDuplexSheetLongerThanThePipesGivesBothSides) {
    /* Each side of the 11-inch sheet (7.9 MB) is larger than the 6 MiB the
     * rear pipe holds for a page of unknown length; the rear side waits there
     * until the caller has read the front. Both sides are those of the same
     * sheet scanned with its length given. */
    const std::vector<std::string> wide = {"method", "4", "pixels", "2400", "width", "9600"};
    ScanRun known, unknown;
    for (ScanRun* r : {&known, &unknown}) {
        Scanner scanner(Rm140());
        scanner.LoadFeeder(Sheets(1));
        std::vector<std::string> fields = wide;
        const std::vector<std::string> length =
            r == &known ? std::vector<std::string>{"lines", "3300", "length", "13200"}
                        : std::vector<std::string>{"lines", "0xFFFF", "hilines", "0xFFFF", "length", "0xFFFF", "hilength", "0xFFFF"};
        fields.insert(fields.end(), length.begin(), length.end());
        RunScan(scanner, Join(Param(fields), {"job", "scan", "@", "1048576"}), *r);
        ASSERT_EQ(r->run.status, 0) << r->run.Text();
        ASSERT_EQ(r->Pages().size(), 2u) << r->run.Text();
    }
    for (unsigned p = 1; p <= 2; ++p) {
        EXPECT_EQ(unknown.Page(p).size(), 2400u * 3300u) << p;
        EXPECT_TRUE(unknown.Page(p) == known.Page(p)) << p;
    }
    EXPECT_FALSE(unknown.Page(1) == unknown.Page(2));
}

/* 0.3-inch sheets (90 lines) against one-inch transfers: most blocks end
 * three or four pages. The scanner reports such a block's page ends alone
 * (every position ends a page), or each with the start of the next sheet
 * after a gap of dark backing (every second position ends a page, the
 * backing between is no page's). */
TEST(FeederScan, ContinuousScanSplitsBlocksWithSeveralPageEnds) {
    const struct {
        const char* what;
        bool starts;
        uint8_t ascq;    /* of the blocks with several page ends */
        unsigned least;  /* positions read, at least */
    } cases[] = {{"page ends", false, 0x0C, 7}, {"page ends and starts", true, 0x0B, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scanner scanner(Rm140());
        scanner.LoadFeeder(Sheets(7, 30));
        if (c.starts) scanner.SetPageStarts(5);
        ScanRun r;
        RunScan(scanner, Join(Param({"ext", "0x2000", "length", "90"}), {"job", "stream", "@", "10000"}), r);
        ASSERT_EQ(r.run.status, 0) << r.run.Text();
        ASSERT_EQ(r.Pages().size(), 7u) << r.run.Text();
        for (unsigned p = 0; p < 7; ++p) EXPECT_EQ(r.Page(p + 1), SourcePage(PixelFormat::Gray8, 300, 90, p)) << p;
        EXPECT_EQ(r.run.Step("stop"), (std::vector<std::string>{"stop", "1", "0", "0"})) << r.run.Text();
        unsigned positions = 0, blocks = 0;
        for (const auto& e : scanner.log()) {
            positions += e.block[0] == vexo_emu::kRead && e.block[2] == 0x42;
            blocks += e.block[0] == vexo_emu::kRequestSense && e.dataIn.size() > 13 && e.dataIn[12] == 0x80 &&
                      e.dataIn[13] == c.ascq;
        }
        EXPECT_GT(positions, c.least) << "the page ends of a block are read one by one";
        EXPECT_GE(blocks, 2u);
    }
}

TEST(FeederScan, AContinuousReadEndsWhereANewPageStarts) {
    /* Each read also ends at a page end: every page starts at the front of
     * a read, and that read reports the start and ends there, empty. */
    Scanner scanner(Rm140());
    scanner.LoadFeeder(Sheets(3, 30));
    ScanRun r;
    RunScan(scanner, Join(Param({"ext", "0x2000", "length", "90"}), {"job", "starts", "@", "10000"}), r);
    ASSERT_EQ(r.run.status, 0) << r.run.Text();
    ASSERT_EQ(r.Pages().size(), 3u) << r.run.Text();
    std::vector<std::vector<std::string>> starts;
    for (const auto& l : r.run.lines)
        if (!l.empty() && l[0] == "new") starts.push_back(l);
    ASSERT_EQ(starts.size(), 3u) << r.run.Text();
    for (unsigned p = 0; p < 3; ++p) {
        EXPECT_EQ(starts[p], (std::vector<std::string>{"new", std::to_string(p + 1), "0", "0"})) << r.run.Text();
        EXPECT_EQ(r.Page(p + 1), SourcePage(PixelFormat::Gray8, 300, 90, p)) << p;
    }
}

TEST(FeederScan, BothSidesTogetherComeInOneReadEach) {
    Scanner scanner(Rm140());
    scanner.LoadFeeder(Sheets(3));
    ScanRun r;
    RunScan(scanner, Join(Param({"method", "4", "ext", "0x0800"}), {"job", "sides", "@", "50000"}), r);
    ASSERT_EQ(r.run.status, 0) << r.run.Text();
    ASSERT_EQ(r.Pages().size(), 3u) << r.run.Text();
    for (unsigned sheet = 0; sheet < 3; ++sheet) {
        char rear[32];
        std::snprintf(rear, sizeof rear, "page%03u-rear.raw", sheet + 1);
        const std::string text = vexo_test::ReadFile(r.dir.file(rear));
        EXPECT_EQ(r.Page(sheet + 1), SourcePage(PixelFormat::Gray8, 300, 600, sheet, Side::Front)) << sheet;
        EXPECT_EQ(Bytes8(text.begin(), text.end()), SourcePage(PixelFormat::Gray8, 300, 600, sheet, Side::Rear))
            << sheet;
    }
}
