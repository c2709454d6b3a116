/* The Kv9 end-of-page check both driver builds share: with hardware
 * image processing that may reshape the page its length is an estimate
 * (1234567 bytes), and the bytes carried into the next page still count
 * off it. */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ScanRun.h"

namespace ovrdrv_test {

/* Scans two 140-unit gray sheets in duplex mode 2 on the opened session
 * with crop-deskew on, and checks the carry and the count after it. */
inline void ExpectTheCarryCountsOffAnEstimatedLength(Session& s) {
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(2, 140));
    ScanPlan plan;
    plan.afterStartJob = [&] { TurnTheScannersCropOn(s); };
    const ScanResult r = RunScan(s, ScanParameter(2, 8, 4), plan);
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

}  // namespace ovrdrv_test
