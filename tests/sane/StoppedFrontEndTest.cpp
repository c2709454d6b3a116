/* Front ends that stop before the feeder is empty, on both emulated
 * scanners: one that takes fewer pages than the feeder holds, or holds
 * scanimage up while it reads, leaves all but one sheet beyond its pages in
 * the feeder; one killed after a page of a duplex colour JPEG job, or in
 * the middle of a page from the USB scanner, leaves the next front end a
 * scanner that scans the rest of the feeder. The emulator counts the sheets
 * it feeds (--stats). */
#include <gtest/gtest.h>

#include <string>

#include "EmulatedScanner.h"
#include "PageSource.h"

using namespace vexo_test;

namespace {

constexpr int kDpi = 150;
const std::string kGrayPages = "--source 'ADF Front' --mode Gray --resolution 150 --autocropdeskew=no -x 100 -y 120";

std::string Stats(EmulatedScanner& scanner) { return scanner.env.Root() + "/stats"; }

/* The sheets fed beyond the pages a front end took: the sheet the backend
 * scans ahead while the front end takes the page before it, and no more.
 * The cache mode is the default ("Memory Size"): the backend still has the
 * drivers feed a sheet only for a page it starts (page mode, one sheet a
 * legacy job), where a batch job would scan on to the end of the feeder. */
class SaneStoppedFrontEndFeeds : public ::testing::TestWithParam<Link> {};

TEST_P(SaneStoppedFrontEndFeeds, AtMostOneSheetBeyondItsPages) {
    struct Case {
        const char* what;
        int pages;
        const char* lines;  // $1: the scanner, $RT: the front end's prefix
    };
    const Case cases[] = {
        {"scanimage -o whose output is held 3 s", 1,
         "timeout 300 $RT scanimage -d \"$1\" ARGS --format=pnm 2>err | (sleep 3; cat >page1.pnm)"},
        {"--batch-count=2 with 3 s between the pages", 2,
         "(echo; sleep 3; echo) | timeout 300 $RT scanimage -d \"$1\" ARGS --batch-count=2 --batch-prompt "
         "--batch=page%d.pnm 2>err"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedScanner scanner(GetParam());
        std::string lines = c.lines;
        lines.replace(lines.find("ARGS"), 4, kGrayPages);
        EXPECT_EQ(scanner.Shell("--feeder 10 --stats '" + Stats(scanner) + "'", lines), 0)
            << ReadFile(scanner.env.Root() + "/err");
        for (int k = 0; k < c.pages; ++k)
            ExpectSourcePage(ReadPnm(scanner.env.Root() + "/page" + std::to_string(k + 1) + ".pnm"), kDpi, unsigned(k),
                             vexo_emu::Side::Front, false);
        const int fed = SheetsFed(Stats(scanner));
        EXPECT_GE(fed, c.pages);
        EXPECT_LE(fed, c.pages + 1) << ReadFile(Stats(scanner));
    }
}

INSTANTIATE_TEST_SUITE_P(Links, SaneStoppedFrontEndFeeds, ::testing::Values(Link::Usb, Link::Network),
                         [](const auto& info) { return info.param == Link::Usb ? "Usb" : "Network"; });

/* A front end killed after the first page of an "ADF Duplex" colour job at
 * 300 dpi, whose JPEG sides the driver decodes, leaves the scanner in the
 * middle of that job; the next front end's colour job at 150 dpi (whose
 * lines the old sides' JPEG rows would overrun) ends what the scanner still
 * holds and scans the sheets left in the feeder. */
TEST(SaneStoppedFrontEnd, AFrontEndKilledAfterAPageLeavesTheNextOneTheSheetsInTheFeeder) {
    EmulatedScanner scanner(Link::Network);
    constexpr int kSheets = 4;
    const std::string lines =
        "$RT " PAGE_THEN_EXIT_CLIENT " \"$1\" 'source=ADF Duplex' mode=Color resolution=300 autocropdeskew=no "
        "br-x=100 br-y=120 2>first.err\n"
        "echo $? >first.status\n"
        "timeout 300 $RT scanimage -d \"$1\" --source 'ADF Front' --mode Color --resolution 150 --autocropdeskew=no "
        "-x 100 -y 120 --batch=page%d.pnm 2>second.err\n"
        "echo $? >second.status\n";
    scanner.Shell("--feeder " + std::to_string(kSheets) + " --stats '" + Stats(scanner) + "'", lines);
    const std::string root = scanner.env.Root();
    EXPECT_EQ(ReadFile(root + "/first.status"), "0\n") << ReadFile(root + "/first.err");
    const std::string err = ReadFile(root + "/second.err");
    ASSERT_EQ(ReadFile(root + "/second.status"), "0\n") << err;
    /* The first front end fed the first sheet; the next one scans the rest. */
    ASSERT_NE(err.find("Batch terminated, " + std::to_string(kSheets - 1) + " pages scanned"), std::string::npos)
        << err;
    for (int k = 1; k < kSheets; ++k)
        ExpectSourcePage(ReadPnm(root + "/page" + std::to_string(k) + ".pnm"), kDpi, unsigned(k),
                         vexo_emu::Side::Front, false);
    EXPECT_EQ(SheetsFed(Stats(scanner)), kSheets);
}

/* scanimage killed in the middle of a page from the USB scanner, whose slow
 * sensor keeps it in the page's READ exchanges, leaves the scanner in the
 * middle of one: the next batch scans every sheet left in the feeder, in
 * order, after the sheets the killed one fed. Where the kill lands decides
 * how many those are (the sheets of its pages, and the one it was reading
 * and the one scanned ahead once it had started them): the next batch's
 * first page shows which sheet it starts at. */
TEST(SaneStoppedFrontEnd, AFrontEndKilledMidPageOnUsbLeavesTheNextBatchEverySheetLeft) {
    EmulatedScanner scanner(Link::Usb);
    constexpr int kSheets = 5;
    const std::string args = "--source 'ADF Front' --mode Gray --resolution 150 --gray_doc_type Normal "
                             "--autocropdeskew=no -x 100 -y 120";
    const std::string lines =
        "$RT scanimage -d \"$1\" " + args + " --batch=killed%d.pnm 2>killed.err &\n"
        "pid=$!\n"
        "i=0\n"
        "until [ -e killed1.pnm ]; do i=$((i + 1)); [ $i -gt 3000 ] && break; sleep 0.01; done\n"
        "sleep 0.3\n"
        "kill -9 $pid\n"
        "wait $pid\n"
        "timeout 60 $RT scanimage -d \"$1\" " + args + " --batch=page%d.pnm 2>second.err\n"
        "echo $? >second.status\n";
    scanner.Shell("--read-delay 50 --feeder " + std::to_string(kSheets) + " --stats '" + Stats(scanner) + "'", lines);
    const std::string root = scanner.env.Root();
    ASSERT_TRUE(FileExists(root + "/killed1.pnm")) << ReadFile(root + "/killed.err");
    const std::string err = ReadFile(root + "/second.err");
    ASSERT_EQ(ReadFile(root + "/second.status"), "0\n") << err;
    ExpectTheNextBatchScansTheRest(root, "killed", "page", err, kSheets, kDpi, Stats(scanner));
}

}  // namespace
