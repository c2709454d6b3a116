/* Documents that go on past what one call sees: a first strip that ends above
 * the document's bottom edge asks for the lines below it and the output call
 * gives the whole document, and a whole page that the document fills from
 * its first line to its last is kept whole, on both engines. */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "ExportDriver.h"

namespace {

using scangen::Backing;

/* Each side of the page within 0.05 inch of the document's: the marks'
 * tolerance widened from 0.04 inch by a sample at 100 dpi. */
constexpr double kSlack = 0.01;

/* The crop-deskew engine (AutoCrop bit 0x10) and the carrier-sheet engine. */
constexpr uint8_t kEngines[] = {0x11, 0x01};

/* A document 6 inches wide and `height` long on a scan 7.4 inches wide with
 * `margin` inches of backing above and below it. */
scangen::PageSpec Document(double height, double angle, Backing backing, double margin) {
    scangen::PageSpec s;
    s.dpi = 100;
    s.channels = 1;
    s.angle = angle;
    s.backing = backing;
    s.docWidth = 6.0;
    s.docHeight = height;
    s.scanWidth = 7.4;
    s.scanHeight = height + 2 * margin;
    s.centreX = 3.7;
    s.centreY = s.scanHeight / 2;
    return s;
}

std::string What(uint8_t engine, const scangen::PageSpec& s, const char* how) {
    char text[120];
    snprintf(text, sizeof text, "engine 0x%02X, %.1f in at %.1f degrees on backing %d, %s", engine, s.docHeight,
             s.angle, int(s.backing), how);
    return text;
}

TEST(OpenDocument, AFirstStripEndingAboveTheBottomEdgeAsksForTheLinesBelow) {
    struct Case {
        double height, angle;
        Backing backing;
        double cut; /* where the first strip ends, as a share of the document from its top */
    } cases[] = {{3, 0, Backing::Light, 0.6},   {3, -3, Backing::Dark, 0.5},  {8.27, 2.5, Backing::Dark, 0.5},
                 {11, 0, Backing::Dark, 0.4},   {14, -1.8, Backing::Light, 0.3}, {14, 0, Backing::Light, 0.85}};
    for (uint8_t engine : kEngines)
        for (const Case& c : cases) {
            const scangen::PageSpec spec = Document(c.height, c.angle, c.backing, 0.5);
            const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), spec.dpi);
            const int cut = int((0.5 + c.cut * c.height) * spec.dpi);
            cdctest::CropLibrary lib;
            NIDATA ni = lib.Record(scan, 1, 1);
            ni.OutImage.AutoCrop = engine;
            int used = 0;
            const cdctest::Document d = lib.Feed(scan, 0, cut, &ni, &used);
            const std::string what = What(engine, spec, "first strip cut through it");
            EXPECT_GT(d.requestLines, scan.height - cut) << what;
            EXPECT_EQ(used, scan.height) << what;
            cdctest::ExpectDocument(d, spec, what, kSlack);
        }
}

/* A continuous feed: the first strip holds the first document whole, the
 * second ends inside the second document, which the side continues without
 * a page start: its strip asks for the lines below it and the output call
 * gives the whole document there too. */
TEST(OpenDocument, ALaterStripEndingAboveTheBottomEdgeAsksForTheLinesBelow) {
    struct Case {
        double height, angle;
        double cut; /* where the second strip ends, as a share of its document from its top */
    } cases[] = {{3, 0, 0.6}, {8.27, 2.5, 0.5}, {11, -1.5, 0.4}};
    for (uint8_t engine : kEngines)
        for (const Case& c : cases) {
            const scangen::PageSpec first = Document(3, 1.0, Backing::Light, 0.5);
            const scangen::PageSpec second = Document(c.height, c.angle, Backing::Light, 0.5);
            const std::vector<scangen::Page> pages = {scangen::Render(first), scangen::Render(second)};
            const cdctest::Scan feed = cdctest::Concatenate(pages, first.dpi);
            const int cut = int((0.5 + c.cut * c.height) * first.dpi);
            cdctest::CropLibrary lib;
            const std::vector<cdctest::Document> docs = lib.FeedStrips(feed, {pages[0].height, cut}, 1, engine);
            const std::string what = What(engine, second, "second strip cut through it");
            ASSERT_EQ(docs.size(), 2u) << what; /* the second strip's request takes the rest of the feed */
            cdctest::ExpectDocument(docs[0], first, what + ": the first document", kSlack);
            EXPECT_GT(docs[1].requestLines, 0) << what;
            cdctest::ExpectDocument(docs[1], second, what, kSlack);
        }
}

/* The document fills the scan from its first line to its last (the sheet is
 * as long as the scan): neither the top nor the bottom is cut at the print.
 * Whole pages through the one-call export, and strips whose scan ends inside
 * the document: the lines the caller has are all of it. */
TEST(OpenDocument, ADocumentFillingTheScanFromTopToBottomIsKeptWhole) {
    struct Case {
        double height;
        Backing backing;
        bool strip;
    } cases[] = {{3, Backing::Dark, false}, {11, Backing::Light, false}, {14, Backing::Dark, false},
                 {11, Backing::Dark, true}, {14, Backing::Light, true}};
    for (uint8_t engine : kEngines)
        for (const Case& c : cases) {
            const scangen::PageSpec spec = Document(c.height, 0, c.backing, 0);
            const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), spec.dpi);
            cdctest::CropLibrary lib;
            NIDATA ni = lib.Record(scan, 1, 1);
            ni.OutImage.AutoCrop = engine;
            int used = 0;
            const cdctest::Document d =
                c.strip ? lib.Feed(scan, 0, scan.height / 2, &ni, &used) : lib.OneCall(scan, &ni);
            const std::string what = What(engine, spec, c.strip ? "a strip of half of it" : "whole");
            cdctest::ExpectDocument(d, spec, what, kSlack);
            /* the edges of the scan are the document's: nothing of it is cut there */
            EXPECT_GE(d.height, scan.height - 2) << what;
        }
}

/* A white sheet as wide and as long as the scan shows no edge at all: the
 * page is the whole scan, not the block of its print. */
TEST(OpenDocument, ASheetFillingTheWholeScanIsTheWholePage) {
    scangen::PageSpec spec = Document(11, 0, Backing::Light, 0);
    spec.docWidth = spec.scanWidth;
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), spec.dpi);
    for (uint8_t engine : kEngines) {
        cdctest::CropLibrary lib;
        NIDATA ni = lib.Record(scan, 1, 1);
        ni.OutImage.AutoCrop = engine;
        const cdctest::Document d = lib.OneCall(scan, &ni);
        ASSERT_TRUE(d.found()) << int(engine);
        EXPECT_GE(d.width, scan.width - 2) << int(engine);
        EXPECT_GE(d.height, scan.height - 2) << int(engine);
    }
}

}  // namespace
