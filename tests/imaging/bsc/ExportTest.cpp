/* The BookScanCorrection export: its argument checks and statuses, the
 * colour mode it takes from ScanMode, and pages with padded rows. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bsc/BSCBookScanCorrection.h"
#include "BookPages.h"
#include "core/ImvaMemory.h"
#include "ImvaraCorrection.h"

namespace {

NIDATA Record(int width, int height, int bytesPerLine, uint8_t mode, uint8_t bits, int res = 100) {
    NIDATA n;
    std::memset(&n, 0, sizeof n);
    n.InImage.Pixel = uint32_t(width);
    n.InImage.Line = uint32_t(height);
    n.InImage.BytesPerLine = uint32_t(bytesPerLine);
    n.InImage.ScanMode = mode;
    n.InImage.BitsPerPixel = bits;
    n.InImage.XRes = n.InImage.YRes = uint16_t(res);
    return n;
}

TEST(BookScanExport, ArgumentChecks) {
    std::vector<uint8_t> page(64 * 64, 200);
    uint8_t* out = nullptr;
    NIDATA n = Record(64, 64, 64, 2, 8);
    EXPECT_EQ(BookScanCorrection(page.data(), &out, &n, nullptr, nullptr), -4003);
    struct Case {
        uint8_t mode, bits;
        int bytesPerLine;
        bool source;
        long result, status;
    } cases[] = {
        {2, 8, 64, false, -4007, -1018},  /* no source */
        {1, 8, 64, true, -4003, -1006},   /* black and white */
        {0x80, 8, 64, true, -4003, -1006},
        {2, 16, 128, true, -4003, -1008}, /* 16 bits per pixel */
        {2, 8, 63, true, -4003, -1007},   /* rows shorter than the pixels: an illegal record */
        {4, 8, 64, true, -4003, -1007},   /* colour in 8-bit rows would be read past them */
        {3, 8, 64, true, -4003, -1015},   /* the correction takes no mode 3 */
        {0x82, 8, 64, true, 0, 0},        /* the flag bit stays out of the mode */
    };
    for (const Case& c : cases) {
        n = Record(64, 64, c.bytesPerLine, c.mode, c.bits);
        long status = 12345;
        out = nullptr;
        EXPECT_EQ(BookScanCorrection(c.source ? page.data() : nullptr, &out, &n, nullptr, &status), c.result)
            << int(c.mode) << " " << int(c.bits);
        EXPECT_EQ(status, c.status) << int(c.mode) << " " << int(c.bits);
        imva::FreeMemoryBlock(out);
    }
    long status = 0;
    EXPECT_EQ(BookScanCorrection(page.data(), &out, nullptr, nullptr, &status), -4003);
    EXPECT_EQ(status, -1013);
}

TEST(BookScanExport, CorrectsInPlaceAndHonoursPaddedRows) {
    corrpages::BookSpec spec;
    spec.width = 390, spec.height = 510, spec.channels = 3;
    corrpages::BookPage page = corrpages::RenderBookSpread(spec);
    /* The core on the packed page is the reference. */
    std::vector<uint8_t> want = page.pixels;
    uint8_t* dest = want.data();
    int32_t w = 0, h = 0;
    ASSERT_EQ(imva::BookScanCorrectionMain(want.data(), 390, 510, 4, 4, 150, 1, &dest, &w, &h), 0);
    ASSERT_NE(want, page.pixels);

    std::vector<uint8_t> packed = page.pixels;
    NIDATA n = Record(390, 510, 390 * 3, 4, 24, 150);
    uint8_t* out = packed.data();
    long status = -1;
    ASSERT_EQ(BookScanCorrection(packed.data(), &out, &n, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, packed.data());
    EXPECT_EQ(packed, want);
    EXPECT_EQ(uint32_t(n.OutImage.ImageWidth), 390u);
    EXPECT_EQ(uint32_t(n.OutImage.ImageHeight), 510u);

    const int stride = 390 * 3 + 6;
    std::vector<uint8_t> padded(size_t(stride) * 510, 0xA5);
    for (int y = 0; y < 510; ++y) std::memcpy(&padded[size_t(y) * stride], &page.pixels[size_t(y) * 390 * 3], 390 * 3);
    n = Record(390, 510, stride, 4, 24, 150);
    out = padded.data();
    ASSERT_EQ(BookScanCorrection(padded.data(), &out, &n, nullptr, &status), 0);
    for (int y = 0; y < 510; ++y) {
        ASSERT_EQ(0, std::memcmp(&padded[size_t(y) * stride], &want[size_t(y) * 390 * 3], 390 * 3)) << y;
        for (int k = 390 * 3; k < stride; ++k) ASSERT_EQ(padded[size_t(y) * stride + k], 0xA5);
    }
    /* From padded rows a new page for the caller, rows packed. */
    for (int y = 0; y < 510; ++y) std::memcpy(&padded[size_t(y) * stride], &page.pixels[size_t(y) * 390 * 3], 390 * 3);
    out = nullptr;
    ASSERT_EQ(BookScanCorrection(padded.data(), &out, &n, nullptr, &status), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(0, std::memcmp(out, want.data(), want.size()));
    imva::FreeMemoryBlock(out);
}

}  // namespace
