/* The status queries in process: the page notice shown while the error pair
 * is clear, and the warm-up and calibration polls of GetLastStatusCode on a
 * scripted device. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "ScriptIo.h"
#include "ovrobj.h"

using namespace ovrlld_test;

namespace {

class StatusPoll : public ::testing::Test {
protected:
    void SetUp() override {
        ovrlld::pIo = &io;
        ovrlld::gblCalibration_AlreadySendCmdToFW = false;
        ovrlld::gblCalibration_Success = false;
    }
    void TearDown() override {
        ovrlld::pIo = nullptr;
        ovrlld::SetStatusPair(0, 0);
        ovrlld::dwMessageStatus = ovrlld::dwMessageStatusLong = 0;
        ovrlld::gblCalibration_AlreadySendCmdToFW = false;
        ovrlld::gblCalibration_Success = false;
    }
    /* GetLastStatusCode's out value; it always returns 1. */
    int64_t Last() {
        int64_t out = 0x7777;
        EXPECT_EQ(GetLastStatusCode(nullptr, &out), 1u);
        return out;
    }
    std::vector<std::string> Blocks() const {
        std::vector<std::string> blocks;
        for (const auto& s : io.sent) blocks.push_back(s.block);
        return blocks;
    }

    ScriptIo io;
};

using Strings = std::vector<std::string>;

TEST_F(StatusPoll, ThePageNoticeShowsOnlyWhileTheErrorPairIsClear) {
    const struct {
        uint32_t status, statusLong, message, messageLong;
        uint8_t shown;
        uint32_t shownLong;
    } cases[] = {
        {0, 0, 153, 64001, 153, 64001},
        {103, 2013, 153, 64001, 103, 2013},
        {0, 0, 0, 0, 0, 0},
        {0, 2040, 153, 64001, 153, 2040},  // each word on its own
        {0x1F4, 3, 153, 64001, 0xF4, 3},   // the low byte of the short status
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + "/" + std::to_string(c.statusLong));
        ovrlld::SetStatusPair(c.status, c.statusLong);
        ovrlld::dwMessageStatus = c.message;
        ovrlld::dwMessageStatusLong = c.messageLong;
        uint8_t shown = 0;
        uint32_t shownLong = 0;
        EXPECT_EQ(GetScannerStatus(nullptr, nullptr, nullptr, &shown), 1u);
        EXPECT_EQ(GetScannerStatusEx(nullptr, nullptr, nullptr, &shownLong), 1u);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(shownLong, c.shownLong);
    }
}

TEST_F(StatusPoll, WarmingUpAsksTheLamp) {
    const struct {
        int lamp;  // -1: the query fails
        int64_t out;
        uint32_t status, statusLong;  // the pair afterwards
    } cases[] = {
        {1, 0, 0, 0},           // ready: the pair is cleared
        {2, -2000, 164, 2009},  // still warming: the pair stays
        {0, 2009, 164, 2009},   // any other answer hands out the pending code
        {5, 2009, 164, 2009},
        {-1, 2023, 250, 2023},  // the query's own codes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lamp);
        io.sent.clear();
        io.answers.clear();
        if (c.lamp < 0) io.answers.push_back({1, {}});
        else io.Good({uint8_t(c.lamp)});
        ovrlld::SetStatusPair(164, 2009);
        EXPECT_EQ(Last(), c.out);
        EXPECT_EQ(ovrlld::dwStatus, c.status);
        EXPECT_EQ(ovrlld::dwStatusLong, c.statusLong);
        EXPECT_EQ(Blocks(), (Strings{"2800A0000A0D00000100"}));
    }
    /* A warm-up posted with a page, the error pair clear, is polled as well. */
    io.sent.clear();
    io.Good({1});
    ovrlld::SetStatusPair(0, 0);
    ovrlld::dwMessageStatus = 164;
    ovrlld::dwMessageStatusLong = 2009;
    EXPECT_EQ(Last(), 0);
    EXPECT_EQ(Blocks(), (Strings{"2800A0000A0D00000100"}));
}

TEST_F(StatusPoll, CalibrationIsStartedOnceThenOnlyAsked) {
    ovrlld::SetStatusPair(254, 3011);
    io.Good();     // the start
    io.Good({1});  // busy
    EXPECT_EQ(Last(), -2002);
    EXPECT_EQ(Blocks(), (Strings{"2A006000000000000400", "28006D000A0D00000400"}));
    EXPECT_TRUE(ovrlld::gblCalibration_AlreadySendCmdToFW);
    EXPECT_FALSE(ovrlld::gblCalibration_Success);
    EXPECT_EQ(ovrlld::dwStatusLong, 3011u);
    io.sent.clear();
    io.Good({0});  // done
    EXPECT_EQ(Last(), 0);
    EXPECT_EQ(Blocks(), (Strings{"28006D000A0D00000400"}));
    EXPECT_TRUE(ovrlld::gblCalibration_Success);
    EXPECT_EQ(ovrlld::dwStatus, 0u);
    EXPECT_EQ(ovrlld::dwStatusLong, 0u);
    /* A poll that fails hands out its own long code and pair. */
    io.sent.clear();
    ovrlld::SetStatusPair(254, 3011);
    io.answers.push_back({1, {}});
    EXPECT_EQ(Last(), 2023);
    EXPECT_EQ(ovrlld::dwStatus, 250u);
    EXPECT_EQ(ovrlld::dwStatusLong, 2023u);
    /* Any other pending code is handed out as it is, without the device. */
    io.sent.clear();
    ovrlld::SetStatusPair(103, 2013);
    EXPECT_EQ(Last(), 2013);
    EXPECT_TRUE(io.sent.empty());
}

}  // namespace
