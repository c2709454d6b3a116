/* The completion of card replies by the command layer's APDU, against a
 * reader of scripted replies: GET RESPONSE over 61xx (each part over the
 * status before), the repeat after 6Cxx, a failed GET RESPONSE, replies
 * without a status word, and the caller's capacity, which no reply passes. */
#include <gtest/gtest.h>

#include "FrontTree.h"
#include "SSSEFunction.h"
#include "SsScriptedReader.h"

namespace {

using cardeon_test::ToHex;
using scripted::powerOnAnswer;
using scripted::replies;
using scripted::sent;

TEST(SsApdu, RepliesAreCompletedWithinTheCapacity) {
    const std::string data16 = "000102030405060708090A0B0C0D0E0F";
    const struct {
        const char* what;
        std::deque<std::string> replies;
        size_t capacity;
        long result;
        std::string reply;
        std::vector<std::string> sent;
    } cases[] = {
        {"plain", {"01029000"}, 256, 0, "01029000", {"00B2010012"}},
        {"61 10, then 16 bytes", {"6110", data16 + "9000"}, 256, 0, data16 + "9000", {"00B2010012", "00C0000010"}},
        {"three parts", {"AA6102", "BBCC6101", "DD9000"}, 256, 0, "AABBCCDD9000", {"00B2010012", "00C0000002", "00C0000001"}},
        {"a failed GET RESPONSE leaves the reply so far", {"AA6102", "fail"}, 256, 0, "AA6102", {"00B2010012", "00C0000002"}},
        {"6C 08: the command again with Le 08", {"6C08", "11223344556677889000"}, 256, 0, "11223344556677889000",
         {"00B2010012", "00B2010008"}},
        {"61 after the repeat is not followed", {"6C02", "6101"}, 256, 0, "6101", {"00B2010012", "00B2010002"}},
        {"an empty reply", {""}, 256, 0, "FFFF", {"00B2010012"}},
        {"a reply of one byte", {"90"}, 256, 0, "FFFF", {"00B2010012"}},
        {"the reader fails", {"fail"}, 256, -4, "FFFF", {"00B2010012"}},
        {"a reply longer than the buffer", {data16 + data16 + "9000"}, 20, -4, "FFFF", {"00B2010012"}},
        {"a reply that fits exactly", {data16 + "9000"}, 18, 0, data16 + "9000", {"00B2010012"}},
        {"chaining past the buffer", {data16 + "6110", data16 + "9000"}, 20, -4, "FFFF", {"00B2010012", "00C0000010"}},
        {"parts without data end", {"6100", "6100", "6100"}, 256, 0, "6100", {"00B2010012", "00C0000000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        replies = c.replies;
        sent.clear();
        std::vector<unsigned char> buffer(c.capacity + 8, 0xEE);
        ss::Reply r(buffer.data(), c.capacity);
        const unsigned char command[5] = {0x00, 0xB2, 0x01, 0x00, 0x12};
        EXPECT_EQ(ss::APDU(5, command, r), c.result);
        EXPECT_EQ(ToHex(r.data, size_t(r.length)), c.reply);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(ToHex(buffer.data() + c.capacity, 8), "EEEEEEEEEEEEEEEE") << "nothing past the capacity";
    }
}

/* A command shorter than its 4-byte header, one past the 1,024 bytes the
 * layer sends, or a reply buffer without room for the status word is refused
 * as a reader failure before anything is sent. */
TEST(SsApdu, CommandsOutsideTheBoundsAreNotSent) {
    const std::vector<unsigned char> command(1025, 0x5A);
    const struct {
        long length;
        size_t capacity;
        long result;
        std::string reply;
        size_t sent;
    } cases[] = {
        {3, 256, -1, "FFFF", 0}, {4, 256, 0, "9000", 1}, {1024, 256, 0, "9000", 1},
        {1025, 256, -1, "FFFF", 0}, {5, 1, -1, "", 0}, {5, 2, 0, "9000", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes into " + std::to_string(c.capacity));
        replies = {"9000"};
        sent.clear();
        std::vector<unsigned char> buffer(c.capacity + 8, 0xEE);
        ss::Reply r(buffer.data(), c.capacity);
        EXPECT_EQ(ss::APDU(c.length, command.data(), r), c.result);
        EXPECT_EQ(ToHex(r.data, size_t(r.length)), c.reply);
        EXPECT_EQ(sent.size(), c.sent);
        EXPECT_EQ(ToHex(buffer.data() + c.capacity, 8), "EEEEEEEEEEEEEEEE");
    }
}

/* A power-on that the reader answers without any ATR byte is no card, not a
 * powered card with the ATR of the one before. */
TEST(SsApdu, APowerOnWithoutAnAtrIsNoCard) {
    const struct {
        long answer, result, atrLength;
        std::string atr;
    } cases[] = {{3, 0, 3, "3B3C3D"}, {1, 0, 1, "3B"}, {0, -2, 99, ""}, {-2, -2, 99, ""}, {-11, -11, 99, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        powerOnAnswer = c.answer;
        long atrLength = 99;
        unsigned char atr[256] = {0};
        EXPECT_EQ(ss::SSCardCardPowerOn(&atrLength, atr), c.result);
        EXPECT_EQ(atrLength, c.atrLength);
        EXPECT_EQ(ToHex(atr, size_t(c.atr.size() / 2)), c.atr);
    }
    powerOnAnswer = -2;
}

}  // namespace
