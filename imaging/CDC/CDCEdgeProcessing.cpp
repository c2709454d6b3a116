/* Document edge maps: luminance, infrared and colour operators, their merge
 * and the filter that keeps only edges next to large non-background areas. */
#include "CDCEdgeProcessing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CDCCommon.h"
#include "core/ImvaHot.h"

/* The vector helpers are always inlined, so no call passes a 32-byte vector;
 * a target without AVX would warn that such a call's convention changes. */
#pragma GCC diagnostic ignored "-Wpsabi"

namespace imva {
namespace {

// Marks edges, coloured pixels and off-background pixels as flag bits in one byte per pixel. The
// marking passes OR their bits into the map, so several can be run on the same map, and what it
// holds beforehand stays in it. Edge flags are recognised later by a value above 63, that is by
// the top two bits, while the colour and foreground flags serve as evidence that an edge borders
// something real. cdcMergeIREdges and cdcGetDocBGRegionEdgesOnly, like the last pass of
// cdcGetDocIREdges, take marks away again and so belong after the marking they judge.
constexpr const char* kSrc = "CDCEdgeProcessing.c";

// Adding 0.5 before the cast rounds a positive product to the nearest integer: level 10, offset 6
// and factor 1.8 give 28.8 and so 29. The cast truncates toward zero, so negative products round
// differently; callers use the offset -4 only for levels above 4.
int Threshold(int level, int offset, double factor) { return static_cast<int>((level + offset) * factor + 0.5); }

// The source size is only tested for being positive, not against w and h. The loops run over w and
// h, so the source must hold at least that many columns and rows.
bool BadMaps(const void* src, const void* dst, int sw, int sh, int ss, int w, int h, int ds) {
    if (!src || !dst || sw < 1 || sh < 1 || ss < 1 || w < 1 || h < 1 || ds < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return true;
    }
    return false;
}

/* Counts the 8 neighbours of (x, y) whose value differs from ref by more than t. */
inline int Differing(const uint8_t* U, const uint8_t* C, const uint8_t* D, int x, int ref, int t) {
    const int v[8] = {U[x - 1], U[x], U[x + 1], C[x - 1], C[x + 1], D[x - 1], D[x], D[x + 1]};
    int n = 0;
    for (int k : v) n += std::abs(ref - k) > t;
    return n;
}

/* The document edge rows sixteen pixels at a time: each lane computes what
 * the pixel loop computes for its pixel, in 16-bit sums (three byte
 * differences or sums at most, within +-765), with the thresholds clamped to
 * [-1, 766] so that every comparison keeps its outcome. */
typedef int16_t S16 __attribute__((vector_size(32)));
typedef uint8_t B16 __attribute__((vector_size(16)));

// The memcpy allows any address, which the lanes need because they start at x - 2, x - 1 and so
// on. The widening is unsigned: a byte of 200 stays 200.
__attribute__((always_inline)) inline S16 Load16(const uint8_t* p) {
    B16 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, S16);
}

// The comparison gives a mask per lane, and the conditional picks the negated or the plain value
// lane by lane.
__attribute__((always_inline)) inline S16 Abs16(S16 v) { return v < 0 ? -v : v; }

// A sum's magnitude lies between 0 and 765. A threshold of -5 becomes -1, which every magnitude
// still exceeds, and 2000 becomes 766, which none exceeds.
inline int16_t Clamp16(int t) { return int16_t(std::min(std::max(t, -1), 766)); }

// Lane numbers, compared with a first and an end lane to select the lanes that lie between the
// margins.
constexpr S16 kLane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// H limits apply to the difference between the rows above and below, K limits to the difference
// between the columns left and right. Number 1 is the limit for a strong edge, 2 for a plain one,
// and 3 the floor below which the wider kernel is not consulted.
struct EdgeLimits {
    int H1, H2, H3, K1, K2, K3;
};

/* The horizontal and vertical edge marks of row C's pixels 2 to w - 3, the
 * vertical one only between the margins m and w - m and where no horizontal
 * mark was set. */
IMVA_HOT void EdgeRow(const uint8_t* U, const uint8_t* C, const uint8_t* D, uint8_t* out, int w, int m,
                      bool verticalPass, const EdgeLimits& t) {
    const int H1 = t.H1, H2 = t.H2, H3 = t.H3, K1 = t.K1, K2 = t.K2, K3 = t.K3;
    auto r = [&](int x) { return int(U[x]) - int(D[x]); };
    int x = 2;
    // Adding a zero vector spreads the clamped scalar over all sixteen lanes.
    const S16 h1 = Clamp16(H1) + S16{}, h2 = Clamp16(H2) + S16{}, h3 = Clamp16(H3) + S16{};
    const S16 k1 = Clamp16(K1) + S16{}, k2 = Clamp16(K2) + S16{}, k3 = Clamp16(K3) + S16{};
    // All bits set or none, so that the verticalPass choice becomes one more AND instead of a
    // branch.
    const S16 vertical = verticalPass ? ~S16{} : S16{};
    /* Lanes read columns x - 2 to x + 17: x + 18 <= w keeps them in the row
     * and the lanes' pixels below w - 2. */
    for (; x + 18 <= w; x += 16) {
        // The row differences of five columns feed two kernels: G sums x - 1, x and x + 1, while
        // G2 sums x - 2, x and x + 2 and so finds softer edges that spread over more columns.
        const S16 rm2 = Load16(U + x - 2) - Load16(D + x - 2), rm1 = Load16(U + x - 1) - Load16(D + x - 1);
        const S16 r0 = Load16(U + x) - Load16(D + x);
        const S16 rp1 = Load16(U + x + 1) - Load16(D + x + 1), rp2 = Load16(U + x + 2) - Load16(D + x + 2);
        const S16 G = Abs16(rm1 + r0 + rp1), G2 = Abs16(rm2 + r0 + rp2);
        const S16 gh = G > h3;
        const S16 s1 = gh & (G > h1);
        // Removing s1 plays the part of the else in the pixel loop: a lane is strong or plain, not
        // both. G2 can only raise a lane to a plain edge.
        const S16 e1 = gh & ~s1 & ((G > h2) | (G2 > h2));
        auto col = [&](int at) { return Load16(U + at) + Load16(C + at) + Load16(D + at); };
        const S16 V = Abs16(col(x + 1) - col(x - 1)), V2 = Abs16(col(x + 2) - col(x - 2));
        // Margins become lane numbers. With m = 5 and x = 2, lo is 3, so lane 3, column 5, is the
        // first one allowed. With w = 100 and x = 82, hi is 13, so column 94 is the last.
        const int16_t lo = int16_t(std::min(std::max(m - x, -1), 16));
        const int16_t hi = int16_t(std::min(std::max(w - m - x, -1), 16));
        const S16 middle = (kLane >= lo) & (kLane < hi);
        // Lanes that already carry a horizontal mark drop out here, as the set flag does in the
        // pixel loop.
        const S16 vert = vertical & middle & ~(s1 | e1);
        const S16 vh = vert & (V > k3);
        const S16 vs = V > k1;
        const S16 s2 = vh & vs;
        const S16 e2 = vh & ~vs & ((V > k2) | (V2 > k2));
        // A true lane is -1, all bits set, so the AND leaves exactly the flag's bits.
        const S16 marks = ((s1 | s2) & int16_t(kStrongEdge)) | ((e1 | e2) & int16_t(kEdge));
        B16 o;
        // The old bytes are read and ORed so that marks from earlier passes survive the
        // sixteen-byte store.
        std::memcpy(&o, out + x, sizeof o);
        o |= __builtin_convertvector(marks, B16);
        std::memcpy(out + x, &o, sizeof o);
    }
    // Takes the columns the lanes left over. For w = 100 the last block covers columns 82 to 97
    // and nothing remains; for w below 20 no block fits and this loop does the whole row. Both
    // loops must keep the same rules, or marks would depend on the column's position in a block.
    for (; x < w - 2; ++x) {
        const int G = std::abs(r(x - 1) + r(x) + r(x + 1));
        bool set = false;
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
        // The column difference is judged only for a pixel without a horizontal mark, inside the
        // margins and with the pass enabled.
        if (set || !middle || !verticalPass) continue;
        const int V = std::abs((U[x + 1] + C[x + 1] + D[x + 1]) - (U[x - 1] + C[x - 1] + D[x - 1]));
        if (V > K3) {
            if (V > K1)
                out[x] |= kStrongEdge;
            else if (V > K2 || std::abs((U[x + 2] + C[x + 2] + D[x + 2]) - (U[x - 2] + C[x - 2] + D[x - 2])) > K2)
                out[x] |= kEdge;
        }
    }
}

/* The foreground marks of row C's pixels from x to end (inside the margins):
 * a pixel off the background level b by more than t with at least four of
 * its eight neighbours off it too. */
IMVA_HOT void ForegroundRow(const uint8_t* U, const uint8_t* C, const uint8_t* D, uint8_t* out, int x, int end, int b,
                            int t) {
    /* b within +-1000 keeps b - v in 16 bits; t is clamped to where the
     * comparison with |b - v| <= 1255 keeps its outcome. */
    if (b >= -1000 && b <= 1000) {
        // The level is spread over the lanes. The largest possible magnitude is 1255, so clamping
        // t to 1256 still means that no pixel passes.
        const S16 bv = int16_t(b) + S16{}, tv = int16_t(std::min(std::max(t, -1), 1256)) + S16{};
        auto off = [&](const uint8_t* row, int at) { return Abs16(bv - Load16(row + at)) > tv; };
        /* Lanes read columns x - 1 to x + 16; end <= w - 2 keeps them in the row. */
        for (; x + 16 <= end; x += 16) {
            // Each true comparison adds -1, so a sum of -4 or less means at least four neighbours
            // off the background.
            const S16 n = off(U, x - 1) + off(U, x) + off(U, x + 1) + off(C, x - 1) + off(C, x + 1) + off(D, x - 1) +
                          off(D, x) + off(D, x + 1);
            const S16 mark = off(C, x) & (n <= -4) & int16_t(kForeground);
            B16 o;
            std::memcpy(&o, out + x, sizeof o);
            o |= __builtin_convertvector(mark, B16);
            std::memcpy(out + x, &o, sizeof o);
        }
    }
    // Finishes the row, or does all of it when b lies outside the range the 16-bit lanes can hold.
    for (; x < end; ++x)
        if (std::abs(b - C[x]) > t && Differing(U, C, D, x, b, t) >= 4) out[x] |= kForeground;
}

}  // namespace

int cdcGetDocEdges(int bgMarking, int verticalPass, int fixedMargin, int margin, const uint8_t* src, int srcWidth,
                   int srcHeight, int srcStep, uint8_t* dst, int width, int height, int dstStep, int bgEnable,
                   int bgLum, int noiseH, int noiseV, int bgLumL, int bgLumR, int lineBg, const int* lineA,
                   const int* lineB) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (BadMaps(src, dst, srcWidth, srcHeight, srcStep, width, height, dstStep)) return kCdcWrongParams;
    // The margin is at least 2 because ForegroundRow reads up to two columns beyond its end when
    // it works in blocks.
    const int m = fixedMargin ? 2 : std::max(margin, 2);
    const int d = noiseH, e = noiseV;
    // For a noise of 10 the H limits are 29, 20 and 11, and the K limits with their larger factor
    // 42, 29 and 16. At a noise of 4 or less the floors are 0, so any difference at all lets the
    // other limits decide.
    const int H1 = Threshold(d, 6, 1.8), H2 = Threshold(d, 1, 1.8), H3 = d > 4 ? Threshold(d, -4, 1.8) : 0;
    const int K1 = Threshold(e, 6, 2.6), K2 = Threshold(e, 1, 2.6), K3 = e > 4 ? Threshold(e, -4, 2.6) : 0;
    const int w = width;
    const EdgeLimits limits{H1, H2, H3, K1, K2, K3};
#pragma omp parallel for schedule(static)
    // The first and last rows lack a neighbour row and get no edge marks. A row writes only its
    // own output row, so the threads do not share bytes.
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t* U = src + size_t(y - 1) * srcStep;
        const uint8_t* C = src + size_t(y) * srcStep;
        const uint8_t* D = src + size_t(y + 1) * srcStep;
        uint8_t* out = dst + size_t(y) * dstStep;
        auto r = [&](int x) { return int(U[x]) - int(D[x]); };
        if (w >= 3) {
            // Column 0 has no left neighbour and counts itself twice, which keeps the weight at
            // three pixels so that H1 still fits. The two outermost columns on each side get
            // strong marks only, and these lines need a width of 3.
            if (std::abs(2 * r(0) + r(1)) > H1) out[0] |= kStrongEdge;
            if (std::abs(r(0) + r(1) + r(2)) > H1) out[1] |= kStrongEdge;
            if (std::abs(r(w - 3) + r(w - 2) + r(w - 1)) > H1) out[w - 2] |= kStrongEdge;
            if (std::abs(r(w - 2) + 2 * r(w - 1)) > H1) out[w - 1] |= kStrongEdge;
        }
        EdgeRow(U, C, D, out, w, m, verticalPass != 0, limits);
    }
    if (bgMarking && bgEnable) {
        const int b = bgLum;
        // Without both line profiles the background is one level for the middle and one for each
        // side margin.
        if (!lineBg || !lineA || !lineB) {
            // T6 is compared with a sum of six pixels, Tp with single ones. For a noise of 10 and
            // a background of 80, T6 is 240, a mean deviation above 40, and Tp is 34. The caps of
            // 48 and 56 stop a noisy background from hiding everything.
            const int T6 = 6 * std::min(d + (b <= 91 ? 30 : 26), 48);
            const int Tp = std::min(d + 24, 56);
            // The first and last rows are judged by a block of three columns and two rows lying
            // inside the image, because the usual three rows would reach outside it. Their margin
            // columns stay unmarked.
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
                /* The left margin, the middle, the right margin. */
                const int left = std::min(m, w), right = std::max(m, w - m);
                for (int x = 0; x < left; ++x) {
                    if (x + 1 >= w) continue;
                    // Two columns of three rows make the six pixels that T6 expects; here the
                    // second column lies to the right, in the right margin to the left, so neither
                    // reaches over the side.
                    const int sum = U[x] + U[x + 1] + C[x] + C[x + 1] + D[x] + D[x + 1];
                    if (std::abs(6 * bgLumL - sum) > T6) out[x] |= kForeground;
                }
                ForegroundRow(U, C, D, out, m, w - m, b, Tp);
                for (int x = right; x < w; ++x) {
                    if (x < 1) continue;
                    const int sum = U[x - 1] + U[x] + C[x - 1] + C[x] + D[x - 1] + D[x];
                    if (std::abs(6 * bgLumR - sum) > T6) out[x] |= kForeground;
                }
            }
        } else {
            // Here the background varies along the line. A pixel is marked only when the sum of
            // two rows is off both profiles: for a noise of 10, T2 is 28, a mean deviation of more
            // than 14 from lineA[x] and also from lineB[x].
            const int T2 = 2 * std::min(d + 4, 56);
#pragma omp parallel for schedule(static)
            for (int y = 0; y < height; ++y) {
                // Row y is judged together with the row above it. Row 0 pairs with row 1 instead,
                // and in an image of one row with itself.
                const uint8_t* P = src + size_t(y == 0 ? 0 : y - 1) * srcStep;
                const uint8_t* Q = src + size_t(y == 0 ? std::min(1, height - 1) : y) * srcStep;
                uint8_t* out = dst + size_t(y) * dstStep;
                for (int x = 0; x < w; ++x) {
                    const int S = P[x] + Q[x];
                    if (std::abs(S - 2 * lineA[x]) > T2 && std::abs(S - 2 * lineB[x]) > T2) out[x] |= kForeground;
                }
            }
        }
    }
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

int cdcGetDocEdgesV(const uint8_t* src, int srcWidth, int srcHeight, int srcStep, uint8_t* dst, int width,
                    int height, int dstStep, int brightMarking, int bgLum, int noise, int suppress) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (BadMaps(src, dst, srcWidth, srcHeight, srcStep, width, height, dstStep)) return kCdcWrongParams;
    // A single pixel difference is measured here instead of a sum of three, hence the smaller
    // factor. A noise of 10 gives 14, 10 and a floor of 5.
    const int strong = Threshold(noise, 6, 0.9), edge = Threshold(noise, 1, 0.9);
    const int floor = noise > 4 ? Threshold(noise, -4, 0.9) : 0;
    // The bright limit never falls below 78 and has no jump: a sum of 40 gives 78, and 41 gives
    // 79.
    const int L = bgLum + noise < 41 ? 78 : bgLum + noise + 38;
#pragma omp parallel for schedule(static)
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t* U = src + size_t(y - 1) * srcStep;
        const uint8_t* C = src + size_t(y) * srcStep;
        const uint8_t* D = src + size_t(y + 1) * srcStep;
        uint8_t* out = dst + size_t(y) * dstStep;
        for (int x = 0; x < width; ++x) {
            const int R = std::abs(U[x] - D[x]);
            if (R > floor) {
                if (R > strong)
                    out[x] |= kStrongEdge;
                else if (R > edge)
                    out[x] |= kEdge;
            }
            // This test does not depend on the edge test above it, so one pixel can carry both
            // kinds of mark. A non-zero suppress turns it off.
            if (brightMarking && !suppress && C[x] > L) out[x] |= kForeground;
        }
    }
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

int cdcGetDocIREdges(int fixedMargin, int margin, int cleanDistance, uint8_t threshold, const uint8_t* src,
                     int srcWidth, int srcHeight, int srcStep, uint8_t* dst, int width, int height, int dstStep) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (BadMaps(src, dst, srcWidth, srcHeight, srcStep, width, height, dstStep)) return kCdcWrongParams;
    const int m = fixedMargin ? 2 : std::max(margin, 2);
    const int t = threshold, w = width;
    // A difference counts only if at least one of the two pixels is below the threshold. With t =
    // 100 the pair 180 and 90 gives 90, but 180 and 220 gives 0, so texture within bright areas
    // makes no edge.
    auto g = [t](int p, int q) { return (p < t || q < t) ? p - q : 0; };
#pragma omp parallel for schedule(static)
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t* U = src + size_t(y - 1) * srcStep;
        const uint8_t* C = src + size_t(y) * srcStep;
        const uint8_t* D = src + size_t(y + 1) * srcStep;
        uint8_t* out = dst + size_t(y) * dstStep;
        auto r = [&](int x) { return g(U[x], D[x]); };
        // Infrared edges have no weaker class: one limit decides, and both edge flags are set
        // together.
        auto hit = [&](int x) { out[x] |= kEdge | kStrongEdge; };
        if (w < 3) continue;
        if (std::abs(2 * r(0) + r(1)) > 77) hit(0);
        if (std::abs(r(0) + r(1) + r(2)) > 77) hit(1);
        if (std::abs(r(w - 3) + r(w - 2) + r(w - 1)) > 77) hit(w - 2);
        if (std::abs(r(w - 2) + 2 * r(w - 1)) > 77) hit(w - 1);
        for (int x = 2; x < w - 2; ++x) {
            if (std::abs(r(x - 1) + r(x) + r(x + 1)) > 77) {
                hit(x);
            } else if (x >= m && x < w - m &&
                       std::abs(g(U[x + 1], U[x - 1]) + g(C[x + 1], C[x - 1]) + g(D[x + 1], D[x - 1])) > 77) {
                hit(x);
            }
        }
    }
    /* Dark pass. */
    const int T6 = 6 * t;
    auto darkRow = [&](int y0, int y) {
        const uint8_t* A = src + size_t(y0) * srcStep;
        const uint8_t* B = src + size_t(y0 + 1) * srcStep;
        for (int x = std::max(m, 1); x < std::min(w - m, w - 1); ++x)
            if (A[x - 1] + A[x] + A[x + 1] + B[x - 1] + B[x] + B[x + 1] < T6) dst[size_t(y) * dstStep + x] |= kForeground;
    };
    if (height >= 2) {
        darkRow(0, 0);
        darkRow(height - 2, height - 1);
    }
#pragma omp parallel for schedule(static)
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t* U = src + size_t(y - 1) * srcStep;
        const uint8_t* C = src + size_t(y) * srcStep;
        const uint8_t* D = src + size_t(y + 1) * srcStep;
        uint8_t* out = dst + size_t(y) * dstStep;
        for (int x = 0; x < w; ++x) {
            if (x < m) {
                if (x + 1 < w && U[x] + U[x + 1] + C[x] + C[x + 1] + D[x] + D[x + 1] < T6) out[x] |= kForeground;
            } else if (x >= w - m) {
                if (x >= 1 && U[x - 1] + U[x] + C[x - 1] + C[x] + D[x - 1] + D[x] < T6) out[x] |= kForeground;
            } else if (C[x] < t) {
                // A dark pixel needs at least four dark neighbours out of eight, so isolated
                // specks leave no foreground mark.
                const int v[8] = {U[x - 1], U[x], U[x + 1], C[x - 1], C[x + 1], D[x - 1], D[x], D[x + 1]};
                int n = 0;
                for (int k : v) n += k < t;
                if (n >= 4) out[x] |= kForeground;
            }
        }
    }
    /* Clean pass: an edge survives only with dark pixels on one side in both directions. */
    const int a = std::max(cleanDistance, 0);
    // The copy has a zero border as wide as the distance looked at, so probes beyond the image
    // stay in the buffer and count as not dark.
    const int cw = width + 2 * a, chh = height + 2 * a;
    auto* copy = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, uint32_t(cw) * uint32_t(chh)));
    if (!copy) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(cw) * unsigned(chh));
        // At this point dst already holds the edge and dark marks, so a failure here leaves it
        // marked but not cleaned.
        return kCdcNoMemory;
    }
    memset(copy, 0, size_t(cw) * chh);
    // The pass below clears pixels of dst, while its neighbours must be judged by their marks from
    // before the clearing. Hence the copy.
    for (int y = 0; y < height; ++y) memcpy(copy + size_t(y + a) * cw + a, dst + size_t(y) * dstStep, size_t(width));
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        uint8_t* out = dst + size_t(y) * dstStep;
        const uint8_t* c = copy + size_t(y + a) * cw + a;
        for (int x = 0; x < width; ++x) {
            if (out[x] <= 63) continue;
            // Four single pixels are probed. For a distance of 4 and the pixel (10, 10) these are
            // (10, 6), (10, 14), (6, 10) and (14, 10); one of the first two and one of the last
            // two must be dark.
            const bool vert = (c[x - size_t(a) * cw] & kForeground) || (c[x + size_t(a) * cw] & kForeground);
            const bool horz = (c[x - a] & kForeground) || (c[x + a] & kForeground);
            // The whole byte is cleared, including a foreground mark the pixel may carry.
            if (!vert || !horz) out[x] = 0;
        }
    }
    cdcFree(copy);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

// Both maps share one step, so they must have the same layout.
int cdcMergeIREdges(const uint8_t* irEdge, uint8_t* edge, int width, int height, int step) {
    if (!irEdge || !edge || width < 1 || height < 1 || step < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * step + x;
            // The infrared map acts as a gate: where it is 0 all marks go, and elsewhere its bits
            // are added. The result is therefore non-zero exactly where the infrared map is.
            edge[i] = irEdge[i] ? uint8_t(edge[i] | irEdge[i]) : 0;
        }
    return kCdcOk;
}

int cdcGetDocEdgesChrominance(const uint8_t* chr, int srcWidth, int srcHeight, int srcStep, uint8_t* dst, int width,
                              int height, int dstStep, int threshold) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (BadMaps(chr, dst, srcWidth, srcHeight, srcStep, width, height, dstStep)) return kCdcWrongParams;
    const int c = threshold;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        // The first and last rows stand in for their own missing neighbour. As the pixel itself is
        // above c there, the vertical vote below is then already given.
        const uint8_t* U = chr + size_t(y > 0 ? y - 1 : 0) * srcStep;
        const uint8_t* C = chr + size_t(y) * srcStep;
        const uint8_t* D = chr + size_t(y < height - 1 ? y + 1 : y) * srcStep;
        uint8_t* out = dst + size_t(y) * dstStep;
        for (int x = 0; x < width; ++x) {
            if (C[x] <= c || (out[x] & kColour)) continue;
            // Above and below share one vote, so a vertical line one pixel wide gets 1 in the
            // middle of the image and does not reach the 3 needed.
            const int upDown = U[x] > c || D[x] > c;
            int n = upDown;
            int need;
            // A side column has fewer neighbours and needs only 2 votes. With a width of 1 there
            // is at most the vertical vote, so nothing is marked.
            if (x == 0) {
                if (width > 1) n += (U[1] > c) + (C[1] > c) + (D[1] > c);
                need = 2;
            } else if (x == width - 1) {
                n += (U[x - 1] > c) + (C[x - 1] > c) + (D[x - 1] > c);
                need = 2;
            } else {
                n += (U[x - 1] > c) + (U[x + 1] > c) + (C[x - 1] > c) + (C[x + 1] > c) + (D[x - 1] > c) +
                     (D[x + 1] > c);
                need = 3;
            }
            if (n >= need) out[x] |= kColour;
        }
    }
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

int cdcGetDocBGRegionEdgesOnly(int reachH, int innerH, double ratioH, int reachV, int innerV, double ratioV,
                               int width, int height, const uint8_t* src, int srcStep, uint8_t* dst, int dstStep) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (!src || !dst || width < 1 || height < 1 || srcStep < 1 || dstStep < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    // The ratios turn a reach into the number of flagged pixels needed: a reach of 20 at 0.6 asks
    // for 12.
    const int Th = static_cast<int>(reachH * ratioH + 0.5), Tv = static_cast<int>(reachV * ratioV + 0.5);
    // If neither direction demands a pixel every edge would pass, so the map is handed on as it
    // is.
    if (Th < 1 && Tv < 1) {
        if (src != dst)
            for (int y = 0; y < height; ++y) memcpy(dst + size_t(y) * dstStep, src + size_t(y) * srcStep, size_t(width));
        return kCdcOk;
    }
    // The farthest pixel counted lies reach steps away, and the padding of one more keeps that
    // inside the copy. An inner length up to reach + 1 stays inside too.
    const int px = reachH + 1, py = reachV + 1;
    const int cw = width + 2 * px, ch = height + 2 * py;
    auto* copy = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, uint32_t(cw) * uint32_t(ch)));
    if (!copy) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(cw) * unsigned(ch));
        return kCdcNoMemory;
    }
    memset(copy, 0, size_t(cw) * ch);
    for (int y = 0; y < height; ++y) memcpy(copy + size_t(y + py) * cw + px, src + size_t(y) * srcStep, size_t(width));
    auto flagged = [](uint8_t v) { return (v & (kColour | kForeground)) != 0; };
    // Counts flagged pixels from p outward in one direction, starting with p itself. The first
    // inner pixels must hold at least one, or the result is 0: with inner 3 and reach 20, a large
    // area that begins 5 pixels away does not support the edge.
    auto count = [&](const uint8_t* p, long stride, int inner, int reach) {
        int in = 0, out = 0;
        for (int k = 0; k < inner; ++k) in += flagged(p[k * stride]);
        if (inner > 0 && in == 0) return 0;
        for (int k = inner; k <= reach; ++k) out += flagged(p[k * stride]);
        return in + out;
    };
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = copy + size_t(y + py) * cw + px + x;
            if (*p <= 63) continue;
            // One direction with enough flagged pixels is enough to keep the edge, since the page
            // or object normally lies on one side of it.
            const bool keep = count(p, -1, innerH, reachH) >= Th || count(p, 1, innerH, reachH) >= Th ||
                              count(p, -long(cw), innerV, reachV) >= Tv || count(p, long(cw), innerV, reachV) >= Tv;
            // Only the top two bits go, so the lower flags at this pixel stay. Reading from the
            // copy keeps the outcome independent of the order of the rows.
            if (!keep) dst[size_t(y) * dstStep + x] = uint8_t(*p & 0x3F);
        }
    }
    cdcFree(copy);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

int cdcGetEdges(int sideMarking, int verticalPass, const uint8_t* lum, uint8_t* edge, int width, int height,
                int lumStep, int edgeStep, int noise, int bgL, int bgR) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (!lum || !edge || width < 1 || height < 1 || lumStep < 1 || edgeStep < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    const int a = noise;
    // For a noise of 10, Hi is 22 and Lo is 12. Differences between the two are undecided and are
    // settled by the wider kernel below.
    const int Hi = static_cast<int>((a + 1) * 2 + 0.5), Lo = static_cast<int>((a - 4) * 2 + 0.5);
    // This again belongs to a sum of six pixels: a noise of 10 gives 132, a mean deviation of more
    // than 22.
    const int T6 = 6 * std::min(a + 12, 84);
    /* The background's noise is measured on a strip a few rows high, marked
     * again at each threshold it tries: on one thread, where a team costs
     * more than its pixels. */
#pragma omp parallel for schedule(static) if (int64_t(width) * height > (int64_t(1) << 18))
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t* U = lum + size_t(y - 1) * lumStep;
        const uint8_t* C = lum + size_t(y) * lumStep;
        const uint8_t* D = lum + size_t(y + 1) * lumStep;
        uint8_t* out = edge + size_t(y) * edgeStep;
        // The side columns have their own background levels and are compared over two columns and
        // three rows, hence the minimum width of 2.
        if (sideMarking && width >= 2) {
            if (std::abs(6 * bgL - (U[0] + U[1] + C[0] + C[1] + D[0] + D[1])) > T6) out[0] |= kForeground;
            const int w = width;
            if (std::abs(6 * bgR - (U[w - 2] + U[w - 1] + C[w - 2] + C[w - 1] + D[w - 2] + D[w - 1])) > T6)
                out[w - 1] |= kForeground;
        }
        for (int x = 1; x < width - 1; ++x) {
            const int Gh = std::abs((U[x - 1] + U[x] + U[x + 1]) - (D[x - 1] + D[x] + D[x + 1]));
            const int Gv = verticalPass ? std::abs((U[x + 1] + C[x + 1] + D[x + 1]) - (U[x - 1] + C[x - 1] + D[x - 1]))
                                        : 0;
            // The stronger of the two directions decides, and there is a single class of edge
            // here.
            const int G = std::max(Gh, Gv);
            if (G > Hi) {
                // The wider kernel reads x - 2 and x + 2, so columns 1 and width - 2 can be marked
                // only by this direct test.
                out[x] |= kEdge;
            } else if (x >= 2 && x < width - 2 && G > Lo) {
                const int Wh = std::abs((U[x - 2] + U[x] + U[x + 2]) - (D[x - 2] + D[x] + D[x + 2]));
                const int Wv =
                    verticalPass ? std::abs((U[x + 2] + C[x + 2] + D[x + 2]) - (U[x - 2] + C[x - 2] + D[x - 2])) : 0;
                if (Wh > Hi || Wv > Hi) out[x] |= kEdge;
            }
        }
    }
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

int cdcGetEdgesChrominance(const uint8_t* chr, uint8_t* edge, int width, int height, int chrStep, int edgeStep,
                           int threshold) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (!chr || !edge || width < 1 || height < 1 || chrStep < 1 || edgeStep < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    const int t = threshold;
#pragma omp parallel for schedule(static)
    // Border rows and columns are left out, so each pixel tested has all eight neighbours and one
    // limit serves for all of them.
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t* U = chr + size_t(y - 1) * chrStep;
        const uint8_t* C = chr + size_t(y) * chrStep;
        const uint8_t* D = chr + size_t(y + 1) * chrStep;
        uint8_t* out = edge + size_t(y) * edgeStep;
        for (int x = 1; x < width - 1; ++x) {
            if (C[x] <= t) continue;
            // Above and below count as one vote and the other six neighbours as one each, so a
            // lone coloured pixel or a thin straight line falls short of 3.
            const int n = (U[x] > t || D[x] > t) + (U[x - 1] > t) + (U[x + 1] > t) + (C[x - 1] > t) +
                          (C[x + 1] > t) + (D[x - 1] > t) + (D[x + 1] > t);
            if (n >= 3) out[x] |= kColour;
        }
    }
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

}  // namespace imva
