/* The first version of the crop-deskew engine's two-input reduction, kept as
 * the tuned one's reference: column positions worked out for every pixel of
 * every row, as first written. */
#include "ResizeTwoInputsReference.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CDC/CDCCommon.h"

namespace imva_reference {
namespace {

using imva::CdcTwoInputs;
using imva::cdcGetRGBChannelSequence;
using imva::kCdcOk;
using imva::kCdcWrongParams;

// Shrinks a page to the output size, averaging neighbouring source pixels into a brightness plane,
// with an optional corrected brightness plane and an optional colour-strength plane. StepRule
// turns the two scales into integer steps, and cdcResizeFromTwoInputs multiplies these by each
// output position to find its source column and row. Carried-over rows and new rows are first
// joined into one list of row pointers, so the main loop need not know where a row came from.
// Missing correction and column tables are replaced by neutral ones before that loop. Output rows
// do not depend on each other, so they run in parallel.
struct Steps {
    int kx, ky, shift;
};

/* Fixed point with 12 fraction bits unless both steps are whole numbers. */
Steps StepRule(float scaleX, float scaleY) {
    // Scales are judged to two decimals: 2.004 gives 200 and counts as whole. One fractional scale
    // puts both steps in fixed point, as they share the shift. A scale of 1.5 gives a step of
    // 6144, so x = 3 lands on 18432 >> 12 = column 4.
    const int hx = static_cast<int>(scaleX * 100.0f), hy = static_cast<int>(scaleY * 100.0f);
    const bool fixed = hx % 100 != 0 || hy % 100 != 0;
    const float scale = fixed ? 4096.0f : 1.0f;
    return {static_cast<int>(scaleX * scale), static_cast<int>(scaleY * scale), fixed ? 12 : 0};
}

// The weights add up to 1023, not 1024, so pure white comes out as 254.
inline int Lum(const uint8_t* p, const int pos[4]) { return (306 * p[pos[0]] + 601 * p[pos[1]] + 116 * p[pos[2]]) >> 10; }
inline int Cb(const uint8_t* p, const int pos[4]) {
    return (-172 * p[pos[0]] - 338 * p[pos[1]] + 510 * p[pos[2]]) >> 10;
}
inline int Cr(const uint8_t* p, const int pos[4]) { return (512 * p[pos[0]] - 429 * p[pos[1]] - 82 * p[pos[2]]) >> 10; }
inline uint8_t Magnitude(int cb, int cr) {
    const int s = cb * cb + cr * cr;
    // 33124 is 182 squared, so the result is capped at 182 and the root is taken only below that.
    if (s >= 33124) return 182;
    return static_cast<uint8_t>(static_cast<int>(std::sqrt(static_cast<double>(s))));
}
inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

int cdcResizeFromTwoInputs(const CdcTwoInputs& a) {
    const Steps st = StepRule(a.scaleX, a.scaleY);
    if (a.width < 1 || a.lines_ < 1 || a.outWidth < 1 || a.outHeight < 1 || a.outStride < 1 || a.resolution < 1) {
        return kCdcWrongParams;
    }
    const bool colour = a.channels == 3 || a.channels == 4;
    // A chrominance request on a gray source is ignored, not refused, and chr is left unwritten.
    const bool withChr = a.chrominance && colour;
    if (!a.org || (withChr && !a.chr) || (!a.lines && !a.block)) {
        return kCdcWrongParams;
    }
    int pos[4] = {0, 1, 2, 3};
    if (colour) {
        const int r = cdcGetRGBChannelSequence(a.channels, a.sequence, pos);
        if (r < 1) return r;
    }
    const int width = a.width;
    std::vector<int> zeroComp;
    const int* comp = a.comp;
    if (!comp) {
        // The table has an entry per source column, since it is indexed after the column map has
        // been applied.
        zeroComp.assign(size_t(width), 0);
        comp = zeroComp.data();
    }
    std::vector<uint16_t> identity;
    const uint16_t* map = a.map;
    if (!map) {
        identity.resize(size_t(width) + 16);
        // The 16 extra entries repeat the last column, so a small overrun of the index stays on
        // the page.
        for (int i = 0; i < width + 16; ++i) identity[size_t(i)] = uint16_t(std::min(i, width - 1));
        map = identity.data();
    }
    const int prior = std::max(a.priorLines, 0);
    const int K = prior + a.lines_;
    std::vector<const uint8_t*> rows(static_cast<size_t>(K));
    // New rows go in behind the carried-over ones. This loop must run first, because without a
    // prior block the next one repeats rows[prior], the first new row.
    for (int i = prior; i < K; ++i)
        rows[size_t(i)] = a.lines ? a.lines[i - prior] : a.block + size_t(i - prior) * a.stride;
    for (int i = 0; i < prior; ++i) rows[size_t(i)] = a.prior ? a.prior + size_t(i) * a.stride : rows[size_t(prior)];
    const bool linePair = a.linePair != 0;
    // The two extra lines are reduced only in line-pair mode and only with all four pointers set.
    // They take the nearest column without averaging.
    if (linePair && a.lineA && a.outA && a.lineB && a.outB) {
#pragma omp parallel for schedule(static)
        for (int x = 0; x < a.outWidth; ++x) {
            const int c = map[std::min((x * st.kx) >> st.shift, width - 1)];
            a.outA[x] = a.lineA[c];
            a.outB[x] = a.lineB[c];
        }
    }
    const int ch = a.channels;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < a.outHeight; ++y) {
        int j = (y * st.ky) >> st.shift, j1 = j + 1;
        // Past the end both rows become the last one: with K = 5, j = 4 or j = 9 gives the pair 4,
        // 4.
        if (j1 >= K) j = j1 = K - 1;
        const uint8_t* r0 = rows[size_t(j)];
        const uint8_t* r1 = rows[size_t(j1)];
        uint8_t* org = a.org + size_t(y) * a.outStride;
        uint8_t* lum = a.lum ? a.lum + size_t(y) * a.outStride : nullptr;
        uint8_t* chr = withChr ? a.chr + size_t(y) * a.outStride : nullptr;
        for (int x = 0; x < a.outWidth; ++x) {
            int c0, c1, S, corr;
            if (!linePair) {
                int i = (x * st.kx) >> st.shift, i1 = i + 1;
                if (i1 >= width) i = i1 = width - 1;
                c0 = map[i];
                c1 = map[i1];
                if (colour)
                    S = Lum(r0 + c0 * ch, pos) + Lum(r0 + c1 * ch, pos) + Lum(r1 + c0 * ch, pos) +
                        Lum(r1 + c1 * ch, pos);
                else
                    S = r0[c0] + r0[c1] + r1[c0] + r1[c1];
                org[x] = uint8_t(S >> 2);
                // Each column was summed over two rows, so its correction counts twice. S = 400
                // with corrections 3 and 5 gives 100 in org and 416 >> 2 = 104 here.
                corr = (S + 2 * (comp[c0] + comp[c1])) >> 2;
            } else {
                // In line-pair mode the average runs over two rows of a single column, hence the
                // shift by 1 instead of 2.
                c0 = c1 = map[std::min((x * st.kx) >> st.shift, width - 1)];
                S = colour ? Lum(r0 + c0 * ch, pos) + Lum(r1 + c0 * ch, pos) : r0[c0] + r1[c0];
                org[x] = uint8_t(S >> 1);
                corr = (S + 2 * comp[c0]) >> 1;
            }
            // Only this plane carries the correction, which can push the value out of byte range;
            // org stays uncorrected.
            if (lum) lum[x] = Clamp255(corr);
            if (chr) {
                // Colour is averaged over the two rows of column c0 only, in both modes. Doubling
                // the step before the halving adds it once in full.
                const int cr = (Cr(r0 + c0 * ch, pos) + Cr(r1 + c0 * ch, pos) + 2 * a.crStep) >> 1;
                const int cb = (Cb(r0 + c0 * ch, pos) + Cb(r1 + c0 * ch, pos) + 2 * a.cbStep) >> 1;
                chr[x] = Magnitude(cb, cr);
            }
        }
    }
    return kCdcOk;
}

}  // namespace imva_reference
