/* The utilities' comparators, 1-bit reduction, matrix block, ratio
 * binarising, region decision, rectangle copy, gray resize (against the
 * exact interpolation of a ramp), peak widths and histogram accumulation. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "Imva/ImvaBWReduce.h"
#include "core/ImvaConvert.h"
#include "core/ImvaMemory.h"
#include "Imva/ImvaNumeric.h"
#include "Imva/ImvaPeakWidths.h"
#include "Imva/ImvaRegionDecide.h"
#include "Imva/ImvaResizeGray.h"
#include "Imva/ImvaStrictCompare.h"

namespace {

using namespace imva;

TEST(StrictCompare, OrderAndNoEquality) {
    const uint8_t b1 = 3, b2 = 9;
    EXPECT_EQ(ImvaCompareByteAsc(&b1, &b2), -1);
    EXPECT_EQ(ImvaCompareByteAsc(&b2, &b1), 1);
    EXPECT_EQ(ImvaCompareByteAsc(&b1, &b1), 1);
    EXPECT_EQ(ImvaCompareByteDesc(&b2, &b1), -1);
    EXPECT_EQ(ImvaCompareByteDesc(&b1, &b1), 1);
    const int32_t i1 = -4, i2 = 8;
    EXPECT_EQ(ImvaCompareIntDesc(&i2, &i1), -1);
    EXPECT_EQ(ImvaCompareIntDesc(&i1, &i2), 1);
    EXPECT_EQ(ImvaCompareIntDesc(&i1, &i1), 1);
    const double d1 = 0.5, d2 = 1.5;
    EXPECT_EQ(ImvaCompareDoubleAsc(&d2, &d1), 1);
    EXPECT_EQ(ImvaCompareDoubleAsc(&d1, &d1), 1);
    EXPECT_EQ(ImvaCompareDoubleAsc(&d1, &d2), -1);
    std::vector<int32_t> v = {3, -1, 7, 3, 0};
    qsort(v.data(), v.size(), sizeof(int32_t), ImvaCompareIntDesc);
    EXPECT_EQ(v, (std::vector<int32_t>{7, 3, 3, 0, -1}));
    EXPECT_EQ(ImvaMax3(4, -2, 9), 9);
    EXPECT_EQ(ImvaMin3(4, -2, 9), -2);
}

TEST(BWToGrayReduce, SamplesEveryFactorthBitAndRow) {
    /* 12 x 4, 2 bytes a line: row 0 = 1010 0000 1111 ...., row 2 = 0100 0000 0001 ....; rows 1 and 3 ignored. */
    const uint8_t bw[8] = {0xA0, 0xF0, 0xFF, 0xFF, 0x40, 0x10, 0xFF, 0xFF};
    uint8_t* out = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(ImvaBWToGrayReduce(bw, 2, &out, 12, 4, &w, &h, 2), 1);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 2);
    /* bits 0, 2, 4, 6, 8, 10 */
    EXPECT_EQ(std::vector<uint8_t>(out, out + 12),
              (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
    FreeMemoryInternal(out);
    /* A row narrower than the width reads white beyond its bytes. */
    const uint8_t narrow[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(ImvaBWToGrayReduce(narrow, 1, &out, 16, 4, &w, &h, 4), 1);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    FreeMemoryInternal(out);
    EXPECT_EQ(ImvaBWToGrayReduce(narrow, 1, &out, 16, 2, &w, &h, 0), 0);
}

TEST(AllocMatrix32, RowsPointIntoOneZeroedBlock) {
    int32_t** m = nullptr;
    ASSERT_EQ(ImvaAllocMatrix32(3, 5, &m), 1);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(m[r], reinterpret_cast<int32_t*>(m + 3) + r * 5);
        for (int c = 0; c < 5; ++c) EXPECT_EQ(m[r][c], 0);
    }
    m[2][4] = 7;
    FreeMemoryInternal(m);
}

TEST(BinarizeRatio, ThresholdInversionAndRatio) {
    const uint8_t img[4] = {10, 99, 100, 200};
    uint8_t out[4];
    double ratio = 0;
    ImvaBinarizeRatio(img, 4, 1, out, 0, 0, 100, 0, &ratio);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_DOUBLE_EQ(ratio, 1.0);
    ImvaBinarizeRatio(img, 4, 1, out, 0, 0, 200, 1, &ratio);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{255, 255, 255, 0}));
    EXPECT_DOUBLE_EQ(ratio, 1.0 / 3);
    ImvaBinarizeRatio(img, 4, 1, out, 0, 0, 255, 0, &ratio);
    EXPECT_DOUBLE_EQ(ratio, 1.0) << "no 255 pixel";
}

TEST(RegionDecide, ShareOfBlackAroundThreePercent) {
    struct Case {
        int zeros, mode, expectedMode, flag;
        uint8_t fill;
    };
    const Case cases[] = {
        {3, 0, 1, 0, 255},  /* 3 of 100: white, mode 1 */
        {4, 0, 0, 1, 0},    /* 4 of 100: black */
        {0, 5, 5, 0, 255},  /* all white: mode unchanged */
        {100, 0, 0, 1, 0},  /* no white */
        {50, 8, 8, 0, 128}, /* mode 8 only fills gray */
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> img(12 * 12, 77);
        int n = 0;
        for (int y = 1; y < 11; ++y)
            for (int x = 1; x < 11; ++x) img[y * 12 + x] = n++ < c.zeros ? 0 : 255;
        int32_t flag = -1, mode = c.mode;
        EXPECT_EQ(ImvaRegionDecide(img.data(), 12, 0, 1, 1, 11, 11, &flag, &mode), 0);
        EXPECT_EQ(flag, c.flag) << c.zeros;
        EXPECT_EQ(mode, c.expectedMode) << c.zeros;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inside = x >= 1 && x < 11 && y >= 1 && y < 11;
                EXPECT_EQ(img[y * 12 + x], inside ? c.fill : 77) << c.zeros << " at " << x << "," << y;
            }
    }
}

TEST(CopyRect, RowsOneAfterAnother) {
    std::vector<uint8_t> src(6 * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i);
    uint8_t dst[6];
    EXPECT_EQ(ImvaCopyRect(2, 6, 0, dst, 3, 2, src.data(), 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), (std::vector<uint8_t>{8, 9, 10, 14, 15, 16}));
}

TEST(ResizeGray, RampDoublesExactlyAndTheEdgesFollowTheirRules) {
    /* 8 x 8 with v = 10 x: to 16 x 16 the step is 512 (half a pixel). */
    std::vector<uint8_t> src(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) src[y * 8 + x] = uint8_t(10 * x);
    std::vector<uint8_t> dst(256, 1);
    ASSERT_EQ(ImvaResizeGray(src.data(), 8, 8, dst.data(), 16, 16, 1), 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int expected = 5 * x;                            /* bilinear and the last two rows: the ramp itself */
            if (x >= 14) expected = 10 * (x / 2);            /* last two columns: within source column x / 2 */
            if (x >= 14 && y >= 14) expected = 70;           /* the source's last pixel */
            ASSERT_EQ(dst[y * 16 + x], expected) << x << "," << y;
        }
    std::vector<uint8_t> other(256, 1);
    EXPECT_EQ(ImvaResizeGray(src.data(), 8, 8, other.data(), 16, 16, 2), 0);
    EXPECT_EQ(other[0], 1) << "other sizes and modes do nothing";
}

TEST(ResizeGray, EqualSizesCopyOrConvertToOneBit) {
    const uint8_t src[10] = {0, 127, 128, 255, 10, 200, 200, 200, 200, 0};
    uint8_t copy[10];
    ASSERT_EQ(ImvaResizeGray(src, 10, 1, copy, 10, 1, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + 10), std::vector<uint8_t>(src, src + 10));
    uint8_t bits[2] = {0xAA, 0xAA};
    EXPECT_EQ(ImvaResizeGray(src, 10, 1, bits, 10, 1, 0), 0);
    /* Gray2BW with threshold 128: the same bits as the library's own conversion. */
    uint8_t ref[2] = {0xAA, 0xAA};
    ASSERT_EQ(Gray2BW(ref, src, 1, 10, 2, 128, 255), 0);
    EXPECT_EQ(bits[0], ref[0]);
    EXPECT_EQ(bits[1], ref[1]);
}

TEST(ResizeGray, AStepTooLongForTheRowsStaysInsideTheSource) {
    /* 8 x 2 to 4 x 8: the width step 2 maps rows up to 14, beyond the source's 2. */
    std::vector<uint8_t> src(16);
    for (int i = 0; i < 16; ++i) src[i] = uint8_t(i < 8 ? 10 : 90);
    std::vector<uint8_t> dst(32, 0);
    ASSERT_EQ(ImvaResizeGray(src.data(), 8, 2, dst.data(), 4, 8, 1), 0);
    EXPECT_EQ(dst[0], 10);
    EXPECT_EQ(dst[5 * 4 + 1], 90) << "rows beyond the source read its last row";
}

TEST(PeakWidths, SidesSettleAtTheirLevelsAndLimits) {
    auto hist = [](std::initializer_list<std::pair<int, int>> ranges) {
        std::vector<int32_t> h(256, 0);
        for (auto [from, to] : ranges)
            for (int k = from; k <= to; ++k) h[size_t(k)] = 200;
        return h;
    };
    int32_t w1 = -1, w2 = -1;
    /* total 4000: Li = 10 */
    auto h = hist({{45, 55}, {148, 152}});
    ImvaPeakWidths(h.data(), 4000, 50, 100, 150, 100, &w1, &w2);
    EXPECT_EQ(w1, 7 + 6);
    EXPECT_EQ(w2, 4 + 3);
    /* A count equal to Li settles the first peak's side but not the second's. */
    h[44] = 10;
    h[147] = 10;
    ImvaPeakWidths(h.data(), 4000, 50, 100, 150, 100, &w1, &w2);
    EXPECT_EQ(w1, 7 + 6);
    EXPECT_EQ(w2, 5 + 3);
    /* One wide plateau: the sides that cross the other peak are 100. */
    auto wide = hist({{45, 155}});
    ImvaPeakWidths(wide.data(), 4000, 50, 100, 150, 100, &w1, &w2);
    EXPECT_EQ(w1, 7 + 100);
    EXPECT_EQ(w2, 100 + 6);
    /* Nothing lies below a level of 0: the outputs stay. */
    w1 = w2 = -1;
    ImvaPeakWidths(h.data(), 4000, 50, 0, 150, 100, &w1, &w2);
    EXPECT_EQ(w1, -1);
    EXPECT_EQ(w2, -1);
    /* A peak at bin 0 counts 0 on both sides. */
    ImvaPeakWidths(h.data(), 4000, 0, 100, 150, 100, &w1, &w2);
    EXPECT_EQ(w1, 0);
    EXPECT_EQ(w2, 8);
}

TEST(AccumulateHistogram, AddsBinsAndCounts) {
    std::vector<int32_t> h(256, 1), acc(256, 2);
    h[9] = 5;
    int32_t count = 10;
    EXPECT_EQ(ImvaAccumulateHistogram(h.data(), 256, acc.data(), &count), 0);
    EXPECT_EQ(count, 266);
    EXPECT_EQ(acc[9], 7);
    EXPECT_EQ(acc[0], 3);
}

}  // namespace

namespace {

using namespace imva;

/* A peak of height 1000 at bin c falling by one a bin for d bins each side. */
std::vector<int32_t> Triangle(int c, int d, int32_t* total) {
    std::vector<int32_t> h(256, 0);
    *total = 0;
    for (int k = c - d; k <= c + d; ++k) *total += h[size_t(k)] = 1000 - std::abs(k - c);
    return h;
}

TEST(IsSinglePeak, LowWidthsAroundSeventyOne) {
    /* Low widths d + 2 (left) and d + 1 (right): 69 passes, 71 fails. */
    for (auto [d, expected] : {std::pair<int, int>{33, 1}, {34, 0}}) {
        int32_t total = 0, result = -1;
        const auto h = Triangle(128, d, &total);
        EXPECT_EQ(ImvaIsSinglePeak(h.data(), total, &result), 0);
        EXPECT_EQ(result, expected) << d;
    }
}

TEST(IsSinglePeak, ASecondPeakAboveThirtyFivePercent) {
    for (auto [height, expected] : {std::pair<int, int>{350, 1}, {351, 0}}) {
        int32_t total = 0, result = -1;
        auto h = Triangle(128, 10, &total);
        for (int k = 20; k <= 22; ++k) total += h[size_t(k)] = height;
        ImvaIsSinglePeak(h.data(), total, &result);
        EXPECT_EQ(result, expected) << height;
    }
}

TEST(IsSinglePeak, ADarkPeakWithSmallPeaksAboveEightPerMille) {
    /* A main peak at bin 60 (573 falling by one a bin for 5 bins) and two
     * spikes of height H at bins 150 and 200: with H 51 the total is 6375,
     * whose 0.8 per cent is 51, so neither spike counts; with 52 both do,
     * and two such peaks make the page more than one peak; one does not. */
    for (auto [height, spikes, expected] : {std::tuple<int, int, int>{51, 2, 1}, {52, 2, 0}, {52, 1, 1}}) {
        std::vector<int32_t> h(256, 0);
        int32_t total = 0, result = -1;
        for (int k = 55; k <= 65; ++k) total += h[size_t(k)] = 573 - std::abs(k - 60);
        for (int s = 0; s < spikes; ++s) total += h[size_t(150 + 50 * s)] = height;
        ImvaIsSinglePeak(h.data(), total, &result);
        EXPECT_EQ(result, expected) << height << " x " << spikes;
    }
}

TEST(IsSinglePeak, LopsidedWidths) {
    /* A plateau from bin 100 to 140: the peak is its first bin, low widths 2 and 41. */
    std::vector<int32_t> h(256, 0);
    int32_t total = 0, result = -1;
    for (int k = 100; k <= 140; ++k) total += h[size_t(k)] = 1000;
    ImvaIsSinglePeak(h.data(), total, &result);
    EXPECT_EQ(result, 0);
}

}  // namespace
