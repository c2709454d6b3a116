/* The pattern test: four bars of patch-code proportions in a run list. */
#include <cstdlib>

#include "core/ImvaDebug.h"
#include "PCR.h"

namespace imva {
namespace {

constexpr uint32_t kL1 = 0x80000001;
constexpr uint32_t kL5 = 0x80000005;
constexpr const char* kSrc = "PCRCheckPatchCode.c";

/* A bar with its gap: the lesser near one unit, the greater near two. */
bool Element(int32_t bar, int32_t gap, int32_t unit, int32_t tolerance, uint32_t* wide) {
    // The wide flag comes from which of the two is larger, while the tolerance test only asks
    // whether the pair fits one and two units. It is written on success alone.
    const int32_t small = bar < gap ? bar : gap;
    const int32_t large = bar < gap ? gap : bar;
    if (std::abs(small - unit) > tolerance || std::abs(large - 2 * unit) > tolerance) return false;
    *wide = bar > gap ? 1 : 0;
    return true;
}

}  // namespace

int32_t pcrCheckPatchCode(uint32_t* pPattern, const int32_t* pRuns, int32_t lEntries, int32_t lTargetResolution,
                          int32_t lShortest, int32_t lWidestNarrow, int32_t lPeriodTolerance, int32_t lWidthTolerance) {
    IMVA_LOG(kL5, kSrc, "In\n");
    if (!pRuns || lEntries < 1 || lTargetResolution < 1) {
        IMVA_LOG(kL1, kSrc, "Too few data.\n");
        if (pPattern) *pPattern = 0;
        return 2;
    }
    if (!pPattern) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters!!\n");
        return -10;
    }
    // The list alternates in sign: dark runs are positive, light ones negative, and the cleared
    // tail is zero. From i the loop reads a light margin, four bars with three gaps, and a closing
    // margin at i + 8.
    const int32_t* r = pRuns;
    uint32_t pattern = 0;
    for (int32_t i = 0; i < lEntries - 9; ++i) {
        if (r[i + 1] == 0) break;
        const int32_t b = r[i + 1], s = -r[i + 2];
        const int32_t small = b < s ? b : s, large = b < s ? s : b;
        if (r[i] > -lShortest || small < lShortest || small > lWidestNarrow || large < 20 ||
            std::abs(large - 2 * small) > lWidthTolerance)
            continue;
        const int32_t p0 = b + s;
        // A bar and its gap make three units, so the first pair sets the scale for the rest: bar
        // 25 and gap 12 give 37 and a unit of 13.
        const int32_t unit = (p0 + 2) / 3;
        uint32_t bits[4] = {b > s ? 1u : 0u, 0, 0, 0};
        if (!Element(r[i + 3], -r[i + 4], unit, lWidthTolerance, &bits[1]) ||
            !Element(r[i + 5], -r[i + 6], unit, lWidthTolerance, &bits[2]))
            continue;
        const int32_t p1 = r[i + 3] - r[i + 4], p2 = r[i + 5] - r[i + 6];
        const int32_t a = (p0 + p1 + p2 + 1) / 3;
        if (std::abs(p0 - a) > lPeriodTolerance || std::abs(p1 - a) > lPeriodTolerance ||
            std::abs(p2 - a) > lPeriodTolerance || r[i + 8] > -lShortest)
            continue;
        // The last bar has no gap to compare with, so the nearer width decides. With unit 13, a
        // bar of 25 lies 1 from wide and 12 from narrow; both pass a tolerance of 12, and wide
        // wins. A tie also counts as wide.
        const int32_t d = r[i + 7];
        const int32_t dW = std::abs(d - 2 * unit), dN = std::abs(d - unit);
        if (dW <= lWidthTolerance && dW <= dN)
            bits[3] = 1;
        else if (dN <= lWidthTolerance && dN < dW)
            bits[3] = 0;
        else
            continue;
        pattern = bits[0] << 3 | bits[1] << 2 | bits[2] << 1 | bits[3];
        break;
    }
    *pPattern = pattern;
    IMVA_LOG(kL5, kSrc, "Patch Code Type: %d\n", int(pattern));
    // The result is 1 even when no bars matched; the caller must look at the pattern, which is
    // then 0.
    return 1;
}

}  // namespace imva
