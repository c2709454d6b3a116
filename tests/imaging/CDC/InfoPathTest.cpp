/* The geometry-only path: angle, origin and size of the crop box without an
 * output image, and the engine reset behind it. */
#include <gtest/gtest.h>

#include <cmath>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewCont.h"
#include "ScanGenerator.h"

namespace {

imva::CdcInfoParams Params(const scangen::Page& page, int dpi) {
    imva::CdcInfoParams p{};
    p.lDepth = 8;
    p.nChannels = page.channels;
    p.lChannelSeq = page.channels == 1 ? 0 : 1;
    p.lSrcWidth = page.width;
    p.lSrcHeight = page.height;
    p.lSrcBytesPerLine = page.stride;
    p.lSrcResolutionX = p.lSrcResolutionY = dpi;
    return p;
}

scangen::PageSpec Card(double angle) {
    scangen::PageSpec s;
    s.dpi = 200;
    s.angle = angle;
    s.docWidth = 5.0;
    s.docHeight = 7.0;
    s.scanWidth = 6.6;
    s.scanHeight = 8.6;
    s.centreX = 3.3;
    s.centreY = 4.3;
    return s;
}

TEST(InfoPath, GivesTheGeometryOfTheCropBox) {
    for (double angle : {0.0, -2.7}) {
        const scangen::PageSpec spec = Card(angle);
        const scangen::Page page = scangen::Render(spec);
        imva::CdcInfoResult r;
        long status = 1;
        ASSERT_EQ(imva::cdcCropDeskewInfo(Params(page, 200), page.pixels.data(), &r, &status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(r.angle, angle, 0.2);
        EXPECT_NEAR(r.width, page.truth.expectedWidth, 0.03 * 200);
        EXPECT_NEAR(r.height, page.truth.expectedHeight, 0.05 * 200);
        /* the origin is the box's top-left corner, just inside the document's */
        EXPECT_NEAR(r.originX, page.truth.corners[0].x, 0.05 * 200) << angle;
        EXPECT_NEAR(r.originY, page.truth.corners[0].y, 0.05 * 200) << angle;
        /* the engine was reset behind the call: the next page starts afresh */
        EXPECT_EQ(imva::cdcGetInputInfo()->nNewPage[0], 1);
    }
}

TEST(InfoPath, RefusesWhenBothSidesKeepTheirState) {
    const scangen::Page page = scangen::Render(Card(1.0));
    imva::cdcSetKeepState(0);
    imva::cdcSetKeepState(1);
    /* The engine keeps the states for every later call in the process. */
    const struct Cleared {
        ~Cleared() {
            imva::cdcClearKeepState(0);
            imva::cdcClearKeepState(1);
        }
    } cleared;
    imva::CdcInfoResult r;
    long status = 0;
    EXPECT_EQ(imva::cdcCropDeskewInfo(Params(page, 200), page.pixels.data(), &r, &status), -4000);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(r.width, 0);
    imva::CdcInfoParams p = Params(page, 200);
    p.lChannelSeq = 0;
    EXPECT_EQ(imva::cdcCropDeskewInfo(p, page.pixels.data(), &r, &status), -4002);
    EXPECT_EQ(status, -1008);
}

/* This program carries no carrier-sheet engine: a page said to lie in a
 * carrier sheet is refused as a wrong call, with no geometry and the engine
 * reset, rather than measured as a plain page. */
TEST(InfoPath, ACarrierSheetPageWithoutTheSheetEngineIsRefused) {
    const scangen::Page page = scangen::Render(Card(1.0));
    imva::CdcInfoParams p = Params(page, 200);
    p.lCarrierSheet = 1;
    imva::CdcInfoResult r;
    long status = 0;
    EXPECT_EQ(imva::cdcCropDeskewInfo(p, page.pixels.data(), &r, &status), -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
    EXPECT_EQ(imva::cdcGetInputInfo()->nNewPage[0], 1);
}

}  // namespace
