/* Scanned pages cropped and deskewed through the library's strip-wise
 * exports: whole pages, strip feeds, duplex pairs and refusals. */
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "TempDir.h"

#include "ExportDriver.h"

namespace {

using scangen::Backing;

/* Whole pages are one strip each when the scanner's settings ask for page mode. */
const char* kPageMode = "[Imvara]\nPageMode=1\n";

using cdctest::A5;
using cdctest::ExpectDocument;

TEST(StripWise, WholePagesComeBackCroppedAndDeskewed) {
    struct Case {
        double angle;
        Backing backing;
        int dpi, channels;
    } cases[] = {{0, Backing::Light, 300, 3},       {2.0, Backing::Light, 200, 3},
                 {-3.5, Backing::Dark, 300, 1},     {5.0, Backing::Striped, 200, 3},
                 {-1.2, Backing::ColourCast, 300, 4}, {0.6, Backing::Dark, 600, 1}};
    cdctest::CropLibrary lib(kPageMode);
    for (const Case& c : cases) {
        const scangen::PageSpec spec = A5(c.angle, c.backing, c.dpi, c.channels);
        const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), c.dpi);
        NIDATA ni = lib.Record(scan, 1, 1);
        int used = 0;
        const cdctest::Document d = lib.Feed(scan, 0, scan.height, &ni, &used);
        EXPECT_EQ(d.requestLines, 0);
        char what[96];
        snprintf(what, sizeof what, "angle %.1f backing %d at %d dpi", c.angle, int(c.backing), c.dpi);
        ExpectDocument(d, spec, what);
    }
}

/* The one-call export runs the strip-wise route on the whole sheet-fed page;
 * a flatbed page goes to the multi-document engine, which finds the one
 * document (nothing left to fetch). */
TEST(StripWise, TheOneCallExportCropsASheetFedPage) {
    cdctest::CropLibrary lib(kPageMode);
    const scangen::PageSpec spec = A5(-2.5, Backing::Dark, 200, 3);
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), 200);
    NIDATA ni = lib.Record(scan, 1, 1);
    ExpectDocument(lib.OneCall(scan, &ni), spec, "one call");
    NIDATA flatbed = lib.Record(scan, 0, 1);
    const cdctest::Document d = lib.OneCall(scan, &flatbed);
    EXPECT_EQ(d.msg, 0);
    EXPECT_EQ(d.status, 0);
    EXPECT_FALSE(d.image.empty());
}

TEST(StripWise, AStripFeedGivesWhatTheWholePagesGive) {
    /* Two documents of a continuous feed, each strip cut in the gap below
     * its document. */
    const scangen::PageSpec first = A5(2.5, Backing::Light, 200, 3), second = A5(-1.0, Backing::Light, 200, 3);
    const std::vector<scangen::Page> pages = {scangen::Render(first), scangen::Render(second)};
    const cdctest::Scan feed = cdctest::Concatenate(pages, 200);
    std::vector<cdctest::Document> strips;
    {
        cdctest::CropLibrary lib;
        strips = lib.FeedStrips(feed, {pages[0].height, pages[1].height});
    }
    cdctest::CropLibrary whole(kPageMode);
    for (int k = 0; k < 2; ++k) {
        const cdctest::Scan scan = cdctest::FromPage(pages[size_t(k)], 200);
        NIDATA ni = whole.Record(scan, 1, uint16_t(k + 1));
        int used = 0;
        const cdctest::Document w = whole.Feed(scan, 0, scan.height, &ni, &used);
        ASSERT_GE(strips.size(), size_t(k + 1));
        const cdctest::Document& s = strips[size_t(k)];
        ExpectDocument(s, k == 0 ? first : second, "strip " + std::to_string(k));
        EXPECT_NEAR(s.angle, w.angle, 0.1) << k;
        EXPECT_NEAR(s.width, w.width, 2) << k;
        EXPECT_NEAR(s.height, w.height, 2) << k;
    }
}

TEST(StripWise, ASkewedDocumentCutThroughItsLowestCornerAsksForTheLinesBelow) {
    const scangen::PageSpec spec = A5(3.0, Backing::Light, 200, 3);
    const scangen::Page page = scangen::Render(spec);
    const cdctest::Scan scan = cdctest::FromPage(page, 200);
    const int cut = page.truth.lowestRow - 20;
    cdctest::CropLibrary lib;
    NIDATA ni = lib.Record(scan, 1, 1);
    int used = 0;
    const cdctest::Document d = lib.Feed(scan, 0, cut, &ni, &used);
    EXPECT_GT(d.requestLines, 0);
    EXPECT_GT(used, cut);
    ExpectDocument(d, spec, "cut through the lowest corner");
}

TEST(StripWise, DuplexRearTakesTheMirroredFrontAngleAndSize) {
    const scangen::PageSpec front = A5(1.8, Backing::Dark, 200, 3);
    const scangen::PageSpec rear = scangen::RearOf(front);
    const cdctest::Scan f = cdctest::FromPage(scangen::Render(front), 200);
    const cdctest::Scan r = cdctest::FromPage(scangen::Render(rear), 200);
    cdctest::CropLibrary lib;
    NIDATA nf = lib.Record(f, 2, 1), nr = lib.Record(r, 2, 2);
    int used = 0;
    const cdctest::Document df = lib.Feed(f, 0, f.height, &nf, &used);
    const cdctest::Document dr = lib.Feed(r, 0, r.height, &nr, &used);
    ExpectDocument(df, front, "front");
    ExpectDocument(dr, rear, "rear");
    EXPECT_FLOAT_EQ(dr.angle, -df.angle);
    EXPECT_EQ(dr.width, df.width);
    EXPECT_EQ(dr.height, df.height);
}

TEST(StripWise, NoDocumentIsARemarkNeverAFoundDocument) {
    scangen::PageSpec blank = A5(0, Backing::Light, 200, 3);
    blank.docWidth = blank.docHeight = 0;
    scangen::PageSpec tiny = A5(0, Backing::Light, 200, 3);
    tiny.docWidth = tiny.docHeight = 0.5;
    const scangen::PageSpec real = A5(1.0, Backing::Light, 200, 3);
    cdctest::CropLibrary lib;
    uint16_t page = 1;
    for (const scangen::PageSpec* s : {&blank, &tiny}) {
        const cdctest::Scan scan = cdctest::FromPage(scangen::Render(*s), 200);
        NIDATA ni = lib.Record(scan, 1, page++);
        int used = 0;
        const cdctest::Document d = lib.Feed(scan, 0, scan.height, &ni, &used);
        EXPECT_EQ(d.msg, 0);
        EXPECT_EQ(d.status, -1024);
        EXPECT_FALSE(d.found());
    }
    /* The side starts a page again at its next strip. */
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(real), 200);
    NIDATA ni = lib.Record(scan, 1, page++);
    int used = 0;
    ExpectDocument(lib.Feed(scan, 0, scan.height, &ni, &used), real, "after the refusals");
}

TEST(StripWise, TheInterfaceRefusesWhatItCannotCrop) {
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(A5(1.0, Backing::Light, 200, 1)), 200);
    cdctest::CropLibrary lib;
    struct Case {
        const char* name;
        void (*change)(NIDATA&);
        long msg, status;
    } cases[] = {
        {"unknown paper path", [](NIDATA& n) { n.InImage.ScanType = 0; }, -4002, -1007},
        {"black-and-white input", [](NIDATA& n) { n.InImage.ScanMode = 1; }, -4003, -1006},
        {"16 bits per pixel", [](NIDATA& n) { n.InImage.BitsPerPixel = 16; }, -4002, -1006},
    };
    for (const Case& c : cases) {
        NIDATA ni = lib.Record(scan, 1, 1);
        c.change(ni);
        int used = 0;
        const cdctest::Document d = lib.Feed(scan, 0, scan.height, &ni, &used);
        EXPECT_EQ(d.msg, c.msg) << c.name;
        EXPECT_EQ(d.status, c.status) << c.name;
    }
    EXPECT_EQ(lib.Reset(), 0);
    /* after the refusals and the reset the next page is cropped */
    NIDATA ni = lib.Record(scan, 1, 1);
    int used = 0;
    ExpectDocument(lib.Feed(scan, 0, scan.height, &ni, &used), A5(1.0, Backing::Light, 200, 1), "after them");
}

TEST(StripWise, ABadSensorColumnIsCountedAndFilledWhenAsked) {
    for (bool fill : {false, true}) {
        scangen::PageSpec spec = A5(2.0, Backing::Light, 200, 3);
        spec.badColumn = 700;
        const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), 200);
        cdctest::CropLibrary lib(fill ? "[Imvara]\nFillBadPixels=1\n" : "");
        NIDATA ni = lib.Record(scan, 1, 1);
        int used = 0;
        const cdctest::Document d = lib.Feed(scan, 0, scan.height, &ni, &used);
        ASSERT_TRUE(d.found()) << fill;
        EXPECT_EQ(d.badColumns, fill ? 1 : 0);
        /* The column crosses the page's text-free margin between the first
         * fiducials: dark pixels there come from it alone. */
        int dark = 0;
        for (int y = int(0.7 * 200); y < int(0.9 * 200); ++y)
            for (int x = 0; x < d.width; ++x) dark += d.image[(size_t(y) * d.width + x) * 3] < 120;
        if (fill)
            EXPECT_EQ(dark, 0);
        else
            EXPECT_GT(dark, 20);
    }
}

TEST(StripWise, TheSampleGridIsDumpedOnlyWhenTheDebugWordAsksForImages) {
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(A5(1.0, Backing::Light, 200, 1)), 200);
    for (bool images : {false, true}) {
        vexo_test::TempDir dumps;
        cdctest::CropLibrary lib;
        lib.Debug(images ? 0x40000005u : 0x00000005u, dumps.path());
        NIDATA ni = lib.Record(scan, 1, 1);
        int used = 0;
        ASSERT_TRUE(lib.Feed(scan, 0, scan.height, &ni, &used).found());
        for (const char* name : {"ImvaCDC_ScaledImage_Org.tif", "ImvaCDC_ScaledImage_Lum.tif", "ImvaCDC_edge.tif"})
            EXPECT_EQ(std::filesystem::exists(dumps.file(name)), images) << name;
        lib.Debug(0, dumps.path());
    }
}

TEST(StripWise, OneAndEightThreadsGiveTheSameImage) {
    const scangen::PageSpec spec = A5(-2.3, Backing::ColourCast, 200, 3);
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), 200);
    std::vector<uint8_t> images[2];
    float angles[2];
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(k == 0 ? 1 : 8);
        cdctest::CropLibrary lib(kPageMode);
        NIDATA ni = lib.Record(scan, 1, 1);
        int used = 0;
        const cdctest::Document d = lib.Feed(scan, 0, scan.height, &ni, &used);
        ASSERT_TRUE(d.found());
        images[k] = d.image;
        angles[k] = d.angle;
    }
    EXPECT_EQ(angles[0], angles[1]);
    EXPECT_TRUE(images[0] == images[1]);
}

}  // namespace

/* A duplex rear that refers to its front takes the front's box mirrored and
 * moves it to its own top-left corner when that corner lies at most 0.4 inch
 * (80 pixels at 200 dpi) from the mirrored one, in each direction on its own:
 * a rear sheet shifted by 0.36 inch is cropped where it lies, one shifted by
 * 0.44 inch keeps the mirrored box, so its content lands 0.44 inch off. */
TEST(StripWise, TheRearMovesTheMirroredFrontBoxOnlyByACloseCorner) {
    struct Case {
        double sx, sy;   /* shift of the rear sheet, inches */
        bool followX, followY;
        int dpiY;        /* 200 as across, or 300 across and 200 down: the limit is 0.4 inch on each axis */
    } cases[] = {{0.36, 0, true, true, 200},     {0.44, 0, false, true, 200},     {0, 0.36, true, true, 200},
                 {0, 0.44, true, false, 200},    {-0.36, 0.44, true, false, 200}, {0.44, 0.36, false, true, 200},
                 {0.36, 0.36, true, true, 300},  {0.44, 0.44, false, false, 300}};
    for (const Case& c : cases) {
        const int dpi = c.dpiY == 300 ? 300 : 200, dpiY = 200;
        scangen::PageSpec front = A5(0, Backing::Dark, dpi, 1);
        front.dpiY = dpiY;
        scangen::PageSpec rear = scangen::RearOf(front);
        rear.centreX += c.sx;
        rear.centreY += c.sy;
        const cdctest::Scan f = cdctest::FromPage(scangen::Render(front), dpi);
        const cdctest::Scan r = cdctest::FromPage(scangen::Render(rear), dpi);
        cdctest::CropLibrary lib;
        NIDATA nf = lib.Record(f, 2, 1), nr = lib.Record(r, 2, 2);
        nf.InImage.YRes = nr.InImage.YRes = uint16_t(dpiY);
        int used = 0;
        const cdctest::Document df = lib.Feed(f, 0, f.height, &nf, &used);
        const cdctest::Document dr = lib.Feed(r, 0, r.height, &nr, &used);
        char what[80];
        snprintf(what, sizeof what, "rear shifted by %.2f, %.2f inch at %dx%d dpi", c.sx, c.sy, dpi, dpiY);
        ASSERT_TRUE(df.found() && dr.found()) << what;
        EXPECT_EQ(dr.width, df.width) << what;
        EXPECT_EQ(dr.height, df.height) << what;
        /* Where the rear's marks are: at their place in a box on the rear
         * sheet, or moved by the shift the box did not follow. */
        const scangen::Truth t = scangen::Ground(rear);
        const double ox = c.followX ? 0 : c.sx * dpi, oy = c.followY ? 0 : c.sy * dpiY;
        int checked = 0;
        for (const scangen::Point& m : t.fiducialsOut) {
            /* marks the shifted content pushes to the output's edge are cut */
            if (m.x + ox > dr.width - 0.2 * dpi || m.y + oy > dr.height - 0.2 * dpiY) continue;
            ++checked;
            double cx = 0, cy = 0;
            ASSERT_TRUE(cdctest::DarkCentroid(dr, m.x + ox, m.y + oy, int(0.15 * dpiY), &cx, &cy)) << what;
            EXPECT_NEAR(cx, m.x + ox, 0.04 * dpi) << what;
            EXPECT_NEAR(cy, m.y + oy, 0.04 * dpiY) << what;
        }
        EXPECT_GE(checked, 2) << what;
    }
}
