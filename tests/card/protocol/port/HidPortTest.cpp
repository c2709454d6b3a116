/* The USB HID side of libQuenvo: a client process under umockdev-wrapper
 * opens the emulated terminal through the real libusb-1.0 and exchanges
 * whole reports with it, in endpoint and in control mode. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CardTerminal.h"
#include "TempDir.h"
#include "Wire.h"

using namespace vexo_card_emu;

namespace {

constexpr int kRunTimeoutMs = 30000;
const char kVersionRequestHex[] = "516254727A00000000047F01D486";

std::string Hex(const Bytes& b) { return HexText(b); }

/* One line of the client's output per step, split at blanks. */
struct ClientRun {
    int status = -1;
    std::vector<std::vector<std::string>> lines;
};

ClientRun RunClient(HidBridge& bridge, const std::vector<std::string>& steps) {
    vexo_test::TempDir dir;
    const std::string out = dir.file("client.txt");
    std::vector<std::string> argv = {PORT_CLIENT, out};
    argv.insert(argv.end(), steps.begin(), steps.end());
    ClientRun run;
    run.status = bridge.Run(argv, {}, kRunTimeoutMs);
    run.lines = vexo_test::ReadWordLines(out);
    return run;
}

std::string Padded(const Bytes& reply) {
    Bytes r = reply;
    r.resize((reply.size() + kHidReportSize - 1) / kHidReportSize * kHidReportSize, 0);
    return Hex(r);
}

const Bytes& VersionReply() {
    static const Bytes r = TerminalReply(0x7F01, kOk, Bytes(kVersionText, kVersionText + strlen(kVersionText)));
    return r;
}

TEST(HidPort, ExchangesReportsInEachMode) {
    for (const char* ext : {"", "MC;T3000", "mi"}) {
        CardTerminal terminal(TerminalOptions{});
        HidBridge bridge(terminal);
        const ClientRun run =
            RunClient(bridge, {"open", "USB", "4C4A0101", ext, "send", kVersionRequestHex, "recv", "64", "3000", "close"});
        ASSERT_EQ(run.status, 0) << ext;
        ASSERT_EQ(run.lines.size(), 4u) << ext;
        const long handle = std::stol(run.lines[0][1]);
        EXPECT_GE(handle, 1);
        EXPECT_LE(handle, 255);
        EXPECT_EQ(run.lines[0][2], "64");  // ExtendPara comes back with the output report size
        EXPECT_EQ(run.lines[1], (std::vector<std::string>{"send", "64"}));
        EXPECT_EQ(run.lines[2][3], Padded(VersionReply())) << ext;
        EXPECT_EQ(run.lines[3], (std::vector<std::string>{"close", "0"}));
        EXPECT_EQ(terminal.Requests(), std::vector<std::string>{kVersionRequestHex}) << ext;
        const HidBridge::Counts c = bridge.counts();
        const bool control = std::string(ext) == "MC;T3000";
        EXPECT_EQ(c.setReports, control ? 1 : 0) << ext;
        EXPECT_EQ(c.outTransfers, control ? 0 : 1) << ext;
        EXPECT_EQ(c.getReports > 0, control) << ext;
        EXPECT_EQ(c.inTransfers > 0, !control) << ext;
    }
}

TEST(HidPort, AReplyOfManyReportsArrivesWhole) {
    CardTerminal terminal(TerminalOptions{});
    HidBridge bridge(terminal);
    auto request = [](uint16_t command) {
        Bytes f = {'Q', 'b', 'T', 'r', 'z', 0, 0, 0, 0, 4, uint8_t(command >> 8), uint8_t(command)};
        const uint16_t crc = Crc16(&f[6], 6);
        f.push_back(uint8_t(crc >> 8));
        f.push_back(uint8_t(crc));
        return Hex(f);
    };
    const Bytes text = IdText(), photo = IdPhoto();
    Bytes data = {0x01, 0x00, 0x04, 0x00};
    data.insert(data.end(), text.begin(), text.end());
    data.insert(data.end(), photo.begin(), photo.end());
    const Bytes reply = TerminalReply(0x1302, kOk, IdReply(kOk, data));
    const ClientRun run = RunClient(bridge, {"open", "USB", "4C4A0101", "", "send", request(0x1300), "recv", "1",
                                             "3000", "send", request(0x1301), "recv", "1", "3000", "send",
                                             request(0x1302), "recv", std::to_string(reply.size()), "5000"});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 7u);
    EXPECT_EQ(run.lines[6][3], Padded(reply));
}

TEST(HidPort, ApduRepliesComeInReportSizedPieces) {
    TerminalOptions o;
    o.protocol = Protocol::Apdu;
    o.pieceSize = kHidReportSize;
    CardTerminal terminal(o);
    HidBridge bridge(terminal);
    /* User data: 64 bytes + 90 00 90 00 = 68 bytes, two pieces. */
    const ClientRun run = RunClient(bridge, {"open", "USB", "4C4A0101", "", "send", "FF004500020005", "recv", "1",
                                             "3000", "send", "FF004D0000", "recv", "128", "3000"});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(run.lines[2][3], Padded({0x90, 0x00}));
    Bytes expected;
    for (int i = 0; i < 62; ++i) expected.push_back(uint8_t(i));
    expected.insert(expected.end(), {0x61, 0x06, 0x3E, 0x3F, 0x90, 0x00, 0x90, 0x00});
    EXPECT_EQ(run.lines[4][3], Padded(expected));
}

TEST(HidPort, LongWritesGoOutAsWholeReports) {
    /* A 100-byte frame: two output reports, 128 bytes on the bus. */
    const Bytes data(86, 0x5A);
    Bytes frame = {'Q', 'b', 'T', 'r', 'z', 0, 0, 0, 0, uint8_t(data.size() + 4), 0x7F, 0x10};
    frame.insert(frame.end(), data.begin(), data.end());
    const uint16_t crc = Crc16(&frame[6], frame.size() - 6);
    frame.push_back(uint8_t(crc >> 8));
    frame.push_back(uint8_t(crc));
    ASSERT_EQ(frame.size(), 100u);
    CardTerminal terminal(TerminalOptions{});
    HidBridge bridge(terminal);
    const ClientRun run = RunClient(bridge, {"open", "USB", "4C4A0101", "", "send", Hex(frame), "recv", "1", "3000"});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.lines[1], (std::vector<std::string>{"send", "128"}));
    EXPECT_EQ(terminal.Requests(), std::vector<std::string>{Hex(frame)});
    EXPECT_EQ(run.lines[2][3], Padded(TerminalReply(0x7F10, kBadLength, {})));  // user data must be 64 bytes
}

TEST(HidPort, AWriteWithoutABufferFailsAndLeavesThePortOpen) {
    CardTerminal terminal(TerminalOptions{});
    HidBridge bridge(terminal);
    const ClientRun run = RunClient(bridge, {"open", "USB", "4C4A0101", "", "sendnull", "10", "send",
                                             kVersionRequestHex, "recv", "64", "3000", "close"});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(run.lines[1], (std::vector<std::string>{"send", "-1"}));
    EXPECT_EQ(run.lines[2], (std::vector<std::string>{"send", "64"}));
    EXPECT_EQ(run.lines[3], (std::vector<std::string>{"recv", "64", "64", Padded(VersionReply())}));
    EXPECT_EQ(run.lines[4], (std::vector<std::string>{"close", "0"}));
}

TEST(HidPort, SilenceTimesOutAndAMissingDeviceDoesNotOpen) {
    Fault silence = ParseFault("silence@all");
    TerminalOptions o;
    o.faults = {silence};
    CardTerminal terminal(o);
    HidBridge bridge(terminal);
    const ClientRun run = RunClient(bridge, {"open", "USB", "4C4A0199", "keep", "open", "USB", "4C4A0101", "T200",
                                             "send", kVersionRequestHex, "recv", "1", "600"});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 4u);
    EXPECT_EQ(run.lines[0], (std::vector<std::string>{"open", "-1", "keep"}));  // left as it was
    EXPECT_EQ(run.lines[3][1], "0");
    EXPECT_EQ(run.lines[3][2], "-1");  // each report read timed out after 200 ms
}

TEST(HidPort, AnUnpluggedTerminalFailsEveryTransfer) {
    TerminalOptions o;
    o.faults = {ParseFault("hangup@1")};
    CardTerminal terminal(o);
    HidBridge bridge(terminal);
    const ClientRun run = RunClient(bridge, {"open", "USB", "4C4A0101", "", "send", kVersionRequestHex, "recv", "1",
                                             "500", "send", kVersionRequestHex, "close"});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(run.lines[2][2], "-1");
    EXPECT_EQ(run.lines[3], (std::vector<std::string>{"send", "-1"}));
    EXPECT_EQ(run.lines[4], (std::vector<std::string>{"close", "0"}));
}

TEST(HidPort, TwoDevicesGetDistinctHandles) {
    CardTerminal terminal(TerminalOptions{}), pinPad(TerminalOptions{});
    HidBridge bridge(terminal, &pinPad);
    const ClientRun run = RunClient(bridge, {"open", "USB", "4C4A0101", "", "open", "USB", "4C4A0102", "",
                                             "send", kVersionRequestHex, "recv", "1", "3000"});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 4u);
    EXPECT_NE(run.lines[0][1], run.lines[1][1]);
    EXPECT_TRUE(terminal.Requests().empty());
    EXPECT_EQ(pinPad.Requests(), std::vector<std::string>{kVersionRequestHex});
}

}  // namespace
