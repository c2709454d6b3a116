/* The output size's plausibility limit: a document box narrower or shorter
 * than 0.8 inch at its side's resolution, or past 65535 pixels, has no edge
 * and gives the whole strip. */
#include <gtest/gtest.h>

#include "CDC/CDCReadData.h"

namespace {

using namespace imva;

struct Box {
    int result, width, height;
    bool whole;
};

/* A document of w x h pixels at (10, 20), upright, on a strip of
 * 1000 x 1200; x resolution 100, y resolution 200 (0.8 inch: 80 and 160
 * pixels); the orientation turns the output by a quarter when 90. */
Box Size(int w, int h, int orientation, bool deskew) {
    CDC_INPUT_INFO in{};
    in.XResolution = 100, in.YResolution = 200;
    CDC_INFO info{};
    info.DoCrop = 1, info.DoDeskew = deskew;
    info.nBorderPos_T_X = 10 + w / 2, info.nBorderPos_T_Y = 20;
    info.nBorderPos_B_X = 10 + w / 2, info.nBorderPos_B_Y = 20 + h;
    info.nBorderPos_L_X = 10, info.nBorderPos_L_Y = 20 + h / 2;
    info.nBorderPos_R_X = 10 + w, info.nBorderPos_R_Y = 20 + h / 2;
    CDC_DOC_INFO doc{};
    CDC_OUTPUT_INFO out{};
    int dw = 0, dh = 0;
    const int r = cdcGetOutputImageSize(0, &in, &info, &doc, &out, orientation, 1000, 1200, &dw, &dh);
    const bool whole = out.CropPosX_Beg == 0 && out.CropPosX_End == 1000 && out.CropPosY_Beg == 0 &&
                       out.CropPosY_End == 1200;
    return {r, dw, dh, whole};
}

TEST(CdcOutputSize, BoxesBelow0_8InchOrPast65535PixelsGiveTheWholeStrip) {
    const struct {
        int w, h, orientation;
        bool deskew, whole;
    } cases[] = {
        {80, 160, 0, true, false},    /* 0.8 x 0.8 inch: kept */
        {79, 160, 0, true, true},     /* one column short */
        {80, 159, 0, true, true},     /* one row short */
        {65535, 160, 0, true, false}, /* the widest box */
        {65536, 160, 0, true, true},
        {80, 65535, 0, true, false},
        {80, 65536, 0, true, true},
        /* Turned a quarter, the output's width is the document's height and
         * is held against the x resolution. */
        {160, 80, 90, true, false},
        {160, 79, 90, true, true},
        {159, 80, 90, true, true},
        /* So is the document of a crop without deskew. */
        {80, 160, 0, false, false},
        {79, 160, 0, false, true},
        {80, 159, 0, false, true},
    };
    for (const auto& c : cases) {
        const Box b = Size(c.w, c.h, c.orientation, c.deskew);
        const std::string what = std::to_string(c.w) + " x " + std::to_string(c.h) + " turned " +
                                 std::to_string(c.orientation) + (c.deskew ? " deskewed" : " crop only");
        EXPECT_EQ(b.whole, c.whole) << what;
        EXPECT_EQ(b.result, c.whole ? 102 : 1) << what;
        const int ow = c.whole ? 1000 : c.w, oh = c.whole ? 1200 : c.h;
        const bool turned = c.orientation == 90;
        EXPECT_EQ(b.width, turned ? oh : ow) << what;
        EXPECT_EQ(b.height, turned ? ow : oh) << what;
    }
}

}  // namespace
