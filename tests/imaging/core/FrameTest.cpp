#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "ImvaDebug.h"
#include "ImvaFrame.h"
#include "TempDir.h"

namespace {

NIDATA Image(uint8_t bits, uint16_t x, uint16_t y, uint32_t pixel, uint32_t line, uint32_t bpl) {
    NIDATA ni{};
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.x = x;
    ni.InImage.y = y;
    ni.InImage.Pixel = pixel;
    ni.InImage.Line = line;
    ni.InImage.BytesPerLine = bpl;
    return ni;
}

}  // namespace

TEST(Frame, InputGeometry) {
    struct Case {
        NIDATA ni;
        uint64_t first, count;
    } cases[] = {
        {Image(8, 0, 0, 100, 50, 100), 0, 5000},
        {Image(24, 2, 3, 10, 4, 40), 3 * 40 + 6, 6 * 40 + 36},
        {Image(1, 3, 1, 13, 2, 4), 4 + 1, 2 * 4 + 2},
        {Image(8, 0, 0, 10, 1, 12), 0, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imva::ImvaFirstByteOffset(&c.ni), c.first);
        EXPECT_EQ(imva::ImvaImageByteCount(&c.ni), c.count);
    }
}

TEST(Frame, ProbeReachesExactlyTheLastByte) {
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(6, dir.path().c_str());
    NIDATA ni = Image(24, 2, 3, 10, 4, 40);
    /* A buffer of exactly the needed size: ASan reports any byte beyond it. */
    std::vector<uint8_t> buffer(imva::ImvaImageByteCount(&ni));
    long status = 1;
    EXPECT_EQ(imva::ImvaProbeInput(buffer.data(), &ni, 0, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_NE(vexo_test::ReadFile(dir.file("DebugLog.Log")).find("at position=275"), std::string::npos);

    ni.InImage.ScanMode = 0x80 | 0x04;
    std::vector<uint8_t> stream(77);
    EXPECT_EQ(imva::ImvaProbeInput(stream.data(), &ni, 77, &status), 0);
    EXPECT_NE(vexo_test::ReadFile(dir.file("DebugLog.Log")).find("at position=76"), std::string::npos);
}

TEST(Frame, ScannerIdOfFullModelField) {
    NIDATA ni{};
    memcpy(ni.Model, "0123456789ABCDEF01234567", 24);
    ni.InImage.ScanType = 0x55;  /* the byte after Model must not leak in */
    EXPECT_STREQ(imva::ImvaScannerId(&ni).text, "0123456789ABCDEF01234567");
    memcpy(ni.Model, "1234ABCD\0", 9);
    EXPECT_STREQ(imva::ImvaScannerId(&ni).text, "1234ABCD");
}

TEST(Frame, ChannelSequence) {
    const struct { uint32_t mode; int code; } cases[] = {
        {0x04, 1}, {0x84, 1}, {0x08, 2}, {0x10, 5}, {0x02, 0}, {0x01, 0}, {0x2004, 1}};
    for (const auto& c : cases) EXPECT_EQ(imva::ImvaChannelSequence(c.mode), c.code) << c.mode;
}

TEST(Frame, InputLogLines) {
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(1, dir.path().c_str());
    NIDATA ni = Image(8, 1, 2, 30, 40, 32);
    ni.InImage.ScanMode = 2;
    ni.InImage.XRes = 300;
    ni.InImage.YRes = 300;
    ni.OutImage.OutMode = 1;
    imva::ImvaLogInput("Interface.c", 7, "lThreshold", &ni);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    EXPECT_NE(log.find("[Interface.c:7] lThreshold In: pNi->InImage.ScanType=0, pNi->InImage.ScanMode=2\n"),
              std::string::npos);
    EXPECT_NE(log.find("[Interface.c:7] lThreshold In: pNi->InImage.x=1, pNi->InImage.y=2, pNi->InImage.Pixel=30, "
                       "pNi->InImage.Line=40\n"),
              std::string::npos);
    EXPECT_NE(log.find("pNi->InImage.BitsPerPixel=8, pNi->InImage.BytesPerLine=32, pNi->InImage.XRes=300, "
                       "pNi->InImage.YRes=300\n"),
              std::string::npos);
    EXPECT_NE(log.find("[Interface.c:7] lThreshold In: pNi->OutImage.OutMode=1\n"), std::string::npos);
}
