/* The earlier build's push button and calibration exports behind the
 * emulated scanner's network front: the button log in hexadecimal, and a
 * calibration that takes and ends the device's I/O bracket in every poll,
 * counts nothing and reads the busy state from byte 4 of the answer. */
#include <gtest/gtest.h>

#include <string>

#include "ExportSession.h"
#include "Faults.h"

using namespace ovrdrv_test;

namespace {

Profile Rm120() {
    Profile p = vexo_emu::gen2::Rm120Dpi200();
    p.calibrationBusyReads = 1;
    return p;
}

/* The driver log written since a mark (its length before). */
std::string LogSince(Session& s, size_t mark) { return s.served.DriverLogText().substr(mark); }

std::vector<uint16_t> CodesSince(Session& s, size_t mark) {
    std::vector<uint16_t> codes;
    for (const auto& e : s.Since(mark)) codes.push_back(Code(e));
    return codes;
}

bool Has(const std::string& log, const char* text) { return log.find(text) != std::string::npos; }

}  // namespace

TEST(EarlierButton, TheBulkReadLogsIndexesAndFunctionInHexadecimal) {
    Profile p = Rm120();
    p.inquiry[125] = uint8_t(p.inquiry[125] | 0x20);  // the button state by a bulk read
    Session s(Link::Net, p);
    ASSERT_EQ(s.opened, 0);
    s.served.server()->WithScanner([](Scanner& sc) {
        sc.PushButton({1, 12, 0, 0, 0, 0, 0x1A, 0});
        return 0;
    });
    const size_t mark = s.served.DriverLogText().size();
    READBUTTONINDEX_VER200* b = nullptr;
    ASSERT_EQ(OvrReadPushButton(kApp, &s.handle, &b), 0);
    EXPECT_EQ(+b->Version, 200);  // byte 2 of the scanner's answer
    EXPECT_EQ(+b->ButtonIndex[0], 12);
    OvrMemFree(kApp, b);
    const std::string log = LogSince(s, mark);
    EXPECT_TRUE(Has(log, "bulk read button status")) << log;
    EXPECT_TRUE(Has(log, "pButtonStatus->ButtonIndex[0]: c"));
    EXPECT_TRUE(Has(log, "pButtonStatus->FuncNum: 1a"));
    EXPECT_TRUE(Has(log, "pButtonIndex->ButtonIndex[0]: c"));
    EXPECT_TRUE(Has(log, "pButtonIndex->FuncNum: 1a"));
}

TEST(EarlierButton, TheInterruptReadLogsNoRecordLines) {
    Session s(Link::Net, Rm120());
    ASSERT_EQ(s.opened, 0);
    s.served.server()->WithScanner([](Scanner& sc) {
        sc.PushButton({1, 12, 0, 0, 0, 0, 0x1A, 0});
        return 0;
    });
    const size_t mark = s.served.DriverLogText().size();
    READBUTTONINDEX_VER200* b = nullptr;
    ASSERT_EQ(OvrReadPushButton(kApp, &s.handle, &b), 0);
    EXPECT_EQ(+b->Version, 200);
    EXPECT_EQ(+b->Size, 20);
    OvrMemFree(kApp, b);
    const std::string log = LogSince(s, mark);
    EXPECT_TRUE(Has(log, "interrupt read button status")) << log;
    EXPECT_FALSE(Has(log, "pButtonIndex->"));
}

TEST(EarlierCalibration, EveryPollTakesAndEndsTheBracketAndNothingCounts) {
    Profile p = Rm120();
    p.calibrationBusyWord = 0x01000000;  // byte 4
    Session s(Link::Net, p);
    ASSERT_EQ(s.opened, 0);
    DWORD count = 0;
    ASSERT_EQ(OvrResetCalibrationData(kApp, &s.handle, &count), 0);
    ASSERT_EQ(count, 3u);
    /* The start goes with the first poll only; four polls after a count of
     * three all reach the scanner, and each ends its bracket. */
    const char* states[] = {"Calibration -- busy...", "Calibration -- finish", "Calibration -- finish",
                            "Calibration -- finish"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const size_t log = s.served.DriverLogText().size();
        const size_t mark = s.Mark();
        ASSERT_EQ(OvrDoCalibrationData(kApp, &s.handle), 0);
        const std::vector<uint16_t> sent = i == 0 ? std::vector<uint16_t>{0x60, 0x6D} : std::vector<uint16_t>{0x6D};
        EXPECT_EQ(CodesSince(s, mark), sent);
        const std::string text = LogSince(s, log);
        EXPECT_TRUE(Has(text, states[i])) << text;
        EXPECT_TRUE(Has(text, "=>IoObject::IoLockEnd()"));
    }
}

TEST(EarlierCalibration, OnlyByteFourOfTheAnswerSaysBusy) {
    Profile p = Rm120();
    p.calibrationBusyWord = 1;  // byte 7 set, byte 4 clear
    Session s(Link::Net, p);
    ASSERT_EQ(s.opened, 0);
    DWORD count = 0;
    ASSERT_EQ(OvrResetCalibrationData(kApp, &s.handle, &count), 0);
    const size_t log = s.served.DriverLogText().size();
    ASSERT_EQ(OvrDoCalibrationData(kApp, &s.handle), 0);
    const std::string text = LogSince(s, log);
    EXPECT_TRUE(Has(text, "Calibration -- finish")) << text;
    EXPECT_FALSE(Has(text, "Calibration -- busy..."));
}

TEST(EarlierCalibration, AFailedPollSendsTheStartAgainNextTime) {
    Session s(Link::Net, Rm120());
    ASSERT_EQ(s.opened, 0);
    DWORD count = 0;
    ASSERT_EQ(OvrResetCalibrationData(kApp, &s.handle, &count), 0);
    ASSERT_EQ(OvrDoCalibrationData(kApp, &s.handle), 0);
    s.served.server()->WithScanner([](Scanner& sc) {
        sc.AddFault(vexo_emu::ParseFault("check:3,44,00@op=A8/006D,k=1"));
        return 0;
    });
    EXPECT_EQ(OvrDoCalibrationData(kApp, &s.handle), -2020);
    const size_t mark = s.Mark();
    ASSERT_EQ(OvrDoCalibrationData(kApp, &s.handle), 0);
    EXPECT_EQ(CodesSince(s, mark), (std::vector<uint16_t>{0x60, 0x6D}));
}
