/* The background module's position and channel tables, masked histograms,
 * Q14 Gaussian smoothing, LCC conversions and colour-list records. */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "bgp/BGP.h"
#include "core/ImvaMemory.h"

namespace {

using imva::bgpGaussianBlur;
using imva::bgpGetPosition;

/* A padded histogram: pointer at bin 0, `pad` guards on both sides. */
struct Padded {
    // With the default padding of 8 the store has 272 entries, so bins()[-8] to bins()[263] are
    // valid. The padding passed to bgpGaussianBlur must match the one given here, because the blur
    // also writes to the guards.
    std::vector<int32_t> store;
    int32_t pad;
    explicit Padded(int32_t padding = 8) : store(256 + 2 * padding, 0), pad(padding) {}
    int32_t* bins() { return store.data() + pad; }
};

TEST(BgpPosition, RoundsToTheNearestSourcePixelAndRepeatsTheEndsInTheGuards) {
    struct Case {
        int32_t dst, src, dstLen, srcLen;
        // The leading entries of the table; the list may be shorter than dstLen. Entry i is i *
        // src / dst, rounded and held at srcLen - 1. For 300 from 100, entry 2 is 0.67 and becomes
        // 1. In the last case entries 3 to 5 lie past the three source pixels and stay at 2.
        std::vector<int32_t> begins;
    } cases[] = {
        {300, 100, 12, 4, {0, 0, 1, 1, 1, 2, 2, 2, 3}},
        {100, 300, 4, 12, {0, 3, 6, 9}},
        {200, 200, 5, 5, {0, 1, 2, 3, 4}},
        {200, 200, 6, 3, {0, 1, 2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        // No position is -7, so an entry that the call leaves unwritten stands out. The 16 extra
        // entries are the 8 guards on each side.
        std::vector<int32_t> table(c.dstLen + 16, -7);
        ASSERT_EQ(bgpGetPosition(table.data() + 8, c.dst, c.src, c.dstLen, c.srcLen, 8, 12), 1);
        for (size_t i = 0; i < c.begins.size(); ++i) EXPECT_EQ(table[8 + i], c.begins[i]) << c.dst << "/" << c.src << " " << i;
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(table[k], table[8]);
            EXPECT_EQ(table[8 + c.dstLen + k], table[8 + c.dstLen - 1]);
        }
    }
    int32_t t[4];
    // Each call has one bad argument: a null table, a zero target resolution, a zero source
    // length, a negative padding.
    EXPECT_EQ(bgpGetPosition(nullptr, 1, 1, 1, 1, 0, 12), -2);
    EXPECT_EQ(bgpGetPosition(t, 0, 1, 1, 1, 0, 12), -2);
    EXPECT_EQ(bgpGetPosition(t, 1, 1, 1, 0, 0, 12), -2);
    EXPECT_EQ(bgpGetPosition(t, 1, 1, 1, 1, -1, 12), -2);
}

TEST(BgpChannels, GiveTheByteOffsetsOfEachOrder) {
    // One row per order, holding the byte offsets of R, G, B and a fourth channel. The last entry
    // does not depend on the pixel size: orders 2 and 4 give 3 for three-byte pixels too.
    const int32_t expect[6][4] = {{0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 3}, {2, 1, 0, 0}, {2, 1, 0, 3}, {1, 2, 3, 0}};
    for (int32_t samples : {3, 4})
        for (int32_t seq = 0; seq <= 5; ++seq) {
            if (samples == 3 && seq == 5) continue;
            int32_t s[4] = {9, 9, 9, 9};
            ASSERT_EQ(imva::bgpGetRGBChannelSequence(samples, seq, s), 1);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(s[k], expect[seq][k]) << samples << " " << seq;
        }
    // With one sample per pixel just the first entry is written, so the 9 after it survives.
    int32_t one[4] = {9, 9, 9, 9};
    ASSERT_EQ(imva::bgpGetRGBChannelSequence(1, 3, one), 1);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], 9);
    for (int32_t bad : {6, -1}) EXPECT_EQ(imva::bgpGetRGBChannelSequence(3, bad, one), -2);
    EXPECT_EQ(imva::bgpGetRGBChannelSequence(2, 0, one), -2);
    /* B at byte 3 lies outside a three-byte pixel */
    EXPECT_EQ(imva::bgpGetRGBChannelSequence(3, 5, one), -2);
}

TEST(BgpHistogram, CountsOnlyUnderTheMaskValueAndAccumulates) {
    const uint8_t plane[2][4] = {{10, 20, 10, 99}, {20, 20, 30, 99}};
    const uint8_t mask[2][4] = {{1, 1, 0, 1}, {1, 0, 1, 1}};
    // One pass counts 10 once, 20 twice and 30 once, and the second pass doubles this because the
    // bins are not cleared in between. The 99s are under a set mask but lie in column 3, outside
    // the width of 3 and inside the line length of 4.
    Padded h;
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_EQ(imva::bgpGetHistogram(&plane[0][0], &mask[0][0], h.bins(), 1, 3, 2, 4, 4), 1);
    EXPECT_EQ(h.bins()[10], 2);
    EXPECT_EQ(h.bins()[20], 4);
    EXPECT_EQ(h.bins()[30], 2);
    EXPECT_EQ(h.bins()[99], 0);
    EXPECT_EQ(imva::bgpGetHistogram(&plane[0][0], nullptr, h.bins(), 1, 3, 2, 4, 4), -2);
}

TEST(BgpGaussian, RowsAreTheRoundedNormalDensityExceptTheSecondRow) {
    for (int32_t row = 1; row <= 8; ++row) {
        const double sigma = 0.5 * row;
        for (int32_t j = 0; j <= 8; ++j) {
            // The row number is twice sigma, and 16384 stands for 1.0. Row 1 has sigma 0.5, so its
            // centre weight is 16384 * 0.7979 = 13073.
            const double w = 16384.0 * std::exp(-double(j * j) / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * M_PI));
            /* Row 2 lacks the weight 885 of distance 2: its later weights move up one place. */
            const int32_t expect = row == 2 && j == 2 ? 73 : row == 2 && j == 3 ? 2 : row == 2 && j > 3 ? 0
                                                                                    : int32_t(std::lround(w));
            EXPECT_EQ(imva::bgpGaussianWeight(row, j), expect) << row << " " << j;
        }
    }
    const int32_t taps[9] = {0, 2, 3, 6, 7, 9, 9, 9, 9};
    for (int32_t row = 1; row <= 8; ++row) EXPECT_EQ(imva::bgpGaussianTaps(row), taps[row]);
}

TEST(BgpGaussian, AnImpulseGivesTheRowWithinItsTaps) {
    Padded h;
    // An impulse of 16384 cancels the final shift by 14, so each output bin is the weight itself.
    // Row 4 has seven taps, distances 0 to 6; its weight at distance 7 is not zero but is never
    // applied, hence the empty bins 93 and 107.
    h.bins()[100] = 16384;
    ASSERT_EQ(bgpGaussianBlur(h.bins(), h.bins(), 256, 8, 4, 1, 0), 1);
    const int32_t row4[7] = {3268, 2884, 1982, 1061, 442, 144, 36};
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(h.bins()[100 + j], row4[j]) << j;
        EXPECT_EQ(h.bins()[100 - j], row4[j]) << j;
    }
    EXPECT_EQ(h.bins()[93], 0);
    EXPECT_EQ(h.bins()[107], 0);
}

TEST(BgpGaussian, ChecksPaddingCopiesAtIndexZeroAndKeepsLowBins) {
    Padded narrow(4);
    // Row 3 has six taps and so reaches five bins to each side, one more than the four guards.
    EXPECT_EQ(bgpGaussianBlur(narrow.bins(), narrow.bins(), 256, 4, 3, 1, 0), -2);
    EXPECT_EQ(bgpGaussianBlur(narrow.bins(), narrow.bins(), 256, 4, 9, 1, 0), -2);
    Padded h;
    for (int i = 0; i < 256; ++i) h.bins()[i] = (i * 37) % 101;
    const std::vector<int32_t> before = h.store;
    ASSERT_EQ(bgpGaussianBlur(h.bins(), h.bins(), 256, 8, 0, 1, 0), 1);
    EXPECT_EQ(h.store, before);
    /* A bin at the keep level stays, one above it is smoothed. */
    Padded k, out;
    k.bins()[50] = 10;
    k.bins()[60] = 11;
    ASSERT_EQ(bgpGaussianBlur(k.bins(), out.bins(), 256, 8, 1, 0, 10), 1);
    EXPECT_EQ(out.bins()[50], 10);
    // 13073 * 11 + 8192 is 151995, which shifts down to 9. Bin 61 would get (1769 * 11 + 8192) >>
    // 14 = 1 from this neighbour if it were smoothed.
    EXPECT_EQ(out.bins()[60], (13073 * 11 + 8192) >> 14);
    EXPECT_EQ(out.bins()[61], 0); /* an empty bin is at the keep level too */
    /* The ends are smoothed against zero guards. */
    Padded e, eo;
    // The fill covers the guards too, and the blur has to zero them in its source, even with a
    // separate output. Bin 0 then comes to 4529; guards of 5000 would lift it to 5069.
    e.store.assign(e.store.size(), 5000);
    ASSERT_EQ(bgpGaussianBlur(e.bins(), eo.bins(), 256, 8, 1, 1, 0), 1);
    EXPECT_EQ(eo.bins()[0], (13073 * 5000 + 1769 * 5000 + 8192) >> 14);
    EXPECT_EQ(e.bins()[-1], 0);
    EXPECT_EQ(e.bins()[256], 0);
}

TEST(BgpGaussian, LargeBinsDoNotWrapAround) {
    /* An A4 page sampled at 100 dpi puts most of its ~970,000 samples in a few bins. */
    Padded h, out;
    for (int i = 195; i <= 205; ++i) h.bins()[i] = 900000;
    ASSERT_EQ(bgpGaussianBlur(h.bins(), out.bins(), 256, 8, 8, 1, 0), 1);
    // Bin 200 sees the filled bins at distances 0 to 5. The weights add up to 13630, and 13630 *
    // 900000 is about 12.3 billion, far above the 32-bit limit, so the sum needs 64 bits before
    // the shift brings it back to 748718.
    const int64_t weights = 1634 + 2 * (1584 + 1442 + 1233 + 991 + 748);
    EXPECT_EQ(out.bins()[200], int32_t((weights * 900000 + 8192) >> 14));
}

TEST(BgpGaussian, InPlaceNeedsAWorkCopyAndReportsItsShortage) {
    Padded h;
    h.bins()[10] = 100;
    imva::SetAllocationFailure(1);
    // This has to be an EXPECT: an ASSERT would leave the test on failure before the allocation
    // setting is put back.
    EXPECT_EQ(bgpGaussianBlur(h.bins(), h.bins(), 256, 8, 2, 1, 0), -9);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(h.bins()[10], 100);
}

TEST(BgpGaussian, InPlaceWithACountBelow256StillSmoothsAllBinsFromItsCopy) {
    /* The smoothing always covers the 256 bins; the work copy of an
     * in-place call must hold all of them, not just lCount. */
    Padded h, apart;
    for (int i = 0; i < 256; ++i) h.bins()[i] = (i * 53) % 97;
    // The separate output comes first, because the in-place call below overwrites the input that
    // both share.
    ASSERT_EQ(bgpGaussianBlur(h.bins(), apart.bins(), 256, 8, 3, 1, 0), 1);
    ASSERT_EQ(bgpGaussianBlur(h.bins(), h.bins(), 16, 8, 3, 1, 0), 1);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(h.bins()[i], apart.bins()[i]) << i;
}

TEST(BgpImageHistogram, SmoothsEachChannelOfBothSets) {
    const uint8_t r[4] = {10, 10, 10, 10}, g[4] = {20, 20, 20, 20}, b[4] = {30, 30, 30, 30};
    const uint8_t mask[4] = {1, 1, 1, 0};
    const uint8_t* planes[3] = {r, g, b};
    Padded hr, hg, hb;
    int32_t* hists[3] = {hr.bins(), hg.bins(), hb.bins()};
    const int32_t sigma[3] = {0, 1, 12};
    // A leftover count that must vanish: unlike bgpGetHistogram, this call clears the bins before
    // it counts.
    hr.bins()[200] = 5;
    ASSERT_EQ(imva::bgpGetImageHistogram(1, planes, nullptr, mask, 1, hists, nullptr, 3, 4, 1, 4, 4, sigma, nullptr, 1, 0), 1);
    EXPECT_EQ(hr.bins()[10], 3);
    EXPECT_EQ(hr.bins()[200], 0);
    EXPECT_EQ(hg.bins()[20], (13073 * 3 + 8192) >> 14);
    // Index 12 is accepted, and the expected value uses the centre weight of row 8: 1634 * 3 +
    // 8192 = 13094, which shifts down to 0.
    EXPECT_EQ(hb.bins()[30], (1634 * 3 + 8192) >> 14);
    EXPECT_EQ(imva::bgpGetImageHistogram(1, planes, nullptr, mask, 1, hists, nullptr, 2, 4, 1, 4, 4, sigma, nullptr, 1, 0), -2);
}

TEST(BgpLcc, ConvertsTheWorkedColoursBothWays) {
    const struct {
        int32_t rgb[3], lcc[3];
    } forward[] = {{{255, 0, 0}, {85, 255, 64}}, {{0, 0, 255}, {85, 0, 64}}, {{128, 128, 128}, {128, 128, 128}}};
    // The expected values fit L = (R + G + B) / 3, C1 = (R - B) / 2 + 128 and C2 = (2G - R - B) /
    // 4 + 128. Red gives 85, 255.5 cut to 255, and 64.25 cut to 64.
    for (const auto& c : forward) {
        int32_t out[3];
        imva::bgpRGBToLCC(c.rgb, out);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], c.lcc[k]);
    }
    const struct {
        int32_t lcc[3], rgb[3];
    } backward[] = {{{128, 128, 128}, {128, 128, 128}}, {{100, 200, 128}, {172, 100, 28}}, {{100, 128, 200}, {52, 196, 52}}};
    // Going back, G is L + 4/3 * (C2 - 128): for (100, 128, 200) that is 100 + 96 = 196, while R
    // and B each lose 48 and end at 52.
    for (const auto& c : backward) {
        int32_t out[3];
        imva::bgpLCCToRGB(c.lcc, out);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], c.rgb[k]);
    }
    int32_t same[3] = {200, 10, 60};
    // Input and output are the same array, so all three inputs must be read before the first
    // result is stored. L is 270 / 3 = 90.
    imva::bgpRGBToLCC(same, same);
    EXPECT_EQ(same[0], 90);
    /* A colour comes back within two units. */
    for (int32_t r = 0; r < 256; r += 15)
        for (int32_t g = 0; g < 256; g += 17)
            for (int32_t b = 0; b < 256; b += 19) {
                const int32_t rgb[3] = {r, g, b};
                int32_t lcc[3], back[3];
                imva::bgpRGBToLCC(rgb, lcc);
                imva::bgpLCCToRGB(lcc, back);
                for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(back[k] - rgb[k]), 2) << r << " " << g << " " << b;
            }
}

TEST(BgpRecords, ThePublicColourEntryClampsItsBytesAndWidensTheRest) {
    BGPColorEntry e{};
    e.lIndex = 3, e.lColorIndex = 1, e.lFeatureType = 2, e.lRegionSizeRatio = 9999, e.lC1C2Ratio = 77;
    e.RGB[0] = -3, e.RGB[1] = 128, e.RGB[2] = 300;
    // -1 and 256 do not fit a byte and must come through unclamped. An upper range limit can be
    // 256 because it is one past the last value included.
    e.LCC[0] = 40, e.LCCRangeL[2] = -1, e.LCCRangeH[1] = 256;
    const BGPColorInfo info = imva::bgpColorInfoFromEntry(e);
    EXPECT_EQ(info.RGB[0], 0);
    EXPECT_EQ(info.RGB[1], 128);
    EXPECT_EQ(info.RGB[2], 255);
    /* Packed fields are read by value. */
    EXPECT_EQ(int64_t(info.lIndex), 3);
    // EXPECT_EQ takes its arguments by reference, which a packed member may not allow; the cast
    // makes a temporary copy.
    EXPECT_EQ(int64_t(info.lRegionSizeRatio), 9999);
    EXPECT_EQ(int64_t(info.LCC[0]), 40);
    EXPECT_EQ(int64_t(info.lLCCRangeL[2]), -1);
    EXPECT_EQ(int64_t(info.lLCCRangeH[1]), 256);
    /* The edge cleanup reads a colour's R, G, B at bytes 40 to 42. */
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&info);
    EXPECT_EQ(bytes[41], 128);
}

}  // namespace

TEST(BgpChannels, AThreeBytePixelWithAFourthFirstOrderIsRefusedUnread) {
    /* one line of two pixels, exactly as long as its bytes: a read of B at
     * byte 3 would take the next pixel's byte and, on the last pixel, the
     * byte after the line */
    std::vector<uint8_t> page(6, 40), mask(2, 0);
    for (int32_t mode : {4, 8})
        EXPECT_EQ(imva::bgpCheckImageCOI(page.data(), mask.data(), 8, 3, 5, 2, 1, 6, 2, 1, 2, mode, 1, 0, 100), -2)
            << mode;
    EXPECT_EQ(mask, std::vector<uint8_t>(2, 0));
    // The same buffers with order 3, whose offsets are 2, 1, 0, are accepted and both pixels are
    // labelled, so the refusal above comes from the order alone.
    EXPECT_EQ(imva::bgpCheckImageCOI(page.data(), mask.data(), 8, 3, 3, 2, 1, 6, 2, 1, 2, 8, 1, 0, 100), 1);
    EXPECT_EQ(mask, std::vector<uint8_t>(2, 1));
}
