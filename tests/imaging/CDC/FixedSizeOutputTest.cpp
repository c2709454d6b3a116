/* The one-call crop-deskew export on the plain route and on the
 * carrier-sheet route: a caller-given output size (fixed-size cropping) whose
 * buffer the library's allocator cannot count is refused as memory that
 * cannot be had, and never written; the finishing steps give the page. */
#include <gtest/gtest.h>

#include <cstdio>

#include "ExportDriver.h"

namespace {

const char* kPageMode = "[Imvara]\nPageMode=1\n";

TEST(FixedSizeOutput, ASizeBeyondTheAllocatorIsRefusedOnBothRoutes) {
    struct Case {
        uint8_t route;
        uint32_t width, height;
        long msg, status;
    } cases[] = {
        /* 65536 x 4 bytes x 16384 lines = 2^32 bytes: one past the allocator's count */
        {0x15, 65536, 16384, -4001, -1012},
        {0x05, 65536, 16384, -4001, -1012},
        /* a size that fits: the page comes back at that size */
        {0x15, 1000, 1400, 0, 0},
        {0x05, 1000, 1400, 0, 0},
    };
    const scangen::PageSpec spec = cdctest::A5(1.5, scangen::Backing::Dark, 150, 4);
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), 150);
    for (const Case& c : cases) {
        cdctest::CropLibrary lib(kPageMode);
        NIDATA ni = lib.Record(scan, 1, 1);
        ni.OutImage.AutoCrop = c.route;
        ni.OutImage.ImageWidth = c.width;
        ni.OutImage.ImageHeight = c.height;
        char what[64];
        snprintf(what, sizeof what, "route 0x%02X, %ux%u", c.route, c.width, c.height);
        const cdctest::Document d = lib.OneCall(scan, &ni);
        EXPECT_EQ(d.msg, c.msg) << what;
        EXPECT_EQ(d.status, c.status) << what;
        if (c.msg == 0) {
            EXPECT_EQ(d.width, int(c.width)) << what;
            EXPECT_EQ(d.height, int(c.height)) << what;
            EXPECT_EQ(d.image.size(), size_t(c.width) * c.height * 4) << what;
        } else {
            EXPECT_TRUE(d.image.empty()) << what;
        }
    }
}

/* The edge modes that ask for the dark-border erosion (automatic and tear
 * mode) give the page on both routes; the ID-card modes (document-type
 * detection, kept for documents shorter than 4.2 inches) check a card that
 * shows no ID card's print and give it back as no ID card. */
TEST(FixedSizeOutput, TheErosionRunsAndACardWithoutIdPrintIsNoIdCard) {
    struct Case {
        uint8_t edge;
        bool card;
        long msg, status;
    } cases[] = {
        {0x00, false, 0, 0},         /* no edge mode */
        {0x03, false, 0, 0},         /* automatic with fixed edge mode: automatic off, no erosion */
        {0x02, false, 0, 0},         /* automatic edge mode: erosion */
        {0x82, false, 0, 0},         /* automatic tear mode: erosion 5 */
        {0x04, false, 0, 0},         /* ID-card border on a long document: detection dropped */
        {0x00, true, 0, 0},
        {0x04, true, 0, 0},          /* ID card: document-type detection 1, none found */
        {0x0C, true, 0, 0},          /* ID card with border: document-type detection 3, none found */
    };
    scangen::PageSpec card = cdctest::A5(-1.0, scangen::Backing::Dark, 150, 3);
    card.docWidth = 3.37, card.docHeight = 2.13, card.scanWidth = 4.5, card.scanHeight = 3.5;
    card.centreX = 2.25, card.centreY = 1.75;
    const cdctest::Scan a5 = cdctest::FromPage(scangen::Render(cdctest::A5(-1.0, scangen::Backing::Dark, 150, 3)), 150);
    const cdctest::Scan id = cdctest::FromPage(scangen::Render(card), 150);
    for (uint8_t route : {uint8_t(0x11), uint8_t(0x01)})
        for (const Case& c : cases) {
            const cdctest::Scan& scan = c.card ? id : a5;
            cdctest::CropLibrary lib(kPageMode);
            NIDATA ni = lib.Record(scan, 1, 1);
            ni.OutImage.AutoCrop = route;
            ni.OutImage.EdgeCleanup = c.edge;
            char what[64];
            snprintf(what, sizeof what, "route 0x%02X, edge 0x%02X, %s", route, c.edge, c.card ? "card" : "A5");
            const cdctest::Document d = lib.OneCall(scan, &ni);
            EXPECT_EQ(d.msg, c.msg) << what;
            EXPECT_EQ(d.status, c.status) << what;
            EXPECT_EQ(d.image.empty(), c.msg != 0) << what;
        }
}

}  // namespace
