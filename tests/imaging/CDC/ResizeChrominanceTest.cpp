/* The chrominance sampling: one source pixel per output pixel through the
 * column table, the magnitude of (Cb + offset, Cr + offset) capped at 182;
 * gray and 16-bit sources are left alone. The luminance reduction gives
 * 254 for white and 76 for pure red. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDC/CDCResizeImage.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"

namespace {

// The source is 6 by 6. A step of 2.0 reduces it to 3 by 3, while the chrominance cases with step
// 1.0 ask for 5 by 5, one row and one column less than the source.
constexpr int kW = 6, kH = 6;

// Builds a uniform image of three bytes a pixel with no padding, so its stride is kW * 3 = 18
// bytes and any source pixel gives the same result.
std::vector<uint8_t> Image(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> image(size_t(kW) * kH * 3);
    for (size_t i = 0; i < image.size(); i += 3) image[i] = r, image[i + 1] = g, image[i + 2] = b;
    return image;
}

// Gray 128 has Cb = Cr = 0, so in those cases the offsets alone make the magnitude, and the -150
// case shows that the sign drops out. For pure red, 43 * 43 + 127 * 127 = 17978, whose root is
// just over 134. The squares of 181 and 182 are 32761 and 33124, so both come through unchanged,
// while 200 is cut to 182.
TEST(ResizeChrominance, TheMagnitudeOfTheOffsetChrominanceIsCappedAt182) {
    const struct {
        uint8_t r, g, b;
        int cbOffset, crOffset, want;
    } cases[] = {
        {255, 0, 0, 0, 0, 134},   /* Cb -43, Cr 127 */
        {128, 128, 128, 181, 0, 181},
        {128, 128, 128, 182, 0, 182},
        {128, 128, 128, 200, 0, 182}, /* 40000 is past the table */
        {128, 128, 128, 0, -150, 150},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> src = Image(c.r, c.g, c.b);
        // The fill 0xEE is 238, above the cap of 182, so a pixel that the call leaves unwritten
        // cannot pass for a result.
        std::vector<uint8_t> out(size_t(5) * 5, 0xEE);
        ASSERT_EQ(imva::cdcResizeChrominance(src.data(), nullptr, out.data(), c.cbOffset, c.crOffset, 8, 3, 1, kW, 0,
                                             kW * 3, 5, 5, 5, 100, 1.0f, 1.0f),
                  1);
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), uint8_t(c.want))) << c.cbOffset << "/" << c.crOffset;
    }
}

TEST(ResizeChrominance, TheColumnTableChoosesTheSourceColumn) {
    std::vector<uint8_t> src = Image(128, 128, 128);
    // Paints column 1 red in each row, leaving the rest gray. Red gives 134 and gray gives 0
    // without offsets, so each output value tells which source column was read.
    for (int y = 0; y < kH; ++y) src[(size_t(y) * kW + 1) * 3] = 255, src[(size_t(y) * kW + 1) * 3 + 1] = 0,
                                 src[(size_t(y) * kW + 1) * 3 + 2] = 0;
    // The table has kW + 1 entries, one more than there are columns, and the extra one repeats the
    // last column, 5.
    const uint16_t map[kW + 1] = {0, 1, 1, 3, 4, 5, 5}; /* column 2 reads column 1 */
    std::vector<uint8_t> out(size_t(5) * 5, 0xEE);
    ASSERT_EQ(imva::cdcResizeChrominance(src.data(), map, out.data(), 0, 0, 8, 3, 1, kW, 0, kW * 3, 5, 5, 5, 100,
                                         1.0f, 1.0f),
              1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(out[size_t(y) * 5 + x], x == 1 || x == 2 ? 134 : 0) << x << "," << y;
}

TEST(ResizeChrominance, GrayAndDeepSourcesAreLeftAlone) {
    const std::vector<uint8_t> src = Image(255, 0, 0);
    // The pairs are bits per sample and channels: 8-bit gray, then 16-bit colour. Both calls still
    // return 1, so the status does not tell a caller that the plane was left unwritten; the intact
    // 0xEE fill does.
    for (const auto& f : {std::make_pair(8, 1), std::make_pair(16, 3)}) {
        std::vector<uint8_t> out(size_t(5) * 5, 0xEE);
        EXPECT_EQ(imva::cdcResizeChrominance(src.data(), nullptr, out.data(), 0, 0, f.first, f.second, 1, kW, 0,
                                             kW * 3, 5, 5, 5, 100, 1.0f, 1.0f),
                  1);
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xEE)) << f.first << "/" << f.second;
    }
}

TEST(ResizeChrominance, TheLuminanceOfWhiteAndRedAndANullSource) {
    for (const auto& c : {std::make_pair(Image(255, 255, 255), 254), std::make_pair(Image(255, 0, 0), 76)}) {
        std::vector<uint8_t> out(size_t(3) * 3, 0xEE);
        ASSERT_EQ(imva::cdcResize(c.first.data(), nullptr, out.data(), 8, 3, 1, kW, kH, kW * 3, 3, 3, 3, 100, 2.0f,
                                  2.0f),
                  1);
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), uint8_t(c.second)));
    }
    /* a null source is refused before anything is read or written */
    std::vector<uint8_t> out(size_t(3) * 3, 0xEE);
    EXPECT_EQ(imva::cdcResize(nullptr, nullptr, out.data(), 8, 3, 1, kW, kH, kW * 3, 3, 3, 3, 100, 2.0f, 2.0f), -2);
    // The output stride is 9 here, three bytes for each of 3 pixels, so a full result would take
    // 27 bytes. The buffer has only 9, which is enough because the call must return -2 before it
    // writes.
    EXPECT_EQ(imva::cdcResizeRGB(nullptr, nullptr, out.data(), 8, 3, 1, kW, kH, kW * 3, 3, 3, 9, 100, 2.0f, 2.0f), -2);
    EXPECT_EQ(imva::cdcResizeChrominance(nullptr, nullptr, out.data(), 0, 0, 8, 3, 1, kW, 0, kW * 3, 3, 3, 3, 100,
                                         2.0f, 2.0f),
              -2);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xEE));
}

}  // namespace

namespace {

/* The tables built for a call are released on return, each logged at the
 * memory level before the status line; a caller's column table is not. */
TEST(ResizeChrominance, TheTablesBuiltForACallAreLoggedWhenReleased) {
    const std::vector<uint8_t> src = Image(255, 0, 0);
    const uint16_t map[kW + 1] = {0, 1, 2, 3, 4, 5, 5};
    // The first pass gives no table, so each call has to build its own; the second gives the
    // caller's table to all three calls.
    for (const uint16_t* table : {static_cast<const uint16_t*>(nullptr), map}) {
        std::vector<uint8_t> org(size_t(3) * 3), chr(size_t(5) * 5);
        std::vector<const uint8_t*> lines;
        for (int y = 0; y < kH; ++y) lines.push_back(src.data() + size_t(y) * kW * 3);
        // Value initialisation leaves the fields not set below at zero or null, among them the
        // compensation and the luminance and chrominance planes.
        imva::CdcTwoInputs two{};
        two.lines = lines.data();
        two.map = table;
        two.org = org.data();
        two.channels = 3, two.sequence = 1, two.width = kW, two.lines_ = kH, two.stride = kW * 3;
        two.outWidth = 3, two.outHeight = 3, two.outStride = 3, two.resolution = 100;
        two.scaleX = two.scaleY = 2.0f;
        // Each pass logs into its own directory, so the counts below cover just the three calls of
        // that pass.
        vexo_test::TempDir dir;
        imva::SetDebugMode(9, dir.path().c_str());
        EXPECT_EQ(imva::cdcResize(src.data(), table, org.data(), 8, 3, 1, kW, kH, kW * 3, 3, 3, 3, 100, 2.0f, 2.0f), 1);
        EXPECT_EQ(imva::cdcResizeChrominance(src.data(), table, chr.data(), 0, 0, 8, 3, 1, kW, 0, kW * 3, 5, 5, 5, 100,
                                             1.0f, 1.0f),
                  1);
        EXPECT_EQ(imva::cdcResizeFromTwoInputs(two), 1);
        // Logging is switched off before the file is read and before the directory goes out of
        // scope at the end of the pass.
        imva::SetDebugMode(0, "");
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        // Counts the occurrences of a text, moving on one character after each hit; a text that is
        // absent gives 0.
        auto count = [&](const std::string& line) {
            int n = 0;
            for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
            return n;
        };
        // The searched text leaves out the function name, so it matches the release in each of the
        // three calls: 3 when they build their tables, 0 when the caller's table is used.
        EXPECT_EQ(count("In: Free memory-pPOINow="), table ? 0 : 3);
        EXPECT_EQ(count("cdcResizeFromTwoInputs In: Free memory-pnPixelComp="), 1);
        EXPECT_EQ(count("cdcResizeFromTwoInputs In: Free memory-pSrcAll="), 1);
        // Positions in the log stand for order in time. The count above has shown that the pSrcAll
        // line is there once, so its position is a real one.
        EXPECT_LT(log.find("cdcResizeFromTwoInputs In: Free memory-pSrcAll="),
                  log.find("cdcResizeFromTwoInputs MSGOut: 1"));
    }
}

}  // namespace
