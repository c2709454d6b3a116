/* An infrared output written over its own source gives the same plane as
 * one written to a buffer of its own: the source is read from a copy. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCReadData.h"

using namespace imva;

namespace {

// One small infrared plane is rendered twice through Infrared, first into a separate buffer and
// then over its own source, and the two output planes must be equal. The colour page is constant
// and only has to be there for the call.
constexpr int kW = 45, kH = 37;

std::vector<uint8_t> Infrared(uint8_t* irDstOrNull, std::vector<uint8_t>* irSrc) {
    std::vector<uint8_t> pixels(size_t(kW) * kH * 3, 90);
    std::vector<uint8_t*> rows;
    for (int y = 0; y < kH; ++y) rows.push_back(pixels.data() + size_t(y) * kW * 3);
    CDC_BACKGROUND_INFO bg{};
    CDC_INPUT_INFO in{};
    CDC_INFO info{};
    CDC_DOC_INFO doc{};
    CDC_OUTPUT_INFO out{};
    bg.DoPadColor = 1;
    in.XResolution = in.YResolution = 100;
    in.nHasIRImage[0] = 1;
    info.fScaleX = info.fScaleY = 1.0f;
    out.OutWidth = kW - 4, out.OutHeight = kH - 4;
    out.dOutAngle[0] = 1.3;
    out.CropPosX_Beg = 2, out.CropPosX_End = kW - 2;
    out.CropPosY_Beg = 2, out.CropPosY_End = kH - 2;
    // The separate plane keeps the source's step of kW, so both calls use the same geometry and
    // differ only in where they write.
    std::vector<uint8_t> dst(size_t(out.OutWidth) * 3 * out.OutHeight), own(size_t(kW) * kH, 0xEE);
    uint8_t* irDst = irDstOrNull ? irDstOrNull : own.data();
    uint8_t pad[3];
    int padDoc = -1;
    uint8_t irPad = 0;
    const CdcRender r{rows.data(), dst.data(), 3, 1, 3, 1, kW, kH, kW * 3, out.OutWidth * 3, pad, &padDoc,
                      irSrc->data(), irDst, kW, kW, &irPad};
    EXPECT_EQ(cdcGetOutputImage(&bg, &in, &info, &doc, &out, r), 1);
    std::vector<uint8_t> plane;
    // Only the 41 output pixels of each row are gathered: the rest of a row holds old source bytes
    // in the shared buffer and 0xEE in the separate one.
    for (int y = 0; y < out.OutHeight; ++y)
        plane.insert(plane.end(), irDst + size_t(y) * kW, irDst + size_t(y) * kW + out.OutWidth);
    return plane;
}

TEST(OutputInPlaceInfrared, TheSourceIsReadFromACopy) {
    std::vector<uint8_t> source(size_t(kW) * kH);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t((i * 37 + i / kW * 11) % 250);
    // Each call gets its own copy, because the shared one may be overwritten.
    std::vector<uint8_t> apart = source;
    const std::vector<uint8_t> expected = Infrared(nullptr, &apart);
    std::vector<uint8_t> shared = source;
    EXPECT_EQ(Infrared(shared.data(), &shared), expected);
    /* the plane is the source's, not the prefill */
    EXPECT_NE(expected, std::vector<uint8_t>(expected.size(), 255));
}

}  // namespace
