#include "PHRHoleDetect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "PHRHoleRow.h"

namespace imva {

PHRDetectConstants::PHRDetectConstants(bool dark, int32_t L)
    : T1(L * (dark ? 819 : 614) / 50), T2(L * (dark ? 716 : 512) / 50), A(dark ? 3276 : 1638),
      B(dark ? 1689 : 1382), C(dark ? 5120 : 1638), D(dark ? 1536 : 1382), E(dark ? 64 : 128), K(L * 1024 / 50) {}

namespace {

constexpr uint8_t kAccepted = 2;  /* inside the box of an accepted hole */
constexpr uint8_t kRowMember = 4; /* inside the box of a member of a found row */

/* The scratch of phases 1 and 2, one block of six areas of 384 boxes: the
 * grouping area (then a row's square candidates), the four rows and a
 * row's circle candidates. */
struct Scratch {
    PHRHoleBox* group;
    PHRHoleBox* rows[4]; /* 0 top, 1 bottom, 2 left, 3 right */
    int32_t rowCount[4];
    PHRHoleBox* circles;
};

struct Detector {
    PHRWork& w;
    PHRGrid grid;
    PHRDetectConstants k;
    PHRHoleLists& out;
    int32_t top, bottom, left, right;

    uint8_t Bits(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= w.width || y >= w.height) return 0;
        return w.candidates[y * w.width + x];
    }
    void MarkBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t bit) {
        for (int32_t y = std::max(y0, 0); y <= std::min(y1, w.height - 1); ++y)
            for (int32_t x = std::max(x0, 0); x <= std::min(x1, w.width - 1); ++x)
                w.candidates[int64_t(y) * w.width + x] |= bit;
    }
    void MarkBox(const PHRBox& b, uint8_t bit) { MarkBox(b.x0, b.y0, b.x1, b.y1, bit); }
    bool Free(const SCContour& c) const { return (Bits(c.centerX, c.centerY) & (kAccepted | kRowMember)) == 0; }
    bool FreeBox(const PHRHoleBox& b) const { return (Bits((b.x0 + b.x1) >> 1, (b.y0 + b.y1) >> 1) & kAccepted) == 0; }

    /* Phase 1: groups of similar contours along an edge that make a row. */
    void Rows(const SCContour* list, int64_t count, Scratch& sc) {
        PHRHoleBox* group = sc.group;
        for (int64_t i = 0; i < count; ++i) {
            const SCContour& c = list[i];
            /* A contour that a side row took still seeds a top or bottom row. */
            if (!Free(c)) continue;
            for (int pass = 0; pass < 2; ++pass) {
                const bool side = pass == 0;
                const int64_t at = side ? c.centerX : c.centerY;
                const int64_t lo = side ? left : top, hi = side ? right : bottom;
                if (at >= lo && at <= hi) continue;
                int32_t n = 0;
                group[n++] = {int32_t(c.left), int32_t(c.top), int32_t(c.right), int32_t(c.bottom), 0};
                for (int64_t j = 0; j < count && n < kPHRListRoom; ++j) {
                    const SCContour& q = list[j];
                    const int64_t qa = side ? q.centerX : q.centerY;
                    if (j == i || (qa >= lo && qa <= hi) || !Free(q)) continue;
                    if (std::llabs(qa - at) > 24 || std::llabs(q.width - c.width) > 19 ||
                        std::llabs(q.height - c.height) > 19)
                        continue;
                    group[n++] = {int32_t(q.left), int32_t(q.top), int32_t(q.right), int32_t(q.bottom), 0};
                }
                if (n <= 4) continue;
                if (!PHRRegularizeHoleRow(w.width, w.height, side ? kPHRRowVertical : kPHRRowHorizontal, group, &n))
                    continue;
                const int which = side ? (at < lo ? 2 : 3) : (at < lo ? 0 : 1);
                memcpy(sc.rows[which], group, size_t(n) * sizeof *group);
                sc.rowCount[which] = n;
                for (int32_t m = 0; m < n; ++m) MarkBox(group[m].x0, group[m].y0, group[m].x1, group[m].y1, kRowMember);
            }
        }
    }

    bool Append(PHRHoleBox* list, int32_t& n, const PHRBox& b, int32_t score) {
        if (n >= kPHRListRoom) return false;
        list[n++] = {b.x0, b.y0, b.x1, b.y1, score};
        MarkBox(b, kAccepted);
        return true;
    }

    /* Phase 2: a row's holes are squares or circles by the row's vote;
     * false when a hole of the row finds its list full. */
    bool RowToHoles(const PHRHoleBox* row, int32_t n, Scratch& sc) {
        PHRHoleBox* squares = sc.group;
        PHRHoleBox* circles = sc.circles;
        int32_t nSquares = 0, nCircles = 0;
        int64_t squareSum = 0, circleSum = 0, goodSquares = 0, goodCircles = 0;
        for (int32_t i = 0; i < n; ++i) {
            const PHRHoleBox& r = row[i];
            if (!FreeBox(r)) continue;
            const int32_t bw = r.x1 - r.x0, bh = r.y1 - r.y0;
            const PHRBox box{r.x0, r.y0, r.x1, r.y1};
            if (bw >= 14 && bw <= 89 && bh >= 14 && bh <= 89) {
                PHRBox found{};
                const int32_t s = PHRFindSquareHole(box, grid, k.D, k.C, &found);
                if (s > 0 && PHRCheckRectInterior(found, grid, w.masks)) {
                    squares[nSquares++] = {found.x0, found.y0, found.x1, found.y1, s};
                    squareSum += s;
                    goodSquares += s >= k.T2;
                }
            }
            if (bw >= 19 && bw <= 89 && bh >= 19 && bh <= 89 && bh + 1 <= 2 * (bw + 1) && bw + 1 <= 2 * (bh + 1)) {
                PHRBox found{};
                const int32_t s = PHRFindCircleHole(box, 30, 80, grid, k.D, k.C, &found);
                if (s > 0 && PHRCheckDiscInterior(found, grid, w.masks)) {
                    circles[nCircles++] = {found.x0, found.y0, found.x1, found.y1, s};
                    circleSum += s;
                    goodCircles += s >= k.T2;
                }
            }
        }
        const PHRHoleBox* take = nullptr;
        int32_t taken = 0;
        bool toCircles = false;
        if (goodSquares == goodCircles) {
            if (goodSquares * 1024 >= int64_t(n) * 716) {
                if (squareSum < circleSum && nCircles)
                    take = circles, taken = nCircles, toCircles = true;
                else if (nSquares)
                    take = squares, taken = nSquares;
            }
        } else if (goodSquares > goodCircles) {
            if (goodSquares * 1024 >= int64_t(n) * 716 && nSquares) take = squares, taken = nSquares;
        } else if (goodCircles * 1024 >= int64_t(n) * 716 && nCircles) {
            take = circles, taken = nCircles, toCircles = true;
        }
        for (int32_t i = 0; i < taken; ++i) {
            const PHRHoleBox& c = take[i];
            const PHRBox box{c.x0, c.y0, c.x1, c.y1};
            if (!(toCircles ? Append(out.circles, out.nCircles, box, c.score)
                            : Append(out.squares, out.nSquares, box, c.score)))
                return false;
        }
        return true;
    }

    /* Phase 3: every contour left, as a slot, a double punch or a circle;
     * false as soon as one of those lists is full. */
    bool Singles(const SCContour* list, int64_t count) {
        for (int64_t i = 0; i < count; ++i) {
            Single(list[i]);
            if (out.nEllipses >= kPHRListRoom || out.nDoubles >= kPHRListRoom || out.nCircles >= kPHRListRoom)
                return false;
        }
        return true;
    }
    /* One contour as a slot, a double punch or a circle, the first whose
     * score leads and whose inside is flat. */
    void Single(const SCContour& c) {
        if (Bits(c.centerX, c.centerY) & kAccepted) return;
        const int64_t cw = c.width, ch = c.height;
        const PHRBox box{int32_t(c.left), int32_t(c.top), int32_t(c.right), int32_t(c.bottom)};
        int32_t se = 0, sd = 0, sc = 0;
        bool he = false, hd = false, hc = false;
        PHRBox eb{}, d1{}, d2{}, cb{};
        if (cw >= 30 && cw <= 120 && ch >= 30 && ch <= 120) {
            se = PHRFindEllipseHole(box, grid, k.B, k.A, &eb);
            he = se > 0;
        }
        if (cw >= 30 && cw <= 130 && ch >= 30 && ch <= 130) {
            sd = PHRFindDoublePunchHole(box, grid, k.D, k.C, &d1, &d2);
            hd = sd > 0;
        }
        if (cw >= 30 && cw <= 90 && ch >= 30 && ch <= 90 && ch <= 2 * cw && cw <= 2 * ch) {
            sc = PHRFindCircleHole(box, 40, 80, grid, k.D, k.C, &cb);
            hc = sc > 0;
        }
        if (he && se >= k.T1 && se >= sd && se >= sc && PHRCheckSlotInterior(eb, grid, w.masks)) {
            Append(out.ellipses, out.nEllipses, eb, se);
        } else if (hd && sd >= k.T1 && sd >= se && sd >= sc && PHRCheckDoubleInterior(d1, d2, grid, w.masks)) {
            out.doubles[out.nDoubles++] = {d1.x0, d1.y0, d1.x1, d1.y1, d2.x0, d2.y0, d2.x1, d2.y1, sd};
            MarkBox(d1, kAccepted);
            MarkBox(d2, kAccepted);
        } else if (hc && sc >= k.T1 && sc >= se && sc >= sd && PHRCheckDiscInterior(cb, grid, w.masks)) {
            Append(out.circles, out.nCircles, cb, sc);
        }
    }
};

/* A hole as phase 4 compares it: its box (the union for a double punch). */
struct Hole {
    int32_t x0, y0, x1, y1;
    int32_t* score;
};

Hole Of(PHRHoleBox& b) { return {b.x0, b.y0, b.x1, b.y1, &b.score}; }
Hole Of(PHRDoubleHoleBox& b) {
    return {std::min(b.ax0, b.bx0), std::min(b.ay0, b.by0), std::max(b.ax1, b.bx1), std::max(b.ay1, b.by1), &b.score};
}

struct Neighbours {
    int32_t top, bottom, left, right, E, K;
    bool Similar(const Hole& a, const Hole& b) const {
        return std::abs((a.x1 - a.x0) - (b.x1 - b.x0)) <= 19 && std::abs((a.y1 - a.y0) - (b.y1 - b.y0)) <= 19;
    }
    bool Aligned(const Hole& a, const Hole& b) const {
        const int32_t ax = (a.x0 + a.x1) >> 1, ay = (a.y0 + a.y1) >> 1, bx = (b.x0 + b.x1) >> 1, by = (b.y0 + b.y1) >> 1;
        const bool sides = (ax < left && bx < left) || (ax > right && bx > right);
        const bool ends = (ay < top && by < top) || (ay > bottom && by > bottom);
        return (sides && std::abs(ax - bx) <= 24) || (ends && std::abs(ay - by) <= 24);
    }
    template <typename L, typename M>
    void Support(L* list, int32_t n, M* other, int32_t m, bool same) {
        for (int32_t i = 0; i < n; ++i) {
            Hole h = Of(list[i]);
            for (int32_t j = 0; j < m && *h.score < K; ++j) {
                if (same && static_cast<void*>(&other[j]) == static_cast<void*>(&list[i])) continue;
                const Hole o = Of(other[j]);
                if (Similar(h, o) && Aligned(h, o)) *h.score += E;
            }
        }
    }
    static bool OverlapY(const Hole& a, const Hole& b) {
        return (a.y0 < b.y0 && b.y0 <= a.y1) || (a.y0 <= b.y1 && b.y1 < a.y1);
    }
    static bool OverlapX(const Hole& a, const Hole& b) {
        return (a.x0 < b.x0 && b.x0 <= a.x1) || (a.x0 <= b.x1 && b.x1 < a.x1);
    }
    static bool Twins(const Hole& a, const Hole& b) {
        return (std::abs(a.x0 - b.x0) <= 9 && std::abs(a.x1 - b.x1) <= 9 && OverlapY(a, b)) ||
               (std::abs(a.y0 - b.y0) <= 9 && std::abs(a.y1 - b.y1) <= 9 && OverlapX(a, b));
    }
    template <typename L>
    void Cut(L* list, int32_t& n) {
        for (int32_t i = 0; i < n;)
            if (*Of(list[i]).score < K)
                list[i] = list[--n];
            else
                ++i;
    }
};

}  // namespace

int PHRDetectHoles(PHRWork* work, const PHRTemplateTable* templates, int32_t sensitivity, PHRHoleLists* lists) {
    lists->nCircles = lists->nSquares = lists->nDoubles = lists->nEllipses = 0;
    const int32_t L = std::clamp(sensitivity, 0, 100);
    const PHRMaskSet& m = work->masks;
    Detector det{*work,       {work->candidates, work->gray, work->width, work->height, templates},
                 PHRDetectConstants(m.BGGray <= kPHRDarkBackground, L),
                 *lists,      m.InnerTop,
                 m.InnerBottom, m.InnerLeft,
                 m.InnerRight};
    auto* block = static_cast<PHRHoleBox*>(AllocateMemory(nullptr, 6 * kPHRListRoom * sizeof(PHRHoleBox), 0));
    if (!block) {
        MDBG(0x80000001, "", "", "[%s:%d] Error! Allocate memory fail.\n", "PHRHoleDetect", __LINE__);
        return -4001;
    }
    Scratch sc{block, {block + kPHRListRoom, block + 2 * kPHRListRoom, block + 3 * kPHRListRoom, block + 4 * kPHRListRoom},
               {0, 0, 0, 0}, block + 5 * kPHRListRoom};
    const SCContourSet& s = work->contours;
    det.Rows(s.inner, s.numInner, sc);
    det.Rows(s.outer, s.numOuter, sc);
    bool room = true;
    for (int k = 0; k < 4 && room; ++k)
        if (sc.rowCount[k]) room = det.RowToHoles(sc.rows[k], sc.rowCount[k], sc);
    FreeMemoryBlock(block);
    /* A list that fills up ends the detection. */
    if (!room || !det.Singles(s.inner, s.numInner) || !det.Singles(s.outer, s.numOuter)) return -4001;
    const PHRDetectConstants& k = det.k;
    Neighbours nb{m.InnerTop, m.InnerBottom, m.InnerLeft, m.InnerRight, k.E, k.K};
    PHRHoleLists& o = *lists;
    nb.Support(o.ellipses, o.nEllipses, o.ellipses, o.nEllipses, true);
    nb.Support(o.ellipses, o.nEllipses, o.doubles, o.nDoubles, false);
    nb.Support(o.doubles, o.nDoubles, o.doubles, o.nDoubles, true);
    nb.Support(o.doubles, o.nDoubles, o.ellipses, o.nEllipses, false);
    for (int32_t i = 0; i < o.nEllipses; ++i)
        for (int32_t j = i + 1; j < o.nEllipses; ++j) {
            const Hole a = Of(o.ellipses[i]), b = Of(o.ellipses[j]);
            if (std::abs((a.x1 - a.x0) - (b.x1 - b.x0)) > 9 || std::abs((a.y1 - a.y0) - (b.y1 - b.y0)) > 9) continue;
            if (Neighbours::Twins(a, b)) *a.score -= 2 * k.E, *b.score -= 2 * k.E;
        }
    nb.Cut(o.ellipses, o.nEllipses);
    nb.Cut(o.doubles, o.nDoubles);
    nb.Support(o.circles, o.nCircles, o.circles, o.nCircles, true);
    for (int32_t i = 0; i < o.nCircles; ++i)
        for (int32_t j = 0; j < o.nCircles; ++j) {
            if (i == j) continue;
            const Hole a = Of(o.circles[i]), b = Of(o.circles[j]);
            if (nb.Similar(a, b) && nb.Aligned(a, b) && Neighbours::Twins(a, b)) *a.score -= 2 * k.E, *b.score -= 2 * k.E;
        }
    nb.Cut(o.circles, o.nCircles);
    nb.Support(o.squares, o.nSquares, o.squares, o.nSquares, true);
    nb.Cut(o.squares, o.nSquares);
    return 0;
}

}  // namespace imva
