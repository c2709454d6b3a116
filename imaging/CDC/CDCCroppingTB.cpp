/* The top and bottom border sweeps: a line tilted by the skew moves from
 * outside the page towards it until enough marked pixels have accumulated;
 * the edge line is then traced to its ends to refine the page corners. */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "CDCCommon.h"
#include "CDCCropping.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCCropping.c";

// A negative x means the corner was not found. The row alone says nothing, so test set() before
// using y.
struct Point {
    int x = -1, y = 0;
    bool set() const { return x >= 0; }
};

// The geometry shared by the sweep, the corner traces and the shadow checks. off[x] is how many
// rows the tilted line lies below its row at the middle column, so the line at y0 passes through
// (x, y0 + off[x]). The parameters, info and the map are borrowed and must outlive it.
struct Sweep {
    const CdcCropTB& a;
    CDC_INFO* info;
    int W, H, step, dpi;
    const uint8_t* map;
    std::vector<int> off;
    bool Marked(int x, int y) const {
        // The range tests come first because Trace probes columns and rows beyond the map; a point
        // outside counts as unmarked.
        return x >= 0 && x < W && y >= 0 && y < H && (map[long(y) * step + x] & a.mask) != 0;
    }
    // A column outside the image takes the offset of the nearest edge column, which keeps the
    // index within the table.
    int Off(int x) const { return off[size_t(std::min(std::max(x, 0), W - 1))]; }
};

/* The distance to the first of n rows from p (a column's pixel), stepping
 * `stride` bytes a row, whose mark byte has a bit of mask; -1 for none. The
 * caller keeps all n rows inside the map. */
int FirstMarked(const uint8_t* p, long stride, int n, uint8_t mask) {
    // The index is a distance in rows: 0 means p itself is marked. With n at zero or below nothing
    // is read and the result is -1.
    for (int i = 0; i < n; ++i, p += stride)
        if (*p & mask) return i;
    return -1;
}

/* Follows the edge line from a corner towards one side (dir -1 left, +1
 * right); the corner ends one column beyond the last column taken. */
Point Trace(const Sweep& s, Point c, int dir) {
    // a.S is the number of consecutive missed columns the trace tolerates. A taken column refills
    // it, so short gaps in the edge do not end the line.
    const int budget = s.a.S;
    int left = budget, xk = c.x, yk = c.y, last = c.x;
    for (int xn = xk + dir; xn >= 0 && xn < s.W && left > 0; xn += dir) {
        // The row is predicted from the last taken column, not from the previous one, so a gap
        // adds no rounding error. With yk = 100 and offsets 3 at xk and 5 at xn, the row is 102.
        const int row = yk + s.Off(xn) - s.Off(xk);
        bool taken = s.Marked(xn, row);
        int moveY = 0;
        // A gap is bridged by looking up to budget - 1 columns ahead, one row either way. A mark
        // there takes this column at its predicted row, because moveY stays 0.
        if (!taken && budget >= 2 && xn >= 1)
            for (int j = 1; j < budget && !taken; ++j)
                for (int dy = -1; dy <= 1 && !taken; ++dy) taken = s.Marked(xn + dir * j, row + dy);
        // Failing that, the line may step up or down. Smaller distances are tried first and the
        // row below before the row above, so the nearest mark decides the step.
        if (!taken && s.a.M >= 3)
            for (int dd = 2; dd < s.a.M && !taken; ++dd) {
                if (s.Marked(xn, row + dd))
                    taken = true, moveY = dd;
                else if (s.Marked(xn, row - dd))
                    taken = true, moveY = -dd;
            }
        if (taken) {
            // The line is re-anchored here, step included, and later predictions start from this
            // point.
            yk = row + moveY;
            xk = last = xn;
            left = budget;
        } else {
            --left;
        }
    }
    return {last + dir, yk};
}

/* The side shadow at a corner, on rows beyond it (vdir +1 below a top corner,
 * -1 above a bottom corner). Negative statuses are passed on. */
int CornerShadow(const Sweep& s, Point c, int vdir, int hdir, int* shadow) {
    const CdcCropTB& a = s.a;
    // Rows are sampled two scale units apart and at least one row apart: a scale of 2.6 rounds to
    // 3 and gives 6, while 0.3 rounds to 0 and gives 1. Without the minimum the loop would repeat
    // the same row.
    const int spacing = std::max(2 * static_cast<int>(std::fabs(s.info->fScaleY + 0.5f)), 1);
    std::vector<int> rows, table(static_cast<size_t>(s.H), 0);
    // Sampling starts a.P + a.R rows past the corner. If one of the a.count rows falls off the
    // image the check is dropped, with success and *shadow unchanged.
    for (int r = c.y + vdir * (a.P + a.R); int(rows.size()) < a.count; r += vdir * spacing) {
        if (r < 0 || r >= s.H) return kCdcOk;
        rows.push_back(r);
    }
    // The table is indexed by image row and holds the skew shift since the corner less the
    // corner's column. Rows that are not sampled keep 0.
    for (int r : rows) table[size_t(r)] = static_cast<int>((r - c.y) * a.k + 0.5) - c.x;
    CdcShadowArgs sh{hdir, 1, s.info->pSmpImageLum, s.W, s.H, s.info->nSmpStep, a.count, 0, rows.data(),
                     table.data(), a.count, a.w, a.O, a.Q, a.Z, a.X, 0, a.shortSum, a.shortSum, a.largeStep,
                     a.deepDrop, a.leastRise};
    int result = 0;
    const int r = cdcDetectShadowLR(sh, &result);
    if (r < 0) return r;
    // A result above -a.V is ignored and leaves the 0 that UpdateSide has just stored.
    if (r == kCdcOk && result <= -a.V) *shadow = result;
    return r;
}

/* Refines the left (side 1) or right (side 2) border point from a corner. */
int UpdateSide(const Sweep& s, Point c, int side, int vdir, int found[4], int shadow[4]) {
    if (!c.set()) return kCdcOk;
    const CdcCropTB& a = s.a;
    CDC_INFO* info = s.info;
    const double k = a.k;
    const int cv = a.b ? static_cast<int>(a.g * a.U + 0.5) : 0;
    int& X = side == 1 ? info->nBorderPos_L_X : info->nBorderPos_R_X;
    int& Y = side == 1 ? info->nBorderPos_L_Y : info->nBorderPos_R_Y;
    // The column where the present border line crosses the corner's row. With X = 200, Y = 500, k
    // = 0.02 and c.y = 600 the shift is 2, giving 198.
    const int projected = X - static_cast<int>((c.y - Y) * k + 0.5);
    // A border already found is moved only when the corner lies outside it by more than cv; a
    // corner further in is ignored.
    const bool beyond = side == 1 ? c.x < projected - cv : c.x > projected + cv;
    if (!beyond && found[side]) return kCdcOk;
    const bool wasFound = found[side] != 0;
    // Without a.b and without an earlier border the corner itself becomes the border point.
    // Otherwise Y is kept and X is chosen so that the tilted line through (X, Y) meets the corner.
    if (!a.b && !wasFound) {
        X = c.x;
        Y = c.y;
    } else {
        X = c.x - static_cast<int>((Y - c.y) * k + 0.5);
    }
    // Uses the old border, projected before X was overwritten, and shifted by its shadow.
    const int D = std::abs(c.x - (projected - shadow[side]));
    int status = kCdcOk;
    // A border that is new or has moved this far makes the old shadow value stale. It is cleared
    // first, so it stays 0 when the new check is disabled or finds nothing.
    if (D >= a.O || !wasFound || (D >= a.V && D < a.Wd)) {
        shadow[side] = 0;
        if (!a.noSideShadow && a.b) status = CornerShadow(s, c, vdir, side == 1 ? 1 : -1, &shadow[side]);
    }
    found[side] = 1;
    return status;
}

// found and shadow are indexed 0 top, 1 left, 2 right, 3 bottom. Besides its own entry a sweep may
// update the left and right ones through UpdateSide.
int CropTB(const CdcCropTB& a, CDC_INFO* info, int found[4], int shadow[4], bool bottom) {
    const int me = bottom ? 3 : 0;
    /* bad counts are refused before anything is written */
    if (a.w < 1 || a.count < 1 || a.M < 1 || a.count > 256 || 2 * a.M > 256) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Wrong parameters.\n");
        return kCdcWrongParams;
    }
    found[me] = shadow[me] = 0;
    Sweep s{a, info, info->nWidth, info->nHeight, info->nEdgeStep, info->nResolution, info->pEdgeOrigin, {}};
    const int W = s.W, H = s.H, dpi = s.dpi;
    const int K = static_cast<int>(a.k * (1 << a.o) + 0.5);
    s.off.resize(size_t(W));
    // The slope K has a.o fraction bits and the added half unit rounds, so a.o must be at least 1.
    // With a.o = 10, K = 20, W = 1000 and x = 900: (512 + 8000) >> 10 = 8 rows.
    for (int x = 0; x < W; ++x) s.off[size_t(x)] = ((1 << (a.o - 1)) + (x - W / 2) * K) >> a.o;
    // A central band as many columns wide as the resolution; on a narrower image it becomes the
    // full width.
    const int Bw = static_cast<int>(dpi + 0.5);
    int band0 = (W - Bw) / 2, band1 = band0 + Bw;
    if (band0 < 0 || band1 > W) band0 = 0, band1 = W;
    // With a.e set, a.f columns on either side of the middle are left out. Otherwise both bounds
    // are 0 and no column is skipped.
    const int gap0 = a.e ? std::max(W / 2 - a.f, 0) : 0, gap1 = a.e ? std::min(W / 2 + a.f, W) : 0;
    const int weight = static_cast<int>(0.4 * (1 << a.o) + 0.5);
    std::vector<int> hist(static_cast<size_t>(2 * a.M), 0), cand;
    cand.reserve(size_t(std::max(a.t, W)));
    bool armed = true;
    const int D8 = static_cast<int>(0.8 * dpi);
    // Looks for marks on the lines above the start. If a window of a.count lines already exceeds
    // a.L, the main sweep starts disarmed, so that this clutter is not taken for the page edge.
    if (!bottom && a.preCheck && static_cast<int>(0.8f * dpi) > 0) {
        const int d8 = static_cast<int>(0.8f * dpi);
        for (int y0 = -d8; y0 < 0; ++y0) {
            // Brings the oldest count of the window to the front, where the new count replaces it.
            std::rotate(hist.begin(), hist.begin() + (a.count - 1), hist.begin() + a.count);
            int n = 0;
            for (int x = 0; x < W; ++x) {
                const int y = y0 + s.off[size_t(x)];
                if (y >= a.count && y < H && s.Marked(x, y)) ++n;
            }
            hist[0] = n;
            int sum = 0;
            for (int i = 0; i < a.count; ++i) sum += hist[size_t(i)];
            if (sum > a.L) {
                armed = false;
                break;
            }
        }
        std::fill(hist.begin(), hist.end(), 0);
    }
    int limit;
    const bool tall = static_cast<int>(4.0 * dpi) < info->nDocPos_Bottom - info->nDocPos_Top;
    if (!bottom) {
        // The sweep normally stops D8 rows short of the far end. At 100 dpi, with H = 1000 and the
        // document at rows 100 to 900, c = min(820, 920) = 820. With H = 150, c would be 70, below
        // D8, so the limit is 149.
        const int c = tall ? std::min(info->nDocPos_Bottom - D8, H - D8) : H - D8;
        limit = c >= D8 ? c : H - 1;
    } else {
        limit = tall ? std::max(D8, info->nDocPos_Top + D8) : D8;
        if (limit > H - D8) limit = 1;
    }
    const uint8_t mask = a.mask;
    long total = 0;
    int R = 0, A = 0, compDepth = 0;
    bool hit = false;
    Point leftCorner, rightCorner;
    // Both sweeps start off the image, so the end of the tilted line that leans towards the page
    // enters first.
    int y0 = bottom ? H + static_cast<int>((a.startMargin1 + a.startMargin2) * dpi) : -a.v;
    for (; bottom ? y0 > limit : y0 < limit; y0 += bottom ? -1 : 1) {
        // Read before the rotation brings this entry to the front, where it is overwritten.
        // Afterwards hist[i] is the count from i lines ago.
        const int old = hist.back();
        std::rotate(hist.rbegin(), hist.rbegin() + 1, hist.rend());
        cand.clear();
        int lineCount = 0, bandCount = 0, comp = 0, runs = 0, second = 0;
        bool leftFixed = false;
        Point lc, rc;
        compDepth = 0;
        for (int x = 0; x < W; ++x) {
            if (x >= gap0 && x < gap1) continue;
            const int y = y0 + s.off[size_t(x)];
            if (y < 0 || y >= H) continue;
            if (bottom && y < limit) continue;
            /* (x, y) lies in the map, and each window below stays in it:
             * rows 0 to H - 1, and not below limit looking up from the bottom. */
            const uint8_t* at = s.map + long(y) * s.step + x;
            if (*at & mask) {
                ++lineCount;
                if (x >= band0 && x < band1) ++bandCount;
            }
            // Clips the outward window at the map's edge: at the top, y = 2 and a.count = 5 leave
            // the three rows 2, 1 and 0.
            const int d = bottom ? std::min(a.count, H - y) : std::min(a.count, y + 1);
            int up = -1, down = -1;
            if (!bottom) {
                up = FirstMarked(at, -long(s.step), d, mask);
                if (a.corner) down = FirstMarked(at, s.step, std::min(d, H - y), mask);
                if (up >= 0) cand.push_back(x);
            } else {
                // From the bottom the inner window is searched only when the outer one is empty,
                // so a column gives at most one hit; from the top it can give two.
                down = FirstMarked(at, s.step, d, mask);
                if (down >= 0)
                    cand.push_back(x);
                else if (a.corner)
                    up = FirstMarked(at, -long(s.step), std::min(a.count, y - std::max(limit, 0) + 1), mask);
            }
            /* outer = the window towards the outside of the page */
            const int outer = bottom ? down : up, inner = bottom ? up : down;
            if (a.corner) {
                const int hits = (outer >= 0) + (inner >= 0);
                if (hits) {
                    runs += hits;
                    // The left corner is provisional until its run has more than a.count2 hits. A
                    // column without hits resets the run and the next hit starts a new candidate;
                    // columns skipped by continue neither extend nor break it.
                    if (!leftFixed) {
                        if (second == 0) {
                            lc.x = x;
                            lc.y = bottom ? (outer >= 0 ? y + outer : y - inner)
                                          : (outer >= 0 ? y - outer : y + inner);
                        }
                        second += hits;
                        if (second > a.count2) leftFixed = true;
                    }
                    if (outer >= 0 && runs > a.count2) {
                        rc.x = x;
                        rc.y = bottom ? y + outer : y - std::max(inner, 0);
                    }
                } else {
                    if (runs > a.count2) rc = {x, y};
                    runs = second = 0;
                }
            }
            // Where the clipped window ends within a.u rows of the map's edge, a.comp adds that
            // column's share for rows that could not be seen. A null table turns this off.
            if (outer >= 0 && a.comp && a.comp[x] > 0 &&
                (bottom ? y + d - 1 >= H - a.u : y - (d - 1) < a.u)) {
                comp += a.comp[x];
                compDepth = d - 1;
            }
        }
        // From the top, central pixels weigh 1.4: 20 marks with 10 in the band give 24 when a.o is
        // 10.
        hist[0] = (((1 << (a.o - 1)) + bandCount * weight) >> a.o) + lineCount;
        if (bottom) hist[0] = lineCount;
        total = total - old + lineCount;
        A = 0;
        // A is how many lines back the edge starts: the oldest line above a.L, else the strongest
        // recent line, with ties going to the older one.
        for (int i = 2 * a.M - 1; i >= 1; --i)
            if (hist[size_t(i)] > a.L) {
                A = i + 1;
                break;
            }
        if (!A && lineCount > a.L) A = 1;
        if (!A) {
            int best = 0, at = 0;
            for (int i = 1; i < a.M; ++i)
                if (hist[size_t(i)] >= best && hist[size_t(i)] > 0) best = hist[size_t(i)], at = i;
            if (lineCount > best)
                A = 1;
            else if (best > 0)
                A = at + 1;
        }
        R = comp;
        for (int i = 0; i < a.count; ++i) R += hist[size_t(i)];
        // While disarmed nothing can trigger. Once the window has drained to a.L the counts are
        // cleared, so earlier clutter cannot add to a later hit.
        if (armed) {
            if (R > a.K || total > a.N) {
                hit = true;
                leftCorner = lc;
                rightCorner = rc;
                break;
            }
        } else if (R <= a.L) {
            std::fill(hist.begin(), hist.end(), 0);
            total = 0;
            armed = true;
        }
    }
    int status = kCdcOk;
    int& X = bottom ? info->nBorderPos_B_X : info->nBorderPos_T_X;
    int& Y = bottom ? info->nBorderPos_B_Y : info->nBorderPos_T_Y;
    if (hit) {
        if (R > a.K && !a.noShadow) {
            // The detector gets its own copy, which keeps s.off intact for the traces below.
            std::vector<int> table(s.off);
            CdcShadowArgs sh{bottom ? -1 : 1, 0, info->pSmpImageLum, W, H, info->nSmpStep, int(cand.size()), y0,
                             cand.data(), table.data(), a.w, a.count, a.P, a.R, a.Z, a.X, a.Y, a.longSum,
                             a.shortSum, a.largeStep, a.deepDrop, a.leastRise};
            const int r = cdcDetectShadowTB(sh, &shadow[me]);
            if (r < 0) return r;
            status = r;
        }
        // Candidates are in column order. The bottom uses the middle one, the top the one nearest
        // the centre: of 100, 200 and 600 with W = 1000, 200 and 600 respectively.
        int xb = W / 2;
        if (!cand.empty()) {
            const size_t mid = cand.size() / 2;
            xb = cand[mid];
            if (!bottom)
                for (int c : cand)
                    if (std::abs(c - W / 2) < std::abs(xb - W / 2)) xb = c;
        }
        X = xb;
        const int rowAt = static_cast<int>(0.5 - (W / 2 - xb) * a.k);
        if (!bottom) {
            // A is subtracted only when the long total triggered the hit, since the edge may then
            // lie several lines back. With rowAt 3, y0 120, a.J 2, A 5 and no compDepth, Y is 116.
            Y = rowAt + y0 - compDepth - a.J - (R <= a.K ? A : 0);
            if (Y < 0) Y = 0;
        } else {
            Y = rowAt + y0 + compDepth + a.J + (R <= a.K ? A : 0);
            if (Y >= H) Y = H - 1;
            // A bottom point within 0.8 of the resolution from the top point is rejected. This
            // reads the top border, so cdcCroppingTop has to run first.
            const float d8 = static_cast<float>(static_cast<int>(0.8f * dpi));
            const long dx = X - info->nBorderPos_T_X, dy = Y - info->nBorderPos_T_Y;
            if (float(dx * dx + dy * dy) <= d8 * d8) hit = false;
        }
    }
    // Without a hit the document's own bounds supply the point, and the call still succeeds with
    // found at 0.
    if (!hit) {
        found[me] = 0;
        shadow[me] = 0;
        Y = bottom ? info->nDocPos_Bottom : info->nDocPos_Top;
        X = (info->nDocPos_Left + info->nDocPos_Right) / 2;
        return kCdcOk;
    }
    found[me] = 1;
    if (a.corner && leftCorner.set()) {
        if (!a.b || (a.c && !a.d)) {
            leftCorner = Trace(s, leftCorner, -1);
            if (rightCorner.set()) rightCorner = Trace(s, rightCorner, +1);
        }
        const int vdir = bottom ? -1 : 1;
        // Left before right; a negative status stops here with this border already stored as
        // found.
        int r = UpdateSide(s, leftCorner, 1, vdir, found, shadow);
        if (r < 0) return r;
        r = UpdateSide(s, rightCorner, 2, vdir, found, shadow);
        if (r < 0) return r;
    }
    return status;
}

}  // namespace

int cdcCroppingTop(const CdcCropTB& a, CDC_INFO* info, int found[4], int shadow[4]) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    const int r = CropTB(a, info, found, shadow, false);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", r);
    return r;
}

int cdcCroppingBottom(const CdcCropTB& a, CDC_INFO* info, int found[4], int shadow[4]) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    const int r = CropTB(a, info, found, shadow, true);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", r);
    return r;
}

}  // namespace imva
