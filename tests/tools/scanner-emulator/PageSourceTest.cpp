/*
 * Checks the bytes a PageSource streams against three references: its own ink map, other
 * PageSource objects, and the rendering of the page generator. A test builds a PageGeometry,
 * constructs a source from it with a page number and sometimes a side and a document, then drains
 * it into a vector. Read appends to that vector and moves the source forward, so a drained source
 * yields nothing more and a test that needs the bytes again builds another one. Ink answers for a
 * single pixel without touching the read position, so it can be asked before or after the drain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PageSource.h"

using namespace vexo_emu;

namespace {

// Line art packs eight pixels to a byte and rounds up: 425 pixels take 54 bytes, against 425 in
// gray and 1275 in colour. Fields not set here, such as the colour filter, keep the defaults of
// PageGeometry.
PageGeometry Geometry(PixelFormat f, uint32_t pixels, uint32_t lines, uint16_t res) {
    PageGeometry g;
    g.format = f;
    g.bytesPerLine = f == PixelFormat::LineArt ? (pixels + 7) / 8 : f == PixelFormat::Gray8 ? pixels : 3 * pixels;
    g.lines = lines;
    g.xres = g.yres = res;
    return g;
}

// Leaves the source at its end. The count Read returns is dropped, so a caller that cares about
// the length must check the vector.
std::vector<uint8_t> ReadAll(PageSource& p) {
    std::vector<uint8_t> d;
    p.Read(p.size(), d);
    return d;
}

}  // namespace

TEST(ScannerEmuPage, PixelsFollowTheInkMapInEveryFormat) {
    // 425 is 53 * 8 + 1, so the last byte of a line art row holds a single pixel and the rounding
    // of the row length is exercised.
    const uint32_t w = 850 / 2, h = 1100 / 2;  // a letter page at 50 dpi
    for (PixelFormat f : {PixelFormat::LineArt, PixelFormat::Gray8, PixelFormat::Rgb24}) {
        PageSource page(Geometry(f, w, h, 50), 0);
        std::vector<uint8_t> d = ReadAll(page);
        ASSERT_EQ(d.size(), page.size());
        const uint32_t bpl = page.geometry().bytesPerLine;
        size_t inked = 0;
        for (uint32_t y = 0; y < h; y += 2) {  // every other line keeps the test quick
            for (uint32_t x = 0; x < w; ++x) {
                const bool ink = page.Ink(x, y);
                inked += ink;
                const uint8_t* line = &d[size_t(y) * bpl];
                switch (f) {
                case PixelFormat::LineArt:
                    // The leftmost pixel is the top bit and a set bit means ink: x = 10 looks at
                    // bit 0x20 of byte 1.
                    ASSERT_EQ(bool(line[x / 8] & (0x80 >> (x % 8))), ink) << x << "," << y;
                    break;
                case PixelFormat::Gray8:
                    ASSERT_EQ(line[x], ink ? kInkGray : kPaperGray) << x << "," << y;
                    break;
                case PixelFormat::Rgb24:
                    for (int c = 0; c < 3; ++c) ASSERT_EQ(line[3 * x + c], ink ? kInkRgb[c] : kPaperRgb[c]);
                    break;
                }
            }
        }
        /* Text covers a real share of the page, but most of it is paper. */
        EXPECT_GT(inked, size_t(w) * h / 100);
        // Half of the lines were counted, so the bound of a sixth of the page is a third of the
        // pixels looked at.
        EXPECT_LT(inked, size_t(w) * h / 6);
    }
}

TEST(ScannerEmuPage, MarginsAreBlankAndTheDocumentIsTheSameAtEveryResolution) {
    PageSource low(Geometry(PixelFormat::Gray8, 425, 550, 50), 0);
    PageSource high(Geometry(PixelFormat::Gray8, 850, 1100, 100), 0);
    for (uint32_t y = 0; y < 550; y += 3) {
        for (uint32_t x = 0; x < 425; ++x) {
            ASSERT_EQ(low.Ink(x, y), high.Ink(2 * x, 2 * y)) << x << "," << y;
            // At 50 dpi this leaves half an inch blank at the left, right and bottom, and a fifth
            // of an inch at the top.
            if (x < 25 || y < 10 || x >= 400 || y >= 525) {
                ASSERT_FALSE(low.Ink(x, y)) << x << "," << y;
            }
        }
    }
}

/* The text page is a sheet of 8.5 inches: a scan of 9 inches shows the
 * side's backing in the quarter inch beside it, and the same page on it. */
TEST(ScannerEmuPage, AScanWiderThanTheSheetShowsTheBackingBesideIt) {
    PageSource letter(Geometry(PixelFormat::Gray8, 850, 1100, 100), 0);
    for (Side side : {Side::Front, Side::Rear}) {
        PageSource wide(Geometry(PixelFormat::Gray8, 900, 1100, 100), 0, side);
        const std::vector<uint8_t> d = ReadAll(wide);
        const int s = side == Side::Front ? 0 : 1;
        for (uint32_t y = 0; y < 1100; y += 5) {
            const uint8_t* line = &d[size_t(y) * 900];
            // The 50 spare columns split evenly, so the sheet covers columns 25 to 874; these four
            // are the outer and inner edges of the two strips beside it.
            for (uint32_t x : {0u, 24u, 875u, 899u}) ASSERT_EQ(line[x], kBackgroundGray[s]) << x << "," << y;
            ASSERT_EQ(line[25], kPaperGray) << y;
            ASSERT_EQ(line[874], kPaperGray) << y;
            if (side == Side::Front)
                for (uint32_t x = 0; x < 850; ++x) ASSERT_EQ(wide.Ink(x + 25, y), letter.Ink(x, y)) << x << "," << y;
        }
    }
}

TEST(ScannerEmuPage, StripsOfAnySizeMakeTheSameStreamAndPagesDiffer) {
    const PageGeometry g = Geometry(PixelFormat::Rgb24, 300, 400, 100);
    PageSource whole(g, 1), strips(g, 1), other(g, 2);
    const std::vector<uint8_t> expected = ReadAll(whole);
    std::vector<uint8_t> got;
    // A row is 900 bytes. The first three reads end at byte 907, inside the second row, so the
    // read of exactly one row starts off a row boundary too. Together the sizes make 67343 of the
    // page's 360000 bytes, so each read must be served in full.
    for (size_t n : {1u, 7u, 899u, 900u, 65536u}) {
        const size_t before = got.size();
        EXPECT_EQ(strips.Read(n, got), n);
        EXPECT_EQ(got.size(), before + n);
    }
    while (!strips.atEnd()) strips.Read(12345, got);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(strips.Read(10, got), 0u);  // nothing after the end
    EXPECT_NE(ReadAll(other), expected);
}

/* A generated document: the generator's own rendering of the scanned area,
 * centred, a seed per page, mirrored (angle negated) on the rear, lineart
 * thresholded at the middle; read in any pieces. */
TEST(ScannerEmuPage, AGeneratedDocumentIsTheGeneratorsRenderingOfTheScannedArea) {
    scangen::PageSpec doc;
    doc.angle = 4;
    doc.docWidth = 2;
    doc.docHeight = 3;
    doc.backing = scangen::Backing::Dark;
    for (PixelFormat f : {PixelFormat::Gray8, PixelFormat::Rgb24, PixelFormat::LineArt})
        for (Side side : {Side::Front, Side::Rear}) {
            // 304 by 400 pixels at 100 dpi is 3.04 by 4 inches, larger than the document, so
            // backing shows around it. The centre expected below is half of that: 1.52 and 2.0.
            const PageGeometry g = Geometry(f, 304, 400, 100);
            PageSource page(g, 2, side, doc);
            const scangen::PageSpec spec = DocumentOnSide(doc, g, 2, side);
            ASSERT_NE(page.document(), nullptr);
            EXPECT_EQ(spec.angle, side == Side::Front ? 4 : -4);
            if (side == Side::Front) EXPECT_EQ(spec.seed, doc.seed + 2);
            EXPECT_DOUBLE_EQ(spec.centreX, 1.52);
            EXPECT_DOUBLE_EQ(spec.centreY, 2.0);
            const scangen::Page want = scangen::Render(spec);
            std::vector<uint8_t> got;
            while (!page.atEnd()) page.Read(777, got);
            ASSERT_EQ(got.size(), page.size());
            for (uint32_t y = 0; y < g.lines; ++y)
                for (uint32_t x = 0; x < 304; ++x) {
                    // The generator's rows have their own stride, so the two rasters are indexed
                    // separately. For line art the first channel decides: 127 is a set bit, 128 a
                    // clear one.
                    const uint8_t* w = &want.pixels[size_t(y) * want.stride + x * want.channels];
                    const uint8_t* line = &got[size_t(y) * g.bytesPerLine];
                    if (f == PixelFormat::LineArt)
                        ASSERT_EQ(bool(line[x / 8] & (0x80 >> (x % 8))), w[0] < 128) << x << "," << y;
                    else
                        for (int c = 0; c < want.channels; ++c) ASSERT_EQ(line[x * want.channels + c], w[c]);
                }
        }
}

/* Through a colour filter a gray page is the sheet's channel of that colour
 * (text page and generated form alike), a lineart page that channel at the
 * middle threshold; a colour page keeps its three channels. */
TEST(ScannerEmuPage, AColourFilterReadsOneChannelOfGrayAndLineartPages) {
    scangen::PageSpec form;
    form.docWidth = 3;
    form.docHeight = 3.5;
    form.content = scangen::Content::Form;
    form.ruling = scangen::Ruling::Green;
    const uint32_t w = 200, h = 240;
    for (bool document : {false, true})
        for (ColourFilter filter : {ColourFilter::Red, ColourFilter::Green, ColourFilter::Blue}) {
            // Turns the filter into a byte offset within an RGB pixel, which relies on Red, Green
            // and Blue being consecutive enumerators in that order.
            const int c = int(filter) - int(ColourFilter::Red);
            const auto read = [&](PixelFormat f, ColourFilter through) {
                PageGeometry g = Geometry(f, w, h, 60);
                g.filter = through;
                PageSource page = document ? PageSource(g, 0, Side::Front, form) : PageSource(g, 0);
                return ReadAll(page);
            };
            const std::vector<uint8_t> colour = read(PixelFormat::Rgb24, ColourFilter::Mix);
            const std::vector<uint8_t> gray = read(PixelFormat::Gray8, filter), bits = read(PixelFormat::LineArt, filter);
            EXPECT_EQ(read(PixelFormat::Rgb24, filter), colour);
            // Catches a filter that is ignored, which the per-pixel check would miss if the sheet
            // held neutral tones alone.
            EXPECT_NE(gray, read(PixelFormat::Gray8, ColourFilter::Mix)) << document << " " << c;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const size_t i = size_t(y) * w + x;
                    const uint8_t want = colour[3 * i + c];
                    ASSERT_EQ(gray[i], want) << document << " " << c << " " << x << "," << y;
                    ASSERT_EQ(bool(bits[y * ((w + 7) / 8) + x / 8] & (0x80 >> (x % 8))), want < 128) << x << "," << y;
                }
        }
}
