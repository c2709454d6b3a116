/* The extended device operations through the shared library and the real USB
 * transport: the exact command blocks and data, the skipped commands and the
 * calibration poll. */
#include <gtest/gtest.h>

#include "Faults.h"
#include "LldApiRun.h"
#include "NvmTestSupport.h"

using namespace ovrlld_test;

// Each test hands RunApi a list of steps and then checks two records: the replies, picked by step
// name and occurrence counted from 0, and the commands the emulator logged, picked by opcode and
// data type code. A reply holds the step name, the return value, the two values of the status pair
// and then any data in hex.
TEST(ExtendOverUsb, LampPowerAndLearningCommands) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"lampon", "light", "lampdim", "lampoff", "light", "savetime", "300",
                                     "offtime", "600", "learnsend", "0102030405", "learnread", "5", "date"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("light", 0), W({"light", "1", "0", "0", "01"}));
    EXPECT_EQ(run.Step("light", 1), W({"light", "1", "0", "0", "00"}));
    EXPECT_EQ(run.Step("savetime"), W({"savetime", "1", "0", "0"}));
    EXPECT_EQ(run.Step("learnread"), W({"learnread", "1", "0", "0", "0102030405"}));
    EXPECT_EQ(run.Step("date"), W({"date", "1", "0", "0"})) << "skipped without the clock feature";

    const auto lamp = Commands(scanner, 0x2A, 0xA0);
    ASSERT_EQ(lamp.size(), 3u);
    EXPECT_EQ(lamp[0].block, "2A00A000000000000100");
    // The sends carry 01 for lampon, 05 for lampdim and 00 for lampoff, in call order; the light
    // steps are reads.
    EXPECT_EQ(lamp[0].out + lamp[1].out + lamp[2].out, "010500");
    EXPECT_EQ(Commands(scanner, 0x28, 0xA0).at(0).block, "2800A0000A0D00000100");
    const auto save = Commands(scanner, 0x2A, 0xA2);
    ASSERT_EQ(save.size(), 1u);
    EXPECT_EQ(save[0].block, "2A00A200000000000200");
    // 300 is 0x012C and goes out high byte first, as does 600 as 0258 below.
    EXPECT_EQ(save[0].out, "012C");
    EXPECT_EQ(Commands(scanner, 0x2A, 0xA9).at(0).out, "0258");
    EXPECT_EQ(Commands(scanner, 0x2A, 0xAA).at(0).block, "2A00AA00000000000500");
    EXPECT_TRUE(Commands(scanner, 0x2A, 0xA8).empty());
}

TEST(ExtendOverUsb, FailuresReportThroughThePair) {
    vexo_emu::Scanner scanner(Rm140Profile());
    scanner.AddFault(vexo_emu::ParseFault("check:5,26,00@op=2A/A0"));
    scanner.AddFault(vexo_emu::ParseFault("check:5,26,00@op=2A/A2"));
    ClientRun run = RunApi(scanner, {"lampon", "savetime", "5", "lampoff"});
    ASSERT_EQ(run.status, 0) << run.Text();
    const auto lamp = run.Step("lampon");
    ASSERT_EQ(lamp.size(), 4u);
    EXPECT_EQ(lamp[1], "1") << "the lamp exports always succeed";
    EXPECT_NE(lamp[3], "0");
    // Both commands meet the same fault, so savetime must report the pair that lampon left; only
    // its return value differs, 0 instead of 1.
    EXPECT_EQ(run.Step("savetime"), W({"savetime", "0", lamp[2].c_str(), lamp[3].c_str()}));
}

TEST(ExtendOverUsb, CalibrationIsPolledUntilTheDeviceIsDone) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"resetcal", "docal", "last", "last", "last", "docal", "calexist"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("resetcal"), W({"resetcal", "1", "0", "0", "1"}));
    EXPECT_EQ(run.Step("docal", 0), W({"docal", "0", "254", "3011"}));
    /* Two busy answers after the start, then done. */
    EXPECT_EQ(run.Step("last", 0), W({"last", "1", "254", "3011", "-2002"}));
    EXPECT_EQ(run.Step("last", 1), W({"last", "1", "254", "3011", "-2002"}));
    EXPECT_EQ(run.Step("last", 2), W({"last", "1", "0", "0", "0"}));
    // By now the calibration is done, so this call returns 1 without starting another; the count
    // of 2A/60 commands below proves it.
    EXPECT_EQ(run.Step("docal", 1), W({"docal", "1", "0", "0"}));
    EXPECT_EQ(run.Step("calexist"), W({"calexist", "1", "0", "0", "01"}));
    const auto start = Commands(scanner, 0x2A, 0x60);
    ASSERT_EQ(start.size(), 1u) << "the start command is sent once";
    EXPECT_EQ(start[0].out, "00000000");
    // Two busy answers and the final one make three polls, so nothing polls again after
    // completion.
    EXPECT_EQ(Commands(scanner, 0x28, 0x6D).size(), 3u);
    EXPECT_EQ(Commands(scanner, 0x28, 0xAD).at(0).block, "2800AD000A0D00004000");
}

TEST(ExtendOverUsb, ScanToTestIsSkippedWithoutTheFeature) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"scantest", "scantestdata", "4", "powersave", "7"});
    ASSERT_EQ(run.status, 0) << run.Text();
    // 72 hex digits are 36 bytes still holding their 0xEE fill: a skipped command returns 1 but
    // leaves the target unwritten.
    EXPECT_EQ(run.Step("scantest"), W({"scantest", "1", "0", "0", std::string(72, 'E').c_str()}));
    EXPECT_EQ(run.Step("scantestdata"), W({"scantestdata", "1", "0", "0", "EEEEEEEE"}));
    EXPECT_TRUE(Commands(scanner, 0x28, 0xA8).empty());
    EXPECT_TRUE(Commands(scanner, 0x28, 0xA9).empty());
    EXPECT_EQ(run.Step("powersave"), W({"powersave", "1", "0", "0"}));
    // Powersave uses the same data type A2 as savetime above, with 7 as a 16-bit value.
    EXPECT_EQ(Commands(scanner, 0x2A, 0xA2).at(0).out, "0007");
}
