/* The emulator's frame code against the fixed examples of the two frames,
 * and the search for requests in noisy, split and damaged input. */
#include <gtest/gtest.h>

#include "TerminalHelpers.h"
#include "Wire.h"

using namespace vexo_card_emu;
using namespace vexo_card_emu_test;

namespace {

// Checks the frame functions in both directions: requests built by hand in the helpers must match
// fixed hex and be found again by TakeFrame, and replies must have the expected layout. TakeFrame
// and TakeAnnouncement consume what they find from the caller's buffer, so the tests also look at
// what is left there. ApduPieces is checked by joining its pieces again.
TEST(Wire, ChecksOfTheKnownExamples) {
    const char* check = "123456789";
    // This is the published check value of CRC-16/XMODEM (polynomial 0x1021, start value 0).
    EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(check), 9), 0x31C3);
    EXPECT_EQ(ToHex(TerminalRequest(0x7F01)), "516254727A00000000047F01D486");
    // Length 0003 counts the command and the check byte, which is the XOR from the length on: 00 ^
    // 03 ^ 20 ^ 01 = 22.
    EXPECT_EQ(ToHex(GaRequest(0x2001)), "AAAAAA96690003200122");
}

TEST(Wire, RepliesCarryEchoStatusAndCheck) {
    const Bytes t = TerminalReply(0x7F01, 0x90, {0x41, 0x42});
    // The echo has the command's top bit set, 7F01 becoming FF01. Length 7 is two command bytes,
    // one status, two data and two check bytes.
    EXPECT_EQ(ToHex(Bytes(t.begin(), t.begin() + 13)), "516254727A0000000007FF0190");
    // The CRC runs from the length field at index 6 up to its own two bytes, hence size - 8.
    const uint16_t crc = Crc16(&t[6], t.size() - 8);
    EXPECT_EQ(t[t.size() - 2], crc >> 8);
    EXPECT_EQ(t.back(), crc & 0xFF);
    const Bytes g = GaReply(0x9F, {0, 0, 0, 0});
    EXPECT_EQ(ToHex(g), "AAAAAA96690008" "00009F" "00000000" "97");
}

TEST(Wire, FindsRequestsBehindNoiseAndAcrossReads) {
    const Bytes request = TerminalRequest(0x1302), ga = GaRequest(0x3001);
    // The stray Q stands directly before the real one, so a failed match must not swallow the byte
    // that begins the true start.
    Bytes input = {'1', '2', 0xAA, 'Q'};  // noise, with stray pieces of starts
    input.insert(input.end(), request.begin(), request.end());
    input.insert(input.end(), ga.begin(), ga.end());
    Bytes buffer;
    Request r;
    for (size_t i = 0; i + 1 < input.size(); ++i) {  // byte by byte: no frame before the last byte
        buffer.push_back(input[i]);
        if (TakeFrame(buffer, &r)) {
            EXPECT_EQ(r.frame, request);
            EXPECT_EQ(r.command, 0x1302);
            EXPECT_TRUE(r.checkOk);
            EXPECT_EQ(i, 4 + request.size() - 1);
        }
    }
    buffer.push_back(input.back());
    // Had the loop missed the first request, it would come out here and fail the kind check.
    ASSERT_TRUE(TakeFrame(buffer, &r));
    EXPECT_EQ(r.kind, FrameKind::Ga467);
    EXPECT_EQ(r.command, 0x3001);
    EXPECT_TRUE(buffer.empty());
}

TEST(Wire, DamagedAndImpossibleRequests) {
    Bytes bad = TerminalRequest(0x7F01);
    bad.back() ^= 1;
    Request r;
    ASSERT_TRUE(TakeFrame(bad, &r));
    EXPECT_FALSE(r.checkOk);
    /* A length no request can have makes the start a stray byte sequence. */
    Bytes huge = {'Q', 'b', 'T', 'r', 'z', 0, 0x7F, 0xFF, 0xFF, 0xFF};
    const Bytes good = GaRequest(0x2002);
    huge.insert(huge.end(), good.begin(), good.end());
    // A parser that believed the length 7FFFFFFF would wait for about 2 GB and never reach the
    // good frame behind it.
    ASSERT_TRUE(TakeFrame(huge, &r));
    EXPECT_EQ(r.frame, good);
}

TEST(Wire, AnnouncementsAndPieces) {
    Bytes input = FromHex("0000FF004500020005FF004B0000");
    size_t length = 0;
    Bytes announcement;
    // The two zeros in front are dropped, the announcement's tail 0005 gives the length, and the
    // bytes after it stay in the buffer.
    ASSERT_TRUE(TakeAnnouncement(input, &length, &announcement));
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(ToHex(announcement), "FF004500020005");
    EXPECT_EQ(ToHex(input), "FF004B0000");

    Bytes reply(600);
    for (size_t i = 0; i < reply.size(); ++i) reply[i] = uint8_t(i);
    const std::vector<Bytes> pieces = ApduPieces(reply, 256);
    ASSERT_EQ(pieces.size(), 3u);
    Bytes joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // A piece that is not the last gives up two of its 256 bytes to 61 and the count of bytes
        // remaining, so 600 bytes split into 254, 254 and 92.
        if (i + 1 < pieces.size()) {
            ASSERT_EQ(pieces[i].size(), 256u);
            EXPECT_EQ(pieces[i][254], 0x61);
            joined.insert(joined.end(), pieces[i].begin(), pieces[i].end() - 2);
        } else {
            joined.insert(joined.end(), pieces[i].begin(), pieces[i].end());
        }
    }
    EXPECT_EQ(joined, reply);
    EXPECT_EQ(pieces[0][255], 0xFF);               // 346 bytes still to come, capped
    EXPECT_EQ(pieces[1][255], 600 - 2 * 254);      // 92
    EXPECT_EQ(ApduPieces({0x90, 0x00}, 64).size(), 1u);
}

}  // namespace
