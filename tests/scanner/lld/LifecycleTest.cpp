/* The driver's start, scanner start, abilities, status queries, NVM exports
 * and device list through the shared library, the real USB transport and the
 * emulated scanner. */
#include <gtest/gtest.h>

#include "LldApiRun.h"
#include "NvmTestSupport.h"
#include "Faults.h"

using namespace ovrlld_test;

namespace {

// The full device name: two USB identifiers and the serial number, which is the same serial the
// NVM steps below report.
const char* kName = "usb:0x0638:0x2C73:RM140EMU0001";

}  // namespace

// A result row holds the step name, the return value, the two status numbers and then the step's
// own values. The init and scanner rows appear without being requested because RunApi performs
// both first unless "-raw" is given.
TEST(LifecycleOverUsb, StartsReadsInquiryAndNvmAndReportsAbilities) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"ability", "abilityex", "name", "8", "name", "300", "term"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("init"), W({"init", "1", "0", "0"}));
    EXPECT_EQ(run.Step("scanner"), W({"scanner", "1", "0", "0"}));
    /* FormalName of the NVM record names the model. */
    EXPECT_EQ(run.Step("ability"), W({"ability", "1", "0", "0", "Rm140", "1.0"}));
    EXPECT_EQ(run.Step("abilityex"), W({"abilityex", "1", "0", "0", "Rm140", "USB", "USB"})) << run.Text();
    // A buffer of 8 takes 7 characters and the terminator. The cut name still counts as a success.
    EXPECT_EQ(run.Step("name", 0), W({"name", "1", "0", "0", "usb:0x0"}));
    EXPECT_EQ(run.Step("name", 1), W({"name", "1", "0", "0", kName}));
    EXPECT_EQ(run.Step("term"), W({"term", "1", "0", "0"}));
    /* Scanner start: inquiry (5 bytes, then 165 of the 166 asked), NVM read. */
    const auto inquiries = Commands(scanner, 0x12);
    ASSERT_EQ(inquiries.size(), 2u);
    EXPECT_EQ(inquiries[0].block, "12000000050000000000");
    EXPECT_EQ(inquiries[1].block, "12000000A50000000000");
    const auto nvm = Commands(scanner, 0x28, 0x69);
    ASSERT_EQ(nvm.size(), 1u);
    EXPECT_EQ(nvm[0].block, "280069000A0D00008000");
    // Two inquiries and one NVM read make up the entire log, so the ability, name and term steps
    // sent no command.
    EXPECT_EQ(scanner.log().size(), 3u) << "abilities of unit 0 come from the kept record";
}

TEST(LifecycleOverUsb, FailuresFillTheStatusPair) {
    // The first fault answers the NVM read (opcode 28, type 69) with a check condition; the second
    // makes the device disappear at the inquiry. The two reach different points of the scanner
    // start and must give different status pairs.
    const struct {
        const char* fault;
        std::vector<std::string> scanner;
    } cases[] = {
        {"check:5,24,00@op=28/69", {"scanner", "0", "123", "2999"}},
        {"vanish@op=12", {"scanner", "0", "250", "2023"}},
    };
    for (const auto& c : cases) {
        vexo_emu::Scanner scanner(Rm140Profile());
        // The fault has to be in place before RunApi, since the commands it targets are sent
        // during the automatic start.
        scanner.AddFault(vexo_emu::ParseFault(c.fault));
        ClientRun run = RunApi(scanner, {"last"});
        ASSERT_EQ(run.status, 0) << run.Text();
        EXPECT_EQ(run.Step("scanner"), c.scanner) << c.fault << "\n" << run.Text();
        // The last column of "last" repeats the detailed code, the second number of the pair.
        EXPECT_EQ(run.Step("last").back(), c.scanner[3]) << c.fault;
    }
}

TEST(LifecycleOverUsb, SelectsDevicesByName) {
    vexo_emu::Scanner scanner(Rm140Profile());
    // "-raw" leaves out the automatic start, so that the first select can come between init and
    // the scanner start.
    ClientRun run = RunApi(scanner, {"-raw", "init", "select", "-", "scanner", "select", kName,
                                     "select", "usb:0x0638:0x2C73:XY99", "select", "-"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("select", 0), W({"select", "1", "0", "0"})) << "before the scanner start: stored";
    EXPECT_EQ(run.Step("scanner"), W({"scanner", "1", "0", "0"}));
    EXPECT_EQ(run.Step("select", 1), W({"select", "1", "0", "0"})) << "the current device: nothing changes";
    EXPECT_EQ(run.Step("select", 2), W({"select", "0", "129", "2019"}));
    // The call returns 1 while the pair still holds 129 and 2019 from the failed select before it.
    // A successful select does not clear the status, so the return value is what tells success.
    EXPECT_EQ(run.Step("select", 3), W({"select", "1", "129", "2019"})) << "the first device is current";
    EXPECT_EQ(Commands(scanner, 0x12).size(), 2u) << "no second scanner start";
}

TEST(LifecycleOverUsb, ListsPresentAndSupportedDevices) {
    vexo_emu::Scanner scanner(Rm140Profile());
    // The first three lists run before init, so listing must not depend on a started driver. The
    // one after the scanner start checks that listing leaves the bound device in place.
    ClientRun run = RunApi(scanner, {"-raw", "list", "0", "list", "1", "list", "2", "init", "scanner", "list", "0",
                                     "name", "300"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("list", 0), W({"list", "1", "0", "0", "1", kName}));
    // List 1 gives the supported model by its two identifiers, without a serial number, while list
    // 0 names the device actually present.
    EXPECT_EQ(run.Step("list", 1), W({"list", "1", "0", "0", "1", "usb:0x0638:0x2C73"}));
    EXPECT_EQ(run.Step("list", 2), W({"list", "1", "0", "0", "0"}));
    EXPECT_EQ(run.Step("list", 3), W({"list", "1", "0", "0", "1", kName}));
    EXPECT_EQ(run.Step("name"), W({"name", "1", "0", "0", kName})) << "the bound device survives the listing";
}

TEST(LifecycleOverUsb, NvmReadAndWrite) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"nvm", "nvmwrite", "77", "nvm"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("nvm", 0), W({"nvm", "1", "0", "0", "RM140EMU0001", "15", "0"}));
    EXPECT_EQ(run.Step("nvmwrite"), W({"nvmwrite", "1", "0", "0"}));
    EXPECT_EQ(run.Step("nvm", 1), W({"nvm", "1", "0", "0", "RM140EMU0001", "15", "77"}));
    const auto writes = Commands(scanner, 0x2A, 0x85);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].block, "2A008500000000008000");
    // 77 is 0x4D, stored as a four-byte value with the high byte first at the start of the
    // 128-byte record.
    EXPECT_EQ(writes[0].out.substr(0, 8), "0000004D");
}

TEST(LifecycleOverUsb, WarmUpPollReadsTheLamp) {
    /* A check condition that reports warming up leaves 2009 pending; the poll
     * asks the lamp: off (0) keeps the code, on (1) clears the pair. */
    vexo_emu::Scanner scanner(Rm140Profile());
    // The check condition hits the send of type A2, the command that savetime issues.
    scanner.AddFault(vexo_emu::ParseFault("check:2,00,00@op=2A/A2"));
    ClientRun run = RunApi(scanner, {"savetime", "10", "last", "lampon", "savetime", "20"});
    ASSERT_EQ(run.status, 0) << run.Text();
    const auto save = run.Step("savetime");
    ASSERT_EQ(save.size(), 4u);
    ASSERT_EQ(save[3], "2009") << run.Text();
    // The middle status number is taken from the savetime row because the test requires just that
    // both rows agree on it; the fixed expectation is 2009.
    EXPECT_EQ(run.Step("last"), W({"last", "1", save[2].c_str(), "2009", "2009"}));
    // One lamp read in the whole run, although lampon and a second savetime follow the poll.
    EXPECT_EQ(Commands(scanner, 0x28, 0xA0).size(), 1u);
}

TEST(LifecycleOverUsb, ResetScannerRunsTheWholeStartAgain) {
    vexo_emu::Scanner scanner(Rm140Profile());
    /* The second NVM read is the one of the restart. */
    scanner.AddFault(vexo_emu::ParseFault("check:5,24,00@op=28/69,k=3"));
    ClientRun run = RunApi(scanner, {"reset", "ability", "reset", "reset"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("reset", 0), W({"reset", "1", "0", "0"}));
    EXPECT_EQ(run.Step("ability"), W({"ability", "1", "0", "0", "Rm140", "1.0"}));
    EXPECT_EQ(run.Step("reset", 1), W({"reset", "0", "123", "2999"})) << "the failing scanner start decides";
    EXPECT_EQ(run.Step("reset", 2), W({"reset", "1", "0", "0"})) << "a new start clears the pair";
    // Four starts ran: the automatic one and three resets. At two inquiries each that makes 8, and
    // the failed start counts too because its inquiries come before the NVM read.
    EXPECT_EQ(Commands(scanner, 0x12).size(), 8u) << "two inquiries per start";
    EXPECT_EQ(Commands(scanner, 0x28, 0x69).size(), 4u);
}

TEST(LifecycleOverUsb, AbilitiesOfOtherUnitsAskTheDevice) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"unitability", "0", "unitability", "1", "unitability", "8", "unitabilityex", "0",
                                     "unitabilityex", "2"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("unitability", 0), W({"unitability", "1", "0", "0", "Rm140", "1.0"}));
    /* The emulated scanner has no unit 1: its check condition is an unknown error. */
    EXPECT_EQ(run.Step("unitability", 1), W({"unitability", "0", "123", "2999", "-", "-"})) << run.Text();
    // Unit 8 is refused as a bad argument with 2005, before any command is sent.
    EXPECT_EQ(run.Step("unitability", 2), W({"unitability", "0", "151", "2005", "-", "-"}));
    // The 151 and 2005 are left from the refused unit 8; this successful call does not reset them.
    EXPECT_EQ(run.Step("unitabilityex", 0), W({"unitabilityex", "1", "151", "2005", "Rm140", "0", "2"}));
    EXPECT_EQ(run.Step("unitabilityex", 1), W({"unitabilityex", "0", "123", "2999", "-", "0", "0"}));
    const auto inquiries = Commands(scanner, 0x12);
    // Two of the four belong to the scanner start. Units 1 and 2 add one each, since the refusal
    // comes at the 5-byte head and no second request follows.
    ASSERT_EQ(inquiries.size(), 4u) << "units 1 and 2 are asked, unit 0 and 8 are not";
    EXPECT_EQ(inquiries[2].block, "12200000050000000000");
    EXPECT_EQ(inquiries[3].block, "12400000050000000000");
}

TEST(LifecycleOverUsb, UltrasonicSensorsAreCountedAtTheScannerStart) {
    // Bit 0x01 of byte 128 decides whether the count in byte 147 is used. With 0x08 the 3 is
    // ignored and 0 is reported; with 0x09 a count of 0 is raised to 1 and 3 stays 3.
    const struct {
        uint8_t flags128, count147;
        const char* sensors;
    } cases[] = {
        {0x08, 3, "0"},  // no ultrasonic sensors: the count is not read
        {0x09, 0, "1"},  // sensors present, count 0: at least one
        {0x09, 3, "3"},
    };
    for (const auto& c : cases) {
        // The profile is patched before the scanner is built, because the driver works out the
        // sensor count during its start.
        vexo_emu::ModelProfile profile = Rm140Profile();
        profile.inquiry[128] = c.flags128;
        profile.inquiry[147] = c.count147;
        profile.inquiry[133] |= 0x04;  // with concern-area records
        vexo_emu::Scanner scanner(profile);
        ClientRun run = RunApi(scanner, {"unitabilityex", "0", "term"});
        ASSERT_EQ(run.status, 0) << run.Text();
        EXPECT_EQ(run.Step("unitabilityex"), W({"unitabilityex", "1", "0", "0", "Rm140", c.sensors, "2"}))
            << int(c.flags128) << " " << int(c.count147);
        EXPECT_EQ(run.Step("term"), W({"term", "1", "0", "0"}));
    }
}

TEST(LifecycleOverUsb, NvmExportsWorkOnTheSelectedDevice) {
    vexo_emu::Scanner scanner(Rm140Profile());
    // A copy from before the run; the steps below change the device's record, so it could not be
    // compared afterwards.
    const auto before = scanner.nvm();
    // The order matters: each step works on the record the earlier ones left, and the status pair
    // carries over too. The failed nvmcheck leaves 123 and 2999 until the refused edge replaces
    // them with 151 and 2005, which the later successful steps still show.
    ClientRun run = RunApi(scanner, {"nvmtest", "nvmcheck", "RM140EMU0001", "nvmcheck", "RM140EMU0002", "nvmset", "10",
                                     "1E00", "edge", "2", "nvm", "quellread", "quellwrite", "nvminit", "RM140EMU0009",
                                     "nvm", "nvmcheck", "RM140EMU0009"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("nvmtest"), W({"nvmtest", "1", "0", "0"}));
    EXPECT_EQ(run.Step("nvmcheck", 0), W({"nvmcheck", "1", "0", "0"}));
    EXPECT_EQ(run.Step("nvmcheck", 1), W({"nvmcheck", "0", "123", "2999"}));
    EXPECT_EQ(run.Step("nvmset"), W({"nvmset", "1", "123", "2999"}));
    EXPECT_EQ(run.Step("edge"), W({"edge", "0", "151", "2005"})) << "scan method 2 has no edge values";
    EXPECT_EQ(run.Step("nvm"), W({"nvm", "1", "151", "2005", "RM140EMU0001", "30", "0"}));
    /* This model keeps no brand record: nothing is read or sent. */
    EXPECT_EQ(run.Step("quellread"), W({"quellread", "1", "151", "2005", std::string(352, 'E').c_str()}));
    EXPECT_EQ(run.Step("quellwrite"), W({"quellwrite", "1", "151", "2005"}));
    /* A fresh record for a new unit. */
    EXPECT_EQ(run.Step("nvminit"), W({"nvminit", "1", "151", "2005"}));
    // The new record carries the serial given to nvminit, and its 30 from nvmset is back to 15.
    EXPECT_EQ(run.Step("nvm", 1), W({"nvm", "1", "151", "2005", "RM140EMU0009", "15", "0"}));
    EXPECT_EQ(run.Step("nvmcheck", 2), W({"nvmcheck", "1", "151", "2005"}));
    /* The test pattern and the saved record with the test qualifier, then the value's own. */
    const auto writes = Commands(scanner, 0x2A, 0x85);
    // Two writes come from nvmtest, one from nvmset and one from nvminit. The refused edge and
    // quellwrite add none.
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(Blocks({writes[0], writes[1], writes[2]}),
              (std::vector<std::string>{"2A008500001400008000", "2A008500001400008000", "2A008500001200008000"}));
    EXPECT_EQ(writes[1].out, Hex(before.data(), before.size())) << "the saved record is written back";
    // Positions count hex digits, so 140 is byte 70 of the record. The value given as 1E 00 is
    // sent as 00 1E, which is the 30 that the nvm step reads back.
    EXPECT_EQ(writes[2].out.substr(140, 4), "001E") << "the power-saving time in device order";
}
