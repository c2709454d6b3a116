/* The framed protocol library's mobile-ID group and ID-card APDUs, driven
 * through the front library's forwarders against the emulated terminal. */
#include <gtest/gtest.h>

#include <cstring>

#include "CardData.h"
#include "FrontTree.h"
#include "MobileId.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;

struct MobileId : testing::Test {
    FrontTree tree;
    std::unique_ptr<PtyTerminal> terminal;
    void SetUp() override {
        emu::TerminalOptions o;
        o.cards.photo = PortraitMessage();
        terminal = std::make_unique<PtyTerminal>(o);
        tree.Load();
        ASSERT_GT(tree.Fn<long(const char*, const char*, const char*)>("OpenDevice")("COM/dev/ttyUSB0", "115200", ""), 0);
        terminal->Mark();
    }
    /* The data of the last request, in hex. */
    std::string LastData() const {
        const std::string r = terminal->Requests().back();
        return r.substr(24, r.size() - 28);
    }
};

const Bytes kRandom = FromHex("00112233445566778899AABBCCDDEEFF");

TEST_F(MobileId, SecurityModuleCertificatesStateAndAuthentication) {
    unsigned char cert[1024];
    long certLen = 0;
    EXPECT_EQ(tree.Fn<long(unsigned char*, long*)>("MIdSamGetCert")(cert, &certLen), 0);
    EXPECT_EQ(Bytes(cert, cert + certLen), emu::MIdCertificate());

    const Bytes enable = FromHex("A1A2A3");
    EXPECT_EQ(tree.Fn<long(long, const unsigned char*)>("MIdSamEnable")(3, enable.data()), 0);
    EXPECT_EQ(LastData(), "A1A2A3");
    EXPECT_EQ(tree.Fn<long(long, const unsigned char*)>("MIdSamDisable")(3, enable.data()), 0);

    unsigned char state = 0, second[256], encrypt[256], sign[256];
    long remain = 0, secondLen = 0, encryptLen = 0, signLen = 0;
    char enableTime[32] = {0}, disableTime[32] = {0};
    EXPECT_EQ(tree.Fn<long(unsigned char*, long*, char*, char*, unsigned char*, long*, unsigned char*, long*,
                           unsigned char*, long*)>("MIdSamGetEnableState")(&state, &remain, enableTime, disableTime,
                                                                           second, &secondLen, encrypt, &encryptLen,
                                                                           sign, &signLen),
              0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(remain, long(emu::kMIdRemainNum));
    EXPECT_STREQ(enableTime, emu::kMIdEnableTime);
    EXPECT_STREQ(disableTime, emu::kMIdDisableTime);
    EXPECT_EQ(Bytes(second, second + secondLen), emu::MIdSecondCert());
    EXPECT_EQ(Bytes(encrypt, encrypt + encryptLen), emu::MIdEncryptCert());
    EXPECT_EQ(Bytes(sign, sign + signLen), emu::MIdSignCert());

    unsigned char request[56];
    EXPECT_EQ(tree.Fn<long(unsigned char*)>("MIdSamAuthRequest")(request), 0);
    EXPECT_EQ(Bytes(request, request + 56), emu::MIdAuthRequest());
    const Bytes confirm(89, 0x3C);
    EXPECT_EQ(tree.Fn<long(const unsigned char*)>("MIdSamAuthConfirm")(confirm.data()), 0);
    EXPECT_EQ(LastData(), ToHex(confirm));
    EXPECT_EQ(terminal->Commands(),
              (std::vector<std::string>{"2B03", "2B04", "2B05", "2B06", "2B07", "2B08"}));
}

TEST_F(MobileId, CheckDataOfAReadWithAndWithoutPhotoAndFingerprint) {
    unsigned char remain = 0, term[32], shortCode[16], check[256], sign[64], hash[32], ph[4096], fp[4096];
    char samId[32] = {0};
    long checkLen = 0, phLen = 0, fpLen = 0;
    EXPECT_EQ(tree.Fn<long(const unsigned char*, unsigned char*, char*, unsigned char*, unsigned char*, unsigned char*,
                           long*, unsigned char*)>("MIdReadChkData")(kRandom.data(), &remain, samId, term, shortCode,
                                                                     check, &checkLen, sign),
              0);
    EXPECT_EQ(LastData(), ToHex(kRandom));
    EXPECT_EQ(remain, emu::kMIdRemainAuthNum);
    EXPECT_STREQ(samId, emu::kMIdSamId22);
    EXPECT_EQ(Bytes(term, term + 32), emu::MIdBeginAndValidTerm());
    EXPECT_EQ(Bytes(shortCode, shortCode + 16), emu::MIdShortCode());
    EXPECT_EQ(Bytes(check, check + checkLen), emu::MIdCheckData(kRandom));
    EXPECT_EQ(Bytes(sign, sign + 64), emu::MIdSign());

    EXPECT_EQ(tree.Fn<long(const unsigned char*, unsigned char*, char*, unsigned char*, unsigned char*, unsigned char*,
                           long*, unsigned char*, unsigned char*, unsigned char*, long*, unsigned char*, long*)>(
                  "MIdReadChkDataPF")(kRandom.data(), &remain, samId, term, shortCode, check, &checkLen, hash, sign, ph,
                                      &phLen, fp, &fpLen),
              0);
    EXPECT_EQ(Bytes(hash, hash + 32), emu::MIdHash());
    EXPECT_EQ(Bytes(ph, ph + phLen), PortraitMessage());
    EXPECT_EQ(Bytes(fp, fp + fpLen), emu::IdFingerprint());
}

TEST_F(MobileId, ShortAndLongCodesAndProperties) {
    typedef long CodesFn(const unsigned char*, int, const unsigned char*, int, const unsigned char*, unsigned char*,
                         char*, unsigned char*, unsigned char*, long*, unsigned char*, long*, unsigned char*);
    const Bytes shortCodes = [] {
        Bytes b = emu::MIdShortCode();
        b.insert(b.end(), 16, 0x00);
        return b;
    }();
    const Bytes longCode = emu::MIdLongCode();
    unsigned char remain = 0, term[32], match[256], check[256], sign[64];
    char samId[32] = {0};
    long matchLen = 0, checkLen = 0;
    EXPECT_EQ(tree.Fn<CodesFn>("MIdCheckShortLongCode")(kRandom.data(), 0x102, shortCodes.data(), 1, longCode.data(),
                                                        &remain, samId, term, match, &matchLen, check, &checkLen,
                                                        sign),
              0);
    EXPECT_EQ(LastData(), ToHex(kRandom) + "0201" + ToHex(shortCodes) + ToHex(longCode))
        << "the code counts reach the library as bytes";
    EXPECT_EQ(Bytes(match, match + matchLen), FromHex("010001"));
    EXPECT_EQ(Bytes(check, check + checkLen), emu::MIdCheckData(kRandom));
    // Too many codes: refused before anything is sent.
    const size_t sent = terminal->Requests().size();
    const Bytes many(151 * 16, 0);
    EXPECT_EQ(tree.Fn<CodesFn>("MIdCheckShortLongCode")(kRandom.data(), 151, many.data(), 0, longCode.data(), &remain,
                                                        samId, term, match, &matchLen, check, &checkLen, sign),
              -2);
    EXPECT_EQ(terminal->Requests().size(), sent);

    unsigned char result = 0;
    const Bytes value = FromHex("313233");
    EXPECT_EQ(tree.Fn<long(const unsigned char*, int, int, const unsigned char*, unsigned char*, char*, unsigned char*,
                           unsigned char*, long*, unsigned char*)>("MIdCheckProperty")(kRandom.data(), 7, 3,
                                                                                       value.data(), &remain, samId,
                                                                                       &result, check, &checkLen, sign),
              0);
    EXPECT_EQ(LastData(), ToHex(kRandom) + "07" + "313233");
    EXPECT_EQ(result, emu::kMIdPropertyMatches);
    EXPECT_EQ(Bytes(sign, sign + 64), emu::MIdSign());
}

TEST_F(MobileId, AnApduToTheIdCard) {
    ASSERT_EQ(tree.Fn<long()>("IdFindCard")(), 0);
    const Bytes challenge = FromHex("0084000004");
    unsigned char answer[64];
    long length = 0;
    EXPECT_EQ(tree.Fn<long(long, const unsigned char*, unsigned char*, long*)>("IdApdu")(5, challenge.data(), answer,
                                                                                        &length),
              0);
    EXPECT_EQ(ToHex(answer, size_t(length)), "112233449000");
    EXPECT_EQ(terminal->Commands().back(), "1307");
    EXPECT_EQ(LastData(), "0084000004");
}

}  // namespace
