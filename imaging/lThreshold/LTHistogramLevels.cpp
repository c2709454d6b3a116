/* The peak-and-valley scan of a page or channel histogram and the page
 * levels the region analysis takes from it. */
#include <algorithm>

#include "LTInternal.h"
#include "lThreshold.h"

namespace imva {
namespace lt {

namespace {

/* Histogram slot with the guards: what lies beyond them reads as empty. */
struct Bins {
    const uint32_t* H;
    // The guards return 0, and the counts come back signed, so the differences taken below can go
    // negative instead of wrapping.
    int64_t operator[](int64_t i) const { return i >= 0 && i <= 257 ? int64_t(H[i]) : 0; }
};

}  // namespace

// Each round looks for one peak and the valley behind it in slot i, then keeps the slot or folds
// it into the previous valley. Peaks are sought in bins 0 to 255, but the look-ahead reads 256 and
// 257, so hist needs 258 entries. V is written at most one slot past the last accepted peak; later
// slots keep the caller's values.
int32_t ScanHistogramPeaks(const uint32_t* hist, int32_t f, int32_t n, bool levelSet, int32_t* P, int32_t* V) {
    const Bins H{hist};
    const int64_t F = 2 * int64_t(f), g = f / 2;
    std::fill(P, P + 10, 0);
    V[0] = levelSet ? 1 : 0;
    int64_t o = 0, t = -2;
    int32_t i = 0;
    /* Every round moves the scan at least one bin on; the bound only keeps
     * a malformed histogram from holding the call. */
    for (int guard = 0; guard < 4096; ++guard) {
        int64_t u = t + 2 < o ? o + 1 : t + 2;
        if (u > 255) {
            P[i] = V[i] = 256;
            return i;
        }
        P[i] = int32_t(u);
        int64_t j = u, E = H[u];
        t = u;
        // V[i] still holds the previous valley here, so a new peak must at least reach that
        // valley's height.
        int64_t w = H[V[i]];
        if (levelSet) w = std::max<int64_t>(w, f);
        int64_t k = 0;
        for (int inner = 0; inner < 4096; ++inner) {
            /* Peak search from u. */
            int64_t G = std::max<int64_t>(H[o] - F, 0);
            for (; u <= 255; ++u) {
                if (H[u] >= w) {
                    if (H[u + 1] < H[u] && H[u + 2] < H[u] && H[u + 1] != 0) break;
                } else if (H[u] < G) {
                    // A bin more than F below the starting low point lowers the bar for a peak to
                    // F above itself. With F 2000 and H[o] 9000, a bin of 6500 brings w down to
                    // 8500.
                    o = u;
                    w = H[u] + F;
                    if (H[u] > F) G = std::max(G, H[u] - F);
                }
            }
            const bool past = u > 255;
            if (past) u = 256;
            if (past || H[u] > E) {
                t = u;
                E = past ? 0 : H[u];
            }
            P[i] = int32_t(t);
            if (past && H[j] < H[j + 1]) {
                j += 2;
                u = j;
            }
            /* Valley descent. */
            const int64_t m = std::min(g, E / 4);
            bool resumed = false;
            for (k = u + 1; k <= 255; ++k) {
                const bool dip = H[k] < H[k + 1] && H[k] < H[k + 2];
                if (H[k] != 0 && !dip) {
                    if (H[k] <= H[u]) continue;
                } else if (E >= m + H[k]) {
                    break;
                }
                u = k;
                resumed = true;
                break;
            }
            if (resumed) continue;
            if (k > 255) k = 256;
            V[i] = int32_t(k);
            /* A valley right after its peak that is barely lower is none. */
            if (u <= 255 && k - t <= 2 && E < m + H[k + 1]) {
                u = k + 1;
                w = H[k] > f ? H[k] / 2 : std::max<int64_t>(f, std::min(2 * H[k], (H[k] + H[k + 1]) / 2));
                continue;
            }
            break;
        }
        // A peak at 255, or none, ends the scan uncounted.
        if (t > 254) return i;
        bool merge = false;
        if (i > 0) {
            // With f 1000 and a previous valley of 3000 at bin 100, a peak of 3400 at bin 112 is
            // merged: it is below 3500 and within 15 bins.
            if (levelSet)
                merge = (H[t] < g + H[V[i - 1]] && t <= V[i - 1] + 15) || (H[t] < H[P[i - 1]] && t <= V[i - 1] + 4);
            else
                merge = H[P[i]] < f + H[V[i - 1]];
        }
        if (merge) {
            const bool lower = H[V[i]] < H[V[i - 1]] && (!levelSet || V[i] <= 255);
            if (lower) V[i - 1] = V[i];
            // Otherwise t stays on the rejected peak and the next round starts two bins after it,
            // still filling slot i.
            if (!levelSet || lower) t = V[i];
            o = V[i - 1];
            continue;
        }
        if (i + 1 < 10) V[i + 1] = V[i];
        o = V[i];
        t = V[i];
        ++i;
        if (i >= (levelSet ? n - 1 : n)) return i;
    }
    return i;
}

// The level scan returns at most n - 1 peaks, which leaves V[n - 1] and V[n] free for the two
// levels written here. V[1] and V[2] are read even when the scan did not reach them, so the caller
// must fill V beforehand.
void FindHistogramLevels(const uint32_t* hist, uint32_t total, int32_t* P, int32_t* V, int32_t n, uint8_t* mean,
                         uint8_t background, uint8_t* levelOut) {
    const Bins H{hist};
    int64_t N = total;
    const int32_t f = int32_t(N / 1000);
    int32_t e = std::min<int32_t>(*mean, 128);
    const LtModuleValues& mv = LtValues();
    const int32_t peaks = ScanHistogramPeaks(hist, f, n, true, P, V);
    /* The level is one byte; an empty slot (256) reads as the lightest. */
    auto byte = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, 255)); };
    int32_t level = byte(V[0]);
    V[n - 1] = V[1];
    int32_t l = 0;
    if (peaks >= 2 && P[1] <= 255)
        for (int32_t j = 1; j < peaks && P[j] <= 255; ++j)
            if (H[P[j]] > H[P[l]]) l = j;

    const bool skipDark = (l == 0 && V[1] > 255) || level >= 128 || (l == 1 && P[1] > 128);
    if (!skipDark) {
        int64_t o = 0;
        for (int pass = 0; pass < 2; ++pass) {
            // Walks from the first peak towards black until a bin is lower than both its darker
            // neighbours. If that runs down to 15, the second pass repeats it with the tolerance
            // o, which accepts shallower dips.
            int64_t m = P[0];
            while (m > 15 && !(H[m] < o + H[m - 1] && H[m] < o + H[m - 2])) --m;
            if (P[0] > 15 && m < 15) m = 15;
            // Stored before the adjustments below, which change level and m but not this slot.
            V[n - 1] = int32_t(m);
            level = byte(m);
            int64_t d = N;
            // For a light first peak with the next one close behind, the level moves down to where
            // the running count passes a twentieth of the pixels, if that comes before m.
            if (P[0] >= 128 && P[1] - P[0] <= 29) {
                d = N / 20;
                int64_t run = 0;
                for (int64_t j = 0; j < m; ++j) {
                    run += H[j];
                    if (run > d) {
                        level = byte(j), m = j;
                        break;
                    }
                }
            }
            if (peaks <= 2 && level >= 128) {
                int64_t run = 0, j = 0;
                for (; j <= 126; ++j) {
                    run += H[j];
                    if (run > d / 16) break;
                }
                level = e = byte(j), m = j;
            }
            N = d;
            if (m != 15 || pass == 1) break;
            o = std::max<int64_t>(N / 1000, 1);
        }
    }

    bool skipLight = false;
    if (l >= 1) {
        V[n] = (V[l - 1] + P[l]) / 2;
        if (l == 1 && V[2] > 255) {
            V[n - 1] = V[n - 1] < e ? level : e;
            skipLight = true;
        }
    } else {
        // hb is a histogram bin, whereas l is a peak index.
        int32_t hb = P[1];
        for (int32_t j = 2; j < peaks; ++j)
            if (H[P[j]] > H[hb]) hb = P[j];
        V[n] = hb > 128 ? 128 : P[1] == 256 ? level : (P[1] + level) / 2;
    }
    if (!skipLight && background >= 128 && l == 0 && P[0] > 127) {
        // The two cases meet at 157: a peak at 150 gives 120, one at 157 or above gives 127.
        level = V[n - 1] = P[0] <= 157 ? P[0] - 30 : 127;
        if (V[0] < e + mv.bkMargin) *mean = uint8_t(level);
    }
    if (level <= 126 && V[n - 1] > 255) V[n - 1] = 127;
    // Keeps the second level at least dyThreshold from a light background where it can, but not
    // below the main level.
    if (background >= 128 && V[n - 1] > 127 && background < V[n - 1] + mv.dyThreshold)
        V[n - 1] = std::max(V[n - 1] - mv.dyThreshold, level);
    // With the first peak at 20, a level of 60 becomes 40.
    if (level > 2 * P[0] && level - P[0] > 30) level = (level + P[0]) / 2;
    *levelOut = uint8_t(byte(level));
}

}  // namespace lt
}  // namespace imva
