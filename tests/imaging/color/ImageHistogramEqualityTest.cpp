/* The colour detection's masked plane histograms and 2-D LCC tables against
 * their first, plane-by-plane versions: random planes and masks of several
 * labels, odd widths, padded rows, one or three channels, RGB, LCC or both
 * sets, cleared or added to, smoothed in every way the detection asks for, a
 * plane that cannot be counted; on 1 and 8 threads, small planes starting no
 * team. */
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "bgp/BGP.h"
#include "TeamCount.h"
#include "reference/ImageHistogramReference.h"

namespace {

using imva::kHistEntries;
using imva::kHistPadding;

struct Page {
    int w, h, planeBpl, maskBpl;
    std::vector<uint8_t> planes[6], mask;
};

/* Masks of runs of labels, as the detection's map has, with long stretches
 * of one label that a mask word can be passed over in. */
Page MakePage(int w, int h, int planePad, int maskPad, std::mt19937& rng) {
    Page p{w, h, w + planePad, w + maskPad, {}, {}};
    for (auto& plane : p.planes) {
        plane.resize(size_t(p.planeBpl) * h);
        for (auto& v : plane) v = uint8_t(rng() % 5 ? 200 + rng() % 8 : rng());
    }
    p.mask.resize(size_t(p.maskBpl) * h);
    const uint8_t labels[5] = {0, 255, 254, 3, 255};
    for (size_t i = 0; i < p.mask.size();) {
        const uint8_t v = labels[rng() % 5];
        for (size_t k = 1 + rng() % (rng() % 4 ? 12 : 300); k > 0 && i < p.mask.size(); --k) p.mask[i++] = v;
    }
    return p;
}

struct Call {
    int clear, channels, sets; /* sets: 1 RGB, 2 LCC, 3 both */
    uint8_t value;
    int smoothAll, keepLevel, sigmaShift;
    bool missingPlane;
};

struct Result {
    int32_t r;
    std::vector<int32_t> bins;
};

template <class Histogram>
Result Histograms(Histogram histogram, const Page& p, const Call& c) {
    Result out{0, std::vector<int32_t>(6 * kHistEntries)};
    /* Earlier counts that an uncleared call adds to. */
    for (size_t i = 0; i < out.bins.size(); ++i) out.bins[i] = int32_t(i % 97);
    const uint8_t* rgb[3] = {p.planes[0].data(), p.planes[1].data(), p.planes[2].data()};
    const uint8_t* lcc[3] = {p.planes[3].data(), p.planes[4].data(), p.planes[5].data()};
    if (c.missingPlane) lcc[c.channels - 1] = nullptr;
    int32_t* rgbBins[3];
    int32_t* lccBins[3];
    for (int k = 0; k < 3; ++k) {
        rgbBins[k] = out.bins.data() + k * kHistEntries + kHistPadding;
        lccBins[k] = out.bins.data() + (3 + k) * kHistEntries + kHistPadding;
    }
    const int32_t rgbSigma[3] = {4 + c.sigmaShift, 4 + c.sigmaShift, 4 + c.sigmaShift};
    const int32_t lccSigma[3] = {4 + c.sigmaShift, 3 + c.sigmaShift, 3 + c.sigmaShift};
    const bool withRgb = c.sets & 1, withLcc = c.sets & 2;
    out.r = histogram(c.clear, withRgb ? rgb : nullptr, withLcc ? lcc : nullptr, p.mask.data(), c.value,
                      withRgb ? rgbBins : nullptr, withLcc ? lccBins : nullptr, c.channels, p.w, p.h, p.planeBpl,
                      p.maskBpl, withRgb ? rgbSigma : nullptr, withLcc ? lccSigma : nullptr, c.smoothAll,
                      c.keepLevel);
    return out;
}

TEST(ImageHistogramEquality, BinsMatchThePlaneByPlaneVersion) {
    std::mt19937 rng(53);
    struct Shape {
        int w, h, planePad, maskPad;
        bool team;
    };
    const Shape shapes[] = {
        {826, 1169, 16, 16, true},  /* the dropout's planes of an A4 page, bordered */
        {611, 457, 0, 3, true},     /* past the team's bar, odd width */
        {410, 583, 16, 16, true},   /* the crop's paper planes of an A4 page */
        {363, 362, 0, 0, true},     /* 131,406 pixels: just past the team's bar of 2^17 */
        {362, 362, 16, 16, false},  /* 131,044: just under it, one thread */
        {13, 7, 2, 0, false},       /* narrower than two mask words */
        {1, 5, 0, 0, false},
    };
    const Call calls[] = {
        {1, 3, 3, 255, 1, 0, 0, false},  /* the search's RGB and LCC counts */
        {1, 3, 2, 254, 1, 0, -1, false}, /* the candidates' LCC */
        {1, 3, 2, 3, 1, 0, -4, false},   /* a colour's own LCC, not smoothed */
        {0, 3, 3, 255, 0, 40, 1, false}, /* added to, peaks below the keep level kept */
        {1, 1, 3, 255, 1, 0, 2, false},  /* one channel */
        {0, 1, 1, 0, 1, 0, 5, false},    /* sigma past the table's end */
        {1, 3, 3, 255, 1, 0, 0, true},   /* the last LCC plane missing */
        {0, 1, 2, 254, 1, 0, 0, true},
    };
    const int before = omp_get_max_threads();
    for (const Shape& s : shapes) {
        const Page page = MakePage(s.w, s.h, s.planePad, s.maskPad, rng);
        for (const Call& c : calls) {
            const Result want = Histograms(histogram_reference::GetImageHistogram, page, c);
            for (int t : {1, 8}) {
                omp_set_num_threads(t);
                const vexo_test::TeamCount started;
                const Result got = Histograms(imva::bgpGetImageHistogram, page, c);
                const long teams = started.Teams();
                const std::string where = std::to_string(s.w) + "x" + std::to_string(s.h) + " value " +
                                          std::to_string(c.value) + " channels " + std::to_string(c.channels) +
                                          " sets " + std::to_string(c.sets) + " threads " + std::to_string(t);
                ASSERT_EQ(got.r, want.r) << where;
                ASSERT_EQ(got.bins, want.bins) << where;
                if (t == 8 && !c.missingPlane) {
                    EXPECT_EQ(teams > 0, s.team) << where << ": " << teams << " teams";
                }
            }
        }
    }
    omp_set_num_threads(before);
}

TEST(ImageHistogramEquality, LCCTablesMatchTheTableByTableVersion) {
    std::mt19937 rng(29);
    for (const auto& [w, h, planePad, maskPad] :
         {std::array{826, 1169, 16, 16}, std::array{611, 457, 0, 3}, std::array{13, 7, 2, 0}, std::array{1, 5, 0, 0}}) {
        const Page page = MakePage(w, h, planePad, maskPad, rng);
        const uint8_t* lcc[3] = {page.planes[3].data(), page.planes[4].data(), page.planes[5].data()};
        for (int channels : {3, 1}) {
            const size_t words = size_t(imva::kTable2DWords) * (channels == 3 ? 2 : 1);
            std::vector<int32_t> want(words, 0x5A5A), got(words, 0x5A5A);
            histogram_reference::GetHistogram_2D(want.data(), lcc[0], lcc[1], page.mask.data(), w, h,
                                                 page.planeBpl, page.maskBpl);
            if (channels == 3)
                histogram_reference::GetHistogram_2D(want.data() + imva::kTable2DWords, lcc[1], lcc[2],
                                                     page.mask.data(), w, h, page.planeBpl, page.maskBpl);
            imva::bgpGetLCCTables_2D(got.data(), lcc, channels, page.mask.data(), w, h, page.planeBpl, page.maskBpl);
            ASSERT_EQ(got, want) << w << "x" << h << " channels " << channels;
        }
    }
}

}  // namespace
