/* The basic information of the emulated social-security card: iReadCardBas
 * with the PSAM over a table of card set-ups, and its two steps with a
 * security module (played by the HSM layer with the emulator's keys). */
#include <gtest/gtest.h>

#include <thread>

#include "SsSupport.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;
using emu::sskeys::Hex;

emu::SsSetup Card(emu::SsPlace place = emu::SsPlace::Contact) {
    emu::SsSetup s;
    s.place = place;
    return s;
}

std::string Date(const std::string& d) { return d == "FFFFFFFF" ? "" : d; }

/* The eleven fields the card of s gives with the PSAM's terminal number. */
std::string BasicText(const emu::SsSetup& s, const std::string& device, bool withName = true) {
    const std::string code = Hex(emu::SsIdentificationCode(s));
    return s.region + "|" + s.ssn + "|" + s.cardNumber + "|" + code + "|" + s.name + (withName ? s.nameMore : "") +
           "|" + SsReader::History() + "|" + s.version + "|" + Date(s.issue) + "|" + Date(s.expiry) + "|" +
           s.terminal + "|" + device + "|";
}

struct Outcome {
    long result;
    std::string text;
};

Outcome ReadBasic(SsReader& reader, int iType = 1) {
    std::vector<char> out(kOut, 0);
    const long r = reader.Fn<BasFn>("iReadCardBas")(iType, out.data());
    return {r, Text(out)};
}

TEST(SsBasicRead, TheElevenFieldsOverTheSetups) {
    const emu::SsSetup v2 = Card();
    emu::SsSetup v3 = Card(), v1 = Card(), rf = Card(emu::SsPlace::Contactless), noPsam = Card(), noApp = Card(),
                 otherProvince = Card(), sameProvince = Card(), provinceOnly = Card(), more = Card(), no4E = Card(),
                 noEf06 = Card(), space = Card(), region37 = Card(), badVersion = Card(), region11 = Card(),
                 region33 = Card(), noDates = Card(), v2as1 = Card();
    v3.version = "3.00";
    v3.environment = 3;
    v1.version = "1.00";
    v1.environment = 1;
    noPsam.psam = false;
    noApp.psamEnvironments = {1, 3};
    otherProvince.region = "440100";
    otherProvince.psamLevels = {4};
    sameProvince.region = "330200";
    sameProvince.psamLevels = {4};
    provinceOnly.psamLevels = {4};  // the card's city is the PSAM's
    more.nameMore = "\xB6\xFE";
    no4E.nameMore = "\xB6\xFE";
    no4E.refusedTags = {0x4E};
    noEf06.refusedFiles = {"SSSEEF06"};
    space.version = " 1.0";
    space.environment = 1;
    region37.region = "370100";
    region37.version = "4.00";
    region37.environment = 1;
    region37.terminal = "370100000009";
    badVersion.version = "4.00";
    region11.region = "110100";
    region11.fci86 = false;
    region11.terminal = "110100000001";
    region33.fci86 = false;
    region33.environment = 1;
    noDates.issue = noDates.expiry = "FFFFFFFF";
    v2as1.region = "350100";  // region 35 reads its version-2 card by the version-1 layout
    v2as1.nameMore = "\xB6\xFE";   // which leaves out the name continuation (item 4E)
    v2as1.environment = 1;
    v2as1.terminal = "350100000001";
    const struct {
        const char* what;
        emu::SsSetup setup;
        int iType;
        Outcome expected;
    } cases[] = {
        {"version 2", v2, 1, {0, BasicText(v2, v2.terminal)}},
        {"version 3 with RKSSSE external authentication", v3, 1, {0, BasicText(v3, v3.terminal)}},
        {"version 1 has no name continuation", v1, 1, {0, BasicText(v1, v1.terminal)}},
        {"contactless after the empty contact slot", rf, 3, {0, BasicText(rf, rf.terminal)}},
        {"contactless first", rf, 4, {0, BasicText(rf, rf.terminal)}},
        {"no PSAM", noPsam, 1, {-2201, G("无PSAM卡")}},
        {"no PSAM application for environment 2", noApp, 1,
         {-2202, G("PSAM卡算法不支持（即PSAM卡内没有SSF33算法或SM4算法）")}},
        {"a provincial PSAM of another province", otherProvince, 1, {-21, G("内部认证失败（用户卡不合法）")}},
        {"a provincial PSAM of the card's province", sameProvince, 1, {0, BasicText(sameProvince, sameProvince.terminal)}},
        {"a provincial PSAM of the card's city", provinceOnly, 1, {0, BasicText(provinceOnly, provinceOnly.terminal)}},
        {"name continued", more, 1, {0, BasicText(more, more.terminal)}},
        {"name continuation refused", no4E, 1, {0, BasicText(no4E, no4E.terminal, false)}},
        {"EF06 refused", noEf06, 1, {-27266, G("未找到文件、文件标识相重、SFI不正确")}},
        {"version record beginning with a space", space, 1, {0, BasicText(space, space.terminal, false)}},
        {"version 4 of region 37 read as 1.00", region37, 1, {0, BasicText(region37, region37.terminal, false)}},
        {"version 4 elsewhere", badVersion, 1, {-20, G("卡识别码或规范版本格式错")}},
        {"no tag 86, region 11: environment 2", region11, 1, {0, BasicText(region11, region11.terminal)}},
        {"no tag 86, region 33: environment 1", region33, 1, {0, BasicText(region33, region33.terminal)}},
        {"dates not written", noDates, 1, {0, BasicText(noDates, noDates.terminal)}},
        {"region 35 version 2 read as version 1", v2as1, 1, {0, BasicText(v2as1, v2as1.terminal, false)}},
        {"no card in the field", v2, 2, {-2, G("无卡")}},
        {"card type 0", v2, 0, {-14, G("（发给动态库的）命令参数错")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SsReader reader(c.setup);
        const Outcome o = ReadBasic(reader, c.iType);
        EXPECT_EQ(o.result, c.expected.result);
        EXPECT_EQ(o.text, c.expected.text);
        EXPECT_TRUE(reader.Released()) << "cards off, reader closed";
    }
}

TEST(SsBasicRead, TheVersionCorrectionsOfTheIssuingRegions) {
    /* Regions 14, 15 and 35 read a version-2 card by the version-1 layout,
     * region 33 every version 1 as 1.00; each card carries a name
     * continuation, which only the layouts of versions 2 and 3 read. */
    const struct {
        const char* region;
        const char* version;
        int environment;
        long result;
        bool continued;
    } cases[] = {
        {"140100", "2.00", 2, 0, false}, {"150100", "2.00", 2, 0, false}, {"350100", "2.00", 2, 0, false},
        {"130100", "2.00", 2, 0, true},  {"160100", "2.00", 2, 0, true},  {"340100", "2.00", 2, 0, true},
        {"360100", "2.00", 2, 0, true},  {"350100", "3.00", 3, 0, true},  {"330100", "1.50", 1, 0, false},
        {"320100", "1.50", 1, -20, false}, {"340100", "1.50", 1, -20, false}, {"350100", "1.50", 1, -20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.region) + " " + c.version);
        emu::SsSetup s = Card();
        s.region = c.region;
        s.version = c.version;
        s.environment = c.environment;
        s.nameMore = "\xB6\xFE";
        SsReader reader(s);
        const Outcome o = ReadBasic(reader);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.text, c.result ? G("卡识别码或规范版本格式错") : BasicText(s, s.terminal, c.continued));
    }
}

TEST(SsBasicRead, TheCardIsAuthenticatedBeforeItIsRead) {
    emu::SsSetup v3 = Card();
    v3.version = "3.00";
    v3.environment = 3;
    SsReader reader(v3);
    ASSERT_EQ(ReadBasic(reader).result, 0);
    const std::vector<std::string> card = reader.Commands("card");
    auto at = [&](const std::string& prefix) {
        return std::find_if(card.begin(), card.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }) -
               card.begin();
    };
    EXPECT_LT(at("0088000010"), at("0082000A10")) << "internal before external authentication";
    EXPECT_LT(at("0082000A10"), at("00B20500")) << "external authentication before the reads";
    const std::vector<std::string> between(card.begin() + at("0088000010") + 1, card.begin() + at("0082000A10"));
    EXPECT_EQ(between, (std::vector<std::string>{"0084000008", "0084000008"}))
        << "the external authentication takes the factors the internal one read: only its two challenges";
    // The PSAM derived the internal-authentication key at level 6 (67 08)
    // with three factors and a 16-byte challenge block.
    const std::vector<std::string> psam = reader.Commands("psam");
    EXPECT_NE(std::find_if(psam.begin(), psam.end(), [](const std::string& c) { return c.rfind("BFDE670828", 0) == 0; }),
              psam.end());
}

TEST(SsBasicRead, ACardThatAnswersWithoutCryptogramFails) {
    emu::SsSetup bare = Card();
    bare.bareInternalAuth = true;
    SsReader reader(bare);
    EXPECT_EQ(ReadBasic(reader).result, -21);
    // With the security module: whatever answer it gives, the card gave none.
    std::vector<char> out(kOut, 0);
    ASSERT_EQ(reader.Fn<BasFn>("iReadCardBas_HSM_Step1")(1, out.data()), 0);
    EXPECT_EQ(reader.Fn<StepKeyFn>("iReadCardBas_HSM_Step2")((std::string(32, '0') + "|x|").c_str(), out.data()), -21);
    EXPECT_EQ(FromGb(Text(out)), "内部认证失败（用户卡不合法）");
    EXPECT_TRUE(reader.Released());
}

std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> f;
    size_t at = 0;
    for (size_t bar; (bar = text.find('|', at)) != std::string::npos; at = bar + 1) f.push_back(text.substr(at, bar - at));
    return f;
}

/* The key text that the security module makes of a step-1 hand-out. */
std::string ModuleKey(const SsReader& reader, const emu::SsSetup& s, const std::vector<std::string>& h) {
    const std::string env = h[2], front = s.region + "|" + SsReader::History() + "|" + env + "|";
    std::string key = reader.Hsm("03|" + front + "0008|" + h[4] + "|" + h[5] + "|") + "|";
    key += s.version[0] == '3' ? reader.Hsm("02|" + front + "004C|" + h[6] + "|" + h[7] + "|") + "|" : "-|";
    return key;
}

TEST(SsBasicRead, TheTwoStepsWithTheSecurityModule) {
    for (const char* version : {"2.00", "3.00", "1.00"}) {
        SCOPED_TRACE(version);
        emu::SsSetup s = Card();
        s.version = version;
        s.environment = version[0] - '0';
        SsReader reader(s);
        std::vector<char> out(kOut, 0);
        ASSERT_EQ(reader.Fn<BasFn>("iReadCardBas_HSM_Step1")(1, out.data()), 0);
        const std::vector<std::string> h = Fields(Text(out));
        ASSERT_EQ(h.size(), 8u);
        EXPECT_EQ(h[0], s.region);
        EXPECT_EQ(h[1], SsReader::History());
        EXPECT_EQ(h[2], std::string("0") + version[0]);
        EXPECT_EQ(h[3], Hex(emu::SsIdentificationCode(s)));
        EXPECT_EQ(h[6].size(), version[0] == '3' ? 16u : 0u);
        EXPECT_FALSE(reader.Released()) << "the session stays open for step 2";
        // A key text with one field keeps the session for a corrected call.
        EXPECT_EQ(reader.Fn<StepKeyFn>("iReadCardBas_HSM_Step2")("0123", out.data()), -14);
        EXPECT_FALSE(reader.Released());
        const std::string key = ModuleKey(reader, s, h);
        std::fill(out.begin(), out.end(), 0);
        EXPECT_EQ(reader.Fn<StepKeyFn>("iReadCardBas_HSM_Step2")(key.c_str(), out.data()), 0);
        // Field 11 is the reader's text alone (this reader has none).
        EXPECT_EQ(Text(out), BasicText(s, "", version[0] != '1'));
        EXPECT_TRUE(reader.Released());
        EXPECT_EQ(reader.Fn<StepKeyFn>("iReadCardBas_HSM_Step2")(key.c_str(), out.data()), -992) << "done already";
    }
}

TEST(SsBasicRead, AWrongModuleAnswerFailsAndReleases) {
    SsReader reader(Card());
    std::vector<char> out(kOut, 0);
    ASSERT_EQ(reader.Fn<BasFn>("SsseReadCardBas_HSM_Step1")(1, out.data()), 0);
    const std::vector<std::string> h = Fields(Text(out));
    ASSERT_EQ(h.size(), 9u);
    EXPECT_EQ(h[8], Card().terminal) << "the reader's text (none) and the PSAM's terminal number";
    std::string answer = reader.Hsm("03|330100|" + SsReader::History() + "|02|0008|" + h[4] + "|" + h[5] + "|");
    answer[0] = answer[0] == '0' ? '1' : '0';
    EXPECT_EQ(reader.Fn<StepKeyFn>("iReadCardBas_HSM_Step2")((answer + "|-|").c_str(), out.data()), -21);
    EXPECT_TRUE(reader.Released());
}

TEST(SsBasicRead, StepsOutOfOrderOrTooLateAreRefused) {
    SsReader reader(Card());
    std::vector<char> out(kOut, 0);
    EXPECT_EQ(reader.Fn<StepKeyFn>("iReadCardBas_HSM_Step2")((std::string(32, '0') + "|-|").c_str(), out.data()), -992);
    EXPECT_EQ(FromGb(Text(out)), "接口调用顺序错误");
    // Another family's step 1 does not open this family's step 2.
    ASSERT_EQ(reader.Fn<FileStepFn>("iReadCard_HSM_Step1")(1, CardInfoOf(Card()).c_str(), "SSSEEF07|01|$", out.data()), 0);
    EXPECT_EQ(reader.Fn<StepKeyFn>("iReadCardBas_HSM_Step2")((std::string(32, '0') + "|-|").c_str(), out.data()), -992);
    EXPECT_FALSE(reader.Released()) << "the other family's session is its own";
    // A session that waits longer than the time-out is closed at the next call.
    reader.tree.Write("Cardeon.ini", SerialSection(1) + "[SSCard]\nHsmStepTimeOutSec=1\n");
    ASSERT_EQ(reader.Fn<BasFn>("iReadCardBas_HSM_Step1")(1, out.data()), 0);
    EXPECT_FALSE(reader.Released());
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    const std::vector<std::string> h = Fields(Text(out));
    EXPECT_EQ(reader.Fn<StepKeyFn>("iReadCardBas_HSM_Step2")((ModuleKey(reader, Card(), h)).c_str(), out.data()), -992);
    EXPECT_TRUE(reader.Released());
}

}  // namespace
