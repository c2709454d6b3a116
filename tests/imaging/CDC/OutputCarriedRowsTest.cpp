/* A strip without rows of its own is drawn from the rows carried above it
 * and the rows kept below it: the same rows give the same output whether
 * they come as the strip or as carried rows, and only a call with no row at
 * all is refused. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCReadData.h"

using namespace imva;

namespace {

constexpr int kW = 41, kH = 33;

struct Render {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kW) * kH * 3);
    std::vector<uint8_t*> rows;
    CDC_BACKGROUND_INFO bg{};
    CDC_INPUT_INFO in{};
    CDC_INFO info{};
    CDC_DOC_INFO doc{};
    CDC_OUTPUT_INFO out{};
    std::vector<uint8_t> dst;
    Render() {
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 29 + i / 7 * 5) % 253);
        for (int y = 0; y < kH; ++y) rows.push_back(pixels.data() + size_t(y) * kW * 3);
        bg.DoPadColor = 1;
        bg.PaddedColorR = 9, bg.PaddedColorG = 19, bg.PaddedColorB = 29;
        in.XResolution = in.YResolution = 100;
        info.fScaleX = info.fScaleY = 1.0f;
        out.OutWidth = kW + 4;
        out.OutHeight = kH + 6;
        out.dOutAngle[0] = 1.3;
    }
    /* The box starts at row firstRow of the deskewed plane. */
    int run(uint8_t* const* src, int height, int firstRow) {
        out.CropPosX_Beg = -2, out.CropPosX_End = kW + 2;
        out.CropPosY_Beg = firstRow - 3, out.CropPosY_End = firstRow + kH + 3;
        dst.assign(size_t(out.OutWidth) * 3 * out.OutHeight, 0xEE);
        uint8_t pad[3];
        int padDoc = -1;
        uint8_t irPad = 0;
        const CdcRender r{src, dst.data(), 3, 1, 3, 1, kW, height, kW * 3, out.OutWidth * 3, pad, &padDoc,
                          nullptr, nullptr, 0, 0, &irPad};
        return cdcGetOutputImage(&bg, &in, &info, &doc, &out, r);
    }
};

TEST(OutputCarriedRows, AStripWithoutRowsIsDrawnFromTheCarriedRows) {
    Render strip;
    ASSERT_EQ(strip.run(strip.rows.data(), kH, 0), 1);

    /* the same rows carried above an empty strip: rows -kH .. -1, the box
     * kH rows up (unturned, so that the shift is one of rows only) */
    Render level, above;
    level.out.dOutAngle[0] = above.out.dOutAngle[0] = 0;
    ASSERT_EQ(level.run(level.rows.data(), kH, 0), 1);
    above.in.pTopExImage[0] = above.pixels.data();
    above.in.nTopExImageRows[0] = kH;
    EXPECT_EQ(above.run(nullptr, 0, -kH), 1);
    EXPECT_EQ(above.dst, level.dst);
    above.in.pTopExImage[0] = nullptr;

    /* the same rows kept below an empty strip: rows 0 .. kH - 1; the bottom
     * positions become relative to the kept rows' end */
    Render below;
    below.in.pTopImageNext[0] = below.pixels.data();
    below.in.nTopImageNextRows[0] = kH;
    below.info.nLastImageBottomPos[0] = 50;
    below.info.nLastImageBottomLeftPos[0] = 60;
    EXPECT_EQ(below.run(nullptr, 0, 0), 1);
    EXPECT_EQ(below.dst, strip.dst);
    EXPECT_EQ(below.info.nLastImageBottomPos[0], 50 - kH);
    EXPECT_EQ(below.info.nLastImageBottomLeftPos[0], 60 - kH);
    below.in.pTopImageNext[0] = nullptr;

    /* nothing to read at all */
    Render none;
    EXPECT_EQ(none.run(nullptr, 0, 0), -2);
    EXPECT_EQ(none.info.nCropFailed[0], 1);
    EXPECT_EQ(none.dst, std::vector<uint8_t>(none.dst.size(), 0xEE));
}

}  // namespace
