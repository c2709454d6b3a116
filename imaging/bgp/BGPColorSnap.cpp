/* The finishing steps of background processing: background pixels close to a
 * detected colour take that colour's snap value (the foreground is copied
 * from the source), or the whole background is replaced by one colour. */
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "BGP.h"
#include "BGPLog.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "BGPColorSnap.c";

int32_t Out(int32_t result) {
    BGP_LOG(kBgpLogResult, "MSGOut: %d\n", result);
    return result;
}

int32_t Wrong() {
    BGP_WRONG_PARAM();
    return Out(kBgpWrongParam);
}

// Distance of v from 128 in percent of 128. 160 gives 125 - 100 = 25 and 96 gives 100 - 75 = 25.
// Truncation makes the two sides differ slightly: 127 gives 1, 129 gives 0.
int32_t Deviation(int32_t v) { return 100 * v >= 12800 ? ((100 * v) >> 7) - 100 : 100 - 100 * v / 128; }

}  // namespace

// Paints the whole page in the fill colour first, then copies back the pixels whose mask value is
// 0. The source is read after the destination has been painted, so the two buffers must not
// overlap.
int32_t bgpRemoveAllRegion(const int32_t* pFillColor, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                           int32_t lChannelSeq, const uint8_t* pSrc, uint8_t* pDst, int32_t lWidth, int32_t lHeight,
                           int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine, int32_t lXResolution,
                           int32_t lYResolution, const uint8_t* pMask, int32_t lMaskWidth, int32_t lMaskHeight,
                           int32_t lMaskBytesPerLine, int32_t lMaskResolution) {
    BGP_LOG(kBgpLogResult, "In\n");
    if (lBitsPerSample != 8 || (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) ||
        lChannelSeq < 0 || lChannelSeq > 5 || !pFillColor)
        return Wrong();
    const int64_t row = int64_t(lSamplesPerPixel) * lWidth;
    if (!pSrc || !pDst || lWidth < 1 || lHeight < 1 || lSrcBytesPerLine < row || lDstBytesPerLine < row ||
        lXResolution < 1 || lYResolution < 1)
        return Wrong();
    if (!pMask || lMaskWidth < 1 || lMaskHeight < 1 || lMaskBytesPerLine < lMaskWidth || lMaskResolution < 1)
        return Wrong();
    // seq[c] is the byte offset of colour c within a pixel; pFillColor is indexed by c and so does
    // not depend on the page's channel order.
    int32_t seq[4] = {0, 0, 0, 0};
    int32_t result = bgpGetRGBChannelSequence(lSamplesPerPixel, lChannelSeq, seq);
    if (result <= 0) return Out(result);
    const uint64_t bytes = 8 * (uint64_t(lWidth) + lHeight + 32);
    auto* work = bytes <= UINT32_MAX
                     ? static_cast<int32_t*>(AllocateMemoryInternal(nullptr, uint32_t(bytes), kAllocZero))
                     : nullptr;
    if (!work) {
        BGP_NO_MEMORY(bytes);
        return Out(kBgpNoMemory);
    }
    // Leaves 8 spare words before the column table and 16 between the two tables.
    int32_t* cols = work + 8;
    int32_t* rows = cols + lWidth + 16;
    // The page may have different resolutions across and down, while the mask has one for both.
    result = bgpGetPosition(cols, lXResolution, lMaskResolution, lWidth, lMaskWidth, 8, 12);
    if (result > 0) result = bgpGetPosition(rows, lYResolution, lMaskResolution, lHeight, lMaskHeight, 8, 12);
    if (result <= 0) {
        FreeMemoryInternal(work);
        return Out(result);
    }
    const int32_t spp = lSamplesPerPixel;
    uint8_t* first = pDst;
    for (int32_t x = 0; x < lWidth; ++x) {
        uint8_t* p = first + int64_t(x) * spp;
        if (spp == 1)
            p[0] = uint8_t(pFillColor[0]);
        else
            for (int c = 0; c < 3; ++c) p[seq[c]] = uint8_t(pFillColor[c]);
    }
#pragma omp parallel for schedule(static)
    for (int32_t y = 1; y < lHeight; ++y) std::memcpy(pDst + int64_t(y) * lDstBytesPerLine, first, size_t(row));
    /* Dumps take gray and 3-byte colour pages; a 4-byte page names no kind. */
    const int kind = spp == 1 ? kImgGray : spp == 3 ? kImgColor : 0;
    MDBG_IMG(6, pDst, lWidth, lHeight, lDstBytesPerLine, kind, uint32_t(lXResolution), uint32_t(lYResolution),
             "ImvaBGP_E_ResetImage.tif");
#pragma omp parallel for schedule(static)
    for (int32_t y = 0; y < lHeight; ++y) {
        const uint8_t* m = pMask + int64_t(rows[y]) * lMaskBytesPerLine;
        const uint8_t* s = pSrc + int64_t(y) * lSrcBytesPerLine;
        uint8_t* d = pDst + int64_t(y) * lDstBytesPerLine;
        for (int32_t x = 0; x < lWidth; ++x) {
            // A mask value other than 0 is background and keeps the fill colour.
            if (m[cols[x]] != 0) continue;
            const int64_t o = int64_t(x) * spp;
            if (spp == 1)
                d[o] = s[o];
            else
                for (int c = 0; c < 3; ++c) d[o + seq[c]] = s[o + seq[c]];
        }
    }
    MDBG_IMG(6, pDst, lWidth, lHeight, lDstBytesPerLine, kind, uint32_t(lXResolution), uint32_t(lYResolution),
             "ImvaBGP_E_RestoreImage.tif");
    FreeMemoryInternal(work);
    return Out(kBgpOk);
}

// Looks up each page pixel in the working image, the mask and the region mask, which may all
// differ from it in resolution. Foreground is copied from pSrc, and background that fits a colour
// takes that entry's RGB. Background that fits none is not written and keeps what pDst held on
// entry. The list is used from element 1 to lColorCount; with no colours pDst is not touched.
int32_t bgpColorSnap(int32_t lColorCount, const BGPColorEntry* pColorList, int32_t lBitsPerSample,
                     int32_t lSamplesPerPixel, int32_t lChannelSeq, const uint8_t* pSrc, uint8_t* pDst,
                     int32_t lWidth, int32_t lHeight, int32_t lSrcBytesPerLine, int32_t lDstBytesPerLine,
                     int32_t lXResolution, int32_t lYResolution, const uint8_t* pWork, int32_t lWorkSamplesPerPixel,
                     int32_t lWorkChannelSeq, int32_t lWorkWidth, int32_t lWorkHeight, int32_t lWorkBytesPerLine,
                     int32_t lWorkResolution, const uint8_t* pMask, int32_t lMaskWidth, int32_t lMaskHeight,
                     int32_t lMaskBytesPerLine, int32_t lMaskResolution, const uint8_t* pRegion,
                     int32_t lRegionWidth, int32_t lRegionHeight, int32_t lRegionBytesPerLine,
                     int32_t lRegionResolution, float fEdgeInch, int32_t lChromaLimit, int32_t lNeutralLimit,
                     int32_t lSnapTolerance, const int32_t* pInnerTolerance, const int32_t* pEdgeTolerance,
                     int32_t lDistanceLimit, int32_t lRatioBase) {
    BGP_LOG(kBgpLogResult, "In\n");
    if (lColorCount <= 0) return Out(kBgpOk);
    if (lBitsPerSample != 8 || (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) ||
        lChannelSeq < 0 || lChannelSeq > 5)
        return Wrong();
    if ((lWorkSamplesPerPixel != 1 && lWorkSamplesPerPixel != 3) || lWorkChannelSeq < 0 || lWorkChannelSeq > 1)
        return Wrong();
    if (!pColorList || !pInnerTolerance || !pEdgeTolerance) return Wrong();
    const int64_t row = int64_t(lSamplesPerPixel) * lWidth;
    if (!pSrc || !pDst || lWidth < 1 || lHeight < 1 || lSrcBytesPerLine < row || lDstBytesPerLine < row ||
        lXResolution < 1 || lYResolution < 1)
        return Wrong();
    if (!pWork || lWorkWidth < 1 || lWorkHeight < 1 ||
        int64_t(lWorkBytesPerLine) < int64_t(lWorkWidth) * lWorkSamplesPerPixel || lWorkResolution < 1)
        return Wrong();
    if (!pRegion || lRegionWidth < 1 || lRegionHeight < 1 || lRegionBytesPerLine < lRegionWidth ||
        lRegionResolution < 1)
        return Wrong();
    if (!pMask || lMaskWidth < 1 || lMaskHeight < 1 || lMaskBytesPerLine < lMaskWidth || lMaskResolution < 1)
        return Wrong();
    const bool colour = lSamplesPerPixel > 1;
    // A colour page needs all three working samples; a gray page reads just the first, so either
    // kind of working image will do.
    if (colour && lWorkSamplesPerPixel != 3) return Wrong();
    int32_t seq[4] = {0, 0, 0, 0};
    int32_t result = bgpGetRGBChannelSequence(lSamplesPerPixel, lChannelSeq, seq);
    if (result <= 0) return Out(result);
    /* Snap flags, one line per thread (a thread handles whole runs of lines
     * that share one working-image line), and the six position tables. */
    const int threads = std::max(omp_get_max_threads(), 1);
    const uint64_t words = 6 * (uint64_t(lWidth) + lHeight + 32);
    const uint64_t bytes = uint64_t(lWidth) * threads + 4 * words;
    auto* block = bytes <= UINT32_MAX
                      ? static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(bytes), kAllocZero))
                      : nullptr;
    if (!block) {
        BGP_NO_MEMORY(bytes);
        return Out(kBgpNoMemory);
    }
    int32_t* tab = reinterpret_cast<int32_t*>(block + uint64_t(lWidth) * threads);
    // The flag bytes before the tables can end at any address, so the start is rounded up to a
    // multiple of 4: 3 threads at width 1001 take 3003 bytes, and from an aligned block the tables
    // start at 3004. The size reserved for the tables leaves room for this shift.
    tab = reinterpret_cast<int32_t*>((reinterpret_cast<uintptr_t>(tab) + 3) & ~uintptr_t(3));
    const int64_t colSpan = int64_t(lWidth) + 16, rowSpan = int64_t(lHeight) + 16;
    int32_t* wc = tab + 8;
    int32_t* mc = wc + colSpan;
    int32_t* rc = mc + colSpan;
    int32_t* wr = rc + colSpan;
    int32_t* mr = wr + rowSpan;
    int32_t* rr = mr + rowSpan;
    const struct {
        int32_t* t;
        int32_t dstRes, srcRes, dstLen, srcLen;
    } tables[6] = {{wc, lXResolution, lWorkResolution, lWidth, lWorkWidth},
                   {mc, lXResolution, lMaskResolution, lWidth, lMaskWidth},
                   {rc, lXResolution, lRegionResolution, lWidth, lRegionWidth},
                   {wr, lYResolution, lWorkResolution, lHeight, lWorkHeight},
                   {mr, lYResolution, lMaskResolution, lHeight, lMaskHeight},
                   {rr, lYResolution, lRegionResolution, lHeight, lRegionHeight}};
    for (const auto& t : tables) {
        result = bgpGetPosition(t.t, t.dstRes, t.srcRes, t.dstLen, t.srcLen, 8, 12);
        if (result <= 0) {
            FreeMemoryInternal(block);
            return Out(result);
        }
    }
    // Width of the page's edge band in pixels, rounded to nearest: 300 per inch and 0.125 inch
    // give 38.
    const int32_t ex = int32_t(float(lXResolution) * fEdgeInch + 0.5f);
    const int32_t ey = int32_t(float(lYResolution) * fEdgeInch + 0.5f);
    // Largest accepted difference between C1/C2 ratios. It shrinks as lSnapTolerance grows: with a
    // base of 10, a tolerance of 5 gives 14 and one of 11 gives 12. It is not allowed below 0.
    const int32_t t = colour ? std::max(0, (17 - lSnapTolerance) / 3 + lRatioBase) : 0;
    const int32_t I[3] = {pInnerTolerance[0], pInnerTolerance[1], pInnerTolerance[2]};
    const int32_t E[3] = {pEdgeTolerance[0], pEdgeTolerance[1], pEdgeTolerance[2]};
    const int32_t Z[3] = {0, 0, 0};
    const int32_t Lc = lChromaLimit, Ln = lNeutralLimit, Lm = (lChromaLimit + lNeutralLimit) / 2;
    /* The region mask holds colour numbers; the entries are found by their
     * number, since earlier steps may have moved them in the list. */
    int32_t position[256] = {};
    for (int32_t j = lColorCount; j >= 1; --j)
        if (pColorList[j].lIndex >= 1 && pColorList[j].lIndex <= 255) position[pColorList[j].lIndex] = j;
    const int32_t spp = lSamplesPerPixel, wspp = lWorkSamplesPerPixel;
    const BGPColorEntry* list = pColorList;

    auto copySrc = [&](const uint8_t* s, uint8_t* d, int32_t x) {
        const int64_t o = int64_t(x) * spp;
        if (!colour)
            d[o] = s[o];
        else
            for (int c = 0; c < 3; ++c) d[o + seq[c]] = s[o + seq[c]];
    };
    auto copyPixel = [&](const uint8_t* from, uint8_t* to, int32_t xf, int32_t xt) {
        const int64_t a = int64_t(xf) * spp, b = int64_t(xt) * spp;
        if (!colour)
            to[b] = from[a];
        else
            for (int c = 0; c < 3; ++c) to[b + seq[c]] = from[a + seq[c]];
    };
    /* What decide() needs of a line, looked up once per line. */
    struct Line {
        const uint8_t *mask, *work, *region;
        bool edge;
    };
    auto lineOf = [&](int32_t y) {
        // A line belongs to the edge band if it is among the first or last ey lines; decide() adds
        // the same test for columns.
        return Line{pMask + int64_t(mr[y]) * lMaskBytesPerLine, pWork + int64_t(wr[y]) * lWorkBytesPerLine,
                    pRegion + int64_t(rr[y]) * lRegionBytesPerLine, y < ey || lHeight - y <= ey};
    };
    auto decide = [&](const Line& line, int32_t x, const uint8_t* s, uint8_t* d, uint8_t* flags) {
        // This test comes before the one on working columns because the mask has its own
        // resolution: pixels that share a working column can still differ in the mask.
        if (line.mask[mc[x]] == 0) {
            copySrc(s, d, x);
            return;
        }
        // Only the first pixel of a run that reads the same working column is decided. The caller
        // carries its result to the rest of the run.
        if (x > 0 && wc[x] == wc[x - 1]) return;
        const bool edge = line.edge || x < ex || lWidth - x <= ex;
        const int32_t* T = edge ? E : I;
        const uint8_t* w = line.work + int64_t(wc[x]) * wspp;
        // Read as signed, numbers from 128 up turn negative and give no hint. That includes 255,
        // the value bgpSetPaddingColor paints over dropped colours, which becomes -1.
        const int8_t h = int8_t(line.region[rc[x]]);
        const int32_t hint = h > 0 ? position[h] : 0;
        if (!colour) {
            const int32_t v = w[0];
            // A hinted entry starts as the choice, and the distance limit is cut to about 0.8, as
            // 52429 / 65536: a limit of 20 becomes 16. Another entry must be nearer than that to
            // take over.
            int32_t best = hint, dmax = hint ? (lDistanceLimit * 52429) >> 16 : lDistanceLimit;
            for (int32_t j = 1; j <= lColorCount; ++j) {
                const int32_t dist = std::abs(v - list[j].LCC[0]);
                if (dist < dmax) best = j, dmax = dist;
            }
            if (!best) return;
            const BGPColorEntry& e = list[best];
            // The nearest entry is not enough: the value must also lie in that entry's range,
            // widened by the tolerance. Otherwise the pixel stays unwritten.
            if (v >= e.LCCRangeL[0] - T[0] && v <= e.LCCRangeH[0] + T[0]) {
                flags[x] = 255;
                d[int64_t(x) * spp] = uint8_t(e.RGB[0]);
            }
            return;
        }
        const int32_t rgb[3] = {w[0], w[1], w[2]};
        int32_t lcc[3];
        bgpRGBToLCC(rgb, lcc);
        const int32_t L = lcc[0], C1 = lcc[1], C2 = lcc[2];
        // The ratio is held in hundredths, so 120 and 150 give 80. A C2 of 0 would divide by zero
        // and gets a value far from ordinary ratios instead.
        const int32_t r = C2 == 0 ? 9999 : 100 * C1 / C2;
        const int32_t d1 = Deviation(C1), d2 = Deviation(C2), dr = std::abs(100 - r);
        int32_t k = 0;
        // Classes the pixel for comparison with lFeatureType: 1 is clearly off 128, 2 is close to
        // it in both channels, 0 lies between. With limits 20 and 4, Lm is 12: C1 = 160, C2 = 128
        // deviate by 25 and 0 with dr = 25, giving 1. Two equal values of 160 have dr = 0 and need
        // the second test to give 1. 130 and 129 give 2.
        if (((d1 >= Lm || d2 >= Lm) && dr >= Lm) || (d1 >= Lc && d2 >= Lc)) k = 1;
        else if (d1 <= Ln && d2 <= Ln && dr <= Ln) k = 2;
        const bool hinted = hint > 0;
        int32_t best = hint;
        // dmax and rmax are the distance and ratio difference to beat. A hint lowers both to about
        // 0.8, which makes it harder for other entries to replace it.
        int32_t dmax = lDistanceLimit + E[1] + E[2], rmax = t + 4;
        if (hinted) dmax = (dmax * 52429) >> 16, rmax = (rmax * 52429) >> 16;
        // S is the slack for the final range test. It changes along with best, because a weaker
        // kind of match is allowed less.
        const int32_t* S = T;
        // Set once an entry of the pixel's own class 1 or 2 has matched. From then on only further
        // entries of that class can replace it.
        bool locked = false;
        for (int32_t j = 1; j <= lColorCount; ++j) {
            const BGPColorEntry& e = list[j];
            const int32_t dist = std::abs(L - e.LCC[0]) + std::abs(C1 - e.LCC[1]) + std::abs(C2 - e.LCC[2]);
            const int32_t rd = std::abs(r - e.lC1C2Ratio);
            const int32_t f = e.lFeatureType;
            if (f == 1 && k == 1) {
                // Adding I[1] lets an entry of the right class win from slightly farther away:
                // with dmax = 10 and I[1] = 5, a distance of 13 is accepted. Taking the minimum
                // keeps dmax at 10, so the allowance does not build up from one entry to the next.
                if (rd <= t && C1 >= e.LCCRangeL[1] && C1 <= e.LCCRangeH[1] && C2 >= e.LCCRangeL[2] &&
                    C2 <= e.LCCRangeH[2] && dist < dmax + I[1])
                    best = j, dmax = std::min(dmax, dist), rmax = std::min(rmax, rd), S = T, locked = true;
            } else if (f == 2 && k == 2) {
                // A near-neutral pixel is also held to the entry's L range, and gets the edge
                // tolerance as slack wherever it lies on the page.
                if (dist < dmax + T[0] && L >= e.LCCRangeL[0] - T[0] && L <= e.LCCRangeH[0] + T[0])
                    best = j, dmax = std::min(dmax, dist), rmax = std::min(rmax, rd), S = E, locked = true;
            } else if (locked) {
                continue;
            } else if (k == 0 && f == 0 && rd <= t && dist < dmax) {
                // Here dist is already below dmax, so no minimum is needed.
                best = j, dmax = dist, rmax = std::min(rmax, rd), S = T;
            } else if (dist < dmax + I[0] && (k == 0 || !hinted || f == 0)) {
                // Looser matches. For a pixel of class 1 or 2 that has a hint, only entries of
                // type 0 are considered.
                if (rd <= Ln && k + f == 2)
                    best = j, dmax = std::min(dmax, dist), rmax = std::min(rmax, rd), S = Z;
                else if ((k == f || k == 1) && rd <= rmax)
                    best = j, dmax = std::min(dmax, dist), rmax = rd, S = k == f ? T : Z;
            }
        }
        if (!best) return;
        const BGPColorEntry& e = list[best];
        // The winner, hinted or not, must pass on all three channels and on the ratio. rmax may
        // start above t, so an entry can win the search and still be refused here.
        if (L >= e.LCCRangeL[0] - S[0] && L <= e.LCCRangeH[0] + S[0] && C1 >= e.LCCRangeL[1] - S[1] &&
            C1 <= e.LCCRangeH[1] + S[1] && C2 >= e.LCCRangeL[2] - S[2] && C2 <= e.LCCRangeH[2] + S[2] &&
            std::abs(r - e.lC1C2Ratio) <= t) {
            flags[x] = 255;
            const int64_t o = int64_t(x) * spp;
            for (int c = 0; c < 3; ++c) d[o + seq[c]] = uint8_t(e.RGB[c]);
        }
    };
    /* Lines that share a working-image line form a group: the first line is
     * decided, the others repeat it. Groups are independent of each other. */
    const int64_t H = lHeight;
#pragma omp parallel for schedule(dynamic, 4)
    for (int64_t y0 = 0; y0 < H; ++y0) {
        if (y0 > 0 && wr[y0] == wr[y0 - 1]) continue;
        uint8_t* flags = block + int64_t(lWidth) * omp_get_thread_num();
        for (int64_t y = y0; y < H && (y == y0 || wr[y] == wr[y0]); ++y) {
            const uint8_t* s = pSrc + y * lSrcBytesPerLine;
            uint8_t* d = pDst + y * lDstBytesPerLine;
            // Looked up for each line, as the mask row can change within a group.
            const uint8_t* mline = pMask + int64_t(mr[y]) * lMaskBytesPerLine;
            if (y == y0) {
                // The thread's flags still hold its previous group.
                std::memset(flags, 0, size_t(lWidth));
                const Line line = lineOf(int32_t(y));
                for (int32_t x = 0; x < lWidth; ++x) decide(line, x, s, d, flags);
                // Must run from left to right: each pixel copies its left neighbour and passes the
                // flag on, so one decided pixel fills its whole run. The flags it leaves also
                // serve the other lines of the group.
                for (int32_t x = 1; x < lWidth; ++x) {
                    if (mline[mc[x]] == 0)
                        copySrc(s, d, x);
                    else if (wc[x] == wc[x - 1] && flags[x - 1] == 255)
                        flags[x] = 255, copyPixel(d, d, x - 1, x);
                }
            } else {
                // The line above belongs to the same group and was finished by this same thread,
                // so the lines of a group have to be handled in order.
                const uint8_t* above = d - lDstBytesPerLine;
                for (int32_t x = 0; x < lWidth; ++x) {
                    if (mline[mc[x]] == 0)
                        copySrc(s, d, x);
                    else if (flags[x] == 255)
                        copyPixel(above, d, x, x);
                }
            }
        }
    }
    MDBG_IMG(6, pDst, lWidth, lHeight, lDstBytesPerLine, colour ? (spp == 3 ? kImgColor : 0) : kImgGray,
             uint32_t(lXResolution), uint32_t(lYResolution), "ImvaBGP_E_SnapImage.tif");
    FreeMemoryInternal(block);
    return Out(result);
}

}  // namespace imva
