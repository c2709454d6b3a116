/* The engine's read and write sessions against a reader of scripted
 * replies: the items of a file are read or written one after the other, so
 * an item that the layout lacks ends the session after the items before it
 * went to the card. */
#include <gtest/gtest.h>

#include "FrontTree.h"
#include "SSSE.h"
#include "SSSEFunction.h"
#include "SsScriptedReader.h"

namespace {

const unsigned char kAtr[17] = {0x3B, 0x6D, 0x00, 0x00, 0x86, 0x53, 0x53, 0x01, 0x02,
                                0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
/* Selecting EF05 and reading the identification code (the dispersion factors). */
const std::deque<std::string> kFactors = {"9000", "9000", "0110" + std::string(32, '3') + "9000"};

TEST(SsSessions, AnUnknownItemEndsTheFileAfterTheItemsBeforeIt) {
    s.LoadVersion('2');
    const std::string unknown = cardeon_test::Gb("此卡文件结构中无传入的文件名或数据项");
    {
        SCOPED_TRACE("read");
        scripted::replies = kFactors;
        for (const char* r : {"9000", "9000", "0304322E30309000"}) scripted::replies.push_back(r);
        scripted::sent.clear();
        std::string out, message;
        EXPECT_EQ(s.ssse_read(sizeof kAtr, kAtr, 1, 1, "SSSEEF05|03|ZZ|$", out, message), -25);
        EXPECT_EQ(message, unknown);
        EXPECT_EQ(out, "SSSEEF05|2.00|") << "the text read before the unknown item stays";
        ASSERT_FALSE(scripted::sent.empty());
        EXPECT_EQ(scripted::sent.back(), "00B2030006");
    }
    {
        SCOPED_TRACE("write");
        ALGORITHM_ENVIRONMENT = 2;
        IcPsamIsSameProvince = 1;
        scripted::replies = kFactors;
        for (const char* r : {"9000", "9000",                                   // EF05 selected
                              "11111111111111119000", "22222222222222229000",   // the card's challenges
                              "9000", "9000", "9000",                           // PSAM DF01, key delivered
                              "000102030405060708090A0B0C0D0E0F9000",           // the challenge enciphered
                              "9000",                                           // external authentication
                              "9000"})
            scripted::replies.push_back(r);
        scripted::sent.clear();
        std::string message;
        EXPECT_EQ(s.ssse_write(sizeof kAtr, kAtr, "SSSEEF05|03|ZZ|$", "SSSEEF05|1.00|x|$", message), -25);
        EXPECT_EQ(message, unknown);
        ASSERT_FALSE(scripted::sent.empty());
        EXPECT_EQ(scripted::sent.back(), "00DC0300060304312E3030") << "item 03 was written before the unknown item";
        ALGORITHM_ENVIRONMENT = 0;
        IcPsamIsSameProvince = 0;
    }
}

}  // namespace
