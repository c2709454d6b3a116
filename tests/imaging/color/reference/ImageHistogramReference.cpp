/*
 * Counts and smooths one histogram per channel for two sets of colour planes, and separately
 * counts value pairs of two planes into a bordered square table. GetImageHistogram leaves counting
 * and blurring to the bgp functions and stops at the first result that is not positive;
 * GetHistogram_2D counts by itself and does not smooth.
 */
#include "ImageHistogramReference.h"

#include <algorithm>
#include <cstring>

#include "bgp/BGP.h"

namespace histogram_reference {

using namespace imva;

int32_t GetImageHistogram(int32_t lClear, const uint8_t* const* ppRGBPlanes, const uint8_t* const* ppLCCPlanes,
                          const uint8_t* pMask, uint8_t byMaskValue, int32_t* const* pplRGBHistogram,
                          int32_t* const* pplLCCHistogram, int32_t lChannels, int32_t lWidth, int32_t lHeight,
                          int32_t lPlaneBytesPerLine, int32_t lMaskBytesPerLine, const int32_t* plRGBSigmaIndex,
                          const int32_t* plLCCSigmaIndex, int32_t lSmoothAll, int32_t lKeepLevel) {
    if ((lChannels != 1 && lChannels != 3) || lWidth < 1 || lHeight < 1 || lPlaneBytesPerLine < 1 ||
        lMaskBytesPerLine < 1)
        return kBgpWrongParam;
    int32_t result = kBgpOk;
    const struct {
        const uint8_t* const* planes;
        int32_t* const* hists;
        const int32_t* sigma;
    } sets[2] = {{ppRGBPlanes, pplRGBHistogram, plRGBSigmaIndex}, {ppLCCPlanes, pplLCCHistogram, plLCCSigmaIndex}};
    for (int32_t c = 0; c < lChannels && result > 0; ++c) {
        for (const auto& set : sets) {
            // A set lacking its planes, histograms or sigmas is skipped without an error, so a
            // caller may ask for one set alone.
            if (!set.planes || !set.hists || !set.sigma) continue;
            int32_t* hist = set.hists[c];
            // The histogram pointer addresses bin 0 inside a larger buffer: kHistPadding words
            // before it and after bin 255 must belong to it too.
            if (lClear && hist) std::fill(hist - kHistPadding, hist + 256 + kHistPadding, 0);
            result = bgpGetHistogram(set.planes[c], pMask, hist, byMaskValue, lWidth, lHeight, lPlaneBytesPerLine,
                                     lMaskBytesPerLine);
            if (result <= 0) break;
            // Blurs in place, with the sigma index held to at most 8.
            result = bgpGaussianBlur(hist, hist, 256, kHistPadding, std::min(set.sigma[c], 8), lSmoothAll, lKeepLevel);
            if (result <= 0) break;
        }
    }
    return result;
}

void GetHistogram_2D(int32_t* block, const uint8_t* first, const uint8_t* second, const uint8_t* mask, int32_t w,
                     int32_t h, int32_t planeBpl, int32_t maskBpl) {
    constexpr int32_t kSide = 272;
    std::memset(block, 0, size_t(kSide) * kSide * 4);
    // Bin (0, 0) lies inside the border. The second plane picks the row and the first the column,
    // so first 3 with second 2 lands 2 * 272 + 3 = 547 words further on.
    int32_t* table = block + kHistPadding * kSide + kHistPadding;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* a = first + int64_t(y) * planeBpl;
        const uint8_t* b = second + int64_t(y) * planeBpl;
        const uint8_t* m = mask + int64_t(y) * maskBpl;
        for (int32_t x = 0; x < w; ++x)
            if (m[x] == 255) ++table[int64_t(b[x]) * kSide + a[x]];
    }
}

}  // namespace histogram_reference
