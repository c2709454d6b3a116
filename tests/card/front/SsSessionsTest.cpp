/* The engine's read and write sessions and its transparent-file read
 * against a reader of scripted replies: the items of a file are read or
 * written one after the other, so an item that the layout lacks ends the
 * session after the items before it went to the card. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FrontTree.h"
#include "SSSE.h"
#include "SSSEFunction.h"
#include "SsScriptedReader.h"

namespace {

const unsigned char kAtr[17] = {0x3B, 0x6D, 0x00, 0x00, 0x86, 0x53, 0x53, 0x01, 0x02,
                                0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
/* Selecting EF05 and reading the identification code (the dispersion factors). */
const std::deque<std::string> kFactors = {"9000", "9000", "0110" + std::string(32, '3') + "9000"};
/* The replies of a write's start in the security module's environment 2,
 * up to its external authentication. */
const std::vector<std::string> kWriteStart = {
    "9000", "9000",                                  // EF05 selected
    "11111111111111119000", "22222222222222229000",  // the card's challenges
    "9000", "9000", "9000",                          // PSAM DF01, key delivered
    "000102030405060708090A0B0C0D0E0F9000",          // the challenge enciphered
    "9000"};                                         // external authentication

/* The security module's environment 2 for the life of the object. */
struct Environment2 {
    Environment2() {
        ALGORITHM_ENVIRONMENT = 2;
        IcPsamIsSameProvince = 1;
    }
    ~Environment2() {
        ALGORITHM_ENVIRONMENT = 0;
        IcPsamIsSameProvince = 0;
    }
};

/* The reader's replies: the dispersion factors' read, then these. */
void Script(const std::vector<std::string>& after) {
    scripted::replies = kFactors;
    for (const std::string& r : after) scripted::replies.push_back(r);
    scripted::sent.clear();
}

TEST(SsSessions, AnUnknownItemEndsTheFileAfterTheItemsBeforeIt) {
    s.LoadVersion('2');
    const std::string unknown = cardeon_test::Gb("此卡文件结构中无传入的文件名或数据项");
    {
        SCOPED_TRACE("read");
        Script({"9000", "9000", "0304322E30309000"});
        std::string out, message;
        EXPECT_EQ(s.ssse_read(sizeof kAtr, kAtr, 1, 1, "SSSEEF05|03|ZZ|$", out, message), -25);
        EXPECT_EQ(message, unknown);
        EXPECT_EQ(out, "SSSEEF05|2.00|") << "the text read before the unknown item stays";
        ASSERT_FALSE(scripted::sent.empty());
        EXPECT_EQ(scripted::sent.back(), "00B2030006");
    }
    {
        SCOPED_TRACE("write");
        const Environment2 environment;
        std::vector<std::string> replies = kWriteStart;
        replies.push_back("9000");
        Script(replies);
        std::string message;
        EXPECT_EQ(s.ssse_write(sizeof kAtr, kAtr, "SSSEEF05|03|ZZ|$", "SSSEEF05|1.00|x|$", message), -25);
        EXPECT_EQ(message, unknown);
        ASSERT_FALSE(scripted::sent.empty());
        EXPECT_EQ(scripted::sent.back(), "00DC0300060304312E3030") << "item 03 was written before the unknown item";
    }
}

/* Values of files that the request does not name are not looked at: a long
 * one there does not stop the write. */
TEST(SsSessions, ValuesBeyondTheRequestAreIgnored) {
    s.LoadVersion('2');
    const Environment2 environment;
    std::vector<std::string> replies = kWriteStart;
    replies.push_back("9000");
    Script(replies);
    std::string message;
    const std::string values = "SSSEEF05|1.00|$DF01EF05|" + std::string(9000, '1') + "|$";
    EXPECT_EQ(s.ssse_write(sizeof kAtr, kAtr, "SSSEEF05|03|$", values.c_str(), message), 0);
    ASSERT_FALSE(scripted::sent.empty());
    EXPECT_EQ(scripted::sent.back(), "00DC0300060304312E3030");
}

/* A purchase answer that succeeds without the fields read from it (the
 * card's 22 bytes, the PSAM's transaction number and MAC1) ends the purchase
 * with its status word before the next command. */
TEST(SsSessions, APurchaseAnswerTooShortForItsFieldsIsRefused) {
    s.LoadVersion('2');
    const Environment2 environment;
    const std::string card22 = std::string(44, '1') + "9000";
    const struct {
        const char* what;
        std::vector<std::string> after;  // the answers behind DF04's select
        std::string last;                // the command answered last
    } cases[] = {
        {"the card's", {"9000"}, "B02801011301"},
        {"the PSAM's", {card22, "9000", "9000", "9000", "9000"}, "80700100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> replies = {"9000", "9000", "1122334455669000", "9000", "9000"};
        replies.insert(replies.end(), c.after.begin(), c.after.end());
        Script(replies);
        std::string out, message;
        EXPECT_EQ(s.ssse_purchase(sizeof kAtr, kAtr, "0.00", "1.00", "0.50", "20240102030405", out, message), -36864);
        EXPECT_EQ(message, "9000");
        ASSERT_FALSE(scripted::sent.empty());
        EXPECT_EQ(scripted::sent.back().substr(0, std::string(c.last).size()), c.last);
        EXPECT_TRUE(scripted::replies.empty());
    }
}

/* A transparent file in blocks of 128 bytes: a 6Cxx that APDU's repeat
 * answers again is read once more with that length and ends the file, as
 * the short block that a repeat delivers does; a refusal ends the read with
 * its status word. */
TEST(SsSessions, ATransparentFileEndsWithTheRestTheCardNames) {
    s.LoadVersion('2');
    const std::string ones(256, '1'), twos(32, '2'), threes(256, '3');
    const struct {
        const char* what;
        std::deque<std::string> replies;
        long result;
        std::string out;
        std::vector<std::string> sent;
    } cases[] = {
        {"a short block", {ones + "9000", "6C10", twos + "9000"}, 0, ones + twos + std::string(1536 - 288, '0'),
         {"00B0000080", "00B0008080", "00B0008010"}},
        {"6C twice: the rest named", {"6C80", "6C80", threes + "9000"}, 0, threes + std::string(1536 - 256, '0'),
         {"00B0000080", "00B0000080", "00B0000080"}},
        {"a refusal", {ones + "9000", "6A82"}, -111, "6A82", {"00B0000080", "00B0008080"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scripted::replies = c.replies;
        scripted::sent.clear();
        std::vector<unsigned char> out(8193, 0);
        long replyLength = 7;
        EXPECT_EQ(s.ReadAllType("SSSEEF07", 6, 2, 0, &replyLength, out.data()), c.result);
        const size_t n = c.result == 0 ? std::strlen(reinterpret_cast<const char*>(out.data())) : 2;
        EXPECT_EQ(c.result == 0 ? std::string(reinterpret_cast<const char*>(out.data()), n)
                                : cardeon_test::ToHex(out.data(), n),
                  c.out);
        EXPECT_EQ(scripted::sent, c.sent);
    }
}

}  // namespace
