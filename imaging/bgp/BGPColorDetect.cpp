/* The colour detection core: the dominant colours of the foreground of a
 * page reduced to colour planes, found one after another from the strongest
 * peak of the still unassigned foreground, labelled in the mask, described
 * by an LCC box, classified and grouped. */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "BGP.h"
#include "BGPLog.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "BGPDetection.c";

// Adds a half and truncates, which gives the nearest whole number for values that are not
// negative.
int32_t Round(double v) { return int32_t(v + 0.5); }

/* A padded histogram: entry 0 is bin 0, 8 guard entries on each side. */
struct Hist {
    int32_t data[kHistEntries];
    // The pointer leads into this object's own array, so the Hist has to stay where it is for as
    // long as the pointer is used.
    int32_t* bins() { return data + kHistPadding; }
};

/* Answers of the peak finder for one histogram. */
struct Peak {
    // The starting values stand for an empty answer. first = -1 and last = 256 lie one step
    // outside the bins 0 to 255, so a test such as value <= first cannot hold for a real bin until
    // a search has filled them in.
    int32_t found = 0, peaks = 0, joins = 0, value = 0, rangeL = 0, rangeH = 0, valleySum = 0, joinsOf = 0;
    int32_t hasSecond = 0, secondValue = 0, secondRatio = 0, first = -1, last = 256;
};

// Runs bgpGetCOIInfo over 256 bins and collects its answers in p. A target of 0 or more switches
// on the search aimed at that bin; the default of -1 leaves it off and is passed as 0. Without
// `second` the three second-peak pointers are null, so those fields keep their zeros. Callers test
// the result first and then p.found, since finding no peak is not an error.
int32_t FindPeak(const int32_t* bins, int32_t a, int32_t b, int32_t minArea, bool ends, bool second, Peak& p,
                 int32_t target = -1) {
    return bgpGetCOIInfo(bins, 256, a, b, minArea, 15, target >= 0 ? 1 : 0, std::max(target, 0), ends ? 1 : 0,
                         &p.first, &p.last, &p.found, &p.peaks, &p.joins, &p.value, &p.rangeL, &p.rangeH,
                         &p.valleySum, &p.joinsOf, second ? &p.hasSecond : nullptr,
                         second ? &p.secondValue : nullptr, second ? &p.secondRatio : nullptr);
}

// The distance from the neutral value 128 in percent, 0 to 100 for a byte: 160 gives 125 - 100 =
// 25, and 96 gives 100 - 75 = 25. The division truncates before the subtraction, so 129 gives 0
// while 127 gives 1.
int32_t Deviation(int32_t c) { return c >= 128 ? 100 * c / 128 - 100 : 100 - 100 * c / 128; }

// The values that stay fixed during one run. bgpColorDetect fills them by position, so a member
// that is added or moved here has to be added or moved in that initialiser too.
struct Settings {
    // a and b are the peak and floor heights already turned into pixel counts, and mid is the mean
    // of chroma and gray, the border between the two in FeatureType.
    int32_t channels, w, h, planeBpl, maskBpl, a, b, minAmount, rangeScale, tolerance, ratioTol, chroma, gray, mid;
    // Both pointers refer to the caller's arrays of three values, one per LCC channel; nothing
    // here frees them.
    const int32_t* lccCap;
    const int32_t* minHalf;
};

// Returns 1 for a chromatic colour, 2 for a neutral one and 0 for what lies between. With chroma
// 6, gray 2 and mid 4, C1 = 140 and C2 = 120 deviate by 9 and 7, which gives 1. C1 = 130 and C2 =
// 129 deviate by 1 and 0 with a ratio of 100, which gives 2.
int32_t FeatureType(const BGPColorEntry& e, bool joined, const Settings& s) {
    const int32_t d1 = Deviation(e.LCC[1]), d2 = Deviation(e.LCC[2]), r = std::abs(e.lC1C2Ratio - 100);
    // One clear deviation is enough when the C1/C2 ratio is also far from 100; otherwise both
    // channels have to deviate by the chroma limit. A colour whose C1 and C2 peaks are both joined
    // cannot become type 1.
    if (!joined && (((d1 >= s.mid || d2 >= s.mid) && r >= s.chroma) || (d1 >= s.chroma && d2 >= s.chroma))) return 1;
    return d1 < s.mid && d2 < s.mid && r <= s.gray ? 2 : 0;
}

/* The identity test of colour n (m labelled pixels) against the earlier
 * colours; true when n joins an earlier colour's group. */
int32_t IdentityTest(BGPColorEntry* list, int32_t n, int32_t m, uint8_t* mask, const uint8_t* const* lcc,
                     const Settings& s, bool& joined) {
    joined = false;
    Hist own[3], mix[3];
    int32_t* ownBins[3] = {own[0].bins(), own[1].bins(), own[2].bins()};
    int32_t* mixBins[3] = {mix[0].bins(), mix[1].bins(), mix[2].bins()};
    // The colour's own histogram is taken unsmoothed because the smoothing is applied later, to
    // the sum with each earlier colour; smoothing here as well would blur it twice.
    const int32_t none[3] = {0, 0, 0}, smooth[3] = {3, 2, 2};
    // Counts the pixels that carry label n in the mask, so colour n has to be marked there before
    // this test is called.
    int32_t result = bgpGetImageHistogram(1, nullptr, lcc, mask, uint8_t(n), nullptr, ownBins, s.channels, s.w, s.h,
                                          s.planeBpl, s.maskBpl, nullptr, none, 1, 0);
    if (result <= 0) return result;
    const BGPColorEntry& N = list[n];
    int32_t single = 4, ratioScore = 6, candidate = 0;
    bool sure = false;
    // The heights follow the size of the colour, not the resolution: with m = 1000 a peak needs
    // 50, and the floor is 20.
    const int32_t keep = int32_t(m * 0.02), peakThr = int32_t(m * 0.05), low = int32_t(m * 0.02);
    /* The histograms of every earlier colour, from one pass over the page. */
    int32_t earlier[16][3][256];
    // n is at most 16, because the search stops at 16 colours, so e - 1 reaches 14 at most and
    // stays inside the array.
    std::memset(earlier, 0, sizeof earlier);
    for (int32_t y = 0; y < s.h; ++y) {
        const uint8_t* ml = mask + int64_t(y) * s.maskBpl;
        const int64_t row = int64_t(y) * s.planeBpl;
        for (int32_t x = 0; x < s.w; ++x) {
            const int32_t e = ml[x];
            // Passes over the background 0, colour n itself and the still unassigned foreground,
            // whose value 255 is above any n.
            if (e < 1 || e >= n) continue;
            for (int32_t k = 0; k < s.channels; ++k) ++earlier[e - 1][k][lcc[k][row + x]];
        }
    }
    for (int32_t e = 1; e < n; ++e) {
        /* The colour's own histogram joined by colour e's, smoothed. */
        for (int k = 0; k < 3; ++k) std::memcpy(mix[k].data, own[k].data, sizeof own[k].data);
        for (int32_t k = 0; k < s.channels && result > 0; ++k) {
            for (int32_t v = 0; v < 256; ++v) mixBins[k][v] += earlier[e - 1][k][v];
            result = bgpGaussianBlur(mixBins[k], mixBins[k], 256, kHistPadding, std::min(smooth[k], 8), 0, keep);
        }
        if (result <= 0) return result;
        // P sums the peaks and O the joins of all channels. O2 holds the joins of C1 and C2 alone,
        // and X the separate peaks these two have beyond one each. Two colours that fall together
        // completely give one peak per channel: P = 3, O = 0 and X = 0.
        int32_t P = 0, O = 0, O2 = 0, X = 0, lJoins = 0, lPeaks = 0;
        bool skip = false;
        for (int32_t k = 0; k < s.channels && !skip; ++k) {
            Peak p;
            result = FindPeak(mixBins[k], peakThr, low, s.minAmount, false, false, p);
            if (result <= 0) return result;
            if (!p.found) {
                // A sum without a peak in one channel says nothing about likeness, so colour e is
                // passed over and the search goes on with the next one.
                skip = true;
                break;
            }
            P += p.peaks, O += p.joins;
            if (k == 0) lJoins = p.joinsOf, lPeaks = p.peaks;
            if (k > 0) O2 += p.joins, X += p.peaks - p.joins - 1;
        }
        if (skip) continue;
        const BGPColorEntry& E = list[e];
        enum { Undecided, Apart, Overlapping } relation;
        // Joined lightness peaks are judged by the two stored ranges. With a cap of 32, a darker
        // range ending at 90 is apart from a lighter one starting at 130, as 90 < 98, but overlaps
        // one starting at 120, as 90 is not below 88. Without joins, two peaks mean apart, and a
        // single peak leaves the question open.
        if (lJoins > 0) {
            const BGPColorEntry& lo = E.LCC[0] < N.LCC[0] ? E : N;
            const BGPColorEntry& hi = &lo == &E ? N : E;
            relation = lo.LCCRangeH[0] < hi.LCCRangeL[0] - s.lccCap[0] ? Apart : Overlapping;
        } else {
            relation = lPeaks >= 2 ? Apart : Undecided;
        }
        const bool ratioClose = std::abs(E.lC1C2Ratio - N.lC1C2Ratio) <= s.ratioTol;
        const int32_t C = s.channels;
        if (X + P - O <= C + 1) {
            // B counts the peaks beyond one per channel, with the separate C1 and C2 peaks counted
            // twice through X. Three channels with one peak each give 0 + 3 - 3 = 0, the best
            // value.
            const int32_t B = X + P - C;
            // single holds the lowest B accepted without chroma joins, so a later colour has to
            // match it or do better, and on a tie the later colour wins. The loop does not stop at
            // a match: any later e that passes one of the tests replaces the candidate.
            if (B <= single) {
                if (O2 <= 0 && relation != Apart) {
                    candidate = e, single = B, sure = false;
                } else if (O2 > 0 && ((ratioClose && E.lFeatureType == N.lFeatureType) ||
                                      (relation != Undecided && X == 0 && E.LCC[0] > 227 && N.LCC[0] > 227))) {
                    candidate = e, ratioScore = B, sure = relation == Overlapping;
                }
            } else if (B < ratioScore && X == 0 && ratioClose) {
                candidate = e, ratioScore = B, sure = true;
            }
        } else if (relation == Overlapping && P - C - 1 <= 1 && E.lFeatureType == 2 && N.lFeatureType == 2 &&
                   E.LCC[0] >= N.LCCRangeL[0] - s.tolerance && E.LCC[0] <= N.LCCRangeH[0] + s.tolerance &&
                   std::abs(E.LCC[0] - N.LCC[0]) <= 48) {
            // A last chance for two neutral colours with overlapping lightness: there may be up to
            // two extra peaks, but e's lightness has to lie in n's range widened by the tolerance
            // and within 48 of n's own. The match is not sure, so it may still have to pass the
            // border test below.
            candidate = e, sure = false;
        }
    }
    if (!candidate) return kBgpOk;
    bool join = sure || single <= 1;
    // A doubtful match is settled by where the two colours lie on the page. For m = 1000 the
    // border must come to about 80, and touching to 35 percent of it: 40 of 100 joins the colours,
    // 30 of 100 does not.
    if (!join) {
        const int32_t listed[1] = {list[candidate].lIndex};
        int32_t touching = 0, border = 0;
        result = bgpColorMergeAreaRatio(uint8_t(n), 1, listed, mask, s.w, s.h, s.maskBpl, &touching, &border);
        if (result <= 0) return result;
        join = border > 0 && m > 0 && float(touching) >= 0.35f * float(border) && float(border) >= 0.08f * float(m);
    }
    if (join) {
        // Taking the candidate's group number, not its own index, keeps groups flat: if 3 joined 1
        // and 4 now joins 3, colour 4 gets group 1. RGB is shared by the group, while LCC, the
        // ranges and lIndex stay the colour's own.
        list[n].lColorIndex = list[candidate].lColorIndex;
        std::memcpy(list[n].RGB, list[candidate].RGB, sizeof list[n].RGB);
        joined = true;
    }
    return kBgpOk;
}

/* Offers a second colour of channel k to the two ranked slots. */
void OfferSecond(BGPCOIRange& rec, int32_t* slotRatio, int32_t k, int32_t value, int32_t ratio) {
    // A ratio counts as better the closer it is to 100. Offers of 140, 90 and 170 put 140 in slot
    // 0, then move it to slot 1 in favour of 90, and drop 170 because both slots hold something
    // closer.
    const int32_t closeness = std::abs(ratio - 100);
    if (rec.SecondChannel[0] < 0) {
        rec.SecondChannel[0] = k, rec.SecondVal[0] = value, slotRatio[0] = ratio;
    } else if (closeness <= std::abs(slotRatio[0] - 100)) {
        rec.SecondChannel[1] = rec.SecondChannel[0], rec.SecondVal[1] = rec.SecondVal[0], slotRatio[1] = slotRatio[0];
        rec.SecondChannel[0] = k, rec.SecondVal[0] = value, slotRatio[0] = ratio;
    } else if (rec.SecondChannel[1] < 0) {
        rec.SecondChannel[1] = k, rec.SecondVal[1] = value, slotRatio[1] = ratio;
    }
}

}  // namespace

// Each round takes the strongest peak of the foreground still marked 255, marks its pixels as 254
// in a separate map, measures their LCC values and then labels the matching pixels of pMask with
// the colour's number. The mask is thus input, working state and result at once. Colours are
// numbered from 1, so pColorList needs 17 entries and entry 0 is left alone. pnBGTotalAmount
// brings in the amount of foreground and takes back what stayed unassigned.
int32_t bgpColorDetect(const uint8_t* const* ppRGBPlane, const uint8_t* const* ppLCCPlane, uint8_t* pMask,
                       int32_t nChannel, int32_t nWidth, int32_t nHeight, int32_t nPlaneBytesPerLine,
                       int32_t nMaskBytesPerLine, double dPeakHeightRatio, double dFloorRatio, int32_t nResolution,
                       int32_t nMinGroupRatio, int32_t nMinAmount, int32_t nRangeScale, int32_t nMaxBaseColor,
                       int32_t nMaxColor, int32_t nOverlapStart, int32_t nOverlapLimit, int32_t nRGBHalfWidthCap,
                       const int32_t* pnLCCHalfWidthCap, const int32_t* pnLCCMinHalfRange, int32_t nTolerance,
                       int32_t nRatioTolerance, int32_t nChromaLimit, int32_t nGrayLimit, int32_t* pnBGPColorCount,
                       BGPColorEntry* pColorList, int32_t* pnBGTotalAmount) {
    BGP_LOG(kBgpLogResult, "In\n");
    int32_t count = 0;
    const bool haveAmount = pnBGTotalAmount != nullptr;
    int32_t remaining = haveAmount ? *pnBGTotalAmount : 0;
    // All exits go through here, those for wrong parameters included, which is why the output
    // pointers are tested again.
    auto finish = [&](int32_t result) {
        if (pnBGPColorCount) *pnBGPColorCount = count;
        if (haveAmount) *pnBGTotalAmount = remaining;
        BGP_LOG(kBgpLogResult, "pnBGPColorCount[0]=%d\n", count);
        BGP_LOG(kBgpLogResult, "pnBGTotalAmount[0]=%d\n", remaining);
        BGP_LOG(kBgpLogResult, "MSGOut: %d\n", result);
        return result;
    };
    // This test comes before the pointer checks: a minimum amount below 1 counts as success with
    // no colours.
    if (nMinAmount < 1) {
        BGP_LOG(kBgpLogError, "No detected color!!\n");
        return finish(kBgpOk);
    }
    if (!ppRGBPlane || !ppLCCPlane || !pMask || !pnLCCHalfWidthCap || !pnLCCMinHalfRange || !pnBGPColorCount ||
        !pColorList || !pnBGTotalAmount || (nChannel != 1 && nChannel != 3) || nWidth < 1 || nHeight < 1 ||
        nPlaneBytesPerLine < nWidth || nMaskBytesPerLine < nWidth || nRangeScale < 1) {
        BGP_WRONG_PARAM();
        return finish(kBgpWrongParam);
    }
    for (int c = 0; c < 3; ++c)
        if (!ppRGBPlane[c] || !ppLCCPlane[c]) {
            BGP_WRONG_PARAM();
            return finish(kBgpWrongParam);
        }
    /* The mark map: the mask's geometry with the 8-pixel border. */
    const uint64_t markBytes = uint64_t(nMaskBytesPerLine) * (uint64_t(nHeight) + 16);
    // The size is worked out in 64 bits because the allocator takes 32; a map too large for that
    // is reported as lack of memory.
    auto* markBuffer = markBytes <= UINT32_MAX
                           ? static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(markBytes), kAllocZero))
                           : nullptr;
    if (!markBuffer) {
        BGP_NO_MEMORY(markBytes);
        return finish(kBgpNoMemory);
    }
    const uint32_t tableBytes = uint32_t(kTable2DWords) * 4u * (nChannel == 3 ? 2u : 1u);
    auto* tables = static_cast<int32_t*>(bgpAllocateMemoryInternal(nullptr, tableBytes));
    if (!tables) {
        FreeMemoryInternal(markBuffer);
        BGP_NO_MEMORY(tableBytes);
        return finish(kBgpNoMemory);
    }
    // Once both buffers exist, the search loop is left by break and not by return, so that the
    // release at the end is reached.
    auto release = [&]() {
        FreeMemoryInternal(tables);
        FreeMemoryInternal(markBuffer);
    };
    uint8_t* mark = markBuffer + 8 * int64_t(nMaskBytesPerLine) + 8;
    const int32_t W = nWidth, H = nHeight, PB = nPlaneBytesPerLine, MB = nMaskBytesPerLine;
    // The tables are filled once, before any pixel is labelled. The 2-D refinement of later
    // colours therefore still sees the page as it came in, while the 1-D histograms shrink with
    // the unassigned foreground.
    bgpGetLCCTables_2D(tables, ppLCCPlane, nChannel, pMask, W, H, PB, MB);
    const int32_t* tableLC1 = tables + kHistPadding * kTable2DSide + kHistPadding;
    // With one channel there is no second table; the pointer then repeats the first so that it
    // stays within the allocation.
    const int32_t* tableC1C2 = nChannel == 3 ? tableLC1 + kTable2DWords : tableLC1;

    const int32_t R = nResolution;
    const double RR = double(R) * R;
    // At a resolution of 200, ratios of 0.0025 and 0.0005 become heights of 40000 * 0.0025 = 100
    // and 40000 * 0.0005 = 20.
    Settings s{nChannel, W, H, PB, MB, Round(RR * dPeakHeightRatio), Round(RR * dFloorRatio), nMinAmount,
               nRangeScale, nTolerance, nRatioTolerance, nChromaLimit, nGrayLimit, (nChromaLimit + nGrayLimit) / 2,
               pnLCCHalfWidthCap, pnLCCMinHalfRange};
    const int64_t littleLeft = int64_t(5) * R * R;
    int64_t stopAmount = Round(1.5 * RR);
    const int32_t baseShare = nMinGroupRatio <= 5 ? 5 : 10, extraShare = nMinGroupRatio <= 5 ? 0 : 10;
    // The starting amount is kept as the base of all percentages, while `remaining` falls with
    // each labelled colour.
    const int32_t total = remaining;
    int32_t firstPeak[3] = {-1, -1, -1}, lastPeak[3] = {256, 256, 256};
    int32_t merged = 0;
    Hist rgbH[3], lccH[3];
    int32_t* rgbBins[3] = {rgbH[0].bins(), rgbH[1].bins(), rgbH[2].bins()};
    int32_t* lccBins[3] = {lccH[0].bins(), lccH[1].bins(), lccH[2].bins()};
    const uint8_t* const* planesOf[2] = {ppRGBPlane, ppLCCPlane};
    int32_t result = kBgpOk;
    bool searching = true;
    /* The list holds 16 colours: the search ends there whatever nMaxColor allows. */
    while (searching && count < 16) {
        const int32_t n = count + 1;
        // count is 2 in a single round, so this is added once. At a resolution of 200 the limit
        // goes from 60000 to 140000 pixels, which lets the search end earlier from the third
        // colour on.
        if (count == 2) stopAmount += int64_t(2) * R * R;
        // Smoothing grows by one step when less than five square inches of foreground are left and
        // by another from the fourth colour on, because thin histograms are noisier.
        const int32_t Wgt = (remaining < littleLeft ? 1 : 0) + (count >= 3 ? 1 : 0);
        const int32_t rgbSigma[3] = {Wgt + 4, Wgt + 4, Wgt + 4}, lccSigma[3] = {Wgt + 4, Wgt + 3, Wgt + 3};
        result = bgpGetImageHistogram(1, ppRGBPlane, ppLCCPlane, pMask, 255, rgbBins, lccBins, nChannel, W, H, PB, MB,
                                      rgbSigma, lccSigma, 1, 0);
        if (result <= 0) break;
        /* Stage C-2: the colour of interest from the unassigned foreground. */
        BGPCOIRange rec[2];
        std::memset(rec, 0, sizeof rec);
        for (auto& r : rec) {
            r.SelectChannel = nChannel == 3 ? 3 : 0;
            r.SecondChannel[0] = r.SecondChannel[1] = -1;
        }
        int32_t bestPeaks = 0, bestSeparated = 0, bestValley = 0, bestKind = 0;
        int32_t minJoin[2] = {nOverlapStart, nOverlapStart};
        int32_t valleys[3] = {0, 0, 0};
        bool none = false;
        const int32_t caps[2][3] = {{nRGBHalfWidthCap, nRGBHalfWidthCap, nRGBHalfWidthCap},
                                    {pnLCCHalfWidthCap[0], pnLCCHalfWidthCap[1], pnLCCHalfWidthCap[2]}};
        for (int32_t i = 0; i < nChannel && !none && result > 0; ++i) {
            for (int kind = 0; kind < 2; ++kind) {
                Peak p;
                // The outermost LCC peaks are recorded in the first round, while the whole
                // foreground is still unassigned. Later rounds lack the colours already taken and
                // could not tell the ends of the page's range.
                const bool ends = kind == 1 && n == 1;
                result = FindPeak(kind == 0 ? rgbBins[i] : lccBins[i], s.a, s.b, nMinAmount, ends, false, p);
                if (result <= 0) break;
                if (ends) firstPeak[i] = p.first, lastPeak[i] = p.last;
                if (!p.found || p.peaks < 1) {
                    // One histogram without a peak ends the whole search. This is the normal end,
                    // not an error: the colours found so far are kept.
                    none = true;
                    break;
                }
                BGPCOIRange& r = rec[kind];
                r.SelectChannel = i;
                r.Val[i] = p.value;
                r.RangeL[i] = std::min(p.rangeL, caps[kind][i]);
                r.RangeH[i] = std::min(p.rangeH, caps[kind][i]);
                if (kind == 0) valleys[i] = p.valleySum;
                // A histogram takes the lead when it has at least as many peaks as the best so far
                // and either more of them are separate or its valley sum is no higher.
                if (p.peaks >= bestPeaks && (p.peaks - p.joins > bestSeparated || p.valleySum <= bestValley)) {
                    bestPeaks = p.peaks, bestSeparated = p.peaks - p.joins, bestValley = p.valleySum, bestKind = kind;
                    minJoin[kind] = std::min(minJoin[kind], p.joins);
                }
            }
        }
        if (result <= 0 || none) break;
        const int32_t joinValue = std::max(minJoin[bestKind], 0);
        int32_t fallback = -1;
        if (bestKind == 0 && nChannel == 3) {
            bool all = true;
            // When RGB wins and each channel's valley sum reaches 60 percent of the best one, all
            // three channels are used together. With a best of 100, sums of 90, 70 and 60 qualify;
            // a 59 among them does not. The single channel is kept as the fallback.
            for (int c = 0; c < 3; ++c) all = all && int64_t(valleys[c]) * 100 >= int64_t(bestValley) * 60;
            if (all) fallback = rec[0].SelectChannel, rec[0].SelectChannel = 3;
        }
        // A one-channel page fills in the channels it lacks: the RGB record repeats channel 0, and
        // C1 and C2 take the neutral 128.
        if (nChannel == 1) {
            rec[0].Val[1] = rec[0].Val[2] = rec[0].Val[0];
            rec[0].RangeL[1] = rec[0].RangeL[2] = rec[0].RangeL[0];
            rec[0].RangeH[1] = rec[0].RangeH[2] = rec[0].RangeH[0];
            rec[1].Val[1] = rec[1].Val[2] = 128;
        }
        {
            const BGPCOIRange& w = rec[bestKind];
            const int c = w.SelectChannel == 3 ? -1 : w.SelectChannel;
            BGP_LOG(kBgpLogDeep, "C-2.Get COI Info: IsRGB=%d, MaxCount=%d\n", bestKind == 0 ? 1 : 0, bestPeaks);
            const char* kindName = bestKind == 0 ? "RGB" : "LCC";
            BGP_LOG(kBgpLogDeep, "C-2.Get COI Info: %s - SelectChannel=%d\n", kindName, w.SelectChannel);
            BGP_LOG(kBgpLogDeep, "C-2.Get COI Info: %s - Val=%d, RangeL=%d, RangeH=%d\n", kindName,
                    c < 0 ? 0 : w.Val[c], c < 0 ? 0 : w.RangeL[c], c < 0 ? 0 : w.RangeH[c]);
        }
        /* Candidate marking. */
        int32_t candidates = 0;
        // The second attempt runs when all channels together matched no pixel and a single channel
        // is left to try. The map is cleared each time, since old 254 marks would be counted in
        // the histogram that follows.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::memset(markBuffer, 0, size_t(markBytes));
            result = bgpMarkTargetColor(1, planesOf[bestKind], pMask, mark, 255, &rec[bestKind], 0, 0, 0, 254, W, H,
                                        PB, MB, MB, nMinAmount, &candidates);
            if (result <= 0 || candidates > 0 || fallback < 0) break;
            rec[bestKind].SelectChannel = fallback;
            fallback = -1;
        }
        if (result <= 0 || candidates == 0) break;
        /* Stage C-5: the LCC of the candidates. */
        result = bgpGetImageHistogram(1, nullptr, ppLCCPlane, mark, 254, nullptr, lccBins, nChannel, W, H, PB, MB,
                                      nullptr, lccSigma, 1, 0);
        if (result <= 0) break;
        BGPCOIRange& lcc = rec[1];
        lcc.SelectChannel = nChannel == 3 ? 3 : 0;
        int32_t slotRatio[2] = {0, 0};
        // Limits and scales the half-widths, then widens the outer side of a peak at either end of
        // the page's range. With scale 100 and tolerance 20, a width of 30 becomes 20, and 40 at
        // or below the first peak.
        auto place = [&](int32_t k, int32_t value, int32_t rl, int32_t rh, int32_t& lo, int32_t& hi) {
            lo = nRangeScale * std::min(rl, nTolerance) / 100;
            hi = nRangeScale * std::min(rh, nTolerance) / 100;
            if (value <= firstPeak[k]) lo += nTolerance;
            if (value >= lastPeak[k]) hi += nTolerance;
        };
        for (int32_t k = 0; k < nChannel && result > 0; ++k) {
            Peak p;
            result = FindPeak(lccBins[k], s.a, s.b, nMinAmount, false, true, p);
            if (result <= 0) break;
            if (!p.found || p.peaks < 1) {
                none = true;
                break;
            }
            lcc.Val[k] = p.value;
            place(k, p.value, p.rangeL, p.rangeH, lcc.RangeL[k], lcc.RangeH[k]);
            if (p.hasSecond) OfferSecond(lcc, slotRatio, k, p.secondValue, p.secondRatio);
            BGP_LOG(kBgpLogDeep, "C-5.Get COI Info: LCC - ChNo=%d, MaxCount=%d\n", k, p.peaks);
            BGP_LOG(kBgpLogDeep, "C-5.Get COI Info: LCC - Value=%d, RangeL=%d, RangeH=%d\n", p.value,
                    std::min(p.rangeL, nTolerance), std::min(p.rangeH, nTolerance));
        }
        if (result <= 0 || none) break;
        if (nChannel == 1) lcc.Val[1] = lcc.Val[2] = 128, lcc.RangeL[1] = lcc.RangeL[2] = 0;
        /* Second candidates: aimed at their values on the C-5 histograms. */
        for (int slot = 0; slot < 2 && nChannel == 3 && result > 0; ++slot) {
            const int32_t k = lcc.SecondChannel[slot];
            if (k < 0) continue;
            Peak p;
            result = FindPeak(lccBins[k], s.a, s.b, nMinAmount, false, false, p, lcc.SecondVal[slot]);
            if (result <= 0) break;
            if (p.found && p.peaks >= 1) {
                lcc.SecondVal[slot] = p.value;
                place(k, p.value, p.rangeL, p.rangeH, lcc.SecondRangeL[slot], lcc.SecondRangeH[slot]);
            } else {
                // A second peak that cannot be found again at its own value is dropped, so the
                // refinement below does not swap it in.
                lcc.SecondChannel[slot] = -1;
            }
            BGP_LOG(kBgpLogDeep, "C-5.Get COI Second Info: LCC - ChNo=%d, MaxCount=%d\n", k, p.peaks);
            BGP_LOG(kBgpLogDeep, "C-5.Get COI Second Info: LCC - Value=%d, RangeL=%d, RangeH=%d\n", p.value,
                    lcc.SecondRangeL[slot], lcc.SecondRangeH[slot]);
        }
        if (result <= 0) break;
        /* 2-D refinement of each channel's range around its partner. */
        static constexpr int32_t kPartner[3] = {1, 2, 1}, kSigma[3] = {5, 2, 2}, kByRow[3] = {1, 1, 0};
        int32_t joinedCount = 0;
        for (int32_t k = 0; k < nChannel && result > 0; ++k) {
            const int32_t* table = k == 0 ? tableLC1 : tableC1C2;
            const int32_t partner = kPartner[k];
            int32_t found = 0, rl = 0, rh = 0, joins = 0;
            // The wider band of 2 is tried only when the band of 1 found nothing.
            for (int32_t band = 1; band <= 2 && !found && result > 0; ++band)
                result = bgpGetCOIInfo2D(table, kByRow[k], std::clamp(lcc.Val[k], 0, 255),
                                         std::clamp(lcc.Val[partner], 0, 255), band, kSigma[k], pnLCCHalfWidthCap[k],
                                         nTolerance, s.a, s.b, nMinAmount, &found, &rl, &rh, &joins);
            if (result <= 0) break;
            if (found) {
                lcc.RangeL[k] = nRangeScale * rl / 100;
                lcc.RangeH[k] = nRangeScale * rh / 100;
                if (k > 0 && joins > 0) ++joinedCount;
                continue;
            }
            // The table shows no peak at this value, so a second candidate of this channel or its
            // partner replaces the first choice. If there is none, the range from the 1-D
            // histogram stays.
            int slot = -1;
            for (int t = 0; t < 2 && slot < 0; ++t)
                if (lcc.SecondChannel[t] >= 0 && (lcc.SecondChannel[t] == k || lcc.SecondChannel[t] == partner))
                    slot = t;
            if (slot < 0) continue;
            const int32_t c = lcc.SecondChannel[slot];
            lcc.Val[c] = lcc.SecondVal[slot];
            lcc.RangeL[c] = lcc.SecondRangeL[slot];
            lcc.RangeH[c] = lcc.SecondRangeH[slot];
            // All channels are refined again from 0, since each depends on its partner's value.
            // Emptying the slot is what ends this: with two slots there can be at most two
            // restarts.
            lcc.SecondChannel[slot] = -1;
            joinedCount = 0;
            k = -1;
        }
        if (result <= 0) break;
        lcc.JoinedPeaks = joinedCount == 2 ? 1 : 0;
        /* Final marking of colour n in the mask. */
        int32_t labelled = 0;
        result = bgpMarkTargetColor(0, ppLCCPlane, pMask, pMask, 255, &lcc, 0, 0, 0, uint8_t(n), W, H, PB, MB, MB,
                                    nMinAmount, &labelled);
        // A round that labels nothing has to end the search, because the same foreground would
        // come up again unchanged.
        if (result <= 0 || labelled == 0) break;
        BGPColorEntry& e = pColorList[n];
        std::memset(&e, 0, sizeof e);
        e.lUsed = 1;
        e.lIndex = e.lColorIndex = n;
        e.lRegionSizeRatio = total == 0 ? 9999 : int32_t(int64_t(labelled) * 100 / total);
        for (int j = 0; j < 3; ++j) {
            const int32_t v = lcc.Val[j];
            e.LCC[j] = v;
            // The lower bound is inclusive and the upper one lies one past the range. With a
            // half-range of 8, the value 100 gives 92 and 109, and 250 gives 242 and 256.
            e.LCCRangeL[j] = std::max(v - std::max(pnLCCMinHalfRange[j], lcc.RangeL[j]), 0);
            const int32_t high = v + std::max(pnLCCMinHalfRange[j], lcc.RangeH[j]) + 1;
            e.LCCRangeH[j] = high > 255 ? 256 : high;
        }
        bgpLCCToRGB(e.LCC, e.RGB);
        for (int j = 0; j < 4; ++j) e.RGB[j] = std::clamp(e.RGB[j], 0, 255);
        // The ratio is in percent, so C1 = 140 over C2 = 120 gives 116; 9999 stands in where C2 is
        // 0.
        e.lC1C2Ratio = e.LCC[2] == 0 ? 9999 : 100 * e.LCC[1] / e.LCC[2];
        e.lFeatureType = FeatureType(e, lcc.JoinedPeaks != 0, s);
        remaining -= labelled;
        if (n >= 2) {
            bool joined = false;
            result = IdentityTest(pColorList, n, labelled, pMask, ppLCCPlane, s, joined);
            if (result <= 0) {
                count = n;
                break;
            }
            if (joined) ++merged;
        }
        count = n;
        // The search ends when no separate peak was left, when enough distinct groups or colours
        // exist, or when little foreground remains. The last needs both an absolute and a relative
        // limit: with a minimum group ratio of 1, less than stopAmount and less than 5 percent of
        // the total.
        searching = !(bestPeaks - joinValue <= 0 || (merged > 0 && n - merged >= nMaxBaseColor) || n >= nMaxColor ||
                      (remaining < stopAmount && total != 0 &&
                       int64_t(remaining) * 100 / total < baseShare + (joinValue >= nOverlapLimit ? extraShare : 0)));
    }
    if (result > 0 && count > 1) {
        /* Groups too small to stay are removed whole. */
        int32_t share[17] = {};
        // The shares are summed by group, so a small colour survives through its group: shares of
        // 3 and 2 in one group pass a minimum of 5.
        for (int32_t i = 1; i <= count; ++i)
            if (pColorList[i].lColorIndex >= 1 && pColorList[i].lColorIndex <= 16)
                share[pColorList[i].lColorIndex] += pColorList[i].lRegionSizeRatio;
        int32_t kept = 0;
        for (int32_t i = 1; i <= count; ++i) {
            const int32_t g = pColorList[i].lColorIndex;
            if (g >= 1 && g <= 16 && share[g] < nMinGroupRatio) continue;
            // Entries move forward within the same array; kept does not overtake i, so no unread
            // entry is overwritten. lIndex still holds the label used in the mask, which is not
            // renumbered.
            pColorList[++kept] = pColorList[i];
        }
        for (int32_t i = kept + 1; i <= count; ++i) std::memset(&pColorList[i], 0, sizeof pColorList[i]);
        count = kept;
        int32_t neutralHeads = 0;
        for (int32_t i = 1; i <= count; ++i)
            neutralHeads += pColorList[i].lFeatureType == 2 && pColorList[i].lIndex == pColorList[i].lColorIndex;
        // Neutral is meant to single out one group. With more than one neutral group head, all
        // type 2 entries go back to 0.
        if (neutralHeads > 1)
            for (int32_t i = 1; i <= count; ++i)
                if (pColorList[i].lFeatureType == 2) pColorList[i].lFeatureType = 0;
    }
    release();
    return finish(result > 0 ? kBgpOk : result);
}

}  // namespace imva
