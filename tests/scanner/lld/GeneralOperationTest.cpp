/* Tagged reads and sends through the shared library and the real USB
 * transport: generic tags with their byte order, driver-held answers, the
 * indexed records and the failure reports. */
#include <gtest/gtest.h>

#include "Faults.h"
#include "LldApiRun.h"
#include "NvmTestSupport.h"

using namespace ovrlld_test;

TEST(GeneralOperationOverUsb, GenericTagsConvertEachElement) {
    vexo_emu::Scanner scanner(Rm140Profile());
    /* Three 32-bit values sent and read back under tag 300 (0x12C). */
    ClientRun run = RunApi(scanner, {"gsend", "300", "4", "010000000200000003000000", "gread", "300", "4", "3",
                                     "gread", "300", "3", "2"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("gsend"), W({"gsend", "1", "0", "0"}));
    const auto sends = Commands(scanner, 0x2A, 0xD2);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].block, "2A00D200012C00000C00");
    EXPECT_EQ(sends[0].out, "000000010000000200000003");
    EXPECT_EQ(run.Step("gread", 0)[4].substr(0, 24), "010000000200000003000000");
    EXPECT_EQ(run.Step("gread", 0)[4].substr(24), std::string(40, 'E'))
        << "the target beyond the data size is untouched";
    EXPECT_EQ(run.Step("gread", 1)[4].substr(0, 8), "00000100") << "16-bit elements swap within their own bytes";
    EXPECT_EQ(Commands(scanner, 0x28, 0xD2).at(0).block, "2800D200012C00000C00");
}

TEST(GeneralOperationOverUsb, DriverHeldAnswers) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"gread", "10", "2", "16", "gread", "0x4004", "2", "200", "gread", "14", "2", "1",
                                     "gop", "3"});
    ASSERT_EQ(run.status, 0) << run.Text();
    /* "Rm140" and its terminator, the rest zero. */
    EXPECT_EQ(run.Step("gread", 0)[4].substr(0, 32), "526D3134300000000000000000000000");
    const std::string values = run.Step("gread", 1)[4];
    EXPECT_EQ(values.substr(0, 8), "01020300");
    EXPECT_EQ(values.substr(324, 76), std::string(76, '0')) << "162 values, the rest of the 200 bytes zero";
    EXPECT_EQ(values.substr(322, 2), "FA");
    EXPECT_EQ(run.Step("gop"), W({"gop", "0", "0", "0"}));
    EXPECT_EQ(Commands(scanner, 0x28).size(), 1u) << "only the NVM read of the scanner start";
}

TEST(GeneralOperationOverUsb, IndexedRecordsAreCheckedAndSentOneByOne) {
    vexo_emu::Scanner scanner(Rm140Profile());
    /* 66 bytes: records 1 and 2 of value 0x1234 / 0x0005 and three bytes each. */
    const std::string good = "42000000" "01" "3412" "AABBCC" + std::string(54, '0') + "02" "0500" "010203" +
                             std::string(54, '0');
    const std::string badIndex = "42000000" "02" + std::string(64, '0') + "01" + std::string(64, '0');
    ClientRun run = RunApi(scanner, {"gsend", "0x4012", "2", good, "gsend", "0x4012", "2", badIndex, "gread", "39",
                                     "2", "70"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("gsend", 0), W({"gsend", "1", "0", "0"}));
    EXPECT_EQ(run.Step("gsend", 1), W({"gsend", "0", "151", "2005"}));
    const auto sends = Commands(scanner, 0x2A, 0xB3);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].block, "2A00B300000000002000");
    EXPECT_EQ(sends[1].block, "2A00B300000100002000");
    EXPECT_EQ(sends[0].out.substr(0, 10), "1234AABBCC");
    EXPECT_EQ(run.Step("gread")[4].substr(0, 140), good.substr(0, 140)) << "read back as sent";
}

TEST(GeneralOperationOverUsb, FailedReadAnswersZeroButSetsThePair) {
    vexo_emu::Scanner scanner(Rm140Profile());
    scanner.AddFault(vexo_emu::ParseFault("check:5,26,00@op=28/D2"));
    scanner.AddFault(vexo_emu::ParseFault("check:5,26,00@op=2A/D2"));
    ClientRun run = RunApi(scanner, {"gread", "300", "4", "1", "gsend", "300", "4", "01000000"});
    ASSERT_EQ(run.status, 0) << run.Text();
    const auto read = run.Step("gread");
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[1], "1");
    EXPECT_NE(read[3], "0") << "a failed read differs from a real zero";
    EXPECT_EQ(read[4].substr(0, 8), "00000000");
    EXPECT_EQ(run.Step("gsend"), W({"gsend", "0", read[2].c_str(), read[3].c_str()}));
}
