/* The threshold of one text component of the region analysis, from the
 * histogram of its block levels: the dark level where the histogram's
 * first hundredth ends, its peaks and valleys, and the rules that choose
 * between them. */
#include <algorithm>
#include <initializer_list>

#include "LTInternal.h"
#include "lThreshold.h"

namespace imva {
namespace lt {

namespace {

// Positions are bin numbers, and 0 means none, which works because the scan starts at bin 1. dk is
// the dark level and hb the index of the highest peak.
struct Scan {
    int64_t pk[10] = {}, val[10] = {};
    int32_t np = 0;
    int64_t dk = 0;
    int32_t hb = 0;
};

// Walks bins 1 to 163 in one go, looking in turn for a peak and for the valley after it. mp is the
// least rise that makes a peak, and budget the count that may pass before the dark level is set.
Scan PeaksOf(const int64_t* h, int64_t budget, int64_t mp) {
    Scan r;
    auto visit = [&](int64_t i) {
        if (r.dk != 0) return;
        budget -= h[i];
        // dk is the bin before the one that overdraws the budget. With a budget of 10 and counts
        // 4, 5 and 3 in bins 1 to 3, bin 3 takes it to -2, so dk is 2.
        if (budget < 0) r.dk = i - 1;
    };
    int64_t i = 1;
    while (i <= 163 && r.np < 10) {
        /* Peak search. */
        int64_t P = -1;
        for (; i <= 163; ++i) {
            visit(i);
            const bool high = h[i] >= mp && h[i] > h[i + 1] && h[i] > h[i + 2];
            // After the first peak, a new one must also stand mp above the last valley, so ripples
            // on the valley floor don't count.
            if (high && (r.np == 0 || h[i] >= h[r.val[r.np - 1]] + mp)) {
                P = i;
                break;
            }
            // Until the next peak turns up, the last valley slides to a lower bin, which also
            // lowers the height that peak has to reach.
            if (r.np > 0 && h[i] < h[r.val[r.np - 1]]) r.val[r.np - 1] = i;
        }
        if (P < 0) break;
        r.pk[r.np] = P;
        const int64_t drop = std::min(mp, h[P] / 4);
        /* Valley search. */
        int64_t X = P + 1;
        for (; X <= 163; ++X) {
            visit(X);
            const int64_t z = h[X], w1 = h[X + 1], w2 = h[X + 2], hk = h[r.pk[r.np]];
            enum { Next, High, Depth } test = Next;
            // Only the Depth test can accept a valley, and it needs dk, so no valley is taken
            // before the dark level is known. High merely gives up the peak when a bin rises above
            // it.
            if (z < w1 && z < w2) test = r.dk == 0 || w2 < w1 ? High : Depth;
            else if (z != 0) test = High;
            else if (w1 <= w2 && r.dk != 0) test = Depth;
            if (test == High) {
                if (hk < z) break;
            } else if (test == Depth) {
                if (hk < z || (z + drop >= hk && hk < w1)) break;
                // A valley lies at least four bins past its peak and at least mp - 1 below it:
                // with mp 10 and a peak of 50, a count of 41 still passes.
                if (r.pk[r.np] + 3 < X && z + mp - 1 <= hk) {
                    const int32_t n = r.np;
                    // A peak within two bins of the last valley, where the counts were still
                    // falling, belongs to the same slope. The old valley moves to X and the peak
                    // is forgotten, so np stays as it is.
                    if (n > 0 && r.val[n - 1] + 2 >= r.pk[n] && h[r.val[n - 1] + 1] < h[r.val[n - 1] - 1]) {
                        r.val[n - 1] = X;
                        r.pk[n] = 0;
                    } else {
                        r.val[n] = X;
                        ++r.np;
                    }
                    break;
                }
            }
        }
        i = X + 1;
    }
    /* A last peak without a valley is dropped, and the count of peaks goes
     * down by one with it. */
    if (r.np < 10 && r.pk[r.np] != 0 && r.val[r.np] == 0) {
        r.pk[r.np] = 0;
        --r.np;
    }
    if (r.np >= 2)
        for (int32_t j = 1; j < r.np; ++j)
            if (h[r.pk[j]] > h[r.pk[r.hb]]) r.hb = j;
    return r;
}

}  // namespace

uint8_t ComponentThreshold(const uint32_t* hist, uint8_t level, int64_t blocks, int64_t Bc) {
    /* Smoothed counts, with room for the reads two bins past the scan. */
    int64_t h[258] = {};
    h[0] = 2 * int64_t(hist[0]) + hist[1];
    for (int i = 1; i <= 254; ++i) h[i] = int64_t(hist[i - 1]) + hist[i] + hist[i + 1];
    h[255] = h[254] + 2 * int64_t(hist[255]);
    int64_t z = 0, s = 0;
    for (int i = 1; i <= 163; ++i)
        if (h[i]) ++z, s += h[i];
    int am = 0;
    for (int i = 1; i <= 254; ++i)
        if (h[i] > h[am]) am = i;
    // One above the mean of the filled bins. With no filled bin it is 2, which also avoids
    // dividing by zero.
    const int64_t v = z == 0 ? 2 : s / z + 1;
    int64_t Lv = level;
    // This return skips the clamp to 16 to 116 that ends the function.
    if (v <= 3 && blocks >= 145) return level;
    // The hundredth counts only when it exceeds v, which takes about a hundred filled bins. For s
    // = 30000, 150 bins give v = 201 and a budget of 300, while 50 bins give v = 601 and a budget
    // of 602.
    const int64_t budget = s / 100 <= v ? v + 1 : s / 100;
    // Kept at 1 or more, so that an empty bin can't pass as a peak. For v = 101, a highest bin of
    // 700 and s = 5000, the smallest of 101, 50 and 25 wins.
    const int64_t mp = std::max<int64_t>(1, std::min({v, h[am] / 14, std::min<int64_t>(s / 200, 36)}));
    const Scan sc = PeaksOf(h, budget, mp);

    const LtModuleValues& mv = LtValues();
    const int64_t dy = mv.dyThreshold, bm = mv.bkMargin, dt = 2 * int64_t(mv.dyThreshold);
    // A pk1 of 0 means there is no second peak. When pk1 is set, val1 is set too, since a peak
    // without a valley was dropped.
    const int64_t pk0 = sc.pk[0], pk1 = sc.pk[1], val0 = sc.val[0], val1 = sc.val[1], dk = sc.dk;
    const int32_t np = sc.np;
    const int64_t s1 = s / 100;
    // Sums the bins below j, with bin 0 included and j itself left out.
    auto cum = [&](int64_t j) {
        int64_t c = 0;
        for (int64_t i = 0; i < std::min<int64_t>(j, 256); ++i) c += h[i];
        return c;
    };
    const bool first = sc.hb == 0;
    const int64_t mid = (pk0 + pk1) / 2;

    // This and the next rules read Lv and overwrite it, so one that calls another has to do so
    // before changing Lv itself.
    auto R = [&] {
        if (val0 - pk0 < dy - dy / 4) Lv = std::min({std::max(val0, Lv), val1, val0 + dy});
        else if (dk < 17 && first && Lv < pk0) Lv = std::min(Lv, dk + dy);
        else Lv = val0;
    };
    auto F = [&] {
        if (2 * h[pk1] < h[pk0] && np == 2 && pk1 < pk0 + dy && val1 < pk1 + dy && val0 < pk0 + bm)
            Lv = std::max(dy + dk, val1);
        else
            Lv = std::min(dk + dy, val0);
    };
    auto Q = [&] {
        if (first && pk0 > 16 && Lv > 16) {
            if (pk0 <= dk + dy) R();
            else Lv = dk < 17 && Lv < pk0 ? std::min(Lv, dk + dy) : val0;
        } else {
            F();
        }
    };
    auto L = [&] { Lv = !first || np < 3 ? std::min<int64_t>(val0, 127) : mid; };
    auto N = [&] {
        if (Lv == 127) return L();
        if (np > 2) Lv = val0;
        else if (dk >= val0) Lv = dy + dk;
        else if (val0 >= dk + dt && dy + dk < pk0) Lv = dy + dk;
        else if (dy + 45 < Lv || Lv <= pk1 || bm + pk0 + bm / 2 <= pk1) Lv = val0;
        else Lv = std::min(pk1 + dy, Lv);
    };
    auto testOrR = [&] {
        if (dk + dy < pk0) Lv = val0;
        else R();
    };

    // pk0 is 0 here as well, because an unfinished first peak was dropped.
    if (pk1 == 0 && val0 == 0) {
        if (Bc >= 2) return 16;
        if (Lv + dt >= pk0) Lv = std::min(std::max(pk0 + bm, Lv), dy);
    } else if (pk1 == 0 && Lv == 127) {
        if (pk0 > dy + dk) Lv = dk;
        else if (Bc < 2) Lv = std::min<int64_t>(val0 + bm, 126);
        else Lv = dk + 30 < val0 ? val0 : std::min<int64_t>(val0 + dy, 126);
    } else if (pk1 == 0 && pk0 < 17) {
        Lv = pk0 + bm;
    } else if (pk1 == 0 && (dk < 17 || dy + dk < pk0)) {
        if (dk + dt <= pk0) Lv = dk;
        else if (dk < 17 && Lv < pk0 && dy + dk < Lv) Lv = pk0 < dk + bm ? std::min(dy + pk0, val0) : dy + dk;
        else if (val0 > Lv && pk0 < Lv && dk + dt <= Lv) Lv = dy + dk;
        else Lv = std::min({dy + pk0, val0, Lv});
    } else if (pk1 == 0) {
        if (Bc < 2) Lv = pk0 <= dk + bm ? val0 : std::min(val0, Lv);
        else if (dk + bm <= pk0) Lv = cum(pk0) >= 8 * mp ? std::min(val0, Lv) : val0;
        else Lv = np == 1 ? pk0 + dy : std::max(val0, std::min(val0 + dt, Lv));
    } else if ((first && np < 3) || pk0 < bm + dk) {
        if (dk < 17) Q();
        else if (pk0 > 16) {
            if (first || pk1 - pk0 < dy - dy / 4) testOrR();
            else Lv = val0;
        } else if (first) {
            testOrR();
        } else {
            F();
        }
    } else if (dk <= 16) {
        Q();
    } else if (Lv < mid) {
        if (mp < Bc || Lv < pk0) {
            // Asks whether less than about four hundredths of the counts lie below Lv. If so, Lv
            // no longer limits the result.
            if (cum(Lv) < 4 * s1 && (pk0 < dy + dk || pk0 < dy + Lv)) Lv = std::min(pk0 + dt, val0);
            else Lv = std::min({pk0 + dt, val0, Lv});
        } else if (h[val0] != 0 || Lv > 19) {
            Lv = pk0 <= dk + dy ? val0 : dk;
        } else {
            Lv = val1;
        }
    } else if (Bc < mp || val0 + dy <= Lv) {
        N();
    } else if (Lv == 127) {
        L();
    } else if (Lv <= pk1 + dt) {
        // As above, Lv takes part in the minimum only when enough counts, here about eight
        // hundredths, lie below the first peak.
        Lv = cum(pk0) < 8 * s1 ? std::min(pk0 + dt, val0) : std::min({pk0 + dt, val0, Lv});
    } else {
        Lv = pk1 + dy;
    }
    /* Clamped before it is narrowed, so a level above the byte stays light. */
    return uint8_t(std::clamp<int64_t>(Lv, 16, 116));
}

}  // namespace lt
}  // namespace imva
