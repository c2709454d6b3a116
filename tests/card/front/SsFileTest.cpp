/* Reading and writing files and items of the emulated social-security card
 * through the engine: iReadCard and iWriteCard with the PSAM and the PIN
 * pad, and their two steps with the security module. */
#include <gtest/gtest.h>

#include "SsSupport.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;
using emu::sskeys::Hex;

emu::Bytes Tlv(uint8_t tag, const std::string& value) {
    emu::Bytes r = {tag, uint8_t(value.size())};
    r.insert(r.end(), value.begin(), value.end());
    return r;
}

std::string Text40(const std::string& s) { return s + std::string(40 - s.size(), '\0'); }

/* A card with items in DF01EF05, the record group 40 (records 2 to 4) in
 * DF01EF06 and two transaction records. */
emu::SsSetup Card() {
    emu::SsSetup s;
    s.place = emu::SsPlace::Contact;
    s.records["DF01EF05"] = {Tlv(0x20, "AB"), Tlv(0x2A, "\x12")};
    std::vector<emu::Bytes> group = {Tlv(0x5F, "1")};
    for (const char* who : {"ONE", "TWO", "SIX"}) {
        emu::Bytes value = Tlv(0x57, who);
        const emu::Bytes bcd = {0x00, 0x12, 0x3F}, text = Tlv(0x59, Text40(std::string("item/") + who));
        value.insert(value.end(), {0x58, 0x03});
        value.insert(value.end(), bcd.begin(), bcd.end());
        value.insert(value.end(), text.begin(), text.end());
        emu::Bytes record = {0x40, uint8_t(value.size())};
        record.insert(record.end(), value.begin(), value.end());
        group.push_back(record);
    }
    s.records["DF01EF06"] = group;
    /* JYMX1 counter, JYMX2 kind, JYMX3 terminal, JYMX4 time, JYMX5-7 amounts. */
    s.records["DF04EF08"] = {emu::sskeys::FromHex("000232" "330100000001" "20240102030405" "00000000000000640000000A"),
                             emu::sskeys::FromHex("000132" "330100000001" "20231231235959" "00000000000003E800000000")};
    return s;
}

struct Call {
    long result;
    std::string out;
};

Call Read(SsReader& r, int authKind, const std::string& request, const emu::SsSetup& s = Card()) {
    std::vector<char> out(kOut, 0);
    const long result = r.Fn<ReadFn>("iReadCard")(1, authKind, CardInfoOf(s).c_str(), request.c_str(), out.data());
    return {result, Text(out)};
}

Call Write(SsReader& r, const std::string& request, const std::string& values, const emu::SsSetup& s = Card()) {
    std::vector<char> out(kOut, 0);
    const long result = r.Fn<WriteFn>("iWriteCard")(1, CardInfoOf(s).c_str(), request.c_str(), values.c_str(), out.data());
    return {result, Text(out)};
}

const std::string kRecords = "0002^2^330100000001^20240102030405^0.00^1.00^0.10^|0001^2^330100000001^20231231235959^"
                             "0.00^10.00^0.00^";

TEST(SsFiles, ReadsByTheTablesWithTheirAccessConditions) {
    const std::string code = Hex(emu::SsIdentificationCode(Card()));
    const struct {
        const char* what;
        int authKind;
        std::string request;
        Call expected;
        bool pinAsked, psamUsed;
    } cases[] = {
        {"free items, item 01 whole", 1, "SSSEEF05|01|03|07|$", {0, "SSSEEF05|" + code + "|2.00|A00000001|$"}, false, false},
        {"condition 3 by PIN", 1, "DF01EF05|20|2A|$", {0, "DF01EF05|AB|12|$"}, true, false},
        {"condition 3 by the PSAM", 2, "DF01EF05|20|$", {0, "DF01EF05|AB|$"}, false, true},
        {"one record of group 40, its \"/\" turned into \"|\"", 2, "DF01EF06|40:2|$",
         {0, "DF01EF06|TWO^00123^item|TWO^|$"}, false, true},
        {"a transparent file by external authentication", 1, "SSSEEF07|00|$",
         {0, "SSSEEF07|" + std::string(1536, '0') + "|$"}, false, true},
        {"the record file by PIN, all records", 1, "DF04EF08|$", {0, "DF04EF08|" + kRecords + "|$"}, true, false},
        {"record 2 of the record file", 1, "DF04EF08:2|$", {0, "DF04EF08:2|" + kRecords.substr(kRecords.find('|') + 1) + "|$"},
         true, false},
        {"a record the file lacks", 1, "DF04EF08:3|$", {0, "DF04EF08:3||$"}, true, false},
        {"two files, the PIN asked once", 1, "DF04EF08:1|$DF01EF05|20|$",
         {0, "DF04EF08:1|" + kRecords.substr(0, kRecords.find('|')) + "|$DF01EF05|AB|$"}, true, false},
        {"an unknown file", 1, "DF09EF05|01|$", {-25, G("此卡文件结构中无传入的文件名或数据项")}, false, false},
        {"an unknown item", 1, "DF01EF05|FF|$", {-25, G("此卡文件结构中无传入的文件名或数据项")}, false, false},
        {"a group without record number", 1, "DF01EF06|40|$", {-14, G("（发给动态库的）命令参数错")}, false, false},
        {"an item the card lacks", 2, "DF01EF05|21|$", {-27267, G("未找到记录")}, false, true},
        {"a request without $", 1, "SSSEEF05|01|", {-14, G("（发给动态库的）命令参数错")}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SsReader reader(Card());
        const Call call = Read(reader, c.authKind, c.request);
        EXPECT_EQ(call.result, c.expected.result);
        EXPECT_EQ(call.out, c.expected.out);
        const std::vector<std::string> card = reader.Commands("card");
        EXPECT_EQ(std::count_if(card.begin(), card.end(), [](const std::string& a) { return a.rfind("0020", 0) == 0; }),
                  c.pinAsked ? 1 : 0);
        const std::vector<std::string> psam = reader.Commands("psam");
        EXPECT_EQ(std::any_of(psam.begin(), psam.end(), [](const std::string& a) { return a.rfind("BFDE", 0) == 0; }),
                  c.psamUsed);
        EXPECT_TRUE(reader.Released());
    }
}

/* Item 00 of a record file reads all its records in one command: 1,267
 * bytes and the status word here, read whole (hex digits, status included). */
TEST(SsFiles, AWholeRecordFileOverAKilobyte) {
    emu::SsSetup s = Card();
    for (uint8_t tag = 0x30; tag < 0x35; ++tag) s.records["DF01EF05"].push_back(Tlv(tag, std::string(250, char(tag))));
    emu::Bytes all;
    for (const emu::Bytes& record : s.records["DF01EF05"]) all.insert(all.end(), record.begin(), record.end());
    ASSERT_GT(all.size(), 1022u);
    all.insert(all.end(), {0x90, 0x00});
    SsReader reader(s);
    const Call call = Read(reader, 1, "DF01EF05|00|$", s);
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.out, "DF01EF05|" + Hex(all) + "|$");
}

/* Three whole-file items of a record file of 4,284 bytes: each item's text
 * stops at 8,192 digits, and the answer at 16,383 bytes and its terminator,
 * nothing written behind them. */
TEST(SsFiles, AnAnswerLongerThanTheOutputIsCut) {
    emu::SsSetup s = Card();
    for (uint8_t tag = 0x30; tag < 0x41; ++tag) s.records["DF01EF05"].push_back(Tlv(tag, std::string(250, char(tag))));
    emu::Bytes all;
    for (const emu::Bytes& record : s.records["DF01EF05"]) all.insert(all.end(), record.begin(), record.end());
    ASSERT_GT(all.size(), 4096u);
    const std::string item = Hex(all).substr(0, 8192);
    const std::string whole = "DF01EF05|" + item + "|" + item + "|" + item + "|$";
    SsReader reader(s);
    std::vector<char> out(kOut + 64, 'E');
    const long result =
        reader.Fn<ReadFn>("iReadCard")(1, 1, CardInfoOf(s).c_str(), "DF01EF05|00|00|00|$", out.data());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::string(out.data()), whole.substr(0, kOut - 1));
    EXPECT_EQ(std::string(out.data() + kOut, 64), std::string(64, 'E'));
}

TEST(SsFiles, AFileNeedingThePsamWithoutOne) {
    emu::SsSetup s = Card();
    s.psam = false;
    SsReader reader(s);
    EXPECT_EQ(Read(reader, 2, "DF01EF05|20|$", s).result, -2201);
    EXPECT_EQ(Read(reader, 1, "DF01EF05|20|$", s).out, "DF01EF05|AB|$") << "by PIN the PSAM is not needed";
    const Call wrongCard = Read(reader, 1, "DF01EF05|20|$", [] {
        emu::SsSetup other = Card();
        other.cardNumber = "B00000002";
        return other;
    }());
    EXPECT_EQ(wrongCard.result, -22);
    EXPECT_EQ(wrongCard.out, G("传入数据与卡内不符"));
}

TEST(SsFiles, WritesAndReadsBack) {
    SsReader reader(Card());
    EXPECT_EQ(Write(reader, "DF01EF05|20|2A|$", "DF01EF05|XY|34|$").result, 0);
    EXPECT_EQ(Read(reader, 1, "DF01EF05|20|2A|$").out, "DF01EF05|XY|34|$");
    // A group record: "^|" reaches the engine as "^/", except before "$".
    EXPECT_EQ(Write(reader, "DF01EF06|40:3|$", "DF01EF06|NEW^987^a text^|$").result, 0);
    EXPECT_EQ(Read(reader, 2, "DF01EF06|40:3|$").out, "DF01EF06|NEW^987^a text^|$");
    // A transparent file: the rest of the file becomes FF.
    EXPECT_EQ(Write(reader, "DF01EF16|$", "DF01EF16|ABCD|$").result, 0);
    EXPECT_EQ(Read(reader, 1, "DF01EF16|00|$").out, "DF01EF16|ABCD" + std::string(252, 'F') + "|$");
    const Call never = Write(reader, "DF04EF08|$", "DF04EF08|1^2^3^4^5^6^7^|$");
    EXPECT_EQ(never.result, -999);
    EXPECT_EQ(never.out, G("文件不允许写入"));
    const Call mismatch = Write(reader, "DF01EF05|20|2A|$", "DF01EF05|XY|$");
    EXPECT_EQ(mismatch.result, -14);
    EXPECT_EQ(mismatch.out, G("（发给动态库的）命令参数错，数据项个数不匹配"));
    EXPECT_EQ(Write(reader, "DF01EF05|2A|$", "DF01EF05|1A|$").result, -14) << "compressed numeric takes digits";
    const Call whole = Write(reader, "DF01EF05|00|$", "DF01EF05|AB|$");
    EXPECT_EQ(whole.result, -999) << "the whole record file is not written";
    EXPECT_EQ(whole.out, G("其他/未知错误"));
    const Call short_ = Write(reader, "DF01EF06|40:3|$", "DF01EF06|A^1^|$");
    EXPECT_EQ(short_.result, -28416) << "a record of too few items is refused before it is sent (6F 00)";
    EXPECT_EQ(short_.out, G("数据无效"));
    EXPECT_TRUE(reader.Released());
}

std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> f;
    size_t at = 0;
    for (size_t bar; (bar = text.find('|', at)) != std::string::npos; at = bar + 1) f.push_back(text.substr(at, bar - at));
    return f;
}

/* The 32 digits the security module answers a step-1 hand-out with. */
std::string ModuleKey(const SsReader& reader, const std::vector<std::string>& h) {
    return reader.Hsm("02|330100|" + SsReader::History() + "|" + h[0] + "|" + h[1] + "|" + h[2] + "|" + h[3] + "|");
}

TEST(SsFiles, TheTwoStepsWithTheSecurityModule) {
    SsReader reader(Card());
    const std::string info = CardInfoOf(Card());
    std::vector<char> out(kOut, 0);
    ASSERT_EQ(reader.Fn<FileStepFn>("iReadCard_HSM_Step1")(1, info.c_str(), "DF01EF05|20|2A|$", out.data()), 0);
    std::vector<std::string> h = Fields(Text(out));
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[0], "02");
    EXPECT_EQ(h[1], "004F");
    EXPECT_EQ(reader.Fn<StepKeyFn>("iReadCard_HSM_Step2")("00", out.data()), -14) << "the session stays";
    EXPECT_EQ(reader.Fn<StepKeyFn>("iReadCard_HSM_Step2")(ModuleKey(reader, h).c_str(), out.data()), 0);
    EXPECT_EQ(Text(out), "DF01EF05|AB|12|$");
    EXPECT_TRUE(reader.Released());

    ASSERT_EQ(reader.Fn<FileStepFn>("iWriteCard_HSM_Step1")(1, info.c_str(), "DF01EF05|20|$", out.data()), 0);
    h = Fields(Text(out));
    EXPECT_EQ(h[1], "0097") << "the write key's name";
    const std::string key = ModuleKey(reader, h);
    EXPECT_EQ(reader.Fn<WriteStepFn>("iWriteCard_HSM_Step2")(key.c_str(), "DF01EF06|QQ|$", out.data()), -14);
    EXPECT_EQ(FromGb(Text(out)), "（发给动态库的）命令参数错，数据项个数不匹配");
    EXPECT_FALSE(reader.Released());
    std::fill(out.begin(), out.end(), 0);
    EXPECT_EQ(reader.Fn<WriteStepFn>("iWriteCard_HSM_Step2")(key.c_str(), "DF01EF05|QQ|$", out.data()), 0);
    EXPECT_EQ(Text(out), "") << "a write answers nothing";
    EXPECT_EQ(Read(reader, 1, "DF01EF05|20|$").out, "DF01EF05|QQ|$");
}

/* A write step 2 over an item file whose request and values name no item
 * writes nothing and succeeds; a record file so given is refused. */
TEST(SsFiles, AWriteStepWithoutItems) {
    SsReader reader(Card());
    const std::string info = CardInfoOf(Card());
    std::vector<char> out(kOut, 0);
    const struct {
        const char* request;
        long result;
        std::string text;
    } cases[] = {{"DF01EF05|$", 0, ""}, {"DF01EF16|$", -14, "（发给动态库的）命令参数错，数据项个数不匹配"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        ASSERT_EQ(reader.Fn<FileStepFn>("iWriteCard_HSM_Step1")(1, info.c_str(), c.request, out.data()), 0);
        const std::string key = ModuleKey(reader, Fields(Text(out)));
        std::fill(out.begin(), out.end(), 0);
        reader.Mark();
        EXPECT_EQ(reader.Fn<WriteStepFn>("iWriteCard_HSM_Step2")(key.c_str(), c.request, out.data()), c.result);
        EXPECT_EQ(FromGb(Text(out)), c.text);
        for (const std::string& command : reader.Commands("card")) EXPECT_NE(command.substr(0, 4), "00DC");
        EXPECT_EQ(reader.Released(), c.result == 0);
    }
}

TEST(SsFiles, StepOneRefusals) {
    SsReader reader(Card());
    const std::string info = CardInfoOf(Card());
    std::vector<char> out(kOut, 0);
    const struct {
        const char* fn;
        std::string request;
        long result;
        std::string text;
    } cases[] = {
        {"iReadCard_HSM_Step1", "DF01EF05|20|$DF01EF06|40:2|$", -14, "（发给动态库的）命令参数错！"},
        {"iWriteCard_HSM_Step1", "DF01EF05|20|$DF01EF06|40:2|$", -14, "（发给动态库的）命令参数错！"},
        {"iReadCard_HSM_Step1", "DF04EF08|$", -2204, "不需要加密机认证"},
        {"iReadCard_HSM_Step1", "SSSEEF05|01|$", -2204, "不需要加密机认证"},
        {"iWriteCard_HSM_Step1", "DF04EF08|$", -999, "文件不允许写入"},
        {"iReadCard_HSM_Step1", "DF0XEF05|01|$", -25, "此卡文件结构中无传入的文件名或数据项"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        std::fill(out.begin(), out.end(), 0);
        EXPECT_EQ(reader.Fn<FileStepFn>(c.fn)(1, info.c_str(), c.request.c_str(), out.data()), c.result);
        EXPECT_EQ(FromGb(Text(out)), c.text);
        EXPECT_TRUE(reader.Released());
    }
    // With a bad card type too, the write refuses its request first, the read the card type.
    for (const char* fn : {"iWriteCard_HSM_Step1", "iReadCard_HSM_Step1"}) {
        SCOPED_TRACE(fn);
        EXPECT_EQ(reader.Fn<FileStepFn>(fn)(5, info.c_str(), "DF01EF05|20", out.data()), -14);
        EXPECT_EQ(FromGb(Text(out)), fn[1] == 'W' ? "（发给动态库的）命令参数错！" : "（发给动态库的）命令参数错");
    }
    // PIN and key: the PIN pad is asked before the file is selected.
    reader.Mark();
    ASSERT_EQ(reader.Fn<FileStepFn>("iReadCard_HSM_Step1")(1, info.c_str(), "DF04EF06|01|$", out.data()), 0);
    const std::vector<std::string> card = reader.Commands("card");
    const auto verify = std::find_if(card.begin(), card.end(), [](const std::string& a) { return a.rfind("0020", 0) == 0; });
    const auto select = std::find(card.begin(), card.end(), "00A4000002DF04");
    EXPECT_LT(verify - card.begin(), select - card.begin());
    // A write step 2 does not go on from a read step 1.
    EXPECT_EQ(reader.Fn<WriteStepFn>("iWriteCard_HSM_Step2")(std::string(32, '0').c_str(), "DF04EF06|1|$", out.data()), -992);
    EXPECT_FALSE(reader.Released());
}

}  // namespace
