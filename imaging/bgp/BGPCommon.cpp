/* The background module's common routines: allocation wrappers, position
 * and channel tables, masked histograms and their Gaussian smoothing. */
#include <algorithm>
#include <cstring>

#include "BGP.h"
#include "BGPLog.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Supplies the background module with resampling tables, channel orders, masked histograms and the
// smoothing of those histograms. bgpGetImageHistogram is the main path: it gathers the usable
// planes, has CountMaskedPlanes count them in one pass over the mask, adds the counts to the
// caller's histograms and smooths each in place with bgpGaussianBlur. Histogram pointers address
// bin 0 and need padding on both sides, because the blur writes and reads there. The routines keep
// nothing between calls, and code that chains them takes a result above zero as success.
constexpr const char* kSrc = "BGPCommon.c";

/* Rows 1 to 8: sigma 0.5 x row, weights for the distances 0 to 8 in Q14. */
constexpr int32_t kGauss[9][9] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {13073, 1769, 4, 0, 0, 0, 0, 0, 0},
    {6536, 3964, 73, 2, 0, 0, 0, 0, 0},
    {4358, 3489, 1791, 590, 124, 17, 1, 0, 0},
    {3268, 2884, 1982, 1061, 442, 144, 36, 7, 1},
    {2615, 2413, 1899, 1273, 727, 354, 147, 52, 16},
    {2179, 2061, 1745, 1321, 896, 543, 295, 143, 62},
    {1868, 1793, 1586, 1293, 972, 673, 430, 253, 137},
    {1634, 1584, 1442, 1233, 991, 748, 531, 353, 221},
};
// Number of weights the blur uses, the centre included, so the reach to each side is one less. Row
// 2 uses three weights and leaves out the 2 at distance 3.
constexpr int32_t kTaps[9] = {0, 2, 3, 6, 7, 9, 9, 9, 9};

int32_t Saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// Neither wrapper asks for zeroed memory, so the caller must fill the block before reading it.
void* bgpAllocateMemoryInternal(void* block, uint32_t size) { return AllocateMemoryInternal(block, size, 0); }
void* bgpAllocateMemory(void* block, uint32_t size) { return AllocateMemory(block, size, 0); }

int32_t bgpGaussianWeight(int32_t row, int32_t j) {
    return row >= 1 && row <= 8 && j >= 0 && j <= 8 ? kGauss[row][j] : 0;
}
int32_t bgpGaussianTaps(int32_t row) { return row >= 1 && row <= 8 ? kTaps[row] : 0; }

// Fills a nearest-neighbour table that gives the source index for each destination index. The
// entries from -lPadding to lDstLength - 1 + lPadding are written, so plPosition must point that
// far inside its buffer.
int32_t bgpGetPosition(int32_t* plPosition, int32_t lDstResolution, int32_t lSrcResolution, int32_t lDstLength,
                       int32_t lSrcLength, int32_t lPadding, int32_t lShift) {
    BGP_LOG(kBgpLogTable, "In\n");
    if (!plPosition || lDstResolution <= 0 || lSrcResolution <= 0 || lDstLength <= 0 || lSrcLength <= 0 ||
        lPadding < 0 || lShift < 0 || lShift > 30) {
        BGP_WRONG_PARAM();
        return kBgpWrongParam;
    }
    if (lDstResolution == lSrcResolution && lDstLength == lSrcLength) {
        for (int32_t i = 0; i < lDstLength; ++i) plPosition[i] = i;
    } else {
        const int64_t one = int64_t(1) << lShift;
        const int64_t step = one * lSrcResolution / lDstResolution;
        // Positions are fixed-point numbers with lShift fraction bits, starting at half a source
        // pixel. From 300 to 200 dpi the step is 1.5, so the positions 0.5, 2.0 and 3.5 give the
        // indices 0, 2 and 3.
        int64_t acc = one / 2;
        for (int32_t i = 0; i < lDstLength; ++i, acc += step)
            plPosition[i] = int32_t(std::min<int64_t>(acc >> lShift, lSrcLength - 1));
    }
    // Repeating the border entries lets a filter read beyond either end of the line and still get
    // a valid source index.
    for (int32_t k = 1; k <= lPadding; ++k) {
        plPosition[-k] = plPosition[0];
        plPosition[lDstLength - 1 + k] = plPosition[lDstLength - 1];
    }
    BGP_LOG(kBgpLogTable, "Out\n");
    return kBgpOk;
}

// Gives the byte offsets of R, G, B and the fourth sample within a pixel. A one-sample image gets
// only entry 0, whatever the order asked for.
int32_t bgpGetRGBChannelSequence(int32_t lSamplesPerPixel, int32_t lChannelSeq, int32_t* plSequence) {
    BGP_LOG(kBgpLogTable, "In\n");
    if ((lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) || lChannelSeq < 0 ||
        lChannelSeq > 5 || !plSequence) {
        BGP_WRONG_PARAM();
        return kBgpWrongParam;
    }
    /* A fourth-first order puts B at byte 3, past a three-byte pixel: every
     * read would take the next pixel's byte and the line's last one the byte
     * after the line. */
    if (lSamplesPerPixel == 3 && lChannelSeq == 5) {
        BGP_WRONG_PARAM();
        return kBgpWrongParam;
    }
    for (int32_t k = 0; k < lSamplesPerPixel && k < 4; ++k) plSequence[k] = k;
    if (lSamplesPerPixel > 1) {
        static constexpr int32_t kOrder[6][4] = {{0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 3},
                                                 {2, 1, 0, 0}, {2, 1, 0, 3}, {1, 2, 3, 0}};
        // Four entries are copied even for three samples per pixel, so plSequence needs room for
        // four.
        std::memcpy(plSequence, kOrder[lChannelSeq], sizeof kOrder[0]);
    }
    BGP_LOG(kBgpLogTable, "Out\n");
    return kBgpOk;
}

// Adds to the counts already in plHistogram; a caller that wants a fresh histogram clears it
// first.
int32_t bgpGetHistogram(const uint8_t* pPlane, const uint8_t* pMask, int32_t* plHistogram, uint8_t byMaskValue,
                        int32_t lWidth, int32_t lHeight, int32_t lPlaneBytesPerLine, int32_t lMaskBytesPerLine) {
    BGP_LOG(kBgpLogDeep, "In\n");
    if (!pPlane || !pMask || !plHistogram || lWidth <= 0 || lHeight <= 0 || lPlaneBytesPerLine <= 0 ||
        lMaskBytesPerLine <= 0) {
        BGP_WRONG_PARAM();
        BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", kBgpWrongParam);
        return kBgpWrongParam;
    }
    /* Four partial histograms: runs of one level (the paper) would
     * otherwise wait on the same counter at every pixel. */
    int32_t part[4][256] = {};
    for (int32_t y = 0; y < lHeight; ++y) {
        const uint8_t* p = pPlane + int64_t(y) * lPlaneBytesPerLine;
        const uint8_t* m = pMask + int64_t(y) * lMaskBytesPerLine;
        int32_t x = 0;
        for (; x + 4 <= lWidth; x += 4)
            for (int k = 0; k < 4; ++k) part[k][p[x + k]] += m[x + k] == byMaskValue;
        for (; x < lWidth; ++x) part[0][p[x]] += m[x] == byMaskValue;
    }
    for (int32_t v = 0; v < 256; ++v) plHistogram[v] += part[0][v] + part[1][v] + part[2][v] + part[3][v];
    BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", kBgpOk);
    return kBgpOk;
}

// Smooths the 256 bins of a histogram, with lPadding entries needed before and after them in
// plSrc. The lCount argument sets the length of the plain copy and enlarges the working copy, but
// does not change how many bins are smoothed. Source and destination may be the same array.
int32_t bgpGaussianBlur(int32_t* plSrc, int32_t* plDst, int32_t lCount, int32_t lPadding, int32_t lSigmaIndex,
                        int32_t lSmoothAll, int32_t lKeepLevel) {
    BGP_LOG(kBgpLogDeep, "In\n");
    int32_t result = kBgpOk;
    if (!plSrc || !plDst || lCount <= 0 || lSigmaIndex > 8) {
        BGP_WRONG_PARAM();
        result = kBgpWrongParam;
    } else if (lSigmaIndex <= 0) {
        // Without smoothing the padding is neither needed nor touched.
        if (plDst != plSrc) std::memmove(plDst, plSrc, size_t(lCount) * sizeof(int32_t));
    } else if (kTaps[lSigmaIndex] - 1 > lPadding) {
        BGP_WRONG_PARAM();
        result = kBgpWrongParam;
    } else {
        const int32_t taps = kTaps[lSigmaIndex];
        const int32_t* w = kGauss[lSigmaIndex];
        // Bins beyond either end count as empty. Old values in the padding would otherwise leak
        // into the first and last bins.
        std::fill(plSrc - lPadding, plSrc, 0);
        std::fill(plSrc + 256, plSrc + 256 + lPadding, 0);
        const int32_t* s = plSrc;
        int32_t* copy = nullptr;
        // In place, the bins to the left would already be smoothed when the next one reads them,
        // so the weights are applied to an untouched copy.
        if (plDst == plSrc) {
            /* The copy holds every entry the 256 bins read, also for a
             * count below 256. */
            const uint32_t size = uint32_t(std::max(lCount, 256) + 2 * lPadding) * 4u;
            copy = static_cast<int32_t*>(bgpAllocateMemoryInternal(nullptr, size));
            if (!copy) {
                BGP_NO_MEMORY(size);
                BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", kBgpNoMemory);
                return kBgpNoMemory;
            }
            std::memcpy(copy, plSrc - lPadding, size);
            s = copy + lPadding;
        }
        /* 256 bins: too little work to share between threads. */
        for (int32_t i = 0; i < 256; ++i) {
            // A bin at or below the keep level stays as it is, but its count still feeds the
            // smoothing of its neighbours.
            if (!lSmoothAll && s[i] <= lKeepLevel) {
                plDst[i] = s[i];
                continue;
            }
            int64_t sum = int64_t(w[0]) * s[i];
            for (int32_t j = 1; j < taps; ++j) sum += int64_t(w[j]) * (int64_t(s[i - j]) + s[i + j]);
            // Adding 8192, half of 1 << 14, rounds to the nearest whole number. In row 1 a lone
            // bin of 100 becomes 80 and each direct neighbour 11.
            plDst[i] = Saturate((sum + 8192) >> 14);
        }
        FreeMemoryInternal(copy);
    }
    BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", result);
    return result;
}

namespace {

/* Planes a histogram pass reads at most: three channels of two plane sets. */
constexpr int32_t kMaxCountedPlanes = 6;

/* A mask word with no byte equal to the value is passed over whole. */
bool AnyByteEquals(const uint8_t* m, uint64_t spread) {
    uint64_t v;
    std::memcpy(&v, m, sizeof v);
    // Bytes equal to the value become zero, and the next line tests for a zero byte. A borrow can
    // mark a further byte by mistake, but only when a true zero lies below it, so the yes or no
    // answer is exact.
    v ^= spread;
    return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
}

/* Adds to bins[i] the counts of planes[i] over the pixels whose mask byte is
 * `value`, for all the planes in one pass over the mask. Even and odd pixels
 * count apart, so that a run of one level does not wait on one counter.
 * Large planes are shared out over the threads by rows; the counts are
 * summed, so the bins do not depend on the sharing. */
void CountMaskedPlanes(const uint8_t* const* planes, int32_t count, const uint8_t* mask, uint8_t value,
                       int32_t w, int32_t h, int32_t planeBpl, int32_t maskBpl, int32_t* const* bins) {
    // Repeats the mask value in all eight bytes, as AnyByteEquals expects.
    const uint64_t spread = 0x0101010101010101ull * value;
    const bool team = int64_t(w) * h > kBgpTeamPixels;
#pragma omp parallel if (team)
    {
        // Declared inside the parallel region, so each thread has counters of its own and needs no
        // locking while it counts.
        int32_t part[2][kMaxCountedPlanes][256] = {};
#pragma omp for schedule(static)
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* m = mask + int64_t(y) * maskBpl;
            const int64_t row = int64_t(y) * planeBpl;
            int32_t x = 0;
            // AnyByteEquals reads eight bytes at once, so whole groups stop at the row's end and
            // the loop after this one takes the last pixels singly.
            for (; x + 8 <= w; x += 8) {
                if (!AnyByteEquals(m + x, spread)) continue;
                for (int32_t k = x; k < x + 8; ++k)
                    if (m[k] == value)
                        for (int32_t i = 0; i < count; ++i) ++part[k & 1][i][planes[i][row + k]];
            }
            for (; x < w; ++x)
                if (m[x] == value)
                    for (int32_t i = 0; i < count; ++i) ++part[x & 1][i][planes[i][row + x]];
        }
#pragma omp critical(bgp_masked_histogram)
        // The bins are shared by all threads, so only one at a time may add its counts.
        for (int32_t i = 0; i < count; ++i)
            for (int32_t v = 0; v < 256; ++v) bins[i][v] += part[0][i][v] + part[1][i][v];
    }
}

}  // namespace

// Counts and smooths up to six histograms, three channels each of RGB and LCC. A set with a null
// plane list, histogram list or sigma list is skipped, and with both skipped the call succeeds
// without doing anything. Histograms finished before a failure keep their results; later ones are
// left untouched.
int32_t bgpGetImageHistogram(int32_t lClear, const uint8_t* const* ppRGBPlanes, const uint8_t* const* ppLCCPlanes,
                             const uint8_t* pMask, uint8_t byMaskValue, int32_t* const* pplRGBHistogram,
                             int32_t* const* pplLCCHistogram, int32_t lChannels, int32_t lWidth, int32_t lHeight,
                             int32_t lPlaneBytesPerLine, int32_t lMaskBytesPerLine, const int32_t* plRGBSigmaIndex,
                             const int32_t* plLCCSigmaIndex, int32_t lSmoothAll, int32_t lKeepLevel) {
    BGP_LOG(kBgpLogDeep, "In\n");
    if ((lChannels != 1 && lChannels != 3) || lWidth < 1 || lHeight < 1 || lPlaneBytesPerLine < 1 ||
        lMaskBytesPerLine < 1) {
        BGP_WRONG_PARAM();
        BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", kBgpWrongParam);
        return kBgpWrongParam;
    }
    const struct {
        const uint8_t* const* planes;
        int32_t* const* hists;
        const int32_t* sigma;
    } sets[2] = {{ppRGBPlanes, pplRGBHistogram, plRGBSigmaIndex}, {ppLCCPlanes, pplLCCHistogram, plLCCSigmaIndex}};
    /* The histograms in the order they are smoothed: by channel, RGB before LCC. */
    const uint8_t* planes[kMaxCountedPlanes];
    int32_t* hists[kMaxCountedPlanes];
    int32_t sigma[kMaxCountedPlanes];
    int32_t n = 0;
    for (int32_t c = 0; c < lChannels; ++c)
        for (const auto& set : sets) {
            if (!set.planes || !set.hists || !set.sigma) continue;
            planes[n] = set.planes[c], hists[n] = set.hists[c], sigma[n] = set.sigma[c];
            ++n;
        }
    /* The planes before the first one that cannot be counted are counted
     * together; that one fails as its own pass does. */
    int32_t counted = 0;
    while (counted < n && pMask && planes[counted] && hists[counted]) ++counted;
    int32_t counts[kMaxCountedPlanes][256] = {};
    int32_t* bins[kMaxCountedPlanes];
    for (int32_t i = 0; i < counted; ++i) bins[i] = counts[i];
    if (counted > 0)
        CountMaskedPlanes(planes, counted, pMask, byMaskValue, lWidth, lHeight, lPlaneBytesPerLine,
                          lMaskBytesPerLine, bins);
    int32_t result = kBgpOk;
    for (int32_t i = 0; i < n && result > 0; ++i) {
        int32_t* hist = hists[i];
        // The padding is cleared with the bins, so each histogram must have kHistPadding entries
        // on both sides. Without lClear the new counts are added to what is there.
        if (lClear && hist) std::fill(hist - kHistPadding, hist + 256 + kHistPadding, 0);
        // This entry lacks its plane, its histogram or the mask, so bgpGetHistogram rejects it and
        // supplies the log entry and the error code.
        if (i == counted) {
            result = bgpGetHistogram(planes[i], pMask, hist, byMaskValue, lWidth, lHeight, lPlaneBytesPerLine,
                                     lMaskBytesPerLine);
            break;
        }
        for (int32_t v = 0; v < 256; ++v) hist[v] += counts[i][v];
        // A sigma index above 8 would be refused by the blur, so it is limited to the widest row
        // here. An index of 0 or less leaves the counts unsmoothed.
        result = bgpGaussianBlur(hist, hist, 256, kHistPadding, std::min(sigma[i], 8), lSmoothAll, lKeepLevel);
    }
    BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", result);
    return result;
}

// Builds a table of lightness against the first colour channel and, for three channels, a second
// one of the two colour channels. The arguments are not checked. Even with one channel the first
// colour plane is read and ppLCCPlane must have three entries; the block needs room for the second
// table only with three channels.
void bgpGetLCCTables_2D(int32_t* block, const uint8_t* const* ppLCCPlane, int32_t lChannels, const uint8_t* pMask,
                        int32_t lWidth, int32_t lHeight, int32_t lPlaneBytesPerLine, int32_t lMaskBytesPerLine) {
    /* Both tables come from one pass; the log shows each under the name of
     * the routine that makes one table. */
    constexpr const char* kTable = "bgpGetHistogram_2D";
    MDBG(kBgpLogDeep, "", "", "[%s:%d] %s In\n", kSrc, __LINE__, kTable);
    const bool both = lChannels == 3;
    std::memset(block, 0, size_t(kTable2DWords) * 4 * (both ? 2 : 1));
    // Moves to the entry for the values 0 and 0, past the padding rows above and the padding
    // columns at the left. The second table begins kTable2DWords further on, so the same offset
    // holds for it.
    int32_t* lc1 = block + kHistPadding * kTable2DSide + kHistPadding;
    int32_t* c1c2 = lc1 + kTable2DWords;
    const uint64_t spread = ~uint64_t(0);
    for (int32_t y = 0; y < lHeight; ++y) {
        const uint8_t* l = ppLCCPlane[0] + int64_t(y) * lPlaneBytesPerLine;
        const uint8_t* c1 = ppLCCPlane[1] + int64_t(y) * lPlaneBytesPerLine;
        const uint8_t* c2 = ppLCCPlane[2] + int64_t(y) * lPlaneBytesPerLine;
        const uint8_t* m = pMask + int64_t(y) * lMaskBytesPerLine;
        auto count = [&](int32_t x) {
            if (m[x] != 255) return;
            // The first colour channel selects the row and lightness the column. In the second
            // table the second colour channel selects the row.
            ++lc1[int64_t(c1[x]) * kTable2DSide + l[x]];
            if (both) ++c1c2[int64_t(c2[x]) * kTable2DSide + c1[x]];
        };
        int32_t x = 0;
        for (; x + 8 <= lWidth; x += 8)
            if (AnyByteEquals(m + x, spread))
                for (int32_t k = x; k < x + 8; ++k) count(k);
        for (; x < lWidth; ++x) count(x);
    }
    MDBG(kBgpLogDeep, "", "", "[%s:%d] %s MSGOut: %d\n", kSrc, __LINE__, kTable, kBgpOk);
    if (both) {
        MDBG(kBgpLogDeep, "", "", "[%s:%d] %s In\n", kSrc, __LINE__, kTable);
        MDBG(kBgpLogDeep, "", "", "[%s:%d] %s MSGOut: %d\n", kSrc, __LINE__, kTable, kBgpOk);
    }
}

// Both colour channels are centred on 128, where R, G and B all equal the lightness. The values
// 100, 148 and 158 give offsets of 20 and 30 and the colour 100, 140, 60. Results are not limited
// and can leave 0 to 255, as with lightness 250 and a second offset of 60, where G is 330.
void bgpLCCToRGB(const int32_t* lcc, int32_t* rgb) {
    const int32_t l = lcc[0], c1 = lcc[1] - 128, c2 = lcc[2] - 128;
    const int32_t d = (-2 * c2) / 3;
    rgb[0] = l + c1 + d;
    rgb[1] = l + (4 * c2) / 3;
    rgb[2] = l - c1 + d;
}

BGPColorInfo bgpColorInfoFromEntry(const BGPColorEntry& e) {
    BGPColorInfo info;
    // Clears the whole structure first, so that fields not assigned below, and any gaps between
    // fields, are zero.
    std::memset(&info, 0, sizeof info);
    info.lIndex = e.lIndex;
    info.lColorIndex = e.lColorIndex;
    info.lFeatureType = e.lFeatureType;
    info.lRegionSizeRatio = e.lRegionSizeRatio;
    info.lC1C2Ratio = e.lC1C2Ratio;
    for (int k = 0; k < 3; ++k) {
        // The entry holds wider numbers than a byte, and without the clamp 330 would wrap to 74.
        // The LCC values and ranges are taken over without a limit.
        info.RGB[k] = uint8_t(std::clamp(e.RGB[k], 0, 255));
        info.LCC[k] = e.LCC[k];
        info.lLCCRangeL[k] = e.LCCRangeL[k];
        info.lLCCRangeH[k] = e.LCCRangeH[k];
    }
    return info;
}

}  // namespace imva
