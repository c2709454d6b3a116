/* Command functions of the framed variant against a scripted port: the
 * request each one lays out and the fields it reads out of the reply. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FrameReplies.h"

using namespace telvane_test;

namespace {

class FramedCommands : public ::testing::Test {
protected:
    LoadedLibrary lib{Variant::Framed, PortLibrary::Fake};
    void SetUp() override { ASSERT_GT(lib.Fn<long(const char*, const char*, const char*)>("OpenDevice")("COMx", "9600", ""), 0); }
};

Bytes Counting(size_t n, unsigned char first) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = (unsigned char)(first + i);
    return b;
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

const std::string kSamId = "SAM-ID-0123456789ABCDE";  // 22 characters

/* Remaining count, the 22 characters of the SAM id, then filler up to offset. */
Bytes CheckHead(size_t offset) {
    Bytes r = {7};
    r.insert(r.end(), kSamId.begin(), kSamId.end());
    r.resize(offset, 0xCC);
    return r;
}

TEST_F(FramedCommands, ValueAndCopyCommandsSendTheirCodeAndBytes) {
    typedef long ValueFn(unsigned char, long, const unsigned char*);
    const Bytes value = {0x01, 0x02, 0x03, 0x04};
    for (auto c : {std::make_pair("mM1Decrement", 0x1006ul), std::make_pair("mM1Increment", 0x1007ul)}) {
        const Bytes request = {0x09, 0x01, 0x02, 0x03, 0x04};
        lib.QueueRead(TerminalReply(Request(c.second, request), 0x90, Bytes()));
        EXPECT_EQ(lib.Fn<ValueFn>(c.first)(0x09, 4, value.data()), 0x90) << c.first;
        EXPECT_EQ(ToHex(lib.Sent().back()), ToHex(Request(c.second, request))) << c.first;
    }
    typedef long CopyFn(unsigned char*, unsigned long*);
    for (auto c : {std::make_pair("mRfCpuGetType", 0x1103ul), std::make_pair("mRfCpuGetTypeARats", 0x1104ul)}) {
        lib.QueueRead(TerminalReply(Request(c.second), 0x90, FromHex("0A0B")));
        Bytes out(16, 0xEE);
        unsigned long outLen = 0;
        EXPECT_EQ(lib.Fn<CopyFn>(c.first)(out.data(), &outLen), 0x90) << c.first;
        EXPECT_EQ(ToHex(lib.Sent().back()), ToHex(Request(c.second))) << c.first;
        EXPECT_EQ(outLen, 2u) << c.first;
        EXPECT_EQ(ToHex(out.data(), 3), "0A0BEE") << c.first;
    }
}

TEST_F(FramedCommands, ShortLongCodeCheckReadsItsFieldsFromTheirOffsets) {
    const Bytes random = Counting(16, 0x10), shortCode = Counting(16, 0x40), longCode = Counting(64, 0x80);
    Bytes request = random;
    request.push_back(1);
    request.push_back(1);
    Append(request, shortCode);
    Append(request, longCode);
    const Bytes term = Counting(32, 0x30), match = {0xA1, 0xA2, 0xA3}, check = {0xD1, 0xD2}, sign(64, 0x55);
    Bytes reply = CheckHead(39);
    Append(reply, term);
    reply.push_back((unsigned char)match.size());  // offset 71
    Append(reply, match);                          // from 72
    Append(reply, {0x00, (unsigned char)check.size()});
    Append(reply, check);
    Append(reply, sign);
    lib.QueueRead(TerminalReply(Request(0x1322, request), 0x90, reply));
    unsigned char remain = 0;
    char samId[24];
    std::memset(samId, 0xEE, sizeof samId);
    Bytes termOut(32), matchOut(8, 0xEE), checkOut(8, 0xEE), signOut(64);
    unsigned long matchLen = 0, checkLen = 0;
    EXPECT_EQ(lib.Fn<long(const unsigned char*, unsigned char, const unsigned char*, unsigned char, const unsigned char*,
                          unsigned char*, char*, unsigned char*, unsigned char*, unsigned long*, unsigned char*,
                          unsigned long*, unsigned char*)>("mMIdCheckShortLongCode")(
                  random.data(), 1, shortCode.data(), 1, longCode.data(), &remain, samId, termOut.data(),
                  matchOut.data(), &matchLen, checkOut.data(), &checkLen, signOut.data()),
              0x90);
    EXPECT_EQ(ToHex(lib.Sent().back()), ToHex(Request(0x1322, request)));
    EXPECT_EQ(remain, 7);
    EXPECT_EQ(std::string(samId, 22), kSamId);
    EXPECT_EQ(samId[22], '\0');
    EXPECT_EQ((unsigned char)samId[23], 0xEE);
    EXPECT_EQ(termOut, term);
    EXPECT_EQ(matchLen, 3u);
    EXPECT_EQ(ToHex(matchOut.data(), 4), "A1A2A3EE");
    EXPECT_EQ(checkLen, 2u);
    EXPECT_EQ(ToHex(checkOut.data(), 3), "D1D2EE");
    EXPECT_EQ(signOut, sign);
}

TEST_F(FramedCommands, PropertyCheckSendsTheChallengeAndReadsOneResultByte) {
    const Bytes random = Counting(16, 0x10), property = {0x61, 0x62, 0x63};
    Bytes request = random;
    request.push_back(0x05);
    Append(request, property);
    const Bytes check = {0xD1, 0xD2, 0xD3}, sign(64, 0x55);
    Bytes reply = CheckHead(40 + property.size());
    reply.push_back(0x01);  // the result
    Append(reply, {0x00, (unsigned char)check.size()});
    Append(reply, check);
    Append(reply, sign);
    lib.QueueRead(TerminalReply(Request(0x1324, request), 0x90, reply));
    unsigned char remain = 0;
    char samId[24] = {0};
    Bytes result(2, 0xEE), checkOut(8, 0xEE), signOut(64);
    unsigned long checkLen = 0;
    EXPECT_EQ(lib.Fn<long(const unsigned char*, unsigned char, unsigned char, const unsigned char*, unsigned char*,
                          char*, unsigned char*, unsigned char*, unsigned long*, unsigned char*)>("mMIdCheckProperty")(
                  random.data(), 0x05, (unsigned char)property.size(), property.data(), &remain, samId, result.data(),
                  checkOut.data(), &checkLen, signOut.data()),
              0x90);
    EXPECT_EQ(ToHex(lib.Sent().back()), ToHex(Request(0x1324, request)));
    EXPECT_EQ(remain, 7);
    EXPECT_STREQ(samId, kSamId.c_str());
    EXPECT_EQ(ToHex(result), "01EE");
    EXPECT_EQ(checkLen, 3u);
    EXPECT_EQ(ToHex(checkOut.data(), 4), "D1D2D3EE");
    EXPECT_EQ(signOut, sign);
}

}  // namespace
