/* The ID-card reader library over a serial port: the emulated reader on a
 * pseudo-terminal, opened with the library's own line settings; the SAM,
 * the three card kinds' records with photo and fingerprint, the commands of
 * the table, the raw exchanges, and the reply collector against every frame
 * fault: noise, pieces, trailing bytes, a wrong check byte, a lost header,
 * short and long frames, silence and a hangup, each with its result and in
 * bounded time. */
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DevicePhotos.h"
#include "FqxRarod.h"
#include "ReaderTestSupport.h"
#include "Wire.h"

using idreader_test::Gbk;
using idreader_test::PtyReader;
using idreader_test::TimeMs;
using vexo_idreader_emu::ReaderOptions;

namespace {

ReaderOptions WithFault(const std::string& fault) {
    ReaderOptions o;
    o.faults.push_back(vexo_card_emu::ParseFault(fault));
    return o;
}

int Count(const std::vector<std::string>& requests, const std::string& command) {
    int n = 0;
    for (const std::string& r : requests) n += r.substr(14, 4) == command;
    return n;
}

TEST(FqxSerial, OpensWithItsLineSettingsAndAsksTheSam) {
    PtyReader r;
    ASSERT_EQ(InitComm(r.path()), 1);
    EXPECT_EQ(m_iUsbType, 0);
    EXPECT_GE(m_hComm, 0);
    termios t;
    ASSERT_TRUE(r.pty.SlaveSettings(&t));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 150);
    /* The SAM identity 5, 1, 20211115, 12345678, 987654321 as "%u-%u-%u-%u-%u". */
    EXPECT_STREQ(m_szSamid, "5-1-20211115-12345678-987654321");
    EXPECT_EQ(0, std::memcmp(m_hexSamid, vexo_card_emu::SamId().data(), 16));
    char text[50] = {};
    EXPECT_EQ(GetSamdId(text), 1);
    EXPECT_STREQ(text, "5-1-20211115-12345678-987654321");
    EXPECT_EQ(r.reader.Requests().front(), "AAAAAA9669000312FFEE");
    CloseComm();
    EXPECT_EQ(m_hComm, -1);
}

TEST(FqxSerial, OpenResults) {
    ReaderOptions silentSam;
    silentSam.setup.samStatus = 0x61;
    PtyReader r(silentSam);
    EXPECT_EQ(InitComm(r.path()), -2);
    EXPECT_EQ(m_hComm, -1);
    EXPECT_EQ(InitTtyDev(r.path(), 9600), -2);
    EXPECT_EQ(InitComm("/nonexistent/tty"), 0);
    EXPECT_EQ(InitTtyDev("/nonexistent/tty", 9600), -1);
    EXPECT_EQ(g_iBaud, 9600);
    PtyReader good;
    ASSERT_EQ(InitTtyDev(good.path(), 9600), 1);
    termios t;
    ASSERT_TRUE(good.pty.SlaveSettings(&t));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    /* The speed stays for later opens. */
    ASSERT_EQ(InitComm(good.path()), 1);
    ASSERT_TRUE(good.pty.SlaveSettings(&t));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    CloseComm();
    g_iBaud = 115200;  // the library's default again, for the cases after this one
}

struct CardCase {
    const char* name;
    vexo_card_emu::IdHolder holder;
};

class FqxSerialCards : public testing::TestWithParam<CardCase> {};

/* Authenticate, then the read: the record of the card's kind, the photo
 * records and the BMP; the extended read also the fingerprint data. */
TEST_P(FqxSerialCards, ReadsTheRecordPhotoAndFingerprint) {
    ReaderOptions o;
    o.setup.holder = GetParam().holder;
    const device_test::Record record = device_test::PortraitRecord();
    o.setup.photo.assign(record.begin(), record.end());
    PtyReader r(o);
    ASSERT_EQ(InitComm(r.path()), 1);
    EXPECT_EQ(Authenticate(), 0x90);
    char text[500] = {};
    std::vector<unsigned char> photo(2048, 0xEE), bmp(38862, 0xEE);
    ASSERT_EQ(ReadCard(text, photo.data(), bmp.data()), 1);
    EXPECT_EQ(std::string(text), idreader_test::TextRecord(GetParam().holder));
    EXPECT_EQ(std::vector<unsigned char>(photo.begin(), photo.begin() + 1024), o.setup.photo);
    EXPECT_EQ(std::vector<unsigned char>(photo.begin() + 1024, photo.end()), o.setup.photo);
    ASSERT_NE(GetBMP(o.setup.photo.data()), nullptr);
    EXPECT_EQ(bmp, std::vector<unsigned char>(g_szBmpData, g_szBmpData + 38862));
    EXPECT_EQ(GetFingerData(photo.data()), 0);

    char again[500] = {};
    ASSERT_EQ(ReadCardExt(again, nullptr, nullptr), 1);
    EXPECT_EQ(std::string(again), std::string(text));
    std::vector<unsigned char> fingerprint(1024);
    const bool foreign = GetParam().holder.kind == vexo_card_emu::IdKind::Foreigner;
    EXPECT_EQ(GetFingerData(fingerprint.data()), foreign ? 0 : 1024);
    if (!foreign) {
        EXPECT_EQ(fingerprint, vexo_card_emu::IdFingerprint());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FqxSerialCards,
                         testing::Values(CardCase{"resident", vexo_card_emu::ResidentHolder()},
                                         CardCase{"foreigner", vexo_card_emu::ForeignerHolder()},
                                         CardCase{"hmt", vexo_card_emu::HmtHolder()}),
                         [](const testing::TestParamInfo<CardCase>& i) { return i.param.name; });

/* A fingerprint length the reply does not carry is cut to what came; a
 * negative one is none. */
TEST(FqxSerial, FingerprintLengthBeyondTheReplyIsCut) {
    const struct {
        int declared, data, expected;
    } cases[] = {{2000, 1024, 1024}, {1024, 600, 600}, {0x8001, 1024, 0}, {300, 1024, 300}};
    for (const auto& c : cases) {
        ReaderOptions o;
        o.setup.fingerprintLength = c.declared;
        o.setup.fingerprint.assign(size_t(c.data), 0x5C);
        PtyReader r(o);
        ASSERT_EQ(InitComm(r.path()), 1);
        Authenticate();
        ASSERT_EQ(ReadCardExt(nullptr, nullptr, nullptr), 1);
        std::vector<unsigned char> out(1100, 0);
        EXPECT_EQ(GetFingerData(out.data()), c.expected) << c.declared;
        CloseComm();
    }
}

TEST(FqxSerial, CommandsOfTheTable) {
    ReaderOptions o;
    PtyReader r(o);
    ASSERT_EQ(InitComm(r.path()), 1);
    unsigned char out[64] = {};
    EXPECT_EQ(ReadCardId(out), 0x90);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 8), vexo_idreader_emu::CardSerial());
    EXPECT_EQ(ReadACardId(out), 0x90);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 9), vexo_idreader_emu::TypeACardId());
    std::memset(out, 0, sizeof out);
    EXPECT_EQ(GetVer(out), 0x90);
    EXPECT_STREQ(reinterpret_cast<char*>(out), vexo_idreader_emu::kReaderVersion);
    EXPECT_EQ(CloseRFCmd(), 0x90);
    EXPECT_EQ(OpenRFCmd(), 0x90);
    EXPECT_EQ(m_iCmd, 0x90);
    Authenticate();
    EXPECT_EQ(ReadAppCmd(), 0x90);
    EXPECT_EQ(std::string(g_szApp), Gbk(vexo_card_emu::kIdNewAddress));
    const std::vector<std::string> requests = r.reader.Requests();
    for (const char* command : {"5208", "5209", "B101", "4100", "4200", "3003"}) EXPECT_EQ(Count(requests, command), 1);
}

TEST(FqxSerial, WithoutACardOrItsAppendedAddress) {
    ReaderOptions o;
    o.setup.card = false;
    o.setup.appMsg = false;
    PtyReader r(o);
    ASSERT_EQ(InitComm(r.path()), 1);
    /* 0x80 (no card) is an answer: find is not sent again. */
    EXPECT_EQ(FindCardCmd(), 0x80);
    EXPECT_EQ(Count(r.reader.Requests(), "2001"), 1);
    EXPECT_EQ(SelCardCmd(), 0x81);
    std::strcpy(g_szApp, "stale");
    EXPECT_EQ(ReadAppCmd(), 0x81);
    EXPECT_STREQ(g_szApp, "");
    char text[500] = "unchanged";
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadCard(text, nullptr, nullptr), 0x81);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ReadCard error:129\n");
    EXPECT_STREQ(text, "unchanged");
}

/* The collector against each frame fault on the select command (a 19-byte
 * reply): its result, and a time-out only when no whole frame came. */
TEST(FqxSerial, ReplyCollectorAgainstFrameFaults) {
    const struct {
        const char* fault;
        int result;
        int frameLength;  /* m_iPos afterwards; -1: not checked */
    } cases[] = {
        {"noise:16@cmd=2002", 0x90, 19},      {"noise:3@cmd=2002", 0x90, 19},
        {"split:1@cmd=2002", 0x90, 19},       {"split:4@cmd=2002", 0x90, 19},
        {"split:7@cmd=2002", 0x90, 19},       {"trailing:5@cmd=2002", 0x90, 19},
        {"bad-xor@cmd=2002", 2, -1},          {"bad-start@cmd=2002", 0, 0},
        {"short:10@cmd=2002", -10, 10},       {"long-length:100@cmd=2002", -19, 19},
        {"silence@cmd=2002", 0, 0},           {"status:00@cmd=2002", -19, 19},
        {"status:41@cmd=2002", 0x41, 19},
    };
    for (const auto& c : cases) {
        PtyReader r(WithFault(c.fault));
        ASSERT_EQ(InitComm(r.path()), 1) << c.fault;
        FindCardCmd();
        int result = 0;
        const long ms = TimeMs([&] { result = SelCardCmd(); });
        EXPECT_EQ(result, c.result) << c.fault;
        EXPECT_EQ(m_iCmd, c.result) << c.fault;
        if (c.frameLength >= 0) {
            EXPECT_EQ(m_iPos, c.frameLength) << c.fault;
        }
        /* The select's time-out is 550 ms: a collection ends within a round of it. */
        EXPECT_LT(ms, 550 + 400) << c.fault;
        if (c.result == 0x90) {
            EXPECT_EQ(0, std::memcmp(m_szData, vexo_card_emu::kGaStart, 5)) << c.fault;
        }
        CloseComm();
    }
}

/* Noise, then a read that ends inside the header: the header's first bytes
 * are kept for the next read, so the reply is not lost. The card read is
 * collected without a delay, so its first read takes the first piece alone. */
TEST(FqxSerial, HeaderCutByAReadBehindNoiseIsKept) {
    ReaderOptions o;
    o.faults.push_back(vexo_card_emu::ParseFault("noise:3@cmd=3001"));
    o.faults.push_back(vexo_card_emu::ParseFault("split:6@cmd=3001"));
    PtyReader r(o);
    ASSERT_EQ(InitComm(r.path()), 1);
    Authenticate();
    EXPECT_EQ(ReadCardCmd(), 0x90);
    EXPECT_EQ(m_iPos, 1295);
    EXPECT_EQ(0, std::memcmp(m_szData, vexo_card_emu::kGaStart, 5));
    CloseComm();
}

/* Find answered neither 9F nor 80 is sent once more, with its longer
 * time-out; that second answer counts. */
TEST(FqxSerial, FindCardIsTriedTwice) {
    const struct {
        const char* fault;
        int result, finds;
    } cases[] = {{"status:80@cmd=2001", 0x80, 1}, {"status:41@cmd=2001#1", 0x9F, 2},
                 {"silence@cmd=2001#1", 0x9F, 2}, {"status:41@cmd=2001", 0x41, 2}};
    for (const auto& c : cases) {
        PtyReader r(WithFault(c.fault));
        ASSERT_EQ(InitComm(r.path()), 1);
        EXPECT_EQ(FindCardCmd(), c.result) << c.fault;
        EXPECT_EQ(Count(r.reader.Requests(), "2001"), c.finds) << c.fault;
        CloseComm();
    }
}

/* The reader goes away: every read fails at once (EIO), and the command
 * ends with its time-out, not a hang. */
TEST(FqxSerial, HangupEndsInTheTimeOut) {
    PtyReader r(WithFault("hangup@cmd=3001"));
    ASSERT_EQ(InitComm(r.path()), 1);
    Authenticate();
    int result = -1;
    const long ms = TimeMs([&] { result = ReadCard(nullptr, nullptr, nullptr); });
    EXPECT_EQ(result, 0);
    EXPECT_GE(ms, 2000);
    EXPECT_LT(ms, 2000 + 800);
    EXPECT_EQ(SelCardCmd(), 0);
}

TEST(FqxSerial, RawExchanges) {
    PtyReader r(WithFault("bad-xor@cmd=5208"));
    ASSERT_EQ(InitComm(r.path()), 1);
    const std::vector<unsigned char> select = idreader_test::FromHex("AAAAAA96690003200221");
    const unsigned char* frame = select.data();
    std::vector<unsigned char> out(2500, 0);
    Authenticate();
    EXPECT_EQ(TransDataCmd(frame, 10, 500, out.data()), 19);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 19),
              vexo_card_emu::GaReply(0x90, vexo_card_emu::IdSelectData()));
    /* A reply with a wrong check byte is copied and counted like any other:
     * the caller checks the frame it framed. */
    const std::vector<unsigned char> cardId = idreader_test::FromHex("AAAAAA96690003520859");
    std::fill(out.begin(), out.end(), 0);
    const int length = TransDataCmd(cardId.data(), 10, 500, out.data());
    ASSERT_GE(length, 8);
    EXPECT_EQ(length, (out[5] << 8 | out[6]) + 7);
    EXPECT_EQ(0, std::memcmp(out.data(), vexo_card_emu::kGaStart, 5));
    EXPECT_NE(ChkSum(out.data() + 5, length - 5), 0);
    EXPECT_EQ(TransDataCmd(frame, 10, 300, out.data()), 19);
    /* The second framing: AA, a tag, L, the command, data, XOR, 0D 0A; the
     * reader answers with the data. */
    const std::vector<unsigned char> other = {0xAA, 0x07, 0x05, 0x31, 0x01, 0x02, 0x03,
                                              uint8_t(0x07 ^ 0x05 ^ 0x31 ^ 0x01 ^ 0x02 ^ 0x03), 0x0D, 0x0A};
    std::fill(out.begin(), out.end(), 0);
    EXPECT_EQ(OtherCmd(other.data(), int(other.size()), 500, out.data()), 0x90);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 10),
              vexo_idreader_emu::SecondFramingReply(0x07, 0x90, {0x01, 0x02, 0x03}));
    EXPECT_EQ(r.reader.Requests().back(), vexo_card_emu::HexText(other));
    EXPECT_EQ(OtherCmd(other.data(), 0, 500, out.data()), 0);
}

/* A command frame carries at most 42 bytes of command and data (a 50-byte
 * frame); 43 are refused with 0 and nothing is sent. */
TEST(FqxSerial, CommandFramesUpTo42Bytes) {
    PtyReader r;
    ASSERT_EQ(InitComm(r.path()), 1);
    std::vector<unsigned char> version(43, 0x5A);
    version[0] = 0xB1;
    version[1] = 0x01;
    EXPECT_EQ(SendCmd(version.data(), 43, 0, 550), 0);
    EXPECT_EQ(SendCmd(version.data(), 42, 0, 550), 0x90);
    const std::vector<std::string> requests = r.reader.Requests();
    EXPECT_EQ(Count(requests, "B101"), 1);
    ASSERT_EQ(requests.back().size(), 100u);
    EXPECT_EQ(requests.back().substr(0, 14), "AAAAAA9669002B");
    CloseComm();
}

/* With no bytes to send, the raw exchanges write nothing and collect the
 * reply of a command already sent. */
TEST(FqxSerial, RawExchangesWithNothingToSendCollectThePendingReply) {
    PtyReader r;
    ASSERT_EQ(InitComm(r.path()), 1);
    Authenticate();
    const unsigned char select[2] = {0x20, 0x02};
    std::vector<unsigned char> out(2500, 0);
    ASSERT_EQ(SendCmdData(select, 2), 10);
    EXPECT_EQ(TransDataCmd(select, 0, 550, out.data()), 19);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 19),
              vexo_card_emu::GaReply(0x90, vexo_card_emu::IdSelectData()));
    const std::vector<unsigned char> other = {0xAA, 0x07, 0x05, 0x31, 0x01, 0x02, 0x03,
                                              uint8_t(0x07 ^ 0x05 ^ 0x31 ^ 0x01 ^ 0x02 ^ 0x03), 0x0D, 0x0A};
    ASSERT_EQ(SendData(other.data(), int(other.size())), int(other.size()));
    EXPECT_EQ(OtherCmd(other.data(), 0, 500, out.data()), 0x90);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 10),
              vexo_idreader_emu::SecondFramingReply(0x07, 0x90, {0x01, 0x02, 0x03}));
    const size_t requests = r.reader.Requests().size();
    EXPECT_EQ(TransDataCmd(select, -1, 100, out.data()), 0);
    EXPECT_EQ(r.reader.Requests().size(), requests);
    CloseComm();
}

/* A reply with a wrong check byte and bytes behind it in the same read: the
 * raw exchanges copy the frame alone, into areas of exactly its size (the
 * second framing's largest frame is 260 bytes), and answer 2 (the second
 * framing) or the frame's length. */
TEST(FqxSerial, RawExchangesCopyTheFrameAloneAfterAWrongCheckByte) {
    ReaderOptions o;
    for (const char* fault : {"bad-xor@cmd=AA31", "trailing:600@cmd=AA31", "bad-xor@cmd=5208", "trailing:600@cmd=5208"})
        o.faults.push_back(vexo_card_emu::ParseFault(fault));
    PtyReader r(o);
    ASSERT_EQ(InitComm(r.path()), 1);
    const std::vector<unsigned char> other = {0xAA, 0x07, 0x05, 0x31, 0x01, 0x02, 0x03,
                                              uint8_t(0x07 ^ 0x05 ^ 0x31 ^ 0x01 ^ 0x02 ^ 0x03), 0x0D, 0x0A};
    std::vector<unsigned char> area(260, 0);
    EXPECT_EQ(OtherCmd(other.data(), int(other.size()), 500, area.data()), 2);
    vexo_card_emu::Bytes expected = vexo_idreader_emu::SecondFramingReply(0x07, 0x90, {0x01, 0x02, 0x03});
    expected[expected.size() - 3] ^= 0x5A;
    EXPECT_EQ(vexo_card_emu::Bytes(area.begin(), area.begin() + long(expected.size())), expected);
    EXPECT_EQ(std::count(area.begin() + long(expected.size()), area.end(), 0), long(area.size() - expected.size()));
    Authenticate();
    const std::vector<unsigned char> cardId = idreader_test::FromHex("AAAAAA96690003520859");
    std::vector<unsigned char> frame(19, 0);
    EXPECT_EQ(TransDataCmd(cardId.data(), 10, 500, frame.data()), 19);
    EXPECT_EQ(0, std::memcmp(frame.data(), vexo_card_emu::kGaStart, 5));
}

/* The second framing's collector against its faults. */
TEST(FqxSerial, SecondFramingCollector) {
    const struct {
        const char* fault;
        int result;
    } cases[] = {{"noise:9@all", 0x90}, {"split:2@all", 0x90}, {"bad-xor@all", 2}, {"status:33@all", 0x33},
                 {"silence@all", 0}};
    const std::vector<unsigned char> other = {0xAA, 0x01, 0x03, 0x20, 0x09, uint8_t(0x01 ^ 0x03 ^ 0x20 ^ 0x09),
                                              0x0D, 0x0A};
    for (const auto& c : cases) {
        PtyReader r;
        ASSERT_EQ(InitComm(r.path()), 1);
        r.reader.AddFault(vexo_card_emu::ParseFault(c.fault));
        std::vector<unsigned char> out(300, 0);
        EXPECT_EQ(OtherCmd(other.data(), int(other.size()), 400, out.data()), c.result) << c.fault;
        CloseComm();
    }
}

/* With the debug switch the frames go to standard output in hex; a card
 * read's reply shows its head and length only. */
TEST(FqxSerial, DebugDumpKeepsTheHoldersDataOut) {
    PtyReader r;
    ASSERT_EQ(InitComm(r.path()), 1);
    EXPECT_EQ(*EnablePrintTag(1), 1);
    Authenticate();
    testing::internal::CaptureStdout();
    ASSERT_EQ(ReadCard(nullptr, nullptr, nullptr), 1);
    const std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_NE(dump.find("send data:AA AA AA 96 69 00 03 30 01 32  \n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("recv data:AA AA AA 96 69 05 08 00 00 90  \n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("recv data len: 1295\r\n"), std::string::npos) << dump;
    EXPECT_EQ(dump.size(), dump.find("recv data len: 1295\r\n") + 21) << dump;
    EnablePrintTag(0);
}

/* A photo that does not decode: the text is written, the BMP out left
 * alone, the result 0. A SAM that stops answering: no identity. */
TEST(FqxSerial, UndecodablePhotoAndSilentSam) {
    ReaderOptions o;
    o.setup.photo.assign(1024, 0x5A);
    PtyReader r(o);
    ASSERT_EQ(InitComm(r.path()), 1);
    Authenticate();
    char text[500] = {};
    std::vector<unsigned char> photo(2048, 0xEE), bmp(38862, 0xEE);
    EXPECT_EQ(ReadCard(text, photo.data(), bmp.data()), 0);
    EXPECT_EQ(std::string(text), idreader_test::TextRecord(vexo_card_emu::ResidentHolder()));
    EXPECT_EQ(bmp, std::vector<unsigned char>(38862, 0xEE));
    EXPECT_EQ(photo, std::vector<unsigned char>(2048, 0xEE));
    EXPECT_EQ(ReadCard(text, photo.data(), nullptr), 1);
    EXPECT_EQ(std::vector<unsigned char>(photo.begin(), photo.begin() + 1024), o.setup.photo);
    r.reader.AddFault(vexo_card_emu::ParseFault("status:6A@cmd=12FF"));
    char sam[50] = "unchanged";
    EXPECT_EQ(GetSamdId(sam), 0);
    EXPECT_STREQ(sam, "unchanged");
}

TEST(FqxSerial, ReadingBeforeAnyOpenSendsNothing) {
    char text[500] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadCard(text, nullptr, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ReadCard error:0\n");
    EXPECT_EQ(Authenticate(), 0);
    EXPECT_EQ(GetUsbPath(), nullptr);
}

}  // namespace
