/* The feeder is asked for paper before every page of a feeder batch, the
 * first one too, on both links: the driver's debug log records the
 * backend's paper questions and page starts in their order. */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "EmulatedScanner.h"

using namespace vexo_test;

namespace {

/* The paper questions the backend asked before each page start, from the
 * driver's log: a line's call is its text after " : " up to " -------> ",
 * QUERY or START. */
std::vector<int> QueriesBeforeEachPage(const std::string& log, const std::string& query, const std::string& start) {
    std::vector<int> counts;
    int queries = 0;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find(" : ");
        if (at == std::string::npos) continue;
        std::string call = line.substr(at + 3);
        call = call.substr(0, std::min(call.find(" -------> "), call.find('\r')));
        if (call == query) ++queries;
        if (call == start) {
            counts.push_back(queries);
            queries = 0;
        }
    }
    return counts;
}

}  // namespace

/* Two sheets: before the first page the job start's own question, the
 * reader's before the page and the page read's; before the second page the
 * reader's and the page read's. */
TEST(SaneFeederQuery, TheReaderAsksForPaperBeforeEveryPageTheFirstOneToo) {
    const struct {
        Link link;
        const char* query;
        const char* start;
    } links[] = {
        {Link::Usb, "=> GetADFStatus", "=> StartScan"},
        {Link::Network, "=> OvrSensorStatus", "=> OvrStartScan"},
    };
    for (const auto& c : links) {
        SCOPED_TRACE(c.link == Link::Usb ? "USB" : "network");
        EmulatedScanner scanner(c.link);
        scanner.KeepDriverLog();
        std::string err;
        EXPECT_EQ(scanner.Scanimage("--feeder 2", "--source 'ADF Front' --mode Gray --resolution 150 "
                                    "--autocropdeskew=no -x 100 -y 120 --batch=page%d.pnm", &err),
                  0)
            << err;
        EXPECT_NE(err.find("Batch terminated, 2 pages scanned"), std::string::npos) << err;
        EXPECT_EQ(QueriesBeforeEachPage(scanner.DriverLog(), c.query, c.start), (std::vector<int>{3, 2}));
    }
}

/* Ctrl-C while the scanner leaves the reader's paper question before the
 * first page unanswered, or the page read's after it, on USB (the second
 * and third media checks of the batch): the low-level driver's command ends
 * at its own time-out, and scanimage then ends as cancelled, with no page;
 * the next scanimage scans every sheet. (The network link's cases are in
 * the network fault tests.) */
TEST(SaneFeederQuery, CtrlCDuringTheFirstPagesPaperQuestionEndsTheUsbBatchAsCancelled) {
    const std::string batch = "--source 'ADF Front' --mode Gray --resolution 150 --autocropdeskew=no -x 100 -y 120 "
                              "--batch=page%d.pnm";
    for (int k : {2, 3}) {
        SCOPED_TRACE(k);
        EmulatedScanner scanner(Link::Usb);
        scanner.KeepDriverLog();
        const auto run = scanner.CtrlC(
            "--feeder 3 --fault timeout@op=08,k=" + std::to_string(k), batch,
            "[ \"$(grep -c '=> GetADFStatus' driver-log/OvrDrv.txt 2>/dev/null)\" -ge " + std::to_string(k) + " ]",
            batch);
        EXPECT_EQ(run.status, SANE_STATUS_CANCELLED) << run.err;
        EXPECT_NE(run.err.find("GetADFStatus (paper) failed"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("sane_start: Operation was canceled"), std::string::npos) << run.err;
        EXPECT_FALSE(FileExists(scanner.env.Root() + "/page1.pnm"));
        EXPECT_EQ(run.againStatus, 0) << run.againErr;
        EXPECT_NE(run.againErr.find("Batch terminated, 3 pages scanned"), std::string::npos) << run.againErr;
    }
}
