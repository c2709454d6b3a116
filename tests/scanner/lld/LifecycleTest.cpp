/* The driver's start, scanner start, abilities, status queries, NVM exports
 * and device list through the shared library, the real USB transport and the
 * emulated scanner. */
#include <gtest/gtest.h>

#include "LldApiRun.h"
#include "NvmTestSupport.h"
#include "Faults.h"

using namespace ovrlld_test;

namespace {

const char* kName = "usb:0x2E4B:0x2C73:RM140EMU0001";

}  // namespace

TEST(LifecycleOverUsb, StartsReadsInquiryAndNvmAndReportsAbilities) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"ability", "abilityex", "name", "8", "name", "300", "term"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("init"), W({"init", "1", "0", "0"}));
    EXPECT_EQ(run.Step("scanner"), W({"scanner", "1", "0", "0"}));
    /* FormalName of the NVM record names the model. */
    EXPECT_EQ(run.Step("ability"), W({"ability", "1", "0", "0", "Rm140", "1.0"}));
    EXPECT_EQ(run.Step("abilityex"), W({"abilityex", "1", "0", "0", "Rm140", "USB", "USB"})) << run.Text();
    EXPECT_EQ(run.Step("name", 0), W({"name", "1", "0", "0", "usb:0x2"}));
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
    EXPECT_EQ(scanner.log().size(), 3u) << "abilities of unit 0 come from the kept record";
}

TEST(LifecycleOverUsb, FailuresFillTheStatusPair) {
    const struct {
        const char* fault;
        std::vector<std::string> scanner;
    } cases[] = {
        {"check:5,24,00@op=28/69", {"scanner", "0", "123", "2999"}},
        {"vanish@op=12", {"scanner", "0", "250", "2023"}},
    };
    for (const auto& c : cases) {
        vexo_emu::Scanner scanner(Rm140Profile());
        scanner.AddFault(vexo_emu::ParseFault(c.fault));
        ClientRun run = RunApi(scanner, {"last"});
        ASSERT_EQ(run.status, 0) << run.Text();
        EXPECT_EQ(run.Step("scanner"), c.scanner) << c.fault << "\n" << run.Text();
        EXPECT_EQ(run.Step("last").back(), c.scanner[3]) << c.fault;
    }
}

TEST(LifecycleOverUsb, SelectsDevicesByName) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"-raw", "init", "select", "-", "scanner", "select", kName,
                                     "select", "usb:0x2E4B:0x2C73:XY99", "select", "-"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("select", 0), W({"select", "1", "0", "0"})) << "before the scanner start: stored";
    EXPECT_EQ(run.Step("scanner"), W({"scanner", "1", "0", "0"}));
    EXPECT_EQ(run.Step("select", 1), W({"select", "1", "0", "0"})) << "the current device: nothing changes";
    EXPECT_EQ(run.Step("select", 2), W({"select", "0", "129", "2019"}));
    EXPECT_EQ(run.Step("select", 3), W({"select", "1", "129", "2019"})) << "the first device is current";
    EXPECT_EQ(Commands(scanner, 0x12).size(), 2u) << "no second scanner start";
}

TEST(LifecycleOverUsb, ListsPresentAndSupportedDevices) {
    vexo_emu::Scanner scanner(Rm140Profile());
    ClientRun run = RunApi(scanner, {"-raw", "list", "0", "list", "1", "list", "2", "init", "scanner", "list", "0",
                                     "name", "300"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("list", 0), W({"list", "1", "0", "0", "1", kName}));
    EXPECT_EQ(run.Step("list", 1), W({"list", "1", "0", "0", "1", "usb:0x2E4B:0x2C73"}));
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
    EXPECT_EQ(writes[0].out.substr(0, 8), "0000004D");
}

TEST(LifecycleOverUsb, WarmUpPollReadsTheLamp) {
    /* A check condition that reports warming up leaves 2009 pending; the poll
     * asks the lamp: off (0) keeps the code, on (1) clears the pair. */
    vexo_emu::Scanner scanner(Rm140Profile());
    scanner.AddFault(vexo_emu::ParseFault("check:2,00,00@op=2A/A2"));
    ClientRun run = RunApi(scanner, {"savetime", "10", "last", "lampon", "savetime", "20"});
    ASSERT_EQ(run.status, 0) << run.Text();
    const auto save = run.Step("savetime");
    ASSERT_EQ(save.size(), 4u);
    ASSERT_EQ(save[3], "2009") << run.Text();
    EXPECT_EQ(run.Step("last"), W({"last", "1", save[2].c_str(), "2009", "2009"}));
    EXPECT_EQ(Commands(scanner, 0x28, 0xA0).size(), 1u);
}
