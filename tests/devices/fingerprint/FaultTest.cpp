/* Bad replies: wrong sums are refused on every transport and a reply from
 * another chip address is taken, time-outs end in bounded time with the
 * library's codes, the serial data phases keep their limits, and the
 * mass-storage status blocks are checked as each direction requires. */
#include <gtest/gtest.h>

#include <chrono>

#include "FingerRig.h"

using namespace finger_test;
using vexo_finger_emu::ParseFault;

namespace {

using Clock = std::chrono::steady_clock;

std::string Joined(const Line& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

ModuleOptions WithFaults(const std::vector<std::string>& faults) {
    ModuleOptions o;
    o.fingers = {61};
    for (const std::string& f : faults) o.faults.push_back(ParseFault(f));
    return o;
}

class ReplyFaults : public ::testing::TestWithParam<Transport> {};

/* Each fault spoils the reply to the first command; the second command of
 * the session must then work again. */
TEST_P(ReplyFaults, ASpoiltReplyIsRefusedAndTheNextOneTaken) {
    const struct {
        const char* fault;
        const char* first;
    } kCases[] = {
        {"bad-sum@1", "templatenum -2 -1"},       // a sum off by one
        {"wrong-address@1", "templatenum 0 0"},   // a reply from another address is taken
        {"cut:5@1", "templatenum -2 -1"},         // bytes stop inside the package
        {"cut:12@1", "templatenum -2 -1"},        // ... in its sum
        {"silence@1", "templatenum -2 -1"},
        {"noise:40@1", "templatenum 0 0"},        // noise before the head is skipped (serial), or
                                                  // makes the transfer no package (USB)
        {"ctrl-stall@1", "templatenum -2 -1"},    // USB: the read is never announced
    };
    for (const auto& c : kCases) {
        const Transport t = GetParam();
        std::string first = c.first;
        if (std::string(c.fault).rfind("noise", 0) == 0 && t.channel != Channel::Serial) first = "templatenum -2 -1";
        if (std::string(c.fault).rfind("ctrl-stall", 0) == 0 && t.channel != Channel::Usb) first = "templatenum 0 0";
        Rig rig(t, WithFaults({c.fault}));
        const auto start = Clock::now();
        const std::vector<Line> lines = rig.Run({"templatenum", "templatenum"});
        const auto took = Clock::now() - start;
        ASSERT_EQ(rig.status(), 0) << c.fault;
        ASSERT_EQ(lines.size(), 2u) << c.fault;
        EXPECT_EQ(Joined(lines[0]), first) << c.fault;
        EXPECT_EQ(Joined(lines[1]), "templatenum 0 0") << c.fault;
        /* The serial wait is the time-out plus at most one 2-second read wait:
         * a guard against waiting for good, with room for a busy machine. */
        EXPECT_LT(took, std::chrono::seconds(60)) << c.fault;
    }
}

TEST(UsbControl, TheAnnouncementIsTriedAHundredTimes) {
    Rig rig({Channel::Usb, 1}, WithFaults({"ctrl-stall@1"}));
    const std::vector<Line> lines = rig.Run({"templatenum"});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Joined(lines[0]), "templatenum -2 -1");
    /* The read of 64 bytes: value 0x0040, 100 attempts, then nothing read. */
    EXPECT_EQ(LogLines(rig.module(), "ctrl 01 0040").size(), 100u);
    EXPECT_TRUE(LogLines(rig.module(), "bulk 81").empty());
}

TEST_P(ReplyFaults, AnErrorCodeIsReturnedAsItComes) {
    Rig rig(GetParam(), WithFaults({"code:1F@1"}));
    const std::vector<Line> lines = rig.Run({"enroll"});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Joined(lines[0]), "enroll 31 0");
}

TEST_P(ReplyFaults, AnImageThatStopsHalfWayFailsAndTheLengthIsSetBeforehandOnUsb) {
    /* Serial: the 100th data package is cut; USB: the raw image is. */
    const bool serial = GetParam().channel == Channel::Serial;
    Rig rig(GetParam(), WithFaults({serial ? "cut:20@cmd=0A/data:100" : "cut:50000@cmd=0A/data:1"}));
    const std::vector<Line> lines = rig.Run({"getimage", "upimage", rig.file("img"), "templatenum"});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 3u);
    const std::string expected = serial ? "upimage -2 -1"
                                 : GetParam().channel == Channel::Usb ? "upimage -3 73728"
                                                                      : "upimage -312 73728";
    EXPECT_EQ(Joined(lines[1]), expected);
    EXPECT_EQ(Joined(lines[2]), "templatenum 0 0");
}

INSTANTIATE_TEST_SUITE_P(Transports, ReplyFaults, ::testing::ValuesIn(EachChannel()),
                         [](const ::testing::TestParamInfo<Transport>& i) { return i.param.name(); });

/* The serial feature upload must end within 100 ticks of its acknowledge,
 * also when all data arrived; the information page likewise. Each package
 * here comes within the per-package time-out (two pauses of 600 ms). */
TEST(SerialDataPhase, UploadsEndAtTheTickLimit) {
    const struct {
        std::vector<std::string> faults;
        const char* step;
        const char* line;
    } kCases[] = {
        {{"delay:400@cmd=08/end"}, "upchar", "upchar 0 512"},
        {{"delay:600@cmd=08/data:2", "delay:600@cmd=08/end"}, "upchar", "upchar -4 -1"},
        {{"delay:400@cmd=16/end"}, "readinfpage", "readinfpage 0 512"},
        {{"delay:600@cmd=16/data:2", "delay:600@cmd=16/end"}, "readinfpage", "readinfpage -2 512"},
        /* The image upload has no overall limit, only the per-package time-out. */
        {{"delay:700@cmd=0A/data:10", "delay:700@cmd=0A/data:20"}, "upimage", "upimage 0 36864"},
    };
    for (const auto& c : kCases) {
        Rig rig({Channel::Serial, 1}, WithFaults(c.faults));
        std::vector<std::string> steps = {"getimage", "genchar", "1", c.step};
        if (std::string(c.step) == "upchar") steps.push_back("1");
        steps.push_back(rig.file("out.bin"));
        const std::vector<Line> lines = rig.Run(steps);
        ASSERT_EQ(rig.status(), 0) << c.line;
        ASSERT_EQ(lines.size(), 3u) << c.line;
        EXPECT_EQ(Joined(lines[2]), c.line);
    }
}

TEST(SerialDataPhase, AnUploadLargerThanTheFeatureIsRefused) {
    /* The module sends its 512-byte feature; the library expects 256. */
    Rig rig({Channel::Serial, 1}, WithFaults({}));
    const std::vector<Line> lines =
        rig.Run({"charlen", "256", "getimage", "genchar", "1", "upchar", "1", rig.file("f")});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Joined(lines[3]), "upchar -2 -1");
}

TEST(SerialDataPhase, ARefusedUploadGivesMinusFive) {
    Rig rig({Channel::Serial, 1});
    /* Buffer 2 holds no feature: the module refuses with 0x0D. */
    const std::vector<Line> lines = rig.Run({"upchar", "2", rig.file("f")});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Joined(lines[0]), "upchar -5 -1");
}

/* A spoilt acknowledge of a bulk command on the serial port is a receive
 * failure: -2, before any data moves. */
TEST(SerialDataPhase, ASpoiltAcknowledgeGivesMinusTwo) {
    const struct {
        std::vector<std::string> steps;
        const char* fault;
        const char* line;
    } kCases[] = {
        {{"upchar", "1"}, "bad-sum@cmd=08", "upchar -2 -1"},
        {{"downchar", "1"}, "bad-sum@cmd=09", "downchar -2"},
        {{"upimage"}, "bad-sum@cmd=0A", "upimage -2 -1"},
        {{"downimage"}, "bad-sum@cmd=0B", "downimage -2"},
        {{"readinfpage"}, "bad-sum@cmd=16", "readinfpage -2 512"},
        {{"burncode", "1"}, "bad-sum@cmd=1A", "burncode -2 intact"},
    };
    for (const auto& c : kCases) {
        Rig rig({Channel::Serial, 1}, WithFaults({c.fault}));
        const std::string file = rig.file("data.bin");
        WriteBytes(file, Bytes(512, 0x10));
        std::vector<std::string> steps = c.steps;
        steps.push_back(file);
        const std::vector<Line> lines = rig.Run(steps);
        ASSERT_EQ(rig.status(), 0) << c.fault;
        ASSERT_EQ(lines.size(), 1u) << c.fault;
        EXPECT_EQ(Joined(lines[0]), c.line) << c.fault;
        EXPECT_EQ(LogLines(rig.module(), "> ").size(), 1u) << c.fault << ": only the command went out";
    }
}

TEST(SerialLine, AModuleThatGoesAwayEndsInTheTimeOut) {
    Rig rig({Channel::Serial, 1}, WithFaults({"hangup@2"}));
    const auto start = Clock::now();
    const std::vector<Line> lines = rig.Run({"templatenum", "templatenum", "templatenum"});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Joined(lines[0]), "templatenum 0 0");
    EXPECT_EQ(Joined(lines[1]), "templatenum -2 -1");
    /* The line is gone: the next command cannot be sent. */
    EXPECT_EQ(Joined(lines[2]), "templatenum -1 -1");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));  // ended, not waiting for good
}

/* Mass storage: a transfer from the module checks the "S" of "USBS", the
 * status and the tag; one to the module also "USB" and a residue equal to
 * the transfer length. The command package of GetImage is 12 bytes. */
TEST(MassStorageStatus, EachDirectionChecksItsFields) {
    const struct {
        std::vector<std::string> steps;
        const char* fault;
        const char* line;
    } kCases[] = {
        {{"getimage"}, "csw-residue:0@1/out", "getimage -1"},
        {{"getimage"}, "csw-residue:12@1/out", "getimage 0"},
        {{"getimage"}, "csw-residue:13@1/out", "getimage -1"},
        {{"getimage"}, "csw-tag@1/out", "getimage -1"},
        {{"getimage"}, "csw-status:1@1/out", "getimage -1"},
        {{"getimage"}, "csw-signature@1/out", "getimage -1"},
        {{"getimage"}, "csw-tag@1/in", "getimage -2"},
        {{"getimage"}, "csw-status:1@1/in", "getimage -2"},
        {{"getimage"}, "csw-signature@1/in", "getimage -2"},
        {{"getimage"}, "csw-residue:12@1/in", "getimage 0"},
        {{"getimage"}, "csw-residue:0@1/in", "getimage 0"},
        {{"upchar", "1"}, "csw-tag@1/in", "upchar -313 512"},
        {{"downchar", "1"}, "csw-residue:0@1/out:2", "downchar -303"},
        {{"upimage"}, "csw-tag@1/in:1", "upimage -33 73728"},
        {{"upimage"}, "csw-tag@1/in:2", "upimage -313 73728"},
        {{"downimage"}, "csw-tag@1/out:2", "downimage -34"},
        {{"downimage"}, "csw-tag@1/out:3", "downimage -303"},
    };
    for (const auto& c : kCases) {
        Rig rig({Channel::UDisk, 4}, WithFaults({c.fault}));
        const std::string file = rig.file("data.bin");
        WriteBytes(file, Bytes(73728, 0x10));
        std::vector<std::string> steps = c.steps;
        if (steps[0] != "getimage") steps.push_back(file);
        const std::vector<Line> lines = rig.Run(steps);
        ASSERT_EQ(rig.status(), 0) << c.fault;
        ASSERT_EQ(lines.size(), 1u) << c.fault;
        EXPECT_EQ(Joined(lines[0]), c.line) << c.fault << " " << steps[0];
    }
}

}  // namespace
