/* Every exported operation of the framed variant through the real port
 * library and the emulated terminal on a pseudo-terminal at 115200 baud:
 * the requests the terminal receives and the results the caller gets. */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "CardData.h"
#include "EmulatedTerminal.h"
#include "Encrypt.h"
#include "HandshakeKeys.h"

using namespace telvane_test;
namespace emu = vexo_card_emu;

namespace {

typedef unsigned long ULen;
typedef long NoArgs();
typedef long BufLen(unsigned char*, ULen*);
typedef long Text(char*);

class FramedEndToEnd : public ::testing::Test {
protected:
    std::unique_ptr<EmulatedTerminal> t;
    long handle = 0;
    void Start(const std::vector<std::string>& faults = {}, bool log = false, emu::CardSetup cards = {}) {
        emu::TerminalOptions o = Options(emu::Protocol::Framed, faults);
        o.cards = cards;
        t.reset();
        t.reset(new EmulatedTerminal(Variant::Framed, o, log));
        handle = t->Open();
        ASSERT_GT(handle, 0);
        t->Mark();
    }
    void SetUp() override { Start(); }
    template <typename F>
    F* Fn(const char* name) {
        return t->lib().Fn<F>(name);
    }
    long Call(const char* name) { return Fn<NoArgs>(name)(); }
    Bytes Read(const char* name, long* result) {
        Bytes b(102400);
        ULen n = 0;
        *result = Fn<BufLen>(name)(b.data(), &n);
        b.resize(*result == 0 ? n : 0);
        return b;
    }
};

TEST_F(FramedEndToEnd, DeviceFunctionsAndLibraryInfo) {
    EXPECT_EQ(Fn<NoArgs>("GetCurrentDevice")(), handle);
    char version[256], description[256];
    EXPECT_EQ(Fn<long(char*, char*)>("GetLibraryInfo")(version, description), 0);
    EXPECT_STREQ(version, ".18");
    EXPECT_STREQ(description, "Sarnoq\xB1\xEA\xD7\xBC\xD0\xAD\xD2\xE9");
    EXPECT_EQ(Call("CloseDevice"), 0);
    EXPECT_EQ(Call("IdFindCard"), -3);
    EXPECT_EQ(Call("CloseDevice"), -3);
    EXPECT_TRUE(t->Commands().empty());
}

TEST_F(FramedEndToEnd, AuthenticAnswersWithTheDefaultKeyTable) {
    unsigned char f1[8] = {1, 2, 3, 4, 5, 6, 7, 8}, f2[8] = {9, 9, 9, 9, 9, 9, 9, 9}, f3[8] = {7}, ch[8] = {0xC0};
    unsigned char answer[8], other[8];
    auto authentic = Fn<long(int, int, const unsigned char*, const unsigned char*, const unsigned char*,
                              const unsigned char*, unsigned char*)>("Authentic");
    ASSERT_EQ(authentic(5, 3, f1, f2, f3, ch, answer), 0);
    unsigned char table[128], data[24], key[16], expected[8];
    LoadHandshakeKeys("", table);
    std::memcpy(data, f2, 8);
    std::memcpy(data + 8, f3, 8);
    std::memcpy(data + 16, f1, 8);
    ASSERT_EQ(DeliverySessionKey(1, 3, data, table + 5 * 16, key), 0);
    TripleDES_Decrypt(ch, key, expected);
    EXPECT_EQ(ToHex(answer, 8), ToHex(expected, 8));
    f1[0] ^= 1;
    authentic(5, 3, f1, f2, f3, ch, other);
    EXPECT_NE(ToHex(answer, 8), ToHex(other, 8));
    authentic(5, 1, f1, f2, f3, ch, answer);
    f1[0] ^= 1;
    authentic(5, 1, f1, f2, f3, ch, other);
    EXPECT_EQ(ToHex(answer, 8), ToHex(other, 8));  // one level uses Factor2 alone
    EXPECT_EQ(authentic(8, 1, f1, f2, f3, ch, answer), -98);
    EXPECT_EQ(authentic(0, 4, f1, f2, f3, ch, answer), -98);
}

TEST_F(FramedEndToEnd, TerminalFunctions) {
    char model[256] = {0}, firm[256] = {0}, hard[256] = {0};
    EXPECT_EQ(Fn<Text>("TerminalGetModel")(model), 0);
    EXPECT_STREQ(model, emu::kModel);
    EXPECT_EQ(Fn<long(char*, char*)>("TerminalGetFirmVersion")(firm, hard), 0);
    EXPECT_STREQ(firm, emu::kFirmware);
    EXPECT_STREQ(hard, emu::kHardware);
    EXPECT_EQ(Call("TerminalHeartBeat"), 0);
    long r;
    Bytes user = Read("TerminalGetUserData", &r);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(user.size(), 64u);
    EXPECT_EQ(user[63], 0x3F);
    auto setUser = Fn<long(long, const unsigned char*)>("TerminalSetUserData");
    EXPECT_EQ(setUser(63, user.data()), -2);
    EXPECT_EQ(setUser(64, user.data()), 0);
    Bytes plain = FromHex("0011223344556677"), cipher(8), expected(8);
    ULen n = 0;
    EXPECT_EQ(Fn<long(long, const unsigned char*, unsigned char*, ULen*)>("TerminalLineEncryptData")(
                  8, plain.data(), cipher.data(), &n),
              0);
    TripleDES_Encrypt(plain.data(), emu::DefaultLineKey().data(), expected.data());
    EXPECT_EQ(cipher, expected);
    Bytes key(16, 0x42);
    EXPECT_EQ(Fn<long(long, const unsigned char*)>("TerminalLineDownloadKey")(15, key.data()), -2);
    EXPECT_EQ(Fn<long(long, const unsigned char*)>("TerminalLineDownloadKey")(16, key.data()), 0);
    EXPECT_EQ(Fn<long(ULen)>("TerminalStartHeartBeat")(30), 0);
    unsigned char utc[4] = {0x65, 0x00, 0x00, 0x01};
    ULen fan = 0;
    EXPECT_EQ(Fn<long(const unsigned char*, unsigned char, ULen*)>("TerminalHeartBeatAIU")(utc, 45, &fan), 0);
    EXPECT_EQ(fan, emu::kFanSpeed);
    EXPECT_EQ(Call("TerminalStopHeartBeat"), 0);
    Bytes info = Read("TerminalGetExceptionInfo", &r);
    EXPECT_EQ(info.size(), 16u);
    EXPECT_EQ(Call("TerminalWillRebootAIU"), 0);
    std::vector<std::string> expectedCommands = {"7F01", "7F01", "7F07", "7F0F", "7F10", "2D00",
                                                 "2D01", "7E50", "7F07", "7E51", "7E53", "7E54"};
    EXPECT_EQ(t->Commands(), expectedCommands);
}

TEST_F(FramedEndToEnd, KeypadVoiceAndLeds) {
    char input[256] = {0};
    EXPECT_EQ(Fn<long(unsigned char, char*)>("KeybordGetInput")(5, input), 0);
    EXPECT_STREQ(input, emu::kDefaultPin);
    EXPECT_EQ(Fn<long(unsigned char)>("SoundPlayVoice")(3), 0);
    EXPECT_EQ(Fn<long(unsigned char, unsigned char)>("LedOnOff")(1, 1), 0);
    EXPECT_EQ(Fn<long(unsigned char, ULen, ULen, unsigned char, unsigned char)>("LedBlink")(2, 500, 300, 4, 0), 0);
    std::vector<std::string> requests = t->terminal().Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].substr(20, 8), "20052005");  // keypad: first byte 32, 5 s
    EXPECT_EQ(requests.back().substr(20, 18), "230302" "01F4" "012C" "0400");
}

TEST_F(FramedEndToEnd, SecurityModuleIdentity) {
    EXPECT_EQ(Call("SamGetStatus"), 0);
    long r;
    Bytes id = Read("SamGetId", &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(id, emu::SamId());
    char text[64];
    EXPECT_EQ(Fn<Text>("SamGetIdStr")(text), 0);
    EXPECT_STREQ(text, emu::kSamIdText);
    EXPECT_EQ(Call("SdtSamGetStatus"), 0);
    EXPECT_EQ(Read("SdtSamGetId", &r), emu::SamId());
    EXPECT_EQ(Fn<Text>("SdtSamGetIdStr")(text), 0);
    EXPECT_STREQ(text, emu::kSamIdText);
    std::vector<std::string> expected = {"2402", "2404", "2404", "11FF", "12FF", "12FF"};
    EXPECT_EQ(t->Commands(), expected);
}

TEST_F(FramedEndToEnd, IdCardThroughTheTerminalCommandSet) {
    EXPECT_EQ(Call("IdFindCard"), 0);
    EXPECT_EQ(Call("IdFindCard"), 0);
    EXPECT_EQ(Call("IdSelectCard"), 0);
    EXPECT_EQ(ExpectIdCardMessages(t->lib(), "IdReadBaseMsg", "IdReadBaseFpMsg"), 256u);
    Bytes app(128), sn(16);
    ULen appLen = 0, snLen = 0;
    ASSERT_EQ(Fn<BufLen>("IdReadNewAppMsg")(app.data(), &appLen), 0);
    EXPECT_EQ(Bytes(app.begin(), app.begin() + appLen), emu::IdAppMsg());
    ASSERT_EQ(Fn<BufLen>("IdReadSn")(sn.data(), &snLen), 0);
    EXPECT_EQ(snLen, 8u);
    Bytes serial = emu::IdSerial();
    EXPECT_EQ(Bytes(sn.begin(), sn.begin() + 8), Bytes(serial.begin(), serial.begin() + 8));
    std::vector<std::string> expected = {"2503", "1300", "1300", "1301", "1302", "1304", "1303", "1306"};
    EXPECT_EQ(t->Commands(), expected);
}

TEST_F(FramedEndToEnd, IdCardThroughTheGA467CommandSet) {
    unsigned char mana[64];
    EXPECT_EQ(Fn<long(unsigned char*)>("SdtFindCard")(mana), 0);
    EXPECT_EQ(Fn<long(unsigned char*)>("SdtSelectCard")(mana), 0);
    ExpectIdCardMessages(t->lib(), "SdtReadBaseMsg", "SdtReadBaseFpMsg");
    Bytes app(128);
    ULen appLen = 0;
    ASSERT_EQ(Fn<BufLen>("SdtReadNewAppMsg")(app.data(), &appLen), 0);
    EXPECT_EQ(appLen, 70u);
    std::vector<std::string> expected = {"2001", "2002", "3001", "3010", "3003"};
    EXPECT_EQ(t->Commands(), expected);
}

TEST_F(FramedEndToEnd, CardWithoutAppendedAddressAnswers145) {
    emu::CardSetup cards;
    cards.idAppMsg = false;
    Start({}, false, cards);
    EXPECT_EQ(Call("IdFindCard"), 0);
    EXPECT_EQ(Call("IdSelectCard"), 0);
    unsigned char app[128];
    ULen n = 99;
    EXPECT_EQ(Fn<BufLen>("IdReadNewAppMsg")(app, &n), 145);
    EXPECT_EQ(n, 99u);
}

typedef long CpuPowerOnFn(unsigned char, unsigned char*, ULen*);
typedef long CpuApduFn(unsigned char, long, const unsigned char*, unsigned char*, ULen*);

TEST_F(FramedEndToEnd, ProcessorCardsWithSlotRouting) {
    auto powerOn = Fn<CpuPowerOnFn>("CpuPowerOn");
    auto apdu = Fn<CpuApduFn>("CpuApdu");
    unsigned char atr[256] = {0}, answer[512];
    ULen atrLen = 0, answerLen = 0;
    ASSERT_EQ(powerOn(1, atr, &atrLen), 0);
    EXPECT_EQ(Bytes(atr, atr + atrLen), emu::ContactAtr());
    Bytes challenge = FromHex("0084000008");
    EXPECT_EQ(apdu(1, 5, challenge.data(), answer, &answerLen), 0);
    EXPECT_EQ(apdu(1, 5, challenge.data(), answer, &answerLen), 0);
    EXPECT_EQ(answerLen, 10u);
    EXPECT_EQ(ToHex(answer + 8, 2), "9000");
    EXPECT_EQ(powerOn(17, atr, &atrLen), 0);
    EXPECT_EQ(Bytes(atr, atr + atrLen), emu::SamCardAtr());
    ASSERT_EQ(powerOn('a', atr, &atrLen), 0);
    EXPECT_EQ(Bytes(atr, atr + atrLen), emu::RfAAts());
    EXPECT_EQ(apdu('A', 5, challenge.data(), answer, &answerLen), 0);
    atr[0] = 0xEE;
    EXPECT_EQ(powerOn('b', atr, &atrLen), 0);
    EXPECT_EQ(atrLen, 0u);
    EXPECT_EQ(atr[0], 0xEE);
    for (unsigned char bad : {0, 6, 16, 22}) EXPECT_EQ(powerOn(bad, atr, &atrLen), -2) << int(bad);
    EXPECT_EQ(Fn<long(unsigned char)>("CpuPowerOff")('B'), 0);
    EXPECT_EQ(Fn<long(unsigned char)>("CpuPowerOff")(1), 0);
    std::vector<std::string> expected = {"2701", "1202", "1203", "1203", "2701", "1202", "2502", "1100", "1104",
                                         "1102", "2503", "1101", "2505", "2701", "1204"};
    EXPECT_EQ(t->Commands(), expected);
    std::vector<std::string> requests = t->terminal().Requests();
    EXPECT_EQ(requests[0].substr(20, 6), "270100");  // slot 1 is index 0
    EXPECT_EQ(requests[4].substr(20, 6), "270101");  // slot 17 is SAM index 1
}

TEST_F(FramedEndToEnd, MemoryCards) {
    unsigned char uid[16], block[64];
    ULen uidLen = 0, blockLen = 0;
    ASSERT_EQ(Fn<BufLen>("M1FindCard")(uid, &uidLen), 0);
    EXPECT_EQ(Bytes(uid, uid + uidLen), emu::M1Uid());
    Bytes key(6, 0xFF);
    auto auth = Fn<long(unsigned char, unsigned char, const unsigned char*, const unsigned char*)>("M1Authentication");
    EXPECT_EQ(auth('x', 1, key.data(), uid), -2);
    EXPECT_EQ(auth('a', 16, key.data(), uid), -2);
    EXPECT_EQ(auth('a', 1, key.data(), uid), 0);
    auto read = Fn<long(unsigned char, unsigned char*, ULen*)>("M1ReadBlock");
    EXPECT_EQ(read(64, block, &blockLen), -2);
    ASSERT_EQ(read(5, block, &blockLen), 0);
    EXPECT_EQ(blockLen, 16u);
    EXPECT_EQ(block[0], 5);
    Bytes data(16, 0xA5);
    auto write = Fn<long(unsigned char, long, const unsigned char*)>("M1WriteBlock");
    EXPECT_EQ(write(5, 15, data.data()), -2);
    EXPECT_EQ(write(5, 16, data.data()), 0);
    ASSERT_EQ(read(5, block, &blockLen), 0);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(Call("M1Halt"), 0);

    ASSERT_EQ(Fn<BufLen>("M0FindCard")(uid, &uidLen), 0);
    EXPECT_EQ(Bytes(uid, uid + uidLen), emu::M0Uid());
    Bytes m0key(16, 0);
    EXPECT_EQ(Fn<long(const unsigned char*)>("M0Authentication")(m0key.data()), 0);
    auto m0read = Fn<long(unsigned char, unsigned char*, ULen*)>("M0ReadBlock");
    EXPECT_EQ(m0read(49, block, &blockLen), -2);
    ASSERT_EQ(m0read(48, block, &blockLen), 0);
    EXPECT_EQ(blockLen, 4u);
    auto m0write = Fn<long(unsigned char, long, const unsigned char*)>("M0WriteBlock");
    EXPECT_EQ(m0write(49, 4, data.data()), -2);
    EXPECT_EQ(m0write(48, 4, data.data()), 0);
    EXPECT_EQ(Call("M0Halt"), 0);
    std::vector<std::string> commands = t->Commands();
    std::vector<std::string> expected = {"2502", "1000", "1002", "1003", "1004", "1005", "1004", "100A",
                                         "1700", "1701", "1702", "1704", "1705", "1706"};
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(t->terminal().Requests()[3].substr(24, 4), "0007");  // key A, sector 1 trailer block 7
}

typedef long MagFn(unsigned char, char*, char*, char*, unsigned char);

TEST_F(FramedEndToEnd, MagneticStripe) {
    char t1[512] = {0}, t2[512] = {0}, t3[512] = "x";
    EXPECT_EQ(Fn<MagFn>("MagRead")(4, t1, t2, t3, 5), -2);
    ASSERT_EQ(Fn<MagFn>("MagRead")(123, t1, t2, t3, 5), 0);
    EXPECT_STREQ(t1, emu::kTrack1);
    EXPECT_STREQ(t2, emu::kTrack2);
    EXPECT_STREQ(t3, emu::kTrack3);
    ASSERT_EQ(Fn<MagFn>("MagRead")(23, t1, t2, t3, 5), 0);
    EXPECT_STREQ(t2, emu::kTrack2);
    std::vector<std::string> requests = t->terminal().Requests();
    EXPECT_EQ(requests[0].substr(20, 8), "15000507");  // 5 s, all tracks
    EXPECT_EQ(requests[1].substr(20, 8), "15000506");  // tracks 2 and 3
    auto write = Fn<long(unsigned char, const char*, const char*, const char*, unsigned char)>("MagWrite");
    EXPECT_EQ(write(123, "AB", "", "CDE", 3), 0);
    EXPECT_EQ(t->terminal().Requests()[2].substr(24, 22), "030000020003" "4142434445");
    EXPECT_EQ(Call("MagCancel"), 0);
}

TEST_F(FramedEndToEnd, MagneticReadCancelledFromAnotherThreadDoesNotHang) {
    emu::CardSetup cards;
    cards.swipeAfterMs = -1;
    Start({}, false, cards);
    char t1[512], t2[512], t3[512];
    long cancel = 1;
    // The other thread cancels once the terminal has the read's request; the
    // read ends with the terminal's answer at its 1 s time-out.
    const size_t before = t->terminal().Requests().size();
    std::thread other([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (t->terminal().Requests().size() == before && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel = Call("MagCancel");
    });
    long read = Fn<MagFn>("MagRead")(123, t1, t2, t3, 1);
    other.join();
    EXPECT_EQ(read, emu::kMagTimeout);
    EXPECT_EQ(cancel, 0);
}

// A command of another thread that runs after a read (a cancel) leaves the
// read's reply to the thread that read: its status and its data stay that
// thread's last reply.
TEST_F(FramedEndToEnd, TheReplyAreaIsTheCallingThreadsOwn) {
    char t1[512], t2[512], t3[512];
    ASSERT_EQ(Fn<MagFn>("MagRead")(123, t1, t2, t3, 5), 0);
    long cancel = 1;
    std::thread other([&] { cancel = Call("MagCancel"); });
    other.join();
    EXPECT_EQ(cancel, 0);
    Bytes last(102400);
    const long n = Fn<long(unsigned char*)>("GetLastRecvData")(last.data());
    ASSERT_GE(n, 6);
    EXPECT_EQ(std::string(last.begin() + 6, last.begin() + 6 + last[3]), emu::kTrack1);
}

TEST_F(FramedEndToEnd, FingerprintModule) {
    unsigned char feature[1024];
    ULen len = 0;
    ASSERT_EQ(Fn<long(unsigned char*, ULen*)>("FpCapFeature")(feature, &len), 0);
    EXPECT_EQ(Bytes(feature, feature + len), emu::FpFeature());
    auto match = Fn<long(long, const unsigned char*, long, const unsigned char*, ULen*)>("FpMatchFeature");
    ULen score = 7;
    EXPECT_EQ(match(511, feature, 512, feature, &score), -2);
    EXPECT_EQ(score, 7u);
    EXPECT_EQ(match(512, feature, 512, feature, &score), 0);
    EXPECT_EQ(score, 1000u);
    Bytes other(512, 0);
    EXPECT_EQ(match(512, feature, 512, other.data(), &score), 0);
    EXPECT_EQ(score, 0u);
}

TEST_F(FramedEndToEnd, RawExchangesAndLastReply) {
    unsigned char status = 0, data[4096];
    long len = 0;
    auto raw = Fn<long(unsigned long, long, const unsigned char*, unsigned char*, long*, unsigned char*, unsigned long)>(
        "CommandTransmit");
    ASSERT_EQ(raw(0x7F01, 0, nullptr, &status, &len, data, 3000), 0);
    EXPECT_EQ(status, 0x90);
    EXPECT_EQ(std::string((char*)data, (size_t)len), emu::kVersionText);
    auto ga = Fn<long(unsigned long, long, const unsigned char*, unsigned char*, long*, unsigned char*, unsigned long)>(
        "GA467Transmit");
    ASSERT_EQ(ga(0x12FF, 0, nullptr, &status, &len, data, 3000), 0);
    EXPECT_EQ(Bytes(data, data + len), emu::SamId());
    EXPECT_EQ(Call("SamGetStatus"), 0);
    EXPECT_EQ(Fn<long(unsigned char*)>("GetLastRecvData")(data), 1);  // the SAM status byte
}

TEST(FramedHostileTerminal, FaultsGiveTheirCodesWithinTheTimeOut) {
    struct Case {
        const char* fault;
        long expected;
    } cases[] = {{"noise:40@1", 0},       {"split:1@1", 0},           {"trailing:5@1", 0},
                 {"bad-crc@1", -7},       {"bad-echo@1", -6},         {"bad-start@1", -6},
                 {"silence@1", -10},      {"long-length:100@1", -10}, {"huge-length@1", -6},
                 {"short@1", -10},        {"endless-noise@1", -10},   {"hangup@1", -10}};
    for (const Case& c : cases) {
        EmulatedTerminal t(Variant::Framed, Options(emu::Protocol::Framed, {c.fault}));
        ASSERT_GT(t.Open(), 0);
        unsigned char status = 0, data[4096];
        long len = 0;
        auto start = std::chrono::steady_clock::now();
        long r = t.lib().Fn<long(unsigned long, long, const unsigned char*, unsigned char*, long*, unsigned char*,
                                 unsigned long)>("CommandTransmit")(0x7F01, 0, nullptr, &status, &len, data, 400);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r, c.expected) << c.fault;
        EXPECT_LT(ms, 5000) << c.fault;  // ended by the 400 ms time-out, not waiting for good
    }
}

TEST(FramedHostileTerminal, BadXorInTheGA467FrameGivesMinus7) {
    EmulatedTerminal t(Variant::Framed, Options(emu::Protocol::Framed, {"bad-xor@1"}));
    ASSERT_GT(t.Open(), 0);
    unsigned char id[128];
    ULen len = 5;
    EXPECT_EQ(t.lib().Fn<BufLen>("SdtSamGetId")(id, &len), -7);
    EXPECT_EQ(len, 5u);
}

TEST(FramedLog, BannersAreWrittenAndCardDataAndPinAreNot) {
    EmulatedTerminal t(Variant::Framed, Options(emu::Protocol::Framed), true);
    ASSERT_GT(t.Open(), 0);
    EXPECT_EQ(t.lib().Fn<NoArgs>("IdFindCard")(), 0);
    EXPECT_EQ(t.lib().Fn<NoArgs>("IdSelectCard")(), 0);
    Bytes ch(2048), ph(2048);
    ULen chLen, phLen;
    ASSERT_EQ(t.lib().Fn<long(unsigned char*, ULen*, unsigned char*, ULen*)>("IdReadBaseMsg")(ch.data(), &chLen,
                                                                                               ph.data(), &phLen),
              0);
    char pin[256];
    ASSERT_EQ(t.lib().Fn<long(unsigned char, char*)>("KeybordGetInput")(5, pin), 0);
    Bytes key(6, 0x3C);
    t.lib().Fn<long(unsigned char, unsigned char, const unsigned char*, const unsigned char*)>("M1Authentication")(
        'a', 1, key.data(), key.data());
    const Bytes time = FromHex("0A0B0C0D0E0F");  // the time is 4 bytes; what follows is not logged
    ULen fan = 0;
    t.lib().Fn<long(const unsigned char*, unsigned char, ULen*)>("TerminalHeartBeatAIU")(time.data(), 40, &fan);
    std::string log = t.lib().Log();
    EXPECT_NE(log.find("===========[IdReadBaseMsg(pucCHMsg, puiCHMsgLen, pucPHMsg, puiPHMsgLen)]==========="),
              std::string::npos);
    EXPECT_NE(log.find("===========[OpenDevice(PortType = COM/dev/ttyUSB0, PortPara = 115200, ExtendPara = )]"),
              std::string::npos);
    Bytes text = emu::IdText();
    EXPECT_EQ(log.find(ToHex(text.data(), 16)), std::string::npos);  // name and number of the holder
    EXPECT_EQ(log.find(ToHex(emu::IdPhoto().data(), 16)), std::string::npos);
    EXPECT_EQ(log.find("313233343536"), std::string::npos);           // the PIN
    EXPECT_EQ(log.find("3C3C3C3C3C3C"), std::string::npos);           // the M1 key
    EXPECT_NE(log.find("Key = [6 bytes not logged]"), std::string::npos);
    EXPECT_NE(log.find("UID = [4 bytes not logged]\n"), std::string::npos);
    EXPECT_NE(log.find("UtcTime4 = 0A0B0C0D\n"), std::string::npos);
}

}  // namespace
