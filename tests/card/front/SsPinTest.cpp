/* The PIN services on the emulated social-security card: verify and change
 * from the PIN pad, reload and unblock secured by the PSAM, their three
 * steps with the security module, and the Ssse functions that take the
 * caller's PINs. */
#include <gtest/gtest.h>

#include "SsSupport.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;
using emu::sskeys::Hex;

// Drives the PIN functions against an emulated contact card and judges them by the result, the
// text handed out, the commands the card received and the PIN it holds afterwards. The one-call
// functions take PINs from a scripted PIN pad or from the caller. In the step functions the test
// stands between driver and security module: it splits each answer into fields, builds the
// module's request from them and passes the module's reply to the next step. The driver keeps a
// session between the steps, so their order is part of what is tested.
typedef long TypeFn(int, char*);
typedef long PinFn(int, const char*, char*);
typedef long ChangeFn(int, const char*, const char*, char*);
typedef long ReloadFn(int, const char*, const char*, char*);
typedef long Step2PinFn(const char*, const char*, char*);

emu::SsSetup Card(int env = 2) {
    emu::SsSetup s;
    s.place = emu::SsPlace::Contact;
    s.environment = env;
    return s;
}

// The text is kept in UTF-8, converted from the driver's GB18030, so that it compares directly
// with the literals here.
struct Call {
    long result;
    std::string out;
};

Call Call1(SsReader& r, const char* fn) {
    std::vector<char> out(kOut, 0);
    const long result = r.Fn<TypeFn>(fn)(1, out.data());
    return {result, FromGb(Text(out))};
}

Call RunWithCard(SsReader& r, const char* fn, const emu::SsSetup& s) {
    std::vector<char> out(kOut, 0);
    const long result = r.Fn<CardFn>(fn)(1, CardInfoOf(s).c_str(), out.data());
    return {result, FromGb(Text(out))};
}

// Counts the commands to the card whose hex text starts with the prefix. A count of 0 shows that a
// refusal came before the card was asked.
size_t Sent(const SsReader& r, const std::string& prefix) {
    const std::vector<std::string> card = r.Commands("card");
    return size_t(std::count_if(card.begin(), card.end(), [&](const std::string& a) { return a.rfind(prefix, 0) == 0; }));
}

/* The log of the last call of fn, from its opening line on. */
std::string LastCallLog(const SsReader& r, const std::string& fn) {
    const std::string log = r.Log();
    const size_t at = log.rfind("[" + fn + "(");
    // An empty result makes the searches on it fail, so a call that was not logged cannot pass
    // unnoticed.
    return at == std::string::npos ? std::string() : log.substr(at);
}

TEST(SsPin, VerifyOutcomes) {
    emu::SsSetup lastTry = Card(), refusing = Card();
    lastTry.pinTries = 1;
    // This status has no result code of its own in the driver and comes back negated: 0x6A88 is
    // 27272, hence -27272.
    refusing.verifyAnswer = 0x6A88;
    const struct {
        const char* what;
        emu::SsSetup setup;
        std::vector<std::string> keyed;
        Call expected;
        // The number of VERIFY commands expected. A PIN of 3 or 17 digits is refused before the
        // command, so it uses up none of the card's tries.
        size_t verifies;
    } cases[] = {
        {"right PIN", Card(), {"123456"}, {0, ""}, 1},
        {"wrong PIN, two tries left", Card(), {"654321"}, {-51, "PIN校验失败，剩余次数2次"}, 1},
        {"wrong PIN at the last try", lastTry, {"654321"}, {-52, "PIN锁定"}, 1},
        {"another refusal", refusing, {"123456"}, {-27272, "未找到引用数据、未找到密钥"}, 1},
        {"three digits", Card(), {"123"}, {-33, "输入密码长度错"}, 0},
        {"seventeen digits", Card(), {"12345678901234567"}, {-33, "输入密码长度错"}, 0},
        {"the PIN pad times out", Card(), {}, {-32, "密码输入操作超时"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SsReader reader(c.setup, c.keyed);
        const Call call = Call1(reader, "iVerifyPIN");
        EXPECT_EQ(call.result, c.expected.result);
        EXPECT_EQ(call.out, c.expected.out);
        EXPECT_EQ(Sent(reader, "00200000"), c.verifies);
        // The reader has to be released after the failures too, not only after a success.
        EXPECT_TRUE(reader.Released());
    }
    /* A card type outside 1 to 4 is refused with its text before any command. */
    for (const int iType : {0, 5}) {
        SCOPED_TRACE(iType);
        SsReader reader(Card());
        std::vector<char> out(kOut, 0);
        EXPECT_EQ(reader.Fn<TypeFn>("iVerifyPIN")(iType, out.data()), -14);
        EXPECT_EQ(FromGb(Text(out)), "（发给动态库的）命令参数错");
        EXPECT_TRUE(reader.Commands("card").empty());
    }
}

TEST(SsPin, ChangeFromThePinPad) {
    // The entries are the old PIN, the new one and its repetition, in this order.
    SsReader reader(Card(), {"123456", "2468", "2468"});
    EXPECT_EQ(Call1(reader, "iChangePIN").result, 0);
    EXPECT_EQ(reader.emu().SsPin(), "2468");
    // The data is the old PIN, the byte FF and the new PIN: 3 + 1 + 2 = 6 bytes, the 06 of the
    // header.
    EXPECT_EQ(reader.Commands("card").back(), "805E010006123456FF2468");
    SsReader differing(Card(), {"123456", "2468", "1357"});
    const Call c = Call1(differing, "iChangePIN");
    EXPECT_EQ(c.result, -34);
    EXPECT_EQ(c.out, "两次输入密码不一致");
    // The two new entries are compared before the change command goes out, so a mismatch costs no
    // try.
    EXPECT_EQ(Sent(differing, "805E"), 0u);
    SsReader wrongOld(Card(), {"111111", "2468", "2468"});
    const Call w = Call1(wrongOld, "iChangePIN");
    // The card checks the old PIN, and a wrong one counts as a failed try: two of three are left.
    EXPECT_EQ(w.result, -51);
    EXPECT_EQ(w.out, "PIN修改失败，剩余次数2次");
}

TEST(SsPin, ReloadAndUnblockWithThePsam) {
    // Three wrong entries block the card. The entries after them are all alike, so the outcome
    // does not depend on which later call takes which one.
    SsReader reader(Card(), {"654321", "654321", "654321", "13579", "13579", "13579"});
    for (int i = 0; i < 3; ++i) Call1(reader, "iVerifyPIN");
    // Blocking leaves the PIN itself as it was.
    EXPECT_EQ(reader.emu().SsPin(), "123456");
    EXPECT_EQ(Call1(reader, "iVerifyPIN").result, -52) << "blocked now";
    EXPECT_EQ(RunWithCard(reader, "iUnblockPIN", Card()).result, 0);
    EXPECT_NE(LastCallLog(reader, "iUnblockPIN").find("pOutInfo = (0 bytes)"), std::string::npos)
        << "a success closes its log by the output's length";
    EXPECT_EQ(RunWithCard(reader, "iReloadPIN", Card()).result, 0);
    EXPECT_NE(LastCallLog(reader, "iReloadPIN").find("pOutInfo = (0 bytes)"), std::string::npos);
    EXPECT_EQ(reader.emu().SsPin(), "13579");
    EXPECT_EQ(Call1(reader, "iVerifyPIN").result, 0) << "the reloaded PIN";
    emu::SsSetup other = Card();
    other.cardNumber = "B00000002";
    // The card information passed in names another card number than that of the card in the
    // reader, so the reload is refused.
    EXPECT_EQ(RunWithCard(reader, "iReloadPIN", other).result, -22);
    EXPECT_TRUE(reader.Released());
}

TEST(SsPin, APsamOfAnotherProvinceHasNoKeyLevelForTheCard) {
    emu::SsSetup s = Card();
    s.region = "440100";
    s.psamLevels = {4, 2};
    SsReader reader(s, {"13579"});
    const Call c = RunWithCard(reader, "iReloadPIN", s);
    EXPECT_EQ(c.result, -24);
    EXPECT_EQ(c.out, "PSAM卡密钥级别不够");
    // The missing key level is found before the secured command is sent, so the card's PIN stays
    // untouched.
    EXPECT_EQ(Sent(reader, "8424"), 0u);
}

TEST(SsPin, TheSecuredReloadCommandInEnvironment1) {
    /* The PIN block (n + 1 bytes) padded to 8-byte blocks: one block up to
     * 12 digits, two from 13. */
    const struct {
        std::string pin;
        std::string lc;
    } cases[] = {{"1234", "0C"}, {"123456789012", "0C"}, {"1234567890123", "14"}, {"1234567890123456", "14"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pin);
        SsReader reader(Card(1), {c.pin});
        EXPECT_EQ(RunWithCard(reader, "iReloadPIN", Card(1)).result, 0);
        EXPECT_EQ(reader.emu().SsPin(), c.pin);
        const std::vector<std::string> card = reader.Commands("card");
        const std::string command = card.back();
        EXPECT_EQ(command.substr(0, 10), "84240001" + c.lc);
        // Ten hex characters of header and two for each byte of data: an Lc of 0C makes 34
        // characters, with nothing after the data.
        EXPECT_EQ(command.size(), 10 + 2 * std::stoul(c.lc, nullptr, 16));
    }
}

// A field counts only when a '|' closes it, and text after the last bar is dropped. Empty fields
// are kept, so "a||" gives "a" and "", which the unblock steps rely on for their empty PIN field.
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> f;
    size_t at = 0;
    for (size_t bar; (bar = text.find('|', at)) != std::string::npos; at = bar + 1) f.push_back(text.substr(at, bar - at));
    return f;
}

std::string Front(const emu::SsSetup& s) { return s.region + "|" + SsReader::History() + "|"; }

TEST(SsPin, TheThreeStepsOfReloadAndUnblock) {
    const struct {
        int env;
        // In environment 2 even a short PIN fills a block of 16 bytes, so Lc is 16 + 4, or 14 in
        // hex. Environment 1 pads to 8 bytes: six digits give 8 + 4, or 0C, and fourteen give 16 +
        // 4. An odd number of digits is filled up with F.
        std::string pin, padded, header;
    } cases[] = {{2, "12345", "12345F", "8424000114"}, {1, "12345678901234", "12345678901234", "8424000114"},
                 {1, "123456", "123456", "842400010C"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pin);
        const emu::SsSetup s = Card(c.env);
        SsReader reader(s, {c.pin});
        std::vector<char> out(kOut, 0);
        ASSERT_EQ(reader.Fn<CardFn>("iReloadPIN_HSM_Step1")(1, CardInfoOf(s).c_str(), out.data()), 0);
        std::vector<std::string> h = Fields(Text(out));
        ASSERT_EQ(h.size(), 4u);
        EXPECT_EQ(h[1], "0090");
        const std::string key = reader.Hsm("02|" + Front(s) + h[0] + "|0090|" + h[2] + "|" + h[3] + "|");
        // The refusal must not end the session, since step 2 is accepted right after it with the
        // same key.
        EXPECT_EQ(reader.Fn<StepKeyFn>("iReloadPIN_HSM_Step3")((key + "|").c_str(), out.data()), -992) << "step 2 first";
        ASSERT_EQ(reader.Fn<StepKeyFn>("iReloadPIN_HSM_Step2")((key + "|").c_str(), out.data()), 0);
        // Replaces the fields of step 1. The module's second request has to be built from the
        // answer of step 2.
        h = Fields(Text(out));
        ASSERT_EQ(h.size(), 5u);
        EXPECT_EQ(h[1], "0173");
        EXPECT_EQ(h[3], c.header) << "Lc covers the enciphered PIN block and the MAC";
        EXPECT_EQ(h[4], c.padded);
        const std::string command = reader.Hsm("04|" + Front(s) + h[0] + "|0173|" + h[2] + "|" + h[3] + "|" + h[4] + "|");
        EXPECT_EQ(reader.Fn<StepKeyFn>("iReloadPIN_HSM_Step3")("1234|", out.data()), -14) << "the session stays";
        EXPECT_EQ(reader.Fn<StepKeyFn>("iReloadPIN_HSM_Step3")((command + "|").c_str(), out.data()), 0);
        EXPECT_EQ(reader.emu().SsPin(), c.pin);
        EXPECT_TRUE(reader.Released());
        // The successful step 3 has ended the session, so the same command is refused when it is
        // repeated.
        EXPECT_EQ(reader.Fn<StepKeyFn>("iReloadPIN_HSM_Step3")((command + "|").c_str(), out.data()), -992);
    }
    // Unblock: the same without a PIN.
    emu::SsSetup blocked = Card();
    // With a single try left, the first wrong entry blocks the card at once.
    blocked.pinTries = 1;
    SsReader reader(blocked, {"000000", "123456"});
    EXPECT_EQ(Call1(reader, "iVerifyPIN").result, -52);
    std::vector<char> out(kOut, 0);
    ASSERT_EQ(reader.Fn<CardFn>("iUnblockPIN_HSM_Step1")(1, CardInfoOf(blocked).c_str(), out.data()), 0);
    std::vector<std::string> h = Fields(Text(out));
    const std::string key = reader.Hsm("02|" + Front(blocked) + h[0] + "|0090|" + h[2] + "|" + h[3] + "|");
    ASSERT_EQ(reader.Fn<StepKeyFn>("iUnblockPIN_HSM_Step2")((key + "|").c_str(), out.data()), 0);
    h = Fields(Text(out));
    ASSERT_EQ(h.size(), 5u);
    // With no PIN block, the data is the MAC alone and Lc is 4.
    EXPECT_EQ(h[3], "8424000004");
    EXPECT_EQ(h[4], "");
    const std::string command = reader.Hsm("04|" + Front(blocked) + h[0] + "|0173|" + h[2] + "|" + h[3] + "||");
    // Five header bytes and four MAC bytes are 18 hex characters.
    EXPECT_EQ(command.size(), 18u);
    EXPECT_EQ(reader.Fn<StepKeyFn>("iUnblockPIN_HSM_Step3")((command + "|").c_str(), out.data()), 0);
    EXPECT_EQ(Call1(reader, "iVerifyPIN").result, 0);
}

TEST(SsPin, TheSsseFunctionsWithTheCallersPins) {
    SsReader reader(Card(), {"123456"}, true);
    std::vector<char> out(kOut, 0);
    EXPECT_EQ(reader.Fn<PinFn>("SsseVerifyPin")(1, "123456", out.data()), 0);
    EXPECT_EQ(reader.Fn<PinFn>("SsseVerifyPin")(1, "111111", out.data()), -51);
    EXPECT_EQ(FromGb(Text(out)), "PIN校验失败，剩余次数2次");
    EXPECT_EQ(reader.Fn<PinFn>("SsseVerifyPin")(1, "123", out.data()), -33);
    // The code is the same as for a PIN from the PIN pad, but the text is a different one.
    EXPECT_EQ(FromGb(Text(out)), "密码长度错");
    reader.Mark();
    // The old PIN's length is checked on its own, and its text differs from that for a new PIN of
    // wrong length below.
    EXPECT_EQ(reader.Fn<ChangeFn>("SsseChangePin")(1, "123", "2468", out.data()), -33);
    EXPECT_EQ(FromGb(Text(out)), "原密码长度错");
    EXPECT_EQ(Sent(reader, "805E"), 0u);
    EXPECT_FALSE(reader.emu().SsCardPowered());
    EXPECT_EQ(reader.Fn<ChangeFn>("SsseChangePin")(1, "123456", "24", out.data()), -33);
    EXPECT_EQ(FromGb(Text(out)), "新密码长度错");
    EXPECT_EQ(reader.Fn<ChangeFn>("SsseChangePin")(1, "123456", "2468", out.data()), 0);
    EXPECT_EQ(reader.emu().SsPin(), "2468");
    EXPECT_EQ(reader.Fn<ReloadFn>("SsseReloadPIN")(1, CardInfoOf(Card()).c_str(), "97531", out.data()), 0);
    EXPECT_EQ(reader.emu().SsPin(), "97531");
    // The reload's second step with the caller's PIN.
    ASSERT_EQ(reader.Fn<CardFn>("iReloadPIN_HSM_Step1")(1, CardInfoOf(Card()).c_str(), out.data()), 0);
    std::vector<std::string> h = Fields(Text(out));
    const std::string key = reader.Hsm("02|" + Front(Card()) + h[0] + "|0090|" + h[2] + "|" + h[3] + "|");
    ASSERT_EQ(reader.Fn<Step2PinFn>("SsseReloadPIN_HSM_Step2")("8642", (key + "|").c_str(), out.data()), 0);
    h = Fields(Text(out));
    EXPECT_EQ(h[4], "8642");
    // Cut from the last call of step 2 on, because the log also holds the calls before it.
    const std::string log = reader.Log(), step = log.substr(log.rfind("SsseReloadPIN_HSM_Step2("));
    EXPECT_NE(step.find("pOutInfo = (" + std::to_string(Text(out).size()) + " bytes)"), std::string::npos)
        << "the closing line, without the PIN";
    // Step 2 is accepted once for each step 1, so a second PIN cannot be put into the same
    // session.
    EXPECT_EQ(reader.Fn<Step2PinFn>("SsseReloadPIN_HSM_Step2")("8642", (key + "|").c_str(), out.data()), -992);
}

}  // namespace
