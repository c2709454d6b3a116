/* End to end: a real libusb-1.0 client under umockdev-wrapper talks to the
 * emulated scanner through the USB bridge, and through the runner program. */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Faults.h"
#include "HexText.h"
#include "ScannerModel.h"
#include "TempDir.h"
#include "UsbBridge.h"
#include "UsbBus.h"

using namespace vexo_emu;

namespace {

// Two minutes for a whole client run. It has to stay above the waits the steps ask for themselves,
// the longest being "listed 5000" plus "replug 60000", so that a slow step ends with its own
// result line and not with the run cut off.
constexpr int kRunTimeoutMs = 120000;
// Ten-byte command blocks as text. The byte count of the data phase sits inside the block and must
// agree with the "in" step after it: A5 here is 165, 16 in the request sense is 22, 80 in the NVM
// read is 128. The letters are upper case because the log's blocks are compared with these strings
// after Hex().
const char kInquiry165Hex[] = "12000000A50000000000";
const char kRequestSense22Hex[] = "03000000160000000000";
const char kTestUnitReadyHex[] = "00000000000000000000";
const char kReadNvmHex[] = "2800690A0D0000008000";

// Four digits without a 0x prefix; the client parses them with base 16. The buffer needs five
// bytes with the terminator.
std::string IdHex(uint16_t id) {
    char b[8];
    std::snprintf(b, sizeof b, "%04x", id);
    return b;
}

/* The client's output: one line per step, split at spaces. */
struct ClientRun {
    // Stays -1 until Run() has returned, so an unfinished run can't pass for exit status 0.
    int status = -1;
    // Field 0 is the step's word and field 1 its result code. For "in" and "intr", field 2 is the
    // time in milliseconds and field 3 the bytes in hex; a transfer that delivered nothing has no
    // field 3.
    std::vector<std::vector<std::string>> lines;
    /* Fields of the nth line that starts with word (0-based). */
    std::vector<std::string> Step(const std::string& word, size_t nth = 0) const {
        // The countdown comes last in the condition, so it moves on matching lines alone.
        // Step("in", 1) finds 1 at the first "in" line, lowers it to 0, and returns the second.
        for (const auto& l : lines)
            if (!l.empty() && l[0] == word && nth-- == 0) return l;
        // A step that was never reached gives an empty vector, which is unequal to any expected
        // line. Callers that index the fields need the step to have run.
        return {};
    }
};

// Runs the client once against the bridge and returns its exit status and output. The bridge and
// its scanner belong to the caller, so a second call meets the scanner in the state the first one
// left.
ClientRun RunClient(UsbBridge& bridge, const ModelProfile& p, const std::vector<std::string>& steps) {
    vexo_test::TempDir dir;
    std::string out = dir.file("client.txt");
    // The client opens the device and claims interface 0 before the first step. Every run
    // therefore has an "open" and a "claim" line ahead of the steps' own, and a "claim" step is
    // Step("claim", 1).
    std::vector<std::string> argv = {USB_CLIENT, out, IdHex(p.vendorId), IdHex(p.productId)};
    argv.insert(argv.end(), steps.begin(), steps.end());
    ClientRun run;
    run.status = bridge.Run(argv, kRunTimeoutMs);
    // Has to follow Run(), since the client writes the file while it runs.
    run.lines = vexo_test::ReadWordLines(out);
    return run;
}

const ModelProfile& Rm140() { return *FindProfile("CRm140"); }

}  // namespace

TEST(ScannerEmuUsb, InquiryAndSerialOverLibusb) {
    Scanner scanner(Rm140());
    UsbBridge bridge(scanner);
    // A command with data takes three transfers: ten bytes out, the data in, then one status byte
    // in. That is why "in 1" closes each exchange here and in the tests below.
    ClientRun run = RunClient(bridge, Rm140(), {"serial", "out", kInquiry165Hex, "in", "165", "in", "1"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Step("open"), (std::vector<std::string>{"open", "OK"}));
    EXPECT_EQ(run.Step("claim"), (std::vector<std::string>{"claim", "OK"}));
    EXPECT_EQ(run.Step("serial"), (std::vector<std::string>{"serial", "OK", Rm140().serial}));
    EXPECT_EQ(run.Step("out"), (std::vector<std::string>{"out", "OK", "10"}));
    std::vector<std::string> data = run.Step("in", 0), status = run.Step("in", 1);
    // Stops the test before data[3] is read, as a failed transfer would leave fewer fields.
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[3], Hex(Rm140().inquiry.data(), kInquirySize));
    ASSERT_EQ(status.size(), 4u);
    EXPECT_EQ(status[3], "00");

    // One entry, although the serial number was read as well: that is a descriptor request and not
    // a command block.
    ASSERT_EQ(scanner.log().size(), 1u);
    EXPECT_EQ(Hex(scanner.log()[0].block.data(), kBlockSize), kInquiry165Hex);
    EXPECT_EQ(scanner.log()[0].status, 0);
}

TEST(ScannerEmuUsb, CheckConditionThenRequestSense) {
    Scanner scanner(Rm140());
    // The fault applies to the block whose bytes 0 and 2 are 28 and 69, as in kReadNvmHex. Its
    // three numbers are hex and come back in the sense data: 3 in byte 2, 44 in byte 12 and 03 in
    // byte 13.
    scanner.AddFault(ParseFault("check:3,44,03@op=28/69"));
    UsbBridge bridge(scanner);
    ClientRun run = RunClient(bridge, Rm140(),
                              {"out", kReadNvmHex, "in", "128", "in", "1", "out", kRequestSense22Hex, "in", "22", "in", "1"});
    ASSERT_EQ(run.status, 0);
    // 128 bytes make 256 hex digits. The data has to be read before the status byte, even for a
    // command that fails.
    EXPECT_EQ(run.Step("in", 0)[3], std::string(256, '0'));  // the data phase still runs
    EXPECT_EQ(run.Step("in", 1)[3], "02");                   // check condition
    EXPECT_EQ(run.Step("in", 2)[3], "70000300000000180000000044030000000000000000");
    EXPECT_EQ(run.Step("in", 3)[3], "00");

    ASSERT_EQ(scanner.log().size(), 2u);
    EXPECT_EQ(Hex(scanner.log()[0].block.data(), kBlockSize), kReadNvmHex);
    EXPECT_EQ(scanner.log()[0].fault, "check");
    // The request sense is a logged command of its own, so it is the second entry.
    EXPECT_EQ(Hex(scanner.log()[1].block.data(), kBlockSize), kRequestSense22Hex);
}

TEST(ScannerEmuUsb, DataOutReachesTheDevice) {
    Scanner scanner(Rm140());
    UsbBridge bridge(scanner);
    // The 02 near the end of the block announces two data bytes, which the second "out" sends.
    // Data going out still leaves the status to be read in.
    ClientRun run = RunClient(bridge, Rm140(), {"out", "2A00A200000000000200", "out", "012C", "in", "1"});
    ASSERT_EQ(run.status, 0);
    // Index 1 is the data; index 0 is the command block.
    EXPECT_EQ(run.Step("out", 1), (std::vector<std::string>{"out", "OK", "2"}));
    EXPECT_EQ(run.Step("in")[3], "00");
    ASSERT_EQ(scanner.log().size(), 1u);
    EXPECT_EQ(scanner.log()[0].dataOut, (std::vector<uint8_t>{0x01, 0x2C}));
    // The payload 01 2C must land in the same order in two neighbouring bytes, so swapped bytes
    // would show here.
    EXPECT_EQ(scanner.nvm()[70], 0x01);
    EXPECT_EQ(scanner.nvm()[71], 0x2C);
}

TEST(ScannerEmuUsb, TimeoutEndsInLibusbTimeoutAndTheNextCommandWorks) {
    Scanner scanner(Rm140());
    scanner.AddFault(ParseFault("timeout@op=12"));
    UsbBridge bridge(scanner);
    ClientRun run = RunClient(bridge, Rm140(),
                              {"out", kInquiry165Hex, "in", "165", "300", "out", kTestUnitReadyHex, "in", "1"});
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> timedOut = run.Step("in", 0);
    // Three fields, since no bytes arrived and the hex text is empty.
    ASSERT_EQ(timedOut.size(), 3u);
    EXPECT_EQ(timedOut[1], "LIBUSB_ERROR_TIMEOUT");
    long ms = std::stol(timedOut[2]);
    // The step asked for 300 ms. The lower bound leaves 10 ms for rounding and clock differences,
    // the upper one leaves room for a busy machine.
    EXPECT_GE(ms, 290);
    EXPECT_LT(ms, 3000);
    EXPECT_EQ(run.Step("in", 1)[3], "00");
    ASSERT_EQ(scanner.log().size(), 2u);
    // A command that never reached its status is logged with -1, which no status byte can equal.
    EXPECT_EQ(scanner.log()[0].status, -1);
    EXPECT_EQ(scanner.log()[0].fault, "timeout");
}

TEST(ScannerEmuUsb, HungSendTakesNoDataUntilTheHostGivesUp) {
    Scanner scanner(Rm140());
    scanner.AddFault(ParseFault("timeout@op=2A"));
    UsbBridge bridge(scanner);
    ClientRun run = RunClient(bridge, Rm140(),
                              {"out", "2A00A200000000000200", "out", "012C", "300", "out", kTestUnitReadyHex, "in", "1"});
    ASSERT_EQ(run.status, 0);
    // The count of 0 shows that the pipe took none of the two bytes, not even a part.
    EXPECT_EQ(run.Step("out", 1), (std::vector<std::string>{"out", "LIBUSB_ERROR_TIMEOUT", "0"}));
    EXPECT_EQ(run.Step("out", 2), (std::vector<std::string>{"out", "OK", "10"})) << "a new command after the time-out";
    EXPECT_EQ(run.Step("in", 0)[3], "00");
    ASSERT_EQ(scanner.log().size(), 2u);
    EXPECT_TRUE(scanner.log()[0].dataOut.empty());
    // The scanner's NVM starts as the profile's, so an equal byte means that nothing was written.
    EXPECT_EQ(scanner.nvm()[70], Rm140().nvm[70]) << "the hung send changed nothing";
}

TEST(ScannerEmuUsb, VanishedDeviceEndsInNoDevice) {
    Scanner scanner(Rm140());
    // Counts commands: the unit-ready check is the first and completes, the INQUIRY is the second
    // and takes the device away.
    scanner.AddFault(ParseFault("vanish@n=2"));
    UsbBridge bridge(scanner);
    ClientRun run = RunClient(bridge, Rm140(),
                              {"out", kTestUnitReadyHex, "in", "1", "out", kInquiry165Hex, "in", "165", "out", kTestUnitReadyHex});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Step("in", 0)[3], "00");
    std::vector<std::string> lost = run.Step("in", 1);
    ASSERT_GE(lost.size(), 2u);
    // The transfer under way when the device goes may end with either error. A transfer begun
    // afterwards, checked next, has to report the missing device.
    EXPECT_TRUE(lost[1] == "LIBUSB_ERROR_NO_DEVICE" || lost[1] == "LIBUSB_ERROR_IO") << lost[1];
    EXPECT_EQ(run.Step("out", 2)[1], "LIBUSB_ERROR_NO_DEVICE");
    EXPECT_EQ(scanner.phase(), Phase::Gone);
}

/* The vanished device leaves the bus and is plugged in again ten
 * seconds later (so that the listing while it is away comes first even on
 * a busy machine): the client finds it under the next device number and it
 * answers; the file of the old one stays dead. The transfer fails as the
 * device is cut off, a little before the bus stops listing it, so the
 * listing while it is away waits for that up to five seconds. */
TEST(ScannerEmuUsb, AVanishedDeviceIsPluggedInAgainAsANewDevice) {
    Scanner scanner(Rm140());
    // The number after the colon is the seconds the device stays away. The count of commands goes
    // on after the return, so the INQUIRY sent to the new device isn't the second one and is
    // answered.
    scanner.AddFault(ParseFault("vanish:10@n=2"));
    UsbBridge bridge(scanner);
    // The "in" lines count through both devices: 0 is the first status, 1 the broken INQUIRY, 2
    // and 3 the data and status after the replug. From "replug" on, the client's steps use the new
    // device, and "gone" uses the handle kept from the old one.
    ClientRun run = RunClient(bridge, Rm140(),
                              {"listed", "address", "out", kTestUnitReadyHex, "in", "1", "out", kInquiry165Hex, "in",
                               "165", "listed", "5000", "replug", "60000", "listed", "address", "out", kInquiry165Hex, "in", "165", "in", "1", "gone",
                               kTestUnitReadyHex});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Step("address", 0), (std::vector<std::string>{"address", "1", "2"}));
    // at() throws when the field is missing, so a step that never ran fails the test.
    EXPECT_NE(run.Step("in", 1).at(1), "OK") << "the device left in the middle of the inquiry";
    EXPECT_EQ(run.Step("listed", 0), (std::vector<std::string>{"listed", "1"}));
    EXPECT_EQ(run.Step("listed", 1), (std::vector<std::string>{"listed", "0"})) << "off the bus while away";
    EXPECT_EQ(run.Step("replug"), (std::vector<std::string>{"replug", "OK"}));
    EXPECT_EQ(run.Step("listed", 2), (std::vector<std::string>{"listed", "1"})) << "the new device alone";
    // Same bus, next device number: 2 becomes 3.
    EXPECT_EQ(run.Step("address", 1), (std::vector<std::string>{"address", "1", "3"}));
    const std::vector<std::string> data = run.Step("in", 2), status = run.Step("in", 3);
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[3], Hex(Rm140().inquiry.data(), kInquirySize));
    ASSERT_EQ(status.size(), 4u);
    EXPECT_EQ(status[3], "00");
    EXPECT_EQ(run.Step("gone"), (std::vector<std::string>{"gone", "LIBUSB_ERROR_NO_DEVICE"}));
}

TEST(ScannerEmuUsb, StallUntilClearHalt) {
    Scanner scanner(Rm140());
    scanner.AddFault(ParseFault("stall@n=1"));
    UsbBridge bridge(scanner);
    // The endpoint of "clear" is read as hex, so 81 is the bulk IN pipe that stalled. The same
    // command is then sent again from its start.
    ClientRun run = RunClient(bridge, Rm140(),
                              {"out", kTestUnitReadyHex, "in", "1", "clear", "81", "out", kTestUnitReadyHex, "in", "1"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Step("in", 0)[1], "LIBUSB_ERROR_PIPE");
    EXPECT_EQ(run.Step("clear"), (std::vector<std::string>{"clear", "OK"}));
    EXPECT_EQ(run.Step("in", 1)[3], "00");
}

TEST(ScannerEmuUsb, ShortTransferDeliversFewerBytes) {
    Scanner scanner(Rm140());
    scanner.AddFault(ParseFault("short:3@n=1"));
    UsbBridge bridge(scanner);
    // The block asks for 5 bytes and the fault lets 3 through. For libusb a short read is a
    // success, so the shortfall shows in the length of the hex text and not in the result code.
    ClientRun run = RunClient(bridge, Rm140(), {"out", "12000000050000000000", "in", "5", "in", "1"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Step("in", 0)[3], "060002");
    EXPECT_EQ(run.Step("in", 1)[3], "00");  // the status follows at once
}

/* One open file of the device holds the interface: a claim through another
 * is refused as busy until the holder releases it. */
TEST(ScannerEmuUsb, TheInterfaceIsRefusedToASecondOpenFileWhileClaimed) {
    Scanner scanner(Rm140());
    UsbBridge bridge(scanner);
    // The client's own claim comes first, so the order is: held, other refused, released, other
    // granted, and the client's second claim refused in turn.
    ClientRun run = RunClient(bridge, Rm140(), {"other", "release", "other", "claim"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Step("claim", 0), (std::vector<std::string>{"claim", "OK"}));
    EXPECT_EQ(run.Step("other", 0), (std::vector<std::string>{"other", "LIBUSB_ERROR_BUSY"}));
    EXPECT_EQ(run.Step("release"), (std::vector<std::string>{"release", "OK"}));
    EXPECT_EQ(run.Step("other", 1), (std::vector<std::string>{"other", "OK"}));
    EXPECT_EQ(run.Step("claim", 1), (std::vector<std::string>{"claim", "LIBUSB_ERROR_BUSY"}));
}

/* A program that dies in the middle of an exchange (its INQUIRY's data
 * unread) gives its interface up, as usbfs does when the file closes; the
 * scanner stays in that exchange and takes the next program's command
 * block only once that program has cleared the halt of its bulk pipes. */
TEST(ScannerEmuUsb, AProgramThatDiesMidExchangeLeavesTheScannerInItUntilItsPipesAreCleared) {
    Scanner scanner(Rm140());
    UsbBridge bridge(scanner);
    ClientRun died = RunClient(bridge, Rm140(), {"out", kInquiry165Hex, "die"});
    // The "die" step ends the process with status 0, without releasing the interface or closing
    // the device.
    ASSERT_EQ(died.status, 0);
    EXPECT_EQ(died.Step("out"), (std::vector<std::string>{"out", "OK", "10"}));
    // The block was taken but its 165 bytes weren't read, so the scanner waits in the data phase.
    EXPECT_EQ(scanner.phase(), Phase::DataIn);

    // The first "out" has a short limit of 300 ms because it is meant to fail. Both bulk pipes, 02
    // and 81, are then cleared before the block is sent again.
    ClientRun next = RunClient(bridge, Rm140(),
                               {"out", kTestUnitReadyHex, "300", "clear", "02", "clear", "81", "out",
                                kTestUnitReadyHex, "in", "1"});
    ASSERT_EQ(next.status, 0);
    EXPECT_EQ(next.Step("claim"), (std::vector<std::string>{"claim", "OK"}));
    EXPECT_EQ(next.Step("out", 0), (std::vector<std::string>{"out", "LIBUSB_ERROR_TIMEOUT", "0"}))
        << "the scanner still waits for the INQUIRY's data to be read";
    EXPECT_EQ(next.Step("clear", 1), (std::vector<std::string>{"clear", "OK"}));
    EXPECT_EQ(next.Step("out", 1), (std::vector<std::string>{"out", "OK", "10"}));
    EXPECT_EQ(next.Step("in")[3], "00");
    // Two entries: the abandoned INQUIRY with -1 and the command that worked. The block that timed
    // out was never taken, so it left no entry.
    ASSERT_EQ(scanner.log().size(), 2u);
    EXPECT_EQ(scanner.log()[0].status, -1);
    EXPECT_EQ(scanner.log()[1].status, 0);
}

TEST(ScannerEmuUsb, ButtonReportsOnTheInterruptPipe) {
    Scanner scanner(Rm140());
    // Pressed before the bridge exists: the report waits in the scanner until the interrupt pipe
    // is read.
    scanner.PushButton({1, 2, 0, 0, 0, 0, 7, 0});
    UsbBridge bridge(scanner);
    ClientRun run = RunClient(bridge, Rm140(), {"intr", "8", "500", "intr", "8", "70"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Step("intr", 0)[3], "0102000000000700");
    // The first read used up the one report, so the second runs into its 70 ms limit.
    EXPECT_EQ(run.Step("intr", 1)[1], "LIBUSB_ERROR_TIMEOUT");  // no press pending
}

namespace {

/* A bulk IN pipe that fills every transfer it is given, with bytes that run
 * on from one transfer to the next, and keeps each transfer's length. */
class RecordingPipe : public vexo_usbfs::UsbFunction {
public:
    bool Gone() const override { return false; }
    bool Accept(const vexo_usbfs::Transfer& t) override {
        // Bulk IN is the one kind taken, so a client run against this pipe can use just the "in"
        // step.
        return t.type == vexo_usbfs::TransferType::Bulk && t.endpoint == kBulkInEndpoint;
    }
    bool Complete(vexo_usbfs::Transfer& t) override {
        // Called once for each URB, so this list shows how libusb cut up the client's single read.
        lengths.push_back(t.length);
        std::vector<uint8_t> data(t.length);
        // The position runs on over transfer borders, so a lost, repeated or swapped piece changes
        // the bytes the client sees.
        for (uint8_t& b : data) b = Byte(sent++);
        t.Reply(std::move(data));
        return true;
    }
    // i * 7 alone repeats every 256 bytes, and pieces of 16384 bytes would all look alike. The
    // second term breaks that: Byte(0) is 0, while Byte(16384) is 65.
    static uint8_t Byte(size_t i) { return uint8_t(i * 7 + i / 251); }
    std::vector<uint32_t> lengths;
    size_t sent = 0;
};

}  // namespace

/* The scanner's device takes a bulk transfer of any length as one URB, as a
 * host controller with scatter-gather lists does (an image READ's data phase
 * then moves in one round trip of the emulated link); without that
 * capability libusb cuts a transfer into URBs of 16 KiB. Either way the
 * client gets every byte in order. */
TEST(ScannerEmuUsb, ABulkReadIsOneUrbBehindAScatterGatherHost) {
    struct Case {
        bool scatterGather;
        unsigned length;
        std::vector<uint32_t> urbs;
    };
    // The lengths sit at and just past the 16384-byte limit, then well beyond it. Without
    // scatter-gather, 40000 is 16384 + 16384 + 7232.
    const std::vector<Case> cases = {
        {true, 16384, {16384}},
        {true, 16385, {16385}},
        {true, 260100, {260100}},
        {false, 16384, {16384}},
        {false, 16385, {16384, 1}},
        {false, 40000, {16384, 16384, 7232}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.scatterGather ? " scatter-gather" : " split"));
        vexo_usbfs::DeviceInfo info = UsbDeviceInfo(Rm140());
        // The capability is switched off but never on here, so the scatter-gather cases also check
        // that UsbDeviceInfo() sets it.
        if (!c.scatterGather) info.bulkScatterGather = false;
        // New for each case, so the lengths and the byte position start from zero. Declared before
        // the bus, it also outlives it.
        RecordingPipe pipe;
        vexo_test::TempDir dir;
        const std::string out = dir.file("client.txt");
        {
            // The inner block ends the bus before the pipe's records are looked at.
            vexo_usbfs::UsbBus bus;
            bus.Add(info, pipe);
            ASSERT_EQ(bus.Run({USB_CLIENT, out, IdHex(Rm140().vendorId), IdHex(Rm140().productId), "in",
                               std::to_string(c.length)},
                              {}, kRunTimeoutMs),
                      0);
        }
        EXPECT_EQ(pipe.lengths, c.urbs);
        std::vector<uint8_t> expected(c.length);
        for (size_t i = 0; i < expected.size(); ++i) expected[i] = RecordingPipe::Byte(i);
        const std::vector<std::vector<std::string>> lines = vexo_test::ReadWordLines(out);
        // The lines for "open", "claim" and the one "in" step.
        ASSERT_EQ(lines.size(), 3u);
        ASSERT_EQ(lines[2].size(), 4u);
        EXPECT_EQ(lines[2][1], "OK");
        // Compared inside EXPECT_TRUE so that a mismatch prints this short message; EXPECT_EQ
        // would print both texts, up to 520200 digits each.
        EXPECT_TRUE(lines[2][3] == Hex(expected.data(), expected.size())) << "the client got other bytes";
    }
}

TEST(ScannerEmuRunner, RunsTheCommandAndWritesTheLog) {
    vexo_test::TempDir dir;
    const std::string log = dir.file("emu.log"), out = dir.file("client.txt"), config = dir.file("emu.conf");
    // The fault comes from the config file and not from an option, so the log lines below also
    // prove that the file is read.
    vexo_test::WriteFile(config, "# faults of this run\nfault check:0,80,03@op=00\n");
    const ModelProfile& p = Rm140();
    int status = -1;
    // What stands before "--" is for the runner, what follows is the client's command line with
    // the same steps as in the tests above.
    vexo_test::RunCommand(std::string(EMU_RUNNER) + " --model CRm140 --log " + log + " --config " + config +
                              " -- " + USB_CLIENT + " " + out + " " + IdHex(p.vendorId) + " " + IdHex(p.productId) +
                              " out " + kTestUnitReadyHex + " in 1 out " + kRequestSense22Hex + " in 22 in 1",
                          &status);
    EXPECT_EQ(status, 0);
    const std::string client = vexo_test::ReadFile(out);
    EXPECT_NE(client.find("in OK"), std::string::npos) << client;
    const std::string text = vexo_test::ReadFile(log);
    // STATUS 2 is the check condition the client reads as 02.
    EXPECT_NE(text.find("#1 CMD 00 00 00 00 00 00 00 00 00 00 | STATUS 2 | FAULT check"), std::string::npos) << text;
    // The text stops after byte 13 of the sense data, where the fault's 80 03 stands; its key 0 is
    // in byte 2.
    EXPECT_NE(text.find("#2 CMD 03 00 00 00 16 00 00 00 00 00 | IN 22: 70 00 00 00 00 00 00 18 00 00 00 00 80 03"),
              std::string::npos)
        << text;
}

TEST(ScannerEmuRunner, ExitStatusAndUsageErrors) {
    // The runner passes on the command's own exit status, here 7, and uses 125 for its own usage
    // errors. Since "true" exits with 0, a 0 shows that the options were accepted. Some rows stand
    // on both sides of a limit: a duplex reply of 255,65535 is taken, while 256,16 and 1,65536 are
    // refused.
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"-- sh -c 'exit 7'", 7},
        {"--fault nonsense -- true", 125},
        {"--model NoSuchModel -- true", 125},
        {"--model CRm140", 125},  // no command
        {"--feeder 2,multifeed,jam:300,sheet -- true", 0},
        {"--feeder 2,paper -- true", 125},
        {"--feeder jam:0 -- true", 125},
        {"--feeder 2,length:14,length:30.5 -- true", 0},
        {"--feeder length:0.5 -- true", 125},
        {"--document height=8,length=9 --feeder length:1.5 -- true", 125},  /* no room for the document */
        {"--generation 2 --feeder length:14 -- true", 125},
        {"--document angle=3,width=6,height=8,backing=striped,shadows=1,seed=4 -- true", 0},
        {"--document angle=60 -- true", 125},
        {"--document colour=red -- true", 125},
        {"--document height=14,length=14 --feeder 1 -- true", 0},
        {"--document length=0.5 -- true", 125},
        {"--document width=6 --also-document length=4 -- true", 125},
        {"--generation 2 --document width=6,height=14,length=14 -- true", 0},
        {"--generation 2 --feeder 3 -- true", 0},
        {"--generation 2 --duplex-mode 8 -- true", 125},
        {"--generation 2 --duplex-reply 255,65535 -- true", 0},
        {"--generation 2 --duplex-reply 256,16 -- true", 125},
        {"--generation 2 --duplex-reply 1,65536 -- true", 125},
        {"--generation 2 --duplex-reply 1 -- true", 125},
        {"--generation 2 --side-fault lines:0@3 --side-fault endless@1 --side-fault width:600@2 -- true", 0},
        {"--generation 2 --side-fault negative@0 -- true", 125},
        {"--generation 2 --side-fault width:0@1 -- true", 125},
        {"--generation 2 --side-fault empty -- true", 125},
        {"--generation 2 --side-fault short@1 -- true", 125},
        {"--generation 2 --front net --net-fault header@1/3 -- true", 0},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so a status that was never set can't match.
        int status = -1;
        // A shell runs the line, which the quotes in the first row need. The messages of the
        // refused rows are dropped, as the exit status alone is checked.
        vexo_test::RunCommand(std::string(EMU_RUNNER) + " " + c.args + " 2>/dev/null", &status);
        EXPECT_EQ(status, c.status) << c.args;
    }
}
