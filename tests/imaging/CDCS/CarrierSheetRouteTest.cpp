/* Documents without a carrier sheet fed through the carrier-sheet route of
 * the library's crop-deskew exports (OutImage.AutoCrop bit 0x10 clear):
 * whole pages, strip feeds and duplex pairs come back cropped and deskewed;
 * a page the route does not crop (no usable document found, or neither crop
 * nor deskew asked) goes out as it came. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "ExportDriver.h"

namespace {

using scangen::Backing;

const char* kPageMode = "[Imvara]\nPageMode=1\n";
constexpr uint8_t kCarrierSheet = 0x01;

using cdctest::A5;
using cdctest::ExpectDocument;

/* One sample at 100 dpi: how far further out the route's side may lie. */
constexpr double kSheetSlack = 0.01;

cdctest::Document Whole(cdctest::CropLibrary& lib, const cdctest::Scan& scan, uint8_t route, uint8_t scanType = 1,
                        uint16_t page = 1) {
    NIDATA ni = lib.Record(scan, scanType, page);
    ni.OutImage.AutoCrop = route;
    int used = 0;
    return lib.Feed(scan, 0, scan.height, &ni, &used);
}

TEST(CarrierSheetRoute, WholePagesComeBackCroppedAndDeskewed) {
    struct Case {
        double angle;
        Backing backing;
        int dpi, channels;
    } cases[] = {{0, Backing::Light, 300, 3},   {2.0, Backing::Light, 200, 3},       {-3.5, Backing::Dark, 300, 1},
                 {5.0, Backing::Striped, 200, 3}, {-1.2, Backing::ColourCast, 300, 4}};
    cdctest::CropLibrary sheet(kPageMode);
    for (const Case& c : cases) {
        const scangen::PageSpec spec = A5(c.angle, c.backing, c.dpi, c.channels);
        const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), c.dpi);
        char what[96];
        snprintf(what, sizeof what, "angle %.1f backing %d at %d dpi", c.angle, int(c.backing), c.dpi);
        const cdctest::Document d = Whole(sheet, scan, kCarrierSheet);
        EXPECT_EQ(d.requestLines, 0) << what;
        ExpectDocument(d, spec, what, kSheetSlack);
    }
}

/* The one-call export on a page the route does not crop: the page itself,
 * byte for byte, where the plain route has no page to hand out. */
TEST(CarrierSheetRoute, APageWithoutAUsableDocumentGoesOutAsItCame) {
    struct Case {
        double width, height; /* document, inches: none, or smaller than the engine takes */
        int channels;
        uint8_t autoCrop, rotate;
    } cases[] = {{0, 0, 3, kCarrierSheet, 1}, {0.5, 0.5, 1, kCarrierSheet, 1}, {0.5, 0.5, 4, kCarrierSheet, 1},
                 /* below 0.8 inch in one or both directions: the box is refused as too small */
                 {0.7, 0.7, 3, kCarrierSheet, 1}, {0.75, 0.75, 1, kCarrierSheet, 1}, {0.6, 5.0, 1, kCarrierSheet, 1},
                 /* neither crop nor deskew asked: nothing to do on a page with a document */
                 {5.0, 5.0, 3, 0x00, 0}, {5.0, 5.0, 1, 0x00, 0}};
    for (const Case& c : cases) {
        scangen::PageSpec spec = A5(1.0, Backing::Dark, 200, c.channels);
        spec.docWidth = c.width, spec.docHeight = c.height;
        const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), 200);
        char what[80];
        snprintf(what, sizeof what, "document %.2fx%.2f inch, %d channels, AutoCrop 0x%02X", c.width, c.height,
                 c.channels, c.autoCrop);
        cdctest::CropLibrary lib(kPageMode);
        NIDATA ni = lib.Record(scan, 1, 1);
        ni.OutImage.AutoCrop = c.autoCrop;
        ni.OutImage.Rotate = c.rotate;
        const cdctest::Document d = lib.OneCall(scan, &ni);
        EXPECT_EQ(d.msg, 0) << what;
        EXPECT_EQ(d.status, 0) << what;
        EXPECT_EQ(d.width, scan.width) << what;
        EXPECT_EQ(d.height, scan.height) << what;
        EXPECT_TRUE(d.image == scan.pixels) << what;
    }
    /* Deskewing alone is work: that page is turned, not passed through. */
    scangen::PageSpec spec = A5(1.0, Backing::Dark, 200, 1);
    spec.docWidth = spec.docHeight = 5.0;
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), 200);
    cdctest::CropLibrary lib(kPageMode);
    NIDATA ni = lib.Record(scan, 1, 1);
    ni.OutImage.AutoCrop = 0x00;
    ni.OutImage.Rotate = 1;
    const cdctest::Document d = lib.OneCall(scan, &ni);
    EXPECT_EQ(d.msg, 0);
    EXPECT_NEAR(d.angle, -1.0, 0.2);
    EXPECT_FALSE(d.image == scan.pixels);
    /* the whole page turned: its bounding box */
    const double a = 1.0 * M_PI / 180;
    EXPECT_NEAR(d.width, scan.width * std::cos(a) + scan.height * std::sin(a), 2.0);
    EXPECT_NEAR(d.height, scan.height * std::cos(a) + scan.width * std::sin(a), 2.0);
}

TEST(CarrierSheetRoute, TheOneCallExportCropsThroughTheCarrierSheetEngine) {
    cdctest::CropLibrary lib(kPageMode);
    for (int channels : {3, 1}) {
        const scangen::PageSpec spec = A5(-2.5, Backing::Dark, 200, channels);
        const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), 200);
        NIDATA ni = lib.Record(scan, 1, 1);
        ni.OutImage.AutoCrop = kCarrierSheet;
        ExpectDocument(lib.OneCall(scan, &ni), spec, "one call, channels " + std::to_string(channels));
    }
}

TEST(CarrierSheetRoute, AStripFeedGivesWhatTheWholePagesGive) {
    const scangen::PageSpec first = A5(2.5, Backing::Light, 200, 3), second = A5(-1.0, Backing::Light, 200, 3);
    const std::vector<scangen::Page> pages = {scangen::Render(first), scangen::Render(second)};
    const cdctest::Scan feed = cdctest::Concatenate(pages, 200);
    cdctest::CropLibrary strips, whole(kPageMode);
    std::vector<cdctest::Document> docs;
    int pos = 0;
    for (int k = 0; k < 2; ++k) {
        NIDATA ni = strips.Record(feed, 1, uint16_t(k + 1));
        ni.OutImage.AutoCrop = kCarrierSheet;
        int used = 0;
        docs.push_back(strips.Feed(feed, pos, pages[size_t(k)].height, &ni, &used));
        pos += used;
    }
    for (int k = 0; k < 2; ++k) {
        const cdctest::Document& s = docs[size_t(k)];
        ExpectDocument(s, k == 0 ? first : second, "strip " + std::to_string(k));
        const cdctest::Document w =
            Whole(whole, cdctest::FromPage(pages[size_t(k)], 200), kCarrierSheet, 1, uint16_t(k + 1));
        EXPECT_NEAR(s.angle, w.angle, 0.1) << k;
        EXPECT_NEAR(s.width, w.width, 2) << k;
        EXPECT_NEAR(s.height, w.height, 2) << k;
    }
}

TEST(CarrierSheetRoute, AStripCutThroughTheLowestCornerAsksForTheLinesBelow) {
    const scangen::PageSpec spec = A5(3.0, Backing::Light, 200, 3);
    const scangen::Page page = scangen::Render(spec);
    const cdctest::Scan scan = cdctest::FromPage(page, 200);
    cdctest::CropLibrary lib;
    NIDATA ni = lib.Record(scan, 1, 1);
    ni.OutImage.AutoCrop = kCarrierSheet;
    int used = 0;
    const int cut = page.truth.lowestRow - 20;
    const cdctest::Document d = lib.Feed(scan, 0, cut, &ni, &used);
    EXPECT_GT(d.requestLines, 0);
    EXPECT_GT(used, cut);
    ExpectDocument(d, spec, "cut through the lowest corner");
}

/* The rear of a duplex sheet takes its front's box mirrored; cut through its
 * own lowest corner it asks for the lines below as the front does. */
TEST(CarrierSheetRoute, ADuplexRearCutThroughTheLowestCornerAsksForTheLinesBelow) {
    const scangen::PageSpec front = A5(3.0, Backing::Light, 200, 3);
    const scangen::PageSpec rear = scangen::RearOf(front);
    const scangen::Page pages[2] = {scangen::Render(front), scangen::Render(rear)};
    cdctest::CropLibrary lib;
    for (int side = 0; side < 2; ++side) {
        const cdctest::Scan scan = cdctest::FromPage(pages[side], 200);
        NIDATA ni = lib.Record(scan, 2, uint16_t(side + 1));
        ni.OutImage.AutoCrop = kCarrierSheet;
        int used = 0;
        const int cut = pages[side].truth.lowestRow - 20;
        const cdctest::Document d = lib.Feed(scan, 0, cut, &ni, &used);
        EXPECT_GT(d.requestLines, 0) << side;
        EXPECT_GT(used, cut) << side;
        ExpectDocument(d, side ? rear : front, side ? "rear" : "front", kSheetSlack);
    }
}

TEST(CarrierSheetRoute, DuplexRearTakesTheMirroredFrontAngleAndSize) {
    const scangen::PageSpec front = A5(1.8, Backing::Dark, 200, 3);
    const scangen::PageSpec rear = scangen::RearOf(front);
    const cdctest::Scan f = cdctest::FromPage(scangen::Render(front), 200);
    const cdctest::Scan r = cdctest::FromPage(scangen::Render(rear), 200);
    cdctest::CropLibrary lib;
    for (uint16_t sheet = 0; sheet < 2; ++sheet) {
        const cdctest::Document df = Whole(lib, f, kCarrierSheet, 2, uint16_t(2 * sheet + 1));
        const cdctest::Document dr = Whole(lib, r, kCarrierSheet, 2, uint16_t(2 * sheet + 2));
        const std::string n = std::to_string(sheet);
        ExpectDocument(df, front, "front " + n);
        ExpectDocument(dr, rear, "rear " + n);
        EXPECT_FLOAT_EQ(dr.angle, -df.angle) << n;
        EXPECT_EQ(dr.width, df.width) << n;
        EXPECT_EQ(dr.height, df.height) << n;
    }
}

/* The strip route merges only the sides of a recognised sheet: without one,
 * the merge bit hands out each side as the route does without it, byte for
 * byte, sheet after sheet. */
TEST(CarrierSheetRoute, WithoutARecognisedSheetTheMergeModeHandsOutEachSide) {
    const scangen::PageSpec front = A5(1.0, Backing::Light, 200, 3);
    const scangen::PageSpec rear = scangen::RearOf(front);
    const cdctest::Scan f = cdctest::FromPage(scangen::Render(front), 200);
    const cdctest::Scan r = cdctest::FromPage(scangen::Render(rear), 200);
    cdctest::CropLibrary merging, plain;
    auto side = [](cdctest::CropLibrary& lib, const cdctest::Scan& scan, uint16_t page, uint8_t merge) {
        NIDATA ni = lib.Record(scan, 2, page);
        ni.OutImage.AutoCrop = kCarrierSheet;
        ni.OutImage.Merge2Side = merge;
        int used = 0;
        return lib.Feed(scan, 0, scan.height, &ni, &used);
    };
    for (uint16_t page = 1; page <= 4; ++page) {
        const cdctest::Scan& scan = page % 2 ? f : r;
        const cdctest::Document m = side(merging, scan, page, 0x01), p = side(plain, scan, page, 0x00);
        ExpectDocument(m, page % 2 ? front : rear, "page " + std::to_string(page));
        EXPECT_EQ(m.width, p.width) << page;
        EXPECT_EQ(m.height, p.height) << page;
        EXPECT_TRUE(m.image == p.image) << page;
    }
}

TEST(CarrierSheetRoute, NoDocumentIsARemarkNeverAFoundDocument) {
    scangen::PageSpec blank = A5(0, Backing::Light, 200, 3);
    blank.docWidth = blank.docHeight = 0;
    const scangen::PageSpec real = A5(-1.5, Backing::Light, 200, 3);
    cdctest::CropLibrary lib;
    const cdctest::Document d = Whole(lib, cdctest::FromPage(scangen::Render(blank), 200), kCarrierSheet, 1, 1);
    EXPECT_EQ(d.msg, 0);
    EXPECT_EQ(d.status, -1024);
    EXPECT_FALSE(d.found());
    ExpectDocument(Whole(lib, cdctest::FromPage(scangen::Render(real), 200), kCarrierSheet, 1, 2), real, "next page");
}

}  // namespace
