/* Fault texts, their triggers, and what each kind does to a reply. */
#include <gtest/gtest.h>

#include "Faults.h"
#include "TerminalHelpers.h"

using namespace vexo_card_emu;
using namespace vexo_card_emu_test;

namespace {

// A fault is written as kind, an optional :argument, then @ and a trigger: a request number, all,
// or cmd= with a hex prefix of the command and an optional #n for its nth match.
TEST(Faults, TextForms) {
    const Fault a = ParseFault("noise:40@cmd=7F01#2");
    EXPECT_EQ(a.kind, FaultKind::Noise);
    EXPECT_EQ(a.arg, 40);
    EXPECT_EQ(a.prefix, (Bytes{0x7F, 0x01}));
    EXPECT_EQ(a.occurrence, 2u);
    EXPECT_EQ(ParseFault("bad-xor@3").nth, 3u);
    EXPECT_TRUE(ParseFault("split@all").all);
    // The status argument is read as hexadecimal, while the noise count 40 above is decimal.
    EXPECT_EQ(ParseFault("status:6A82@cmd=FF1032").arg, 0x6A82);
    // In order: no trigger, an unknown kind, request number 0, an argument for a kind that takes
    // none, no argument where one is needed, half a byte of prefix, match number 0, a negative and
    // a non-numeric argument.
    for (const char* bad : {"noise", "nonsense@1", "noise@0", "bad-crc:3@1", "status@1", "noise@cmd=7F0",
                            "noise@cmd=7F01#0", "short:-1@1", "split:x@1"})
        EXPECT_THROW(ParseFault(bad), std::invalid_argument) << bad;
}

TEST(Faults, TriggersCountRequestsAndMatches) {
    // Silence counts requests, noise counts matches of its own prefix, and trailing has no count
    // and fires at every match.
    FaultPlan plan({ParseFault("silence@2"), ParseFault("noise@cmd=1302#2"), ParseFault("trailing@cmd=13")});
    const Bytes version = {0x7F, 0x01}, read = {0x13, 0x02};
    EXPECT_EQ(plan.Next(read).size(), 1u);     // 1: trailing
    EXPECT_EQ(plan.Next(version).size(), 1u);  // 2: silence
    const std::vector<Fault> third = plan.Next(read);
    ASSERT_EQ(third.size(), 2u);               // 3: second read: noise and trailing
    EXPECT_EQ(third[0].kind, FaultKind::Noise);
    // The third read is past the noise fault's second match, so trailing alone is left.
    EXPECT_EQ(plan.Next(read).size(), 1u);
}

/* The version reply with one fault applied. */
Bytes Faulted(const std::string& fault, std::vector<Output>* outs = nullptr) {
    // A new terminal for each call makes the version request number 1, so a fault with @1 hits it
    // and one with @99 doesn't.
    TerminalOptions o;
    o.faults = {ParseFault(fault)};
    CardTerminal t(o);
    Clock::time_point now = Clock::now();
    std::vector<Output> got = Exchange(t, TerminalRequest(0x7F01), 100, &now);
    if (outs) *outs = got;
    return Joined(got);
}

// The same for a GA 467 request, whose reply has its start and length bytes at other offsets.
Bytes GaFaulted(const std::string& fault) {
    TerminalOptions o;
    o.faults = {ParseFault(fault)};
    CardTerminal t(o);
    Clock::time_point now = Clock::now();
    return Joined(Exchange(t, GaRequest(0x2001), 100, &now));
}

TEST(Faults, EachKindChangesTheReplyAsNamed) {
    const Bytes plain = Faulted("noise:0@99");  // a fault that never fires
    const size_t n = plain.size();
    EXPECT_EQ(Faulted("noise:7@1"), [&] { Bytes b(Bytes{'0', '1', '2', '3', '4', '5', '6'}); b.insert(b.end(), plain.begin(), plain.end()); return b; }());
    // With an argument the reply is cut to that many bytes, without one to half its size, rounded
    // down.
    EXPECT_EQ(Faulted("short:9@1"), Bytes(plain.begin(), plain.begin() + 9));
    EXPECT_EQ(Faulted("short@1").size(), n / 2);
    EXPECT_EQ(Faulted("trailing@1").size(), n + 3);
    EXPECT_TRUE(Faulted("silence@1").empty());
    EXPECT_NE(Faulted("bad-crc@1").back(), plain.back());
    EXPECT_EQ(Faulted("bad-echo@1")[10], 0x7F);
    EXPECT_EQ(Faulted("bad-start@1")[5], 1);
    EXPECT_EQ(TerminalData(Faulted("status:6F@1")).status, 0x6F);
    // Only the length field changes, not the bytes sent. The field is bytes 6 to 9, high byte
    // first, so 100 is added in byte 9.
    const Bytes longer = Faulted("long-length:100@1");
    EXPECT_EQ(longer.size(), n);
    EXPECT_EQ(longer[9], plain[9] + 100);
    const Bytes huge = Faulted("huge-length@1");
    // 00030D40 is 200000.
    EXPECT_EQ(ToHex(Bytes(huge.begin() + 6, huge.begin() + 10)), "00030D40");

    std::vector<Output> pieces;
    EXPECT_EQ(Faulted("split:5@1", &pieces), plain);
    // Rounds up, since the last piece may be short: 12 bytes in fives would be (12 + 4) / 5 = 3
    // pieces.
    EXPECT_EQ(pieces.size(), (n + 4) / 5);
    Faulted("hangup@1", &pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(pieces[0].hangup);

    const Bytes ga = GaFaulted("noise:0@99");
    EXPECT_NE(GaFaulted("bad-xor@1").back(), ga.back());
    EXPECT_EQ(GaFaulted("bad-crc@1"), ga);  // a terminal-frame fault leaves GA 467 alone
    // A GA 467 reply starts with AA AA AA 96 69; the changed byte is the fifth.
    EXPECT_EQ(GaFaulted("bad-start@1")[4], 0x68);
    EXPECT_EQ(GaFaulted("huge-length@1")[5], 0xFF);
}

TEST(Faults, EndlessNoiseRunsUntilTheNextRequest) {
    TerminalOptions o;
    o.faults = {ParseFault("endless-noise@1")};
    CardTerminal t(o);
    Clock::time_point now = Clock::now();
    const Bytes request = TerminalRequest(0x7F01);
    t.Receive(request.data(), request.size(), now);
    size_t noise = 0;
    // 50 polls, 5 ms apart, cover 250 ms of simulated time and must bring at least 3200 digits, 64
    // a poll on average.
    for (int i = 0; i < 50; ++i) {
        now += std::chrono::milliseconds(5);
        // Due sets wait to -1 when nothing is pending, so starting from -1 shows that it reported
        // more noise to come.
        int wait = -1;
        for (const Output& out : t.Due(now, &wait)) {
            noise += out.bytes.size();
            for (uint8_t b : out.bytes) ASSERT_TRUE(b >= '0' && b <= '9');
        }
        EXPECT_GE(wait, 0);
    }
    EXPECT_GE(noise, 50u * 64);
    t.Receive(request.data(), request.size(), now);  // the second request stops it and is answered
    const Bytes reply = Joined(t.Due(now));
    EXPECT_EQ(TerminalData(reply).status, kOk);
    // Starts at 0, so the -1 below must come from Due.
    int wait = 0;
    EXPECT_TRUE(t.Due(now + std::chrono::milliseconds(10), &wait).empty());
    EXPECT_EQ(wait, -1);
}

}  // namespace
