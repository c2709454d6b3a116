/* The first version of the document edge search, kept as the tuned one's
 * reference: pixel by pixel, as first written. */
#include "DocEdgesReference.h"

#include <algorithm>
#include <cstdlib>

#include "CDC/CDCRecords.h"

namespace imva_reference {
namespace {

using imva::kEdge;
using imva::kForeground;
using imva::kStrongEdge;

int Threshold(int level, int offset, double factor) { return static_cast<int>((level + offset) * factor + 0.5); }

/* Counts the 8 neighbours of (x, y) whose value differs from ref by more than t. */
inline int Differing(const uint8_t* U, const uint8_t* C, const uint8_t* D, int x, int ref, int t) {
    // Reads one column to each side, so x must lie in 1 to width - 2; the caller's margin of at
    // least 2 sees to that.
    const int v[8] = {U[x - 1], U[x], U[x + 1], C[x - 1], C[x + 1], D[x - 1], D[x], D[x + 1]};
    int n = 0;
    for (int k : v) n += std::abs(ref - k) > t;
    return n;
}

}  // namespace

// Marks are ORed into dst, so bits already there survive and the caller decides what the map
// starts with. The loops run over width and height, which the source must cover. Returns -2 for a
// null pointer or a size below 1, otherwise 1, whether or not anything was marked.
int cdcGetDocEdges(int bgMarking, int verticalPass, int fixedMargin, int margin, const uint8_t* src, int srcWidth,
                   int srcHeight, int srcStep, uint8_t* dst, int width, int height, int dstStep, int bgEnable,
                   int bgLum, int noiseH, int noiseV, int bgLumL, int bgLumR, int lineBg, const int* lineA,
                   const int* lineB) {
    if (!src || !dst || srcWidth < 1 || srcHeight < 1 || srcStep < 1 || width < 1 || height < 1 || dstStep < 1)
        return -2;
    const int m = fixedMargin ? 2 : std::max(margin, 2);
    const int d = noiseH, e = noiseV;
    // Strong, plain and gate limits for each direction. Noise 10 gives 29, 20 and 11 here and 42,
    // 29 and 16 below; at noise 4 or less the gate is 0.
    const int H1 = Threshold(d, 6, 1.8), H2 = Threshold(d, 1, 1.8), H3 = d > 4 ? Threshold(d, -4, 1.8) : 0;
    const int K1 = Threshold(e, 6, 2.6), K2 = Threshold(e, 1, 2.6), K3 = e > 4 ? Threshold(e, -4, 2.6) : 0;
    const int w = width;
#pragma omp parallel for schedule(static)
    // Each thread writes only the row it works on, so the rows can run in parallel.
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t* U = src + size_t(y - 1) * srcStep;
        const uint8_t* C = src + size_t(y) * srcStep;
        const uint8_t* D = src + size_t(y + 1) * srcStep;
        uint8_t* out = dst + size_t(y) * dstStep;
        auto r = [&](int x) { return int(U[x]) - int(D[x]); };
        if (w >= 3) {
            // The outermost columns lack a neighbour, so their own difference counts twice to keep
            // the weight at three.
            if (std::abs(2 * r(0) + r(1)) > H1) out[0] |= kStrongEdge;
            if (std::abs(r(0) + r(1) + r(2)) > H1) out[1] |= kStrongEdge;
            if (std::abs(r(w - 3) + r(w - 2) + r(w - 1)) > H1) out[w - 2] |= kStrongEdge;
            if (std::abs(r(w - 2) + 2 * r(w - 1)) > H1) out[w - 1] |= kStrongEdge;
        }
        for (int x = 2; x < w - 2; ++x) {
            const int G = std::abs(r(x - 1) + r(x) + r(x + 1));
            bool set = false;
            // The gate comes first: with noise 10 a response of 11 is dropped even if the wider
            // sum below would pass its limit.
            if (G > H3) {
                if (G > H1) {
                    out[x] |= kStrongEdge;
                    set = true;
                } else if (G > H2 || std::abs(r(x - 2) + r(x) + r(x + 2)) > H2) {
                    out[x] |= kEdge;
                    set = true;
                }
            }
            const bool middle = x >= m && x < w - m;
            // The left-right test only runs where the first one marked nothing, so it never raises
            // a plain edge to a strong one.
            if (set || !middle || !verticalPass) continue;
            const int V = std::abs((U[x + 1] + C[x + 1] + D[x + 1]) - (U[x - 1] + C[x - 1] + D[x - 1]));
            if (V > K3) {
                if (V > K1)
                    out[x] |= kStrongEdge;
                else if (V > K2 ||
                         std::abs((U[x + 2] + C[x + 2] + D[x + 2]) - (U[x - 2] + C[x - 2] + D[x - 2])) > K2)
                    out[x] |= kEdge;
            }
        }
    }
    if (bgMarking && bgEnable) {
        const int b = bgLum;
        if (!lineBg || !lineA || !lineB) {
            // Limit for a sum of six pixels: noise 10 allows 40 levels a pixel on a background up
            // to 91, so 240, and 36 on a lighter one, so 216.
            const int T6 = 6 * std::min(d + (b <= 91 ? 30 : 26), 48);
            const int Tp = std::min(d + 24, 56);
            // The first and last rows have no row beyond them, so both are judged by the two
            // outermost rows; their side margins stay unmarked.
            auto edgeRow = [&](int y0, int y) {
                const uint8_t* A = src + size_t(y0) * srcStep;
                const uint8_t* B = src + size_t(y0 + 1) * srcStep;
                uint8_t* out = dst + size_t(y) * dstStep;
                for (int x = std::max(m, 1); x < std::min(w - m, w - 1); ++x) {
                    const int sum = A[x - 1] + A[x] + A[x + 1] + B[x - 1] + B[x] + B[x + 1];
                    if (std::abs(6 * b - sum) > T6) out[x] |= kForeground;
                }
            };
            if (height >= 2) {
                edgeRow(0, 0);
                edgeRow(height - 2, height - 1);
            }
#pragma omp parallel for schedule(static)
            for (int y = 1; y < height - 1; ++y) {
                const uint8_t* U = src + size_t(y - 1) * srcStep;
                const uint8_t* C = src + size_t(y) * srcStep;
                const uint8_t* D = src + size_t(y + 1) * srcStep;
                uint8_t* out = dst + size_t(y) * dstStep;
                for (int x = 0; x < w; ++x) {
                    // The side margins are compared with their own background levels, over two
                    // columns and three rows that stay inside the image.
                    if (x < m) {
                        if (x + 1 >= w) continue;
                        const int sum = U[x] + U[x + 1] + C[x] + C[x + 1] + D[x] + D[x + 1];
                        if (std::abs(6 * bgLumL - sum) > T6) out[x] |= kForeground;
                    } else if (x >= w - m) {
                        if (x < 1) continue;
                        const int sum = U[x - 1] + U[x] + C[x - 1] + C[x] + D[x - 1] + D[x];
                        if (std::abs(6 * bgLumR - sum) > T6) out[x] |= kForeground;
                    } else if (std::abs(b - C[x]) > Tp && Differing(U, C, D, x, b, Tp) >= 4) {
                        // Four differing neighbours are needed besides the pixel itself: a lone 2
                        // x 2 speck has three at each pixel and is ignored, while a 3 x 3 one
                        // loses only its corners.
                        out[x] |= kForeground;
                    }
                }
            }
        } else {
            const int T2 = 2 * std::min(d + 4, 56);
#pragma omp parallel for schedule(static)
            for (int y = 0; y < height; ++y) {
                // Row 0 pairs with row 1, so both get the same marks; a single-row image pairs the
                // row with itself.
                const uint8_t* P = src + size_t(y == 0 ? 0 : y - 1) * srcStep;
                const uint8_t* Q = src + size_t(y == 0 ? std::min(1, height - 1) : y) * srcStep;
                uint8_t* out = dst + size_t(y) * dstStep;
                for (int x = 0; x < w; ++x) {
                    const int S = P[x] + Q[x];
                    // Matching either background line within the limit is enough to stay
                    // background; a sum midway between two distant lines is foreground.
                    if (std::abs(S - 2 * lineA[x]) > T2 && std::abs(S - 2 * lineB[x]) > T2) out[x] |= kForeground;
                }
            }
        }
    }
    return 1;
}

}  // namespace imva_reference
