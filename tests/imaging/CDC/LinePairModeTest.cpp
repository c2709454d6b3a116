/* The strip core's line-pair mode: a page start that only measures the
 * background on every line of the strip and ends the call with the result
 * of the background colour search, leaving the call's outputs unwritten. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewContLib.h"

namespace {

constexpr int kDpi = 300, kWidth = 600;

/* A gray strip of `lines` lines: columns alternating between 60 and 120
 * (striped; 20 levels brighter in the lower half of the strip) or all 90. */
struct Strip {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t*> lines;
    Strip(int count, bool striped) : pixels(size_t(kWidth) * count) {
        for (int y = 0; y < count; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[size_t(y) * kWidth + x] = striped ? (x % 2 ? 120 : 60) + (2 * y >= count ? 20 : 0) : 90;
        for (int y = 0; y < count; ++y) lines.push_back(pixels.data() + size_t(y) * kWidth);
    }
};

struct Outputs {
    long request = -7, ox = -7, oy = -7, w = -7, h = -7;
    float angle = -7;
    bool Untouched() const { return request == -7 && ox == -7 && oy == -7 && w == -7 && h == -7; }
};

int StripCall(Strip& s, long linePairs, Outputs* o) {
    imva::CDC_CROP_SETTINGS cs{};
    cs.nDoInternalSettings = 1;
    cs.nIsFirstDoc = 1;
    cs.nLinePairsMode = linePairs;
    cs.nCDCFlags = long(imva::kCdcCrop | imva::kCdcDeskew);
    cs.lResolutionUnit = kDpi;
    imva::CDC_BORDER_SETTINGS bs{0, 0, 0, 0, 0, 0};
    return imva::ImvaCropDeskewCont_2D(&cs, &bs, s.lines.data(), 8, 1, 0, kWidth, long(s.lines.size()), kWidth,
                                       kDpi, kDpi, nullptr, 0, nullptr, &o->angle, &o->request, &o->ox, &o->oy,
                                       &o->w, &o->h);
}

TEST(LinePairMode, TheStripIsMeasuredAsBackgroundAndTheCallEnds) {
    struct Case {
        bool striped;
        int linePair; /* the side's background found to be a line-pair one */
    } cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases) {
        imva::cdcResetCDC();
        imva::cdcClearKeepState(0);
        Strip s(180, c.striped);
        Outputs o;
        EXPECT_EQ(StripCall(s, 1, &o), 1) << c.striped;
        EXPECT_TRUE(o.Untouched()) << c.striped;
        const imva::CDC_BACKGROUND_INFO* bg = imva::cdcGetBgInfo();
        EXPECT_EQ(bg->IsLinePair[0], c.linePair) << c.striped;
        if (c.linePair) {
            /* the stored line: each column's level over all lines of the
             * strip, not only over its first 0.3 inch */
            ASSERT_NE(bg->pBgLine[0], nullptr);
            for (int x = 0; x < kWidth; ++x) ASSERT_EQ(bg->pBgLine[0][x], x % 2 ? 130 : 70) << x;
        }
    }
    imva::cdcResetCDC();
}

TEST(LinePairMode, NoBackgroundAndAKeptSideEndTheCallWithoutOutputs) {
    /* fewer lines than 0.04 inch: no background at all */
    imva::cdcResetCDC();
    imva::cdcClearKeepState(0);
    Strip few(11, true);
    Outputs o;
    EXPECT_EQ(StripCall(few, 1, &o), -2);
    EXPECT_TRUE(o.Untouched());
    /* a side that holds state refuses the page start */
    imva::cdcSetKeepState(0);
    Strip s(60, true);
    Outputs k;
    EXPECT_EQ(StripCall(s, 1, &k), -6);
    EXPECT_TRUE(k.Untouched());
    /* without the mode the call reports its outputs */
    Outputs plain;
    EXPECT_EQ(StripCall(s, 0, &plain), -6);
    EXPECT_EQ(plain.w, kWidth);
    EXPECT_EQ(plain.request, 0);
    imva::cdcClearKeepState(0);
    imva::cdcResetCDC();
}

}  // namespace
