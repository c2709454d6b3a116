/* Extended reads on the reader the caller opened: SsseReadCardEx with the
 * PSAM, and SsseReadCardExHSMDW whose external authentications the HSM
 * layer computes from the emulator's keys. */
#include <gtest/gtest.h>

#include "SsSupport.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;

typedef long ExFn(int, int, const char*, char*);
typedef long HsmFn(int, const char*, char*);

emu::Bytes Tlv(uint8_t tag, const std::string& value) {
    emu::Bytes r = {tag, uint8_t(value.size())};
    r.insert(r.end(), value.begin(), value.end());
    return r;
}

emu::SsSetup Card() {
    emu::SsSetup s;
    s.place = emu::SsPlace::Contact;
    s.records["DF01EF05"] = {Tlv(0x20, "A/"), Tlv(0x2A, "\x12")};
    s.records["DF04EF08"] = {emu::sskeys::FromHex("000232330100000001202401020304050000000000000064000000" "0A")};
    return s;
}

struct Call {
    long result;
    std::string out;
};

Call Hsm(SsReader& r, const std::string& request) {
    std::vector<char> out(kOut, 0);
    const long result = r.Fn<HsmFn>("SsseReadCardExHSMDW")(1, request.c_str(), out.data());
    return {result, Text(out)};
}

size_t Count(const std::vector<std::string>& apdus, const std::string& prefix) {
    return size_t(std::count_if(apdus.begin(), apdus.end(), [&](const std::string& a) { return a.rfind(prefix, 0) == 0; }));
}

TEST(SsHsmRead, FilesAuthenticatedByTheModule) {
    SsReader reader(Card(), {"123456"}, true);
    const Call two = Hsm(reader, "SSSEEF07|00|$DF01EF05|20|2A|$");
    EXPECT_EQ(two.result, 0);
    EXPECT_EQ(two.out, "SSSEEF07|" + std::string(1536, '0') + "|$DF01EF05|A||12|$") << "a \"/\" in a value becomes \"|\"";
    EXPECT_EQ(Count(reader.Commands("card"), "0082000A10"), 1u);
    EXPECT_EQ(Count(reader.Commands("card"), "0082008810"), 1u);
    EXPECT_EQ(Count(reader.Commands("psam"), ""), 0u) << "the PSAM computes nothing";
    reader.Mark();
    const Call free = Hsm(reader, "SSSEEF05|07|$");
    EXPECT_EQ(free.out, "SSSEEF05|A00000001|$");
    EXPECT_EQ(Count(reader.Commands("card"), "0084"), 0u) << "condition 0: no challenge, no HSM request";
    reader.Mark();
    const Call pin = Hsm(reader, "DF04EF08:1|$");
    EXPECT_EQ(pin.result, 0) << "condition 1: the PIN from the PIN pad";
    EXPECT_EQ(pin.out, "DF04EF08:1|0002^2^330100000001^20240102030405^0.00^1.00^0.10^|$");
    EXPECT_EQ(Count(reader.Commands("card"), "00200000"), 1u);
}

TEST(SsHsmRead, FailuresOfTheModule) {
    {
        SsReader reader(Card(), {"123456"}, true);
        reader.tree.Write("CardLibrary.ini", "PinPadPortType=COM/dev/ttyUSB1\nPinPadPortPara=115200\n");
        const Call c = Hsm(reader, "DF01EF05|20|$");
        EXPECT_EQ(c.result, -999);
        EXPECT_EQ(c.out, G("加密机调用失败"));
        EXPECT_FALSE(reader.emu().SsCardPowered()) << "powered off";
    }
    {
        FrontTree tree;
        tree.Remove("libTelvaneHsm.so");
        tree.Load();
        std::vector<char> out(kOut, 0);
        EXPECT_EQ(tree.Fn<HsmFn>("SsseReadCardExHSMDW")(1, "DF01EF05|20|$", out.data()), -14);
        EXPECT_EQ(Text(out), G("缺少TelvaneHsm依赖库或函数加载失败！"));
    }
    SsReader reader(Card(), {"123456"}, true);
    EXPECT_EQ(Hsm(reader, "DF01EF05|20|").result, -14);
    EXPECT_EQ(Hsm(reader, "DF01EF05|20|").out, G("（发给动态库的）命令参数错！"));
    EXPECT_EQ(Hsm(reader, "DF01EF05|FF|$").result, -25);
}

TEST(SsHsmRead, TheExtendedReadWithThePsam) {
    SsReader reader(Card(), {"123456"}, true);
    std::vector<char> out(kOut, 0);
    EXPECT_EQ(reader.Fn<ExFn>("SsseReadCardEx")(1, 2, "DF01EF05|20|$", out.data()), 0);
    EXPECT_EQ(Text(out), "DF01EF05|A||$");
    EXPECT_EQ(Count(reader.Commands("psam"), "BFDE672E"), 1u) << "the file's read key by the PSAM";
    reader.Mark();
    EXPECT_EQ(reader.Fn<ExFn>("SsseReadCardEx")(1, 3, "DF01EF05|20|$", out.data()), -14);
    EXPECT_TRUE(reader.Apdus().empty());
    emu::SsSetup noPsam = Card();
    noPsam.psam = false;
    SsReader bare(noPsam, {"123456"}, true);
    EXPECT_EQ(bare.Fn<ExFn>("SsseReadCardEx")(1, 2, "DF01EF05|20|$", out.data()), -2201);
    EXPECT_EQ(bare.Fn<ExFn>("SsseReadCardEx")(1, 1, "DF01EF05|20|$", out.data()), 0) << "by PIN";
}

}  // namespace
