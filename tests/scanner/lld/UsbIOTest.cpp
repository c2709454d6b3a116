/* The USB transport through the real libusb-1.0 against the emulated scanner:
 * discovery, serial match, the exchanges on the wire, faults and buttons. */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Faults.h"
#include "EmuIo.h"
#include "LldClientRun.h"
#include "ScannerModel.h"

using namespace ovrlld_test;
using vexo_emu::FindProfile;
using vexo_emu::ParseFault;
using vexo_emu::Scanner;
using vexo_emu::UsbBridge;

namespace {

// The pointer is dereferenced at once, so the name has to be one that FindProfile knows.
const vexo_emu::ModelProfile& Rm140() { return *FindProfile("CRm140"); }

// Takes the first list by value, so a caller's list, such as a case's open step, is not changed by
// the appending.
std::vector<std::string> With(std::vector<std::string> steps, const std::vector<std::string>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

}  // namespace

// A serial of "-" accepts the device whatever its serial is. The two refused cases differ in one
// point each, the serial or the product id, and both end in 2019.
TEST(UsbIODiscovery, BindsTheDeviceWhoseIdsAndSerialMatch) {
    const struct {
        std::vector<std::string> open;
        std::vector<std::string> want;
    } cases[] = {
        {{"open", "0638", "2c73", "RM140EMU0001"}, {"open", "1", "0", "USB", "USB"}},
        {{"open", "0638", "2c73", "-"}, {"open", "1", "0", "USB", "USB"}},
        {{"open", "0638", "2c73", "RM140EMU0002"}, {"open", "0", "2019", "USB", "USB", "Unlink"}},
        {{"open", "0638", "2c74", "-"}, {"open", "0", "2019", "USB", "USB", "Unlink"}},
    };
    for (const auto& c : cases) {
        Scanner scanner(Rm140());
        UsbBridge bridge(scanner);
        ClientRun run = RunLldClient(bridge, With(c.open, {"tur"}));
        ASSERT_EQ(run.status, 0) << run.Text();
        // Step gives the words of one output line, the step's name first. Where a step runs more
        // than once, a second argument picks the occurrence, counted from 0.
        EXPECT_EQ(run.Step("open"), c.want) << c.open[3];
        if (c.want[1] == "1") {
            EXPECT_EQ(run.Step("tur"), (std::vector<std::string>{"tur", "1", "0"}));
        }
        // The one entry is the tur's command. The open itself logs nothing, and after a refused
        // open not even the tur may reach the scanner.
        EXPECT_EQ(scanner.log().size(), c.want[1] == "1" ? 1u : 0u);
    }
}

TEST(UsbIODiscovery, ListRecordsTheStringsOfSupportedDevices) {
    Scanner scanner(Rm140());
    UsbBridge bridge(scanner);
    ClientRun run = RunLldClient(bridge, {"list"});
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("list"), (std::vector<std::string>{"list", "1", "1"}));
    EXPECT_EQ(run.Step("dev"), (std::vector<std::string>{"dev", "0638", "2c73", "1", "VEXO", "Rm140", "RM140EMU0001", "1"}));
    // Listing gets by on USB descriptors alone, so no command block may show up in the log.
    EXPECT_TRUE(scanner.log().empty());
}

TEST(UsbIODiscovery, ListingAgainDoesNotEndTheContextOfABoundDevice) {
    Scanner scanner(Rm140());
    UsbBridge bridge(scanner);
    // The device is bound first; then two listings and a manager that is created and ended come
    // between the open and the tur. The tur works only if none of them took away what the bound
    // device depends on.
    ClientRun run = RunLldClient(bridge, With(OpenSteps(), {"list", "manager", "endmanager", "list", "tur"}));
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("list", 1).at(2), "1");
    EXPECT_EQ(run.Step("tur"), (std::vector<std::string>{"tur", "1", "0"}));
    EXPECT_EQ(run.Step("end").size(), 1u);
}

TEST(UsbIODiscovery, ResetBeforeBindingWaitsTheConfiguredTime) {
    Scanner scanner(Rm140());
    UsbBridge bridge(scanner);
    const auto start = std::chrono::steady_clock::now();
    // The wait is given in microseconds: 600000 is the 600 ms checked below. Only a lower bound is
    // tested, since starting the client and binding take time of their own.
    ClientRun run = RunLldClient(bridge, With({"reset", "600000"}, With(OpenSteps(), {"tur"})));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("open").at(1), "1");
    EXPECT_EQ(run.Step("tur"), (std::vector<std::string>{"tur", "1", "0"}));
    EXPECT_GE(ms.count(), 600);
}

TEST(UsbIOExchange, CommandsReachTheDeviceAsBlocksWithTheirData) {
    Scanner scanner(Rm140());
    UsbBridge bridge(scanner);
    ClientRun run = RunLldClient(bridge, With(OpenSteps(), {"inquiry", "96", "read", "69", "0A0D", "128", "send",
                                                            "A2", "0", "012C", "media", "0", "4", "objpos", "9",
                                                            "reserve", "release", "1", "read", "69", "0A0D", "4"}));
    ASSERT_EQ(run.status, 0) << run.Text();
    const auto& log = scanner.log();
    // Eight steps make nine blocks, because an inquiry first asks for 5 bytes and then for the 96
    // wanted (0x60). In a READ or SEND, byte 2 is the type, bytes 4 and 5 the qualifier and bytes
    // 6 to 8 the length: 128 is 00 00 80.
    const std::vector<std::string> blocks = {
        "12000000050000000000", "12000000600000000000", "280069000A0D00008000", "2A00A200000000000200",
        "08000000040000000000", "31010000000000000000", "16000000000000000000", "17000000000100000000",
        "280069000A0D00000400",
    };
    // Has to stop the test on a mismatch, as the code below indexes the log by position.
    ASSERT_EQ(log.size(), blocks.size()) << scanner.FormatLog();
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(Hex(log[i].block.data(), 10), blocks[i]) << i;
        EXPECT_EQ(log[i].status, 0) << i;
    }
    /* The data of the inquiry and of both NVM reads is what the device sent. */
    const std::vector<std::string> inquiry = run.Step("inquiry");
    ASSERT_EQ(inquiry.size(), 4u);
    EXPECT_EQ(inquiry[1], "1");
    // After the 96 bytes of the profile come 32 digits E, which are 16 bytes that did not come
    // from the inquiry data.
    EXPECT_EQ(inquiry[3], Hex(Rm140().inquiry.data(), 96) + std::string(32, 'E'));
    EXPECT_EQ(run.Step("read", 0).at(3), Hex(log[2].dataIn.data(), 128));
    // The shorter read is compared with the start of the longer one. The send in between does not
    // disturb this: its change is at offset 70, beyond the four bytes compared.
    EXPECT_EQ(run.Step("read", 1).at(3), Hex(log[2].dataIn.data(), 4));
    EXPECT_EQ(log[3].dataOut, (std::vector<uint8_t>{0x01, 0x2C}));
    EXPECT_EQ(scanner.nvm()[70], 0x01);
    EXPECT_EQ(run.Step("media").at(3), Hex(log[4].dataIn.data(), 4));
}

TEST(UsbIOExchange, ADataPhaseInSeveralTransfersIsReadWhole) {
    Scanner scanner(Rm140());
    // Breaks up the data phase at 50 bytes, so that a single transfer cannot deliver all 128.
    scanner.AddFault(ParseFault("split:50@op=28"));
    UsbBridge bridge(scanner);
    ClientRun run = RunLldClient(bridge, With(OpenSteps(), {"read", "69", "0A0D", "128", "tur"}));
    ASSERT_EQ(run.status, 0) << run.Text();
    const std::vector<std::string> read = run.Step("read");
    ASSERT_EQ(read.size(), 4u) << run.Text();
    EXPECT_EQ(read[1], "1");
    EXPECT_EQ(read[3], Hex(scanner.nvm().data(), 128));
    // A command after the read shows that the status phase was consumed too; a leftover would be
    // taken for part of this exchange.
    EXPECT_EQ(run.Step("tur"), (std::vector<std::string>{"tur", "1", "0"}));
}

TEST(UsbIOExchange, ACheckConditionOnADataReadRunsTheRequestSense) {
    Scanner scanner(Rm140());
    // The fault applies to READs of type 69 and strikes once, so the second read in the steps goes
    // through.
    scanner.AddFault(ParseFault("check:3,44,03@op=28/69"));
    UsbBridge bridge(scanner);
    ClientRun run = RunLldClient(bridge, With(OpenSteps(), {"read", "69", "0A0D", "128", "read", "69", "0A0D", "128"}));
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("read", 0).at(2), "2024");
    EXPECT_EQ(run.Step("read", 0).at(1), "0");
    EXPECT_EQ(run.Step("read", 1).at(1), "1");
    // READ, the REQUEST SENSE it provoked, and the second READ. The sense is asked for inside the
    // failing step, not by a step of the client.
    ASSERT_EQ(scanner.log().size(), 3u);
    EXPECT_EQ(Hex(scanner.log()[1].block.data(), 10), "03000000160000000000");
}

TEST(UsbIOExchange, ARequestSenseAnsweredWithCheckConditionCountsAsAnswered) {
    /* The READ ends in a check condition; the REQUEST SENSE that follows is
     * answered with status 0 or 2, and either way the exchange takes the
     * result of evaluating the sense it delivered: no second REQUEST SENSE,
     * no system error. */
    const struct {
        const char* senseFault;  // on the REQUEST SENSE, or none
        std::vector<std::string> read;
    } cases[] = {
        {nullptr, {"read", "0", "2024"}},
        {"check:3,44,03@op=03", {"read", "0", "2024"}},
        {"check:1,00,00@op=03", {"read", "1", "0"}},  // a recovered error
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.senseFault ? c.senseFault : "plain sense");
        Scanner scanner(Rm140());
        scanner.AddFault(ParseFault("check:3,44,03@op=28/69"));
        if (c.senseFault) scanner.AddFault(ParseFault(c.senseFault));
        UsbBridge bridge(scanner);
        ClientRun run = RunLldClient(bridge, With(OpenSteps(), {"read", "69", "0A0D", "128", "tur"}));
        ASSERT_EQ(run.status, 0) << run.Text();
        std::vector<std::string> read = run.Step("read");
        // A read that succeeds prints its data as a fourth word, which the table leaves out. The
        // min keeps a shorter answer from being padded with empty words.
        read.resize(std::min<size_t>(read.size(), 3));
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(run.Step("tur"), (std::vector<std::string>{"tur", "1", "0"}));
        size_t senses = 0;
        // The comparison adds 1 for each REQUEST SENSE and 0 for any other command.
        for (const auto& e : scanner.log()) senses += e.block[0] == vexo_emu::kRequestSense;
        EXPECT_EQ(senses, 1u) << scanner.FormatLog();
    }
}

TEST(UsbIOFaults, TransferFaultsEndInSystemErrorWithoutHanging) {
    const struct {
        const char* fault;
        std::vector<std::string> steps;
        std::vector<std::string> failed;  // the step that meets the fault
        // Tells a fault that ends with its command from a device that is gone, where the following
        // command fails with 2023 as well.
        bool recovers;                    // the next command works
    } cases[] = {
        {"timeout@op=12", {"timeout", "400", "400", "inquiry", "96", "tur"}, {"inquiry", "0", "2023"}, true},
        {"timeout@op=2A", {"timeout", "400", "400", "send", "A4", "0", "0300000000000000", "tur"}, {"send", "0", "2023"},
         true},
        {"stall@op=00", {"tur", "tur"}, {"tur", "0", "2023"}, true},
        {"stall@op=28", {"read", "69", "0A0D", "128", "tur"}, {"read", "0", "2023"}, true},
        /* A short data phase is read on until the time-out: the bytes that
         * come later may still complete it. */
        {"short:100@op=28", {"timeout", "400", "400", "read", "69", "0A0D", "128", "tur"}, {"read", "0", "2023"}, true},
        {"short:3@op=12,k=2", {"timeout", "400", "400", "inquiry", "96", "tur"}, {"inquiry", "0", "2023"}, true},
        {"vanish@op=28", {"read", "69", "0A0D", "128", "tur"}, {"read", "0", "2023"}, false},
        {"vanish@op=00", {"tur", "tur", "buttons"}, {"tur", "0", "2023"}, false},
    };
    for (const auto& c : cases) {
        Scanner scanner(Rm140());
        // In a fault, k=2 picks the second command with that opcode. For an inquiry step that is
        // the 96-byte request, as a 5-byte one goes before it.
        scanner.AddFault(ParseFault(c.fault));
        UsbBridge bridge(scanner);
        const auto start = std::chrono::steady_clock::now();
        ClientRun run = RunLldClient(bridge, With(OpenSteps(), c.steps));
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(run.status, 0) << c.fault << "\n" << run.Text();
        std::vector<std::string> failed = run.Step(c.failed[0]);
        failed.resize(std::min<size_t>(failed.size(), 3));
        EXPECT_EQ(failed, c.failed) << c.fault;
        // When the failing step is itself a tur, the first tur line is the failure and the
        // following command is the second one.
        const std::vector<std::string> next = run.Step("tur", c.failed[0] == "tur" ? 1 : 0);
        EXPECT_EQ(next, (std::vector<std::string>{"tur", c.recovers ? "1" : "0", c.recovers ? "0" : "2023"}))
            << c.fault;
        // Guards against a hang. Cases that end only by running out of time lower the time-outs to
        // 400 beforehand to stay well below this.
        EXPECT_LT(ms, 10000) << c.fault;
        // Only the last case asks for the buttons; for the others Step is empty. With the device
        // gone, the query fails and the seven bytes read as zero.
        if (!run.Step("buttons").empty()) {
            EXPECT_EQ(run.Step("buttons"), (std::vector<std::string>{"buttons", "0", "2023", "00000000000000"}));
        }
    }
}

/* A program killed in the middle of an exchange leaves the scanner in it
 * (the kernel only releases the interface): binding the device clears the
 * halt of both bulk pipes, so that its first command reaches a scanner that
 * waits for one, whatever phase the exchange was left in. */
TEST(UsbIOFaults, BindingStartsThePipesAfreshForAScannerLeftInAnExchange) {
    const struct {
        const char* left;
        const char* block;  // hex
        // These counts decide the phase: 50 of 128 bytes leaves data to read, all 128 leaves just
        // the status, and 1 of 2 written leaves the scanner waiting for data.
        size_t readBytes;   // of its data-in phase, before the program went
        size_t writeBytes;  // of its data-out phase
        vexo_emu::Phase phase;
    } cases[] = {
        {"its data unread", "12000000A50000000000", 0, 0, vexo_emu::Phase::DataIn},
        {"its data partly read", "280069000A0D00008000", 50, 0, vexo_emu::Phase::DataIn},
        {"its status unread", "280069000A0D00008000", 128, 0, vexo_emu::Phase::Status},
        {"its data partly written", "2A00A200000000000200", 0, 1, vexo_emu::Phase::DataOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        Scanner scanner(Rm140());
        const std::vector<uint8_t> block = vexo_emu::Bytes(c.block);
        // The model is driven directly here, with no USB in between, to bring it into the middle
        // of an exchange before the client connects.
        scanner.Command(block.data(), block.size());
        scanner.ReadData(c.readBytes);
        const uint8_t data = 0x01;
        if (c.writeBytes) scanner.WriteData(&data, c.writeBytes);
        // Without this phase the rest would pass without having tested anything, so a mismatch
        // ends the test.
        ASSERT_EQ(scanner.phase(), c.phase);
        UsbBridge bridge(scanner);
        ClientRun run = RunLldClient(bridge, With(OpenSteps(), {"timeout", "400", "400", "inquiry", "96", "tur"}));
        ASSERT_EQ(run.status, 0) << run.Text();
        EXPECT_EQ(run.Step("open").at(1), "1");
        EXPECT_EQ(run.Step("inquiry").at(1), "1") << run.Text();
        EXPECT_EQ(run.Step("tur"), (std::vector<std::string>{"tur", "1", "0"}));
        ASSERT_GE(scanner.log().size(), 2u);
        // Entry 0 is the abandoned exchange, and -1 means that no status was ever delivered for
        // it.
        EXPECT_EQ(scanner.log()[0].status, -1) << "the exchange left behind never ended";
        // A complete send of type A2 changes offset 70, so this is where a half-written one would
        // show.
        EXPECT_EQ(scanner.nvm()[70], Rm140().nvm[70]) << "nothing of a send left half done was kept";
    }
}

TEST(UsbIOButtons, TheInterruptReportGivesTheButtonState) {
    Scanner scanner(Rm140());
    // The report is queued before the client starts and waits for the first query. It has eight
    // bytes, of which the query hands out the first seven.
    scanner.PushButton({1, 2, 3, 4, 5, 6, 7, 8});
    UsbBridge bridge(scanner);
    ClientRun run = RunLldClient(bridge, With(OpenSteps(), {"buttons", "buttons"}));
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_EQ(run.Step("buttons", 0), (std::vector<std::string>{"buttons", "1", "0", "01020304050607"}));
    // An empty interrupt pipe is not a failure: the result is still 1, with all bytes zero.
    EXPECT_EQ(run.Step("buttons", 1), (std::vector<std::string>{"buttons", "1", "0", "00000000000000"}))
        << "no report pending";
    EXPECT_TRUE(scanner.log().empty());
}
