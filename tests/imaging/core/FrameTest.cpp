/*
 * Exercises the checks an image record goes through before an export uses its pixels, from byte
 * arithmetic to the combined entry check. The tests build a NIDATA through Image, call a function
 * and compare its return value, the status it stores and, where logging matters, the text of
 * DebugLog.Log. DebugVarInitilize sets both the log level and the folder, so it has to run before
 * the calls whose log is read. A refusal gives two codes, one returned and one stored through the
 * status pointer. Starting the status at a marker such as 5 shows whether a call wrote it.
 */
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "TempDir.h"

namespace {

// The record is zeroed as a whole first, so fields that are not parameters, such as ScanMode and
// CurPages, are 0 until a test sets them.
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
    // first is y * bpl plus x in bytes; count runs from the start of the buffer through the last
    // pixel of the last line. The 24-bit case gives 3 * 40 + 2 * 3 = 126 and (3 + 4 - 1) * 40 + (2
    // + 10) * 3 = 276. With 1 bit per pixel, column 3 rounds up to byte 1, and 3 + 13 = 16 bits
    // end after 2 bytes. Padding of the last line is left out: 10 pixels in a line of 12 count 10.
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
    // This geometry needs 276 bytes, so the last one is at position 275, the number expected in
    // the log.
    NIDATA ni = Image(24, 2, 3, 10, 4, 40);
    /* A buffer of exactly the needed size: ASan reports any byte beyond it. */
    std::vector<uint8_t> buffer(imva::ImvaImageByteCount(&ni));
    long status = 1;
    EXPECT_EQ(imva::ImvaProbeInput(buffer.data(), &ni, 0, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_NE(vexo_test::ReadFile(dir.file("DebugLog.Log")).find("at position=275"), std::string::npos);

    // With the 0x80 bit set, the length passed in decides instead of the geometry: 77 bytes end at
    // position 76. Going by the geometry here would read at 275, far outside the stream.
    ni.InImage.ScanMode = 0x80 | 0x04;
    std::vector<uint8_t> stream(77);
    EXPECT_EQ(imva::ImvaProbeInput(stream.data(), &ni, 77, &status), 0);
    EXPECT_NE(vexo_test::ReadFile(dir.file("DebugLog.Log")).find("at position=76"), std::string::npos);
}

TEST(Frame, ScannerIdOfFullModelField) {
    NIDATA ni{};
    // These 24 characters fill Model without a terminating zero, so ImvaScannerId has to end the
    // text itself.
    memcpy(ni.Model, "0123456789ABCDEF01234567", 24);
    ni.InImage.ScanType = 0x55;  /* the byte after Model must not leak in */
    EXPECT_STREQ(imva::ImvaScannerId(&ni).text, "0123456789ABCDEF01234567");
    // The ninth byte copied is a zero. The older digits still stand behind it and must not appear
    // in the text.
    memcpy(ni.Model, "1234ABCD\0", 9);
    EXPECT_STREQ(imva::ImvaScannerId(&ni).text, "1234ABCD");
}

TEST(Frame, ChannelSequence) {
    // Adding 0x80 or 0x2000 to 0x04 leaves the code at 1, so those bits must not take part in the
    // choice.
    const struct { uint32_t mode; int code; } cases[] = {
        {0x04, 1}, {0x84, 1}, {0x08, 2}, {0x10, 5}, {0x02, 0}, {0x01, 0}, {0x2004, 1}};
    for (const auto& c : cases) EXPECT_EQ(imva::ImvaChannelSequence(c.mode), c.code) << c.mode;
}

TEST(Frame, InputLogLines) {
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(1, dir.path().c_str());
    // x, y, Pixel and Line get different numbers, so two of them swapped in the log line would
    // fail the match.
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

TEST(Frame, RecordCheckOnEachSideOfItsBounds) {
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(1, dir.path().c_str());
    constexpr int32_t kRecord = imva::kRecordDepth;
    // A line needs (x + pixel) * depth bits, rounded up to bytes: 1001 pixels of 1 bit need 126,
    // and 100 gray pixels from column 4 need 104. A bpl of 0 stands for tight lines.
    const struct {
        const char* what;
        uint8_t bits;
        uint16_t x;
        // Pixel may go up to 2^31 - 1, and the page has to stay below 2^32 bytes: 4 * 0x3FFFFFFF
        // passes, 4 * 0x40000000 is refused, also when the 4 comes from tight lines.
        uint32_t pixel, line, bpl;
        // kRecord checks with the record's own depth. An explicit 24 makes 100 gray pixels need
        // 300 bytes, and 0 lets a line of 1 byte pass.
        int32_t read;
        bool refused;
    } cases[] = {
        {"gray, tight", 8, 0, 100, 50, 100, kRecord, false},
        {"gray, a byte short", 8, 0, 100, 50, 99, kRecord, true},
        {"gray, 0 for tight lines", 8, 0, 100, 50, 0, kRecord, false},
        {"colour, tight", 24, 0, 100, 50, 300, kRecord, false},
        {"colour, a byte short", 24, 0, 100, 50, 299, kRecord, true},
        {"1-bit, 1001 pixels in 126 bytes", 1, 0, 1001, 50, 126, kRecord, false},
        {"1-bit, 1001 pixels in 125 bytes", 1, 0, 1001, 50, 125, kRecord, true},
        {"gray from column 4, lines of 104", 8, 4, 100, 50, 104, kRecord, false},
        {"gray from column 4, lines of 103", 8, 4, 100, 50, 103, kRecord, true},
        {"1-bit from column 3, 13 pixels in 2 bytes", 1, 3, 13, 5, 2, kRecord, false},
        {"1-bit from column 3, 13 pixels in 1 byte", 1, 3, 13, 5, 1, kRecord, true},
        {"gray read as colour", 8, 0, 100, 50, 100, 24, true},
        {"a depth the export does not read", 16, 0, 100, 50, 1, 0, false},
        {"no lines", 8, 0, 100, 0, 1, kRecord, false},
        {"2^31 - 1 pixels", 8, 0, 0x7FFFFFFF, 1, 0, kRecord, false},
        {"2^31 pixels", 8, 0, 0x80000000u, 1, 0, kRecord, true},
        {"pages of 2^32 - 4 bytes", 8, 0, 4, 0x3FFFFFFF, 4, kRecord, false},
        {"pages of 2^32 bytes", 8, 0, 4, 0x40000000, 4, kRecord, true},
        {"the same in tight lines", 8, 0, 4, 0x40000000, 0, kRecord, true},
        {"0xFFFFFF00 lines", 24, 0, 64, 0xFFFFFF00u, 192, kRecord, true},
    };
    for (const auto& c : cases) {
        NIDATA ni = Image(c.bits, c.x, 0, c.pixel, c.line, c.bpl);
        // An accepted record leaves the 5 in place, so success does not clear a status set
        // earlier.
        long status = 5;
        const long result = imva::ImvaCheckRecord("Interface.c", "Export", &ni, &status, c.read);
        EXPECT_EQ(result, c.refused ? -4003 : 0) << c.what;
        EXPECT_EQ(status, c.refused ? -1007 : 5) << c.what;
    }
    /* An export's own answer, through a null status too. */
    NIDATA ni = Image(8, 0, 0, 100, 50, 99);
    long status = 0;
    // The pair holds the status first and the return value second.
    EXPECT_EQ(imva::ImvaCheckRecord("Interface.c", "OMRCorrection", &ni, &status, kRecord, {-4003, -4002}), -4002);
    EXPECT_EQ(status, -4003);
    // With no pair given the return value is the usual -4003, and with a null status it is all the
    // caller gets.
    EXPECT_EQ(imva::ImvaCheckRecord("Interface.c", "OMRCorrection", &ni, nullptr), -4003);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    EXPECT_NE(log.find("[Interface.c:"), std::string::npos);
    EXPECT_NE(log.find("OMRCorrection Error!!Bad value: pNi->InImage.BytesPerLine=99\n"), std::string::npos);
    // A page that is too large is logged by Pixel and Line, unsigned: 0xFFFFFF00 appears as
    // 4294967040.
    EXPECT_NE(log.find("Export Error!!Bad value: pNi->InImage.Pixel=64, pNi->InImage.Line=4294967040\n"),
              std::string::npos);
}

TEST(Frame, ExportEntryChecksInTheFramesOrder) {
    vexo_test::TempDir dir;
    // The level combines two things: kDebugImages for the input dump and 1 for the text lines.
    imva::DebugVarInitilize(imva::kDebugImages | 1, dir.path().c_str());
    // The fields are positional. {-1013, -4003} answers a null record, status first. 0x7F is laid
    // over ScanMode, 2 is the lowest kind accepted after that, and -1006 is the status below it.
    constexpr imva::ExportEntry frame{"Window", true, "Win_%04u_pSrc.tif", true, true, true,
                                      "[%s:%d] %s Error!!Bad value: pNi->InImage.ScanMode=0x%d\n", {-1013, -4003},
                                      0x7F, 2, -1006, 0, nullptr};
    constexpr imva::ExportEntry pointers{"Colour", false, nullptr, false, false, false, nullptr, {-1007, -4003},
                                         0xFF, 4, -1004, 24, nullptr};
    std::vector<uint8_t> page(10 * 4, 200);
    uint8_t* out = nullptr;
    // Returns the result first and the status second, the reverse of the pairs inside an
    // ExportEntry.
    const auto enter = [&](const imva::ExportEntry& e, const uint8_t* src, uint8_t** des, NIDATA* ni) {
        long status = 5;
        const long result = imva::ImvaEnterExport(e, src, des, ni, &status);
        return std::make_pair(result, status);
    };
    using Answer = std::pair<long, long>;
    NIDATA gray = Image(8, 0, 0, 10, 4, 10);
    gray.InImage.ScanMode = 2;
    // The dump's name takes the last four digits of the page number, so 10007 gives Win_0007.
    gray.InImage.CurPages = 10007;
    EXPECT_EQ(enter(frame, page.data(), &out, nullptr), Answer(-4003, -1013));
    EXPECT_EQ(enter(frame, nullptr, &out, &gray), Answer(-4007, -1018));
    EXPECT_EQ(enter(frame, page.data(), nullptr, &gray), Answer(-4007, -1018)) << "the output is needed";
    EXPECT_EQ(enter(frame, page.data(), &out, &gray), Answer(0, 0)) << "the probe's status";
    EXPECT_TRUE(vexo_test::FileExists(dir.file("Win_0007_pSrc.tif"))) << "the input dump";
    // 0x81 & 0x7F is 1, below the lowest kind 2; 0x82 further down gives 2 and passes.
    gray.InImage.ScanMode = 0x81;
    EXPECT_EQ(enter(frame, page.data(), &out, &gray), Answer(-4003, -1006)) << "the kind, without the JPEG bit";
    gray.InImage.ScanMode = 0x82;
    EXPECT_EQ(enter(frame, page.data(), &out, &gray), Answer(0, 0));
    gray.InImage.BytesPerLine = 9;
    EXPECT_EQ(enter(frame, page.data(), &out, &gray), Answer(-4003, -1007)) << "the record check";
    /* Without the frame the input comes first, the whole ScanMode is the
     * kind, and the depth is one. */
    NIDATA colour = Image(24, 0, 0, 2, 4, 6);
    colour.InImage.ScanMode = 4;
    // With all three pointers null, the code tells which check runs first.
    EXPECT_EQ(enter(pointers, nullptr, nullptr, nullptr), Answer(-4007, -1018));
    EXPECT_EQ(enter(pointers, page.data(), nullptr, nullptr), Answer(-4003, -1007));
    // The status stays 5 because this entry runs no probe; the frame entry stores 0 at the same
    // point.
    EXPECT_EQ(enter(pointers, page.data(), nullptr, &colour), Answer(0, 5)) << "no output needed";
    colour.InImage.ScanMode = 0x82;
    EXPECT_EQ(enter(pointers, page.data(), nullptr, &colour), Answer(0, 5)) << "0x82 is above 4";
    colour.InImage.ScanMode = 2;
    EXPECT_EQ(enter(pointers, page.data(), nullptr, &colour), Answer(-4003, -1004));
    // Two 32-bit pixels fill the 8 bytes exactly, so the line length is right and the depth alone
    // causes the refusal.
    colour.InImage.ScanMode = 4, colour.InImage.BitsPerPixel = 32, colour.InImage.BytesPerLine = 8;
    EXPECT_EQ(enter(pointers, page.data(), nullptr, &colour), Answer(-4003, -1008));
    // Two colour pixels need 6 bytes, so 5 is one short. The status equals that of a null record
    // in this entry.
    colour.InImage.BitsPerPixel = 24, colour.InImage.BytesPerLine = 5;
    EXPECT_EQ(enter(pointers, page.data(), nullptr, &colour), Answer(-4003, -1007));
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    // The input line is written even for a call that is then refused for its null pointer.
    EXPECT_NE(log.find("Window In: pSrc=(nil), pDes="), std::string::npos);
    EXPECT_NE(log.find("Window Error!!Bad value: pNi=(nil)\n"), std::string::npos);
    EXPECT_NE(log.find("Window Error!!Illegal input buffer: pSrc=(nil), pDes="), std::string::npos);
    EXPECT_NE(log.find("Window Error!!Bad value: pNi->InImage.ScanMode=0x129\n"), std::string::npos);
    EXPECT_EQ(log.find("Colour In:"), std::string::npos) << "the short entry logs nothing";
}
