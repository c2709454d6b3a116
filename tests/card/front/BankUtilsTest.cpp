/* The bank-card module's utilities and its trace-line writer. */
#include <gtest/gtest.h>

#include <cstring>

#include "BankSupport.h"
#include "CardData.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;

typedef void WriteLogFn(const char* path, const char* format, const void* value, int len);

TEST(BankUtils, ConversionsAndSearches) {
    FrontTree tree;
    tree.Load();
    unsigned char bcd[2] = {0xEE, 0xEE};
    auto toBcd = tree.Fn<int(const char*, int, unsigned char*, int)>("byteBuf2BCDBuf");
    EXPECT_EQ(toBcd("156", 3, bcd, 2), 2);
    EXPECT_EQ(ToHex(bcd, 2), "0156");
    EXPECT_EQ(toBcd("156", 3, bcd, 1), -1);
    unsigned char wide[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(toBcd("12", 2, wide, 4), 4);
    EXPECT_EQ(ToHex(wide, 4), "AAAAAA12") << "right-aligned; the bytes before stay";
    char hex[8] = {0};
    const unsigned char in[2] = {0x9F, 0x0A};
    EXPECT_EQ(tree.Fn<int(const unsigned char*, int, char*)>("BCDBuf2HexCharBuf")(in, 2, hex), 4);
    EXPECT_STREQ(hex, "9F0A");
    EXPECT_EQ(tree.Fn<int(const char*, int)>("Krwl_hexstrtoint")("1x2", 3), 0x102);
    EXPECT_EQ(tree.Fn<int(const char*, int)>("Krwl_atoiLen")("12345", 3), 123);
    auto pos = tree.Fn<int(const char*, const char*)>("Krwl_strpos");
    EXPECT_EQ(pos("D", "62D30"), 2);
    EXPECT_EQ(pos("D", ""), -3);
    EXPECT_EQ(pos("", "62"), -2);
    EXPECT_EQ(pos("X", "62"), -1);
    char text[64] = "a-b-c";
    EXPECT_EQ(tree.Fn<int(const char*, const char*, char*)>("Krwl_strreplace")("-", "+=", text), 0);
    EXPECT_STREQ(text, "a+=b+=c");
    EXPECT_EQ(tree.Fn<int(int)>("Krwl_DoTermType")(4), 1);
    EXPECT_EQ(tree.Fn<int(int)>("Krwl_DoTermType")(3), 4);
    unsigned char a[4] = {0}, b[4] = {0};
    auto random = tree.Fn<int(unsigned char*, int)>("Krwl_GetRandByte");
    EXPECT_EQ(random(a, 4), 4);
    EXPECT_EQ(random(b, 4), 4);
    EXPECT_NE(ToHex(a, 4), ToHex(b, 4)) << "two draws in one second differ";
}

/* One byte per whole pair of characters; an odd last character is left
 * out. The buffer form clears eight bytes first and leaves the rest. */
TEST(BankUtils, HexTextToBytesTakesWholePairs) {
    FrontTree tree;
    tree.Load();
    auto toBytes = tree.Fn<int(const char*, unsigned char*)>("Krwl_hexstrtointBuf");
    const struct {
        const char* hex;
        const char* bytes;
    } cases[] = {{"", "0000000000000000EE"},         {"7", "0000000000000000EE"},
                 {"7F", "7F00000000000000EE"},       {"7F3", "7F00000000000000EE"},
                 {"7F3A", "7F3A000000000000EE"},     {"0123456789ABCD", "0123456789ABCD00EE"},
                 {"0123456789ABCDEF", "0123456789ABCDEFEE"}};
    for (const auto& c : cases) {
        unsigned char out[9];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(toBytes(c.hex, out), 0);
        EXPECT_EQ(ToHex(out, 9), c.bytes) << c.hex;
    }
    /* The counting form writes only its pairs and answers their number. */
    auto toCounted = tree.Fn<int(const char*, unsigned char*)>("Krwl_hexStrToIntStr");
    const struct {
        const char* hex;
        int count;
        const char* bytes;
    } counted[] = {{"", 0, "EEEEEEEEEEEE"},          {"7", 0, "EEEEEEEEEEEE"},
                   {"7f", 1, "7FEEEEEEEEEE"},        {"7F3", 1, "7FEEEEEEEEEE"},
                   {"7F3a", 2, "7F3AEEEEEEEE"},      {"0123456789", 5, "0123456789EE"},
                   {"0123456789ABCDEF0F", 9, ""}};
    for (const auto& c : counted) {
        unsigned char out[12];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(toCounted(c.hex, out), c.count) << c.hex;
        if (c.count < 9) EXPECT_EQ(ToHex(out, 6), c.bytes) << c.hex;
        else EXPECT_EQ(ToHex(out, 10), "0123456789ABCDEF0FEE");
    }
}

/* Data-object-list data: values of the store (the transaction data as
 * digits, the merchant name as bytes, the preset currency), the caller's
 * unpredictable number, and the terminal's constants, which differ on the
 * quick contactless path for 9F66 and 95. */
TEST(BankUtils, DataObjectListsTakeTheStoreTheNumberAndTheTerminalConstants) {
    FrontTree tree;
    tree.Load();
    typedef int DolFn(const unsigned char*, int, const unsigned char*, unsigned char*, int*);
    ASSERT_EQ(tree.Fn<int(const char*)>("Krwl_ParaseTrData")("P012000000001000T00221W004SHOP"), 0);
    const unsigned char un[4] = {0x11, 0x22, 0x33, 0x44};
    const Bytes dol = FromHex("9F6604" "9F0206" "5F2A02" "9F3704" "9505" "9F7A01" "9F7B06" "DF6901" "9F4E08" "9C01"
                              "DF0102");
    const std::string common = "000000001000" "0156" "11223344";
    const std::string rest = "00" "000001000000" "01" "53484F5000000000" "21" "0000";
    const struct {
        const char* function;
        std::string data;
    } cases[] = {{"Krwl_GetApduDataFromCDOL", "F4000000" + common + "0000000800" + rest},
                 {"QGetApduDataFromCDOL", "36000000" + common + "0000000000" + rest}};
    for (const auto& c : cases) {
        unsigned char out[64] = {0};
        int length = 0;
        EXPECT_EQ(tree.Fn<DolFn>(c.function)(dol.data(), int(dol.size()), un, out, &length), 0) << c.function;
        EXPECT_EQ(ToHex(out, size_t(length)), c.data) << c.function;
    }
    /* A date keeps its last six characters (YYMMDD) whatever its length. */
    for (const char* date : {"S006250301", "S0071250301", "S00820250301"}) {
        ASSERT_EQ(tree.Fn<int(const char*)>("Krwl_ParaseTrData")(date), 0);
        const Bytes dateDol = FromHex("9A03");
        unsigned char out[8] = {0};
        int length = 0;
        EXPECT_EQ(tree.Fn<DolFn>("Krwl_GetApduDataFromCDOL")(dateDol.data(), int(dateDol.size()), un, out, &length), 0);
        EXPECT_EQ(ToHex(out, size_t(length)), "250301") << date;
    }
    /* 95 always takes its five bytes; an empty list is refused and leaves the length. */
    const Bytes shortTvr = FromHex("9503" "9C01");
    unsigned char out[16] = {0};
    int length = 0;
    auto build = tree.Fn<DolFn>("Krwl_GetApduDataFromCDOL");
    EXPECT_EQ(build(shortTvr.data(), int(shortTvr.size()), un, out, &length), 0);
    EXPECT_EQ(ToHex(out, size_t(length)), "0000000800" "21");
    length = 7;
    EXPECT_EQ(build(shortTvr.data(), 0, un, out, &length), -1);
    EXPECT_EQ(length, 7);
    /* The data goes into one command behind a one-byte Lc: a list asking for
     * 255 bytes is built, one asking for 256 is refused and leaves the length. */
    unsigned char wide[300] = {0};
    const Bytes full = FromHex("DF01FF"), over = FromHex("DF01FF" "DF0101");
    EXPECT_EQ(build(full.data(), int(full.size()), un, wide, &length), 0);
    EXPECT_EQ(length, 255);
    length = 7;
    EXPECT_EQ(build(over.data(), int(over.size()), un, wide, &length), -1);
    EXPECT_EQ(length, 7);
}

TEST(BankUtils, TraceLinesByConversionAndRollOver) {
    FrontTree tree;
    tree.Load();
    auto write = tree.Fn<WriteLogFn>("Krwl_writeLog");
    vexo_test::TempDir dir;
    const std::string log = dir.file("icc.txt");
    const unsigned char sw[2] = {0x90, 0x00};
    const unsigned value = 255;
    const int number = -7;
    write(log.c_str(), "answer %02x", sw, 2);
    write(log.c_str(), "counter %x", &value, 4);
    write(log.c_str(), "result %d", &number, 0);
    write(log.c_str(), "name %s", "ZHANG/SAN tail", 9);
    write(log.c_str(), "plain", "text", 0);
    write(log.c_str(), "none %s", nullptr, 0);
    const std::vector<std::vector<std::string>> lines = vexo_test::ReadWordLines(log);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines[0].begin() + 3, lines[0].end()), (std::vector<std::string>{"answer", "90", "00"}));
    EXPECT_EQ(lines[1].back(), "00ff");
    EXPECT_EQ(lines[2].back(), "-7");
    EXPECT_EQ(lines[3].back(), "ZHANG/SAN");
    EXPECT_EQ(lines[4].back(), "text");
    EXPECT_EQ(lines[5].back(), "NULL");
    const std::string text = vexo_test::ReadFile(log);
    EXPECT_EQ(text.substr(text.size() - 10), "]none NULL") << "no blank after the time stamp, no line feed";
    EXPECT_NE(vexo_test::ReadFile(log).find("answer 90 00 \n"), std::string::npos);
    // Above 2 MiB the file moves to icc.txt.bak and a new one begins.
    vexo_test::WriteFile(log, std::string(2097153, 'x'));
    write(log.c_str(), "after %d", &number, 0);
    EXPECT_EQ(vexo_test::ReadFile(log + ".bak").size(), 2097153u);
    EXPECT_EQ(vexo_test::ReadWordLines(log).size(), 1u);
}

TEST(BankUtils, ThePollingReaderMarksTheInterfaceThatAnswered) {
    emu::CardSetup cards;
    cards.contactCard = false;
    Bank bank(cards);
    std::vector<char> text(40960, 0);
    auto poll = bank.tree.Fn<int(int, const char*, const char*, const char*, char*, int)>("Krwl_GetBankCardInfo");
    EXPECT_EQ(poll(0, "01", "", "AX", text.data(), 5), 0);
    EXPECT_EQ(std::string(text.data()), "A016" + std::string(emu::kCreditPan) + "X0011");
    EXPECT_EQ(poll(0, "", "", "A", text.data(), 0), -10010);
}

}  // namespace
