/* The framed terminal's commands: terminal, SAM, ID card in both command
 * sets, slot routing of processor cards, M1, stripe, keypad and fingerprint. */
#include <gtest/gtest.h>

#include <cstring>

#include "TempDir.h"
#include "TerminalHelpers.h"

using namespace vexo_card_emu;
using namespace vexo_card_emu_test;

namespace {

// Asks a terminal through both command sets: Ask sends framed terminal commands, AskGa sends GA
// 467 frames. State such as a found card or a selected slot stays from one call to the next, so
// the order of the calls in a test matters.
class Framed : public ::testing::Test {
protected:
    // Builds a new terminal with no card found, selected or authenticated; tests use it to change
    // the cards midway.
    void Make(CardSetup cards = {}) {
        TerminalOptions o;
        o.cards = cards;
        o.logPath = log.file("requests.txt");
        t = std::make_unique<CardTerminal>(o);
    }
    void SetUp() override { Make(); }
    /* One exchange; the reply's status and data. */
    Parsed Ask(uint16_t command, const Bytes& data = {}, int afterMs = 0) {
        return TerminalData(Joined(Exchange(*t, TerminalRequest(command, data), afterMs, &now)));
    }
    /* A GA 467 exchange: SW3 and data. */
    Parsed AskGa(uint16_t command) {
        const Bytes f = Joined(Exchange(*t, GaRequest(command), 0, &now));
        Parsed p;
        // The smallest frame is 11 bytes: five of start, two of length, three of status and a
        // checksum. For anything shorter, an empty reply included, the result keeps its defaults.
        if (f.size() < 11) return p;
        p.status = f[9];
        // Data lies between the status and the checksum in the last byte.
        p.data.assign(f.begin() + 10, f.end() - 1);
        return p;
    }
    // Declared before the terminal and so destroyed after it: the folder outlives the terminal
    // that logs into it.
    vexo_test::TempDir log;
    std::unique_ptr<CardTerminal> t;
    Clock::time_point now = Clock::now();
};

// Joins byte strings, so an expected reply can be written as its parts.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(Framed, TerminalAndSamIdentity) {
    const Parsed v = Ask(0x7F01);
    EXPECT_EQ(v.status, kOk);
    EXPECT_EQ(std::string(v.data.begin(), v.data.end()), kVersionText);
    const Parsed sam = Ask(0x2404);
    // The data is itself a GA 467 frame. Its length 0014 is 20: three status bytes, 16 of SAM
    // number and the checksum. With five start and two length bytes that makes the 27 checked
    // below.
    EXPECT_EQ(ToHex(Bytes(sam.data.begin(), sam.data.begin() + 10)), "AAAAAA96690014000090");
    EXPECT_EQ(Bytes(sam.data.begin() + 10, sam.data.end() - 1), SamId());
    EXPECT_EQ(sam.data.size(), 27u);
    EXPECT_EQ(Ask(0x7F07, {1, 2, 3, 4, 5}).data, (Bytes{0x0B, 0xB8}));
    // The command takes exactly 64 bytes; 63 is refused, and what 64 stored is read back by
    // 0x7F0F.
    EXPECT_EQ(Ask(0x7F10, Bytes(63, 1)).status, kBadLength);
    EXPECT_EQ(Ask(0x7F10, Bytes(64, 7)).status, kOk);
    EXPECT_EQ(Ask(0x7F0F).data, Bytes(64, 7));
    EXPECT_EQ(Ask(0x2D00, FromHex("0123456789ABCDEF")).data.size(), 8u);
    EXPECT_EQ(Ask(0x9999).status, kUnknownCommand);
}

TEST_F(Framed, IdCardNeedsFindAndSelectAndCarriesGa467Replies) {
    // A read before find (0x1300) and select (0x1301) is refused.
    EXPECT_EQ(Ask(0x1302).status, kSelectFailed);
    EXPECT_EQ(Ask(0x1300).status, kOk);
    EXPECT_EQ(Ask(0x1301).status, kOk);
    const Parsed base = Ask(0x1302);
    ASSERT_EQ(base.status, kOk);
    const Bytes text = IdText(), photo = IdPhoto(), fp = IdFingerprint();
    ASSERT_EQ(text.size(), 256u);
    // The framed reply carries a complete GA 467 reply as its data, with a status and checksum of
    // its own.
    EXPECT_EQ(base.data, IdReply(kOk, Cat({{0x01, 0x00, 0x04, 0x00}, text, photo})));
    const Parsed withFp = Ask(0x1304);
    // From byte 9: the inner status 90, then the lengths 0100, 0400 and 0400 of text, photo and
    // fingerprint, that is 256, 1024 and 1024.
    EXPECT_EQ(ToHex(Bytes(withFp.data.begin() + 9, withFp.data.begin() + 16)), "90010004000400");
    EXPECT_EQ(withFp.data.size(), 10 + 6 + 256 + 1024 + 1024 + 1u);
    EXPECT_EQ(Ask(0x1303).data, IdReply(kOk, IdAppMsg()));
    EXPECT_EQ(Ask(0x1306).data, IdSerial());
    EXPECT_EQ(Ask(0x1307, FromHex("0084000004")).data, FromHex("112233449000"));
    /* The name field: UCS-2 little endian of 张 (5F20) and 三 (4E09). */
    EXPECT_EQ(ToHex(Bytes(text.begin(), text.begin() + 6)), "205F094E2000");
}

TEST_F(Framed, IdCardWithoutAppendedAddressOrAbsent) {
    CardSetup s;
    s.idAppMsg = false;
    Make(s);
    Ask(0x1300);
    Ask(0x1301);
    // That the card has no appended address is told by the inner status at byte 9 of the carried
    // reply.
    EXPECT_EQ(Ask(0x1303).data[9], kNoAppMsg);
    s.idCard = false;
    Make(s);
    EXPECT_EQ(Ask(0x1300).status, kNoIdCard);
    EXPECT_EQ(AskGa(0x2001).status, kNoIdCard);
}

TEST_F(Framed, Ga467CommandSet) {
    EXPECT_EQ(AskGa(0x3001).status, kSelectFailed);
    const Parsed find = AskGa(0x2001);
    // Find has a success status of its own; the base read below answers kOk.
    EXPECT_EQ(find.status, kGaFindOk);
    EXPECT_EQ(find.data, IdFindData());
    EXPECT_EQ(AskGa(0x2002).data, IdSelectData());
    const Parsed base = AskGa(0x3001);
    EXPECT_EQ(base.status, kOk);
    // AskGa has already taken off the frame, so the bare contents are compared here, not an
    // IdReply.
    EXPECT_EQ(base.data, Cat({{0x01, 0x00, 0x04, 0x00}, IdText(), IdPhoto()}));
    EXPECT_EQ(AskGa(0x3010).data.size(), 6 + 256 + 1024 + 1024u);
    EXPECT_EQ(AskGa(0x3003).data, IdAppMsg());
    EXPECT_EQ(AskGa(0x12FF).data, SamId());
}

TEST_F(Framed, ProcessorCardsFollowTheSelectedSlotAndType) {
    EXPECT_EQ(Ask(0x2701, {0}).status, kOk);
    EXPECT_EQ(Ask(0x1203, FromHex("00A4040000")).status, kNoCard);  // not powered
    // Powers the card in the selected slot and returns its ATR; APDUs are answered only after
    // this.
    EXPECT_EQ(Ask(0x1202).data, ContactAtr());
    // Reads three bytes from offset 5. Each byte of the card's file equals its offset, so 05 06 07
    // come back before 9000.
    EXPECT_EQ(Ask(0x1203, FromHex("00B0000503")).data, FromHex("0506079000"));
    EXPECT_EQ(Ask(0x2701, {1}).status, kOk);
    EXPECT_EQ(Ask(0x1202).data, SamCardAtr());
    Ask(0x2701, {3});
    // Slot 3 can be selected but holds no card, which shows only at power-up.
    EXPECT_EQ(Ask(0x1202).status, kNoCard);
    // Switches to type A; 0x1100 then has to find the card before 0x1102 may send it an APDU.
    Ask(0x2502);
    EXPECT_EQ(Ask(0x1102, FromHex("00A4040000")).status, kNoCard);  // not found yet
    EXPECT_EQ(Ask(0x1100).data, Cat({{0x04, 0x00}, RfAUid(), {0x20}}));
    EXPECT_EQ(Ask(0x1104).data, RfAAts());
    EXPECT_EQ(Ask(0x1102, FromHex("00A4040000")).data, FromHex("9000"));
    // An instruction the card doesn't know is answered by the card itself, with 6D00 as data.
    EXPECT_EQ(Ask(0x1102, FromHex("80CA000000")).data, FromHex("6D00"));
    Ask(0x2503);
    EXPECT_EQ(Ask(0x1101).data, RfBAtqb());
}

TEST_F(Framed, M1BlocksNeedTheirSectorAuthenticated) {
    EXPECT_EQ(Ask(0x1000).status, kOk);
    EXPECT_EQ(Ask(0x1002).data, M1Uid());
    EXPECT_EQ(Ask(0x1004, {60}).status, kAuthFailed);
    const Bytes keyA(6, 0xFF);
    // Authenticating through block 63 opens its sector, blocks 60 to 63.
    EXPECT_EQ(Ask(0x1003, Cat({{0, 63}, keyA, M1Uid()})).status, kOk);
    // A block not yet written holds its own number 16 times.
    EXPECT_EQ(Ask(0x1004, {60}).data, Bytes(16, 60));
    EXPECT_EQ(Ask(0x1004, {56}).status, kAuthFailed);  // another sector
    EXPECT_EQ(Ask(0x1005, Cat({{61}, Bytes(16, 0xAB)})).status, kOk);
    EXPECT_EQ(Ask(0x1004, {61}).data, Bytes(16, 0xAB));
    // A failed authentication also ends the earlier one: block 60, readable before, is refused on
    // the next line.
    EXPECT_EQ(Ask(0x1003, Cat({{1, 63}, Bytes(6, 0x00), M1Uid()})).status, kAuthFailed);
    EXPECT_EQ(Ask(0x1004, {60}).status, kAuthFailed);
}

TEST_F(Framed, StripeReadWaitsForTheSwipeOrTheCancel) {
    const Bytes request = TerminalRequest(0x1500, {5, 3});  // 5 s, tracks 1 and 2
    t->Receive(request.data(), request.size(), now);
    // Nothing is sent while the read waits: the default swipe falls after 150 ms and no later than
    // 200 ms.
    EXPECT_TRUE(t->Due(now + std::chrono::milliseconds(150)).empty());
    const Parsed read = TerminalData(Joined(t->Due(now + std::chrono::milliseconds(200))));
    EXPECT_EQ(read.status, kOk);
    const std::string t1 = kTrack1, t2 = kTrack2;
    // Bytes 3 to 5 are the track lengths; the third is 0 because only two tracks were asked for.
    Bytes expected = {0, 0, 0, uint8_t(t1.size()), uint8_t(t2.size()), 0};
    expected.insert(expected.end(), t1.begin(), t1.end());
    expected.insert(expected.end(), t2.begin(), t2.end());
    EXPECT_EQ(read.data, expected);

    CardSetup never;
    // A negative time means that no card is ever swiped.
    never.swipeAfterMs = -1;
    Make(never);
    t->Receive(request.data(), request.size(), now);
    EXPECT_TRUE(t->Due(now + std::chrono::milliseconds(1000)).empty());
    const Bytes cancel = TerminalRequest(0x1502);
    t->Receive(cancel.data(), cancel.size(), now + std::chrono::milliseconds(1000));
    const std::vector<Output> outs = t->Due(now + std::chrono::milliseconds(1000));
    // The cancel brings two replies in a fixed order: first the waiting read ends as cancelled,
    // then the cancel is confirmed.
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_EQ(outs[0].bytes, TerminalReply(0x1500, kMagCancelled, {}));
    EXPECT_EQ(outs[1].bytes, TerminalReply(0x1502, kOk, {}));
    EXPECT_TRUE(t->Due(now + std::chrono::seconds(10)).empty());  // the read is not answered twice

    Make(never);
    t->Receive(request.data(), request.size(), now);
    // With no swipe the read ends at the 5 seconds given in its request. The calls above passed
    // later times without moving now, so the count starts from the same moment.
    EXPECT_EQ(TerminalData(Joined(t->Due(now + std::chrono::seconds(5)))).status, kMagTimeout);
}

TEST_F(Framed, KeypadAndFingerprintModule) {
    const Parsed pin = Ask(0x2005, {32, 10}, 100);
    EXPECT_EQ(std::string(pin.data.begin(), pin.data.end()), kDefaultPin);
    EXPECT_EQ(Ask(0x2106, {1}).status, kOk);
    EXPECT_EQ(Ask(0x2303, Bytes(7, 1)).status, kOk);
    Ask(0x2202);
    Ask(0x2204, {0});
    const Parsed feature = Ask(0x2205, {0});
    EXPECT_EQ(feature.data, FpFeature());
    // 0x2208 matches while the feature sent here equals the captured one. The later 0x2206 with
    // 512 zero bytes replaces it, and the match fails.
    EXPECT_EQ(Ask(0x2206, Cat({{1}, FpFeature()})).status, kOk);
    EXPECT_EQ(Ask(0x2208).status, kOk);
    EXPECT_EQ(Ask(0x2206, Cat({{1}, Bytes(512, 0)})).status, kOk);
    EXPECT_EQ(Ask(0x2208).status, kNoMatch);
}

TEST_F(Framed, EveryRequestIsLoggedAndDamagedOnesAreNotAnswered) {
    Bytes damaged = TerminalRequest(0x7F01);
    // Flipping one bit of the last byte spoils the check value but keeps the length, so the frame
    // arrives whole and is dropped, yet still logged.
    damaged.back() ^= 1;
    EXPECT_TRUE(Joined(Exchange(*t, damaged, 0, &now)).empty());
    Ask(0x2404);
    AskGa(0x2001);
    // The GA 467 find request: length 0003 counts the command 2001 and the checksum, which is 00 ^
    // 03 ^ 20 ^ 01 = 22.
    const std::vector<std::string> expected = {ToHex(damaged), ToHex(TerminalRequest(0x2404)), "AAAAAA96690003200122"};
    EXPECT_EQ(t->Requests(), expected);
    EXPECT_EQ(vexo_test::ReadFile(log.file("requests.txt")), expected[0] + "\n" + expected[1] + "\n" + expected[2] + "\n");
}

}  // namespace
