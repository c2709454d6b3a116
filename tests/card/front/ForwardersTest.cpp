/* The forwarded terminal operations: -5 and -4 by protocol variant, the
 * narrowing of byte-wide arguments, the GA 467 substitutes, and the two hex
 * conversions. */
#include <gtest/gtest.h>

#include "CardData.h"
#include "FrontTree.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;

typedef long OpenFn(const char*, const char*, const char*);

TEST(Forwarders, AnswerByWhatTheApduVariantProvides) {
    FrontTree tree;
    tree.AddApduVariant("libTelvaneApdu.so");
    tree.Write("Cardeon.ini", SerialSection(1, "/dev/ttyUSB0", "DllName=libTelvaneApdu.so\nGA467=1\n"));
    emu::TerminalOptions o;
    o.protocol = emu::Protocol::Apdu;
    PtyTerminal terminal(o);
    tree.Load();
    ASSERT_GT(tree.Fn<OpenFn>("OpenDevice")("AUTO", "", ""), 0);
    EXPECT_EQ(tree.Fn<long(int, int)>("LedOnOff")(1, 1), -5);
    unsigned char mana[64];
    EXPECT_EQ(tree.Fn<long(unsigned char*)>("SdtFindCard")(mana), -4);
    // GA 467 mode: IdFindCard goes to the substitute, which the variant refuses.
    EXPECT_EQ(tree.Fn<long()>("IdFindCard")(), -4);
    char sn[64] = {0};
    EXPECT_EQ(tree.Fn<long(char*)>("TerminalGetSSCardDriverSn")(sn), 0);
    EXPECT_STREQ(sn, "000900050123456789AB");
    EXPECT_EQ(tree.Fn<long(char*)>("TerminalGetSn")(sn), -5);
}

TEST(Forwarders, NarrowByteArgumentsAndReportWhatTheFramedVariantLacks) {
    FrontTree tree;
    PtyTerminal terminal;
    tree.Load();
    ASSERT_GT(tree.Fn<OpenFn>("OpenDevice")("COM/dev/ttyUSB0", "115200", ""), 0);
    char text[64] = {0};
    EXPECT_EQ(tree.Fn<long(char*, int)>("QrRead")(text, 5), -5);
    EXPECT_EQ(tree.Fn<long(char*)>("TerminalGetSSCardDriverSn")(text), -5);
    EXPECT_EQ(tree.Fn<long(char*)>("TerminalGetSn")(text), -5);
    unsigned char ats[256] = {0};
    long length = 0;
    terminal.Mark();
    EXPECT_EQ(tree.Fn<long(int, unsigned char*, long*)>("CpuPowerOn")(0x141, ats, &length), 0);
    EXPECT_EQ(Bytes(ats, ats + length), emu::RfAAts());  // 0x141 reached the library as "A"
    EXPECT_EQ(terminal.Commands(), (std::vector<std::string>{"2502", "1100", "1104"}));
}

TEST(Forwarders, HexTextConversions) {
    FrontTree tree;
    tree.Load();
    unsigned char bytes[4] = {0};
    EXPECT_EQ(tree.Fn<long(const char*, long, unsigned char*)>("AscToHex")("123", 2, bytes), 0);
    EXPECT_EQ(ToHex(bytes, 2), "123F");
    EXPECT_EQ(tree.Fn<long(const char*, long, unsigned char*)>("AscToHex")("G1a", 2, bytes), 0);
    EXPECT_EQ(ToHex(bytes, 2), "00AF");
    char text[8] = "zzzzzzz";
    const unsigned char in[2] = {0x0A, 0xFF};
    EXPECT_EQ(tree.Fn<long(const unsigned char*, long, char*)>("HexToAsc")(in, 2, text), 0);
    EXPECT_STREQ(text, "0AFF");
}

}  // namespace
