/* A page brought to the working and detection resolutions of the background
 * module: the working image (nearest pixel or 3 x 3 mean, which smooths
 * hatch and screen patterns away) and the six colour planes R, G, B, L, C1,
 * C2 with the page's mask on the same grid. */
#include <algorithm>
#include <cstring>
#include <omp.h>

#include "BGP.h"
#include "BGPLog.h"
#include "filter/Filter.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "BGPInfoSettings.c";
constexpr int32_t kGuard = 8;

/* For each of n destination positions at resolution rd, the source position
 * under it (12 fraction bits, rounded) of a source of m positions at rs;
 * every entry is kept inside the source, so a destination that reaches
 * further than the source repeats its last position. tab addresses entry 0
 * and owns kGuard guard entries on each side. */
void Positions(int32_t* tab, int32_t n, int32_t rd, int32_t rs, int32_t m) {
    const int64_t step = int64_t(rs) * 4096 / rd;
    int64_t acc = 2048;
    for (int32_t i = 0; i < n; ++i, acc += step) tab[i] = int32_t(std::min<int64_t>(acc >> 12, m - 1));
    for (int32_t k = 1; k <= kGuard; ++k) tab[-k] = tab[0], tab[n - 1 + k] = tab[n - 1];
}

int32_t* Tables(uint64_t words) {
    return words * 4 <= UINT32_MAX ? static_cast<int32_t*>(bgpAllocateMemoryInternal(nullptr, uint32_t(words * 4)))
                                   : nullptr;
}

int32_t Out(int32_t result) {
    BGP_LOG(kBgpLogResult, "MSGOut: %d\n", result);
    return result;
}

int32_t Wrong() {
    BGP_WRONG_PARAM();
    return Out(kBgpWrongParam);
}

}  // namespace

int32_t bgpScaleRGB(const uint8_t* pSrc, uint8_t* pDst, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                    int32_t lChannelSeq, int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcBytesPerLine,
                    int32_t lSrcXResolution, int32_t lSrcYResolution, int32_t lDstSamplesPerPixel,
                    int32_t lDstChannelSeq, int32_t lDstWidth, int32_t lDstHeight, int32_t lDstBytesPerLine,
                    int32_t lDstResolution, int32_t lNearest) {
    BGP_LOG(kBgpLogResult, "In\n");
    if (!pSrc || !pDst) return Wrong();
    if (lBitsPerSample != 8 || (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) ||
        lChannelSeq < 0 || lChannelSeq > 5 || (lDstSamplesPerPixel != 1 && lDstSamplesPerPixel != 3) ||
        lDstChannelSeq < 0 || lDstChannelSeq > 1)
        return Wrong();
    if (lSrcWidth < 1 || lSrcHeight < 1 || lSrcBytesPerLine < 1) return Wrong();
    if (lDstWidth < 1 || lDstHeight < 1 || lDstBytesPerLine < 1 || lDstResolution < 50) return Wrong();
    /* Beyond the checks of the format: the rows must hold their pixels, a
     * colour source needs a colour destination, and the resolutions divide. */
    const int32_t c = lSamplesPerPixel == 1 ? 1 : 3;
    if (int64_t(lSrcBytesPerLine) < int64_t(lSrcWidth) * lSamplesPerPixel ||
        int64_t(lDstBytesPerLine) < int64_t(lDstWidth) * c || (c == 3 && lDstSamplesPerPixel != 3) ||
        lSrcXResolution < 1 || lSrcYResolution < 1)
        return Wrong();
    int32_t seq[4] = {0, 0, 0, 0}, dseq[4] = {0, 0, 0, 0};
    int32_t result = bgpGetRGBChannelSequence(lSamplesPerPixel, lChannelSeq, seq);
    if (result <= 0) return Out(result);
    result = bgpGetRGBChannelSequence(lDstSamplesPerPixel, lDstChannelSeq, dseq);
    if (result <= 0) return Out(result);
    const int32_t k = std::clamp((lSrcXResolution / lDstResolution) / 2, 1, 8);
    const int32_t spp = lSamplesPerPixel;
    /* The mean of the 3 x 3 samples k apart. Where the destination's columns
     * lie close together (at most 1.5 source columns apart on average) each
     * row's three source lines are first summed column by column, once per
     * thread, so that neighbouring pixels share the sums; further apart the
     * sums would cost more than they save. */
    const int64_t rowBytes = int64_t(lSrcWidth) * spp;
    const bool columnSums = !lNearest && int64_t(lDstWidth) * 3 >= int64_t(lSrcWidth) * 2;
    const int32_t threads = columnSums ? std::max(omp_get_max_threads(), 1) : 0;
    const uint64_t sumWords = (uint64_t(threads) * uint64_t(rowBytes + 1) + 1) / 2;
    const uint64_t words = uint64_t(lDstWidth) + lDstHeight + 4 * kGuard + sumWords;
    int32_t* work = Tables(words);
    if (!work) {
        BGP_NO_MEMORY(words * 4);
        return Out(kBgpNoMemory);
    }
    int32_t* cols = work + kGuard;
    int32_t* rows = cols + lDstWidth + 2 * kGuard;
    uint16_t* sums = reinterpret_cast<uint16_t*>(rows + lDstHeight + kGuard);
    Positions(cols, lDstWidth, lDstResolution, lSrcXResolution, lSrcWidth);
    Positions(rows, lDstHeight, lDstResolution, lSrcYResolution, lSrcHeight);
#pragma omp parallel for schedule(static) num_threads(threads ? threads : omp_get_max_threads())
    for (int32_t j = 0; j < lDstHeight; ++j) {
        const int32_t Y = rows[j];
        uint8_t* d = pDst + int64_t(j) * lDstBytesPerLine;
        const uint8_t* lines[3] = {pSrc + int64_t(std::max(Y - k, 0)) * lSrcBytesPerLine,
                                   pSrc + int64_t(Y) * lSrcBytesPerLine,
                                   pSrc + int64_t(std::min(Y + k, lSrcHeight - 1)) * lSrcBytesPerLine};
        if (columnSums) {
            uint16_t* v = sums + int64_t(omp_get_thread_num()) * (rowBytes + 1);
            for (int64_t x = 0; x < rowBytes; ++x) v[x] = uint16_t(lines[0][x] + lines[1][x] + lines[2][x]);
            for (int32_t i = 0; i < lDstWidth; ++i) {
                const int32_t X = cols[i];
                const int64_t x0 = int64_t(std::max(X - k, 0)) * spp, x1 = int64_t(X) * spp,
                              x2 = int64_t(std::min(X + k, lSrcWidth - 1)) * spp;
                if (c == 1) {
                    d[i] = uint8_t((v[x0] + v[x1] + v[x2]) / 9);
                    continue;
                }
                for (int ch = 0; ch < 3; ++ch) {
                    const int64_t s = seq[ch];
                    d[int64_t(i) * 3 + dseq[ch]] = uint8_t((v[x0 + s] + v[x1 + s] + v[x2 + s]) / 9);
                }
            }
            continue;
        }
        for (int32_t i = 0; i < lDstWidth; ++i) {
            const int32_t X = cols[i];
            if (lNearest) {
                const uint8_t* p = lines[1] + int64_t(X) * spp;
                if (c == 1)
                    d[i] = p[0];
                else
                    for (int ch = 0; ch < 3; ++ch) d[int64_t(i) * 3 + dseq[ch]] = p[seq[ch]];
                continue;
            }
            const int64_t xs[3] = {int64_t(std::max(X - k, 0)) * spp, int64_t(X) * spp,
                                   int64_t(std::min(X + k, lSrcWidth - 1)) * spp};
            for (int ch = 0; ch < c; ++ch) {
                int32_t sum = 0;
                for (const uint8_t* l : lines)
                    for (int64_t x : xs) sum += l[x + seq[ch]];
                if (c == 1)
                    d[i] = uint8_t(sum / 9);
                else
                    d[int64_t(i) * 3 + dseq[ch]] = uint8_t(sum / 9);
            }
        }
    }
    FreeMemoryInternal(work);
    return Out(kBgpOk);
}

std::vector<int32_t> bgpPlanePositions(int32_t n, int32_t rd, int32_t rs, int32_t m) {
    if (n < 1 || rd < 1 || m < 1) return {};
    std::vector<int32_t> tab(size_t(n) + 2 * kGuard);
    Positions(tab.data() + kGuard, n, rd, rs, m);
    return std::vector<int32_t>(tab.begin() + kGuard, tab.begin() + kGuard + n);
}

int32_t bgpScaleToRGBLCC(const uint8_t* pSrc, const uint8_t* pMask, uint8_t* const* ppRGB, uint8_t* const* ppLCC,
                         uint8_t* pDstMask, int32_t* plMarkedCount, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                         int32_t lChannelSeq, int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcBytesPerLine,
                         int32_t lSrcXResolution, int32_t lSrcYResolution, int32_t lMaskWidth, int32_t lMaskHeight,
                         int32_t lMaskBytesPerLine, int32_t lMaskResolution, int32_t lPlaneWidth,
                         int32_t lPlaneHeight, int32_t lPlaneBytesPerLine, int32_t lDstMaskBytesPerLine,
                         int32_t lPlaneResolution, int32_t lTakeNeighbour, int32_t lSearchRadius,
                         int32_t lFilterType, int32_t lRadius, int32_t lAmount) {
    BGP_LOG(kBgpLogResult, "In\n");
    if (plMarkedCount) *plMarkedCount = 0;
    if (!pSrc || !pMask || !ppRGB || !ppLCC || !pDstMask || !plMarkedCount) return Wrong();
    for (int c = 0; c < 3; ++c)
        if (!ppRGB[c] || !ppLCC[c]) return Wrong();
    if (lBitsPerSample != 8 || (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) ||
        lChannelSeq < 0 || lChannelSeq > 5)
        return Wrong();
    if (lSrcHeight < 1 || lSrcBytesPerLine < 1 || lSrcWidth < 1) return Wrong();
    if (lMaskWidth < 1 || lMaskHeight < 1 || lMaskBytesPerLine < 1 || lMaskResolution < 50) return Wrong();
    if (lPlaneWidth < 1 || lPlaneHeight < 1 || lPlaneBytesPerLine < 1 || lDstMaskBytesPerLine < 1 ||
        lPlaneResolution < 50)
        return Wrong();
    if (int64_t(lSrcBytesPerLine) < int64_t(lSrcWidth) * lSamplesPerPixel || lMaskBytesPerLine < lMaskWidth ||
        lPlaneBytesPerLine < lPlaneWidth || lDstMaskBytesPerLine < lPlaneWidth || lSrcXResolution < 1 ||
        lSrcYResolution < 1 || lSearchRadius > kGuard)
        return Wrong();
    int32_t seq[4] = {0, 0, 0, 0};
    int32_t result = bgpGetRGBChannelSequence(lSamplesPerPixel, lChannelSeq, seq);
    if (result <= 0) return Out(result);
    const uint64_t words = (uint64_t(lPlaneWidth) + lPlaneHeight + 32) * 2;
    int32_t* work = Tables(words);
    if (!work) {
        BGP_NO_MEMORY(words * 4);
        return Out(kBgpNoMemory);
    }
    const int32_t span = lPlaneWidth + 2 * kGuard, vspan = lPlaneHeight + 2 * kGuard;
    int32_t* srcCols = work + kGuard;
    int32_t* maskCols = srcCols + span;
    int32_t* srcRows = maskCols + span;
    int32_t* maskRows = srcRows + vspan;
    Positions(srcCols, lPlaneWidth, lPlaneResolution, lSrcXResolution, lSrcWidth);
    Positions(maskCols, lPlaneWidth, lPlaneResolution, lMaskResolution, lMaskWidth);
    Positions(srcRows, lPlaneHeight, lPlaneResolution, lSrcYResolution, lSrcHeight);
    Positions(maskRows, lPlaneHeight, lPlaneResolution, lMaskResolution, lMaskHeight);
    const bool gray = lSamplesPerPixel == 1;
    const int32_t spp = lSamplesPerPixel;
    const int32_t radius = lTakeNeighbour ? std::max(lSearchRadius, 0) : 0;
    int64_t marked = 0;
    /* The colour detection's planes are a few hundred pixels a side: on one
     * thread, where a team costs more than their pixels. */
    const bool team = int64_t(lPlaneWidth) * lPlaneHeight > (int64_t(1) << 18);
#pragma omp parallel for schedule(static) reduction(+ : marked) if (team)
    for (int32_t j = 0; j < lPlaneHeight; ++j) {
        const int64_t o = int64_t(j) * lPlaneBytesPerLine;
        const int32_t w = srcRows[j], q = maskRows[j];
        auto put = [&](int32_t i, int32_t u, int32_t row) {
            const uint8_t* p = pSrc + int64_t(row) * lSrcBytesPerLine + int64_t(u) * spp;
            if (gray) {
                ppRGB[0][o + i] = ppLCC[0][o + i] = p[0];
                return;
            }
            const int32_t rgb[3] = {p[seq[0]], p[seq[1]], p[seq[2]]};
            int32_t lcc[3];
            bgpRGBToLCC(rgb, lcc);
            for (int c = 0; c < 3; ++c) ppRGB[c][o + i] = uint8_t(rgb[c]), ppLCC[c][o + i] = uint8_t(lcc[c]);
        };
        auto maskAt = [&](int32_t col, int32_t row) { return pMask[int64_t(row) * lMaskBytesPerLine + col]; };
        for (int32_t i = 0; i < lPlaneWidth; ++i) {
            const int32_t u = srcCols[i], p = maskCols[i];
            put(i, u, w);
            const uint8_t m = maskAt(p, q);
            pDstMask[int64_t(j) * lDstMaskBytesPerLine + i] = m;
            if (m == 255) {
                ++marked;
                continue;
            }
            for (int32_t r = 1; r <= radius; ++r) {
                if (maskAt(maskCols[i - r], q) == 255) {
                    put(i, srcCols[i - r], w);
                    break;
                }
                if (maskAt(maskCols[i + r], q) == 255) {
                    put(i, srcCols[i + r], w);
                    break;
                }
                if (maskAt(p, maskRows[j - r]) == 255) {
                    put(i, u, srcRows[j - r]);
                    break;
                }
                if (maskAt(p, maskRows[j + r]) == 255) {
                    put(i, u, srcRows[j + r]);
                    break;
                }
            }
        }
    }
    *plMarkedCount = int32_t(std::min<int64_t>(marked, INT32_MAX));
    FreeMemoryInternal(work);
    if (lAmount > 0) {
        for (int c = 0; c < (gray ? 1 : 3) && result > 0; ++c) {
            result = ImvaFBlur_8u_C1(ppRGB[c], ppRGB[c], 0, 8, 1, lPlaneWidth, lPlaneHeight, lPlaneBytesPerLine,
                                     lPlaneBytesPerLine, lFilterType, lRadius, lAmount);
            if (result > 0)
                result = ImvaFBlur_8u_C1(ppLCC[c], ppLCC[c], 0, 8, 1, lPlaneWidth, lPlaneHeight, lPlaneBytesPerLine,
                                         lPlaneBytesPerLine, lFilterType, lRadius, lAmount);
        }
        if (result <= 0) return Out(result);
    }
    if (gray) {
#pragma omp parallel for schedule(static) if (team)
        for (int32_t j = 0; j < lPlaneHeight; ++j) {
            const int64_t o = int64_t(j) * lPlaneBytesPerLine;
            std::memcpy(ppRGB[1] + o, ppRGB[0] + o, size_t(lPlaneWidth));
            std::memcpy(ppRGB[2] + o, ppRGB[0] + o, size_t(lPlaneWidth));
            std::memset(ppLCC[1] + o, 128, size_t(lPlaneWidth));
            std::memset(ppLCC[2] + o, 128, size_t(lPlaneWidth));
        }
    }
    return Out(result);
}

}  // namespace imva
