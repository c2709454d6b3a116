/* The holder's basic data read in one go (SsseReadCard, SsseReadCard2,
 * SsseGetCardInfo) from the emulated social-security card on the reader the
 * caller opened, over one table of card set-ups. */
#include <gtest/gtest.h>

#include "SsSupport.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;

std::string Record(const emu::SsSetup& s, bool withEf06 = true) {
    const std::string code = emu::sskeys::Hex(emu::SsIdentificationCode(s));
    std::string r = code + ":1:" + s.version + ":123456789012FFFFFFFFFFFF:" + s.issue + ":" + s.expiry + ":" + s.cardNumber + ":";
    if (withEf06)
        r += s.ssn + ":" + s.name + ":" + s.nameMore + ":" + s.gender + ":" + emu::sskeys::Hex({s.nation}) + ":100FFF:1234FFFF";
    else
        r += "::::::";
    return r;
}

TEST(SsCardInfo, ReadsTheRecordOverTheSetups) {
    emu::SsSetup v2;
    v2.place = emu::SsPlace::Contact;
    emu::SsSetup rf = v2;
    rf.place = emu::SsPlace::Contactless;
    emu::SsSetup v1 = v2;
    v1.version = "1.00";
    emu::SsSetup v3 = v2;
    v3.version = "3.00";
    v3.environment = 3;
    emu::SsSetup v3NoPsam = v3;
    v3NoPsam.psam = false;
    emu::SsSetup chained = v2;
    chained.chainPart = 7;
    emu::SsSetup more = v2;
    more.nameMore = "\xB6\xFE";  // 二
    emu::SsSetup refused = v2;
    refused.refusedFiles = {"SSSEEF06"};
    // An identification code of 8 bytes sets the card up but yields no
    // dispersion factors for the PSAM.
    emu::SsSetup v3ShortCode = v3;
    v3ShortCode.idCodeLength = 8;
    const struct {
        const char* what;
        emu::SsSetup setup;
        int iType;
        long result, result2;
        std::string record, record2, error;
    } cases[] = {
        {"version 2, contact", v2, 1, 0, 0, Record(v2), Record(v2), ""},
        {"contactless after the empty contact slot", rf, 3, 0, 0, Record(rf), Record(rf), ""},
        {"version 1", v1, 1, 0, 0, Record(v1), Record(v1), ""},
        {"version 3 authenticates with the PSAM", v3, 1, 0, 0, Record(v3), Record(v3), ""},
        {"version 3 without PSAM", v3NoPsam, 1, -2201, 0, "", Record(v3NoPsam, false), G("无PSAM卡")},
        {"answers in parts of 7 bytes", chained, 1, 0, 0, Record(chained), Record(chained), ""},
        {"name continued", more, 1, 0, 0, Record(more), Record(more), ""},
        {"EF06 not selectable", refused, 1, -27266, -27266, "", "", G("未找到文件、文件标识相重、SFI不正确")},
        {"version 3 without dispersion factors", v3ShortCode, 1, -27266, -27266, "", "", G("未找到文件、文件标识相重、SFI不正确")},
        {"no card in the field", v2, 2, -2, -2, "", "", G("无卡")},
        {"card type 5", v2, 5, -14, -14, "", "", G("（发给动态库的）命令参数错")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SsReader reader(c.setup, {"123456"}, true);
        for (int second = 0; second < 2; ++second) {
            std::vector<char> info(10240, 0), error(1024, 0);
            const long r = reader.Fn<SsseReadFn>(second ? "SsseReadCard2" : "SsseReadCard")(c.iType, info.data(), error.data());
            EXPECT_EQ(r, second ? c.result2 : c.result);
            EXPECT_EQ(Text(info), second ? c.record2 : c.record);
            EXPECT_EQ(Text(error), (second ? c.result2 : c.result) == 0 ? "" : c.error);
            EXPECT_FALSE(reader.emu().SsCardPowered() || reader.emu().SsPsamPowered()) << "both cards off";
        }
    }
}

}  // namespace

namespace {

TEST(SsCardInfo, ItemsOfTheLastReadByTheirTags) {
    emu::SsSetup s;
    s.place = emu::SsPlace::Contact;
    SsReader reader(s, {"123456"}, true);
    std::vector<char> info(10240, 0), error(1024, 0), item(kOut, 0);
    EXPECT_EQ(reader.Fn<GetInfoFn>("SsseGetCardInfo")("09", item.data()), -2) << "before any read";
    ASSERT_EQ(reader.Fn<SsseReadFn>("SsseReadCard")(1, info.data(), error.data()), 0);
    EXPECT_EQ(reader.Fn<GetInfoFn>("SsseGetCardInfo")("09", item.data()), 0);
    EXPECT_EQ(Text(item), s.name);
    EXPECT_EQ(reader.Fn<GetInfoFn>("SsseGetCardInfo")("LSZJ", item.data()), -2) << "only SsseReadCard2 keeps it";
    ASSERT_EQ(reader.Fn<SsseReadFn>("SsseReadCard2")(1, nullptr, error.data()), 0) << "a record need not be asked for";
    EXPECT_EQ(reader.Fn<GetInfoFn>("SsseGetCardInfo")("LSZJ", item.data()), 0);
    EXPECT_EQ(Text(item), emu::sskeys::Hex(emu::SsHistory()));
    // A read that fails half-way keeps what it gathered.
    emu::SsSetup noEf06 = s;
    noEf06.refusedFiles = {"SSSEEF06"};
    SsReader half(noEf06, {"123456"}, true);
    EXPECT_EQ(half.Fn<SsseReadFn>("SsseReadCard")(1, info.data(), error.data()), -27266);
    EXPECT_EQ(half.Fn<GetInfoFn>("SsseGetCardInfo")("07", item.data()), 0);
    EXPECT_EQ(Text(item), s.cardNumber);
    EXPECT_EQ(half.Fn<GetInfoFn>("SsseGetCardInfo")("4E", item.data()), 0);
    EXPECT_EQ(Text(item), "");
    EXPECT_EQ(half.Fn<GetInfoFn>("SsseGetCardInfo")("09", item.data()), -2);
}

}  // namespace
