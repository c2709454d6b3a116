/* First guess of the document box on the sample grid: sampled columns' first
 * edges, validated outer columns, and bands where edge density rises. */
#include <algorithm>
#include <vector>

#include "CDCCommon.h"
#include "CDCFindBoundary.h"

namespace imva {
namespace {

// Guesses the document's bounding box from a map of edge strengths and stores it in the four
// position fields of the info record. Sampled columns are scanned downwards for their first edge,
// and the outermost ones that hold up give left and right. Top and bottom come from comparing edge
// counts of neighbouring horizontal bands, though the first-edge heights can also set the top.
// With too few edges the whole grid is stored and kCdcNoEdge returned.
constexpr const char* kSrc = "CDCFindBoundary.c";

}  // namespace

int cdcFindInitPositions(CDC_INFO* info) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    const int W = info->nWidth, H = info->nHeight, res = info->nResolution, step = info->nEdgeStep;
    const uint8_t* map = info->pEdgeOrigin;
    const int r8 = CdcRound(0.08 * res), r10 = CdcRound(0.1 * res), r20 = CdcRound(0.2 * res);
    const int r50 = CdcRound(0.5 * res);
    int top = 1, left = 1, right = W - 1, bottom = H - 1;
    auto edge = [&](int x, int y) { return map[long(y) * step + x] >= 16; };
    std::vector<int> xs, ys;
    xs.reserve(size_t(std::max(W, H)) + 2);
    ys.reserve(size_t(std::max(W, H)) + 2);
    int first = -1, last = -1;
    auto sample = [&](int from, int to, int stride) {
        xs.clear();
        ys.clear();
        for (int x = from; x < to; x += stride) {
            for (int y = 0; y < H; ++y)
                if (edge(x, y)) {
                    xs.push_back(x);
                    ys.push_back(y);
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        }
    };
    // About r20 columns are tried: at W = 1700 and res = 200, r20 is 40 and the stride 42.
    int step0 = std::max(1, W / std::max(r20, 1));
    sample(0, W, step0);
    if (xs.size() < 3) {
        if (first >= 0) {
            // The samples are spread again over just the span that had hits, so a narrow document
            // gets a finer stride. A single hit column leaves an empty span and ends as no edge.
            const int a = first, b = last;
            step0 = std::max(1, (b - a) / std::max(r20, 1));
            sample(a, b, step0);
        }
        if (xs.size() < 3) {
            IMVA_LOG(kCdcL1, kSrc, "Warning!! No edge.\n");
            info->nDocPos_Top = top;
            info->nDocPos_Left = left;
            info->nDocPos_Right = right;
            info->nDocPos_Bottom = bottom;
            IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", kCdcNoEdge);
            return kCdcNoEdge;
        }
    }
    auto columnEdges = [&](int x) {
        if (x < 0 || x >= W) return 0;
        int n = 0;
        for (int y = 0; y < H; ++y) n += edge(x, y);
        return n;
    };
    // An outer hit stays only if the column r8 further inward has at least 4 edge points. One
    // entry is always kept, so count is never zero.
    size_t begin = 0, n = xs.size();
    while (n - begin > 1 && columnEdges(xs[begin] + r8) < 4) ++begin;
    if (n - begin > 1)
        while (n - begin > 1 && columnEdges(xs[n - 1] - r8) < 4) --n;
    xs = std::vector<int>(xs.begin() + long(begin), xs.begin() + long(n));
    ys = std::vector<int>(ys.begin() + long(begin), ys.begin() + long(n));
    const int count = int(xs.size());
    left = std::max(1, xs.front() - step0);
    right = std::min(xs.back() + step0, W - 1);
    /* Top: sorted first edges, then the first band of a strong rise. */
    int E = 0;
    const int topBand = std::min(H, r10);
    for (int y = 0; y < topBand; ++y)
        for (int x = 0; x < W; ++x) E += edge(x, y);
    long sumY = 0;
    for (int y : ys) sumY += y;
    const int A = int(sumY / count);
    bool sorted = false;
    int T = 0;
    if (!(A < r50 && E > r50)) {
        std::vector<int> sy = ys;
        std::sort(sy.begin(), sy.end());
        // A tenth is cut off each end as outliers: of 40 heights, entries 4 to 35 are searched. At
        // res = 200 a first height above 20 of 130 gives T = 30.
        const int k = static_cast<int>(0.1f * count + 0.5f);
        for (int i = k; i < count - k; ++i)
            if (sy[size_t(i)] > r10) {
                T = sy[size_t(i)] - r50;
                sorted = true;
                break;
            }
    }
    if (sorted) top = T;
    auto bandCount = [&](int y0, int y1) {
        int c = 0;
        for (int x = 0; x < W; ++x) {
            int k = 0;
            for (int y = std::max(y0, 0); y < std::min(y1, H); ++y) k += edge(x, y);
            // The cap limits what one long vertical line adds: at res = 200, 16 of a band's 20
            // rows.
            c += std::min(k, r8);
        }
        return c;
    };
    int P = 0;
    for (int s = 0; s < H && r10 > 0; s += r10) {
        const int C = bandCount(s, s + r10);
        if (C - P > r50) {
            // One band above the rise; it replaces the sorted estimate only when higher. A rise in
            // the first band gives a negative value, raised to 1 below.
            const int cand = s - r10;
            if (!sorted || cand < T) top = cand;
            break;
        }
        P = C;
    }
    if (top < 1) top = 1;
    P = 0;
    for (int s = H; r10 > 0;) {
        const int C = bandCount(s - r10, s + 1);
        if (C - P > r50) {
            bottom = s + r10;
            break;
        }
        P = C;
        s -= r10;
        if (s <= 0) break;
    }
    bottom = std::min(bottom, H - 1);
    const int M = static_cast<int>(4.0f * res);
    if (bottom - top < M) {
        // Half the missing height goes to each side: at res = 200, 300 to 700 becomes 100 to 900.
        // Clipping at the grid's border can leave less than M.
        const int e = (M - (bottom - top)) >> 1;
        top = std::max(1, top - e);
        bottom = std::min(bottom + e, H - 1);
    }
    if (bottom <= top) {
        top = 1;
        bottom = H - 1;
    }
    if (right <= left) {
        left = 1;
        right = W - 1;
    }
    info->nDocPos_Top = top;
    info->nDocPos_Left = left;
    info->nDocPos_Right = right;
    info->nDocPos_Bottom = bottom;
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

}  // namespace imva
