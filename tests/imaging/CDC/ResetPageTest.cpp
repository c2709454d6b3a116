/* Ending a page without cropping from a source in one buffer: the lines go
 * through in the output's channel order as from a line array, the carried
 * top lines and the page's records are dropped, and a missing source is
 * refused. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewContLib.h"
#include "CDC/CDCFindBoundary.h"

namespace {

// Both strides are longer than the pixels they hold: 7 x 3 = 21 bytes in a source step of 23, and
// 7 x 4 = 28 in an output step of 29. A copy that took the pixel bytes for the stride would drift
// from the second line on.
constexpr int kW = 7, kH = 5, kSrcStep = kW * 3 + 2, kDstStep = kW * 4 + 1;

std::vector<uint8_t> Source() {
    std::vector<uint8_t> p(size_t(kSrcStep) * kH, 0xAA);
    // Every sample differs from every other, so a swapped channel, column or line shows. The
    // largest is 4 * 50 + 6 * 7 + 2 = 244, which still fits a byte, and none equals the 0xAA of
    // the line padding.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int k = 0; k < 3; ++k) p[size_t(y) * kSrcStep + x * 3 + k] = uint8_t(y * 50 + x * 7 + k);
    return p;
}

TEST(ResetPage, TheContiguousFormCopiesAsTheLineArrayFormAndDropsThePage) {
    std::vector<uint8_t> src = Source();
    std::vector<uint8_t*> lines;
    for (int y = 0; y < kH; ++y) lines.push_back(src.data() + size_t(y) * kSrcStep);
    /* lines kept below the previous page */
    imva::CDC_INPUT_INFO* in = imva::cdcGetInputInfo();
    // Side 0 is chosen here because the input record is shared and the checks below read slot 0 of
    // the carried lines.
    in->IsRearSide = 0;
    ASSERT_EQ(imva::cdcSetTopImageNext(in, lines.data(), 2, kSrcStep, nullptr, 0), 1);
    ASSERT_EQ(in->nTopImageNextRows[0], 2);
    /* RGB to BGR with a fourth byte */
    std::vector<uint8_t> contiguous(size_t(kDstStep) * kH, 0x55), byLines = contiguous;
    ASSERT_EQ(imva::cdcResetCDCPage(src.data(), contiguous.data(), 8, 3, 1, 4, kW, kH, kSrcStep, kDstStep, nullptr,
                                    nullptr, 0, 0),
              1);
    EXPECT_EQ(in->pTopImageNext[0], nullptr);
    EXPECT_EQ(in->nTopImageNextRows[0], 0);
    // Both outputs start out as 0x55, so comparing the whole buffers also covers the spare byte
    // that ends each line.
    ASSERT_EQ(imva::cdcResetCDCPage_2D(lines.data(), byLines.data(), 8, 3, 1, 4, kW, kH, kSrcStep, kDstStep, nullptr,
                                       nullptr, 0, 0),
              1);
    EXPECT_EQ(contiguous, byLines);
    const uint8_t* px = contiguous.data() + size_t(2) * kDstStep + 3 * 4; /* line 2, pixel 3 */
    // The source pixel is 2 * 50 + 3 * 7 = 121, 122, 123, so reversing the channels gives 123,
    // 122, 121. The fourth byte must be written as 0, not left at 0x55.
    EXPECT_EQ(px[0], 100 + 21 + 2);
    EXPECT_EQ(px[1], 100 + 21 + 1);
    EXPECT_EQ(px[2], 100 + 21);
    EXPECT_EQ(px[3], 0);
}

TEST(ResetPage, TheContiguousFormNeedsItsSource) {
    std::vector<uint8_t> src = Source(), dst(size_t(kDstStep) * kH);
    EXPECT_EQ(imva::cdcResetCDCPage(nullptr, dst.data(), 8, 3, 1, 4, kW, kH, kSrcStep, kDstStep, nullptr, nullptr, 0,
                                    0),
              -2);
    // A height of 0 and, below, a source step of 0 get the same answer as a null source.
    EXPECT_EQ(imva::cdcResetCDCPage(src.data(), dst.data(), 8, 3, 1, 4, kW, 0, kSrcStep, kDstStep, nullptr, nullptr,
                                    0, 0),
              -2);
    EXPECT_EQ(imva::cdcResetCDCPage(src.data(), dst.data(), 8, 3, 1, 4, kW, kH, 0, kDstStep, nullptr, nullptr, 0, 0),
              -2);
    /* the line-array form's own checks hold */
    EXPECT_EQ(imva::cdcResetCDCPage(src.data(), dst.data(), 16, 3, 1, 4, kW, kH, kSrcStep, kDstStep, nullptr, nullptr,
                                    0, 0),
              -4);
    EXPECT_EQ(imva::cdcResetCDCPage(src.data(), nullptr, 8, 3, 1, 4, kW, kH, kSrcStep, kDstStep, nullptr, nullptr, 0,
                                    0),
              -2);
}

TEST(ResetPage, ARefusedConversionStillDropsTheCarriedTopAndWritesNothing) {
    std::vector<uint8_t> src = Source();
    std::vector<uint8_t*> lines;
    for (int y = 0; y < kH; ++y) lines.push_back(src.data() + size_t(y) * kSrcStep);
    imva::CDC_INPUT_INFO* in = imva::cdcGetInputInfo();
    in->IsRearSide = 0;
    struct Case {
        long srcSequence, dstSequence;
        int result;
    } cases[] = {
        {1, 0, -4}, {1, 6, -4}, /* no output layout */
        {7, 4, -2}, {-1, 3, -2}, /* no source layout: the channel table's answer */
    };
    for (const Case& c : cases) {
        // The carried lines are set anew in each round, since the call before dropped them;
        // without this the check for 0 rows would pass whatever the call did.
        ASSERT_EQ(imva::cdcSetTopImageNext(in, lines.data(), 2, kSrcStep, nullptr, 0), 1);
        std::vector<uint8_t> dst(size_t(kDstStep) * kH, 0x55);
        EXPECT_EQ(imva::cdcResetCDCPage_2D(lines.data(), dst.data(), 8, 3, c.srcSequence, c.dstSequence, kW, kH,
                                           kSrcStep, kDstStep, nullptr, nullptr, 0, 0),
                  c.result)
            << c.srcSequence << " to " << c.dstSequence;
        EXPECT_EQ(in->nTopImageNextRows[0], 0) << c.srcSequence << " to " << c.dstSequence;
        EXPECT_EQ(dst, std::vector<uint8_t>(size_t(kDstStep) * kH, 0x55));
    }
    /* no source: nothing copied, the page dropped all the same */
    ASSERT_EQ(imva::cdcSetTopImageNext(in, lines.data(), 2, kSrcStep, nullptr, 0), 1);
    std::vector<uint8_t> dst(size_t(kDstStep) * kH, 0x55);
    // Here a null source is a success, while the contiguous form answers -2. It is also settled
    // before the channel orders are looked at: the pair 1 to 0 gives -4 in the table above, where
    // the lines are present.
    EXPECT_EQ(imva::cdcResetCDCPage_2D(nullptr, dst.data(), 8, 3, 1, 0, kW, kH, kSrcStep, kDstStep, nullptr, nullptr,
                                       0, 0),
              1);
    EXPECT_EQ(in->nTopImageNextRows[0], 0);
    EXPECT_EQ(dst, std::vector<uint8_t>(size_t(kDstStep) * kH, 0x55));
}

}  // namespace
