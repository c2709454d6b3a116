/* The colour detection's page steps as first written: pixel by pixel, with
 * their own position tables and channel orders. */
#include "DetectionStepsReference.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace detection_reference {
namespace {

// The neighbour search in ScaleToRGBLCC indexes the tables from -radius to n - 1 + radius without
// a check, so its search radius must not exceed this value.
constexpr int32_t kGuard = 8;

/* Positions with kGuard guard entries on each side; the result's entry 0 is at kGuard. */
std::vector<int32_t> Positions(int32_t n, int32_t rd, int32_t rs, int32_t m) {
    std::vector<int32_t> t(size_t(n) + 2 * kGuard);
    int32_t* tab = t.data() + kGuard;
    // Steps are 20.12 fixed point and start at one half (2048). At rs = 200, rd = 300 the step is
    // 2730 and acc runs 2048, 4778, 7508, 10238, giving positions 0, 1, 1, 2. The minimum keeps
    // the last entries inside the source.
    const int64_t step = int64_t(rs) * 4096 / rd;
    int64_t acc = 2048;
    for (int32_t i = 0; i < n; ++i, acc += step) tab[i] = int32_t(std::min<int64_t>(acc >> 12, m - 1));
    // The guards repeat the end positions, so a search past the border only sees mask pixels it
    // has already tested and finds nothing new.
    for (int32_t k = 1; k <= kGuard; ++k) tab[-k] = tab[0], tab[n - 1 + k] = tab[n - 1];
    return t;
}

// Gives the byte offsets of R, G and B within a pixel. With one sample per pixel all offsets are 0
// and seq is not looked at; otherwise it must be 0 to 5.
void Sequence(int32_t spp, int32_t seq, int32_t* out) {
    static constexpr int32_t kOrder[6][4] = {{0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 3},
                                             {2, 1, 0, 0}, {2, 1, 0, 3}, {1, 2, 3, 0}};
    for (int k = 0; k < 4; ++k) out[k] = spp > 1 ? kOrder[seq][k] : 0;
}

}  // namespace

// Page and mask have separate position tables because their resolutions may differ; entry i of
// both belongs to the same plane pixel. Each pixel first gets its own colour, which a marked
// neighbour's colour may then overwrite.
void ScaleToRGBLCC(const uint8_t* pSrc, const uint8_t* pMask, uint8_t* const* ppRGB, uint8_t* const* ppLCC,
                   uint8_t* pDstMask, int32_t* plMarkedCount, int32_t spp, int32_t lChannelSeq, int32_t lSrcWidth,
                   int32_t lSrcHeight, int32_t lSrcBytesPerLine, int32_t lSrcXResolution, int32_t lSrcYResolution,
                   int32_t lMaskWidth, int32_t lMaskHeight, int32_t lMaskBytesPerLine, int32_t lMaskResolution,
                   int32_t lPlaneWidth, int32_t lPlaneHeight, int32_t lPlaneBytesPerLine, int32_t lDstMaskBytesPerLine,
                   int32_t lPlaneResolution, int32_t lTakeNeighbour, int32_t lSearchRadius) {
    int32_t seq[4];
    Sequence(spp, lChannelSeq, seq);
    const auto sc = Positions(lPlaneWidth, lPlaneResolution, lSrcXResolution, lSrcWidth);
    const auto mc = Positions(lPlaneWidth, lPlaneResolution, lMaskResolution, lMaskWidth);
    const auto sr = Positions(lPlaneHeight, lPlaneResolution, lSrcYResolution, lSrcHeight);
    const auto mr = Positions(lPlaneHeight, lPlaneResolution, lMaskResolution, lMaskHeight);
    const int32_t* srcCols = sc.data() + kGuard;
    const int32_t* maskCols = mc.data() + kGuard;
    const int32_t* srcRows = sr.data() + kGuard;
    const int32_t* maskRows = mr.data() + kGuard;
    const bool gray = spp == 1;
    const int32_t radius = lTakeNeighbour ? std::max(lSearchRadius, 0) : 0;
    int64_t marked = 0;
    for (int32_t j = 0; j < lPlaneHeight; ++j) {
        const int64_t o = int64_t(j) * lPlaneBytesPerLine;
        const int32_t w = srcRows[j], q = maskRows[j];
        auto put = [&](int32_t i, int32_t u, int32_t row) {
            const uint8_t* p = pSrc + int64_t(row) * lSrcBytesPerLine + int64_t(u) * spp;
            // Gray pages fill only the first plane of each set; the other pointers are not
            // touched.
            if (gray) {
                ppRGB[0][o + i] = ppLCC[0][o + i] = p[0];
                return;
            }
            const int32_t r = p[seq[0]], g = p[seq[1]], b = p[seq[2]];
            // The shifts round down, which keeps both differences within a byte: r = 0, b = 255
            // gives -255 >> 1 = -128, stored as 0, and r = 255, b = 0 gives 127 + 128 = 255.
            const int32_t lcc[3] = {(r + g + b) / 3, ((r - b) >> 1) + 128, ((2 * g - r - b) >> 2) + 128};
            const int32_t rgb[3] = {r, g, b};
            for (int c = 0; c < 3; ++c) ppRGB[c][o + i] = uint8_t(rgb[c]), ppLCC[c][o + i] = uint8_t(lcc[c]);
        };
        auto maskAt = [&](int32_t col, int32_t row) { return pMask[int64_t(row) * lMaskBytesPerLine + col]; };
        for (int32_t i = 0; i < lPlaneWidth; ++i) {
            const int32_t u = srcCols[i], p = maskCols[i];
            put(i, u, w);
            const uint8_t m = maskAt(p, q);
            // The mask keeps the pixel's own value even when its colour is taken from a neighbour,
            // and such a pixel is not counted.
            pDstMask[int64_t(j) * lDstMaskBytesPerLine + i] = m;
            if (m == 255) {
                ++marked;
                continue;
            }
            // The nearest distance wins, and at equal distance the order is left, right, up, down.
            // Diagonals are not searched; without a hit the pixel's own colour stays.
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
}

// Mask and page are walked with the same x and y, so both must have the same resolution and
// origin.
void CheckImageCOI(const uint8_t* pSrc, uint8_t* pMask, int32_t spp, int32_t lChannelSeq, int32_t lSrcBytesPerLine,
                   int32_t mw, int32_t mh, int32_t mbpl, int32_t mode, uint8_t mark, int32_t t) {
    int32_t seq[4];
    Sequence(spp, lChannelSeq, seq);
    auto near = [t](int32_t a, int32_t b) { return std::abs(a - b) <= t; };
    for (int32_t y = 0; y < mh; ++y) {
        uint8_t* m = pMask + int64_t(y) * mbpl;
        const uint8_t* s = pSrc + int64_t(y) * lSrcBytesPerLine;
        for (int32_t x = 0; x < mw; ++x) {
            if (m[x] == mark) continue;
            const uint8_t* p = s + int64_t(x) * spp;
            const int32_t R = p[seq[0]], G = p[seq[1]], B = p[seq[2]];
            // With t = 10, (100, 105, 200) is hit in modes 4 and 5 but not in 6 or 7. Mode 7 tests
            // all three pairs because closeness does not carry over: 100, 108, 116 fails on 116 -
            // 100. Any other mode takes the dark-pixel test.
            bool hit;
            if (mode == 4) hit = near(R, G) || near(R, B);
            else if (mode == 5) hit = near(G, B) || near(G, R);
            else if (mode == 6) hit = near(B, R) || near(B, G);
            else if (mode == 7) hit = near(R, G) && near(G, B) && near(B, R);
            else hit = R <= t && G <= t && B <= t;
            if (hit) m[x] = mark;
        }
    }
}

void MarkROIColor(const uint8_t* pLabel, int32_t lw, int32_t lh, int32_t lbpl, int32_t lres, uint8_t* pROI,
                  int32_t rw, int32_t rh, int32_t rbpl, int32_t rres) {
    auto positions = [](int32_t n, int32_t rd, int32_t rs, int32_t m) {
        std::vector<int32_t> t(static_cast<size_t>(n));
        // Equal grids map one to one, the same positions the stepping below would give.
        if (rd == rs && n == m) {
            for (int32_t i = 0; i < n; ++i) t[i] = i;
            return t;
        }
        // From labels at 100 to a mask at 300 the step is 1365, so the columns run 0, 0, 1, 1, 1,
        // 2.
        const int64_t step = int64_t(4096) * rs / rd;
        int64_t acc = 2048;
        for (int32_t i = 0; i < n; ++i, acc += step) t[i] = int32_t(std::min<int64_t>(acc >> 12, m - 1));
        return t;
    };
    const auto cols = positions(rw, rres, lres, lw), rows = positions(rh, rres, lres, lh);
    // A mask byte changes only where both it and its label are nonzero; under label 0 it keeps its
    // old value.
    for (int32_t j = 0; j < rh; ++j) {
        uint8_t* r = pROI + int64_t(j) * rbpl;
        const uint8_t* l = pLabel + int64_t(rows[j]) * lbpl;
        for (int32_t i = 0; i < rw; ++i)
            if (r[i] && l[cols[i]]) r[i] = l[cols[i]];
    }
}

}  // namespace detection_reference
