/* Edge cleanup: margins of 1-, 8-, 24- and 32-bit pages, clipping, padded
 * rows, and the export's modes, refusals and per-scanner settings. */
#include <gtest/gtest.h>

#include "ScanGenerator.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "color/Color.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "Imvara.h"
#include "TempDir.h"

namespace {

// Builds the request the tests start from. A depth of 1, 8 or 24 gives scan mode 1, 2 or 4, and
// any other depth, 16 included, gives 8. The fill colours differ (1-bit 255, gray 200, colour 10,
// 20, 30), so a filled byte shows which record it came from. The resolution stays 0; tests that
// depend on it set XRes and YRes themselves.
NIDATA Page(uint8_t bits, uint32_t w, uint32_t h, uint32_t bpl, uint16_t l, uint16_t t, uint16_t r, uint16_t b) {
    NIDATA ni{};
    ni.InImage.BitsPerPixel = bits, ni.InImage.Pixel = w, ni.InImage.Line = h, ni.InImage.BytesPerLine = bpl;
    ni.InImage.ScanMode = bits == 1 ? 1 : bits == 8 ? 2 : bits == 24 ? 4 : 8;
    ni.OutImage.Edge.Left = l, ni.OutImage.Edge.Top = t, ni.OutImage.Edge.Right = r, ni.OutImage.Edge.Bottom = b;
    ni.OutImage.BW.BackgroundColor = 255, ni.OutImage.Gray.BackgroundColor = 200;
    ni.OutImage.Color.BackgroundColorR = 10, ni.OutImage.Color.BackgroundColorG = 20, ni.OutImage.Color.BackgroundColorB = 30;
    return ni;
}

// Runs the core routine into a separate buffer of the source's size, so rows keep their padding.
// The buffer starts at 0x77, so that bytes left unwritten do not pass for zeros or for a fill
// colour.
std::vector<uint8_t> Clean(const std::vector<uint8_t>& src, NIDATA ni) {
    std::vector<uint8_t> out(src.size(), 0x77);
    long status = 5;
    EXPECT_EQ(imva::DoEdgeCleanup(src.data(), out.data(), &ni, &status), 0);
    return out;
}

TEST(EdgeCleanupCore, NoMarginsCopiesAndOtherDepthsAreCopiedUnchanged) {
    std::vector<uint8_t> src(60);
    // Seven is odd, so the 60 values stay distinct even after wrapping at 256, and a misplaced
    // byte fails the comparison.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7);
    EXPECT_EQ(Clean(src, Page(8, 10, 6, 10, 0, 0, 0, 0)), src);
    EXPECT_EQ(Clean(src, Page(16, 5, 6, 10, 2, 2, 2, 2)), src);
    long status = 0;
    NIDATA ni = Page(8, 10, 6, 10, 1, 1, 1, 1);
    EXPECT_EQ(imva::DoEdgeCleanup(src.data(), nullptr, &ni, &status), -4001);
    EXPECT_EQ(status, -1013);
}

TEST(EdgeCleanupCore, OneBitMarginsSetTheirBitsAndKeepTheRest) {
    /* Left 10, white: byte 0 full, the two top bits of byte 1 set. */
    std::vector<uint8_t> src(8 * 3, 0x00);
    auto out = Clean(src, Page(1, 64, 3, 8, 10, 0, 0, 0));
    // Rows are 8 bytes long, so index 8 opens the second row. The leftmost pixel is a byte's
    // highest bit: pixels 8 and 9 are 0x80 and 0x40, together 0xC0.
    EXPECT_EQ(out[8], 0xFF);
    EXPECT_EQ(out[9], 0xC0);
    EXPECT_EQ(out[10], 0x00);
    /* Right 8: the last byte filled, the one before unchanged. */
    std::vector<uint8_t> ones(8 * 3, 0x5A);
    NIDATA black = Page(1, 64, 3, 8, 0, 0, 8, 0);
    black.OutImage.BW.BackgroundColor = 100;
    out = Clean(ones, black);
    // Pixels 56 to 63 are byte 7 of a row, which is index 15 in the second row.
    EXPECT_EQ(out[15], 0x00);
    EXPECT_EQ(out[14], 0x5A);
    /* Width 13 in rows of 2 bytes: Right 3 fills pixels 10 to 12 and keeps the padding bits. */
    std::vector<uint8_t> narrow(2 * 3, 0x00);
    narrow[3] = 0x01;
    NIDATA n = Page(1, 13, 3, 2, 0, 0, 3, 0);
    out = Clean(narrow, n);
    EXPECT_EQ(out[2], 0x00);
    // In the second byte pixels 10, 11 and 12 are 0x20, 0x10 and 0x08, together 0x38. The lowest
    // three bits lie beyond the width, and the one set beforehand must survive the fill.
    EXPECT_EQ(out[3], 0x38 | 0x01);
}

/* The 1-bit margins are white (bits 1) for a background colour above 127
 * and black at 127 and below. */
TEST(EdgeCleanupCore, OneBitMarginsAreWhiteFromBackground128) {
    const struct {
        uint8_t background, fill;
    } cases[] = {{0, 0x00}, {127, 0x00}, {128, 0xFF}, {255, 0xFF}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> src(8 * 3, 0x5A);
        NIDATA ni = Page(1, 64, 3, 8, 8, 0, 0, 0);
        ni.OutImage.BW.BackgroundColor = c.background;
        const auto out = Clean(src, ni);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(out[size_t(row) * 8], c.fill) << int(c.background) << " row " << row;
            EXPECT_EQ(out[size_t(row) * 8 + 1], 0x5A) << int(c.background) << " row " << row;
        }
    }
}

TEST(EdgeCleanupCore, MarginsLargerThanThePageAreSplitInHalf) {
    std::vector<uint8_t> src(1000 * 4, 0);
    const auto out = Clean(src, Page(8, 1000, 4, 1000, 600, 0, 600, 0));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 200; }));
    std::vector<uint8_t> tall(10 * 5, 0);
    // Five rows do not halve evenly, so this also checks that no middle row is left between the
    // two shares.
    const auto rows = Clean(tall, Page(8, 10, 5, 10, 0, 9, 0, 9));
    EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](uint8_t v) { return v == 200; }));
    /* Margins are measured against the whole width, also past 65535 pixels. */
    std::vector<uint8_t> wide(70000, 0);
    // Cut to 16 bits, the width would be 70000 - 65536 = 4464, less than both margins together,
    // and they would be split. With the full width the right margin starts at 70000 - 3000 =
    // 67000.
    const auto line = Clean(wide, Page(8, 70000, 1, 70000, 3000, 0, 3000, 0));
    EXPECT_EQ(std::count(line.begin(), line.end(), uint8_t(200)), 6000);
    EXPECT_EQ(line[2999], 200);
    EXPECT_EQ(line[3000], 0);
    EXPECT_EQ(line[66999], 0);
    EXPECT_EQ(line[67000], 200);
}

TEST(EdgeCleanupCore, BottomRowsAndSideMarginsOfGrayAndPaddedRows) {
    /* Pixel 10 in rows of 16: Right 2 fills pixels 8 and 9, the padding stays. */
    std::vector<uint8_t> src(16 * 6, 1);
    const auto out = Clean(src, Page(8, 10, 6, 16, 1, 0, 2, 3));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint8_t v = out[size_t(y) * 16 + x];
            // Bottom 3 of 6 rows starts at row 3. These rows are filled over all 16 bytes, padding
            // included, unlike the side margins.
            if (y >= 3) EXPECT_EQ(v, 200) << x << "," << y;
            else if (x == 0 || x == 8 || x == 9) EXPECT_EQ(v, 200) << x << "," << y;
            else EXPECT_EQ(v, 1) << x << "," << y;
        }
}

TEST(EdgeCleanupCore, ColourMarginsFillTheColourBytesAndKeepTheFourth) {
    std::vector<uint8_t> rgb(3 * 5 * 3, 9);
    const auto out = Clean(rgb, Page(24, 5, 3, 15, 1, 1, 1, 0));
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[2], 30);
    EXPECT_EQ(out[15 + 3], 9);        /* row 1, pixel 1 */
    EXPECT_EQ(out[15 + 12 + 1], 20);  /* row 1, pixel 4 */
    std::vector<uint8_t> xrgb(4 * 4 * 2, 9);
    NIDATA ni = Page(32, 4, 2, 16, 0, 0, 1, 0);
    // Page gives 32-bit pages mode 8; in mode 16 the unused byte comes before the colour bytes.
    // Pixel 3 starts at byte 12, so that byte keeps its 9 and bytes 13 to 15 take 10, 20 and 30.
    ni.InImage.ScanMode = 16;
    const auto x = Clean(xrgb, ni);
    EXPECT_EQ(x[12], 9);
    EXPECT_EQ(x[13], 10);
    EXPECT_EQ(x[15], 30);
    EXPECT_EQ(x[8], 9);
}

struct Exported {
    long result, status;
    std::vector<uint8_t> out;
    NIDATA ni;
};

// Passes a null destination, so the library allocates the page and this helper must release it
// after copying. The copy's length is the input's size in tight rows, for instance (1 * 13 + 7) /
// 8 = 2 bytes for 13 one-bit pixels, so it suits modes that keep the page's size. Without a
// buffer, out stays empty.
Exported Export(const std::vector<uint8_t>& src, NIDATA ni, uint8_t modes) {
    ni.OutImage.EdgeCleanup = modes;
    Exported e{0, 0, {}, {}};
    uint8_t* des = nullptr;
    e.result = EdgeCleanup(src.data(), &des, &ni, nullptr, &e.status);
    if (des) {
        const size_t tight = (size_t(ni.InImage.BitsPerPixel) * ni.InImage.Pixel + 7) / 8;
        e.out.assign(des, des + tight * ni.InImage.Line);
        imva::FreeMemoryBlock(des);
    }
    e.ni = ni;
    return e;
}

TEST(EdgeCleanupExport, FixedModeMakesATightPageAndTheCardModesKeepAPageThatIsNoCard) {
    std::vector<uint8_t> src(16 * 6, 1);
    const NIDATA ni = Page(8, 10, 6, 16, 1, 1, 1, 1);
    const Exported fixed = Export(src, ni, 0x01);
    ASSERT_EQ(fixed.result, 0);
    ASSERT_EQ(fixed.out.size(), 60u);
    EXPECT_EQ(fixed.out[0], 200);
    // Rows shrink from 16 to 10 bytes, so index 11 is pixel 1 of row 1, inside the margins, and
    // index 19 is pixel 9, in the right margin.
    EXPECT_EQ(fixed.out[11], 1);
    EXPECT_EQ(fixed.out[19], 200);
    EXPECT_EQ(uint32_t(fixed.ni.OutImage.ImageWidth), 10u);
    /* Automatic and fixed together: the automatic mode is left out. */
    EXPECT_EQ(Export(src, ni, 0x03).out, fixed.out);
    // With no mode bit set the call succeeds but hands out no buffer, so a result of 0 alone does
    // not promise a page.
    const Exported none = Export(src, ni, 0x00);
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(none.out.empty());
    /* The card modes on a gray page, which is no ID card: the whole page,
     * made tight. */
    for (uint8_t mode : {0x04, 0x0C}) {
        const Exported e = Export(src, ni, mode);
        EXPECT_EQ(e.result, 0) << int(mode);
        EXPECT_EQ(e.status, 0) << int(mode);
        ASSERT_EQ(e.out.size(), 60u) << int(mode);
        EXPECT_EQ(e.out[0], 1) << int(mode);
        EXPECT_EQ(uint32_t(e.ni.OutImage.ImageWidth), 10u);
        EXPECT_EQ(uint32_t(e.ni.OutImage.ImageHeight), 6u);
    }
    std::vector<uint8_t> bits(2 * 6, 0);
    const NIDATA bw = Page(1, 13, 6, 2, 1, 1, 1, 1);
    const Exported notBw = Export(bits, bw, 0x02);
    EXPECT_EQ(notBw.result, -4003);
    EXPECT_EQ(notBw.status, -1006);
    NIDATA jpeg = ni;
    jpeg.InImage.ScanMode = 0x82;
    EXPECT_EQ(Export(src, jpeg, 0x01).status, -1014);
    std::vector<uint8_t> x32(4 * 10 * 6, 0);
    // The core routine fills 32-bit pages, but the export refuses them.
    const Exported deep = Export(x32, Page(32, 10, 6, 40, 1, 1, 1, 1), 0x01);
    EXPECT_EQ(deep.result, -4003);
    EXPECT_EQ(deep.status, -1008);
}

/* The automatic modes erode the dark borders of a generated scan whose
 * document lies off-centre on a dark backing; the margins of the request are
 * the expected border depths. */
TEST(EdgeCleanupExport, TheAutomaticModesEraseDarkScannerBorders) {
    scangen::PageSpec spec;
    spec.dpi = 100;
    spec.channels = 1;
    spec.backing = scangen::Backing::Dark;
    spec.scanWidth = 7.0, spec.scanHeight = 9.0;
    // The borders are 0.2 inch left, 7.0 - 6.9 = 0.1 right, 0.1 top and 9.0 - 8.85 = 0.15 bottom:
    // 20, 10, 10 and 15 pixels at 100 dpi, all within the requested 30.
    spec.docWidth = 6.7, spec.docHeight = 8.75;
    spec.centreX = 0.2 + 3.35, spec.centreY = 0.1 + 4.375;
    const scangen::Page page = scangen::Render(spec);
    for (uint8_t mode : {uint8_t(0x02), uint8_t(0x82)}) {
        NIDATA ni = Page(8, uint32_t(page.width), uint32_t(page.height), uint32_t(page.stride), 30, 30, 30, 30);
        ni.InImage.XRes = ni.InImage.YRes = 100;
        const Exported e = Export(page.pixels, ni, mode);
        ASSERT_EQ(e.result, 0) << int(mode);
        ASSERT_EQ(e.status, 0) << int(mode);
        ASSERT_EQ(e.out.size(), page.pixels.size());
        // Column 10 lies in the 20-pixel left border. Checking that the source is dark there shows
        // that the mode did the brightening. Row 4 below lies in the 10-pixel top border.
        EXPECT_LT(page.pixels[size_t(page.height / 2) * page.stride + 10], 60);
        EXPECT_GT(e.out[size_t(page.height / 2) * page.stride + 10], 150) << int(mode);
        EXPECT_GT(e.out[size_t(4) * page.stride + size_t(page.width / 2)], 150) << int(mode);
    }
    /* A card-sized page is left as it is: a remark, no failure. */
    std::vector<uint8_t> card(300 * 200, 20);
    NIDATA ni = Page(8, 300, 200, 300, 10, 10, 10, 10);
    ni.InImage.XRes = ni.InImage.YRes = 100;
    const Exported e = Export(card, ni, 0x02);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.status, -1024);
}

TEST(EdgeCleanupExport, APageThatIsAlsoTheOutputIsCleanedInPlace) {
    std::vector<uint8_t> page(10 * 6, 1);
    NIDATA ni = Page(8, 10, 6, 10, 1, 1, 1, 1);
    ni.OutImage.EdgeCleanup = 0x01;
    // The destination already points at the source, so the result lands in the caller's memory and
    // the test has nothing to release.
    uint8_t* des = page.data();
    long status = 3;
    ASSERT_EQ(EdgeCleanup(page.data(), &des, &ni, nullptr, &status), 0);
    EXPECT_EQ(des, page.data());
    EXPECT_EQ(page[0], 200);
    EXPECT_EQ(page[11], 1);
    EXPECT_EQ(page[19], 200);
}

TEST(EdgeCleanupExport, ADocumentColourOnOneBitPagesIsTheRegionsMajority) {
    /* Mostly white inside the margins: the margins become white, whatever BW.BackgroundColor says. */
    std::vector<uint8_t> bits(2 * 10, 0xFF);
    // Left 2 leaves pixels 2 to 15 of a row to be counted: 6 black and 8 white, so white wins.
    // With the margin counted too it would be 8 against 8.
    for (int y = 0; y < 10; ++y) bits[size_t(y) * 2] = 0x00, bits[size_t(y) * 2 + 1] = 0xFF;
    NIDATA ni = Page(1, 16, 10, 2, 2, 0, 0, 0);
    ni.OutImage.BW.BackgroundColor = 0;
    // 0x41 is the fixed mode 0x01 plus bit 0x40, which takes the fill from the document instead of
    // the request. With 0x01 alone the same margins turn black.
    const Exported e = Export(bits, ni, 0x41);
    ASSERT_EQ(e.result, 0);
    EXPECT_EQ(e.out[0], 0xC0);
    EXPECT_EQ(e.out[1], 0xFF);
    const Exported plain = Export(bits, ni, 0x01);
    EXPECT_EQ(plain.out[0], 0x00);
}

TEST(EdgeCleanupExport, ADocumentColourOnGrayAndColourPagesIsTheDetectedPaper) {
    /* A cream page at 200 dpi, two inches square, dark margins of 20 pixels
     * and a few ink strokes: the margins take the paper's colour. */
    const uint32_t w = 400, h = 400;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            const bool margin = x < 20 || y < 20 || x >= w - 20 || y >= h - 20, ink = !margin && y % 40 < 3;
            const uint8_t c[3] = {uint8_t(margin ? 20 : ink ? 30 : 245), uint8_t(margin ? 20 : ink ? 30 : 238),
                                  uint8_t(margin ? 20 : ink ? 35 : 215)};
            std::memcpy(p, c, 3);
        }
    NIDATA ni = Page(24, w, h, w * 3, 20, 20, 20, 20);
    ni.InImage.XRes = ni.InImage.YRes = 200;
    const Exported e = Export(rgb, ni, 0x41);
    ASSERT_EQ(e.result, 0);
    ASSERT_FALSE(e.out.empty());
    EXPECT_NEAR(e.out[0], 245, 4);
    EXPECT_NEAR(e.out[1], 238, 4);
    EXPECT_NEAR(e.out[2], 215, 4);
    std::vector<uint8_t> gray(size_t(w) * h);
    // The gray page is the colour page's green channel, hence the expected paper value of 238.
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = rgb[3 * i + 1];
    NIDATA g = Page(8, w, h, w, 20, 20, 20, 20);
    g.InImage.XRes = g.InImage.YRes = 200;
    const Exported eg = Export(gray, g, 0x41);
    ASSERT_EQ(eg.result, 0);
    EXPECT_NEAR(eg.out[0], 238, 4);
    /* Under one inch colour detection finds nothing: the region's rounded mean. */
    std::vector<uint8_t> small(10 * 6, 0);
    for (size_t i = 0; i < small.size(); ++i) small[i] = uint8_t(i % 2 ? 101 : 100);
    const Exported es = Export(small, Page(8, 10, 6, 10, 1, 1, 1, 1), 0x41);
    ASSERT_EQ(es.result, 0);
    EXPECT_EQ(es.out[0], 101);  /* 8 x 4 pixels, half 100, half 101: 100.5 rounds up */
}

TEST(EdgeCleanupExport, MemoryShortageReleasesTheWorkCopy) {
    std::vector<uint8_t> src(16 * 6, 1);
    const NIDATA ni = Page(8, 10, 6, 16, 1, 1, 1, 1);
    for (uint64_t n = 1; n <= 2; ++n) {
        // The call's first and then its second allocation fails. The debug word is set before the
        // first memory reading, so both readings are taken under the same setting. They must
        // match: what the first allocation got has to be released when the second fails.
        imva::SetDebugWord(imva::kDebugMemory);
        const uint32_t before = imva::MemoryUsage_Current();
        imva::SetAllocationFailure(n);
        const Exported e = Export(src, ni, 0x01);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(e.result, -4001) << n;
        EXPECT_EQ(e.status, -1012) << n;
        EXPECT_TRUE(e.out.empty());
        EXPECT_EQ(imva::MemoryUsage_Current(), before) << n;
        imva::SetDebugWord(0);
    }
}

// Runs scanners A, B and A, and reads the choice back from the debug log. The third call matters:
// a setting carried over from B would give 011 instead of 010.
TEST(EdgeCleanupExport, SettingsAreReadForEachScanner) {
    vexo_test::TempDir dir;
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the library can read it.
    std::ofstream(dir.file("Imvara.ini")) << "[ScannerA]\nEdgeCleanup_EnableAutoTear=0\n[ScannerB]\nEdgeCleanup_EnableAutoTear=1\n";
    imva::SetIniFolder(dir.path().c_str());
    imva::DebugVarInitilize(1, dir.path().c_str());
    std::vector<uint8_t> src(100, 200);
    NIDATA a = Page(8, 10, 10, 10, 1, 1, 1, 1);
    std::strcpy(a.Model, "ScannerA");
    NIDATA b = a;
    std::strcpy(b.Model, "ScannerB");
    Export(src, a, 0x02);
    Export(src, b, 0x02);
    Export(src, a, 0x02);
    imva::DebugVarInitilize(0, "");
    std::ifstream log(dir.file("DebugLog.Log"));
    /* Per call: '1' when the settings switched the tear mode on, else '0';
     * every call ends with its exit line. */
    std::string line, strong;
    int exits = 0;
    while (std::getline(log, line)) {
        if (line.find("INT_EdgeCleanup EDGE_AUTOMODE or EDGE_AUTOTEARMODE mode:") != std::string::npos) strong += '0';
        // The switch-on line turns its own call's 0 into a 1. The placeholder is pushed because
        // back() on an empty string is undefined.
        if (line.find("INT_EdgeCleanup Enable EDGE_AUTOTEARMODE by INI settings.") != std::string::npos) {
            if (strong.empty()) strong += '?';
            strong.back() = '1';
        }
        if (line.find("INT_EdgeCleanup Out=") != std::string::npos) ++exits;
    }
    EXPECT_EQ(strong, "010");
    EXPECT_EQ(exits, 3);
}

}  // namespace
