/* The earlier build's Kv9 end of page (duplex mode 2) on its own model
 * behind the emulated scanner's network front: every end of page marks
 * where the next page's bytes start, and the carried bytes that open the
 * next page take the pending message as any image packet does. */
#include <gtest/gtest.h>

#include <string>

#include "Faults.h"
#include "Kv9Carry.h"
#include "ScanRun.h"

using namespace ovrdrv_test;

namespace {

constexpr uint32_t kGray = 2;
}  // namespace

/* Sheets as long as the window end in a block that the page fills: the mark
 * is logged with nothing carried. Shorter sheets carry the block's rest. */
TEST(EarlierKv9EndOfPage, EveryEndOfPageIsMarked) {
    for (const unsigned length : {150u, 140u}) {
        SCOPED_TRACE(length);
        Session s(Link::Net, RawProfile(2, vexo_emu::gen2::Rm120Dpi200()));
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(2, length));
        const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4);
        const ScanResult r = RunScan(s, p);
        const std::string log = s.served.DriverLogText();
        ASSERT_EQ(r.startJob, 0) << log;
        ASSERT_EQ(r.pages.size(), 4u) << log;
        EXPECT_EQ(Occurrences(log, "IOThread: Kv9 EOP Mark=> Shift from "), 2u) << log;
        if (length == 150) {
            EXPECT_EQ(Occurrences(log, " size 0\r\n"), 2u) << log;
            EXPECT_EQ(Occurrences(log, "IOThread: Kv9 EOP Mark=> put last result in first block"), 0u) << log;
        } else {
            EXPECT_EQ(Occurrences(log, "IOThread: Kv9 EOP Mark=> put last result in first block"), 1u) << log;
        }
    }
}

/* A skew found by the feeder check after the first sheet is pending at the
 * second sheet's pass; the carried bytes are its first packet and take it,
 * so no later packet of the page carries it again. */
TEST(EarlierKv9EndOfPage, TheCarryTakesThePendingMessage) {
    Session s(Link::Net, RawProfile(2, vexo_emu::gen2::Rm120Dpi200()));
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(2, 140));
    s.served.server()->WithScanner([](Scanner& sc) {
        sc.AddFault(vexo_emu::ParseFault("check:3,80,1C@op=E8,k=2"));
        return 0;
    });
    SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4);
    p.ExtParam0 = 1u << 6;  // a skew is a warning
    const ScanResult r = RunScan(s, p);
    const std::string log = s.served.DriverLogText();
    ASSERT_EQ(r.startJob, 0) << log;
    ASSERT_NE(log.find("IOThread: set skew message"), std::string::npos) << log;
    ASSERT_EQ(Occurrences(log, "IOThread: Kv9 EOP Mark=> put last result in first block"), 1u) << log;
    EXPECT_EQ(Occurrences(log, " Get Packet lMessageStatusLong=-2033 "), 1u) << log;
}

/* With hardware image processing the page length is an estimate; the
 * carried bytes still count off it. */
TEST(EarlierKv9EndOfPage, TheCarryCountsOffAnEstimatedLength) {
    Session s(Link::Net, RawProfile(2, vexo_emu::gen2::Rm120Dpi200()));
    ExpectTheCarryCountsOffAnEstimatedLength(s);
}
