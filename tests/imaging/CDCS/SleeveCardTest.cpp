/* ID cards in a laminating sleeve held by the small carrier sheet, through
 * the library's strip-wise crop-deskew exports with the card modes: the
 * carrier-sheet route crops the sleeve inside the sheet and its output step
 * cuts the card out of it (with the widened border for the border mode),
 * the status naming the side found. */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CarrierSheet.h"
#include "ExportDriver.h"

namespace {

constexpr int kDpi = 150;

/* The mean luminance of the page's outermost two pixels all round. */
double FrameLuminance(const cdctest::Document& d) {
    double sum = 0;
    long n = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            if (x >= 2 && x < d.width - 2 && y >= 2 && y < d.height - 2) continue;
            const uint8_t* p = &d.image[(size_t(y) * d.width + x) * d.channels];
            sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            ++n;
        }
    return n ? sum / n : 0;
}

TEST(SleeveCard, TheCardIsCutOutOfItsSleeveInsideTheSheet) {
    struct Case {
        scangen::IdCard face;
        double angle;
        uint8_t edge;
        long status;
        double width, height; /* inches */
        bool card;            /* the page is the card (its ground all round), else the sleeve */
    } cases[] = {
        {scangen::IdCard::Front, 0, 0x04, -1038, 3.14, 1.89, true},
        {scangen::IdCard::Front, -3, 0x04, -1038, 3.14, 1.89, true},
        {scangen::IdCard::Rear, 3, 0x04, -1039, 3.14, 1.89, true},
        {scangen::IdCard::Front, 3, 0x0C, -1038, 3.34, 2.09, false}, /* 0.1 inch of sleeve kept around it */
        {scangen::IdCard::None, 0, 0x04, 0, 3.38, 2.13, false},      /* no ID card: the sleeve */
        {scangen::IdCard::Front, 0, 0x00, 0, 3.38, 2.13, false},     /* no card mode: the sleeve */
    };
    for (const Case& c : cases) {
        scangen::CarrierSheetSpec s;
        s.type = 6;
        s.dpi = kDpi;
        s.channels = 3;
        s.backing = scangen::Backing::Dark;
        s.angle = c.angle;
        s.idCard = c.face;
        s.docWidth = 3.14, s.docHeight = 1.89, s.sleeve = 0.12;
        s.docLeft = 0.18, s.docTop = 1.0;
        const cdctest::Scan scan = cdctest::FromPage(scangen::RenderCarrierSheet(s, nullptr), kDpi);
        cdctest::CropLibrary lib("[Imvara]\nPageMode=1\nCarrierSheetType=32\n");
        NIDATA ni = lib.Record(scan, 1, 1);
        ni.OutImage.AutoCrop = 0x01;
        ni.OutImage.EdgeCleanup = c.edge;
        int used = 0;
        const cdctest::Document d = lib.Feed(scan, 0, scan.height, &ni, &used);
        SCOPED_TRACE(testing::Message() << "face " << int(c.face) << ", angle " << c.angle << ", edge " << int(c.edge));
        ASSERT_EQ(d.msg, 0);
        ASSERT_EQ(d.status, 0);
        EXPECT_EQ(d.readMsg, 0);
        EXPECT_EQ(d.readStatus, c.status);
        EXPECT_NEAR(d.width, c.width * kDpi, 6);
        EXPECT_NEAR(d.height, c.height * kDpi, 6);
        /* the card's ground is light (219), the sleeve over the dark backing grey (about 165) */
        if (c.card)
            EXPECT_GT(FrameLuminance(d), 195);
        else
            EXPECT_LT(FrameLuminance(d), 190);
    }
}

}  // namespace
