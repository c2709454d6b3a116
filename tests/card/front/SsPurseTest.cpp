/* The purse of the emulated social-security card: iDoDebit with the PSAM
 * (the balance before and after, MAC1, MAC2 and TAC checked with the
 * emulator's keys), the payment checks before the card is opened, a debit
 * whose MAC2 the PSAM refuses, the two steps with the security module, and
 * the transaction records. */
#include <gtest/gtest.h>

#include "SsSupport.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;
namespace keys = emu::sskeys;
using keys::FromHex;
using keys::Hex;

emu::SsSetup Card(int env = 2) {
    emu::SsSetup s;
    s.place = emu::SsPlace::Contact;
    s.environment = env;
    return s;
}

struct Call {
    long result;
    std::string out;
};

Call Debit(SsReader& r, const std::string& pay, const emu::SsSetup& s) {
    std::vector<char> out(kOut, 0);
    const long result = r.Fn<PayFn>("iDoDebit")(1, CardInfoOf(s).c_str(), pay.c_str(), out.data());
    return {result, Text(out)};
}

std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> f;
    size_t at = 0;
    for (size_t bar; (bar = text.find('|', at)) != std::string::npos; at = bar + 1) f.push_back(text.substr(at, bar - at));
    return f;
}

/* The answer of the last exchange with a command that begins with prefix. */
emu::Bytes AnswerTo(SsReader& r, const std::string& device, const std::string& prefix, emu::Bytes* command) {
    const auto all = r.emu().SsExchanges();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->device == device && Hex(it->command).rfind(prefix, 0) == 0) {
            *command = it->command;
            return it->answer;
        }
    return {};
}

TEST(SsPurse, ADebitChargesThePurseWithConsistentMacs) {
    for (int env : {1, 2, 3}) {
        SCOPED_TRACE(env);
        const emu::SsSetup s = Card(env);
        SsReader reader(s);
        ASSERT_EQ(reader.emu().SsBalance(), 10000u);
        const Call c = Debit(reader, "1.00|0.50|20240102030405|", s);
        ASSERT_EQ(c.result, 0) << FromGb(c.out);
        EXPECT_EQ(reader.emu().SsBalance(), 10000u - 150u);
        EXPECT_EQ(reader.emu().SsCounter(), 2);
        const std::vector<std::string> f = Fields(c.out);
        ASSERT_EQ(f.size(), 8u);
        EXPECT_EQ(f[0], "0" + std::to_string(env));
        EXPECT_EQ(f[1], "00B5");
        EXPECT_EQ(f[2], "0000006400000032") << "100 and 50 fen";
        EXPECT_EQ(f[3], "32");
        EXPECT_EQ(f[4], s.terminal);
        EXPECT_EQ(f[6], "20240102030405");
        // The commands: zero amount first, the PSAM's input with the three
        // factors, the debit with the PSAM's serial and MAC1.
        emu::Bytes init, psamInit, debit, credit;
        const emu::Bytes initAnswer = AnswerTo(reader, "card", "B0280101", &init);
        EXPECT_EQ(Hex(init), "B028010113010000000000000064000000323301000000" "01");
        const emu::Bytes psamAnswer = AnswerTo(reader, "psam", "80700100", &psamInit);
        ASSERT_EQ(psamAnswer.size(), 10u);
        EXPECT_EQ(Hex(psamAnswer).substr(0, 8), f[5]) << "the PSAM's serial";
        ASSERT_EQ(initAnswer.size(), 24u);
        EXPECT_EQ(Hex(emu::Bytes(initAnswer.begin() + 16, initAnswer.begin() + 18)), "010" + std::to_string(env))
            << "the card's key version and algorithm identifier";
        const emu::Bytes random(initAnswer.begin() + 18, initAnswer.begin() + 22),
            counter(initAnswer.begin() + 14, initAnswer.begin() + 16),
            serial(psamAnswer.begin(), psamAnswer.begin() + 4);
        const keys::Factors factors = keys::CardFactors(s.region, emu::SsHistory());
        // The PSAM's input: random, counter, the three amounts, the kind 32,
        // the time, 01 and the algorithm identifier (04 for the card of
        // environment 3), the factors; the purse key comes from level 4, so
        // the first 44 of its 52 bytes go, without the third factor.
        EXPECT_EQ(Hex(psamInit), "807001002C" + Hex(random) + Hex(counter) + "000000000000006400000032" + "32" +
                                     "20240102030405" + "01" + (env == 3 ? "04" : "0" + std::to_string(env)) +
                                     Hex(factors.f1) + Hex(factors.f2));
        const emu::Bytes session = keys::PurchaseSessionKey(env, factors, random, counter, serial);
        const emu::Bytes amounts = FromHex("000000000000006400000032"), terminal = FromHex(s.terminal),
                          when = FromHex("20240102030405");
        const emu::Bytes mac1 = keys::Mac1(env, session, amounts, 0x32, terminal, when);
        EXPECT_EQ(emu::Bytes(psamAnswer.begin() + 4, psamAnswer.begin() + 8), mac1);
        const emu::Bytes debitAnswer = AnswerTo(reader, "card", "B02C0100", &debit);
        EXPECT_EQ(Hex(debit), "B02C01000F" + f[5] + "20240102030405" + Hex(mac1));
        ASSERT_EQ(debitAnswer.size(), 10u);
        EXPECT_EQ(Hex(emu::Bytes(debitAnswer.begin(), debitAnswer.begin() + 4)), f[7]) << "the TAC answered";
        EXPECT_EQ(emu::Bytes(debitAnswer.begin(), debitAnswer.begin() + 4), keys::Tac(env, factors, amounts, terminal, serial, when));
        const emu::Bytes mac2 = keys::Mac2(env, session, amounts);
        EXPECT_EQ(emu::Bytes(debitAnswer.begin() + 4, debitAnswer.begin() + 8), mac2);
        AnswerTo(reader, "psam", "8072", &credit);
        EXPECT_EQ(Hex(credit), "8072000004" + Hex(mac2)) << "the PSAM checked the card's MAC2";
        // The card's journal holds the purchase.
        ASSERT_EQ(reader.emu().SsTransactions().size(), 1u);
        EXPECT_EQ(Hex(reader.emu().SsTransactions()[0]), "000132" + s.terminal + "20240102030405" + Hex(amounts));
        EXPECT_TRUE(reader.Released());
    }
}

/* The purse key's level is probed from level 4 down (usage 48, index 4A):
 * a PSAM that holds it only at the national level 6 answers 6A 88 at level
 * 4 and again at level 2 (the card's city is the PSAM's), so the purchase
 * is refused with that status before any purchase input goes to the PSAM,
 * and the purse keeps its balance. */
TEST(SsPurse, APurseKeyOnlyAtLevelSixServesNoPurchase) {
    emu::SsSetup s = Card();
    s.psamLevels = {6};
    SsReader reader(s);
    const Call c = Debit(reader, "1.00|0.50|20240102030405|", s);
    EXPECT_EQ(c.result, -27272) << FromGb(c.out);
    EXPECT_EQ(reader.emu().SsBalance(), 10000u);
    std::vector<std::string> probes;
    for (const std::string& p : reader.Commands("psam")) {
        EXPECT_NE(p.rfind("8070", 0), 0u) << p;
        if (p.rfind("BFDE", 0) == 0 && p.substr(6, 2) == "4A") probes.push_back(p.substr(0, 10));
    }
    EXPECT_EQ(probes, (std::vector<std::string>{"BFDE484A20", "BFDE284A18"}));
}

TEST(SsPurse, ThePaymentIsCheckedBeforeTheCardIsOpened) {
    const struct {
        std::string pay;
        long result;
    } cases[] = {{"1.00|0.50|20241302030405|", -23}, {"1.00|0.50|20240230030405|", -23}, {"1.2.3|0.50|20240102030405|", -23},
                 {"1.00|abc|20240102030405|", -23},  {"1.00|0.505|20240102030405|", -23}, {"1.00|0.50|2024010203040|", -23},
                 {"1.00|0.50|", -14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pay);
        SsReader reader(Card());
        const Call call = Debit(reader, c.pay, Card());
        EXPECT_EQ(call.result, c.result);
        EXPECT_EQ(call.out, c.result == -23 ? G("传入数据不合法") : G("（发给动态库的）命令参数错"));
        EXPECT_TRUE(reader.terminal->Requests().empty()) << "the reader was not opened";
    }
}

TEST(SsPurse, RefusalsAndTheUnconfirmedDebit) {
    {
        emu::SsSetup poor = Card();
        poor.balance = 100;
        SsReader reader(poor);
        const Call c = Debit(reader, "1.00|0.50|20240102030405|", poor);
        EXPECT_EQ(c.result, -37889);
        EXPECT_EQ(c.out, G("金额不足"));
        EXPECT_EQ(reader.emu().SsBalance(), 100u);
    }
    {
        SsReader reader(Card(), {"999999", "999999", "999999", "999999"});
        EXPECT_EQ(Debit(reader, "1.00|0.50|20240102030405|", Card()).result, -51);
        reader.Mark();
        Debit(reader, "1.00|0.50|20240102030405|", Card());
        const Call c = Debit(reader, "1.00|0.50|20240102030405|", Card());
        EXPECT_EQ(c.result, -52);
        const std::vector<std::string> card = reader.Commands("card");
        EXPECT_EQ(std::count_if(card.begin(), card.end(), [](const std::string& a) { return a.rfind("B028", 0) == 0; }), 0)
            << "no purchase command for a blocked PIN";
    }
    {
        emu::SsSetup refusing = Card();
        refusing.refuseMac2 = true;
        SsReader reader(refusing);
        const Call c = Debit(reader, "1.00|0.50|20240102030405|", refusing);
        EXPECT_EQ(c.result, -2205) << "debited, MAC2 not confirmed: its own code";
        EXPECT_EQ(reader.emu().SsBalance(), 10000u - 150u);
        const std::vector<std::string> f = Fields(c.out);
        ASSERT_EQ(f.size(), 9u) << "the answer with the TAC, and the card's counter";
        EXPECT_EQ(f[7].size(), 8u);
        EXPECT_EQ(f[8], "0001");
    }
}

TEST(SsPurse, TheTwoStepsWithTheSecurityModule) {
    const emu::SsSetup s = Card();
    SsReader reader(s);
    std::vector<char> out(kOut, 0);
    ASSERT_EQ(reader.Fn<PayFn>("iDoDebit_HSM_Step1")(1, CardInfoOf(s).c_str(), "2.00|0.00|20240601101112|", out.data()), 0);
    const std::vector<std::string> h = Fields(Text(out));
    ASSERT_EQ(h.size(), 8u);
    EXPECT_EQ(h[1], "017F");
    EXPECT_EQ(h[4], "000000C800000000");
    EXPECT_EQ(h[6], s.terminal);
    const std::string serial = "00000777";
    const std::string mac1 = reader.Hsm("05|" + s.region + "|" + SsReader::History() + "|" + h[0] + "|017F|" + h[2] + "|" +
                                        h[3] + "|" + h[4] + "|32|" + h[6] + "|" + h[7] + "|" + serial + "|");
    ASSERT_EQ(mac1.size(), 8u);
    EXPECT_EQ(reader.Fn<StepKeyFn>("iDoDebit_HSM_Step2")((serial + "|202406011011|" + mac1 + "|").c_str(), out.data()), -14);
    EXPECT_FALSE(reader.Released()) << "a malformed key text keeps the session";
    std::fill(out.begin(), out.end(), 0);
    ASSERT_EQ(reader.Fn<StepKeyFn>("iDoDebit_HSM_Step2")((serial + "|20240601101112|" + mac1 + "|").c_str(), out.data()), 0);
    const std::vector<std::string> a = Fields(Text(out));
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(a[3], "000000C800000000");
    EXPECT_EQ(a[6], serial);
    EXPECT_EQ(reader.emu().SsBalance(), 10000u - 200u);
    EXPECT_TRUE(reader.Released());
    EXPECT_EQ(reader.Fn<StepKeyFn>("iDoDebit_HSM_Step2")((serial + "|20240601101112|" + mac1 + "|").c_str(), out.data()), -992);
}

/* Step 1 hands out the card's random from bytes 19 to 22 of its answer to
 * INITIALIZE FOR PURCHASE: an answer one byte shorter is refused and the
 * session released. */
TEST(SsPurse, StepOneNeedsTheWholePurchaseAnswer) {
    for (const size_t bytes : {size_t(21), size_t(22)}) {
        SCOPED_TRACE(bytes);
        emu::SsSetup s = Card();
        s.initPurchaseBytes = bytes;
        SsReader reader(s);
        std::vector<char> out(kOut, 0);
        const long r = reader.Fn<PayFn>("iDoDebit_HSM_Step1")(1, CardInfoOf(s).c_str(), "2.00|0.00|20240601101112|",
                                                              out.data());
        if (bytes == 22) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(Fields(Text(out)).size(), 8u);
        } else {
            EXPECT_NE(r, 0);
            EXPECT_TRUE(reader.Released());
        }
    }
}

TEST(SsPurse, TheTransactionRecords) {
    const emu::SsSetup s = Card();
    SsReader reader(s);
    std::vector<char> out(kOut, 0);
    EXPECT_EQ(reader.Fn<BasFn>("iReadDebitRecord")(1, out.data()), 0);
    EXPECT_EQ(Text(out), "") << "no records yet";
    ASSERT_EQ(Debit(reader, "1.00|0.50|20240102030405|", s).result, 0);
    ASSERT_EQ(Debit(reader, "0.25|0.00|20240102030406|", s).result, 0);
    std::fill(out.begin(), out.end(), 0);
    EXPECT_EQ(reader.Fn<BasFn>("iReadDebitRecord")(1, out.data()), 0);
    // JYMX1, 3, 4, 6 and 7 of each record, newest first.
    EXPECT_EQ(Text(out), "0002^" + s.terminal + "^20240102030406^0.25^0.00^|0001^" + s.terminal + "^20240102030405^1.00^0.50^|");
    EXPECT_TRUE(reader.Released());
}

}  // namespace
