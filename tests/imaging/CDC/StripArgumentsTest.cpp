/* The strip core's first step refuses the strips it cannot measure: a depth
 * other than 8 bits, a channel count or order it does not know, a
 * resolution below 50 dpi (refused with -4), and an infrared plane without
 * its line length (-2). A strip of 50 dpi gets past the check. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewContLib.h"

namespace {

using namespace imva;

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
        CDC_CROP_SETTINGS params{};
        params.nDoInternalSettings = 1;
        params.nIsFirstDoc = 1;
        params.nCDCFlags = long(kCdcCrop | kCdcDeskew | kCdcPageMode);
        params.lResolutionUnit = 300;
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

}  // namespace
