/* The output with a switched background: pixels whose source position shows
 * the scanner background (outside the document rectangle, or 0 in the
 * region-of-interest map) take the padding colour; the others are rendered
 * as without the switch. */
#include <gtest/gtest.h>

#include <vector>

#include "CDCBgSwitch.h"
#include "CDCCommon.h"
#include "CDCReadData.h"

using namespace imva;

namespace {

constexpr int kW = 40, kH = 30;

struct Strip {
    CDC_BACKGROUND_INFO bg{};
    CDC_INPUT_INFO in{};
    CDC_INFO info{};
    CDC_DOC_INFO doc{};
    CDC_OUTPUT_INFO out{};
    std::vector<uint8_t> src = std::vector<uint8_t>(size_t(kW) * kH);
    std::vector<uint8_t*> rows;
    std::vector<uint8_t> dst = std::vector<uint8_t>(size_t(kW) * kH, 0xEE);
    Strip() {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) src[size_t(y) * kW + x] = uint8_t(100 + x + y);
        for (int y = 0; y < kH; ++y) rows.push_back(src.data() + size_t(y) * kW);
        bg.DoPadColor = 1;
        bg.PaddedColorR = bg.PaddedColorG = bg.PaddedColorB = 7;
        in.YResolution = in.XResolution = 100;
        info.fScaleX = info.fScaleY = 1.0f;
        out.OutWidth = kW;
        out.OutHeight = kH;
        out.CropPosX_End = kW;
        out.CropPosY_End = kH;
        doc.nDocPosX = 10;
        doc.nDocPosY = 5;
        doc.nDocWidth = 20;
        doc.nDocHeight = 15;
    }
    int Render() {
        uint8_t pad[3];
        int padDoc = -1;
        uint8_t irPad = 0;
        const CdcRender r{rows.data(), dst.data(), 1, 0, 1, 0, kW, kH, kW, kW, pad, &padDoc, nullptr, nullptr, 0, 0,
                          &irPad};
        return cdcGetOutputImageWithBgSwitch(&bg, &in, &info, &doc, &out, r);
    }
    uint8_t Out(int x, int y) const { return dst[size_t(y) * kW + x]; }
    uint8_t Src(int x, int y) const { return src[size_t(y) * kW + x]; }
};

}  // namespace

TEST(BgSwitchOutput, OutsideTheDocumentRectangleIsPadded) {
    Strip s;
    ASSERT_EQ(1, s.Render());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inDoc = x >= 10 && x < 30 && y >= 5 && y < 20;
            ASSERT_EQ(inDoc ? s.Src(x, y) : 7, s.Out(x, y)) << x << "," << y;
        }
    /* an empty rectangle switches every pixel */
    Strip e;
    e.doc.nDocWidth = 0;
    ASSERT_EQ(1, e.Render());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(7, e.Out(x, y));
}

TEST(BgSwitchOutput, RegionOfInterestMapDecidesWhenThereIsOne) {
    Strip s;
    /* a map at half the source resolution: 0 left of map column 4 and in map row 2 */
    std::vector<uint8_t> roi(size_t(kW / 2) * (kH / 2), 1);
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x < 4; ++x) roi[size_t(y) * (kW / 2) + x] = 0;
    for (int x = 0; x < kW / 2; ++x) roi[size_t(2) * (kW / 2) + x] = 0;
    s.info.nDoSetROI = 1;
    s.info.pROIOrigin = roi.data();
    s.info.nROIStep = kW / 2;
    s.info.nWidth = kW / 2;
    s.info.nHeight = kH / 2;
    s.info.fScaleX = s.info.fScaleY = 2.0f;
    ASSERT_EQ(1, s.Render());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool background = x / 2 < 4 || y / 2 == 2;
            ASSERT_EQ(background ? 7 : s.Src(x, y), s.Out(x, y)) << x << "," << y;
        }
    s.info.pROIOrigin = nullptr;  /* not the engine's block */
}
