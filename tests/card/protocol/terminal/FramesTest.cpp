/* The two wire frames: the published CRC and XOR fixtures, request layouts,
 * and the collector against noise, split reads, trailing bytes and lying
 * lengths. */
#include <gtest/gtest.h>

#include "FrameReplies.h"

using namespace telvane_test;

namespace {

TEST(Crc16, MatchesTheXmodemCheckValue) {
    unsigned char crc[2];
    Crc16CCITT(reinterpret_cast<const unsigned char*>("123456789"), 9, crc);
    EXPECT_EQ(ToHex(crc, 2), "31C3");
}

struct RequestFixture {
    FrameKind kind;
    unsigned long command;
    const char* data;
    const char* frame;
};

const RequestFixture kRequests[] = {
    {FrameKind::Terminal, 0x7F01, "", "516254727A00000000047F01D486"},
    {FrameKind::GA467, 0x2001, "", "AAAAAA96690003200122"},
    {FrameKind::GA467, 0x12FF, "", "AAAAAA9669000312FFEE"},
};

TEST(RequestLayout, BuildsThePublishedBytes) {
    for (const RequestFixture& f : kRequests) {
        Bytes data = FromHex(f.data), out(kRequestBufferSize);
        long n = f.kind == FrameKind::Terminal ? BuildTerminalFrame(f.command, data.data(), (long)data.size(), out.data())
                                               : BuildGA467Frame(f.command, data.data(), (long)data.size(), out.data());
        ASSERT_GT(n, 0);
        EXPECT_EQ(ToHex(out.data(), (size_t)n), f.frame);
    }
}

TEST(RequestLayout, RefusesDataBeyondTheRequestBuffer) {
    Bytes data(4083), out(kRequestBufferSize);
    EXPECT_EQ(BuildTerminalFrame(0x1000, data.data(), 4083, out.data()), -2);
    EXPECT_EQ(BuildTerminalFrame(0x1000, data.data(), 4082, out.data()), 4096);
    EXPECT_EQ(BuildGA467Frame(0x1000, data.data(), 4087, out.data()), -2);
}

struct Collected {
    int state;
    Bytes frame;
};

Collected Collect(FrameKind kind, const std::vector<Bytes>& reads, long capacity = kMaxReplyData) {
    FrameCollector c(kind, capacity);
    int state = 0;
    for (const Bytes& r : reads) {
        state = c.Add(r.data(), (long)r.size());
        if (state != 0) break;
    }
    return {state, Bytes(c.frame(), c.frame() + c.length())};
}

TEST(FrameCollector, FindsTheFrameBehindNoiseAcrossSplitReads) {
    Bytes req(kRequestBufferSize);
    BuildTerminalFrame(0x1302, nullptr, 0, req.data());
    Bytes reply = TerminalReply(req, 0x90, Bytes(300, 0x5A));
    Bytes noisy = {0x00, 'Q', 'b', 'T', 0x13};
    noisy.insert(noisy.end(), reply.begin(), reply.begin() + 3);  // the start split over two reads
    std::vector<Bytes> reads = {noisy, Bytes(reply.begin() + 3, reply.begin() + 11),
                                Bytes(reply.begin() + 11, reply.end())};
    reads.back().insert(reads.back().end(), {1, 2, 3});  // trailing bytes are ignored
    Collected got = Collect(FrameKind::Terminal, reads);
    ASSERT_EQ(got.state, 1);
    EXPECT_EQ(got.frame, reply);
    unsigned char status = 0;
    long offset = 0, length = 0;
    EXPECT_EQ(CheckTerminalReply(req.data(), got.frame.data(), &status, &offset, &length), 0);
    EXPECT_EQ(status, 0x90);
    EXPECT_EQ(length, 300);
}

TEST(FrameCollector, RefusesLengthsNoReplyCanHave) {
    struct Case {
        FrameKind kind;
        const char* head;
        long capacity;
    } cases[] = {
        {FrameKind::Terminal, "516254727A0000000004", kMaxReplyData},  // L = 4 < 5
        {FrameKind::Terminal, "516254727A00FFFFFFFF", kMaxReplyData},  // beyond any buffer
        {FrameKind::Terminal, "516254727A0000001006", 4096},           // 4096 + 1 data bytes
        {FrameKind::GA467, "AAAAAA96690003", kMaxReplyData},           // Lr = 3 < 4
        {FrameKind::GA467, "AAAAAA96691005", 4096},
    };
    for (const Case& c : cases) EXPECT_EQ(Collect(c.kind, {FromHex(c.head)}, c.capacity).state, -6) << c.head;
    EXPECT_EQ(Collect(FrameKind::Terminal, {FromHex("516254727A0000001005")}, 4096).state, 0);  // exactly fits
}

TEST(FrameCollector, EndlessNoiseKeepsSearchingWithoutGrowing) {
    FrameCollector c(FrameKind::GA467, kMaxReplyData);
    Bytes noise(4096, 0xAA);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(c.Add(noise.data(), (long)noise.size()), 0);
    EXPECT_FALSE(c.started());
}

TEST(FrameChecks, EchoCrcAndXorFailuresAreTold) {
    Bytes req(kRequestBufferSize);
    BuildTerminalFrame(0x7F01, nullptr, 0, req.data());
    Bytes good = TerminalReply(req, 0x90, FromHex("0102"));
    unsigned char status;
    long offset, length;
    Bytes noEcho = good;
    noEcho[10] = req[10];
    EXPECT_EQ(CheckTerminalReply(req.data(), noEcho.data(), &status, &offset, &length), -6);
    Bytes badCrc = good;
    badCrc.back() ^= 1;
    EXPECT_EQ(CheckTerminalReply(req.data(), badCrc.data(), &status, &offset, &length), -7);

    Bytes ga = FromHex("AAAAAA9669 0006 0000 90 0102 00");
    unsigned char x = 0;
    for (size_t i = 5; i + 1 < ga.size(); ++i) x ^= ga[i];
    ga.back() = x;
    EXPECT_EQ(CheckGA467Reply(ga.data(), &status, &offset, &length), 0);
    EXPECT_EQ(length, 2);
    ga.back() ^= 0xFF;
    EXPECT_EQ(CheckGA467Reply(ga.data(), &status, &offset, &length), -7);
}

TEST(PacketPrefix, BothByteOrdersRoundTrip) {
    unsigned char b[4] = {0};
    ConvertLengthToBytes(0x3E, 2, 0, b);
    EXPECT_EQ(ToHex(b, 2), "003E");
    EXPECT_EQ(ConvertBytesToLength(b, 2, 0), 0x3E);
    ConvertLengthToBytes(0x0126, 2, 1, b);
    EXPECT_EQ(ToHex(b, 2), "2601");
    EXPECT_EQ(ConvertBytesToLength(b, 2, 1), 0x0126);
    EXPECT_EQ(ConvertBytesToLength(b, 2, 2), 0);
}

}  // namespace
