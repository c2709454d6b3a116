/* The APDU variant's exchange: length announcement, chained pieces and
 * their padding, status words, and the polled stripe and QR reads, against
 * a scripted port. */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "LoadedLibrary.h"
#include "ApduPieces.h"

using namespace telvane_test;

namespace {

TEST(ApduPieces, FollowTheChainingAndPaddingRules) {
    struct Case {
        const char* what;
        std::vector<const char*> pieces;
        int last;            // result of the last piece
        const char* reply;   // the reply so far
    } cases[] = {
        {"two pieces", {"0102 6110", "0304 9000"}, 1, "010203049000"},
        {"padded final piece", {"0506 9000 0000 0000"}, 1, "05069000"},
        {"90 01 behind padding", {"0506 9001 0000"}, -9, ""},
        {"90 01 unpadded", {"0506 9001"}, 1, "05069001"},
        {"padded intermediate piece", {"0102 6110 0000"}, -9, ""},
        {"card error", {"6A82"}, -9, ""},
        {"all zero", {"000000"}, 0, ""},
        {"one byte", {"90"}, -9, ""},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> reply;
        int state = 0;
        for (const char* p : c.pieces) {
            Bytes piece = FromHex(p);
            state = AddApduPiece(piece.data(), (long)piece.size(), reply, kMaxApduReply);
        }
        EXPECT_EQ(state, c.last) << c.what;
        EXPECT_EQ(ToHex(reply.data(), reply.size()), c.reply) << c.what;
    }
    std::vector<unsigned char> reply;
    Bytes big(200, 1);
    big.insert(big.end(), {0x61, 0x00});
    EXPECT_EQ(AddApduPiece(big.data(), (long)big.size(), reply, 100), -1);  // beyond the room
}

TEST(ApduPieces, ReadsThatCarrySeveralPiecesAreCutAtThePieceSize) {
    ApduReply reply;
    Bytes first = FromHex("0102 6102"), rest = FromHex("0304 6102 0506 6102 0708 9000");
    EXPECT_EQ(AddApduRead(first.data(), (long)first.size(), reply, kMaxApduReply), 0);
    EXPECT_EQ(reply.pieceSize, 4);
    EXPECT_EQ(AddApduRead(rest.data(), (long)rest.size(), reply, kMaxApduReply), 1);
    EXPECT_EQ(ToHex(reply.data.data(), reply.data.size()), "0102030405060708" "9000");
}

class ApduTransport : public ::testing::Test {
protected:
    LoadedLibrary lib{Variant::Apdu, PortLibrary::Fake};
    void SetUp() override {
        ASSERT_GT(lib.Fn<long(const char*, const char*, const char*)>("OpenDevice")("COMx", "9600", nullptr), 0);
    }
    void Reply(const char* hex) { lib.QueueRead(FromHex(hex)); }
    long CpuApdu(unsigned char slot, const Bytes& apdu, Bytes* answer) {
        answer->assign(4096, 0);
        unsigned long length = 0;
        long r = lib.Fn<long(unsigned char, long, const unsigned char*, unsigned char*, unsigned long*)>("CpuApdu")(
            slot, (long)apdu.size(), apdu.data(), answer->data(), &length);
        answer->resize(r == 0 ? length : 0);
        return r;
    }
};

TEST_F(ApduTransport, HeaderCommandIsAnnouncedThenSent) {
    Reply("9000");
    Reply("56583130 9000 9000");
    char model[256] = {0};
    EXPECT_EQ(lib.Fn<long(char*)>("TerminalGetModel")(model), 0);
    EXPECT_STREQ(model, "VX10");
    std::vector<Bytes> sent = lib.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(ToHex(sent[0]), "FF004500020005");
    EXPECT_EQ(ToHex(sent[1]), "FF00480000");
}

/* The model text goes into a buffer of no stated size: it is cut to the
 * 255 characters and NUL of the interface's 256-byte text areas. */
TEST_F(ApduTransport, ALongVersionTextIsCutTo255Characters) {
    Reply("9000");
    Bytes reply(300, 'M');
    for (unsigned char b : {0x90, 0x00, 0x90, 0x00}) reply.push_back(b);
    lib.QueueRead(reply);
    std::vector<char> model(400, 'x');
    EXPECT_EQ(lib.Fn<long(char*)>("TerminalGetModel")(model.data()), 0);
    EXPECT_EQ(std::string(model.data()), std::string(255, 'M'));
    EXPECT_EQ(model[256], 'x');
}

/* The reader serial comes out of a 1024-byte area: a reply that fills it is
 * read, one beyond it refused. */
TEST_F(ApduTransport, ReaderSerialReplyMayFillItsWholeArea) {
    for (size_t size : {1024u, 1025u}) {
        Reply("9000");
        std::string text = "ABCDEF0123456789XYZW";
        Bytes reply(text.begin(), text.end());
        reply.resize(size, 'Q');
        for (unsigned char b : {0x90, 0x00, 0x90, 0x00}) reply.push_back(b);
        lib.QueueRead(reply);
        char sn[64] = "untouched";
        long r = lib.Fn<long(char*)>("TerminalGetSSCardDriverSn")(sn);
        EXPECT_EQ(r, size == 1024 ? 0 : -1) << size;
        EXPECT_STREQ(sn, size == 1024 ? "00090005" "0123456789XY" : "untouched") << size;
    }
}

TEST_F(ApduTransport, RawApduChainedRepliesAndCardErrors) {
    Reply("9000");  // SwitchSlot: select 0x0400 (a terminal command: its status, then 90 00)
    Reply("9000 9000");
    Reply("9000");  // announcement of the APDU
    Reply("AABB 6110");
    Reply("CCDD 9000");
    Bytes apdu = FromHex("00A4040008A000000003000000"), answer;
    EXPECT_EQ(CpuApdu(1, apdu, &answer), 0);
    EXPECT_EQ(ToHex(answer), "AABBCCDD");
    std::vector<Bytes> sent = lib.Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(ToHex(sent[0]), "FF004500020006");
    EXPECT_EQ(ToHex(sent[1]), "FF0041040100");
    EXPECT_EQ(ToHex(sent[2]), "FF00450002000D");
    EXPECT_EQ(sent[3], apdu);

    Reply("9000");
    Reply("6A82");  // a second APDU on the same slot sends no select
    EXPECT_EQ(CpuApdu(1, apdu, &answer), -9);
    EXPECT_EQ(lib.Sent().size(), 6u);
}

TEST_F(ApduTransport, AnnouncementRefusedMeansTheApduIsNotSent) {
    Reply("6F00 9000");
    char model[256];
    EXPECT_EQ(lib.Fn<long(char*)>("TerminalGetModel")(model), -9);
    EXPECT_EQ(lib.Sent().size(), 1u);
}

TEST_F(ApduTransport, HeaderReplyTooShortForItsStatusWordsIsRefused) {
    Reply("9000");
    Reply("9000");
    char model[256];
    EXPECT_EQ(lib.Fn<long(char*)>("TerminalGetModel")(model), -1);
}

TEST_F(ApduTransport, ChainThatStopsTimesOut) {
    Reply("9000");
    Reply("9000 9000");
    Reply("9000");
    Reply("AABB 6110");
    Bytes answer;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CpuApdu(1, FromHex("0084000008"), &answer), -10);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));  // ended, not waiting for good
}

typedef long MagReadFn(unsigned char, char*, char*, char*, unsigned char);

TEST_F(ApduTransport, MagReadParsesTheThreeTrackText) {
    struct Case {
        const char* text;
        long result;
        const char* t1;
        const char* t2;
        const char* t3;
    } cases[] = {{"%ABC?;1234=5678?;E?", 0, "ABC", "1234=5678", ""}, {"%;1234=5678?;E?", -99, "-", "-", "-"}};
    for (const Case& c : cases) {
        Reply("9000");
        Reply("9000 9000");  // work mode
        Reply("9000");
        Bytes text(c.text, c.text + std::strlen(c.text));
        text.insert(text.end(), {0x90, 0x00, 0x90, 0x00});
        lib.QueueRead(text);
        char t1[512] = "-", t2[512] = "-", t3[512] = "-";
        EXPECT_EQ(lib.Fn<MagReadFn>("MagRead")(123, t1, t2, t3, 5), c.result) << c.text;
        EXPECT_STREQ(t1, c.t1);
        EXPECT_STREQ(t2, c.t2);
        EXPECT_STREQ(t3, c.t3);
    }
}

/* TimeOutSec 0: the work mode asks for 0 tenths and the read gives up at
 * once. Whether its one poll is made depends on whether the millisecond clock
 * ticked since the start, so the test leaves the poll's replies queued and
 * checks nothing after them. */
TEST_F(ApduTransport, MagReadWithoutATimeOutAsksForNoWaitAndGivesUp) {
    Reply("9000");
    Reply("9000 9000");
    Reply("9000");
    Reply("6300 9000");
    char t[512];
    EXPECT_EQ(lib.Fn<MagReadFn>("MagRead")(1, t, t, t, 0), -10);
    EXPECT_EQ(ToHex(lib.Sent().at(1)), "FF5001000200" "00");
}

TEST_F(ApduTransport, MagReadWorkModeTimeOutIsClampedNotWrapped) {
    char t[512];
    Reply("9000");
    Reply("9000 9000");
    for (int i = 0; i < 40; ++i) {  // the terminal answers each poll: nothing swiped yet
        Reply("9000");
        Reply("6300 9000");
    }
    std::thread cancel([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        lib.Fn<long()>("MagCancel")();
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lib.Fn<MagReadFn>("MagRead")(1, t, t, t, 30), -10);
    cancel.join();
    // Ended by the cancel, long before the read's own 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    std::vector<Bytes> sent = lib.Sent();
    bool found = false;
    for (const Bytes& s : sent) found |= ToHex(s) == "FF5001000200FF";  // 30 s: the longest, 25.5 s
    EXPECT_TRUE(found);
}

TEST_F(ApduTransport, UnsupportedFunctionsAnswerMinus4AndSendNothing) {
    unsigned char buf[64];
    unsigned long len;
    EXPECT_EQ(lib.Fn<long()>("M1Halt")(), -4);
    EXPECT_EQ(lib.Fn<long(unsigned char, unsigned char*, unsigned long*)>("M0ReadBlock")(48, buf, &len), -4);
    EXPECT_EQ(lib.Fn<long(unsigned char, unsigned char*, unsigned long*)>("M0ReadBlock")(49, buf, &len), -2);
    EXPECT_EQ(lib.Fn<long(long, unsigned char, unsigned char)>("mSetPacketCutting")(64, 2, 0), -4);
    EXPECT_EQ(lib.Fn<long(unsigned char*)>("SdtFindCard")(buf), -4);
    EXPECT_EQ(lib.Sent().size(), 0u);
    EXPECT_FALSE(lib.Has("CommandTransmit"));
    EXPECT_FALSE(lib.Has("SetLogFile"));
}

TEST_F(ApduTransport, CpuPowerOnReadsTheContactlessAnswerToReset) {
    Reply("9000");
    Reply("9000 9000");  // select 0x0011
    Reply("9000");
    Reply("9000 9000");  // power
    Reply("9000");
    Reply("9000 9000");  // reset
    Reply("9000");
    Reply("0400 04A1B2C3 20 05 0102030405 9000 9000");
    unsigned char atr[64] = {0};
    unsigned long len = 0;
    EXPECT_EQ(lib.Fn<long(unsigned char, unsigned char*, unsigned long*)>("CpuPowerOn")('a', atr, &len), 0);
    EXPECT_EQ(len, 5u);
    EXPECT_EQ(ToHex(atr, 5), "0102030405");
    EXPECT_EQ(lib.Fn<long(unsigned char, unsigned char*, unsigned long*)>("CpuPowerOn")(2, atr, &len), -2);
}

/* An answer to reset shorter than the fields read from it is refused: no
 * UID or ATR made of bytes the terminal never sent. */
TEST_F(ApduTransport, AnswersToResetTooShortForTheirFieldsAreRefused) {
    const auto selectAndPowerOn = [this] {
        for (int step = 0; step < 3; ++step) {  // select, slot power, card power-on
            Reply("9000");
            Reply("9000 9000");
        }
        Reply("9000");
    };
    selectAndPowerOn();
    Reply("0400 04A1 9000 9000");  // the UID would be offsets 2 to 5
    unsigned char uid[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    unsigned long uidLen = 99;
    EXPECT_EQ(lib.Fn<long(unsigned char*, unsigned long*)>("M1FindCard")(uid, &uidLen), -1);
    EXPECT_EQ(ToHex(uid, 8), "EEEEEEEEEEEEEEEE");
    EXPECT_EQ(uidLen, 99u);
    EXPECT_EQ(lib.Sent().size(), 8u);  // the answer to reset was asked for and came

    selectAndPowerOn();
    Reply("0400 04A1B2C3 20 09 0102030405 9000 9000");  // announces 9 bytes, carries 5
    unsigned char atr[64] = {0xEE};
    unsigned long atrLen = 99;
    EXPECT_EQ(lib.Fn<long(unsigned char, unsigned char*, unsigned long*)>("CpuPowerOn")('a', atr, &atrLen), -1);
    EXPECT_EQ(atr[0], 0xEE);
    EXPECT_EQ(atrLen, 99u);
    EXPECT_EQ(lib.Sent().size(), 16u);
}

}  // namespace
