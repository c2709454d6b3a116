/* The social-security driver's conversions: money in both codings, packed
 * digits, the TLV search, the "|" splitter, dates, replacements and the
 * status word's code and text. */
#include <gtest/gtest.h>

#include <cstring>

#include "ErrorCodes.h"
#include "FrontTree.h"
#include "SSSEFunction.h"

namespace {

using cardeon_test::FromHex;
using cardeon_test::ToHex;

TEST(SsConversions, MoneyInBothCodings) {
    const struct {
        const char* text;
        int ok;
        const char* hex;   // binary fen
        const char* bcd;   // packed digits of fen
    } cases[] = {
        {"12.35", 1, "000004D3", "1235FFFF"}, {"12.5", 1, "000004E2", "1250FFFF"}, {"12", 1, "000004B0", "1200FFFF"},
        {".5", 1, "00000032", "50FFFFFF"},    {"", 1, "00000000", "00FFFFFF"},     {"0.05", 1, "00000005", "005FFFFF"},
        {"123456.78", 1, "00BC614E", "12345678"}, {"12.345", 0, "", ""}, {"1.2.3", 0, "", ""},
        {"-5", 0, "", ""},                     {"1 2", 0, "", ""},                 {"12a", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned char hex[4] = {0xEE, 0xEE, 0xEE, 0xEE}, bcd[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(ascmoney_to_hexmoney(c.text, hex), c.ok);
        EXPECT_EQ(ascmoney_to_hexmoney2(c.text, bcd), c.ok);
        EXPECT_EQ(ToHex(hex, 4), c.ok ? c.hex : "EEEEEEEE") << "a refused text leaves the output";
        EXPECT_EQ(ToHex(bcd, 4), c.ok ? c.bcd : "EEEEEEEE");
    }
    std::string long_(600, '1');
    unsigned char out[4];
    EXPECT_EQ(ascmoney_to_hexmoney(long_.c_str(), out), 0) << "longer than the 511 characters it takes";
    const struct {
        const char* bytes;
        const char* binary;
        const char* packed;
    } back[] = {{"000004D3", "12.35", "4.D3"}, {"005FFFFF", "62914.55", "0.05"}, {"1234FFFF", "3054632.95", "12.34"},
                {"5000FFFF", "13422428.15", "50.00"}, {"00005000", "204.80", "50.00"}};
    for (const auto& b : back) {
        SCOPED_TRACE(b.bytes);
        char text[32];
        hexmoney_to_ascmoney(FromHex(b.bytes).data(), text);
        EXPECT_STREQ(text, b.binary);
        hexmoney_to_ascmoney2(FromHex(b.bytes).data(), text);
        if (std::strcmp(b.packed, "4.D3") == 0) EXPECT_STREQ(text, "0.04") << "reading stops at D";
        else EXPECT_STREQ(text, b.packed);
    }
}

TEST(SsConversions, PackedDigitsAndHex) {
    unsigned char out[4];
    EXPECT_EQ(asc2hex("12345", 3, out), 1);
    EXPECT_EQ(ToHex(out, 3), "12345F");
    EXPECT_EQ(asc2hex("9F0C", 2, out), 0);
    EXPECT_EQ(ToHex(out, 2), "9F0C");
    asc2hex("1GG1", 2, out);
    EXPECT_EQ(ToHex(out, 2), "0100") << "a pair is read up to its first non-hex character";
    char text[16] = "x";
    hex2asc(out, 0, text);
    EXPECT_STREQ(text, "x") << "no count, nothing written";
    hex2asc(FromHex("0AFF").data(), 2, text);
    EXPECT_STREQ(text, "0AFF");
}

TEST(SsConversions, TheTlvSearchStaysAtItsLevel) {
    const auto buf = FromHex("6F06A5049F0C0102");
    unsigned char item[16];
    int n = -1;
    EXPECT_EQ(FindTLV_Buffer(0x9F0C, int(buf.size()), buf.data(), &n, item), 0);
    EXPECT_EQ(FindTLV_Buffer(0x9F0C, 4, buf.data() + 4, &n, item), 1);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(ToHex(item, 4), "9F0C0102");
    EXPECT_EQ(FindTLV_Buffer(0x6F, int(buf.size()), buf.data(), &n, item), 1);
    EXPECT_EQ(n, 8);
    const auto cut = FromHex("6F09A504");
    EXPECT_EQ(FindTLV_Buffer(0x6F, int(cut.size()), cut.data(), &n, item), 0) << "an item past the end";
    EXPECT_EQ(n, 0);
}

TEST(SsConversions, SplitDatesAndReplacements) {
    const struct {
        const char* text;
        std::vector<std::string> parts;
    } splits[] = {{"a||b|", {"a", "", "b"}}, {"|", {""}}, {"", {}}, {"\xB0\x7C|x", {"\xB0\x7C", "x"}}, {"ab", {"ab"}}};
    for (const auto& c : splits) {
        std::vector<std::string> parts;
        ParaSplit(c.text, parts);
        EXPECT_EQ(parts, c.parts) << c.text;
    }
    const struct {
        const char* text;
        int valid;
    } dates[] = {{"20240229235959", 1}, {"20000229000000", 1}, {"19000229000000", 0}, {"20230229000000", 0},
                 {"20240228000000", 1}, {"20240431000000", 0}, {"20240430000000", 1}, {"20241301000000", 0},
                 {"20240132000000", 0}, {"20240101240000", 0}, {"20240101236000", 0}, {"20240101235960", 0},
                 {"2024010123595", 0},  {"2024010123595X", 0}, {"20240100000000", 0}};
    for (const auto& d : dates) EXPECT_EQ(IsDateTimeValid(d.text), d.valid) << d.text;
    const struct {
        const char* text;
        const char *from, *to;
        int n, result;
        const char* after;
    } replaces[] = {{"a/b/c", "/", "|", 0, 0, "a|b|c"}, {"aaa", "aa", "x", 0, 0, "xa"}, {"aaa", "aa", "x", 2, 0, "ax"},
                    {"abc", "z", "y", 0, -1, "abc"},     {"1 2 3", " ", "", 0, 0, "123"},  {"aaa", "aa", "x", 3, -1, "aaa"},
                    {"\xB0\x7C|", "|", "/", 0, 0, "\xB0\x7C/"}, {"abc", "", "y", 0, -1, "abc"}};
    for (const auto& r : replaces) {
        char text[32];
        std::strcpy(text, r.text);
        EXPECT_EQ(str_replace(text, r.from, r.to, r.n), r.result) << r.text;
        EXPECT_STREQ(text, r.after);
    }
    char text[8] = "abc";
    EXPECT_STREQ(strrev(text), "cba");
}

TEST(SsConversions, StatusWordsAsCodesAndTexts) {
    const struct {
        const char* sw;
        long code;
        std::string text;
    } cases[] = {{"6A82", -27266, "未找到文件、文件标识相重、SFI不正确"}, {"6233", -25139, "6233"},
                 {"FFFF", -65535, "FFFF"}, {"63C2", -25538, "外部认证失败，剩余可尝试次数2次"}, {"9401", -37889, "金额不足"}};
    for (const auto& c : cases) {
        std::string out = "before";
        EXPECT_EQ(MakeErrMsg(FromHex(c.sw).data(), out), c.code) << c.sw;
        EXPECT_EQ(cardeon_test::FromGb(out), c.text);
        EXPECT_EQ(cardeon_test::FromGb(LAST_ERROR_INFO), c.text);
    }
}

}  // namespace
