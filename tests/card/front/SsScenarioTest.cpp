/* One table of card set-ups (version, region, tag 86, PSAM absent, a file
 * that cannot be selected, contact or contactless, a refused item) driving
 * the interface's main calls, each ending with the cards off and the reader
 * closed. */
#include <gtest/gtest.h>

#include <functional>

#include "SsSupport.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;

TEST(SsScenarios, TheMainCallsOverOneTable) {
    auto card = [](auto change) {
        emu::SsSetup s;
        s.place = emu::SsPlace::Contact;
        s.records["DF01EF05"] = {{0x20, 0x02, 'A', 'B'}};
        change(s);
        return s;
    };
    const struct {
        const char* what;
        emu::SsSetup setup;
        int iType;
        long basic, ssse, freeFile, keyFile, verify, debit;
    } cases[] = {
        {"version 2", card([](emu::SsSetup&) {}), 1, 0, 0, 0, 0, 0, 0},
        {"version 3 in the field", card([](emu::SsSetup& s) {
             s.place = emu::SsPlace::Contactless;
             s.version = "3.00";
             s.environment = 3;
         }), 3, 0, 0, 0, 0, 0, 0},
        {"version 1 of region 37", card([](emu::SsSetup& s) {
             s.version = "1.00";
             s.environment = 1;
             s.region = "370100";
             s.terminal = "370100000009";
         }), 1, 0, 0, 0, 0, 0, 0},
        {"no tag 86, region 11", card([](emu::SsSetup& s) {
             s.fci86 = false;
             s.region = "110100";
             s.terminal = "110100000001";
         }), 1, 0, 0, 0, 0, 0, 0},
        {"no PSAM", card([](emu::SsSetup& s) { s.psam = false; }), 1, -2201, 0, 0, -2201, 0, -2201},
        {"EF06 cannot be selected", card([](emu::SsSetup& s) { s.refusedFiles = {"SSSEEF06"}; }), 1, -27266, -27266, 0, 0, 0, 0},
        {"the card number refused", card([](emu::SsSetup& s) { s.refusedTags = {0x07}; }), 1, -27267, -27267, -27267, -27267, 0,
         -27267},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SsReader reader(c.setup, {"123456"}, true);
        const std::string info = CardInfoOf(c.setup);
        std::vector<char> out(kOut, 0), error(1024, 0);
        EXPECT_EQ(reader.Fn<SsseReadFn>("SsseReadCard")(c.iType, out.data(), error.data()), c.ssse);
        EXPECT_FALSE(reader.emu().SsCardPowered() || reader.emu().SsPsamPowered());
        const struct {
            const char* call;
            long expected;
            std::function<long()> run;
        } calls[] = {
            {"iReadCardBas", c.basic, [&] { return reader.Fn<BasFn>("iReadCardBas")(c.iType, out.data()); }},
            {"iReadCard free", c.freeFile,
             [&] { return reader.Fn<ReadFn>("iReadCard")(c.iType, 1, info.c_str(), "SSSEEF05|01|03|$", out.data()); }},
            {"iReadCard by key", c.keyFile,
             [&] { return reader.Fn<ReadFn>("iReadCard")(c.iType, 2, info.c_str(), "DF01EF05|20|$", out.data()); }},
            {"iVerifyPIN", c.verify, [&] { return reader.Fn<BasFn>("iVerifyPIN")(c.iType, out.data()); }},
            {"iDoDebit", c.debit,
             [&] { return reader.Fn<PayFn>("iDoDebit")(c.iType, info.c_str(), "0.10|0.00|20240102030405|", out.data()); }},
        };
        for (const auto& call : calls) {
            SCOPED_TRACE(call.call);
            std::fill(out.begin(), out.end(), 0);
            EXPECT_EQ(call.run(), call.expected) << FromGb(Text(out));
            EXPECT_TRUE(reader.Released());
        }
    }
}

}  // namespace
