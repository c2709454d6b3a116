/* The two calls of an online transaction (cryptogram, then the issuer's
 * answer with scripts), the card's logs, and the quick contactless
 * operations, with the exact commands the cards received. */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "BankSupport.h"
#include "CardData.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;

typedef int VerifyFn(int, const char*, const char*, const char*, char*, char*);

/* The terminal's transaction data: amount 10.00, currency 156, a date of
 * eight digits, type 00, time 10:20:30, merchant. */
const char kTrData[] = "P012000000001000Q012000000000000R003156S00820250301T00200U006102030W008VEXOSHOP";
/* The CDOL1 data the card must get for kTrData, with the unpredictable
 * number in place of UUUUUUUU. */
const std::string kCdol1Data = "000000001000" "000000000000" "0156" "0000000800" "0156" "250301" "00" "UUUUUUUU"
                               "102030" + HexOf("VEXOSHOP") + std::string(24, '0');

struct Transaction : Bank {
    using Bank::Bank;
    std::string field55, appData;
    int First(int ICtype) {
        std::vector<char> f55(40960, 0), data(40960, 0);
        const int r = tree.Fn<ArqcFn>("IccGetARQC")(ICtype, kTrData, "", f55.data(), data.data());
        field55 = f55.data();
        appData = data.data();
        return r;
    }
    /* The issuer's answer; verify: IccVerifyScript. */
    int Second(const std::string& arpc, std::string* scriptResult, std::string* secondField55, bool verify = false) {
        std::vector<char> result(40960, 0), f55(40960, 0);
        const int r = verify ? tree.Fn<VerifyFn>("_Z15IccVerifyScriptiPKcS0_S0_PcS1_")(
                                   0, kTrData, arpc.c_str(), appData.c_str(), result.data(), f55.data())
                             : tree.Fn<ArpcFn>("IccARPCExeScript")(0, kTrData, arpc.c_str(), appData.c_str(),
                                                                   result.data(), f55.data());
        *scriptResult = result.data();
        *secondField55 = f55.data();
        return r;
    }
};

/* The GENERATE AC command among the APDUs, and its data. */
std::string GenerateAc(const std::vector<std::string>& apdus, size_t nth = 0) {
    for (const std::string& a : apdus)
        if (a.rfind("80AE", 0) == 0 && nth-- == 0) return a;
    return std::string();
}

/* The tag-80 answer fields the card computed for data sent at ATC atc. */
std::string ExpectedField55Head(const std::string& cid, const std::string& data, uint16_t atc) {
    char atcHex[8];
    std::snprintf(atcHex, sizeof atcHex, "%04X", atc);
    const std::string un = data.substr(data.size() - 54, 8);  // 9F37 of CDOL1 precedes 9F21 and 9F4E
    return "9F2608" + ToHex(emu::BankCryptogram(FromHex(data), atc)) + "9F2701" + cid + "9F100F" +
           "07010103A00000010A010000000000" + "9F3704" + un + "9F3602" + atcHex;
}

const std::string kTerminalPart = "95050000000800" "9A03250301" "9C0100" "9F0206000000001000" "5F2A020156"
                                  "82027C00" "9F1A020156" "9F0306000000000000" "9F330320A100";

std::string Arpc(const std::string& arqcField55, const std::string& arc, const std::string& script = "") {
    const std::string ac = arqcField55.substr(6, 16);
    const std::string arcHex = HexOf(arc);
    return "910A" + ToHex(emu::BankArpc(FromHex(ac), FromHex(arcHex))) + arcHex + script;
}


/* A script template 72 with identifier 01 02 03 04 and three commands. */
std::string ScriptTemplate() {
    const std::string commands = "8609841E00000411223344" "8609841800000455667788" "86098424000004" "99AABBCC";
    const std::string body = "9F180401020304" + commands;
    char length[8];
    std::snprintf(length, sizeof length, "%02X", unsigned(body.size() / 2));
    return "72" + std::string(length) + body;
}

/* A script template 72 with identifier 0A 0B 0C 0D and n PUT DATA commands
 * (its length in the long form when the body needs it). */
std::string ScriptOfCommands(int n) {
    std::string body = "9F18040A0B0C0D";
    for (int i = 0; i < n; ++i) {
        char command[32];
        std::snprintf(command, sizeof command, "860904DA9F4F04%08X", unsigned(i));
        body += command;
    }
    char length[8];
    std::snprintf(length, sizeof length, body.size() / 2 > 127 ? "81%02X" : "%02X", unsigned(body.size() / 2));
    return "72" + std::string(length) + body;
}

TEST(BankTransaction, TheCryptogramAndTheIssuersAnswerWithAScript) {
    Transaction t;
    ASSERT_EQ(t.First(0), 0);
    const std::vector<std::string> first = t.Apdus();
    ASSERT_GE(first.size(), 6u);
    EXPECT_EQ(first[2], "80CA9F1300");
    const std::string ac = GenerateAc(first);
    ASSERT_EQ(ac.substr(0, 10), "80AE800034") << "an ARQC with the CDOL1 data";
    const std::string data = ac.substr(10);
    const std::string un = data.substr(data.size() - 54, 8);
    std::string want = kCdol1Data;
    want.replace(want.find("UUUUUUUU"), 8, un);
    EXPECT_EQ(data, want);
    EXPECT_EQ(t.field55, ExpectedField55Head("80", data, emu::kFirstAtc + 1) + kTerminalPart);
    EXPECT_NE(t.appData.find("0C0100" "0D0100"), std::string::npos) << "contact interface, not blocked";
    EXPECT_EQ(t.terminal->Commands().back(), "1203") << "the card stays powered between the calls";

    t.Mark();
    std::string scriptResult, f55;
    EXPECT_EQ(t.Second(Arpc(t.field55, "00", ScriptTemplate()), &scriptResult, &f55), 0);
    EXPECT_EQ(scriptResult, "DF31052301020304");
    const std::vector<std::string> second = t.Apdus();
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(second[0], "008200000A" + Arpc(t.field55, "00").substr(4));
    EXPECT_EQ(second[1].substr(0, 10), "80AE40001F") << "a TC with the CDOL2 data";
    EXPECT_EQ(second[2], "80CA9F1300");
    EXPECT_EQ(second[3], "841E00000411223344");
    EXPECT_EQ(second[4], "841800000455667788");
    EXPECT_EQ(second[5], "8424000004" "99AABBCC");
    EXPECT_EQ(f55.substr(0, 32), ExpectedField55Head("40", second[1].substr(10), emu::kFirstAtc + 2).substr(0, 32));
    EXPECT_EQ(t.terminal->Commands().back(), "1204");
}

TEST(BankTransaction, DeclinesFailuresAndScriptResults) {
    struct Case {
        std::string arc, script;
        int failsAt, result;
        std::string scriptResult;
        size_t scriptCommands;
    } cases[] = {
        {"05", ScriptTemplate(), 0, -26, "DF31050001020304", 0},   // declined: an AAC, no script
        {"00", "", 0, -30, "DF31050000000000", 0},                // approved without a script
        {"00", ScriptTemplate(), 2, -29, "DF31051101020304", 2},  // the second command fails, the third is not sent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arc + " " + std::to_string(c.failsAt));
        emu::CardSetup cards;
        cards.bank.scriptFailsAt = c.failsAt;
        Transaction t(cards);
        ASSERT_EQ(t.First(0), 0);
        t.Mark();
        std::string scriptResult, f55;
        EXPECT_EQ(t.Second(Arpc(t.field55, c.arc, c.script), &scriptResult, &f55), c.result);
        EXPECT_EQ(scriptResult, c.scriptResult);
        const std::vector<std::string> apdus = t.Apdus();
        EXPECT_EQ(GenerateAc(apdus).substr(0, 8), c.arc == "00" ? "80AE4000" : "80AE0000");
        size_t scripts = 0;
        for (const std::string& a : apdus) scripts += a.rfind("84", 0) == 0;
        EXPECT_EQ(scripts, c.scriptCommands);
        EXPECT_FALSE(f55.empty()) << "the second cryptogram's data is written";
    }
}

TEST(BankTransaction, TheScriptResultCountsTheCommandsThatSucceededInDecimal) {
    struct Case {
        int commands, failsAt, result;
        std::string scriptResult;
    } cases[] = {
        {1, 0, 0, "DF310521" "0A0B0C0D"},    {9, 0, 0, "DF310529" "0A0B0C0D"},
        {10, 0, 0, "DF3105210" "0A0B0C0D"},  {12, 0, 0, "DF3105212" "0A0B0C0D"},
        {12, 1, -29, "DF310510" "0A0B0C0D"}, {12, 10, -29, "DF310519" "0A0B0C0D"},
        {12, 11, -29, "DF3105110" "0A0B0C0D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.commands) + " commands, failing at " + std::to_string(c.failsAt));
        emu::CardSetup cards;
        cards.bank.scriptFailsAt = c.failsAt;
        Transaction t(cards);
        ASSERT_EQ(t.First(0), 0);
        t.Mark();
        std::string scriptResult, f55;
        EXPECT_EQ(t.Second(Arpc(t.field55, "00", ScriptOfCommands(c.commands)), &scriptResult, &f55), c.result);
        EXPECT_EQ(scriptResult, c.scriptResult);
        size_t sent = 0;
        for (const std::string& a : t.Apdus()) sent += a.rfind("04DA", 0) == 0;
        EXPECT_EQ(sent, size_t(c.failsAt ? c.failsAt : c.commands));
    }
}

/* Field 55 takes the cryptogram from bytes 3 to 10 of the tag-80 value and
 * the issuer data from byte 11 on: a shorter value is no cryptogram and
 * ends the first call with -25, as an answer without tag 80 does. */
TEST(BankTransaction, ACryptogramAnswerShorterThanElevenBytesIsRefused) {
    const struct {
        int acBytes, result;
        const char* field55Head;
    } cases[] = {{0, -25, ""}, {10, -25, ""}, {11, 0, "9F2608"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.acBytes);
        emu::CardSetup cards;
        cards.bank.acBytes = c.acBytes;
        Transaction t(cards);
        EXPECT_EQ(t.First(0), c.result);
        EXPECT_EQ(t.field55.substr(0, 6), c.field55Head);
        if (c.result == 0) EXPECT_NE(t.field55.find("9F1000" "9F3704"), std::string::npos) << "no issuer data";
    }
    /* The builder itself refuses such a value and writes nothing. */
    FrontTree tree;
    tree.Load();
    const unsigned char value[10] = {0x80, 0x00, 0x01}, un[4] = {1, 2, 3, 4};
    char text[256] = "untouched";
    EXPECT_EQ(tree.Fn<int(char*, const unsigned char*, int, const unsigned char*, const unsigned char*)>(
                  "Krwl_Get55Data")(text, value, 10, nullptr, un),
              -1);
    EXPECT_STREQ(text, "untouched");
}

TEST(BankTransaction, IssuerDataWithoutTagNinetyOne) {
    Transaction t;
    ASSERT_EQ(t.First(0), 0);
    std::string scriptResult, f55;
    EXPECT_EQ(t.Second(ScriptTemplate(), &scriptResult, &f55), -11005);
    EXPECT_EQ(scriptResult, "DF31050001020304");
    EXPECT_EQ(f55, "");
}

TEST(BankTransaction, VerificationWithoutScripts) {
    Transaction good;
    ASSERT_EQ(good.First(0), 0);
    std::string scriptResult, f55;
    EXPECT_EQ(good.Second(Arpc(good.field55, "00", ScriptTemplate()), &scriptResult, &f55, true), 0);
    EXPECT_EQ(scriptResult, "DF31050000000000");
    EXPECT_EQ(f55.substr(0, 6), "9F2608");
    Transaction forged;
    ASSERT_EQ(forged.First(0), 0);
    EXPECT_EQ(forged.Second("910A" + std::string(16, '0') + "3030", &scriptResult, &f55, true), -26);
}

TEST(BankTransaction, AacOnRequestAndCdolsKeptFromAnEarlierOperation) {
    Transaction t;
    ASSERT_EQ(t.First(22), 0);
    EXPECT_EQ(GenerateAc(t.Apdus()).substr(0, 8), "80AE0000");
    const std::string firstAc = GenerateAc(t.Apdus());
    const std::string firstUn = firstAc.substr(firstAc.size() - 54, 8);
    t.Mark();
    ASSERT_EQ(t.First(0), 0);
    for (const std::string& a : t.Apdus()) EXPECT_NE(a.substr(0, 4), "00B2") << "the CDOLs are in the store already";
    const std::string ac = GenerateAc(t.Apdus());
    EXPECT_NE(ac.substr(ac.size() - 54, 8), firstUn) << "a fresh unpredictable number within the same second";
}

TEST(BankTransaction, AContactlessFirstCallMakesTheSecondUseTheContactlessCard) {
    emu::CardSetup cards;
    cards.contactCard = false;
    Transaction t(cards);
    ASSERT_EQ(t.First(1), 0);
    EXPECT_NE(t.appData.find("0C01FF"), std::string::npos);
    t.Mark();
    std::string scriptResult, f55;
    t.Second(Arpc(t.field55, "00"), &scriptResult, &f55);
    const std::vector<std::string> commands = t.terminal->Commands();
    EXPECT_EQ(commands.front(), "1102");
}

TEST(BankLogs, TransactionLogRecords) {
    struct Case {
        int records;
        uint16_t firstAtc;
        std::string counters;
    } cases[] = {{3, 5, "0005"}, {0, 5, ""}, {2, 12345, "12345"}};
    for (const Case& c : cases) {
        emu::CardSetup cards;
        cards.bank.logRecords = c.records;
        cards.bank.firstLogAtc = c.firstAtc;
        Bank bank(cards);
        std::vector<char> text(40960, 0);
        EXPECT_EQ(bank.tree.Fn<LogFn>("IccGetTrDetail")(0, "", text.data()), 0);
        const std::string detail = text.data();
        if (c.records == 0) {
            EXPECT_EQ(detail, "00000");
            continue;
        }
        const std::string first = "S006250301U006102031P012000000001000Q012000000000000V0040156R0040156W020VEXO SHOP 1"
                                  "         T00200X" + std::string(c.counters.size() == 4 ? "004" : "005") + c.counters;
        char head[8];
        std::snprintf(head, sizeof head, "%02d%03d", c.records, int(first.size()));
        EXPECT_EQ(detail.substr(0, 5 + first.size()), head + first);
        EXPECT_EQ(detail.size(), 5 + c.records * first.size()) << "records back to back";
        // The log is read at its entry's SFI until the card has no more.
        const std::vector<std::string> apdus = bank.Apdus();
        EXPECT_EQ(apdus.back(), ReadRecordApdu(c.records + 1, 11));
    }
}

TEST(BankLogs, LoadLogRecordsInTheCardsFormat) {
    Bank bank;
    std::vector<char> text(40960, 0);
    EXPECT_EQ(bank.tree.Fn<LogFn>("IccGetLoadDetail")(0, "", text.data()), 0);
    const std::string first = "P012000000010000Q012000000015000S006250401U006090001V0040156W020VEXO LOAD 1         "
                              "X0040001";
    EXPECT_EQ(std::string(text.data()), "02092" + first + "P012000000020000Q012000000025000S006250402U006090002"
                                             "V0040156W020VEXO LOAD 2         X0040002");
    EXPECT_EQ(first.size(), 92u);
    const std::vector<std::string> apdus = bank.Apdus();
    EXPECT_NE(std::find(apdus.begin(), apdus.end(), "80CADF4F00"), apdus.end());
    EXPECT_EQ(apdus.back(), ReadRecordApdu(3, 12));

    emu::CardSetup cards;
    cards.contactCard = false;
    cards.rfA = false;
    Bank none(cards);
    FrontTree tree;
    tree.Load();
    std::fill(text.begin(), text.end(), 0);
    EXPECT_EQ(tree.Fn<LogFn>("IccGetLoadDetail")(0, "", text.data()), -11001);
    EXPECT_EQ(FromGb(text.data()), "IC卡上电错误 ");
}

/* A load-log format with a field that is not a log field, and a counter of
 * three bytes: the unknown field's bytes are passed over, so the fields
 * behind it are read from their own places, and every item's length is
 * that of the value it holds (the counter's four digits, or five above
 * 9999), so that the text can be read item by item. */
TEST(BankLogs, ALoadFormatsUnknownFieldIsPassedOverAndItemsGiveTheirOwnLength) {
    FrontTree tree;
    tree.Load();
    auto parseFormat = tree.Fn<int(const unsigned char*, unsigned char*)>("Krwl_R7q_ParseDtFormat");
    auto parseRecord =
        tree.Fn<int(const unsigned char*, int, const unsigned char*, char*)>("Krwl_R7q_ParseOneLoadDtRecord");
    /* 9A 03, 8A 02 (no log field), 9F21 03, 9F1A 02, 9F4E 14, 9F36 03 */
    const Bytes format = FromHex("14" "9A03" "8A02" "9F2103" "9F1A02" "9F4E14" "9F3603");
    unsigned char pairs[21] = {0};
    EXPECT_EQ(parseFormat(format.data(), pairs), -1);
    struct Case {
        const char* counter; /* the record's three counter bytes */
        const char* item;
    } cases[] = {{"000700", "X0040007"}, {"303900", "X00512345"}};
    for (const Case& c : cases) {
        const Bytes record = FromHex("0000" "000000010000" "000000015000" "250401" "AABB" "090001" "0156" +
                                     HexOf("VEXO LOAD 1") + std::string(18, '0') + c.counter);
        char text[512];
        std::memset(text, 'u', sizeof text);
        const std::string want = "P012000000010000Q012000000015000S006250401U006090001V0040156W020VEXO LOAD 1         " +
                                 std::string(c.item);
        EXPECT_EQ(parseRecord(record.data(), int(record.size()), pairs, text), int(want.size()));
        EXPECT_EQ(std::string(text), want);
        EXPECT_EQ(text[want.size() + 1], 'u') << "nothing written past the terminator";
    }
}

/* Every field of a log record has its own value here, so a field read from
 * a neighbour's place (the country and currency codes are both 0156 on the
 * emulated card) shows. A load record shows its fields in the format's order. */
TEST(BankLogs, EachRecordFieldIsReadFromItsOwnPlace) {
    FrontTree tree;
    tree.Load();
    auto parseTransaction = tree.Fn<int(const unsigned char*, int, char*)>("Krwl_R7q_ParseOneRecord");
    const Bytes transaction = FromHex("250301" "102031" "000000001000" "000000000020" "0840" "0978" + HexOf("SHOP") +
                                      std::string(32, '0') + "21" "0007");
    char text[512] = {0};
    const std::string want = "S006250301U006102031P012000000001000Q012000000000020V0040840R0040978W020SHOP" +
                             std::string(16, ' ') + "T00221X0040007";
    EXPECT_EQ(parseTransaction(transaction.data(), int(transaction.size()), text), 106);
    EXPECT_EQ(std::string(text), want);

    auto parseFormat = tree.Fn<int(const unsigned char*, unsigned char*)>("Krwl_R7q_ParseDtFormat");
    auto parseLoad =
        tree.Fn<int(const unsigned char*, int, const unsigned char*, char*)>("Krwl_R7q_ParseOneLoadDtRecord");
    /* 9A 03, 5F2A 02, 9F1A 02, 9F4E 14, 9F36 02: the currency before the country */
    const Bytes format = FromHex("0E" "9A03" "5F2A02" "9F1A02" "9F4E14" "9F3602");
    unsigned char pairs[21] = {0};
    EXPECT_EQ(parseFormat(format.data(), pairs), -1);
    const Bytes load = FromHex("0000" "000000010000" "000000015000" "250401" "0978" "0840" + HexOf("LOAD") +
                               std::string(32, '0') + "0009");
    std::memset(text, 0, sizeof text);
    const std::string wantLoad = "P012000000010000Q012000000015000S006250401R0040978V0040840W020LOAD" +
                                 std::string(16, ' ') + "X0040009";
    EXPECT_EQ(parseLoad(load.data(), int(load.size()), pairs, text), int(wantLoad.size()));
    EXPECT_EQ(std::string(text), wantLoad);
}

TEST(QuickContactless, CardKindInformationAndCryptogram) {
    Bank bank;
    char kind[64];
    std::memset(kind, 'u', sizeof kind);
    EXPECT_EQ(bank.tree.Fn<int(char*)>("QIccGetCardType")(kind), 0);
    EXPECT_EQ(FromGb(kind), "贷记卡");
    EXPECT_EQ(kind[std::strlen(kind) + 1], 'u') << "nothing written past the terminator";
    EXPECT_EQ(bank.terminal->Commands().back(), "2505") << "powered off after the environment";

    bank.Mark();
    std::vector<char> text(40960, 0);
    EXPECT_EQ(bank.tree.Fn<int(const char*, char*)>("QIccGetCardInfo")("KJ", text.data()), 0);
    EXPECT_EQ(std::string(text.data()), "K034" + std::string(emu::kCreditPan) + "D30122010000000000J00201");
    // The answer to GET PROCESSING OPTIONS held both; the walk stops after the first record.
    std::vector<std::string> apdus = bank.Apdus();
    ASSERT_EQ(apdus.size(), 4u);
    EXPECT_EQ(apdus[0], "00A404000E325041592E5359532E4444463031");
    EXPECT_EQ(apdus[1], SelectApdu(emu::kCreditAid));
    EXPECT_EQ(apdus[2].substr(0, 16), "80A8000023" "8321" "36");  // the quick terminal's qualifiers
    EXPECT_EQ(apdus[3], ReadRecordApdu(1, 1));

    bank.Mark();
    std::fill(text.begin(), text.end(), 0);
    EXPECT_EQ(bank.tree.Fn<int(const char*, char*)>("QIccGetCardInfo")("E", text.data()), 0);
    EXPECT_EQ(std::string(text.data()), "E012" + std::string(emu::kEcBalance));
    apdus = bank.Apdus();
    EXPECT_EQ(apdus.back(), "80CA9F7900") << "after the whole AFL";

    bank.Mark();
    std::vector<char> f55(4096, 0), gpo(4096, 0);
    EXPECT_EQ(bank.tree.Fn<int(const char*, char*, char*)>("QIccGetARQC")(kTrData, f55.data(), gpo.data()), 0);
    apdus = bank.Apdus();
    ASSERT_EQ(apdus.size(), 3u);
    const std::string pdolData = apdus[2].substr(14, 66);
    EXPECT_EQ(pdolData.substr(0, 8 + 12 + 12 + 4 + 10 + 4 + 6 + 2),
              "36000000" "000000001000" "000000000000" "0156" "0000000000" "0156" "250301" "00");
    const std::string response = std::string(gpo.data());
    EXPECT_EQ(response.substr(0, 8), "82027C00");
    const size_t atcAt = response.find("9F3602");
    ASSERT_NE(atcAt, std::string::npos);
    const uint16_t atc = uint16_t(std::stoul(response.substr(atcAt + 6, 4), nullptr, 16));
    const std::string ac = ToHex(emu::BankCryptogram(FromHex(pdolData), atc));
    EXPECT_NE(response.find("9F2608" + ac), std::string::npos);
    EXPECT_EQ(std::string(f55.data()).substr(0, 22), "9F2608" + ac);
    EXPECT_NE(std::string(f55.data()).find("9F3704" + pdolData.substr(pdolData.size() - 8)), std::string::npos);
    // The issuer data follows the cryptogram information as the card gave it.
    const size_t iadAt = response.find("9F10");
    ASSERT_NE(iadAt, std::string::npos);
    const std::string iad = response.substr(iadAt, 6 + 2 * std::stoul(response.substr(iadAt + 4, 2), nullptr, 16));
    EXPECT_EQ(std::string(f55.data()).substr(22, 8 + iad.size()), "9F270180" + iad);
}

TEST(QuickContactless, TheCryptogramFromAnAnswerInEitherLengthFormWithAMaskedTrace) {
    for (const bool longForm : {false, true}) {
        SCOPED_TRACE(longForm ? "77 81 ..." : "77 ...");
        vexo_test::TempDir cwd;
        char previous[4096] = {0};
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(cwd.path().c_str()), 0);
        vexo_test::WriteFile(cwd.file("icc.txt"), "");
        emu::CardSetup cards;
        cards.bank.longQuickAnswer = longForm;
        Bank bank(cards);
        bank.tree.Write("icc.txt", "");
        std::vector<char> f55(4096, 0), gpo(4096, 0);
        EXPECT_EQ(bank.tree.Fn<int(const char*, char*, char*)>("QIccGetARQC")(kTrData, f55.data(), gpo.data()), 0);
        ASSERT_EQ(chdir(previous), 0);
        const std::vector<std::string> apdus = bank.Apdus();
        ASSERT_EQ(apdus.size(), 3u);
        const std::string pdolData = apdus[2].substr(14, 66);
        // The second output is the template's contents; the card's cryptogram
        // over the PDOL data heads field 55.
        const std::string contents = gpo.data();
        EXPECT_EQ(contents.substr(0, 8), "82027C00");
        EXPECT_EQ(contents.find("9F4B40") != std::string::npos, longForm);
        const size_t atcAt = contents.find("9F3602");
        ASSERT_NE(atcAt, std::string::npos);
        const uint16_t atc = uint16_t(std::stoul(contents.substr(atcAt + 6, 4), nullptr, 16));
        EXPECT_EQ(std::string(f55.data()).substr(0, 22), "9F2608" + ToHex(emu::BankCryptogram(FromHex(pdolData), atc)));
        // The trace shows the answer's track 2 data as stars only.
        const std::string trace = vexo_test::ReadFile(bank.tree.lib("icc.txt"));
        EXPECT_NE(trace.find("QIccGetARQC GPO = 82 02 7c 00 94 04 08 01 01 00 57 11 ** **"), std::string::npos);
        for (const std::string& secret : {std::string("62 58 00 00 00 00 00 02"), std::string("58 00 00 00 00 00 02 d3")})
            EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
    }
}

TEST(QuickContactless, WithoutACardInTheField) {
    emu::CardSetup cards;
    cards.rfA = false;
    Bank bank(cards);
    char kind[64] = "untouched";
    const int r = bank.tree.Fn<int(char*)>("QIccGetCardType")(kind);
    EXPECT_TRUE(r == -1 || r == -2) << r;
}

/* An application that the quick information read cannot select still gets
 * the request's letter list, of what the store holds (the preset currency),
 * and the card is powered off; the cryptogram operation writes nothing. */
TEST(QuickContactless, AnApplicationThatCannotBeSelectedGivesTheLetterListOfTheStore) {
    emu::CardSetup cards;
    cards.bank.blocked = true;
    Bank bank(cards);
    bank.Mark();
    std::vector<char> text(40960, 0);
    EXPECT_EQ(bank.tree.Fn<int(const char*, char*)>("QIccGetCardInfo")("AYR", text.data()), -4);
    EXPECT_EQ(std::string(text.data()), "A000Y000R0040156");
    EXPECT_EQ(bank.terminal->Commands().back(), "2505") << "powered off";
    bank.Mark();
    std::vector<char> f55(4096, 'u'), gpo(4096, 'u');
    f55.back() = gpo.back() = 0;
    EXPECT_EQ(bank.tree.Fn<int(const char*, char*, char*)>("QIccGetARQC")(kTrData, f55.data(), gpo.data()), -4);
    EXPECT_EQ(bank.terminal->Commands().back(), "2505") << "powered off";
    EXPECT_EQ(f55[0], 'u');
    EXPECT_EQ(gpo[0], 'u');
}

/* A power-on that fails at the device level ends each operation with -1 at
 * once: no power-off follows and nothing is written. */
TEST(QuickContactless, APowerOnFailureIsTheEnd) {
    FrontTree tree;
    tree.Write("Cardeon.ini", SerialSection(1));
    emu::TerminalOptions o;
    o.faults.push_back(emu::ParseFault("bad-crc@cmd=1100"));
    PtyTerminal terminal(o);
    tree.Load();
    ASSERT_GT(tree.Fn<long(const char*, const char*, const char*)>("OpenDevice")("AUTO", "", ""), 0);
    char kind[64] = "untouched";
    std::vector<char> text(40960, 'u'), f55(4096, 'u'), gpo(4096, 'u');
    text.back() = f55.back() = gpo.back() = 0;
    const std::function<int()> calls[] = {
        [&] { return tree.Fn<int(char*)>("QIccGetCardType")(kind); },
        [&] { return tree.Fn<int(const char*, char*)>("QIccGetCardInfo")("A", text.data()); },
        [&] { return tree.Fn<int(const char*, char*, char*)>("QIccGetARQC")(kTrData, f55.data(), gpo.data()); }};
    for (const auto& call : calls) {
        terminal.Mark();
        EXPECT_EQ(call(), -1);
        const std::vector<std::string> commands = terminal.Commands();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), "1100") << "nothing after the failed power-on";
    }
    EXPECT_STREQ(kind, "untouched");
    EXPECT_EQ(text[0], 'u');
    EXPECT_EQ(f55[0], 'u');
    EXPECT_EQ(gpo[0], 'u');
}

}  // namespace
