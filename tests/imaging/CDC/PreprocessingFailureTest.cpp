/* The first strip's preprocessing: once the strip has passed its size
 * checks, every failure, an allocation refused included, marks the side
 * failed; a strip refused by the size checks leaves the flag alone. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCFindBoundary.h"
#include "core/ImvaMemory.h"

namespace {

constexpr int kW = 150, kH = 150;

int Preprocess(std::vector<uint8_t*>& lines, int height) {
    imva::CDC_INPUT_INFO* in = imva::cdcGetInputInfo();
    in->XResolution = in->YResolution = 100;
    in->IsRearSide = 1;
    const imva::CdcStrip strip{lines.data(), 1, 0, kW, 0, 0, 0, height, height, kW, nullptr, 0};
    return imva::cdcPreprocessing(nullptr, imva::cdcGetBgInfo(), in, imva::cdcGetCDCInfo(), 0, 0, 0, strip, 0.1);
}

TEST(PreprocessingFailure, AFailureAfterTheSizeChecksMarksTheSide) {
    std::vector<uint8_t> page(size_t(kW) * kH, 230);
    std::vector<uint8_t*> lines;
    for (int y = 0; y < kH; ++y) lines.push_back(page.data() + size_t(y) * kW);
    /* the column block, the calibration block, the two sample planes */
    for (uint64_t nth = 1; nth <= 4; ++nth) {
        imva::cdcResetCDC();
        imva::SetAllocationFailure(nth);
        const int r = Preprocess(lines, kH);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(r, -9) << nth;
        EXPECT_EQ(imva::cdcGetCDCInfo()->nCropFailed[1], 1) << nth;
        EXPECT_EQ(imva::cdcGetCDCInfo()->nCropFailed[0], 0) << nth;
    }
    /* 79 lines are under 0.8 inch: refused before anything is built */
    imva::cdcResetCDC();
    EXPECT_EQ(Preprocess(lines, 79), 2);
    EXPECT_EQ(imva::cdcGetCDCInfo()->nCropFailed[1], 0);
    imva::cdcResetCDC();
}

}  // namespace
