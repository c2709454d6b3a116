/* The Kv9 end of page (duplex mode 2) on the default model
 * behind the emulated scanner's network front: every end of page marks
 * where the next page's bytes start, and the carried bytes that open the
 * next page count off the page's length, an estimated one too. */
#include <gtest/gtest.h>

#include <string>

#include "Kv9Carry.h"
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

/* With hardware image processing the page length is an estimate; the
 * carried bytes still count off it. */
TEST(Kv9EndOfPage, TheCarryCountsOffAnEstimatedLength) {
    Session s(Link::Net, RawProfile(2));
    ExpectTheCarryCountsOffAnEstimatedLength(s);
}
