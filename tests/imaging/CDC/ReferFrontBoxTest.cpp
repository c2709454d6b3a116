/* The output step's trim of a pending compensation on the rear side: with
 * the crop referring to the front and the front's size recorded, the rear
 * takes a box of the front's size centred on the trimmed box when it fits
 * the page; otherwise, and on the front, the trimmed box stays. Checked
 * against the untrimmed page cut at the expected box. */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewContLib.h"
#include "CDC/CDCReadData.h"
#include "ScanGenerator.h"

namespace {

struct Rendered {
    long w = 0, h = 0;
    std::vector<uint8_t> pixels;  /* w x h, three bytes a pixel, packed */
};

/* One page through the strip core and the output step, with `pending`
 * inches of compensation left for the output and the front's size recorded
 * as (fw, fh) when `valid`. */
Rendered Render(const scangen::Page& page, int rear, double pending, int valid, long fw, long fh) {
    std::vector<uint8_t*> lines(page.height);
    for (int y = 0; y < page.height; ++y) lines[y] = const_cast<uint8_t*>(page.pixels.data()) + size_t(y) * page.stride;
    imva::CDC_CROP_SETTINGS cs{};
    cs.nDoInternalSettings = 1;
    cs.nIsFirstDoc = 1;
    cs.nCDCFlags = long(imva::kCdcCrop | imva::kCdcDeskew | imva::kCdcPageMode | imva::kCdcUseBgChr);
    cs.lResolutionUnit = 300;
    imva::CDC_BORDER_SETTINGS bs{rear, 0, 0, 0, 0, 0};
    imva::CDC_BAD_PIXEL_INFO bad{1, 0};
    float angle = 0;
    long req = 0, ox = 0, oy = 0, W = 0, H = 0;
    imva::cdcSetWholeImageMode(1);
    EXPECT_EQ(imva::ImvaCropDeskewCont_2D(&cs, &bs, lines.data(), 8, 3, 1, page.width, page.height, page.stride, 150,
                                          150, nullptr, 0, &bad, &angle, &req, &ox, &oy, &W, &H),
              1);
    /* the crop refers to the front from here on: the strip core would
     * otherwise mirror the front's box, which this test has none of */
    imva::cdcGetCDCInfo()->DoCropReferFront = 1;
    imva::cdcGetCDCInfo()->dCropCompensation[rear] = pending;
    imva::CDC_OUTPUT_INFO* out = imva::cdcGetOutputInfo();
    out->nFrontSizeValid = valid;
    out->nFrontOutWidth = fw;
    out->nFrontOutHeight = fh;
    std::vector<uint8_t> buffer(size_t(W) * H * 3);
    long pad[3], padDoc = 0, type = 0, w = 0, h = 0, corners = 0;
    const imva::CdcReadArgs a{lines.data(), nullptr, buffer.data(), pad, 8, 3, 1, 1, page.width, page.height, 0,
                              page.stride, W * 3, nullptr, nullptr, nullptr, nullptr, 0, 0, &padDoc, &type, &w, &h,
                              &corners};
    EXPECT_EQ(imva::ImvaReadCDCImage_2D(a), 1);
    imva::ImvaResetCDC();
    Rendered r;
    r.w = w, r.h = h;
    for (long y = 0; y < h; ++y)
        r.pixels.insert(r.pixels.end(), buffer.begin() + y * W * 3, buffer.begin() + y * W * 3 + w * 3);
    return r;
}

/* The (x, y, w, h) cut of a packed page. */
std::vector<uint8_t> Cut(const Rendered& p, long x, long y, long w, long h) {
    std::vector<uint8_t> c;
    for (long r = y; r < y + h; ++r)
        c.insert(c.end(), p.pixels.begin() + (r * p.w + x) * 3, p.pixels.begin() + (r * p.w + x + w) * 3);
    return c;
}

}  // namespace

TEST(ReferFrontBox, TheRearTakesTheFrontsSizeAroundTheTrimmedBox) {
    scangen::PageSpec s;
    s.dpi = 150;
    s.docWidth = 2.0, s.docHeight = 1.5;
    s.scanWidth = 2.6, s.scanHeight = 2.1, s.centreX = 1.3, s.centreY = 1.05;
    s.backing = scangen::Backing::Dark;
    s.angle = 1.0;
    const scangen::Page page = scangen::Render(s);
    const Rendered whole = Render(page, 1, 0, 0, 0, 0);
    ASSERT_GT(whole.w, 250);
    ASSERT_GT(whole.h, 180);
    const long W = whole.w, H = whole.h;
    /* 0.1 inch at 150 dpi: 15 pixels trimmed on every side */
    const long t = 15, tw = W - 2 * t, th = H - 2 * t;
    struct Case {
        const char* what;
        int rear, valid;
        long fw, fh;
        long x, y, w, h;  /* expected cut of the untrimmed page */
    } cases[] = {
        {"no front size", 1, 0, tw + 10, th + 10, t, t, tw, th},
        {"the front's size, centred", 1, 1, tw + 10, th + 10, t - 5, t - 5, tw + 10, th + 10},
        {"a smaller front", 1, 1, tw - 8, th - 6, t + 4, t + 3, tw - 8, th - 6},
        {"odd differences halve toward zero", 1, 1, tw + 7, th + 3, t - 3, t - 1, tw + 7, th + 3},
        {"the whole page fits", 1, 1, W, H, 0, 0, W, H},
        {"a front wider than the page", 1, 1, W + 1, th, t, t, tw, th},
        {"a front taller than the page", 1, 1, tw, H + 1, t, t, tw, th},
        {"a front two lines short of the page", 1, 1, tw, H - 2, t, 1, tw, H - 2},
        {"the front side", 0, 1, tw + 10, th + 10, t, t, tw, th},
    };
    for (const Case& c : cases) {
        const Rendered r = Render(page, c.rear, 0.1, c.valid, c.fw, c.fh);
        EXPECT_EQ(r.w, c.w) << c.what;
        EXPECT_EQ(r.h, c.h) << c.what;
        if (r.w == c.w && r.h == c.h) {
            EXPECT_TRUE(r.pixels == Cut(whole, c.x, c.y, c.w, c.h)) << c.what;
        }
    }
}

namespace {

/* The carrier-sheet output size of a rear that refers to its front takes
 * the front's recorded size while the carrier-sheet engine's state says the
 * sheet goes on (0); the flag that a front reset raises does not switch the
 * rule off, as nothing lowers it again. */
TEST(ReferFrontBox, TheSheetRearTakesTheFrontsSizeWhileTheSheetStateGoesOn) {
    imva::ImvaResetCDC();
    imva::CDC_INPUT_INFO* in = imva::cdcGetInputInfo();
    imva::CDC_INFO* info = imva::cdcGetCDCInfo();
    auto box = [&](int rear, int w, int h) {
        in->IsRearSide = rear;
        in->XResolution = in->YResolution = 100;
        info->DoCrop = info->DoDeskew = 1;
        info->DoCropReferFront = 1;
        info->dAngleLast[rear] = 0;
        info->nCropFailed[rear] = 0;
        info->nBorderPos_T_X = 10 + w / 2, info->nBorderPos_T_Y = 10;
        info->nBorderPos_L_X = 10, info->nBorderPos_L_Y = 10 + h / 2;
        info->nBorderPos_R_X = 10 + w, info->nBorderPos_R_Y = 10 + h / 2;
        info->nBorderPos_B_X = 10 + w / 2, info->nBorderPos_B_Y = 10 + h;
        long W = 0, H = 0;
        EXPECT_GE(imva::cdcGetCSOutputImageSize(0, 1000, 1000, 0, 0, &W, &H), 1);
        return std::pair{W, H};
    };
    ASSERT_EQ(info->nReferFrontSkip, 1);
    const auto front = box(0, 300, 400);
    EXPECT_EQ(front, (std::pair{300L, 400L}));
    info->nCSTerminateState = 0;
    EXPECT_EQ(box(1, 280, 390), front);
    /* a finished sheet: the rear keeps its own size */
    info->nCSTerminateState = 1;
    EXPECT_EQ(box(1, 280, 390), (std::pair{280L, 390L}));
    imva::ImvaResetCDC();
}

}  // namespace
