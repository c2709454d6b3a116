/* The command layer's bytes on the wire, from the emulator's log of what the
 * social-security card and the PSAM received: every user-card and PSAM
 * command through its export, the key delivery's fall-back over the levels,
 * and the completion of 61xx and 6Cxx replies. */
#include <gtest/gtest.h>

#include <functional>

#include "Faults.h"
#include "SsSupport.h"

/* A host's own ParaSplit, exported from this program: the front library
 * must keep calling its own. */
int hostSplits = 0;
__attribute__((visibility("default"))) void ParaSplit(const char*, std::vector<std::string>&) { ++hostSplits; }

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;
using emu::sskeys::FromHex;
using emu::sskeys::Hex;

typedef unsigned char u8;
/* The PSAM key delivery's C++ name: the C name is the DES routines' key
 * derivation, built into the library too. */
const char kDeliverySessionKey[] = "_Z18DeliverySessionKeyhhPKhS0_S0_S0_PlPh";
const std::string kName = "7378312E73682EC9E7BBE1B1A3D5CF", kPsam2 = "7378322E73682EC9E7BBE1B1A3D5CF";

/* A reader with the card's identity read (environment 2, region flags set)
 * and both cards powered by hand. */
struct Wire {
    SsReader reader;
    explicit Wire(const emu::SsSetup& s) : reader(s, {"123456"}, true) {
        std::vector<char> out(kOut, 0);
        EXPECT_EQ(reader.Fn<BasFn>("iReadCardBas")(1, out.data()), 0);
        EXPECT_EQ(Fn<long()>("SSCardOpenDevice")(), 0);
        long n = 0;
        u8 atr[256];
        Fn<long(u8)>("SwitchToSlot")(0x11);
        EXPECT_EQ(Fn<long(long*, u8*)>("SSCardCardPowerOn")(&n, atr), 0);
        Fn<long(u8)>("SwitchToSlot")(0x01);
        EXPECT_EQ(Fn<long(long*, u8*)>("SSCardCardPowerOn")(&n, atr), 0);
        reader.Mark();
    }
    template <typename F>
    F* Fn(const char* name) {
        return reader.Fn<F>(name);
    }
};

emu::SsSetup Card() {
    emu::SsSetup s;
    s.place = emu::SsPlace::Contact;
    return s;
}

TEST(SsWire, EveryCommandByteForByte) {
    Wire w(Card());
    long rlen = 0;
    std::vector<u8> resp(1024);
    u8* r = resp.data();
    const emu::Bytes a = FromHex("1112131415161718"), b = FromHex("2122232425262728"), dt = FromHex("20240102030405"),
                     four = FromHex("A1A2A3A4"), term = FromHex("330100000001");
    const u8 f1[8] = {1, 2, 3, 4, 5, 6, 7, 8}, f2[8] = {'3', '3', '0', '1', '0', '0', 's', 'x'},
             f3[8] = {'3', '3', '0', '0', '0', '0', 's', 'h'}, iv[16] = {0}, data16[16] = {0x55};
    const u8 bytes[5] = {1, 2, 3, 4, 5};
    const struct {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> apdus;
    } cases[] = {
        {"SelectFile(1, 19)", [&] { w.Fn<long(u8, u8, long*, u8*)>("SelectFile")(1, 0x19, &rlen, r); },
         {"card:00A404000F" + kName, "card:00A4000002DF01", "card:00A4020002EF19"}},
        {"SelectFile(0, 5)", [&] { w.Fn<long(u8, u8, long*, u8*)>("SelectFile")(0, 5, &rlen, r); },
         {"card:00A404000F" + kName, "card:00A4020002EF05"}},
        {"ReadRecord(09, 30)", [&] { w.Fn<long(u8, u8, long*, u8*)>("ReadRecord")(9, 30, &rlen, r); }, {"card:00B2090020"}},
        {"ReadRecord(0): all records", [&] { w.Fn<long(u8, u8, long*, u8*)>("ReadRecord")(0, 9, &rlen, r); },
         {"card:00B2010500", "card:00B2010540"}},
        {"ReadNextRecord", [&] { w.Fn<long(u8, u8, long*, u8*)>("ReadNextRecord")(9, 30, &rlen, r); }, {"card:00B2090220"}},
        {"ReadRecordByNo", [&] { w.Fn<long(u8, u8, long*, u8*)>("ReadRecordByNo")(3, 0x36, &rlen, r); }, {"card:00B2030436"}},
        {"ReadBinary", [&] { w.Fn<long(u8, u8, u8, long*, u8*)>("ReadBinary")(1, 0x80, 0x80, &rlen, r); }, {"card:00B0018080"}},
        {"UpdateRecord", [&] { w.Fn<long(u8, u8, const u8*, long*, u8*)>("UpdateRecord")(0x20, 3, bytes, &rlen, r); },
         {"card:00DC2000052003010203"}},
        {"UpdateNextRecord", [&] { w.Fn<long(u8, u8, const u8*, long*, u8*)>("UpdateNextRecord")(0x20, 3, bytes, &rlen, r); },
         {"card:00DC2002052003010203"}},
        {"UpdateCycleRecord", [&] { w.Fn<long(u8, const u8*, long*, u8*)>("UpdateCycleRecord")(3, bytes, &rlen, r); },
         {"card:00DC000303010203"}},
        {"UpdateRecordByNo", [&] { w.Fn<long(u8, u8, const u8*, long*, u8*)>("UpdateRecordByNo")(2, 3, bytes, &rlen, r); },
         {"card:00DC020403010203"}},
        {"UpdateBinary", [&] { w.Fn<long(u8, u8, u8, const u8*, long*, u8*)>("UpdateBinary")(0, 0x80, 3, bytes, &rlen, r); },
         {"card:00D6008003010203"}},
        {"GetRandom", [&] { w.Fn<long(u8, long*, u8*)>("GetRandom")(8, &rlen, r); }, {"card:0084000008"}},
        {"GetResponse", [&] { w.Fn<long(u8, long*, u8*)>("GetResponse")(0x10, &rlen, r); }, {"card:00C0000010"}},
        {"InternalAuth: the second challenge first",
         [&] { w.Fn<long(const u8*, const u8*, long*, u8*)>("InternalAuth")(a.data(), b.data(), &rlen, r); },
         {"card:0088000010" + Hex(b) + Hex(a)}},
        {"ExternalAuth",
         [&] { w.Fn<long(u8, const u8*, const u8*, long*, u8*)>("ExternalAuth")(0x0A, a.data(), b.data(), &rlen, r); },
         {"card:0082000A10" + Hex(a) + Hex(b)}},
        {"VerifyPIN of 3 digits", [&] { w.Fn<long(const char*, long*, u8*)>("VerifyPIN")("123", &rlen, r); },
         {"card:00A404000F" + kName, "card:0020000002123F"}},
        {"ChangePIN", [&] { w.Fn<long(const char*, const char*, long*, u8*)>("ChangePIN")("123456", "654321", &rlen, r); },
         {"card:00A404000F" + kName, "card:805E010007123456FF654321"}},
        {"InitForLoad reads the terminal number first",
         [&] { w.Fn<long(u8, const u8*, long*, u8*)>("InitForLoad")(1, four.data(), &rlen, r); },
         {"psam:00A404000F" + kPsam2, "psam:00A40200020016", "psam:00B0000006", "card:B02800010B01A1A2A3A4330100000001"}},
        {"CreditForLoad", [&] { w.Fn<long(const u8*, const u8*, long*, u8*)>("CreditForLoad")(dt.data(), four.data(), &rlen, r); },
         {"card:B02A00000B20240102030405A1A2A3A404"}},
        {"InitForPurchase",
         [&] {
             w.Fn<long(u8, const u8*, const u8*, const u8*, const u8*, long*, u8*)>("InitForPurchase")(
                 1, four.data(), four.data(), four.data(), term.data(), &rlen, r);
         },
         {"card:B02801011301A1A2A3A4A1A2A3A4A1A2A3A4330100000001"}},
        {"DebitForPurchase",
         [&] {
             w.Fn<long(const u8*, const u8*, const u8*, long*, u8*)>("DebitForPurchase")(four.data(), dt.data(), four.data(),
                                                                                        &rlen, r);
         },
         {"card:B02C01000FA1A2A3A420240102030405A1A2A3A4"}},
        {"GetCIA", [&] { w.Fn<long(long*, u8*)>("GetCIA")(&rlen, r); }, {"card:B026000104"}},
        {"GetSPIP", [&] { w.Fn<long(long*, u8*)>("GetSPIP")(&rlen, r); }, {"card:B026000206"}},
        {"GetSPFP", [&] { w.Fn<long(long*, u8*)>("GetSPFP")(&rlen, r); }, {"card:B026000306"}},
        {"SelectPsamFile(1, 19)",
         [&] {
             w.Fn<long(u8)>("SwitchToSlot")(0x11);
             w.Fn<long(u8, u8, long*, u8*)>("SelectPsamFile")(1, 0x19, &rlen, r);
             w.Fn<long(u8)>("SwitchToSlot")(0x01);
         },
         {"psam:00A404000F" + kPsam2, "psam:00A4000002DF01", "psam:00A40200020019"}},
        {"PsamInitializeEnvironment",
         [&] {
             w.Fn<long(u8)>("SwitchToSlot")(0x11);
             w.Fn<long(u8, long*, u8*)>("PsamInitializeEnvironment")(2, &rlen, r);
             w.Fn<long(u8)>("SwitchToSlot")(0x01);
         },
         {"psam:BFEC00000102"}},
        {"CipherData",
         [&] {
             w.Fn<long(u8)>("SwitchToSlot")(0x11);
             w.Fn<long(u8, const u8*, long*, u8*)>("CipherData")(16, data16, &rlen, r);
             w.Fn<long(u8)>("SwitchToSlot")(0x01);
         },
         {"psam:80FA000010" + Hex(emu::Bytes(data16, data16 + 16))}},
        {"MacCipherData: the initial value first",
         [&] {
             w.Fn<long(u8)>("SwitchToSlot")(0x11);
             w.Fn<long(long, const u8*, u8, const u8*, long*, u8*)>("MacCipherData")(16, iv, 16, data16, &rlen, r);
             w.Fn<long(u8)>("SwitchToSlot")(0x01);
         },
         {"psam:80FA050020" + std::string(32, '0') + Hex(emu::Bytes(data16, data16 + 16))}},
        {"the PSAM key delivery under its C++ name",
         [&] {
             w.Fn<long(u8)>("SwitchToSlot")(0x11);
             w.Fn<long(u8, u8, const u8*, const u8*, const u8*, const u8*, long*, u8*)>(kDeliverySessionKey)(
                 0x67, 0x08, f1, f2, f3, data16, &rlen, r);
             w.Fn<long(u8)>("SwitchToSlot")(0x01);
         },
         {"psam:BFDE670828" + Hex(emu::Bytes(f1, f1 + 8)) + Hex(emu::Bytes(f2, f2 + 8)) + Hex(emu::Bytes(f3, f3 + 8)) +
          Hex(emu::Bytes(data16, data16 + 16))}},
        {"GetPsamInfo0015", [&] { char t[5][32]; w.Fn<long(char*, char*, char*, char*, char*)>("GetPsamInfo0015")(t[0], t[1], t[2], t[3], t[4]); },
         {"psam:00A404000F" + kPsam2, "psam:00A40200020015", "psam:00B000000F"}},
        {"GetPsamInfo0019", [&] { u8 o[8]; w.Fn<long(u8*)>("GetPsamInfo0019")(o); },
         {"psam:00A404000F" + kPsam2, "psam:00A4000002DF01", "psam:00A40200020019", "psam:00B0000004"}},
        {"CreditSamForPurchase", [&] { w.Fn<long(const u8*, long*, u8*)>("CreditSamForPurchase")(four.data(), &rlen, r); },
         {"psam:8072000004A1A2A3A4"}},
        {"GetMac over 5 bytes: one 16-byte block behind the initial value",
         [&] {
             w.Fn<long(long, const u8*, const u8*, const u8*, const u8*, u8, u8, long, const u8*, u8, const u8*, long*,
                       u8*)>("GetMac")(0, a.data(), f1, f2, f3, 0x67, 0x09, 16, iv, 5, bytes, &rlen, r);
         },
         {"psam:00A404000F" + kPsam2, "psam:00A4000002DF01",
          "psam:BFDE670928" + Hex(emu::Bytes(f1, f1 + 8)) + Hex(emu::Bytes(f2, f2 + 8)) + Hex(emu::Bytes(f3, f3 + 8)) +
              Hex(a) + std::string(16, '0'),
          "psam:80FA050020" + std::string(32, '0') + "01020304058000000000000000000000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.reader.Mark();
        c.call();
        EXPECT_EQ(w.reader.Apdus(), c.apdus);
    }
}

TEST(SsWire, ThePsamPurchaseSendsTheFactorsOfItsLevel) {
    /* A city PSAM: the probe of the purchase key (48 4A) falls to level 2,
     * so the 52-byte input goes with Lc 24, its first 36 bytes. */
    emu::SsSetup s = Card();
    s.psamLevels = {2};
    Wire w(s);
    std::vector<u8> input(52), resp(1024);
    for (size_t i = 0; i < input.size(); ++i) input[i] = u8(i);
    long rlen = 0;
    w.Fn<long(u8, const u8*, long*, u8*)>("InitSamForPurchase")(0x34, input.data(), &rlen, resp.data());
    const std::vector<std::string> psam = w.reader.Commands("psam");
    ASSERT_GE(psam.size(), 2u);
    EXPECT_EQ(psam[psam.size() - 3].substr(0, 10), "BFDE484A20") << "the probe at level 4";
    EXPECT_EQ(psam[psam.size() - 2].substr(0, 10), "BFDE284A18") << "then level 2";
    EXPECT_EQ(psam.back(), "8070010024" + Hex(emu::Bytes(input.begin(), input.begin() + 36)));
    EXPECT_EQ(w.Fn<long(u8, const u8*, long*, u8*)>("InitSamForPurchase")(0x30, input.data(), &rlen, resp.data()), -1);
    EXPECT_EQ(Hex(emu::Bytes(resp.begin(), resp.begin() + rlen)), "6F00") << "another length is refused unsent";
}

TEST(SsWire, TheKeyDeliveryFallsBackOverTheLevels) {
    /* The internal authentication's key (67 08) from a PSAM that holds only
     * some levels: 6A 88 leads one level down, where the card's province
     * (two factors) or city (one) must be the PSAM's (330100). */
    const struct {
        std::set<int> levels;
        std::string region;
        std::vector<std::string> deliveries;
        long result;
        std::string terminal = "330100000001";
    } cases[] = {
        {{6}, "330100", {"BFDE670828"}, 0},
        {{4}, "330100", {"BFDE670828", "BFDE470820"}, 0},
        {{2}, "330100", {"BFDE670828", "BFDE470820", "BFDE270818"}, 0},
        {{4}, "440100", {"BFDE670828"}, -21},
        {{2}, "331100", {"BFDE670828", "BFDE470820"}, -21},
        /* The same city is the first four digits, the same province the
         * first two, of the card's region and the PSAM's terminal. */
        {{2}, "370100", {"BFDE670828", "BFDE470820"}, -21, "370200000009"},
        /* the same city by four digits; the PSAM's city key, of its own six,
         * does not fit the card */
        {{2}, "370100", {"BFDE670828", "BFDE470820", "BFDE270818"}, -21, "370110000009"},
        {{4}, "370100", {"BFDE670828"}, -21, "380100000009"},
        {{4}, "370100", {"BFDE670828", "BFDE470820"}, 0, "371100000009"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.region + " " + c.terminal + " " + std::to_string(*c.levels.begin()));
        emu::SsSetup s = Card();
        s.psamLevels = c.levels;
        s.region = c.region;
        s.terminal = c.terminal;
        SsReader reader(s);
        std::vector<char> out(kOut, 0);
        EXPECT_EQ(reader.Fn<BasFn>("iReadCardBas")(1, out.data()), c.result);
        std::vector<std::string> deliveries;
        for (const std::string& p : reader.Commands("psam"))
            if (p.rfind("BFDE", 0) == 0 && p.substr(6, 2) == "08") deliveries.push_back(p.substr(0, 10));
        EXPECT_EQ(deliveries, c.deliveries);
    }
}

/* The splitter under its C++ name; the library's own calls (the card text
 * of every iReadCard in this program) never reach the host's ParaSplit. */
TEST(SsWire, TheSplitterUnderItsCppName) {
    Wire w(Card());
    typedef void SplitFn(const char*, std::vector<std::string>&);
    SplitFn* split = w.Fn<SplitFn>("_Z9ParaSplitPKcRSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS7_EE");
    ASSERT_NE(split, nullptr);
    EXPECT_NE(reinterpret_cast<void*>(split), reinterpret_cast<void*>(&ParaSplit));
    std::vector<std::string> parts;
    split("a||b|\x81\x7C|", parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "", "b", "\x81\x7C"}));
    EXPECT_EQ(hostSplits, 0);
}

TEST(SsWire, RepliesAreCompleted) {
    typedef long ApduFn(long, const u8*, long*, u8*);
    const std::string select = "00A404000F" + kName;
    const emu::Bytes command = FromHex(select);
    std::vector<u8> resp(1024);
    long rlen = 0;
    {
        emu::SsSetup chained = Card();
        chained.chainPart = 12;
        Wire w(chained);
        ASSERT_EQ(w.Fn<ApduFn>("APDU")(long(command.size()), command.data(), &rlen, resp.data()), 0);
        EXPECT_EQ(w.reader.Commands("card"), (std::vector<std::string>{select, "00C000000C", "00C000000C", "00C0000007"}))
            << "the 31-byte FCI in three parts";
        EXPECT_EQ(rlen, 31 + 2);
        EXPECT_EQ(Hex(emu::Bytes(resp.begin() + 28, resp.begin() + 33)), "8601029000") << "each part over the status before";
        // A GET RESPONSE that the reader fails leaves the 61xx reply gathered so far.
        w.reader.emu().AddFault(emu::ParseFault("status:FE@cmd=1203#2"));  // the first GET RESPONSE from now
        w.reader.Mark();
        ASSERT_EQ(w.Fn<ApduFn>("APDU")(long(command.size()), command.data(), &rlen, resp.data()), 0);
        EXPECT_EQ(rlen, 2);
        EXPECT_EQ(Hex(emu::Bytes(resp.begin(), resp.begin() + 2)), "610C");
    }
    {
        emu::SsSetup wrongLe = Card();
        wrongLe.wrongLe = true;
        Wire w(wrongLe);
        typedef long SelectFn(u8, u8, long*, u8*);
        w.Fn<SelectFn>("SelectFile")(1, 0x16, &rlen, resp.data());
        w.reader.Mark();
        const emu::Bytes read = FromHex("00B0000000");
        ASSERT_EQ(w.Fn<ApduFn>("APDU")(5, read.data(), &rlen, resp.data()), 0);
        EXPECT_EQ(w.reader.Commands("card"), (std::vector<std::string>{"00B0000000", "00B0000080"}));
        EXPECT_EQ(rlen, 130) << "the repeated command's reply only";
    }
}

}  // namespace
