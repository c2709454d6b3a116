/* Transport faults in the middle of a page: the device leaving the bus,
 * stalling, sending a short or an oversized data phase, or not answering.
 * Each ends the scan with an error status, in bounded time. */
#include <gtest/gtest.h>

#include "Faults.h"
#include "ScanRun.h"

using namespace ovrlld_test;
using vexo_emu::Scanner;
using Line = std::vector<std::string>;

TEST(ScanFaults, AFaultMidPageEndsTheScanWithAnErrorStatus) {
    const struct {
        const char* fault;
        long boundMs;  // the USB time-out, where the device stays silent
    } cases[] = {
        {"vanish@op=28/00,k=2", 5000}, {"stall@op=28/00,k=2", 5000},  {"oversize@op=28/00,k=2", 5000},
        {"short:1000@op=28/00,k=2", 15000}, {"timeout@op=28/00,k=2", 15000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Scanner scanner(*vexo_emu::FindProfile("CRm140"));
        scanner.AddFault(vexo_emu::ParseFault(c.fault));
        ScanRun r;
        RunScan(scanner, Join(Param({"length", "1200"}), {"job", "scan", "@", "65536"}), r);
        ASSERT_EQ(r.run.status, 0) << r.run.Text();
        ASSERT_EQ(r.Pages().size(), 1u) << r.run.Text();
        const Line page = r.Pages()[0];
        EXPECT_EQ(Line(page.begin() + 3, page.begin() + 6), (Line{"0", "250", "2023"})) << r.run.Text();
        EXPECT_FALSE(r.run.Step("stopped").empty()) << r.run.Text();
        EXPECT_LT(r.run.elapsedMs, c.boundMs) << r.run.Text();
    }
}
