/* The strip core's first step refuses the strips it cannot measure: a depth
 * other than 8 bits, a channel count or order it does not know, a
 * resolution below 50 dpi (refused with -4), and an infrared plane without
 * its line length (-2). A strip of 50 dpi gets past the check. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewContLib.h"
#include "ScanGenerator.h"

namespace {

using namespace imva;

/* A first page cropped and deskewed in page mode with the engine's own settings. */
CDC_CROP_SETTINGS PageModeCrop() {
    CDC_CROP_SETTINGS params{};
    params.nDoInternalSettings = 1;
    params.nIsFirstDoc = 1;
    params.nCDCFlags = long(kCdcCrop | kCdcDeskew | kCdcPageMode);
    params.lResolutionUnit = 300;
    return params;
}

TEST(StripArguments, TheFirstStepRefusesWhatTheCoreCannotMeasure) {
    struct Case {
        const char* name;
        long depth, channels, sequence, xRes, yRes;
        bool irWithoutLength;
        int result; /* 0: past the check */
    } cases[] = {
        {"50 dpi across and down", 8, 3, 1, 50, 50, false, 0},
        {"49 dpi across", 8, 3, 1, 49, 50, false, kCdcUnsupported},
        {"49 dpi down", 8, 3, 1, 50, 49, false, kCdcUnsupported},
        {"16 bits a sample", 16, 3, 1, 200, 200, false, kCdcUnsupported},
        {"two channels", 8, 2, 1, 200, 200, false, kCdcUnsupported},
        {"channel order 5, four channels", 8, 4, 5, 200, 200, false, 0},
        {"channel order 6", 8, 3, 6, 200, 200, false, kCdcUnsupported},
        {"gray, order 0", 8, 1, 0, 200, 200, false, 0},
        {"infrared without its line length", 8, 3, 1, 200, 200, true, kCdcWrongParams},
    };
    /* a light page of 4 x 3 inches at 50 dpi (2 x 1.5 at 100) */
    constexpr long kW = 200, kH = 150;
    std::vector<uint8_t> page(size_t(kW * kH * 4), 220);
    std::vector<uint8_t*> lines(kH);
    for (long y = 0; y < kH; ++y) lines[size_t(y)] = page.data() + y * kW * 4;
    const uint8_t ir[1] = {0};
    for (const Case& c : cases) {
        ImvaResetCDC();
        CDC_CROP_SETTINGS params = PageModeCrop();
        CDC_BORDER_SETTINGS side{};
        long request = 0, x = 0, y = 0, w = 0, h = 0;
        float angle = 0;
        const int r = ImvaCropDeskewCont_2D(&params, &side, lines.data(), c.depth, c.channels, c.sequence, kW, kH,
                                            kW * 4, c.xRes, c.yRes, c.irWithoutLength ? ir : nullptr, 0, nullptr,
                                            &angle, &request, &x, &y, &w, &h);
        if (c.result)
            EXPECT_EQ(r, c.result) << c.name;
        else
            EXPECT_TRUE(r != kCdcUnsupported && r != kCdcWrongParams) << c.name << ": " << r;
    }
    ImvaResetCDC();
}

/* Every call past the entry's first step reports the skew angle the side
 * of the last strip holds, a refused one too: the angle of the page before. */
TEST(StripArguments, ARefusedStripReportsTheLastAngleOfItsSide) {
    scangen::PageSpec spec;
    spec.dpi = 200;
    spec.angle = 2.0;
    spec.docWidth = 5.0, spec.docHeight = 7.0;
    spec.scanWidth = 6.6, spec.scanHeight = 8.6;
    spec.centreX = 3.3, spec.centreY = 4.3;
    const scangen::Page page = scangen::Render(spec);
    std::vector<uint8_t*> lines(size_t(page.height));
    for (int y = 0; y < page.height; ++y)
        lines[size_t(y)] = const_cast<uint8_t*>(page.pixels.data()) + size_t(y) * page.stride;
    ImvaResetCDC();
    CDC_CROP_SETTINGS params = PageModeCrop();
    CDC_BORDER_SETTINGS side{};
    long request = 0, x = 0, y = 0, w = 0, h = 0;
    float angle = 0;
    cdcSetWholeImageMode(1);
    ASSERT_EQ(ImvaCropDeskewCont_2D(&params, &side, lines.data(), 8, 3, 1, page.width, page.height, page.stride, 200,
                                    200, nullptr, 0, nullptr, &angle, &request, &x, &y, &w, &h),
              1);
    const float found = angle;
    ASSERT_GT(std::fabs(found), 1.0f);
    angle = 0;
    EXPECT_EQ(ImvaCropDeskewCont_2D(&params, &side, lines.data(), 8, 3, 1, page.width, page.height, page.stride, 49,
                                    200, nullptr, 0, nullptr, &angle, &request, &x, &y, &w, &h),
              kCdcUnsupported);
    EXPECT_EQ(angle, found);
    EXPECT_EQ(w, page.width);
    ImvaResetCDC();
}

}  // namespace
