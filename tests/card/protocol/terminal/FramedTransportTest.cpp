/* The framed variant's exchange through the library as loaded, against a
 * scripted port: request bytes, reply checks, hostile terminals, short
 * sends, packet cutting and a missing port library. */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "FrameReplies.h"

using namespace telvane_test;

namespace {

typedef long TransmitFn(unsigned long, long, const unsigned char*, unsigned char*, long*, unsigned char*,
                        unsigned long);

struct Exchange {
    long result;
    unsigned char status = 0xEE;
    long length = -1;
    Bytes data = Bytes(kMaxReplyData);
};

class FramedTransport : public ::testing::Test {
protected:
    LoadedLibrary lib{Variant::Framed, PortLibrary::Fake};
    void SetUp() override { ASSERT_GT(lib.Fn<long(const char*, const char*, const char*)>("OpenDevice")("COMx", "9600", ""), 0); }
    Exchange Run(const char* fn, unsigned long command, const Bytes& data = Bytes(), unsigned long timeOut = 500) {
        Exchange e;
        e.result = lib.Fn<TransmitFn>(fn)(command, (long)data.size(), data.data(), &e.status, &e.length,
                                          e.data.data(), timeOut);
        return e;
    }
};

TEST_F(FramedTransport, SendsThePublishedRequestAndHandsBackStatusAndData) {
    lib.QueueRead(TerminalReply(Request(0x7F01), 0x90, FromHex("0102030405")));
    Exchange e = Run("CommandTransmit", 0x7F01);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.status, 0x90);
    ASSERT_EQ(e.length, 5);
    EXPECT_EQ(ToHex(e.data.data(), 5), "0102030405");
    EXPECT_EQ(ToHex(lib.Sent().at(0)), "516254727A00000000047F01D486");
}

TEST_F(FramedTransport, GA467ExchangeHandsBackSW3AndTheData) {
    lib.QueueRead(GA467Reply(0x9F, FromHex("00000000")));
    Exchange e = Run("GA467Transmit", 0x2001);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.status, 0x9F);
    EXPECT_EQ(e.length, 4);
    EXPECT_EQ(ToHex(lib.Sent().at(0)), "AAAAAA9669000320012" "2");
}

TEST_F(FramedTransport, NoiseSplitReadsAndTrailingBytesAreHandled) {
    Bytes reply = TerminalReply(Request(0x1302), 0x90, Bytes(2000, 0x33));
    lib.QueueRead(FromHex("00FF5162"));  // noise, and a false start
    for (size_t at = 0; at < reply.size(); at += 700)
        lib.QueueRead(Bytes(reply.begin() + at, reply.begin() + std::min(reply.size(), at + 700)));
    lib.QueueRead(FromHex("010203"));
    Exchange e = Run("CommandTransmit", 0x1302);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.length, 2000);
}

TEST_F(FramedTransport, BrokenRepliesGiveTheirCodesAndNoData) {
    Bytes noEcho = TerminalReply(Request(0x7F01), 0x90, Bytes(3, 1));
    noEcho[10] = 0x7F;
    Bytes badCrc = TerminalReply(Request(0x7F01), 0x90, Bytes(3, 1));
    badCrc.back() ^= 0x55;
    Bytes badXor = GA467Reply(0x90, Bytes(3, 1));
    badXor.back() ^= 0x55;
    struct Case {
        const char* fn;
        Bytes reply;
        long expected;
    } cases[] = {{"CommandTransmit", noEcho, -6}, {"CommandTransmit", badCrc, -7}, {"GA467Transmit", badXor, -7}};
    for (const Case& c : cases) {
        lib.QueueRead(c.reply);
        Exchange e = Run(c.fn, c.fn[0] == 'C' ? 0x7F01 : 0x2001);
        EXPECT_EQ(e.result, c.expected) << c.fn;
        EXPECT_EQ(e.length, 0);
        EXPECT_EQ(e.status, 0xEE);
    }
}

TEST_F(FramedTransport, HostileTerminalsEndWithinTheTimeOut) {
    Bytes tooLong = TerminalReply(Request(0x7F01), 0x90, Bytes(10, 1));
    tooLong[9] += 100;  // claims 100 bytes more than follow
    Bytes truncated = TerminalReply(Request(0x7F01), 0x90, Bytes(10, 1));
    truncated.resize(truncated.size() - 4);
    Bytes huge = FromHex("516254727A0000FFFFFF7F01");
    struct Case {
        const char* what;
        Bytes reply;
        bool noise;
        long expected;
    } cases[] = {{"silence", Bytes(), false, -10},
                 {"longer than the data", tooLong, false, -10},
                 {"truncated", truncated, false, -10},
                 {"beyond the buffer", huge, false, -6},
                 {"endless noise", Bytes(), true, -10}};
    for (const Case& c : cases) {
        if (!c.reply.empty()) lib.QueueRead(c.reply);
        lib.Fake<void(int)>("FakePortSetNoise")(c.noise);
        auto start = std::chrono::steady_clock::now();
        Exchange e = Run("CommandTransmit", 0x7F01, Bytes(), 300);
        long ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                      .count();
        EXPECT_EQ(e.result, c.expected) << c.what;
        EXPECT_LT(ms, 5000) << c.what;  // ended by the 300 ms time-out, not waiting for good
        lib.Fake<void(int)>("FakePortSetNoise")(0);
    }
}

/* A reply that is whole when its last read returns is taken, even when that
 * read ended after the time-out. */
TEST_F(FramedTransport, AReplyCompletedByAReadThatEndsPastTheTimeOutIsTaken) {
    lib.Fake<void(int)>("FakePortSetReadDelay")(100);
    lib.QueueRead(TerminalReply(Request(0x7F01), 0x90, FromHex("0102")));
    Exchange e = Run("CommandTransmit", 0x7F01, Bytes(), 10);
    lib.Fake<void(int)>("FakePortSetReadDelay")(0);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.length, 2);
}

/* The identity text needs the 16 bytes of the identity: a shorter one is
 * refused rather than padded with bytes the terminal never sent. */
TEST_F(FramedTransport, SamIdentityTextNeedsSixteenBytes) {
    Bytes samReply = FromHex("AAAAAA966900140000900102030405060708090A");
    samReply.push_back(0x00);  // the XOR byte, not checked here
    lib.QueueRead(TerminalReply(Request(0x2404), 0x90, samReply));
    char text[64] = "untouched";
    EXPECT_EQ(lib.Fn<long(char*)>("SamGetIdStr")(text), -1);
    EXPECT_STREQ(text, "untouched");
    lib.QueueRead(GA467Reply(0x90, FromHex("0102030405060708090A0B0C0D0E0F")));
    EXPECT_EQ(lib.Fn<long(char*)>("SdtSamGetIdStr")(text), -1);
    EXPECT_STREQ(text, "untouched");
    lib.QueueRead(GA467Reply(0x90, FromHex("0100020003000000040000000500000099")));
    EXPECT_EQ(lib.Fn<long(char*)>("SdtSamGetIdStr")(text), 0);
    EXPECT_STREQ(text, "01.02-00000003-0000000004-0000000005");
}

/* The identity text has 36 characters, as its callers size their buffers:
 * numbers too large for their fields do not push it beyond. */
TEST_F(FramedTransport, SamIdentityTextStaysWithinItsThirtySixCharacters) {
    lib.QueueRead(GA467Reply(0x90, Bytes(16, 0xFF)));
    char text[64];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(lib.Fn<long(char*)>("SdtSamGetIdStr")(text), 0);
    EXPECT_STREQ(text, "65535.65535-4294967295-4294967295-42");
    EXPECT_EQ(std::string(text + 37, sizeof text - 37), std::string(sizeof text - 37, 'x'));
}

TEST_F(FramedTransport, ShortSendGivesMinus8) {
    lib.Fake<void(long)>("FakePortSetShortSend")(3);
    EXPECT_EQ(Run("CommandTransmit", 0x7F01).result, -8);
}

TEST_F(FramedTransport, PacketCuttingPrefixesEachPacketWithItsPayloadLength) {
    ASSERT_EQ(lib.Fn<long(long, unsigned char, unsigned char)>("mSetPacketCutting")(64, 2, 0), 0);
    Bytes reply = TerminalReply(Request(0x1203, Bytes(86, 7)), 0x90, FromHex("9000"));
    // Each read is one packet: prefix, payload, and padding that is not payload.
    Bytes p1 = {0, 10};
    p1.insert(p1.end(), reply.begin(), reply.begin() + 10);
    p1.insert(p1.end(), 20, 0xEE);
    Bytes p2 = {0, (unsigned char)(reply.size() - 10)};
    p2.insert(p2.end(), reply.begin() + 10, reply.end());
    lib.QueueRead(p1);
    lib.QueueRead(p2);
    Exchange e = Run("CommandTransmit", 0x1203, Bytes(86, 7));  // a 100-byte request
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.length, 2);
    std::vector<Bytes> sent = lib.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size(), 64u);
    EXPECT_EQ(ToHex(sent[0].data(), 2), "003E");
    EXPECT_EQ(sent[1].size(), 40u);
    EXPECT_EQ(ToHex(sent[1].data(), 2), "0026");
}

TEST_F(FramedTransport, LongTextRepliesAreCutAndOversizedCardRepliesRefused) {
    std::string version = "$TYPE=M1$$SOFTVER=" + std::string(300, 'v') + "$$HARDVER=H$";
    lib.QueueRead(TerminalReply(Request(0x7F01), 0x90, Bytes(version.begin(), version.end())));
    char model[256] = {0};
    EXPECT_EQ(lib.Fn<long(char*)>("TerminalGetModel")(model), 0);
    EXPECT_STREQ(model, "M1");
    // An ID-card reply bigger than the 4096-byte area is refused from its head on.
    Bytes head = TerminalReply(Request(0x1302), 0x90, Bytes(5000, 0x11));
    head.resize(20);
    lib.QueueRead(head);
    Bytes ch(8192), ph(8192);
    unsigned long chLen = 0, phLen = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lib.Fn<long(unsigned char*, unsigned long*, unsigned char*, unsigned long*)>("IdReadBaseMsg")(
                  ch.data(), &chLen, ph.data(), &phLen),
              -6);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(FramedTransport, IdRepliesWhoseLengthsExceedTheirDataGiveMinus1) {
    // Text length 0x0800 and photo length 0x0800 announced, 10 bytes present.
    Bytes id = FromHex("AAAAAA9669 000E 0000 90 0800 0800 0102030405060708090A");
    lib.QueueRead(TerminalReply(Request(0x1302), 0x90, id));
    Bytes ch(16, 0xEE), ph(16, 0xEE);
    unsigned long chLen = 0, phLen = 0;
    EXPECT_EQ(lib.Fn<long(unsigned char*, unsigned long*, unsigned char*, unsigned long*)>("IdReadBaseMsg")(
                  ch.data(), &chLen, ph.data(), &phLen),
              -1);
    EXPECT_EQ(ch, Bytes(16, 0xEE));
}

/* The appended-address message: 0x91 at byte 9 answers 145 whatever the
 * head; otherwise the head AA AA AA 96 69, 0x90 at byte 9 and the 70 bytes
 * from byte 10 are needed, and anything else answers -1 and writes nothing. */
TEST_F(FramedTransport, AppendedAddressNeedsItsHeadAndSeventyBytes) {
    const Bytes address(70, 0x41);
    const struct {
        const char* head;
        unsigned char sw3;
        size_t bytes;
        long result;
    } cases[] = {{"AAAAAA9669", 0x90, 70, 0}, {"AAAAAA9669", 0x90, 69, -1}, {"AAAAAA9669", 0x9F, 70, -1},
                 {"AAAAAA9669", 0x8F, 70, -1}, {"AAAAAA9670", 0x90, 70, -1}, {"ABAAAA9669", 0x90, 70, -1},
                 {"AAAAAA9670", 0x91, 0, 145}, {"AAAAAA9669", 0x91, 70, 145}};
    for (const auto& c : cases) {
        Bytes id = FromHex(std::string(c.head) + "0048 0000");
        id.push_back(c.sw3);
        id.insert(id.end(), address.begin(), address.begin() + long(c.bytes));
        lib.QueueRead(TerminalReply(Request(0x1303), 0x90, id));
        Bytes out(80, 0xEE);
        unsigned long outLen = 99;
        EXPECT_EQ(lib.Fn<long(unsigned char*, unsigned long*)>("IdReadNewAppMsg")(out.data(), &outLen), c.result)
            << c.head << " " << int(c.sw3) << " " << c.bytes;
        if (c.result == 0) {
            EXPECT_EQ(outLen, 70u);
            EXPECT_EQ(Bytes(out.begin(), out.begin() + 70), address);
        } else {
            EXPECT_EQ(outLen, 99u);
            EXPECT_EQ(out, Bytes(80, 0xEE));
        }
    }
}

/* The commands that take one byte send exactly that byte. */
TEST_F(FramedTransport, OneByteCommandsSendTheirByteAlone) {
    const struct {
        const char* fn;
        unsigned long command;
    } cases[] = {{"mTerminalSetBaud", 0x7F0B}, {"mSoundPlayVoice", 0x2106}, {"mSamSetBaud", 0x2403},
                 {"mRfSelectChip", 0x2501},    {"mContactSelectSlot", 0x2701}, {"mM1Transfer", 0x1008},
                 {"mM1Restore", 0x1009},       {"mFpPicToChar", 0x2204}};
    size_t sent = 0;
    for (const auto& c : cases) {
        lib.QueueRead(TerminalReply(Request(c.command, {0x5A}), 0x90, Bytes()));
        EXPECT_EQ(lib.Fn<long(unsigned char)>(c.fn)(0x5A), 0x90) << c.fn;
        const auto all = lib.Sent();
        ASSERT_EQ(all.size(), sent + 1) << c.fn;
        EXPECT_EQ(ToHex(all.back()), ToHex(Request(c.command, {0x5A}))) << c.fn;
        sent = all.size();
    }
}

/* A match step that brings no valid answer is an error, not "no match". */
TEST_F(FramedTransport, FingerprintMatchWithoutAValidAnswerReportsTheFailure) {
    Bytes feature(512, 0x21);
    for (int buffer : {0, 1}) {
        Bytes request(513, 0);
        request[0] = (unsigned char)buffer;
        std::copy(feature.begin(), feature.end(), request.begin() + 1);
        lib.QueueRead(TerminalReply(Request(0x2206, request), 0x90, Bytes()));
    }
    Bytes badCrc = TerminalReply(Request(0x2208), 0x90, Bytes());
    badCrc.back() ^= 0x55;
    lib.QueueRead(badCrc);
    unsigned long score = 7;
    EXPECT_EQ(lib.Fn<long(long, const unsigned char*, long, const unsigned char*, unsigned long*)>("FpMatchFeature")(
                  512, feature.data(), 512, feature.data(), &score),
              -7);
    EXPECT_EQ(score, 0u);
    EXPECT_EQ(lib.Sent().size(), 3u);
}

TEST(FramedWithoutPortLibrary, EveryDeviceFunctionAnswersMinus5) {
    LoadedLibrary lib(Variant::Framed, PortLibrary::None);
    EXPECT_EQ(lib.Fn<long(const char*, const char*, const char*)>("OpenDevice")("COMx", "9600", nullptr), -5);
    EXPECT_EQ(lib.Fn<long()>("CloseDevice")(), -5);
    unsigned char status = 0x11;
    long length = 77;
    unsigned char data[16];
    EXPECT_EQ(lib.Fn<TransmitFn>("CommandTransmit")(0x7F01, 0, nullptr, &status, &length, data, 100), -5);
    EXPECT_EQ(lib.Fn<TransmitFn>("GA467Transmit")(0x2001, 0, nullptr, &status, &length, data, 100), -5);
    EXPECT_EQ(status, 0x11);
    EXPECT_EQ(length, 77);
    EXPECT_EQ(lib.Fn<long(void*)>("SetJNIEnv")(nullptr), -5);
}

}  // namespace
