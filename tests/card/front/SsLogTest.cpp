/* No PIN (as digits or packed), name, social-security number or card number
 * of the holder reaches "log.txt" in any flow of the social-security
 * interface; the driver's step lines are GB18030 there, as its other texts. */
#include <gtest/gtest.h>

#include "SsSupport.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;
using emu::sskeys::Hex;

// Runs the exported functions against an emulated contact card and then searches the log text they
// leave. The typedefs give the signatures under which the functions are fetched by name. The first
// test sends one holder's data through reading, writing, PIN and purse calls on a single reader,
// so each call meets the card as the one before left it. The second looks for step lines in their
// GB18030 form.
typedef long PinFn(int, const char*, char*);
typedef long ReloadFn(int, const char*, const char*, char*);
typedef long Step2PinFn(const char*, const char*, char*);
typedef long HsmFn(int, const char*, char*);

std::string HexOf(const std::string& s) { return Hex(emu::Bytes(s.begin(), s.end())); }

TEST(SsLog, NoSecretOrPersonalDataInTheLog) {
    emu::SsSetup s;
    s.place = emu::SsPlace::Contact;
    s.pin = "975318";
    s.ssn = "330102198807061234";
    s.cardNumber = "Q12345678";
    s.name = G("王小明");
    SsReader reader(s, {"975318"}, true);
    const std::string info = CardInfoOf(s);
    std::vector<char> out(kOut, 0), error(1024, 0);
    // Uses EXPECT, so a failed call is reported with its text and the flows after it still run and
    // write to the log.
    auto ok = [&](long r, const char* what) { EXPECT_EQ(r, 0) << what << ": " << FromGb(Text(out)); };
    /* The i functions close the reader they open; the Ssse ones work on the caller's. */
    auto open = [&] { reader.Fn<long(const char*, const char*, const char*)>("OpenDevice")("AUTO", "", ""); };
    ok(reader.Fn<BasFn>("iReadCardBas")(1, out.data()), "iReadCardBas");
    open();
    ok(reader.Fn<SsseReadFn>("SsseReadCard")(1, out.data(), error.data()), "SsseReadCard");
    ok(reader.Fn<ReadFn>("iReadCard")(1, 1, info.c_str(), "SSSEEF06|08|09|$DF04EF08|$", out.data()), "iReadCard");
    ok(reader.Fn<WriteFn>("iWriteCard")(1, info.c_str(), "SSSEEF06|09|$", ("SSSEEF06|" + s.name + "|$").c_str(), out.data()),
       "iWriteCard");
    ok(reader.Fn<BasFn>("iVerifyPIN")(1, out.data()), "iVerifyPIN");
    // The PIN pad has only 975318 to give, for the old PIN as for the new one, so the calls below
    // can go on using it.
    ok(reader.Fn<BasFn>("iChangePIN")(1, out.data()), "iChangePIN");
    ok(reader.Fn<CardFn>("iReloadPIN")(1, info.c_str(), out.data()), "iReloadPIN");
    open();
    ok(reader.Fn<PinFn>("SsseVerifyPin")(1, "975318", out.data()), "SsseVerifyPin");
    ok(reader.Fn<ReloadFn>("SsseReloadPIN")(1, info.c_str(), "975318", out.data()), "SsseReloadPIN");
    ok(reader.Fn<PayFn>("iDoDebit")(1, info.c_str(), "1.00|0.50|20240102030405|", out.data()), "iDoDebit");
    open();
    ok(reader.Fn<HsmFn>("SsseReadCardExHSMDW")(1, "SSSEEF06|08|09|$", out.data()), "SsseReadCardExHSMDW");
    ok(reader.Fn<CardFn>("iReloadPIN_HSM_Step1")(1, info.c_str(), out.data()), "iReloadPIN_HSM_Step1");
    // Copied out now, because step 2 writes its answer into the same buffer.
    const std::string h = Text(out);
    std::vector<std::string> f;
    for (size_t at = 0, bar; (bar = h.find('|', at)) != std::string::npos; at = bar + 1) f.push_back(h.substr(at, bar - at));
    ASSERT_EQ(f.size(), 4u);
    const std::string key = reader.Hsm("02|" + s.region + "|" + SsReader::History() + "|" + f[0] + "|0090|" + f[2] + "|" + f[3] + "|");
    ok(reader.Fn<Step2PinFn>("SsseReloadPIN_HSM_Step2")("975318", (key + "|").c_str(), out.data()), "HSM step 2");
    EXPECT_NE(Text(out).find("975318"), std::string::npos) << "the hand-out carries the PIN for the module";
    const std::string log = reader.Log();
    // An empty log would pass each search below.
    ASSERT_GT(log.size(), 10000u) << "the flows were logged";
    // The plain digits also find a packed PIN: the bytes 97 53 18 print in hex as 975318. The PIN
    // as text prints as 393735333138, which is why the hex form of each value is searched as well.
    for (const std::string& secret : {std::string("975318"), HexOf("975318"), s.ssn, HexOf(s.ssn), s.cardNumber,
                                      HexOf(s.cardNumber), s.name, Hex(emu::Bytes(s.name.begin(), s.name.end()))})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(SsLog, StepLinesAreGb18030) {
    emu::SsSetup s;
    s.place = emu::SsPlace::Contact;
    // The step line about external authentication names a 3.0 card, so the setup has to be of that
    // version.
    s.version = "3.00";
    SsReader reader(s, {"123456"}, true);
    std::vector<char> out(kOut, 0), error(1024, 0);
    EXPECT_EQ(reader.Fn<BasFn>("iReadCardBas")(1, out.data()), 0);
    reader.Fn<long(const char*, const char*, const char*)>("OpenDevice")("AUTO", "", "");
    EXPECT_EQ(reader.Fn<SsseReadFn>("SsseReadCard")(1, out.data(), error.data()), 0);
    const std::string log = reader.Log();
    for (const char* step : {"----读基本信息----", "----社保卡上电----", "----3.0版本的卡，进行RKSSSE外部认证----",
                             "----开始拼装返回数据----"}) {
        EXPECT_NE(log.find(G(step)), std::string::npos) << step;
        // The same step must not appear in the source's own encoding, which would mean that a line
        // was written unconverted.
        EXPECT_EQ(log.find(step), std::string::npos) << step << " in UTF-8";
    }
    // This line is pure ASCII and has the same bytes in both encodings, so it needs no conversion.
    EXPECT_NE(log.find("===========[SsseReadCard(iType = 1, SSCardInfo, ErrorInfo)]==========="), std::string::npos);
}

}  // namespace
