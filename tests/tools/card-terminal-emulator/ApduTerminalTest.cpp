/* The APDU terminal: announcements, header commands, slot routing of card
 * APDUs, long replies in pieces, polled stripe and QR reads, report padding. */
#include <gtest/gtest.h>

#include "TerminalHelpers.h"

using namespace vexo_card_emu;
using namespace vexo_card_emu_test;

namespace {

// Drives a terminal on simulated time: now is handed to each call and moved on by hand, so waits
// cost no real time. A request goes through Send as an announcement and then the APDU; Reply joins
// the pieces that Send returns.
class Apdu : public ::testing::Test {
protected:
    // Replaces the terminal, so the selected slot, powered cards and request list start afresh.
    // Tests call it again for other cards or another piece size.
    void Make(size_t pieceSize = 256, CardSetup cards = {}) {
        TerminalOptions o;
        o.protocol = Protocol::Apdu;
        o.pieceSize = pieceSize;
        o.cards = cards;
        t = std::make_unique<CardTerminal>(o);
    }
    void SetUp() override { Make(); }
    /* The announcement and the APDU; the reply pieces of the APDU. */
    std::vector<Bytes> Send(const Bytes& apdu, int afterMs = 0) {
        // The last two bytes announce the APDU's length, high byte first: 5 gives 00 05, 300 would
        // give 01 2C.
        const Bytes announce = {0xFF, 0x00, 0x45, 0x00, 0x02, uint8_t(apdu.size() >> 8), uint8_t(apdu.size())};
        EXPECT_EQ(Joined(Exchange(*t, announce, 0, &now)), (Bytes{0x90, 0x00}));
        std::vector<Bytes> pieces;
        for (const Output& o : Exchange(*t, apdu, afterMs, &now)) pieces.push_back(o.bytes);
        return pieces;
    }
    /* The reply with the pieces joined the way the host joins them. */
    Bytes Reply(const Bytes& apdu) {
        Bytes all;
        for (const Bytes& p : Send(apdu, 1000)) {
            // A piece that ends in 61 and one more byte has a successor, and those two bytes are
            // cut off. The last piece keeps its status, so the joined reply still ends in it.
            const bool more = p.size() >= 2 && p[p.size() - 2] == 0x61;
            all.insert(all.end(), p.begin(), more ? p.end() - 2 : p.end());
        }
        return all;
    }
    std::unique_ptr<CardTerminal> t;
    Clock::time_point now = Clock::now();
};

TEST_F(Apdu, HeaderCommandsAnswerDataStatusAnd9000) {
    const Bytes v = Reply(FromHex("FF00480000"));
    // Two status words, four bytes in all, follow the text of a header command.
    const std::string text(v.begin(), v.end() - 4);
    EXPECT_EQ(text, kVersionText);
    EXPECT_EQ(ToHex(Bytes(v.end() - 4, v.end())), "90009000");
    // An unknown header command puts its error in the first word only; the second stays 9000.
    EXPECT_EQ(Reply(FromHex("FF00990000")), FromHex("6D009000"));
    const Bytes sn = Reply(FromHex("FF004B0002"));
    EXPECT_EQ(std::string(sn.begin(), sn.end() - 4), kSsCardDriverSnReply);
    // The announcement and the APDU are logged as separate requests. All three APDUs are five
    // bytes long, so their announcements are equal.
    EXPECT_EQ(t->Requests(), (std::vector<std::string>{"FF004500020005", "FF00480000", "FF004500020005",
                                                        "FF00990000", "FF004500020005", "FF004B0002"}));
}

TEST_F(Apdu, CardApdusGoToTheSelectedSlot) {
    EXPECT_EQ(Reply(FromHex("0084000008")), FromHex("6A82"));  // no slot yet
    EXPECT_EQ(Reply(FromHex("FF0041040100")), FromHex("90009000"));  // select 0x0400
    EXPECT_EQ(Reply(FromHex("FF0043000101")), FromHex("90009000"));
    Bytes atr = ContactAtr();
    atr.insert(atr.end(), {0x90, 0x00, 0x90, 0x00});
    EXPECT_EQ(Reply(FromHex("FF00460000")), atr);
    // An APDU passed to the card carries just the card's own status word, unlike the header
    // commands with two.
    EXPECT_EQ(Reply(FromHex("0084000004")), FromHex("112233449000"));
    Reply(FromHex("FF0041000111"));  // type A
    Reply(FromHex("FF0043000101"));
    const Bytes ra = Reply(FromHex("FF00460000"));
    // Here byte 7 holds the length of the ATS, which starts at byte 8 and is six bytes long.
    EXPECT_EQ(ra[7], RfAAts().size());
    EXPECT_EQ(Bytes(ra.begin() + 8, ra.begin() + 8 + 6), RfAAts());
    Reply(FromHex("FF0041000115"));  // M1
    Reply(FromHex("FF0043000101"));
    const Bytes m1 = Reply(FromHex("FF00460000"));
    EXPECT_EQ(Bytes(m1.begin() + 2, m1.begin() + 6), M1Uid());
    // Authenticates with block 3F, which is 63, and a key of six FF bytes. Sectors are four blocks
    // here, so this opens 60 to 63: block 3E (62) can be read and holds its own number 16 times,
    // while block 04 lies in another sector and is refused with 6982.
    EXPECT_EQ(Reply(FromHex("FF883F6006FFFFFFFFFFFF")), FromHex("90009000"));
    Bytes block = Reply(FromHex("FFB0003E10"));
    EXPECT_EQ(Bytes(block.begin(), block.end() - 4), Bytes(16, 62));
    EXPECT_EQ(Reply(FromHex("FFB0000410")), FromHex("69829000"));
}

TEST_F(Apdu, IdReadsArriveInPiecesAndJoinToTheGa467Reply) {
    Reply(FromHex("FF0041000113"));
    Reply(FromHex("FF0042000100"));
    Reply(FromHex("FF0043000101"));
    const std::vector<Bytes> pieces = Send(FromHex("FF10320000"), 1000);
    // The reply is 10 + 4 + 256 + 1024 + 1 = 1295 bytes before its status. A full piece carries
    // 254 of them, so five pieces hold 1270 and a sixth is needed.
    ASSERT_GT(pieces.size(), 5u);
    // The last piece is left out: it may be shorter and ends in 9000, not in 61.
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].size(), 256u);
        EXPECT_EQ(pieces[i][254], 0x61);
    }
    Bytes expected = IdReply(kOk, [] {
        // Two lengths, high byte first: 0100 is 256 for the text, 0400 is 1024 for the photo.
        Bytes d = {0x01, 0x00, 0x04, 0x00};
        Bytes text = IdText(), photo = IdPhoto();
        d.insert(d.end(), text.begin(), text.end());
        d.insert(d.end(), photo.begin(), photo.end());
        return d;
    }());
    expected.insert(expected.end(), {0x90, 0x00});
    EXPECT_EQ(Reply(FromHex("FF10320000")), expected);
    const Bytes sam = Reply(FromHex("FF10360000"));
    EXPECT_EQ(ToHex(Bytes(sam.begin(), sam.begin() + 10)), "AAAAAA96690014000090");
}

TEST_F(Apdu, StripeAndQrReadsAreNotReadyUntilTheirTime) {
    const std::string expected = std::string("%") + kTrack1 + "?;" + kTrack2 + "?;E?";
    CardSetup s;
    s.swipeAfterMs = 500;
    Make(256, s);
    const Bytes workMode = FromHex("FF50010002" "0032");
    Send(workMode);
    // Sent without a wait, before the swipe at 500 ms, so the answer is 6300 (not ready) instead
    // of silence.
    const std::vector<Bytes> early = Send(FromHex("FF50020000"));
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0], FromHex("63009000"));
    // 600 ms takes the clock past the swipe, and the same command now returns the tracks.
    now += std::chrono::milliseconds(600);
    const Bytes got = Reply(FromHex("FF50020000"));
    EXPECT_EQ(std::string(got.begin(), got.end() - 4), expected);
    Send(FromHex("FF60030002" "000A"));
    now += std::chrono::milliseconds(300);
    const Bytes qr = Reply(FromHex("FF60040000"));
    EXPECT_EQ(std::string(qr.begin(), qr.end() - 4), kDefaultQr);
}

TEST_F(Apdu, ReportPaddingBehindARequestIsDropped) {
    Make(kHidReportSize);
    Bytes report = {0xFF, 0x00, 0x45, 0x00, 0x02, 0x00, 0x05};
    report.resize(kHidReportSize, 0);
    t->Receive(report.data(), report.size(), now, true);
    EXPECT_EQ(Joined(t->Due(now)), (Bytes{0x90, 0x00}));
    // assign cuts the buffer to five bytes before the zeros are added, so nothing of the
    // announcement is left in the second report.
    report.assign({0xFF, 0x00, 0x48, 0x00, 0x00});
    report.resize(kHidReportSize, 0);
    t->Receive(report.data(), report.size(), now, true);
    const std::vector<Output> outs = t->Due(now);
    ASSERT_EQ(outs.size(), 1u);  // the version text fits one 64-byte piece
    EXPECT_EQ(std::string(outs[0].bytes.begin(), outs[0].bytes.end() - 4), kVersionText);
    EXPECT_EQ(t->Requests(), (std::vector<std::string>{"FF004500020005", "FF00480000"}));
}

}  // namespace
