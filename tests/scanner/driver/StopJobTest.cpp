/* Closing the job bracket while a job still works: the bracket's end cancels
 * the job and ends its page through OvrStopScan, whose entry and exit lines
 * the log shows inside OvrStopJob's, and whose result is the bracket's. */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ScanRun.h"

using namespace ovrdrv_test;

TEST(OvrStopJob, AWorkingJobIsStoppedThroughOvrStopScan) {
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(3));
    SCANPARAMETER_VER200 p = ScanParameter(2, 8, 1);
    ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &p), 0);
    ASSERT_EQ(OvrStartJob(kApp, &s.handle), 0);
    PageCollector& c = PageCollector::Get();
    c.Reset();
    ASSERT_EQ(OvrStartScan(kApp, &s.handle, &PageCollector::Callback, 0), 0);
    ASSERT_TRUE(c.Wait(std::chrono::seconds(20)).ended);
    ASSERT_TRUE(s.item()->blAPJobWorking);
    const long result = OvrStopJob(kApp, &s.handle);
    EXPECT_FALSE(s.item()->blAPJobWorking);
    const std::string log = s.served.DriverLogText();
    const std::string handle = std::to_string(s.handle);
    const size_t from = log.find("=>OvrStopJob -------> HDevice = " + handle + "\r\n");
    const std::string code = std::to_string(result);
    const size_t to = log.find("<=OvrStopJob out = " + code + "\r\n", from);
    ASSERT_NE(from, std::string::npos) << log;
    ASSERT_NE(to, std::string::npos) << log;
    const std::string bracket = log.substr(from, to - from);
    const size_t stop = bracket.find("OvrStopJob have job stop\r\n");
    const size_t enter = bracket.find("=> OvrStopScan -------> HDevice = " + handle + "\r\n");
    const size_t control = bracket.find(" Ctrl = 0\r\n");
    const size_t leave = bracket.find("<= OvrStopScan ret=" + code + "\r\n");
    ASSERT_NE(stop, std::string::npos) << bracket;
    ASSERT_NE(enter, std::string::npos) << bracket;
    ASSERT_NE(leave, std::string::npos) << bracket;
    EXPECT_LT(stop, enter);
    EXPECT_LT(enter, control);
    EXPECT_LT(control, leave);
}
