/* Routines on a detected colour list: the padding colours of the background
 * pipeline, the list handed to colour detection's caller in order of size,
 * and the colour numbers painted into a full-size mask. */
#include <algorithm>
#include <cstring>
#include <omp.h>

#include "BGP.h"
#include "BGPLog.h"
#include "core/ImvaHot.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "BGPInfoSettings.c";

bool Dark(const BGPColorEntry& e) { return e.LCC[0] <= 63; }
// Keeps lColorIndex inside the 17-place share table of bgpSetPaddingColor, whose place 0 stands
// for no group.
bool InGroup(int32_t g) { return g >= 1 && g <= 16; }

/* A mask line's set pixels take the spread label line's colour numbers where it has one. */
IMVA_HOT void MarkLine(uint8_t* __restrict r, const uint8_t* __restrict e, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t a = r[i], b = e[i];
        // The plain & on two comparisons avoids a short-circuit branch in the loop, which helps it
        // to be vectorised.
        r[i] = (a != 0) & (b != 0) ? b : a;
    }
}

}  // namespace

// Works on pColorList[1] to pColorList[n]; element 0 is not read. Mode 1 reduces the list to the
// group with the largest share and repaints pRegion to match. Mode 2 leaves the length of the list
// and pRegion alone and recolours one group. Other modes get no further than the brightness and
// tolerance steps. Each step uses the list as the step before left it, so their order matters.
int32_t bgpSetPaddingColor(int32_t lMode, int32_t lDoRemoveAll, int32_t lRemoveDark, int32_t lAdjustBrightness,
                           int32_t lPadWithBG, const int32_t* pFillColor, int32_t* plColorCount,
                           BGPColorEntry* pColorList, int32_t* plSnapTolerance, uint8_t* pRegion,
                           int32_t lRegionWidth, int32_t lRegionHeight, int32_t lRegionBytesPerLine,
                           const int32_t* /*pInnerTolerance*/, int32_t lMaxGroups, const int32_t* pShareLimits,
                           const int32_t* pToleranceSteps) {
    BGP_LOG(kBgpLogResult, "In\n");
    int32_t n = plColorCount ? *plColorCount : 0;
    int32_t seed = plSnapTolerance ? *plSnapTolerance : 0;
    // Every exit passes through here, so the caller's count and tolerance receive whatever n and
    // seed have reached, also after a failure.
    auto finish = [&](int32_t result) {
        if (plColorCount) *plColorCount = n;
        if (plSnapTolerance) *plSnapTolerance = seed;
        BGP_LOG(kBgpLogResult, "MSGOut: %d\n", result);
        return result;
    };
    // The share limits and tolerance steps are needed only when a tolerance is passed in to be
    // adjusted.
    if (!plColorCount || !pFillColor || !pColorList || !pRegion || lRegionWidth < 1 || lRegionHeight < 1 ||
        lRegionBytesPerLine < 1 || (plSnapTolerance && (!pShareLimits || !pToleranceSteps))) {
        BGP_WRONG_PARAM();
        return finish(kBgpWrongParam);
    }
    // At most 16 entries are handled, and the count written back is cut to 16 as well.
    n = std::min(n, 16);
    if (n <= 0) return finish(kBgpOk);
    auto fill = [&](int32_t from, uint8_t to) {
        const int32_t r = bgpMaskFillValue(pRegion, pRegion, lRegionWidth, lRegionHeight, lRegionBytesPerLine,
                                           lRegionBytesPerLine, uint8_t(from), to);
        if (r <= 0) BGP_LOG(kBgpLogError, "Error!! bgpMaskFillValue() failed!!\n");
        return r;
    };
    BGPColorEntry* list = pColorList;
    // A dark entry stays if another entry of its group is not dark; otherwise it leaves the list
    // and its pixels in the region mask go to 255.
    if (lRemoveDark && lMode == 1) {
        for (int32_t i = 1; i <= n;) {
            bool partner = false;
            for (int32_t j = 1; j <= n && !partner; ++j)
                partner = j != i && list[j].lColorIndex == list[i].lColorIndex && !Dark(list[j]);
            if (!Dark(list[i]) || partner) {
                ++i;
                continue;
            }
            // The number must be read before the move, which overwrites this entry.
            const int32_t index = list[i].lIndex;
            // Closes the gap, so i is not advanced: with n = 4 and i = 2, entries 3 and 4 move to
            // 2 and 3, and the next pass looks at the new entry 2. The lIndex values are not
            // renumbered here, so from now on an entry's position and its number in the mask can
            // differ.
            std::memmove(&list[i], &list[i + 1], sizeof(BGPColorEntry) * size_t(n - i));
            --n;
            const int32_t r = fill(index, 255);
            if (r <= 0) return finish(r);
        }
    }
    // Adds up the size ratios by group. This comes after the dark entries are removed, so they no
    // longer count towards a group's share.
    int32_t share[17] = {};
    for (int32_t i = 1; i <= n; ++i)
        if (InGroup(list[i].lColorIndex)) share[list[i].lColorIndex] += list[i].lRegionSizeRatio;
    int32_t dominant = 0, best = 0;
    for (int32_t g = 1; g <= 16; ++g) {
        // In mode 2 a group can win only if it has an entry that is not dark, and only when
        // lRemoveDark is set. Otherwise dominant stays 0 and no entry is recoloured below.
        if (lMode == 2) {
            bool bright = false;
            for (int32_t i = 1; i <= n; ++i) bright = bright || (list[i].lColorIndex == g && !Dark(list[i]));
            if (!lRemoveDark || !bright) continue;
        }
        // The strict comparison gives a tie to the lower group number, and a group with a share of
        // 0 cannot win.
        if (share[g] > best) best = share[g], dominant = g;
    }
    const int32_t fillRGB[3] = {pFillColor[0], pFillColor[1], pFillColor[2]};
    // Gives every remaining entry one colour and leaves before the brightness, tolerance and
    // renumbering steps, so the entries keep their lIndex. With lPadWithBG the colour is that of
    // the first entry of the dominant group in list order; without such a group it stays the fill
    // colour.
    if (lMode == 1 && lDoRemoveAll) {
        int32_t pad[3] = {fillRGB[0], fillRGB[1], fillRGB[2]};
        if (lPadWithBG)
            for (int32_t i = 1; i <= n; ++i)
                if (dominant && list[i].lColorIndex == dominant) {
                    std::copy(list[i].RGB, list[i].RGB + 3, pad);
                    break;
                }
        for (int32_t i = 1; i <= n; ++i) std::copy(pad, pad + 3, list[i].RGB);
        return finish(kBgpOk);
    }
    // Stretches light entries upwards and dark ones downwards by 5 percent, leaving LCC[0] from 80
    // to 168 as it is. Results are truncated, then clamped: 250 becomes 262 and then 255, while 50
    // becomes 47. LCC itself is not updated.
    if (lAdjustBrightness) {
        for (int32_t i = 1; i <= n; ++i) {
            BGPColorEntry& e = list[i];
            if (e.lRegionSizeRatio < 0) continue;
            for (int c = 0; c < 3; ++c) {
                if (e.LCC[0] > 168) e.RGB[c] = std::min(int32_t(double(e.RGB[c]) * 1.05), 255);
                else if (e.LCC[0] < 80) e.RGB[c] = std::max(int32_t(double(e.RGB[c]) * 0.95), 0);
            }
        }
    }
    if (plSnapTolerance) {
        /* Groups are numbered 1 to 16 whatever the length of the list. */
        int32_t groups = 0, T = 0;
        for (int32_t g = 1; g <= 16; ++g)
            if (share[g] > 0) ++groups, T += share[g];
        // At most one step is added, for the first limit that T exceeds, so a later limit has an
        // effect only if it is lower than those before it. With limits 90, 80 and 70, T = 85 adds
        // pToleranceSteps[1]; T = 70 adds nothing.
        if (groups <= lMaxGroups) {
            if (T > pShareLimits[0]) seed += pToleranceSteps[0];
            else if (T > pShareLimits[1]) seed += pToleranceSteps[1];
            else if (T > pShareLimits[2]) seed += pToleranceSteps[2];
        }
    }
    int32_t result = kBgpOk;
    if (lMode == 1) {
        // Packs the dominant group to the front and renumbers it from 1. J never passes i, so no
        // unread entry is overwritten. With numbers 1, 2, 3 and the group at 2 and 3, the mask
        // goes 1 to 255, 2 to 1, then 3 to 2. Going forwards matters: 2 is free by the time 3
        // takes it. This relies on lIndex rising along the list.
        int32_t J = 1;
        for (int32_t i = 1; i <= n; ++i) {
            // Read first, because list[J].lIndex = J overwrites it when J equals i.
            const int32_t old = list[i].lIndex;
            if (dominant && list[i].lColorIndex == dominant) {
                if (J != i) list[J] = list[i];
                list[J].lIndex = J;
                list[J].lColorIndex = 1;
                std::copy(fillRGB, fillRGB + 3, list[J].RGB);
                result = fill(old, uint8_t(J));
                ++J;
            } else {
                result = fill(old, 255);
            }
            if (result <= 0) return finish(result);
        }
        // Without a dominant group every entry went to 255, and the count becomes 0.
        n = J - 1;
    } else if (lMode == 2) {
        for (int32_t i = 1; i <= n; ++i)
            if (dominant && list[i].lColorIndex == dominant) std::copy(fillRGB, fillRGB + 3, list[i].RGB);
    }
    return finish(result);
}

// Picks the largest remaining entry on each pass. The source is read from element 1 and the
// destination written from element 0. Because every pass reads the source again, the two lists
// must not overlap.
int32_t bgpSetColor(int32_t nSrcColorCount, int32_t* pnDstColorCount, int32_t nDstColorMax,
                    const BGPColorEntry* pSrcColorList, BGPColorEntry* pDstColorList) {
    BGP_LOG(kBgpLogResult, "In\n");
    int32_t count = 0;
    auto finish = [&](int32_t result) {
        BGP_LOG(kBgpLogResult, "pnDstColorCount[0]=%d\n", count);
        if (pnDstColorCount) *pnDstColorCount = count;
        BGP_LOG(kBgpLogResult, "MSGOut: %d\n", result);
        return result;
    };
    if (!pSrcColorList || !pDstColorList || !pnDstColorCount) {
        BGP_WRONG_PARAM();
        return finish(kBgpWrongParam);
    }
    const int32_t n = std::min(nSrcColorCount, 16);
    if (n <= 0 || nDstColorMax <= 0) return finish(kBgpOk);
    bool used[17] = {};
    while (count < nDstColorMax && count < n) {
        // Starting at -1 lets a ratio of 0 be picked but not a negative one; ties go to the
        // earlier entry. Ratios 20, 50, 50, -1 give entries 2, 3, 1, and then the search finds
        // nothing and stops.
        int32_t pick = 0, best = -1;
        for (int32_t i = 1; i <= n; ++i)
            if (!used[i] && pSrcColorList[i].lRegionSizeRatio > best) best = pSrcColorList[i].lRegionSizeRatio, pick = i;
        if (!pick) break;
        BGPColorEntry& d = pDstColorList[count];
        d = pSrcColorList[pick];
        // RGB is worked out again from LCC, replacing the copied values, and clamped to the byte
        // range.
        int32_t rgb[3];
        bgpLCCToRGB(d.LCC, rgb);
        for (int c = 0; c < 3; ++c) d.RGB[c] = std::clamp(rgb[c], 0, 255);
        used[pick] = true;
        ++count;
    }
    return finish(kBgpOk);
}

int32_t bgpMarkROIColor(int32_t lColorCount, const uint8_t* pLabel, int32_t lLabelWidth, int32_t lLabelHeight,
                        int32_t lLabelBytesPerLine, int32_t lLabelResolution, uint8_t* pROI, int32_t lROIWidth,
                        int32_t lROIHeight, int32_t lROIBytesPerLine, int32_t lROIResolution) {
    BGP_LOG(kBgpLogDeep, "In\n");
    auto finish = [&](int32_t result) {
        BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", result);
        return result;
    };
    // With no colours the mask is left as it is, and the other arguments are not checked.
    if (lColorCount <= 0) return finish(kBgpOk);
    if (!pLabel || !pROI || lLabelWidth < 1 || lLabelHeight < 1 || lLabelBytesPerLine < lLabelWidth ||
        lLabelResolution < 1 || lROIWidth < 1 || lROIHeight < 1 || lROIBytesPerLine < lROIWidth ||
        lROIResolution < 1) {
        BGP_WRONG_PARAM();
        return finish(kBgpWrongParam);
    }
    // Holds both position tables with 8 spare words before and after each. A 100 by 50 mask takes
    // 182 words: columns at 8 to 107, rows at 124 to 173. The sum is made in 64 bits because the
    // allocator takes a 32-bit size; anything larger is reported as out of memory.
    const uint64_t bytes = (uint64_t(lROIWidth) + lROIHeight + 32) * 4;
    auto* work = bytes <= UINT32_MAX
                     ? static_cast<int32_t*>(AllocateMemoryInternal(nullptr, uint32_t(bytes), kAllocZero))
                     : nullptr;
    if (!work) {
        BGP_NO_MEMORY(bytes);
        return finish(kBgpNoMemory);
    }
    int32_t* cols = work + 8;
    int32_t* rows = cols + lROIWidth + 16;
    // cols[i] becomes the label column for mask column i, and rows the same for lines, which
    // bridges the two resolutions.
    int32_t result = bgpGetPosition(cols, lROIResolution, lLabelResolution, lROIWidth, lLabelWidth, 8, 12);
    if (result > 0) result = bgpGetPosition(rows, lROIResolution, lLabelResolution, lROIHeight, lLabelHeight, 8, 12);
    /* Each label line is first spread to the mask's width, once for the run
     * of mask lines that reads it, so that those lines take it many pixels
     * at once. */
    const int32_t threads = std::max(omp_get_max_threads(), 1);
    const uint64_t spread = uint64_t(threads) * uint64_t(lROIWidth);
    auto* lines = result > 0 && spread <= UINT32_MAX
                      ? static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(spread), 0))
                      : nullptr;
    if (result > 0 && !lines) {
        FreeMemoryInternal(work);
        BGP_NO_MEMORY(spread);
        return finish(kBgpNoMemory);
    }
    if (result > 0) {
#pragma omp parallel num_threads(threads)
        {
            // Each thread has its own stretch of lROIWidth bytes, so spreading needs no lock.
            uint8_t* __restrict e = lines + int64_t(omp_get_thread_num()) * lROIWidth;
            // No row is -1, so each thread spreads a line before its first use of the buffer. The
            // static schedule hands out neighbouring mask lines together, which lets them reuse
            // it.
            int32_t spreadRow = -1;
#pragma omp for schedule(static)
            for (int32_t j = 0; j < lROIHeight; ++j) {
                if (rows[j] != spreadRow) {
                    spreadRow = rows[j];
                    const uint8_t* l = pLabel + int64_t(spreadRow) * lLabelBytesPerLine;
                    for (int32_t i = 0; i < lROIWidth; ++i) e[i] = l[cols[i]];
                }
                MarkLine(pROI + int64_t(j) * lROIBytesPerLine, e, lROIWidth);
            }
        }
    }
    FreeMemoryInternal(lines);
    FreeMemoryInternal(work);
    return finish(result);
}

}  // namespace imva
