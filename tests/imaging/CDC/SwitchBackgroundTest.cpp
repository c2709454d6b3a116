/* The background switch export on sheet-fed pages: the document comes back
 * cropped and deskewed as by the one-call crop, from the engine's
 * background-switch mode; flatbed pages and bad input are refused. */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>

#include "ExportDriver.h"

namespace {

TEST(SwitchBackground, ASheetFedPageGivesItsDocument) {
    for (scangen::Backing backing : {scangen::Backing::Dark, scangen::Backing::Light}) {
        const scangen::PageSpec spec = cdctest::A5(2.5, backing, 150, 3);
        const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), 150);
        cdctest::CropLibrary lib;
        NIDATA ni = lib.Record(scan, 1, 1);
        const cdctest::Document d = lib.SwitchBackground(scan, &ni);
        ASSERT_EQ(d.msg, 0) << int(backing);
        EXPECT_EQ(d.status, 0);
        cdctest::ExpectDocument(d, spec, backing == scangen::Backing::Dark ? "dark backing" : "light backing");
        /* the same page as the one-call crop gives, in size */
        NIDATA plain = lib.Record(scan, 1, 1);
        const cdctest::Document one = lib.OneCall(scan, &plain);
        EXPECT_NEAR(d.width, one.width, 2);
        EXPECT_NEAR(d.height, one.height, 2);
    }
}

TEST(SwitchBackground, BitonalPagesAreRefused) {
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(cdctest::A5(1.0, scangen::Backing::Dark, 150, 3)), 150);
    cdctest::CropLibrary lib;
    struct Case {
        uint8_t scanType, scanMode;
        long msg, status;
    } cases[] = {
        {1, 1, -4003, -1006},  /* a 1-bit kind */
    };
    for (const Case& c : cases) {
        NIDATA ni = lib.Record(scan, c.scanType, 1);
        ni.InImage.ScanMode = c.scanMode;
        const cdctest::Document d = lib.SwitchBackground(scan, &ni);
        EXPECT_EQ(d.msg, c.msg) << int(c.scanType) << "/" << int(c.scanMode);
        EXPECT_EQ(d.status, c.status) << int(c.scanType) << "/" << int(c.scanMode);
        EXPECT_TRUE(d.image.empty());
    }
}

/* Without cropping the whole deskewed scan comes back: beside the one-call
 * crop's deskewed scan of the same page, the dark backing around the turned
 * document has taken the padding colour and the paper is the same. */
TEST(SwitchBackground, WithoutCroppingTheBackingAroundTheDocumentIsSwitched) {
    const scangen::PageSpec spec = cdctest::A5(3.0, scangen::Backing::Dark, 150, 3);
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), 150);
    cdctest::CropLibrary lib;
    NIDATA ni = lib.Record(scan, 1, 1);
    ni.OutImage.AutoCrop = 0;
    NIDATA same = ni;
    const cdctest::Document d = lib.SwitchBackground(scan, &ni);
    const cdctest::Document plain = lib.OneCall(scan, &same);
    ASSERT_EQ(d.msg, 0);
    ASSERT_EQ(plain.msg, 0);
    ASSERT_EQ(d.width, plain.width);
    ASSERT_EQ(d.height, plain.height);
    long backing = 0, switched = 0, paper = 0, kept = 0;
    for (size_t i = 0; i < d.image.size(); i += 3) {
        if (plain.image[i] < 40) {
            ++backing;
            switched += d.image[i] > 150;
        } else if (plain.image[i] > 200) {
            ++paper;
            kept += d.image[i] == plain.image[i];
        }
    }
    EXPECT_GT(backing, 100000);
    EXPECT_GT(switched, backing * 95 / 100);
    EXPECT_GT(kept, paper * 99 / 100);
}

}  // namespace

namespace {

/* A fixed output size wider and longer than the document: the page is
 * centred in it and the rest padded. In the automatic edge mode the pad is
 * the document's paper with a little noise; otherwise it is the one pad
 * colour the caller gave. */
TEST(SwitchBackground, AFixedSizePadLooksLikeThePaperInTheAutomaticEdgeMode) {
    const scangen::PageSpec spec = cdctest::A5(2.0, scangen::Backing::Dark, 150, 3);
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), 150);
    for (uint8_t edge : {uint8_t(0x00), uint8_t(0x02)}) {
        cdctest::CropLibrary lib;
        NIDATA ni = lib.Record(scan, 1, 1);
        ni.OutImage.AutoCrop = 0x15; /* crop at a fixed size on the plain route */
        ni.OutImage.EdgeCleanup = edge;
        ni.OutImage.Color.BackgroundColorR = ni.OutImage.Color.BackgroundColorG =
            ni.OutImage.Color.BackgroundColorB = 90;
        ni.OutImage.ImageWidth = uint32_t(spec.docWidth * 150) + 200;
        ni.OutImage.ImageHeight = uint32_t(spec.docHeight * 150) + 100;
        const cdctest::Document d = lib.SwitchBackground(scan, &ni);
        ASSERT_EQ(d.msg, 0) << int(edge);
        ASSERT_EQ(d.width, int(ni.OutImage.ImageWidth)) << int(edge);
        /* the pad: the 60 columns at the left and the 60 lines at the foot */
        for (int k = 0; k < 3; ++k) {
            int lowest = 255, highest = 0;
            for (int y = 0; y < d.height; ++y)
                for (int x = 0; x < d.width; ++x) {
                    if (x >= 60 && y < d.height - 60) continue;
                    const int v = d.image[(size_t(y) * d.width + x) * 3 + k];
                    lowest = std::min(lowest, v), highest = std::max(highest, v);
                }
            if (edge == 0) {
                EXPECT_EQ(lowest, 90) << k;
                EXPECT_EQ(highest, 90) << k;
            } else {
                EXPECT_GT(lowest, 200) << k << ": the paper";
                EXPECT_GE(highest - lowest, 8) << k << ": noise";
                EXPECT_LE(highest - lowest, 12) << k << ": at most 6 levels each way of the detected paper";
            }
        }
    }
}

}  // namespace

namespace {

/* A strip cut through its document's lowest corner leaves the side carrying
 * lines for its next call. A next page of another depth on that side starts
 * without them: its document comes back whole (the lines of a gray strip
 * were read as colour ones, past their block, and colour ones as gray). */
TEST(SwitchBackground, APageOfAnotherDepthDoesNotReadTheLinesTheSideCarries) {
    for (const int before : {1, 3}) {
        const int after = 4 - before;
        SCOPED_TRACE(before == 1 ? "gray, then colour" : "colour, then gray");
        const scangen::PageSpec cut = cdctest::A5(3.0, scangen::Backing::Dark, 150, before);
        const scangen::Page page = scangen::Render(cut);
        const cdctest::Scan strip = cdctest::FromPage(page, 150);
        cdctest::CropLibrary lib;
        NIDATA first = lib.Record(strip, 1, 1);
        int used = 0;
        const cdctest::Document d1 = lib.Feed(strip, 0, page.truth.lowestRow - 20, &first, &used);
        ASSERT_TRUE(d1.found());
        ASSERT_GT(d1.requestLines, 0);
        const scangen::PageSpec spec = cdctest::A5(2.0, scangen::Backing::Dark, 150, after);
        const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), 150);
        NIDATA ni = lib.Record(scan, 1, 2);
        const cdctest::Document d = lib.SwitchBackground(scan, &ni);
        ASSERT_EQ(d.msg, 0);
        EXPECT_EQ(d.status, 0);
        cdctest::ExpectDocument(d, spec, "the next page");
    }
}

}  // namespace
