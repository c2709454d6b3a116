/* User-card and PSAM commands on their odd paths, against a reader of
 * scripted replies: a CHANGE PIN whose application select fails, and
 * authentications whose GET CHALLENGE the card refuses. */
#include <gtest/gtest.h>

#include "FrontTree.h"
#include "SSSEFunction.h"
#include "SsScriptedReader.h"

namespace {

using cardeon_test::ToHex;
using scripted::replies;
using scripted::sent;

const std::string kSelectApplication = "00A404000F7378312E73682EC9E7BBE1B1A3D5CF";

/* The select's status word is the result: a select that the reader failed
 * gives its FF FF, -65535, as a refused one gives its own. */
TEST(SsCommands, ChangePinWithoutTheApplicationAnswersTheSelectsStatus) {
    const struct {
        const char* reply;
        long result;
        std::string status;
    } cases[] = {{"6A82", -27266, "6A82"}, {"fail", -65535, "FFFF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        replies = {c.reply};
        sent.clear();
        ss::ReplyArea<256> r;
        EXPECT_EQ(ss::ChangePIN("123456", "654321", r), c.result);
        EXPECT_EQ(ToHex(r.data, size_t(r.length)), c.status);
        EXPECT_EQ(sent, std::vector<std::string>{kSelectApplication}) << "no CHANGE PIN is sent";
    }
}

/* A refused GET CHALLENGE leaves a challenge of zeros: the PSAM and the card
 * get their commands all the same, and the card's answer decides. */
TEST(SsCommands, ARefusedChallengeIsZerosAndTheCardDecides) {
    const unsigned char f1[8] = {1, 2, 3, 4, 5, 6, 7, 8}, f2[8] = {'3', '3', '0', '1', '0', '0', 's', 'x'},
                        f3[8] = {'3', '3', '0', '0', '0', '0', 's', 'h'};
    const std::string zeros16(32, '0'), cryptogram = "0102030405060708";
    ALGORITHM_ENVIRONMENT = 2;
    {
        SCOPED_TRACE("external authentication");
        replies = {"6D00", "6D00", "9000", "9000", "9000", cryptogram + std::string(16, '0') + "9000", "6984"};
        sent.clear();
        ss::ReplyArea<256> r;
        EXPECT_EQ(ss::ExternalAuthentic(f1, f2, f3, 0, 0, 0x0A, 0x67, 0x0A, r), 0);
        EXPECT_EQ(ToHex(r.data, size_t(r.length)), "6984") << "the card's own refusal";
        ASSERT_EQ(sent.size(), 7u);
        EXPECT_EQ(sent[4].substr(0, 10), "BFDE670A28");
        EXPECT_EQ(sent[4].substr(sent[4].size() - 32), zeros16) << "the key delivered over challenge B of zeros";
        EXPECT_EQ(sent[5], "80FA000010" + zeros16) << "challenge A of zeros enciphered";
        EXPECT_EQ(sent[6], "0082000A10" + cryptogram + std::string(16, '0'));
    }
    {
        SCOPED_TRACE("internal authentication");
        replies = {"6D00", "6D00", cryptogram + "9000", "9000", "9000", "9000", cryptogram + std::string(16, '0') + "9000"};
        sent.clear();
        EXPECT_EQ(ss::InternalAuthentic(f1, f2, f3, 0x67, 0x08), 0) << "the card answered for the challenge it was given";
        ASSERT_EQ(sent.size(), 7u);
        EXPECT_EQ(sent[2], "0088000010" + zeros16);
    }
    ALGORITHM_ENVIRONMENT = 0;
}

}  // namespace
