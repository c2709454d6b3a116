/* The legacy device services through the shared library and the real USB
 * transport: buttons, LED, scan profile information and network values. */
#include <gtest/gtest.h>

#include "Faults.h"
#include "LldApiRun.h"
#include "NvmTestSupport.h"

using namespace ovrlld_test;

TEST(DeviceServicesOverUsb, ButtonsAndLed) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"button", "push", "led", "7", "readled"});
    ASSERT_EQ(run.status, 0) << run.Text();
    /* Inquiry byte 50 has buttons, byte 92 two of them. */
    EXPECT_EQ(run.Step("button"), W({"button", "1", "0", "0", "030000000200000000000000000000000000000000000000"}));
    EXPECT_EQ(run.Step("push"), W({"push", "1", "0", "0", "00000000000000000000000000000000"}));
    EXPECT_EQ(run.Step("readled"), W({"readled", "1", "0", "0", "7"}));
    EXPECT_EQ(Commands(scanner, 0x2A, 0xA4).at(0).out, "0700000000000000");
    EXPECT_EQ(Commands(scanner, 0x28, 0xA1).at(0).block, "2800A1000A0D00001000");
}

TEST(DeviceServicesOverUsb, NetworkValuesAreConvertedByType) {
    vexo_emu::Scanner scanner(Rm140Profile());
    /* Type 6: one 32-bit value; type 3: bytes. */
    ClientRun run = RunApi(scanner, {"netwrite", "6", "0100000005", "netread", "6", "5", "netwrite", "3", "01020304",
                                     "profileinfo"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("netwrite", 0), W({"netwrite", "1", "0", "0", "0000000105"})) << "left in device order";
    EXPECT_EQ(run.Step("netread"), W({"netread", "1", "0", "0", "0100000005"}));
    const auto sends = Commands(scanner, 0x2A, 0xA7);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].block, "2A00A700000600000500");
    EXPECT_EQ(sends[0].out, "0000000105");
    EXPECT_EQ(sends[1].out, "01020304");
    EXPECT_EQ(run.Step("profileinfo"), W({"profileinfo", "1", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(Commands(scanner, 0x28, 0xA6).at(0).block, "2800A600000000000C00");
}

TEST(DeviceServicesOverUsb, DeviceFailureCopiesThePair) {
    vexo_emu::Scanner scanner(Rm140Profile());
    scanner.AddFault(vexo_emu::ParseFault("vanish@op=2A/A4"));
    ClientRun run = RunApi(scanner, {"led", "3"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("led"), W({"led", "0", "250", "2023"}));
}
