/* The command functions on every transport: the bytes of each command
 * package on the wire (with the command base 0 and 0x30), the results and
 * the reply fields, the argument checks and the search score. */
#include <gtest/gtest.h>

#include <random>

#include "FingerRig.h"

using namespace finger_test;

namespace {

constexpr unsigned kBroadcast = 0xFFFFFFFF;

/* One step of the client, the content of the command package it must send
 * (empty: none), and its output line. */
struct Step {
    std::vector<std::string> step;
    Bytes content;
    std::string line;
};

std::string Joined(const Line& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

std::string RandomHex(uint32_t seed) {
    std::mt19937 rng(seed);
    const uint32_t r = rng();
    char b[16];
    std::snprintf(b, sizeof b, "%08X", r);
    return b;
}

const std::string kNote(64, 'A');  // 32 bytes of 0xAA

/* A session over the whole command table against a module with finger 7
 * on the sensor. */
std::vector<Step> Session() {
    return {
        {{"getimage"}, {0x01}, "getimage 0"},
        {{"genchar", "1"}, {0x02, 0x01}, "genchar 0"},
        {{"genchar", "2"}, {0x02, 0x02}, "genchar 0"},
        {{"match"}, {0x03}, "match 0 136"},
        {{"regmodule"}, {0x05}, "regmodule 0"},
        {{"store", "1", "261"}, {0x06, 0x01, 0x01, 0x05}, "store 0"},
        {{"load", "3", "261"}, {0x07, 0x03, 0x01, 0x05}, "load 0"},
        {{"search", "3", "256", "44"}, {0x04, 0x03, 0x01, 0x00, 0x00, 0x2C}, "search 0 261 88"},
        {{"hsearch", "1", "2", "300"}, {0x1B, 0x01, 0x00, 0x02, 0x01, 0x2C}, "hsearch 0 261 -1"},
        {{"templatenum"}, {0x1D}, "templatenum 0 1"},
        {{"readindex", "1"}, {0x1F, 0x01}, "readindex 0 20" + std::string(62, '0')},
        {{"delchar", "261", "1"}, {0x0C, 0x01, 0x05, 0x00, 0x01}, "delchar 0"},
        {{"load", "1", "261"}, {0x07, 0x01, 0x01, 0x05}, "load 12"},
        {{"enroll"}, {0x10}, "enroll 0 0"},
        {{"identify"}, {0x11}, "identify 0 0"},
        {{"empty"}, {0x0D}, "empty 0"},
        {{"identify"}, {0x11}, "identify 9 0"},
        {{"writereg", "5", "4"}, {0x0E, 0x05, 0x04}, "writereg 0"},
        {{"seclevel", "6"}, {0x0E, 0x05, 0x06}, "seclevel 27"},
        {{"setbaud", "12"}, {0x0E, 0x04, 0x0C}, "setbaud 0"},
        {{"writereg", "9", "1"}, {0x0E, 0x09, 0x01}, "writereg 26"},
        {{"readpar"}, {0x0F}, "readpar 0 00000009012C0004FFFFFFFF0002000C"},
        {{"setpwd", "01020304"}, {0x12, 0x01, 0x02, 0x03, 0x04}, "setpwd 0"},
        {{"vfypwd", "01020305"}, {0x13, 0x01, 0x02, 0x03, 0x05}, "vfypwd 19"},
        {{"vfypwd", "01020304"}, {0x13, 0x01, 0x02, 0x03, 0x04}, "vfypwd 0"},
        {{"random"}, {0x14}, "random 0 " + RandomHex(1)},
        {{"writeinfo", "3", kNote}, [] {
             Bytes c = {0x18, 0x03};
             c.insert(c.end(), 32, 0xAA);
             return c;
         }(), "writeinfo 0"},
        {{"readinfo", "3"}, {0x19, 0x03}, "readinfo 0 " + kNote},
        {{"readinfo", "16"}, {0x19, 0x10}, "readinfo 28 " + std::string(64, '0')},
        {{"userdefine", "9", "8"}, {0x1E, 0x09, 0x08}, "userdefine 0"},
        {{"readindex", "0"}, {0x1F, 0x00}, "readindex 0 " + std::string(64, '0')},
    };
}

class CommandTable : public ::testing::TestWithParam<Transport> {};

TEST_P(CommandTable, EveryCommandSendsItsBytesAndReturnsItsCode) {
    ModuleOptions o;
    o.fingers = {7};
    Rig rig(GetParam(), o);
    const std::vector<Step> session = Session();
    std::vector<std::string> steps;
    for (const Step& s : session) steps.insert(steps.end(), s.step.begin(), s.step.end());
    const std::vector<Line> lines = rig.Run(steps);
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), session.size());
    const std::vector<std::string> sent = CommandsReceived(rig.module());
    ASSERT_EQ(sent.size(), session.size());
    for (size_t i = 0; i < session.size(); ++i) {
        EXPECT_EQ(Joined(lines[i]), session[i].line) << Joined(session[i].step);
        EXPECT_EQ(sent[i], WireHex(kBroadcast, 1, session[i].content)) << Joined(session[i].step);
    }
}

TEST_P(CommandTable, OpensAndClosesTheModule) {
    Rig rig(GetParam());
    std::vector<std::string> steps = rig.OpenSteps();
    steps.insert(steps.end(), {"templatenum", "close", "close", "templatenum"});
    const std::vector<Line> lines = rig.Run(steps, false);
    ASSERT_EQ(rig.status(), 0);
    const bool serial = GetParam().channel == Channel::Serial;
    const size_t open = serial ? 0 : 1;
    ASSERT_EQ(lines.size(), open + 5);
    EXPECT_EQ(Joined(lines[open]), "open 0");
    EXPECT_EQ(Joined(lines[open + 1]), "templatenum 0 0");
    EXPECT_EQ(Joined(lines[open + 2]), "close 1");
    /* A second close: USB had nothing open any more. */
    EXPECT_EQ(Joined(lines[open + 3]), GetParam().channel == Channel::Usb ? "close 0" : "close 1");
    /* A command on a closed module fails at the send. */
    EXPECT_EQ(Joined(lines[open + 4]), "templatenum -1 -1");
}

/* A USB or mass-storage open first closes the device open before: the
 * second open holds no more descriptors than the first, the module still
 * answers, and the close gives back all that the opens took. */
TEST(Reopen, ClosesTheDeviceOpenBefore) {
    for (const Transport& t : {Transport{Channel::Usb, 1}, Transport{Channel::UDisk, 1}}) {
        SCOPED_TRACE(t.name());
        Rig rig(t);
        const std::vector<std::string> open = rig.OpenSteps();
        std::vector<std::string> steps = {"fds"};
        steps.insert(steps.end(), open.begin(), open.end());
        steps.push_back("fds");
        steps.insert(steps.end(), open.begin(), open.end());
        steps.insert(steps.end(), {"fds", "templatenum", "close", "fds"});
        const std::vector<Line> lines = rig.Run(steps, false);
        ASSERT_EQ(rig.status(), 0);
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(Joined(lines[2]), "open 0");
        EXPECT_EQ(Joined(lines[5]), "open 0");
        const int closed = std::stoi(lines[0][1]), once = std::stoi(lines[3][1]);
        EXPECT_GT(once, closed);
        EXPECT_EQ(std::stoi(lines[6][1]), once);
        EXPECT_EQ(Joined(lines[7]), "templatenum 0 0");
        EXPECT_EQ(Joined(lines[8]), "close 1");
        EXPECT_EQ(std::stoi(lines[9][1]), closed);
    }
}

TEST_P(CommandTable, ModeThirtyAddsThe0x30Base) {
    ModuleOptions o;
    o.fingers = {3};
    Rig rig(GetParam(), o);
    const std::vector<Line> lines = rig.Run({"mode", "1", "getimage", "genchar", "1", "search", "1", "0", "5",
                                             "readindex", "0", "mode", "2", "getimage"});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(Joined(lines[1]), "getimage 0");
    EXPECT_EQ(Joined(lines[3]), "search 9 0 0");
    EXPECT_EQ(Joined(lines[6]), "getimage 0");
    const std::vector<std::string> sent = CommandsReceived(rig.module());
    const std::vector<std::string> expected = {
        WireHex(kBroadcast, 1, {0x31}), WireHex(kBroadcast, 1, {0x32, 0x01}),
        WireHex(kBroadcast, 1, {0x34, 0x01, 0x00, 0x00, 0x00, 0x05}), WireHex(kBroadcast, 1, {0x4F, 0x00}),
        WireHex(kBroadcast, 1, {0x01})};
    EXPECT_EQ(sent, expected);
}

TEST_P(CommandTable, TheChipAddressGoesIntoEveryPackageAndCanBeChanged) {
    ModuleOptions o;
    o.address = 0x00000001;
    Rig rig(GetParam(), o);
    const std::vector<Line> lines =
        rig.Run({"addr", "00000001", "getimage", "setaddr", "A1B2C3D4", "getimage", "addr", "A1B2C3D4", "getimage"});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(Joined(lines[1]), "getimage 0");
    EXPECT_EQ(Joined(lines[2]), "setaddr 0");
    /* The module no longer answers the old address. */
    EXPECT_EQ(Joined(lines[3]), "getimage -2");
    EXPECT_EQ(Joined(lines[5]), "getimage 0");
    const std::vector<std::string> sent = CommandsReceived(rig.module());
    ASSERT_EQ(sent.size(), 4u);
    /* The worked example: a one-byte command package for chip address 1. */
    EXPECT_EQ(sent[0], "EF0100000001010003010005");
    EXPECT_EQ(sent[1], WireHex(1, 1, {0x15, 0xA1, 0xB2, 0xC3, 0xD4}));
    EXPECT_EQ(sent[3], WireHex(0xA1B2C3D4, 1, {0x01}));
    EXPECT_EQ(rig.module().address(), 0xA1B2C3D4u);
}

TEST_P(CommandTable, BadArgumentsReturnMinusFourWithoutAPackage) {
    Rig rig(GetParam());
    const std::vector<Line> lines = rig.Run({"search", "0", "0", "1", "search", "4", "0", "1", "search", "1", "-1",
                                             "1", "search", "1", "0", "-1", "hsearch", "4", "0", "1", "store", "0",
                                             "1", "load", "1", "-1", "delchar", "-1", "1", "delchar", "0", "0",
                                             "search", "1", "0", "0"});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 10u);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(lines[i][1], "-4") << Joined(lines[i]);
    /* Only the search of count 0 went out; the module finds nothing. */
    EXPECT_EQ(Joined(lines[9]), "search 9 0 0");
    EXPECT_EQ(CommandsReceived(rig.module()),
              std::vector<std::string>{WireHex(kBroadcast, 1, {0x04, 0x01, 0x00, 0x00, 0x00, 0x00})});
}

TEST_P(CommandTable, ThePackageSizeFollowsTheModuleOnlyWhenItConfirms) {
    ModuleOptions o;
    o.fingers = {5};
    Rig rig(GetParam(), o);
    /* Register 6 takes 0..3; the module refuses 7, and a refused size leaves
     * the local one as it was: the feature download below still goes in
     * packages of 32 bytes on the serial port. */
    const std::string feature = rig.file("f.bin");
    WriteBytes(feature, Bytes(100, 0x42));
    const std::vector<Line> lines = rig.Run({"packetsize", "0", "packetsize", "7", "downchar", "1", feature});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Joined(lines[0]), "packetsize 0");
    EXPECT_EQ(Joined(lines[1]), "packetsize 27");
    EXPECT_EQ(rig.module().Register(6), 0);
    if (GetParam().channel == Channel::Serial) {
        const std::vector<std::string> received = LogLines(rig.module(), "> ");
        /* 100 bytes at 32: three DATA packages and an ENDDATA package of 4. */
        ASSERT_EQ(received.size(), 7u);
        EXPECT_EQ(received[4].substr(2), WireHex(kBroadcast, 2, Bytes(32, 0x42)));
        EXPECT_EQ(received[6].substr(2), WireHex(kBroadcast, 8, Bytes(4, 0x42)));
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, CommandTable, ::testing::ValuesIn(AllTransports()),
                         [](const ::testing::TestParamInfo<Transport>& i) { return i.param.name(); });

/* The search score: the module's score capped at 100, 20 added below 70,
 * and 0 when the module reports a failure. Module score, reported score. */
TEST(SearchScore, FollowsTheModulesScoreWithTheAdjustment) {
    const struct {
        int module, reported;
    } kCases[] = {{0, 20}, {49, 69}, {50, 70}, {69, 89}, {70, 70}, {85, 85}, {100, 100}, {101, 100}, {150, 100}};
    for (const auto& c : kCases) {
        ModuleOptions o;
        o.fingers = {11};
        o.searchScore = c.module;
        Rig rig({Channel::Serial, 1}, o);
        const std::vector<Line> lines =
            rig.Run({"getimage", "genchar", "1", "store", "1", "3", "search", "1", "0", "10", "match"});
        ASSERT_EQ(rig.status(), 0);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(Joined(lines[3]), "search 0 3 " + std::to_string(c.reported)) << c.module;
        /* Match reports the module's own score. */
        EXPECT_EQ(Joined(lines[4]), "match 8 0");
    }
}

TEST(SearchScore, IsZeroWhenTheModuleFindsNothingOrAnswersAFailure) {
    ModuleOptions o;
    o.fingers = {11, 12};
    o.searchScore = 95;
    o.faults = {vexo_finger_emu::ParseFault("code:18@cmd=04#2")};
    Rig rig({Channel::Serial, 1}, o);
    /* Finger 12 is not in the library: 9 and score 0. The second search
     * finds finger 11, but the module answers 0x18 with the score bytes
     * still there: the score reported is 0, the page id is kept. */
    const std::vector<Line> lines = rig.Run({"getimage", "genchar", "1", "store", "1", "8", "getimage", "genchar",
                                             "2", "search", "2", "0", "10", "search", "1", "0", "10"});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(Joined(lines[5]), "search 9 0 0");
    EXPECT_EQ(Joined(lines[6]), "search 24 8 0");
}

}  // namespace
