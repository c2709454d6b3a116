/* Device bookkeeping of the protocol library: handles, slot entries per
 * device, a failed open, the handshake's preconditions and key setting. */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <cstring>

#include "Encrypt.h"
#include "HandshakeKeys.h"
#include "FrameReplies.h"

using namespace telvane_test;

namespace {

typedef long OpenFn(const char*, const char*, const char*);
typedef long AuthenticFn(int, int, const unsigned char*, const unsigned char*, const unsigned char*,
                         const unsigned char*, unsigned char*);

/* A status-only reply in the terminal's frame to command `cmd`. */
Bytes Ok(unsigned long cmd) { return TerminalReply(Request(cmd), 0x90, Bytes()); }

/* Command codes of the terminal frames sent. */
std::vector<std::string> Commands(const LoadedLibrary& lib) {
    std::vector<std::string> out;
    for (const Bytes& b : lib.Sent()) out.push_back(ToHex(b.data() + 10, 2));
    return out;
}

TEST(Devices, EachDeviceKeepsItsOwnSlotEntry) {
    LoadedLibrary lib(Variant::Framed, PortLibrary::Fake);
    auto open = lib.Fn<OpenFn>("OpenDevice");
    auto find = lib.Fn<long()>("IdFindCard");
    long first = open("COMa", "9600", nullptr), second = open("COMb", "9600", "");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    for (unsigned long cmd : {0x2503, 0x1300, 0x2503, 0x1300, 0x1300}) lib.QueueRead(Ok(cmd));
    EXPECT_EQ(find(), 0);  // second device: type B selected, then find
    EXPECT_EQ(lib.Fn<long(long)>("SetCurrentDevice")(first), 0);
    EXPECT_EQ(find(), 0);  // first device: its own entry, so select again
    EXPECT_EQ(lib.Fn<long(long)>("SetCurrentDevice")(second), 0);
    EXPECT_EQ(find(), 0);  // second device remembers type B
    std::vector<std::string> expected = {"2503", "1300", "2503", "1300", "1300"};
    EXPECT_EQ(Commands(lib), expected);
}

TEST(Devices, FailedOpenLeavesTheFailureAsTheTransportHandle) {
    LoadedLibrary lib(Variant::Framed, PortLibrary::Fake);
    auto open = lib.Fn<OpenFn>("OpenDevice");
    long good = open("COMa", "9600", "");
    ASSERT_GT(good, 0);
    EXPECT_EQ(open("BAD", "9600", ""), -2);
    EXPECT_EQ(lib.Fn<long()>("GetCurrentDevice")(), -2);
    EXPECT_EQ(lib.Fn<long()>("TerminalHeartBeat")(), -3);  // the port library does not know -2
    EXPECT_EQ(lib.Fn<long(long)>("SetCurrentDevice")(good), 0);
    lib.QueueRead(Ok(0x7F07));
    EXPECT_EQ(lib.Fn<long()>("TerminalHeartBeat")(), 0);
    EXPECT_EQ(lib.Fn<long()>("CloseDevice")(), 0);
    EXPECT_EQ(lib.Fn<long()>("IdFindCard")(), -3);
}

// The processor-card functions look for the device's slot entry before they
// look at the slot: without an entry every slot, served or not, gives -3.
TEST(Devices, ProcessorCardsWithoutSlotEntryAnswerMinus3BeforeTheSlotCheck) {
    LoadedLibrary lib(Variant::Framed, PortLibrary::Fake);
    auto powerOn = lib.Fn<long(unsigned char, unsigned char*, unsigned long*)>("CpuPowerOn");
    auto apdu = lib.Fn<long(unsigned char, long, const unsigned char*, unsigned char*, unsigned long*)>("CpuApdu");
    auto powerOff = lib.Fn<long(unsigned char)>("CpuPowerOff");
    unsigned char atr[64], answer[64];
    unsigned long n = 0;
    const unsigned char challenge[5] = {0x00, 0x84, 0x00, 0x00, 0x08};
    for (int slot : {0, 1, 6, 16, 22, int('A')}) {
        EXPECT_EQ(powerOn(slot, atr, &n), -3) << int(slot);
        EXPECT_EQ(apdu(slot, 5, challenge, answer, &n), -3) << int(slot);
        EXPECT_EQ(powerOff(slot), -3) << int(slot);
    }
    ASSERT_GT(lib.Fn<OpenFn>("OpenDevice")("COMa", "9600", ""), 0);
    for (int slot : {0, 6, 16, 22}) EXPECT_EQ(powerOn(slot, atr, &n), -2) << slot;
    EXPECT_EQ(lib.Fn<long()>("CloseDevice")(), 0);
    EXPECT_EQ(powerOn(6, atr, &n), -3);
    EXPECT_TRUE(lib.Sent().empty());
}

TEST(Devices, OverlongExtendParaIsCutNotOverrun) {
    LoadedLibrary lib(Variant::Framed, PortLibrary::Fake);
    std::string extend(5000, 'T');
    EXPECT_GT(lib.Fn<OpenFn>("OpenDevice")("COMa", "9600", extend.c_str()), 0);
}

const unsigned char kF1[8] = {1, 2, 3, 4, 5, 6, 7, 8}, kF2[8] = {8, 7, 6, 5, 4, 3, 2, 1}, kF3[8] = {0xAA},
                    kChallenge[8] = {0x55, 0x44};

Bytes Expected(const unsigned char* table, int index) {
    unsigned char data[24], key[16];
    std::memcpy(data, kF2, 8);
    std::memcpy(data + 8, kF3, 8);
    std::memcpy(data + 16, kF1, 8);
    DeliverySessionKey(1, 2, data, table + index * 16, key);
    Bytes out(8);
    TripleDES_Decrypt(kChallenge, key, out.data());
    return out;
}

TEST(Authentic, NeedsAnOpenDeviceAndArgumentsInRange) {
    for (Variant v : {Variant::Framed, Variant::Apdu}) {
        LoadedLibrary lib(v, PortLibrary::Fake);
        auto authentic = lib.Fn<AuthenticFn>("Authentic");
        Bytes answer(8, 0xEE);
        EXPECT_EQ(authentic(0, 1, kF1, kF2, kF3, kChallenge, answer.data()), -99);
        EXPECT_EQ(answer, Bytes(8, 0xEE));
        ASSERT_GT(lib.Fn<OpenFn>("OpenDevice")("COMa", "9600", ""), 0);
        for (auto bad : {std::make_pair(-1, 1), std::make_pair(8, 1), std::make_pair(0, 0), std::make_pair(0, 4)})
            EXPECT_EQ(authentic(bad.first, bad.second, kF1, kF2, kF3, kChallenge, answer.data()), -98);
        EXPECT_EQ(authentic(3, 2, kF1, kF2, kF3, kChallenge, answer.data()), 0);
        unsigned char table[128];
        LoadHandshakeKeys("", table);
        EXPECT_EQ(answer, Expected(table, 3));
        EXPECT_EQ(lib.Fn<long()>("CloseDevice")(), 0);
        EXPECT_EQ(authentic(3, 2, kF1, kF2, kF3, kChallenge, answer.data()), 0);  // close keeps the flag
    }
}

/* The handshake answer computed with libcrypto from its definition: the
 * data blocks Factor2, Factor3, Factor1 in that order, one a level; each
 * level's key the triple-DES encryptions of the block and of its complement
 * under the key before; the answer the challenge decrypted under the last. */
Bytes Libcrypto(const unsigned char* tableKey, int levels, const unsigned char* f1, const unsigned char* f2,
                const unsigned char* f3, const unsigned char* challenge) {
    unsigned char key[16];
    std::memcpy(key, tableKey, 16);
    const unsigned char* blocks[3] = {f2, f3, f1};
    auto schedule = [](const unsigned char* k, DES_key_schedule* k1, DES_key_schedule* k2) {
        DES_cblock a, b;
        std::memcpy(a, k, 8);
        std::memcpy(b, k + 8, 8);
        DES_set_key_unchecked(&a, k1);
        DES_set_key_unchecked(&b, k2);
    };
    for (int l = 0; l < levels; ++l) {
        DES_key_schedule k1, k2;
        schedule(key, &k1, &k2);
        DES_cblock d, c, left, right;
        std::memcpy(d, blocks[l], 8);
        for (int i = 0; i < 8; ++i) c[i] = (unsigned char)~blocks[l][i];
        DES_ecb3_encrypt(&d, &left, &k1, &k2, &k1, DES_ENCRYPT);
        DES_ecb3_encrypt(&c, &right, &k1, &k2, &k1, DES_ENCRYPT);
        std::memcpy(key, left, 8);
        std::memcpy(key + 8, right, 8);
    }
    DES_key_schedule k1, k2;
    schedule(key, &k1, &k2);
    DES_cblock in, out;
    std::memcpy(in, challenge, 8);
    DES_ecb3_encrypt(&in, &out, &k1, &k2, &k1, DES_DECRYPT);
    return Bytes(out, out + 8);
}

TEST(Authentic, EachLevelCountAgreesWithLibcrypto) {
    unsigned char table[128];
    LoadHandshakeKeys("", table);
    const unsigned char otherF1[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    for (Variant v : {Variant::Framed, Variant::Apdu}) {
        LoadedLibrary lib(v, PortLibrary::Fake);
        ASSERT_GT(lib.Fn<OpenFn>("OpenDevice")("COMa", "9600", ""), 0);
        auto authentic = lib.Fn<AuthenticFn>("Authentic");
        for (int index : {0, 5, 7})
            for (int levels = 1; levels <= 3; ++levels) {
                Bytes answer(8), changed(8);
                ASSERT_EQ(authentic(index, levels, kF1, kF2, kF3, kChallenge, answer.data()), 0);
                EXPECT_EQ(answer, Libcrypto(table + 16 * index, levels, kF1, kF2, kF3, kChallenge))
                    << index << " " << levels;
                /* Factor1 enters only at the third level. */
                ASSERT_EQ(authentic(index, levels, otherF1, kF2, kF3, kChallenge, changed.data()), 0);
                EXPECT_EQ(changed, Libcrypto(table + 16 * index, levels, otherF1, kF2, kF3, kChallenge));
                EXPECT_EQ(changed == answer, levels < 3) << index << " " << levels;
            }
    }
}

TEST(Authentic, KeyTableComesFromTheSetting) {
    unsigned char table[128];
    for (int i = 0; i < 128; ++i) table[i] = (unsigned char)(i * 5 + 1);
    LoadedLibrary lib(Variant::Framed, PortLibrary::Fake, false,
                      "# card libraries\nAuthenticKeys = " + ToHex(table, 128) + "\n");
    ASSERT_GT(lib.Fn<OpenFn>("OpenDevice")("COMa", "9600", ""), 0);
    Bytes answer(8);
    EXPECT_EQ(lib.Fn<AuthenticFn>("Authentic")(6, 2, kF1, kF2, kF3, kChallenge, answer.data()), 0);
    EXPECT_EQ(answer, Expected(table, 6));
}

TEST(Log, PortCallsAndFramesAreLoggedWithoutTheirPayload) {
    LoadedLibrary lib(Variant::Framed, PortLibrary::Fake, true);
    ASSERT_GT(lib.Fn<OpenFn>("OpenDevice")("COMa", "9600", nullptr), 0);
    lib.QueueRead(Ok(0x2D01));
    Bytes key(16, 0x77);
    EXPECT_EQ(lib.Fn<long(long, const unsigned char*)>("TerminalLineDownloadKey")(16, key.data()), 0);
    std::string log = lib.Log();
    for (const char* expected :
         {"]: ===========[OpenDevice(PortType = COMa, PortPara = 9600, ExtendPara = )]===========",
          "]: pOpenPort(PortType = COMa, PortPara = 9600, ExtendPara = )", "]: pOpenPort() = 7, ExtendPara = ",
          "]: ===========[TerminalLineDownloadKey(KeyLen = 16, Key)]===========",
          "]: Key = [16 bytes not logged]", "]: ---->516254727A00000000142D01 [18 bytes not logged]",
          "]: <----516254727A00",
          "]: pSendBuff(PortHandle = 7, SendLength = 30) = 30"})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
    EXPECT_EQ(log.find("77777777"), std::string::npos);
}

/* Every read has its data line, also one that brought nothing; a reply's
 * line counts what its last read brought behind the frame. */
TEST(Log, EachReadAndEachReceivedByteIsAccountedFor) {
    LoadedLibrary lib(Variant::Framed, PortLibrary::Fake, true);
    ASSERT_GT(lib.Fn<OpenFn>("OpenDevice")("COMa", "9600", ""), 0);
    typedef long TransmitFn(unsigned long, long, const unsigned char*, unsigned char*, long*, unsigned char*,
                            unsigned long);
    auto transmit = lib.Fn<TransmitFn>("CommandTransmit");
    unsigned char status = 0;
    long length = 0;
    Bytes data(kMaxReplyData);
    EXPECT_EQ(transmit(0x7F07, 0, nullptr, &status, &length, data.data(), 50), -10);
    std::string log = lib.Log();
    EXPECT_NE(log.find("]: pRecvBuff(PortHandle = 7) = -1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("]: RecvBuffer = \n"), std::string::npos) << log;

    Bytes reply = TerminalReply(Request(0x7F01), 0x90, FromHex("0102"));
    reply.insert(reply.end(), {0xEE, 0xEE, 0xEE});
    lib.QueueRead(reply);
    EXPECT_EQ(transmit(0x7F01, 0, nullptr, &status, &length, data.data(), 500), 0);
    EXPECT_EQ(length, 2);
    log = lib.Log();
    EXPECT_NE(log.find("]: <----516254727A0000000007FF0190 [7 bytes not logged]\n"), std::string::npos) << log;
}

/* With packet cutting each packet's payload is counted; in the packet that
 * holds the frame start, the bytes from the start on. */
TEST(Log, PacketPayloadsAreCountedFromTheFrameStart) {
    LoadedLibrary lib(Variant::Framed, PortLibrary::Fake, true);
    ASSERT_GT(lib.Fn<OpenFn>("OpenDevice")("COMa", "9600", ""), 0);
    ASSERT_EQ(lib.Fn<long(long, unsigned char, unsigned char)>("mSetPacketCutting")(64, 2, 0), 0);
    Bytes reply = TerminalReply(Request(0x7F01), 0x90, FromHex("0102"));  // 17 bytes
    Bytes p1 = {0, 13, 0x55, 0x55, 0x55};                                  // noise, then 10 frame bytes
    p1.insert(p1.end(), reply.begin(), reply.begin() + 10);
    Bytes p2 = {0, 7};
    p2.insert(p2.end(), reply.begin() + 10, reply.end());
    lib.QueueRead(p1);
    lib.QueueRead(p2);
    typedef long TransmitFn(unsigned long, long, const unsigned char*, unsigned char*, long*, unsigned char*,
                            unsigned long);
    unsigned char status = 0;
    long length = 0;
    Bytes data(kMaxReplyData);
    EXPECT_EQ(lib.Fn<TransmitFn>("CommandTransmit")(0x7F01, 0, nullptr, &status, &length, data.data(), 500), 0);
    std::string log = lib.Log();
    size_t first = log.find("]: UsefulBuffer = [10 bytes not logged]\n");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("]: UsefulBuffer = [7 bytes not logged]\n", first), std::string::npos) << log;
}

/* A function of the APDU variant that switches the slot first writes its
 * banner only once the switch has succeeded: after the switch's commands. */
TEST(Log, ApduCardFunctionsWriteTheirBannerAfterTheSlotSwitch) {
    LoadedLibrary lib(Variant::Apdu, PortLibrary::Fake, true);
    ASSERT_GT(lib.Fn<OpenFn>("OpenDevice")("COMa", "9600", ""), 0);
    ASSERT_EQ(lib.Fn<long()>("CloseDevice")(), 0);
    Bytes id(128);
    unsigned long length = 0;
    EXPECT_EQ(lib.Fn<long()>("SamGetStatus")(), -3);
    EXPECT_EQ(lib.Fn<long(unsigned char*, unsigned long*)>("SamGetId")(id.data(), &length), -3);
    EXPECT_EQ(lib.Fn<long(unsigned char*, unsigned long*)>("M1FindCard")(id.data(), &length), -3);
    EXPECT_EQ(lib.Fn<long()>("IdFindCard")(), -3);
    std::string log = lib.Log();
    EXPECT_NE(log.find("===========[CloseDevice()]==========="), std::string::npos) << log;
    for (const char* banner : {"[SamGetStatus()]", "[SamGetId(SamId, SamIdLen)]", "[M1FindCard(UID, UIDLen)]",
                               "[IdFindCard()]"})
        EXPECT_EQ(log.find(banner), std::string::npos) << banner << "\n" << log;

    ASSERT_GT(lib.Fn<OpenFn>("OpenDevice")("COMb", "9600", ""), 0);
    for (int command = 0; command < 3; ++command) {  // select, power on, SAM status
        lib.QueueRead(FromHex("9000"));
        lib.QueueRead(FromHex("90009000"));
    }
    EXPECT_EQ(lib.Fn<long()>("SamGetStatus")(), 0);
    log = lib.Log();
    size_t select = log.find("]: ---->FF00410001"), banner = log.find("===========[SamGetStatus()]===========");
    ASSERT_NE(select, std::string::npos) << log;
    ASSERT_NE(banner, std::string::npos) << log;
    EXPECT_LT(select, banner);
}

}  // namespace
