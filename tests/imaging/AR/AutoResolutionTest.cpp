/* Automatic resolution: the 157 mm rule at its boundary, the five mode
 * cases with their sizes, codes and outputs, the caller's output buffer,
 * and the export's checks and status (the chosen dpi). */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AR/ARanalysis.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"

namespace {

using namespace imva;

// Runs AutoResolutionMain through the helper Analyse, and the AutoResolution export directly, on
// synthetic pages whose left half is 30 and right half 220, so one pixel from each side tells
// whether the output holds the right content. A Result gathers what one call gave back and frees
// the output image when it goes out of scope. A buffer that the test itself owns must therefore be
// taken out of the Result first, which Analyse does. The expected sizes follow from the page being
// 300 dpi: when 200 dpi is chosen, both sides shrink to two thirds, rounded down.
struct Result {
    int32_t code = 1;
    uint32_t width = 0, height = 0;
    int64_t dpi = 0;
    uint8_t* out = nullptr;
    NIDATA ni{};
    ~Result() { FreeMemoryBlock(out); }
};

/* A page of Pixel x Line with `bits` per pixel: left half dark, right half light. */
std::vector<uint8_t> Page(int32_t w, int32_t h, int bits) {
    // Whole bytes per pixel, so this serves 8 and 24 bits. For 1 bit it would give 0 and an empty
    // page, which is why the 1-bit case builds its own buffer.
    const int P = bits / 8;
    std::vector<uint8_t> p(size_t(w) * h * P);
    // Rows follow each other without padding. The split rounds down: at width 2481, columns 0 to
    // 1239 are dark and 1240 to 2480 are light.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < P; ++c) p[(size_t(y) * w + x) * P + c] = x < w / 2 ? 30 : 220;
    return p;
}

void Analyse(Result& r, const std::vector<uint8_t>& page, int32_t w, int32_t h, int bits, uint16_t outMode,
         uint8_t* callerBuffer = nullptr) {
    r.ni.InImage.Pixel = uint32_t(w);
    r.ni.InImage.Line = uint32_t(h);
    r.ni.InImage.BitsPerPixel = uint8_t(bits);
    r.ni.InImage.ScanMode = bits == 24 ? 4 : 2;
    r.ni.OutImage.OutMode = outMode;
    // A value other than 0, so that the tests expecting 0 afterwards prove that the call wrote the
    // field.
    r.ni.OutImage.Option = 5;
    r.out = callerBuffer;
    r.code = AutoResolutionMain(page.data(), w, h, 300, bits, 1, &r.out, &r.width, &r.height, outMode, &r.ni, &r.dpi);
    if (callerBuffer) r.out = nullptr; /* not ours to free */
}

TEST(AutoResolution, The157MillimetreRule) {
    // At 300 dpi, 1854 lines are 156.97 mm and 1855 lines are 157.06 mm, so the two lie on either
    // side of the limit. The longer page drops to 200 dpi, and 1855 * 200 / 300 = 1236.67 is cut
    // to 1236.
    const struct {
        int32_t lines;
        int64_t dpi;
        uint32_t height;
    } cases[] = {{1854, 300, 1854}, {1855, 200, 1236}, {3508, 200, 2338}, {100, 300, 100}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> page = Page(40, c.lines, 8);
        Result r;
        Analyse(r, page, 40, c.lines, 8, 2);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.dpi, c.dpi) << c.lines;
        EXPECT_EQ(r.height, c.height) << c.lines;
        // The division truncates as the scaler does: 40 * 200 / 300 gives 26, while at 300 dpi the
        // width stays 40.
        EXPECT_EQ(r.width, uint32_t(40 * c.dpi / 300));
        EXPECT_EQ(+r.ni.OutImage.Option, 0);
    }
}

TEST(AutoResolution, ColourPageAsColourAndAsGray) {
    const std::vector<uint8_t> page = Page(2481, 3508, 24);
    Result colour;
    Analyse(colour, page, 2481, 3508, 24, 4);
    ASSERT_EQ(colour.code, 0);
    EXPECT_EQ(colour.width, 1654u);
    EXPECT_EQ(colour.height, 2338u);
    ASSERT_NE(colour.out, nullptr);
    EXPECT_EQ(colour.out[0], 30);
    // Channel 2 of the pixel at row 1000, column 1600, well inside the light half, which starts
    // near column 827 after scaling. The index assumes rows of 1654 * 3 bytes without padding.
    EXPECT_EQ(colour.out[(size_t(1000) * 1654 + 1600) * 3 + 2], 220);
    Result gray;
    Analyse(gray, page, 2481, 3508, 24, 2);
    ASSERT_EQ(gray.code, 0);
    EXPECT_EQ(gray.width, 1654u) << "the scaled size, not the size the gray conversion wrote";
    EXPECT_EQ(gray.height, 2338u);
    EXPECT_EQ(+gray.ni.OutImage.ImageWidth, 2481u) << "the conversion writes the page's own size into the record";
    EXPECT_EQ(gray.out[0], 30);
    EXPECT_EQ(gray.out[size_t(2337) * 1654 + 1653], 220);
}

TEST(AutoResolution, BlackAndWhiteOutput) {
    const std::vector<uint8_t> page = Page(2481, 1900, 24);
    Result bw;
    Analyse(bw, page, 2481, 1900, 24, 1);
    ASSERT_EQ(bw.code, 0);
    EXPECT_EQ(bw.width, 1654u);
    // 1654 pixels need 206.75 bytes, rounded up to 207.
    EXPECT_EQ(+bw.ni.OutImage.BW.BytesPerLine, 207);
    ASSERT_NE(bw.out, nullptr);
    EXPECT_EQ(bw.out[0], 0x00) << "dark pixels below the threshold 128 are clear bits";
    // Byte 206 holds pixels 1648 to 1653 and two padding bits, so 0xFF is reached only if the
    // padding is set as well.
    EXPECT_EQ(bw.out[206], 0xFF) << "light pixels set bits, padding takes the light background";
    const std::vector<uint8_t> gray = Page(2481, 1900, 8);
    Result g;
    Analyse(g, gray, 2481, 1900, 8, 1);
    ASSERT_EQ(g.code, 0);
    EXPECT_EQ(g.out[100 * 207], 0x00);
}

/* A black-and-white line holds ceil(width / 8) bytes: widths on each side
 * of a whole byte. */
TEST(AutoResolution, BlackAndWhiteLinesRoundUpToWholeBytes) {
    // All pages have 1900 lines, over the limit, so their widths are scaled: 2486 gives 1657.33,
    // cut to 1657, and 1657 / 8 = 207.125 is rounded up to 208. The widths 1656 and 1664 fill
    // their last byte exactly.
    const struct {
        int32_t pixels;
        uint32_t width;
        int bytes;
    } cases[] = {{2484, 1656, 207}, {2486, 1657, 208}, {2490, 1660, 208}, {2496, 1664, 208}, {2498, 1665, 209}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> page = Page(c.pixels, 1900, 8);
        Result bw;
        Analyse(bw, page, c.pixels, 1900, 8, 1);
        ASSERT_EQ(bw.code, 0) << c.pixels;
        EXPECT_EQ(bw.width, c.width) << c.pixels;
        EXPECT_EQ(+bw.ni.OutImage.BW.BytesPerLine, c.bytes) << c.pixels;
    }
}

TEST(AutoResolution, GrayPageAskedForColourIsCopied) {
    const std::vector<uint8_t> page = Page(50, 2000, 8);
    Result r;
    Analyse(r, page, 50, 2000, 8, 4);
    // An error code and an image come together here: the page is handed back unscaled and still
    // has to be freed. At 2000 lines the length rule alone would have chosen 200 dpi, yet 300 is
    // reported.
    EXPECT_EQ(r.code, -4002);
    EXPECT_EQ(r.dpi, 300);
    EXPECT_EQ(r.width, 50u);
    EXPECT_EQ(r.height, 2000u);
    ASSERT_NE(r.out, nullptr);
    EXPECT_EQ(memcmp(r.out, page.data(), page.size()), 0);
    EXPECT_EQ(+r.ni.OutImage.Option, 0);
}

TEST(AutoResolution, OtherModesProduceNoImage) {
    const std::vector<uint8_t> page = Page(30, 1900, 8);
    // Success does not imply an image: the resolution and the scaled width (30 * 200 / 300 = 20)
    // are reported, but the output pointer stays null.
    for (const uint16_t mode : {uint16_t(0), uint16_t(3)}) {
        Result r;
        Analyse(r, page, 30, 1900, 8, mode);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, nullptr);
        EXPECT_EQ(r.dpi, 200);
        EXPECT_EQ(r.width, 20u);
    }
    // 30 pixels of 1 bit take 4 bytes per line.
    const std::vector<uint8_t> bits(4 * 1900, 0xF0);
    Result one;
    Analyse(one, bits, 30, 1900, 1, 1);
    EXPECT_EQ(one.code, -1006) << "a 1-bit page reaches the scaler with no bytes per pixel";
}

TEST(AutoResolution, TheCallersBufferIsWrittenInPlace) {
    // 1000 lines stay at 300 dpi, so the output is as large as the page and fits the 60 * 1000
    // buffer exactly. The fill value 0x77 is neither 30 nor 220, so an unwritten byte would show.
    const std::vector<uint8_t> page = Page(60, 1000, 8);
    std::vector<uint8_t> mine(60 * 1000, 0x77);
    Result r;
    Analyse(r, page, 60, 1000, 8, 2, mine.data());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(mine[0], 30);
    EXPECT_EQ(mine[59], 220);
}

TEST(AutoResolution, OutOfMemory) {
    const std::vector<uint8_t> page = Page(200, 1900, 24);
    // Fails the first, second and third allocation in turn on the route from colour to black and
    // white. Which of the two codes comes back depends on the allocation that failed, so both are
    // accepted, but no run may hand out an image.
    for (uint64_t nth = 1; nth <= 3; ++nth) {
        Result r;
        SetAllocationFailure(nth);
        Analyse(r, page, 200, 1900, 24, 1);
        // Turned off before the checks, so that allocations made after the call succeed again.
        SetAllocationFailure(0);
        EXPECT_TRUE(r.code == -4001 || r.code == -1012) << nth << ": " << r.code;
        EXPECT_EQ(r.out, nullptr);
        EXPECT_EQ(+r.ni.OutImage.Option, 0);
    }
}

TEST(AutoResolution, TheExportChecksAndReportsTheResolution) {
    std::vector<uint8_t> page = Page(40, 1900, 8);
    NIDATA ni{};
    ni.InImage.Pixel = 40;
    ni.InImage.Line = 1900;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.ScanMode = 2;
    ni.InImage.XRes = 200;
    ni.OutImage.OutMode = 2;
    uint8_t* out = nullptr;
    long status = 1;
    EXPECT_EQ(AutoResolution(page.data(), &out, &ni, nullptr, &status), -4002);
    EXPECT_EQ(status, -1014) << "only 300-dpi pages";
    ni.InImage.XRes = 300;
    EXPECT_EQ(AutoResolution(nullptr, &out, &ni, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    EXPECT_EQ(AutoResolution(page.data(), nullptr, &ni, nullptr, &status), -4003);
    EXPECT_EQ(AutoResolution(page.data(), &out, &ni, nullptr, nullptr), -4003);
    // One byte less than the 40 that a row of 40 gray pixels needs; 40 itself is accepted below.
    ni.InImage.BytesPerLine = 39;
    EXPECT_EQ(AutoResolution(page.data(), &out, &ni, nullptr, &status), -4003) << "lines shorter than the row";
    EXPECT_EQ(status, -1007);
    ni.InImage.BytesPerLine = 40;
    ASSERT_EQ(AutoResolution(page.data(), &out, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 200) << "the status is the chosen dpi";
    // 40 * 200 / 300 = 26.67 and 1900 * 200 / 300 = 1266.67, both cut.
    EXPECT_EQ(+ni.OutImage.ImageWidth, 26u);
    EXPECT_EQ(+ni.OutImage.ImageHeight, 1266u);
    FreeMemoryBlock(out);
    // AutoResolutionMain writes into a non-null output pointer as the caller's own buffer, so a
    // freed pointer must not be passed in again.
    out = nullptr;
    ni.InImage.Line = 1854;
    ASSERT_EQ(AutoResolution(page.data(), &out, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 300);
    FreeMemoryBlock(out);
    out = nullptr;
    ni.OutImage.OutMode = 4;
    EXPECT_EQ(AutoResolution(page.data(), &out, &ni, nullptr, &status), -4002);
    // The same return value, -4002, came with status -1014 for the wrong input resolution. Here
    // the analysis did run, so the status holds a dpi and there is an image to free.
    EXPECT_EQ(status, 300) << "as the analysis left it";
    FreeMemoryBlock(out);
}

}  // namespace
