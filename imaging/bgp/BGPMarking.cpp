/* Pixels of a colour of interest marked in a map (undone when too few
 * qualify), the share of a region's border that touches other regions, the
 * border-pixel test of a region's texture, the growth of one value into
 * another and the overlap of two colour-list entries. */
#include <algorithm>
#include <cstring>

#include "BGP.h"
#include "BGPLog.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Works on one-byte-a-pixel maps, in which a byte value names the group a pixel belongs to, and
// also compares two entries of a colour list without touching a map. The functions do not call one
// another and keep nothing between calls. Two of them reach the four neighbours of a pixel by
// plain pointer offsets, so their map needs a frame one pixel wide: bgpColorMergeAreaRatio writes
// that frame itself, while bgpCheckTexture only reads it. They all return through Done, after
// freeing any temporary buffer.
constexpr const char* kSrc = "BGPDetection.c";

// The log macros expand here, so the line and function they print are those of Done and not of the
// caller.
int32_t Done(int32_t result) {
    if (result == kBgpWrongParam) BGP_WRONG_PARAM();
    BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", result);
    return result;
}

}  // namespace

// Turns pixels that lie in byMaskValue and match the colour range into byMarkValue, then puts the
// map back when fewer than lMinCount were counted. An undone call still returns kBgpOk; plCount is
// then 0, which a kept result cannot give because lMinCount is at least 1.
int32_t bgpMarkTargetColor(int32_t lCopyMask, const uint8_t* const* ppPlanes, const uint8_t* pMask, uint8_t* pMark,
                           uint8_t byMaskValue, const BGPCOIRange* pCOI, int32_t lRatioCheck, int32_t lRatio,
                           int32_t lRatioTolerance, uint8_t byMarkValue, int32_t lWidth, int32_t lHeight,
                           int32_t lPlaneBytesPerLine, int32_t lMaskBytesPerLine, int32_t lMarkBytesPerLine,
                           int32_t lMinCount, int32_t* plCount) {
    BGP_LOG(kBgpLogDeep, "In\n");
    if (!ppPlanes || !pMask || !pMark || !pCOI || !plCount || lWidth <= 0 || lHeight <= 0 ||
        lPlaneBytesPerLine <= 0 || lMaskBytesPerLine <= 0 || lMinCount <= 0 || !ppPlanes[0] || !ppPlanes[1] ||
        !ppPlanes[2] || pCOI->SelectChannel > 3 || pCOI->SelectChannel < 0 || lMarkBytesPerLine < lWidth)
        return Done(kBgpWrongParam);
    const uint64_t bytes = uint64_t(lMarkBytesPerLine) * uint64_t(lHeight);
    auto* backup = bytes <= UINT32_MAX ? static_cast<uint8_t*>(bgpAllocateMemoryInternal(nullptr, uint32_t(bytes)))
                                       : nullptr;
    if (!backup) {
        BGP_NO_MEMORY(bytes);
        return Done(kBgpNoMemory);
    }
    const int32_t sel = pCOI->SelectChannel;
    int32_t lo[3], hi[3];
    // The limits are kept as 32-bit integers, so Val 250 with RangeH 10 gives an upper limit of
    // 260 and does not wrap round to a small value.
    for (int c = 0; c < 3; ++c) lo[c] = pCOI->Val[c] - pCOI->RangeL[c], hi[c] = pCOI->Val[c] + pCOI->RangeH[c];
    auto in = [&](int c, int32_t v) { return lo[c] <= v && v <= hi[c]; };
    int64_t total = 0;
    const bool team = int64_t(lWidth) * lHeight > kBgpTeamPixels;
#pragma omp parallel for schedule(static) reduction(+ : total) if (team)
    for (int32_t y = 0; y < lHeight; ++y) {
        const uint8_t* m = pMask + int64_t(y) * lMaskBytesPerLine;
        uint8_t* k = pMark + int64_t(y) * lMarkBytesPerLine;
        // The mask goes in before the backup is taken, so an undo brings back the copied mask and
        // not what pMark held before. The backup spans the full stride, so pMark must own
        // lMarkBytesPerLine bytes on the last line as well.
        if (lCopyMask) std::memcpy(k, m, size_t(lWidth));
        std::memcpy(backup + int64_t(y) * lMarkBytesPerLine, k, size_t(lMarkBytesPerLine));
        const uint8_t* p0 = ppPlanes[0] + int64_t(y) * lPlaneBytesPerLine;
        const uint8_t* p1 = ppPlanes[1] + int64_t(y) * lPlaneBytesPerLine;
        const uint8_t* p2 = ppPlanes[2] + int64_t(y) * lPlaneBytesPerLine;
        const uint8_t* planes[3] = {p0, p1, p2};
        int64_t count = 0;
        for (int32_t x = 0; x < lWidth; ++x) {
            if (m[x] != byMaskValue) continue;
            // Pixels that already carry the mark count toward the minimum without a colour test.
            if (k[x] == byMarkValue) {
                ++count;
            } else if (sel < 3) {
                if (in(sel, planes[sel][x])) k[x] = byMarkValue, ++count;
            } else if (in(0, p0[x]) && in(1, p1[x]) && in(2, p2[x])) {
                if (lRatioCheck) {
                    // Second plane as a percentage of the third: 120 over 80 gives 150, which
                    // passes an lRatio of 140 with a tolerance of 10. A zero divisor is replaced
                    // by 9999, which fails unless the ratio or tolerance is very large.
                    const int32_t q = p2[x] == 0 ? 9999 : p1[x] * 100 / p2[x];
                    if (std::abs(lRatio - q) > lRatioTolerance) continue;
                }
                k[x] = byMarkValue, ++count;
            }
        }
        total += count;
    }
    if (total < lMinCount) {
#pragma omp parallel for schedule(static) if (team)
        for (int32_t y = 0; y < lHeight; ++y)
            std::memcpy(pMark + int64_t(y) * lMarkBytesPerLine, backup + int64_t(y) * lMarkBytesPerLine,
                        size_t(lMarkBytesPerLine));
        total = 0;
    }
    FreeMemoryInternal(backup);
    *plCount = int32_t(std::min<int64_t>(total, INT32_MAX));
    return Done(kBgpOk);
}

int32_t bgpColorMergeAreaRatio(uint8_t byValue, int32_t lCount, const int32_t* plValues, uint8_t* pMask,
                               int32_t lWidth, int32_t lHeight, int32_t lMaskBytesPerLine, int32_t* plTouching,
                               int32_t* plBorder) {
    BGP_LOG(kBgpLogDeep, "In\n");
    auto zero = [&]() {
        if (plTouching) *plTouching = 0;
        if (plBorder) *plBorder = 0;
    };
    // An empty list is an answer and not an error, so it is handled before the pointers are
    // checked.
    if (lCount < 1 || !plValues) {
        zero();
        return Done(kBgpOk);
    }
    if (!pMask || !plTouching || !plBorder || lWidth <= 0 || lHeight <= 0 || lMaskBytesPerLine <= 0) {
        zero();
        return Done(kBgpWrongParam);
    }
    bool listed[256] = {};
    for (int32_t i = 0; i < std::min(lCount, 16); ++i) listed[uint8_t(plValues[i])] = true;
    const int64_t bpl = lMaskBytesPerLine;
    // Repeats the edge pixels into the frame, so the page edge itself never counts as border.
    // pMask must therefore point inside a larger writable buffer, with a line above and below and
    // a stride of at least lWidth + 2. The lines are copied first because the side loop reads them
    // to fill the corners.
    std::memcpy(pMask - bpl, pMask, size_t(lWidth));
    std::memcpy(pMask + (lHeight)*bpl, pMask + (lHeight - 1) * bpl, size_t(lWidth));
    for (int32_t y = -1; y <= lHeight; ++y) {
        uint8_t* l = pMask + y * bpl;
        l[-1] = l[0];
        l[lWidth] = l[lWidth - 1];
    }
    int64_t touching = 0, border = 0;
#pragma omp parallel for schedule(static) reduction(+ : touching, border)
    for (int32_t y = 0; y < lHeight; ++y) {
        const uint8_t* l = pMask + y * bpl;
        for (int32_t x = 0; x < lWidth; ++x) {
            if (l[x] != byValue) continue;
            const uint8_t n[4] = {l[x - bpl], l[x + bpl], l[x - 1], l[x + 1]};
            bool t = false, b = false;
            for (uint8_t v : n) {
                // The list is tested first, so a listed 0 would count as touching, while an
                // unlisted 0 is background and counts as nothing.
                if (listed[v]) t = b = true;
                else if (v != byValue && v != 0) b = true;
            }
            touching += t, border += b;
        }
    }
    *plTouching = int32_t(touching);
    *plBorder = int32_t(border);
    return Done(kBgpOk);
}

// Calls a region textured when the share of its pixels with a differing neighbour exceeds fRatio.
// A solid 3 x 3 block has 8 border pixels of 9, or 0.89, and a solid 10 x 10 block 36 of 100. The
// frame round pMask must be filled beforehand, since the mask is read one pixel past each edge.
int32_t bgpCheckTexture(const uint8_t* pMask, uint8_t* pOut, uint8_t byValue, uint8_t byReplace, int32_t lWidth,
                        int32_t lHeight, int32_t lMaskBytesPerLine, int32_t lOutBytesPerLine, float fRatio,
                        int32_t* plTextured, int32_t* plCount) {
    BGP_LOG(kBgpLogDeep, "In\n");
    if (!pMask || !pOut || !plTextured || !plCount || lWidth <= 0 || lHeight <= 0 || lMaskBytesPerLine <= 0 ||
        lOutBytesPerLine <= 0) {
        if (plTextured) *plTextured = 0;
        if (plCount) *plCount = 0;
        return Done(kBgpWrongParam);
    }
    const int64_t bpl = lMaskBytesPerLine;
    int64_t pixels = 0, border = 0;
#pragma omp parallel for schedule(static) reduction(+ : pixels, border)
    for (int32_t y = 0; y < lHeight; ++y) {
        const uint8_t* l = pMask + y * bpl;
        for (int32_t x = 0; x < lWidth; ++x) {
            if (l[x] != byValue) continue;
            ++pixels;
            if (l[x - bpl] != byValue || l[x + bpl] != byValue || l[x - 1] != byValue || l[x + 1] != byValue) ++border;
        }
    }
    // Avoids a division by zero; pOut is not written in this case.
    if (pixels == 0) {
        *plTextured = 0, *plCount = 0;
        return Done(kBgpOk);
    }
    const bool textured = float(border) / float(pixels) > fRatio;
    const int32_t result = bgpMaskFillValue(pMask, pOut, lWidth, lHeight, lMaskBytesPerLine, lOutBytesPerLine,
                                            byValue, textured ? byReplace : byValue);
    *plTextured = textured ? 1 : 0;
    *plCount = int32_t(pixels);
    return Done(result);
}

int32_t bgpDilateTargetColor(const uint8_t* pSrc, uint8_t* pDst, uint8_t byFrom, uint8_t byTarget, int32_t lWidth,
                             int32_t lHeight, int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine, int32_t* plCount) {
    BGP_LOG(kBgpLogDeep, "In\n");
    if (plCount) *plCount = 0;
    if (!pSrc || !pDst || lWidth < 1 || lHeight < 1 || lSrcBytesPerLine < lWidth || lDstBytesPerLine < lWidth)
        return Done(kBgpWrongParam);
    const uint32_t n = uint32_t(lWidth) + 2;
    const uint64_t bytes = 3ull * n;
    auto* work = static_cast<uint8_t*>(bgpAllocateMemoryInternal(nullptr, uint32_t(bytes)));
    if (!work) {
        BGP_NO_MEMORY(bytes);
        return Done(kBgpNoMemory);
    }
    /* H(y): the source line with byTarget grown one pixel to each side. */
    auto horizontal = [&](int32_t y, uint8_t* h) {
        const uint8_t* s = pSrc + int64_t(std::clamp(y, 0, lHeight - 1)) * lSrcBytesPerLine;
        for (int32_t x = 0; x < lWidth; ++x) {
            const uint8_t l = s[std::max(x - 1, 0)], r = s[std::min(x + 1, lWidth - 1)];
            h[x] = (l == byTarget || r == byTarget) ? byTarget : s[x];
        }
    };
    uint8_t *prev = work, *cur = work + n, *next = work + 2 * n;
    horizontal(-1, prev);
    horizontal(0, cur);
    int64_t count = 0;
    /* Source lines are read before the destination line is written, so the
     * destination may be the source. The next H is made from the unchanged
     * line below, which this pass has not written yet. */
    for (int32_t y = 0; y < lHeight; ++y) {
        horizontal(y + 1, next);
        const uint8_t* s = pSrc + int64_t(y) * lSrcBytesPerLine;
        uint8_t* d = pDst + int64_t(y) * lDstBytesPerLine;
        if (byFrom != byTarget) {
            for (int32_t x = 0; x < lWidth; ++x) {
                if (s[x] != byFrom) continue;
                // Each H line already covers x - 1 to x + 1, so three lookups test the whole 3 x 3
                // neighbourhood.
                if (prev[x] == byTarget || cur[x] == byTarget || next[x] == byTarget) d[x] = byTarget, ++count;
            }
        }
        // The three buffers change roles, so each source line is widened once and the oldest
        // buffer takes the next one.
        uint8_t* t = prev;
        prev = cur, cur = next, next = t;
    }
    FreeMemoryInternal(work);
    if (plCount) *plCount = int32_t(count);
    return Done(kBgpOk);
}

// Merges when, in every channel, the low end, high end or centre of B lies in the range of A. The
// order of the indices matters: with A 100 to 120 and B 90 to 130 centred on 95 there is no merge,
// but swapped there is. Indices run from 1 to 16, so entry 0 is not used.
int32_t bgpColorMerge(int32_t lIndexA, int32_t lIndexB, const BGPColorEntry* pColorList, int32_t lChannels,
                      int32_t* plMerge, int32_t* plDistance) {
    BGP_LOG(kBgpLogDeep, "In\n");
    if (!pColorList || !plMerge || lIndexA < 1 || lIndexB < 1 || lIndexA > 16 || lIndexB > 16 ||
        (lChannels != 1 && lChannels != 3)) {
        if (plMerge) *plMerge = 0;
        return Done(kBgpWrongParam);
    }
    const BGPColorEntry& A = pColorList[lIndexA];
    const BGPColorEntry& B = pColorList[lIndexB];
    int64_t distance = 0;
    for (int32_t c = 0; c < lChannels; ++c) {
        auto within = [&](int32_t v) { return A.LCCRangeL[c] <= v && v <= A.LCCRangeH[c]; };
        if (!within(B.LCCRangeL[c]) && !within(B.LCCRangeH[c]) && !within(B.LCC[c])) {
            *plMerge = 0;
            return Done(kBgpOk);
        }
        const int64_t d = int64_t(A.LCC[c]) - B.LCC[c];
        distance += d * d;
    }
    *plMerge = 1;
    // Sum of squared centre differences, with no root taken: differences of 3, 4 and 0 give 25.
    // Without a merge plDistance keeps its old value.
    if (plDistance) *plDistance = int32_t(distance);
    return Done(kBgpOk);
}

}  // namespace imva
