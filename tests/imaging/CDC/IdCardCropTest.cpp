/* The crop-deskew export with the ID-card modes on a generated laminated
 * card on a dark backing: the crop finds the sleeve, the output step cuts
 * the card out of it (with the widened border for the border mode) and the
 * status names the side found. */
#include <gtest/gtest.h>

#include <cstdio>

#include "ExportDriver.h"

namespace {

TEST(IdCardCrop, TheCardIsCutOutOfItsSleeveAndItsSideReported) {
    struct Case {
        scangen::IdCard face;
        double angle;
        uint8_t edge;
        long status;
        double width, height; /* inches */
    } cases[] = {
        {scangen::IdCard::Front, 0, 0x04, -1038, 3.14, 1.89},
        {scangen::IdCard::Rear, 180, 0x04, -1039, 3.14, 1.89},
        {scangen::IdCard::Front, 180, 0x0C, -1038, 3.34, 2.09},  /* 0.1 inch of sleeve kept around it */
        {scangen::IdCard::None, 0, 0x04, 0, 3.38, 2.13},         /* no ID card: the sleeve less the crop's margin */
    };
    for (const Case& c : cases) {
        scangen::PageSpec s = cdctest::A5(c.angle + 0.8, scangen::Backing::Dark, 150, 3);
        s.idCard = c.face;
        s.docWidth = 3.14, s.docHeight = 1.89, s.sleeve = 0.12;
        s.scanWidth = 4.4, s.scanHeight = 3.0, s.centreX = 2.1, s.centreY = 1.6;
        const cdctest::Scan scan = cdctest::FromPage(scangen::Render(s), 150);
        cdctest::CropLibrary lib("[Imvara]\nPageMode=1\n");
        NIDATA ni = lib.Record(scan, 1, 1);
        ni.OutImage.AutoCrop = 0x01;
        ni.OutImage.EdgeCleanup = c.edge;
        const cdctest::Document d = lib.OneCall(scan, &ni);
        SCOPED_TRACE(testing::Message() << "face " << int(c.face) << ", angle " << c.angle << ", edge " << int(c.edge));
        EXPECT_EQ(d.msg, 0);
        EXPECT_EQ(d.status, c.status);
        EXPECT_NEAR(d.width, c.width * 150, 6);
        EXPECT_NEAR(d.height, c.height * 150, 6);
    }
}

}  // namespace
