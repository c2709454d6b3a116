/* The descriptor of a character contour for the position recogniser: the
 * contour turned by the line direction, scaled into a 0..99 box, resampled
 * into a closed path of unit steps, with four 11-sample side profiles and
 * their shape codes; the template walk along the path; and the two
 * landmark-order tests that keep the digit 5 templates from look-alikes. */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "AOContourPositionRecognition.h"
#include "core/ImvaHot.h"

namespace imva {
namespace {

/* Path values run from 0 to 99, the scaled box. */
constexpr int32_t kProfileSpan = 100;

/* A cyclic walk from a up to (not including) e; returns false when skipped. */
template <typename Visit>
bool Walk(int32_t a, int32_t e, int32_t count, Visit visit) {
    // With a equal to e nothing is visited, so the caller's landmark index keeps the value it had
    // before the walk.
    if (a == e) return false;
    for (int32_t i = a; i != e; i = (i + 1) % count) visit(i);
    return true;
}

/* Eight path values, one AVX2 register or two SSE2 ones. */
typedef int32_t Values8 __attribute__((vector_size(32)));

/* The first even path index whose squared distance to (cx, cy) is the
 * least below 201, or -1. Eight indices at a time, each lane keeping its
 * first least distance; the least of the lanes, the lowest index on a
 * tie, is then the first over the whole run. */
IMVA_HOT int32_t NearestEvenPoint(const int32_t* px, const int32_t* py, int32_t count, int32_t cx, int32_t cy) {
    // Starting at 201 makes 200 the largest squared distance accepted: a point 10 off on both axes
    // still counts, one 10 and 11 off (221) does not.
    int32_t start = -1, nearest = 201, i = 0;
    if (count >= 16) {
        // OR-ing INT32_MAX into the odd lanes lifts their distances above any best, so only even
        // indices can win; i advances by 8, which keeps lane parity equal to index parity.
        const Values8 odd = {0, INT32_MAX, 0, INT32_MAX, 0, INT32_MAX, 0, INT32_MAX};
        Values8 best = Values8{} + 201, where = Values8{} - 1, index = {0, 1, 2, 3, 4, 5, 6, 7};
        for (; i + 8 <= count; i += 8, index += 8) {
            Values8 x, y;
            memcpy(&x, px + i, sizeof x);
            memcpy(&y, py + i, sizeof y);
            x -= cx;
            y -= cy;
            const Values8 d = (x * x + y * y) | odd;
            const Values8 less = d < best;
            best = less ? d : best;
            where = less ? index : where;
        }
        for (int32_t l = 0; l < 8; ++l)
            if (where[l] >= 0 && (best[l] < nearest || (best[l] == nearest && where[l] < start))) {
                nearest = best[l];
                start = where[l];
            }
    }
    // Takes the points left after the blocks, or the whole path below 16 points. i is a multiple
    // of 8 here, so the step of 2 stays on even indices, and the strict test keeps the earlier
    // point on a tie.
    for (; i < count; i += 2) {
        const int32_t d = (px[i] - cx) * (px[i] - cx) + (py[i] - cy) * (py[i] - cy);
        if (d < nearest) {
            nearest = d;
            start = i;
        }
    }
    return start;
}

}  // namespace

// Classifies a side from 11 depths measured inward, 0 meaning the outline touches the box there.
// The order of tests matters: depths of 4 around a middle of 3 give a peak, although they would
// also pass as flat.
int32_t AOSideCode(const int32_t* p) {
    if (p[5] > 50) return AO_EDGE_DIP;
    // A middle depth of 31 to 50 is a dip only if it is deeper than the two samples at either end;
    // above 50 the ends no longer matter.
    if (p[5] >= 31 && p[5] <= 50 && p[5] > p[0] && p[5] > p[10] && p[5] > p[1] && p[5] > p[9]) return AO_EDGE_DIP;
    if (p[5] <= 9 && p[5] < p[0] && p[5] < p[10] && p[5] < p[1] && p[5] < p[9]) return AO_EDGE_PEAK;
    bool flat = true, nearly = true;
    // Flat ignores two samples at each end, so rounded corners do not spoil it: depths of 35 at
    // samples 1 and 9 still give flat if samples 2 to 8 are at most 9.
    for (int32_t i = 2; i <= 8; ++i) flat = flat && p[i] <= 9;
    for (int32_t i = 1; i <= 9; ++i) nearly = nearly && p[i] <= 29;
    if (flat) return AO_EDGE_FLAT;
    return nearly ? AO_EDGE_NEARLY_FLAT : AO_EDGE_OTHER;
}

int32_t AOBuildContourProfile(const AOPoint* points, int32_t n, int32_t c, int32_t s, AOContourProfile* f) {
    int32_t* rx = f->rotatedX;
    int32_t* ry = f->rotatedY;
    for (int32_t i = 0; i < n; ++i) {
        // The factor 1024 is left in the rotated values; the scaling to 0..99 below divides it out
        // again.
        rx[i] = c * points[i].x - s * points[i].y;
        ry[i] = s * points[i].x + c * points[i].y;
    }
    int32_t minX = rx[0], maxX = rx[0], minY = ry[0], maxY = ry[0];
    for (int32_t i = 1; i < n; ++i) {
        if (rx[i] < minX) minX = rx[i];
        if (rx[i] > maxX) maxX = rx[i];
        if (ry[i] < minY) minY = ry[i];
        if (ry[i] > maxY) maxY = ry[i];
    }
    const int32_t W = maxX - minX, H = maxY - minY;
    const int32_t Wp = W > 0 ? W : 1, Hp = H > 0 ? H : 1;
    // Passes over boxes more than about three times as long as wide. In units of the rotated
    // values, 90 by 29 is dropped (29 < 30) and 90 by 30 is kept.
    if (Hp < Wp / 3 || Wp < Hp / 3) return 0;
    for (int32_t i = 0; i < n; ++i) {
        rx[i] = int32_t(int64_t(rx[i] - minX) * 99 / Wp);
        ry[i] = int32_t(int64_t(ry[i] - minY) * 99 / Hp);
    }
    // Gives 99, or 0 when the contour has no extent on that axis, where Wp or Hp was raised to 1
    // only to avoid dividing by zero.
    f->boxX = W * 99 / Wp;
    f->boxY = H * 99 / Hp;
    int32_t count = 0;
    for (int32_t k = 0; k < n; ++k) {
        // The last point is joined to the first, which closes the path.
        const int32_t next = k + 1 < n ? k + 1 : 0;
        const int32_t dx = rx[next] - rx[k], dy = ry[next] - ry[k];
        const int32_t d = std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy);
        // Checked before the segment is written, so the path buffers are never overrun. Points
        // that coincide after scaling give d = 0 and add nothing, so the division by d is never
        // reached with zero.
        if (d > kAOPathCapacity - count) return 0;
        for (int32_t i = 0; i < d; ++i) {
            // The segment's end is left to the next segment, so no vertex is doubled. From (10,20)
            // to (14,22), d is 4 and the points are (10,20), (11,20), (12,21), (13,21).
            f->pathX[count] = rx[k] + (i * dx) / d;
            f->pathY[count] = ry[k] + (i * dy) / d;
            ++count;
        }
    }
    f->pathCount = count;
    /* The sample lines each path value lies on, as a bit set: the box
     * spans at most 0..99, so a value outside it lies on none. */
    uint16_t onColumn[kProfileSpan] = {}, onRow[kProfileSpan] = {};
    // For a box of 99 the sample lines fall at 0, 9, 19, 29 and so on to 99. Each extreme starts
    // at the side opposite its own, so a line the path never meets ends up with full depth.
    for (int32_t i = 0; i <= 10; ++i) {
        onColumn[i * f->boxX / 10] |= uint16_t(1u << i);
        onRow[i * f->boxY / 10] |= uint16_t(1u << i);
        f->top[i] = f->boxY;
        f->bottom[i] = 0;
        f->left[i] = f->boxX;
        f->right[i] = 0;
    }
    for (int32_t p = 0; p < count; ++p) {
        const int32_t x = f->pathX[p], y = f->pathY[p];
        // Clearing the lowest set bit each round visits every sample line at this value. The 10 -
        // i indices make the four profiles run clockwise around the box.
        for (uint32_t m = uint32_t(x) < kProfileSpan ? onColumn[x] : 0; m; m &= m - 1) {
            const int32_t i = __builtin_ctz(m);
            if (y < f->top[i]) f->top[i] = y;
            if (y > f->bottom[10 - i]) f->bottom[10 - i] = y;
        }
        for (uint32_t m = uint32_t(y) < kProfileSpan ? onRow[y] : 0; m; m &= m - 1) {
            const int32_t i = __builtin_ctz(m);
            if (x < f->left[10 - i]) f->left[10 - i] = x;
            if (x > f->right[i]) f->right[i] = x;
        }
    }
    // Turns the bottom and right extremes into depths from their own sides, as top and left
    // already are; the side codes need this done first.
    for (int32_t i = 0; i <= 10; ++i) {
        f->bottom[i] = f->boxY - f->bottom[i];
        f->right[i] = f->boxX - f->right[i];
    }
    f->topCode = AOSideCode(f->top);
    f->rightCode = AOSideCode(f->right);
    f->bottomCode = AOSideCode(f->bottom);
    f->leftCode = AOSideCode(f->left);
    return 1;
}

int32_t AOMatchPositionTemplate(const int32_t* px, const int32_t* py, int32_t count, const int32_t (*set)[22]) {
    if (count < 1) return 0;
    // The walk begins at the path point nearest the centre of the first landmark's inner box,
    // since the path itself may start anywhere on the outline.
    const int32_t cx = (set[kAOInnerXLower][0] + set[kAOInnerXUpper][0]) >> 1;
    const int32_t cy = (set[kAOInnerYLower][0] + set[kAOInnerYUpper][0]) >> 1;
    const int32_t start = NearestEvenPoint(px, py, count, cx, cy);
    if (start < 0) return 0;
    int32_t j = 0;
    for (int32_t step = 0, i = start; step < count; ++step, i = i + 1 < count ? i + 1 : 0) {
        const int32_t x = px[i], y = py[i];
        // Inner bounds are exclusive and corridor bounds inclusive. A point inside the awaited box
        // advances j by one and skips the corridor test; the next point is held to the next
        // landmark's corridor.
        if (set[kAOInnerXLower][j] < x && x < set[kAOInnerXUpper][j] && set[kAOInnerYLower][j] < y &&
            y < set[kAOInnerYUpper][j])
            ++j;
        else if (x < set[kAOCorridorXLower][j] || x > set[kAOCorridorXUpper][j] || y < set[kAOCorridorYLower][j] ||
                 y > set[kAOCorridorYUpper][j])
            return 0;
    }
    // All 21 landmarks, 0 to 20, must have been reached within one turn of the path.
    return j > 20 ? 1 : 0;
}

// Finds five landmarks in path order, each search starting at the previous one, then compares
// their positions. count must be at least 1, because the modulo divides by it.
int32_t AOLandmarkTestUpright(const int32_t* px, const int32_t* py, int32_t count) {
    int32_t s = 0, sx = 100;
    for (int32_t i = 0; i < count; ++i)
        if (py[i] == 0 && px[i] < sx) {
            sx = px[i];
            s = i;
        }
    const int32_t e = (s + count - 1) % count;
    if (e == s) return 0;
    int32_t p1 = -1, p2 = 0, p3 = 0, p4 = 0, p5 = 0;
    int32_t bx = -1, by = -1;
    Walk(s, e, count, [&](int32_t i) {
        // Both coordinates must grow for a point to replace the last: after (60,10), (70,9) is
        // refused and (65,12) taken.
        if (px[i] > 50 && py[i] <= 39 && px[i] > bx && py[i] > by) {
            bx = px[i];
            by = py[i];
            p1 = i;
        }
    });
    if (p1 < 0) return 0;
    bx = 100, by = 100;
    // p1 itself is the first point accepted here, so p2 stays at p1 when nothing later lies both
    // left of and above it, and the strict comparison at the end then fails.
    Walk(p1, e, count, [&](int32_t i) {
        if (px[i] > 50 && py[i] <= 39 && px[i] < bx && py[i] < by) {
            bx = px[i];
            by = py[i];
            p2 = i;
        }
    });
    int32_t best = 100;
    Walk(p2, e, count, [&](int32_t i) {
        if (px[i] <= 9 && py[i] > 50 && px[i] < best) {
            best = px[i];
            p3 = i;
        }
    });
    best = 100;
    Walk(p3, e, count, [&](int32_t i) {
        // Exact equality is enough because a segment's path moves at most one unit per axis and so
        // cannot jump over column 50.
        if (px[i] == 50 && py[i] >= 31 && py[i] <= 69 && py[i] < best) {
            best = py[i];
            p4 = i;
        }
    });
    best = 100;
    Walk(p4, e, count, [&](int32_t i) {
        if (py[i] >= 21 && py[i] <= 69 && px[i] < best) {
            best = px[i];
            p5 = i;
        }
    });
    // Both pairs, p1 to p2 and p4 to p5, must move left and up.
    return px[p2] < px[p1] && py[p2] < py[p1] && px[p5] < px[p4] && py[p5] < py[p4] ? 1 : 0;
}

// The upright test under a half turn: each threshold v becomes 100 - v and minima become maxima,
// so the range 21..69 turns into 31..79. A change to either test has to be mirrored in the other.
int32_t AOLandmarkTestTurned(const int32_t* px, const int32_t* py, int32_t count) {
    int32_t s = 0, sx = -1;
    for (int32_t i = 0; i < count; ++i)
        if (py[i] == 99 && px[i] > sx) {
            sx = px[i];
            s = i;
        }
    const int32_t e = (s + count - 1) % count;
    if (e == s) return 0;
    int32_t p1 = -1, p2 = 0, p3 = 0, p4 = 0, p5 = 0;
    int32_t bx = 100, by = 100;
    Walk(s, e, count, [&](int32_t i) {
        if (px[i] <= 49 && py[i] > 60 && px[i] < bx && py[i] < by) {
            bx = px[i];
            by = py[i];
            p1 = i;
        }
    });
    if (p1 < 0) return 0;
    bx = -1, by = -1;
    Walk(p1, e, count, [&](int32_t i) {
        if (px[i] <= 49 && py[i] > 60 && px[i] > bx && py[i] > by) {
            bx = px[i];
            by = py[i];
            p2 = i;
        }
    });
    int32_t best = -1;
    Walk(p2, e, count, [&](int32_t i) {
        if (px[i] > 90 && py[i] <= 49 && px[i] > best) {
            best = px[i];
            p3 = i;
        }
    });
    best = -1;
    Walk(p3, e, count, [&](int32_t i) {
        // Column 50 and the range 31..69 map onto themselves under the half turn; only the
        // direction of the search is reversed.
        if (px[i] == 50 && py[i] >= 31 && py[i] <= 69 && py[i] > best) {
            best = py[i];
            p4 = i;
        }
    });
    best = -1;
    Walk(p4, e, count, [&](int32_t i) {
        if (py[i] >= 31 && py[i] <= 79 && px[i] > best) {
            best = px[i];
            p5 = i;
        }
    });
    return px[p2] > px[p1] && py[p2] > py[p1] && px[p5] > px[p4] && py[p5] > py[p4] ? 1 : 0;
}

}  // namespace imva
