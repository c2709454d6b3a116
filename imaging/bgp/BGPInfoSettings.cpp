/* The document threshold found from a page's sampled luminance histogram,
 * and threshold masks of a page at another size and resolution. */
#include <algorithm>
#include <cstring>

#include "BGP.h"
#include "BGPLog.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Samples a page through tables of source positions, either to find a brightness threshold or to
// write a two-valued mask at another size. bgpDetectDocThreshold counts sampled luminance in a
// histogram, blurs it and takes peaks off one at a time, using the foot below a suitable peak as
// the threshold. bgpThreshold compares mapped pixels with a given threshold, or spreads the bits
// of a 1-bit page. The two do not call each other, but both weigh colour through Luma and keep
// their position tables in one zeroed work block.
constexpr const char* kSrc = "BGPInfoSettings.c";

/* Luminance of a pixel: the sample itself on one channel, else (R + 2G + B) / 4. */
struct Luma {
    int32_t spp, r, g, b;
    int32_t operator()(const uint8_t* p) const { return spp == 1 ? p[0] : (p[r] + 2 * p[g] + p[b]) >> 2; }
    // Four times the luminance without the shift, for colour pixels only. Comparing it with 4 x
    // threshold gives the same answer as comparing the shifted value: 402 < 404 and 402 >> 2 = 100
    // < 101 agree.
    int32_t Sum4(const uint8_t* p) const { return p[r] + 2 * p[g] + p[b]; }
};

/* A limit of the peak search in sample pixels: L x (L x c) + 0.5, truncated. */
int32_t PeakLimit(int32_t L, double c) { return int32_t(double(L) * (double(L) * c) + 0.5); }

}  // namespace

// Clears one histogram peak per round and keeps the lowest foot among the peaks that qualify, so
// feet at 170 and 140 give 140. With no such peak the default is returned and plFound is 0. Both
// outputs are written only on success; an early return leaves them as they were.
int32_t bgpDetectDocThreshold(int32_t lExcludeDark, int32_t lDarkLimit, const uint8_t* pSrc, int32_t lBitsPerSample,
                              int32_t lSamplesPerPixel, int32_t lChannelSeq, int32_t lWidth, int32_t lHeight,
                              int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution,
                              int32_t lSampleResolution, double dMinPeakArea, uint8_t byDefaultThreshold,
                              int32_t lPeakHigh, int32_t lPeakLow, int32_t lFootMin, int32_t lFootMin2,
                              int32_t* plFound, uint8_t* pbyThreshold) {
    BGP_LOG(kBgpLogDeep, "In\n");
    // A sample must be above this value to be counted: -1 lets 0 through, while a dark limit of 40
    // drops 0 to 40.
    const int32_t floor = lExcludeDark ? lDarkLimit : -1;
    if (!plFound || !pbyThreshold || !pSrc || lBitsPerSample != 8 ||
        (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) || lChannelSeq < 0 ||
        lChannelSeq > 5 || lWidth < 1 || lHeight < 1 || lBytesPerLine < 1 || lXResolution < 50 ||
        lYResolution < 50 || lSampleResolution < 50) {
        BGP_WRONG_PARAM();
        BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", kBgpWrongParam);
        return kBgpWrongParam;
    }
    int32_t seq[4] = {0, 0, 0, 0};
    int32_t result = bgpGetRGBChannelSequence(lSamplesPerPixel, lChannelSeq, seq);
    if (result <= 0) return result;
    const int32_t nx = int32_t(int64_t(lWidth) * lSampleResolution / lXResolution);
    const int32_t ny = int32_t(int64_t(lHeight) * lSampleResolution / lYResolution);
    // Two histograms of 32 + 256 + 32 entries take 640, and the two tables add nx + ny and four
    // guards of 8, which makes the 672.
    const uint32_t bytes = uint32_t(int64_t(nx) + ny + 672) * 4u;
    auto* work = static_cast<int32_t*>(AllocateMemoryInternal(nullptr, bytes, kAllocZero));
    if (!work) {
        BGP_NO_MEMORY(bytes);
        BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", kBgpNoMemory);
        return kBgpNoMemory;
    }
    /* Histogram and smoothed copy, 32 guard bins on each side; then the
     * column and row tables with 8 guard entries each. */
    int32_t* hist = work + 32;
    int32_t* smooth = work + 320 + 32;
    int32_t* cols = work + 640 + 8;
    int32_t* rows = cols + nx + 16;
    result = bgpGetPosition(cols, lSampleResolution, lXResolution, nx, lWidth, 8, 12);
    if (result > 0) result = bgpGetPosition(rows, lSampleResolution, lYResolution, ny, lHeight, 8, 12);
    if (result > 0) {
        const Luma luma{lSamplesPerPixel, seq[0], seq[1], seq[2]};
        for (int32_t y = 0; y < ny; ++y) {
            const uint8_t* line = pSrc + int64_t(rows[y]) * lBytesPerLine;
            for (int32_t x = 0; x < nx; ++x) {
                const int32_t v = luma(line + int64_t(cols[x]) * lSamplesPerPixel);
                if (v > floor) ++hist[v];
            }
        }
        result = bgpGaussianBlur(hist, smooth, 256, 32, 8, 1, 0);
    }
    if (result <= 0) {
        FreeMemoryInternal(work);
        BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", result);
        return result;
    }
    const int32_t L = lSampleResolution;
    // The limits grow with the square of the resolution, so they stand for about the same page
    // area whatever L is: at L = 100, 0.03 gives 300 samples and 0.005 gives 50.
    const int32_t peakHeight = PeakLimit(L, 0.03), low = PeakLimit(L, 0.005), minArea = PeakLimit(L, dMinPeakArea);
    // Includes samples dropped by the dark limit, so leaving dark pixels out lowers the shares
    // worked out below. It is 0 when a side is shorter than one sample, hence the test before the
    // division.
    const int64_t total = int64_t(nx) * ny;
    int64_t removed = 0;
    int32_t accepted = 0, candidate = byDefaultThreshold;
    for (;;) {
        int32_t found = 0, peakCount = 0, joinCount = 0, P = 0, B = 0, A = 0;
        result = bgpGetCOIInfo(smooth, 256, peakHeight, low, minArea, 15, 0, 0, 0, nullptr, nullptr, &found,
                               &peakCount, &joinCount, &P, &B, &A, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (result <= 0) {
            FreeMemoryInternal(work);
            BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", result);
            return result;
        }
        if (!found) break;
        bool changed = false;
        // Emptying the peak's bins lets the next round find another one. P = 200, B = 30, A = 20
        // clears bins 170 to 219, and the limits keep a wide peak inside the histogram.
        for (int32_t b = std::max(P - B, 0); b < std::min(P + A, 256); ++b) {
            changed = changed || smooth[b] != 0;
            removed += smooth[b];
            smooth[b] = 0;
        }
        const int64_t share = total ? removed * 100 / total : 0;
        // A peak that brings the cleared share to 90 percent or more is not judged once another
        // has been accepted; a first peak is still judged, however large it is.
        if (share > 89 && accepted) break;
        const int32_t foot = P - B;
        if (lPeakLow <= P && P < lPeakHigh && foot >= lFootMin && foot >= lFootMin2) {
            const int32_t c = std::clamp(foot, 0, 255);
            if (!accepted || c < candidate) candidate = c;
            ++accepted;
        }
        /* A peak whose removal changed nothing would be found again. */
        if (share >= 60 || !changed) break;
    }
    FreeMemoryInternal(work);
    *plFound = accepted ? 1 : 0;
    *pbyThreshold = uint8_t(accepted ? candidate : byDefaultThreshold);
    BGP_LOG(kBgpLogDeep, "Do get threshold: %d\n", *plFound);
    BGP_LOG(kBgpLogDeep, "Threshold: %d\n", *pbyThreshold);
    BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", result);
    return result;
}

// Picks one source pixel for each mask pixel, with no averaging, and writes one of two values. A
// 1-bit source is already decided, so byThreshold plays no part there and a set bit gives
// byHighValue. Otherwise a sample equal to the threshold counts as high.
int32_t bgpThreshold(const uint8_t* pSrc, uint8_t* pDst, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                     int32_t lChannelSeq, int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcBytesPerLine,
                     int32_t lSrcXResolution, int32_t lSrcYResolution, int32_t lDstWidth, int32_t lDstHeight,
                     int32_t lDstBytesPerLine, int32_t lDstResolution, uint8_t byHighValue, uint8_t byLowValue,
                     uint8_t byThreshold) {
    BGP_LOG(kBgpLogDeep, "In\n");
    if (!pSrc || !pDst || (lBitsPerSample != 1 && lBitsPerSample != 8) ||
        (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) || lChannelSeq < 0 ||
        lChannelSeq > 5 || lSrcWidth < 1 || lSrcHeight < 1 || lSrcBytesPerLine < 1 || lSrcXResolution < 50 ||
        lSrcYResolution < 50 || lDstWidth < 1 || lDstHeight < 1 || lDstBytesPerLine < 1 || lDstResolution < 50) {
        BGP_WRONG_PARAM();
        BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", kBgpWrongParam);
        return kBgpWrongParam;
    }
    int32_t seq[4] = {0, 0, 0, 0};
    int32_t result = bgpGetRGBChannelSequence(lSamplesPerPixel, lChannelSeq, seq);
    if (result <= 0) return result;
    const uint32_t bytes = uint32_t(int64_t(lDstWidth) + lDstHeight + 32) * 4u;
    auto* work = static_cast<int32_t*>(AllocateMemoryInternal(nullptr, bytes, kAllocZero));
    if (!work) {
        BGP_NO_MEMORY(bytes);
        BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", kBgpNoMemory);
        return kBgpNoMemory;
    }
    int32_t* cols = work + 8;
    int32_t* rows = cols + lDstWidth + 16;
    // Only the horizontal resolutions matter here: columns then map one to one and cols stays
    // unused, while rows are still looked up in their table.
    const bool bitsSameRes = lBitsPerSample == 1 && lSrcXResolution == lDstResolution;
    if (!bitsSameRes) result = bgpGetPosition(cols, lDstResolution, lSrcXResolution, lDstWidth, lSrcWidth, 8, 12);
    if (result > 0) result = bgpGetPosition(rows, lDstResolution, lSrcYResolution, lDstHeight, lSrcHeight, 8, 12);
    if (result > 0) {
        const Luma luma{lSamplesPerPixel, seq[0], seq[1], seq[2]};
        const int32_t four = 4 * byThreshold;
        /* The eight mask bytes of every source byte, first bit first. */
        uint8_t spread[256][8];
        // Filled only for the path that reads it. With high H and low L, 0xA0 becomes H L H L L L
        // L L.
        for (int32_t v = 0; bitsSameRes && v < 256; ++v)
            for (int32_t b = 0; b < 8; ++b) spread[v][b] = (v >> (7 - b)) & 1 ? byHighValue : byLowValue;
#pragma omp parallel for schedule(static)
        for (int32_t y = 0; y < lDstHeight; ++y) {
            const uint8_t* s = pSrc + int64_t(rows[y]) * lSrcBytesPerLine;
            uint8_t* d = pDst + int64_t(y) * lDstBytesPerLine;
            auto bit = [s](int64_t x) { return (s[x >> 3] >> (7 - (x & 7))) & 1; };
            if (bitsSameRes) {
                // Columns past the last source byte have nothing to read. For a 2-byte line and a
                // mask 20 wide, n is 16: two table copies fill 0 to 15 and the last loop repeats
                // column 15 in 16 to 19.
                const int64_t n = std::min<int64_t>(lDstWidth, 8 * int64_t(lSrcBytesPerLine));
                int64_t x = 0;
                for (; x + 8 <= n; x += 8) std::memcpy(d + x, spread[s[x >> 3]], 8);
                for (; x < n; ++x) d[x] = bit(x) ? byHighValue : byLowValue;
                for (int64_t x = n; x < lDstWidth; ++x) d[x] = d[n - 1];
            } else if (lBitsPerSample == 1) {
                for (int32_t x = 0; x < lDstWidth; ++x) d[x] = bit(cols[x]) ? byHighValue : byLowValue;
            } else if (lSamplesPerPixel == 1) {
                for (int32_t x = 0; x < lDstWidth; ++x) d[x] = s[cols[x]] < byThreshold ? byLowValue : byHighValue;
            } else {
                for (int32_t x = 0; x < lDstWidth; ++x)
                    d[x] = luma.Sum4(s + int64_t(cols[x]) * lSamplesPerPixel) < four ? byLowValue : byHighValue;
            }
        }
    }
    FreeMemoryInternal(work);
    BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", result);
    return result;
}

}  // namespace imva
