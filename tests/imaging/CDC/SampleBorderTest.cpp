/* The border points the strip-wise engine keeps in sample pixels on its
 * sample image, as the carrier-sheet recognisers read them: on generated
 * skewed pages each kept point lies on its document edge, and the extra
 * crop, which widens the source box, leaves them where the search found them. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewContLib.h"
#include "ScanGenerator.h"

namespace {

struct Kept {
    int x[4], y[4]; /* top, left, right, bottom */
    int box[4];     /* the engine's source box: top y, left x, right x, bottom y */
    float scaleX, scaleY;
    int topEx;
};

Kept Detect(const scangen::Page& page, int dpi, long extra) {
    std::vector<uint8_t*> lines(page.height);
    for (int y = 0; y < page.height; ++y) lines[y] = const_cast<uint8_t*>(page.pixels.data()) + size_t(y) * page.stride;
    imva::CDC_CROP_SETTINGS cs{};
    cs.nDoInternalSettings = 1;
    cs.nIsFirstDoc = 1;
    cs.nCDCFlags = long(imva::kCdcCrop | imva::kCdcDeskew | imva::kCdcPageMode | imva::kCdcUseBgChr);
    cs.lResolutionUnit = 300;
    cs.lExtraCrop_Top = cs.lExtraCrop_Left = cs.lExtraCrop_Right = cs.lExtraCrop_Bottom = extra;
    imva::CDC_BORDER_SETTINGS bs{0, 0, 0, 0, 0, 0};
    imva::CDC_BAD_PIXEL_INFO bad{1, 0};
    float angle = 0;
    long req = 0, ox = 0, oy = 0, W = 0, H = 0;
    imva::cdcSetWholeImageMode(1);
    const int r = imva::ImvaCropDeskewCont_2D(&cs, &bs, lines.data(), 8, page.channels, page.channels == 1 ? 0 : 1,
                                              page.width, page.height, page.stride, dpi, dpi, nullptr, 0, &bad, &angle,
                                              &req, &ox, &oy, &W, &H);
    EXPECT_EQ(r, 1);
    const imva::CDC_INFO* info = imva::cdcGetCDCInfo();
    Kept k{{info->nSmpBorderPos_T_X, info->nSmpBorderPos_L_X, info->nSmpBorderPos_R_X, info->nSmpBorderPos_B_X},
           {info->nSmpBorderPos_T_Y, info->nSmpBorderPos_L_Y, info->nSmpBorderPos_R_Y, info->nSmpBorderPos_B_Y},
           {info->nBorderPos_T_Y, info->nBorderPos_L_X, info->nBorderPos_R_X, info->nBorderPos_B_Y},
           info->fScaleX,
           info->fScaleY,
           info->nTopExRows};
    imva::ImvaResetCDC();
    return k;
}

/* Distance in source pixels of point p from the line through a and b. */
double Off(scangen::Point a, scangen::Point b, double px, double py) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::fabs(dy * (px - a.x) - dx * (py - a.y)) / std::hypot(dx, dy);
}

TEST(SampleBorder, KeptPointsLieOnTheDocumentEdgesInSamplePixels) {
    for (double angle : {-5.0, -2.5, 0.0, 3.0, 5.0})
        for (scangen::Backing backing : {scangen::Backing::Light, scangen::Backing::Dark}) {
            scangen::PageSpec s;
            s.dpi = 200;
            s.channels = backing == scangen::Backing::Dark ? 1 : 3;
            s.docWidth = 4.0, s.docHeight = 5.0;
            s.scanWidth = 6.0, s.scanHeight = 7.0, s.centreX = 3.0, s.centreY = 3.5;
            s.angle = angle;
            s.backing = backing;
            const scangen::Page page = scangen::Render(s);
            const Kept k = Detect(page, 200, 0);
            const scangen::Point* c = page.truth.corners;
            /* top edge c0-c1, left c0-c3, right c1-c2, bottom c3-c2 */
            const scangen::Point ends[4][2] = {{c[0], c[1]}, {c[0], c[3]}, {c[1], c[2]}, {c[3], c[2]}};
            for (int i = 0; i < 4; ++i) {
                const double X = k.x[i] * k.scaleX, Y = (k.y[i] - k.topEx) * k.scaleY;
                /* the search's quantisation: within 2.5 sample pixels of the edge */
                EXPECT_LE(Off(ends[i][0], ends[i][1], X, Y), 2.5 * k.scaleX)
                    << "angle " << angle << " backing " << int(backing) << " point " << i << " at " << k.x[i] << ","
                    << k.y[i];
            }
        }
}

TEST(SampleBorder, TheExtraCropWidensTheSourceBoxButNotTheKeptPoints) {
    scangen::PageSpec s;
    s.dpi = 200;
    s.docWidth = 4.0, s.docHeight = 5.0;
    s.scanWidth = 6.0, s.scanHeight = 7.0, s.centreX = 3.0, s.centreY = 3.5;
    s.angle = 1.5;
    const scangen::Page page = scangen::Render(s);
    const Kept plain = Detect(page, 200, 0), wide = Detect(page, 200, 30); /* 0.1 inch each side */
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(plain.x[i], wide.x[i]) << i;
        EXPECT_EQ(plain.y[i], wide.y[i]) << i;
    }
    /* 0.1 inch at 200 dpi, less the turn's rounding */
    EXPECT_NEAR(plain.box[0] - wide.box[0], 20, 2);
    EXPECT_NEAR(plain.box[1] - wide.box[1], 20, 2);
    EXPECT_NEAR(wide.box[2] - plain.box[2], 20, 2);
    EXPECT_NEAR(wide.box[3] - plain.box[3], 20, 2);
}

}  // namespace
