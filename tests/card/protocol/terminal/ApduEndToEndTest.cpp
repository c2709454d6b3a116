/* Every exported operation of the APDU variant through the real port
 * library and the emulated APDU terminal on a pseudo-terminal: slot
 * switching, chained replies, polled stripe and QR reads with cancel. */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "CardData.h"
#include "EmulatedTerminal.h"

using namespace telvane_test;
namespace emu = vexo_card_emu;

namespace {

// These are function types, not pointers: Fn adds the pointer. Symbols are looked up by name
// alone, so nothing checks that a type here matches the exported function. A wrong one compiles
// and fails only when called.
typedef unsigned long ULen;
typedef long NoArgs();
typedef long BufLen(unsigned char*, ULen*);
typedef long MagFn(unsigned char, char*, char*, char*, unsigned char);

class ApduEndToEnd : public ::testing::Test {
protected:
    std::unique_ptr<EmulatedTerminal> t;
    void Start(emu::CardSetup cards = {}) {
        emu::TerminalOptions o = Options(emu::Protocol::Apdu);
        o.cards = cards;
        // The old terminal is destroyed before the new one is built. A single reset with the new
        // object would build it first and have both alive at once.
        t.reset();
        t.reset(new EmulatedTerminal(Variant::Apdu, o));
        ASSERT_GT(t->Open(), 0);
        // Commands sent while opening are left out, so index 0 of Apdus() is the first command of
        // the test itself.
        t->Mark();
    }
    void SetUp() override { Start(); }
    template <typename F>
    F* Fn(const char* name) {
        return t->lib().Fn<F>(name);
    }
    long Call(const char* name) { return Fn<NoArgs>(name)(); }
    /* The APDUs the terminal received, without their announcements. */
    std::vector<std::string> Apdus() {
        // An announcement is FF00450002 and a two-byte length, such as FF004500020005 before a
        // 5-byte APDU. The port tests cover these; here they would only shift the indexes.
        std::vector<std::string> out;
        for (const std::string& r : t->Commands())
            if (r.compare(0, 10, "FF00450002") != 0) out.push_back(r);
        return out;
    }
};

TEST_F(ApduEndToEnd, TerminalFunctions) {
    char model[256] = {0}, sn[64] = {0};
    EXPECT_EQ(Fn<long(char*)>("TerminalGetModel")(model), 0);
    EXPECT_STREQ(model, emu::kVersionText);
    EXPECT_EQ(Call("TerminalHeartBeat"), 0);
    unsigned char user[128];
    ULen len = 0;
    EXPECT_EQ(Fn<BufLen>("TerminalGetUserData")(user, &len), 0);
    EXPECT_EQ(len, 64u);
    EXPECT_EQ(Fn<long(long, const unsigned char*)>("TerminalSetUserData")(64, user), 0);
    // User data is limited to 64 bytes. The call with 65 is refused before anything is sent, which
    // is why six calls leave five APDUs.
    EXPECT_EQ(Fn<long(long, const unsigned char*)>("TerminalSetUserData")(65, user), -2);
    EXPECT_EQ(Fn<long(char*)>("TerminalGetSSCardDriverSn")(sn), 0);
    // The library puts 00090005 in front itself and adds 12 characters taken from the terminal's
    // reply.
    EXPECT_STREQ(sn, "00090005" "0123456789AB");
    std::vector<std::string> expected = {"FF00480000", "FF00480000", "FF004D0000"};
    std::vector<std::string> apdus = Apdus();
    ASSERT_EQ(apdus.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(apdus.begin(), apdus.begin() + 3), expected);
    // Only the header is compared, since the user data follows it. Its last byte, 0x40, is the
    // length 64.
    EXPECT_EQ(apdus[3].substr(0, 10), "FF004C0040");
    EXPECT_EQ(apdus[4], "FF004B0200");
}

TEST_F(ApduEndToEnd, SecurityModuleAndIdCard) {
    EXPECT_EQ(Call("SamGetStatus"), 0);
    unsigned char id[128];
    ULen idLen = 0;
    ASSERT_EQ(Fn<BufLen>("SamGetId")(id, &idLen), 0);
    EXPECT_EQ(Bytes(id, id + idLen), emu::SamId());
    char text[64];
    EXPECT_EQ(Fn<long(char*)>("SamGetIdStr")(text), 0);
    EXPECT_STREQ(text, emu::kSamIdText);
    EXPECT_EQ(Call("IdFindCard"), 0);
    EXPECT_EQ(Call("IdSelectCard"), 0);
    ExpectIdCardMessages(t->lib(), "IdReadBaseMsg", "IdReadBaseFpMsg");
    Bytes app(128), sn(64);
    ULen appLen = 0, snLen = 0;
    // The lengths are outputs, and only that many bytes of the larger buffers are compared.
    ASSERT_EQ(Fn<BufLen>("IdReadNewAppMsg")(app.data(), &appLen), 0);
    EXPECT_EQ(Bytes(app.begin(), app.begin() + appLen), emu::IdAppMsg());
    ASSERT_EQ(Fn<BufLen>("IdReadSn")(sn.data(), &snLen), 0);
    EXPECT_EQ(Bytes(sn.begin(), sn.begin() + snLen), emu::IdManageInfo());
    std::vector<std::string> apdus = Apdus();
    EXPECT_NE(std::find(apdus.begin(), apdus.end(), "FF10330000"), apdus.end());  // the appended address
    // Every ID and SAM call selects slot 0x13 and powers it again.
    EXPECT_EQ(apdus[0], "FF0041000113");
    // SamGetStatus accounts for the first three APDUs: select, power and the command. Index 3 is
    // already the select of SamGetId.
    EXPECT_EQ(apdus[1], "FF0042000100");
    EXPECT_EQ(apdus[2], "FF10350000");
    EXPECT_EQ(apdus[3], "FF0041000113");
    unsigned char none[8];
    // -4 is the answer for an operation this variant does not support.
    EXPECT_EQ(Fn<long(unsigned char*)>("SdtFindCard")(none), -4);
}

TEST_F(ApduEndToEnd, ProcessorCardsSwitchSlotsOnce) {
    auto powerOn = Fn<long(unsigned char, unsigned char*, ULen*)>("CpuPowerOn");
    auto apdu = Fn<long(unsigned char, long, const unsigned char*, unsigned char*, ULen*)>("CpuApdu");
    unsigned char atr[256], answer[512];
    ULen atrLen = 0, answerLen = 0;
    ASSERT_EQ(powerOn(1, atr, &atrLen), 0);
    EXPECT_EQ(Bytes(atr, atr + atrLen), emu::ContactAtr());
    // The last byte asks for 8 bytes. The answer length counts these alone, as the status words
    // are taken off.
    Bytes challenge = FromHex("0084000008");
    EXPECT_EQ(apdu(1, 5, challenge.data(), answer, &answerLen), 0);
    EXPECT_EQ(answerLen, 8u);
    // Power-on uses 'a' and the APDUs below use 'A': both name the same slot, so no select is sent
    // between them.
    ASSERT_EQ(powerOn('a', atr, &atrLen), 0);
    EXPECT_EQ(Bytes(atr, atr + atrLen), emu::RfAAts());
    t->Mark();
    EXPECT_EQ(apdu('A', 5, challenge.data(), answer, &answerLen), 0);
    EXPECT_EQ(apdu('A', 5, challenge.data(), answer, &answerLen), 0);
    // Back on the contact slot without a power-on: the card there answers 6A 82.
    EXPECT_EQ(apdu(1, 5, challenge.data(), answer, &answerLen), -9);
    // The two APDUs for 'A' go out without a select because that slot is already current. Only the
    // change to slot 1 adds FF0041040100, and it adds no power-on.
    std::vector<std::string> expected = {"0084000008", "0084000008", "FF0041040100", "0084000008"};
    EXPECT_EQ(Apdus(), expected);
    // 2 is not a slot number the library knows, so this is a parameter error (-2) and not a card
    // error (-9).
    EXPECT_EQ(powerOn(2, atr, &atrLen), -2);
    EXPECT_EQ(Fn<long(unsigned char)>("CpuPowerOff")(1), 0);
    ASSERT_EQ(powerOn(17, atr, &atrLen), 0);
    EXPECT_EQ(Bytes(atr, atr + atrLen), emu::SamCardAtr());
    // Reads 4 bytes from offset 0, which the emulated card fills with 00 01 02 03.
    Bytes readBinary = FromHex("00B0000004");
    EXPECT_EQ(apdu(17, 5, readBinary.data(), answer, &answerLen), 0);
    EXPECT_EQ(ToHex(answer, answerLen), "00010203");
}

TEST_F(ApduEndToEnd, M1Card) {
    unsigned char uid[16], block[64];
    ULen uidLen = 0, blockLen = 0;
    ASSERT_EQ(Fn<BufLen>("M1FindCard")(uid, &uidLen), 0);
    EXPECT_EQ(Bytes(uid, uid + uidLen), emu::M1Uid());
    Bytes key(6, 0xFF);
    EXPECT_EQ(Fn<long(unsigned char, unsigned char, const unsigned char*, const unsigned char*)>("M1Authentication")(
                  'B', 2, key.data(), uid),
              0);
    // Block 9 lies in sector 2 (blocks 8 to 11), the sector authenticated just before. The
    // emulated block starts with its own number.
    ASSERT_EQ(Fn<long(unsigned char, unsigned char*, ULen*)>("M1ReadBlock")(9, block, &blockLen), 0);
    EXPECT_EQ(block[0], 9);
    Bytes data(16, 0x5A);
    EXPECT_EQ(Fn<long(unsigned char, long, const unsigned char*)>("M1WriteBlock")(9, 16, data.data()), 0);
    EXPECT_EQ(Call("M1Halt"), -4);
    std::vector<std::string> apdus = Apdus();
    EXPECT_EQ(apdus[0], "FF0041000115");
    // The sector is turned into its last block: 2 * 4 + 3 = 11, or 0x0B. 0x61 selects key B, 06 is
    // the key length and the six key bytes follow.
    EXPECT_NE(std::find(apdus.begin(), apdus.end(), "FF880B6106FFFFFFFFFFFF"), apdus.end());
}

TEST_F(ApduEndToEnd, MagneticStripeAndQrCode) {
    // A cancel given before a read does not end that read.
    EXPECT_EQ(Call("MagCancel"), 0);
    EXPECT_EQ(Call("QrCancel"), 0);
    // The "-" shows whether a track was written: the third must come back as an empty string, not
    // untouched.
    char t1[512] = "-", t2[512] = "-", t3[512] = "-";
    EXPECT_EQ(Fn<MagFn>("MagRead")(123, t1, t2, t3, 5), 0);
    EXPECT_STREQ(t1, emu::kTrack1);
    EXPECT_STREQ(t2, emu::kTrack2);
    EXPECT_STREQ(t3, "");
    // The time-out goes out in tenths of a second: 5 s is 50, or 0x32. That this is the first APDU
    // also shows that the two cancels sent none.
    EXPECT_EQ(Apdus()[0], "FF5001000200" "32");
    char qr[512] = {0};
    EXPECT_EQ(Fn<long(char*, unsigned char)>("QrRead")(qr, 5), 0);
    EXPECT_STREQ(qr, emu::kDefaultQr);
    EXPECT_EQ(Fn<MagFn>("MagWrite")(1, t1, t2, t3, 1), -4);
}

TEST_F(ApduEndToEnd, PolledReadsEndOnCancelFromAnotherThread) {
    emu::CardSetup cards;
    // With no swipe and no code ever offered, only the cancel or the time-out can end the reads.
    cards.swipeAfterMs = -1;
    cards.qrAfterMs = -1;
    Start(cards);
    struct Case {
        const char* cancel;
        std::function<long()> read;
    };
    char t1[512], qr[512];
    Case cases[] = {{"MagCancel", [&] { return Fn<MagFn>("MagRead")(1, t1, t1, t1, 20); }},
                    {"QrCancel", [&] { return Fn<long(char*, unsigned char)>("QrRead")(qr, 20); }}};
    for (const Case& c : cases) {
        std::thread other([&] {
            // A cancel given before the read starts has no effect, so the thread waits until the
            // read is polling.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(Call(c.cancel), 0);
        });
        auto start = std::chrono::steady_clock::now();
        // A cancelled read returns the same -10 as one that timed out. Only the elapsed time below
        // tells the two apart.
        EXPECT_EQ(c.read(), -10) << c.cancel;
        // The thread uses c by reference and must end before the loop moves on.
        other.join();
        // Ended by the cancel, long before the read's own 20 s.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.cancel;
    }
}

TEST(ApduHostileTerminal, FaultsGiveTheirCodesWithinTheTimeOut) {
    // The number after @ counts what the terminal receives: 1 is the announcement, 2 the APDU
    // itself. A bad status gives -9 at either step, and a reply that never comes gives -10.
    struct Case {
        const char* fault;
        long expected;
    } cases[] = {{"silence@2", -10}, {"status:6A82@2", -9}, {"hangup@1", -10}, {"status:6F00@1", -9}};
    for (const Case& c : cases) {
        // Each case gets its own library and terminal, so a fault leaves nothing behind for the
        // next.
        EmulatedTerminal t(Variant::Apdu, Options(emu::Protocol::Apdu, {c.fault}));
        ASSERT_GT(t.Open(), 0);
        char model[256];
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(t.lib().Fn<long(char*)>("TerminalGetModel")(model), c.expected) << c.fault;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.fault;  // no hang
    }
}

TEST_F(ApduEndToEnd, CallsAfterCloseHaveNoSlotEntry) {
    EXPECT_EQ(Call("CloseDevice"), 0);
    // Marked after the close, so that anything the close itself sends is not counted against the
    // call below.
    t->Mark();
    // The call fails with -3 before its slot select, so the terminal receives nothing.
    EXPECT_EQ(Call("SamGetStatus"), -3);
    EXPECT_TRUE(Apdus().empty());
}

}  // namespace
