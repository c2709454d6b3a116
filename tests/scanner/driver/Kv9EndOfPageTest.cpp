/* The Kv9 end of page (duplex mode 2) on the default model
 * behind the emulated scanner's network front: every end of page marks
 * where the next page's bytes start, and the carried bytes that open the
 * next page count off the page's length, an estimated one too. */
#include <gtest/gtest.h>

#include <string>

#include "ScanRun.h"

using namespace ovrdrv_test;

namespace {

constexpr uint32_t kGray = 2;


}  // namespace

/* Sheets as long as the window end in a block that the page fills: each
 * end of page is still marked, with nothing carried and none sent on. */
TEST(Kv9EndOfPage, AnEndOfPageWithNothingCarriedIsMarked) {
    Session s(Link::Net, RawProfile(2));
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(2, 150));
    const ScanResult r = RunScan(s, ScanParameter(kGray, 8, 4));
    const std::string log = s.served.DriverLogText();
    ASSERT_EQ(r.startJob, 0) << log;
    EXPECT_EQ(r.pages.size(), 4u) << log;
    EXPECT_EQ(Occurrences(log, "IOThread: Kv9 EOP Mark=> Shift from "), 2u) << log;
    EXPECT_EQ(Occurrences(log, " size 0\r\n"), 2u) << log;
    EXPECT_EQ(Occurrences(log, "IOThread: Kv9 EOP Mark=> put last result in first block"), 0u) << log;
}

/* With hardware image processing that may reshape the page its length is
 * an estimate (1234567 bytes); the carried bytes still count off it. */
TEST(Kv9EndOfPage, TheCarryCountsOffAnEstimatedLength) {
    Session s(Link::Net, RawProfile(2));
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(2, 140));
    ScanPlan plan;
    plan.afterStartJob = [&] {
        HWIMAGEPROCPARAMETER_VER200 crop = {};
        crop.Version = 200;
        crop.Size = sizeof crop;
        crop.CropDeskew = 1;
        ASSERT_EQ(OvrSetHWProcess(kApp, &s.handle, &crop, 0), 0);
    };
    const ScanResult r = RunScan(s, ScanParameter(kGray, 8, 4), plan);
    const std::string log = s.served.DriverLogText();
    ASSERT_EQ(r.startJob, 0) << log;
    const std::string put = "IOThread: Kv9 EOP Mark=> put last result in first block , from shift ";
    const size_t at = log.find(put);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t size = log.find(" size ", at + put.size());
    ASSERT_NE(size, std::string::npos) << log;
    const long long carry = std::stoll(log.substr(size + 6));
    ASSERT_GT(carry, 0) << log;
    EXPECT_NE(log.find("IOThread: Remain " + std::to_string(1234567 - carry) + " bytes", at), std::string::npos)
        << log;
}
