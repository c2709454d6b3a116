/*
 * Turns loosely placed boxes along an edge into an evenly spaced row. Overlaps go first, then the
 * boxes are sorted along the row, since the gaps are taken between array neighbours; the gaps vote
 * for the pitch p, boxes that fit it are marked in score and the rest dropped. The means of the
 * kept boxes then shape the ones inserted. Axis lets the same code serve both orientations.
 */
#include "PHRHoleRow.h"

#include <cstddef>
#include <utility>

namespace imva {
namespace {

/* The box seen along the row: a0, a1 along it, c0, c1 across. */
struct Axis {
    bool horizontal;
    int32_t& a0(PHRHoleBox& b) const { return horizontal ? b.x0 : b.y0; }
    int32_t& a1(PHRHoleBox& b) const { return horizontal ? b.x1 : b.y1; }
    int32_t& c0(PHRHoleBox& b) const { return horizontal ? b.y0 : b.x0; }
    int32_t& c1(PHRHoleBox& b) const { return horizontal ? b.y1 : b.x1; }
};

bool CentreInside(const PHRHoleBox& a, const PHRHoleBox& b) {
    const int32_t cx = (a.x0 + a.x1) >> 1, cy = (a.y0 + a.y1) >> 1;
    return b.x0 <= cx && cx < b.x1 && b.y0 <= cy && cy < b.y1;
}

int64_t Area(const PHRHoleBox& b) { return int64_t(b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1); }

// The last entry moves into the freed place, so the scan starts anew after each removal; the order
// is lost until the later sort. The smaller box goes, of two equal ones the earlier.
void RemoveOverlaps(PHRHoleBox* g, int32_t& n) {
    for (bool found = true; found;) {
        found = false;
        for (int32_t i = 0; i < n && !found; ++i)
            for (int32_t j = i + 1; j < n && !found; ++j) {
                if (!CentreInside(g[i], g[j]) && !CentreInside(g[j], g[i])) continue;
                const int32_t gone = Area(g[j]) < Area(g[i]) ? j : i;
                g[gone] = g[n - 1];
                --n;
                found = true;
            }
    }
}

}  // namespace

int PHRRegularizeHoleRow(int32_t workingWidth, int32_t workingHeight, int orientation, PHRHoleBox* g,
                         int32_t* count) {
    const Axis ax{orientation == kPHRRowHorizontal};
    const int64_t P = ax.horizontal ? workingWidth : workingHeight;
    const int64_t Q = ax.horizontal ? workingHeight : workingWidth;
    int32_t& n = *count;
    if (n > kPHRListRoom) n = kPHRListRoom;
    RemoveOverlaps(g, n);
    if (n <= 4) return 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t best = i;
        for (int32_t j = i + 1; j < n; ++j)
            if (ax.a0(g[j]) < ax.a0(g[best])) best = j;
        std::swap(g[i], g[best]);
    }
    for (int32_t i = 0; i < n; ++i) g[i].score = 0;
    // The row must span about 70 % of the page side: for P = 1000, a span of 700 passes and 699
    // does not.
    if ((int64_t(ax.a1(g[n - 1])) - ax.a0(g[0])) * 1024 < P * 716) return 0;
    /* Gaps between neighbours and between second neighbours of the row. */
    int64_t gap[kPHRListRoom], second[kPHRListRoom];
    // A gap runs from one box's end to the next one's start: 10..20 and 50..60 give 30, though the
    // starts are 40 apart.
    for (int32_t i = 0; i + 1 < n; ++i) gap[i] = int64_t(ax.a0(g[i + 1])) - ax.a1(g[i]);
    for (int32_t k = 0; k + 2 < n; ++k) second[k] = int64_t(ax.a0(g[k + 2])) - ax.a1(g[k]);
    int64_t p = 0, V = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        int64_t sum = 0, votes = 0;
        for (int32_t j = 0; j + 1 < n; ++j)
            if (gap[j] - gap[i] <= 19 && gap[i] - gap[j] <= 19) sum += gap[j], ++votes;
        if (ax.horizontal)
            for (int32_t j = 0; j + 2 < n; ++j)
                if (second[j] - gap[i] <= 19 && gap[i] - second[j] <= 19) sum += second[j], ++votes;
        if (votes > V) V = votes, p = sum / votes;
    }
    // With nine boxes, and so eight gaps, at least six votes are needed.
    if (!(p > 19 && V > 3 && int64_t(n - 1) * 768 <= V * 1024)) return 0;
    auto near = [](int64_t v, int64_t centre) { return centre - 20 < v && v < centre + 20; };
    for (int32_t i = 0; i + 1 < n; ++i)
        if (near(gap[i], p) || near(gap[i], 2 * p) || near(gap[i], 3 * p)) g[i].score = g[i + 1].score = 1;
    // The box between two such neighbours is not marked here, so a stray one can drop out.
    for (int32_t k = 0; k + 2 < n; ++k)
        if (near(second[k], p)) g[k].score = g[k + 2].score = 1;
    int32_t kept = 0;
    int64_t sumC0 = 0, sumW = 0, sumH = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!g[i].score) continue;
        g[kept++] = g[i];
        sumC0 += ax.c0(g[i]);
        sumW += g[i].x1 - g[i].x0 + 1;
        sumH += g[i].y1 - g[i].y0 + 1;
    }
    n = kept;
    if (n < 2) return 0;
    const int64_t m = sumC0 / n, w = sumW / n, h = sumH / n;
    const int64_t s = ax.horizontal ? w : h, t = ax.horizontal ? h : w;
    if (m < 0 || m + t > Q) return n > 4 ? 1 : 0;
    auto box = [&](int64_t a0, int64_t a1) {
        PHRHoleBox b{};
        ax.a0(b) = int32_t(a0), ax.a1(b) = int32_t(a1);
        ax.c0(b) = int32_t(m), ax.c1(b) = int32_t(m + t - 1);
        return b;
    };
    // Does not check the room; each loop below tests n first.
    auto insert = [&](int32_t at, const PHRHoleBox& b) {
        for (int32_t i = n; i > at; --i) g[i] = g[i - 1];
        g[at] = b;
        ++n;
    };
    // With p = 30, s = 11 and a first box starting at 100, boxes go in at 60 and 20; the next
    // start, -20, ends the loop.
    for (int64_t a = int64_t(ax.a0(g[0])) - p - s + 1; a >= 0 && n < kPHRListRoom; a = a - s + 1 - p)
        insert(0, box(a, a + s - 1));
    // The new box lands at i and is measured against i - 1 again, so one wide gap can take several
    // boxes.
    for (int32_t i = n - 1; i >= 1; --i)
        while (int64_t(ax.a0(g[i])) - ax.a1(g[i - 1]) >= p + 20 && n < kPHRListRoom) {
            const int64_t a1 = int64_t(ax.a0(g[i])) - p;
            insert(i, box(a1 - s + 1, a1));
        }
    for (int64_t a = p + ax.a1(g[n - 1]) + s - 1; a < P && n < kPHRListRoom; a = p + a + s - 1)
        insert(n, box(a - s + 1, a));
    return n > 4 ? 1 : 0;
}

}  // namespace imva
