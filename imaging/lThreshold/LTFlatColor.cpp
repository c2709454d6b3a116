/* The flat-colour fill of the region analysis: frame blocks along steep
 * rises of a dark background (or background blocks along the sides of a
 * light one), gap closing of the block map, then one flood per connected
 * area of like blocks that gives the area a level from the gray statistics
 * of its strong-edge blocks and of the others. The floods run on an
 * explicit stack, so an area of any size is filled whole without deep
 * recursion. */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/ImvaMemory.h"
#include "LTInternal.h"
#include "LTLog.h"
#include "lThreshold.h"

namespace imva {
namespace lt {

namespace {

// Gives each block of the map its final level and paints it into the region, four thumbnail cells
// per block. FlatColor first seeds or frames the map according to the background, then CloseGaps
// fills holes and leaves C equal to M. From there C tells which blocks are still to be visited
// while M carries the values. A first flood labels an area and gathers its statistics through
// Account, LevelOf turns them into a level, and a second flood repaints the area if the level is
// far enough from the label. Blocks of 128 and 255 stop the first flood.
constexpr uint8_t kFrame = 128, kUnassigned = 255, kStrongEdge = 0x4D;

// The pointers and references are borrowed and must outlive the struct. All floods share the one
// stack and start at its bottom, so a flood must not be started from inside another's take.
struct Planes {
    uint8_t* M;
    const uint8_t* L;
    uint8_t* C;
    const uint8_t* E;
    const BlockGrid& g;
    const BlockRect& r;
    uint32_t* stack;

    bool Inside(int64_t x, int64_t y) const { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
    int64_t At(int64_t x, int64_t y) const { return y * g.NBX + x; }
};

/* The statistics of one area. */
struct Area {
    uint32_t markedCount = 0, markedSum = 0, otherCount = 0, otherSum = 0;
    uint32_t hist[256] = {};
    int32_t minimum = 255;
};

// A block that touches an unassigned one counts among the others even if it is a strong edge, and
// its value does not enter the minimum. An area with a marked block therefore has a minimum taken
// from real blocks, not the initial 255.
void Account(const Planes& p, int64_t x, int64_t y, Area& a) {
    const int64_t i = p.At(x, y);
    bool nearUnassigned = false;
    for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx) {
            /* Neighbours in the flat map, as rows run on into each other. */
            const int64_t n = i + dy * p.g.NBX + dx;
            if ((dx || dy) && n >= 0 && n < p.g.NB && p.M[n] == kUnassigned) nearUnassigned = true;
        }
    const uint8_t level = p.L[i];
    if (nearUnassigned) {
        a.otherSum += level, ++a.otherCount;
        return;
    }
    if (p.E[p.g.Cell(x, y)] == kStrongEdge) {
        a.markedSum += level, ++a.markedCount, ++a.hist[level];
    } else {
        a.otherSum += level, ++a.otherCount;
    }
    a.minimum = std::min<int32_t>(a.minimum, p.C[i]);
}

/* Visits the 4-connected blocks of the rectangle that `take` accepts;
 * `take` marks a block so it is taken once. */
template <typename Take>
void Flood(const Planes& p, int64_t x0, int64_t y0, Take take) {
    // A block is taken before it is pushed, here and in the loop, which is why it cannot be pushed
    // twice. A start outside the rectangle visits nothing.
    if (!p.Inside(x0, y0) || !take(x0, y0)) return;
    int64_t top = 0;
    p.stack[top++] = uint32_t(p.At(x0, y0));
    while (top) {
        const int64_t i = p.stack[--top], x = i % p.g.NBX, y = i / p.g.NBX;
        const int64_t next[4][2] = {{x, y + 1}, {x + 1, y}, {x, y - 1}, {x - 1, y}};
        for (const auto& n : next)
            if (p.Inside(n[0], n[1]) && take(n[0], n[1])) p.stack[top++] = uint32_t(p.At(n[0], n[1]));
    }
}

// Both counts must be above zero, as the means divide by them. The more marked blocks there are,
// the more their own statistics decide: over 500 their histogram, from 151 their mean, below that
// a mix with the other blocks.
int32_t LevelOf(const Area& a, int32_t e0, int32_t T, int32_t K) {
    const int32_t u = int32_t(a.markedCount), t = int32_t(a.otherCount);
    const int32_t v = int32_t(a.markedSum / a.markedCount), F = int32_t(a.otherSum / a.otherCount);
    const int32_t g = a.minimum, end = v - 3;
    const uint32_t* h = a.hist;
    if (u > 500) {
        // Looks for the level below which an eighth of the marked blocks lie. With u = 800, q is
        // 100: 40 blocks at level 0 and 70 at level 20 make the run 110, so i becomes 20. Without
        // such a level i stays at end.
        const uint32_t q = uint32_t(u / 8);
        int32_t i = 0;
        if (!(v <= 3 || h[0] > q)) {
            i = end;
            uint64_t run = h[0];
            for (int32_t j = 1; j < end; ++j) {
                run += h[j];
                if (run > q) {
                    i = j;
                    break;
                }
            }
        }
        if (i < g) return g == 127 ? (v + i) / 2 : (i + g) / 2;
        if (h[i] >= h[i + 1]) return i;
        // The histogram rises after i, so the level is moved over the peak into the valley behind
        // it, with end as the bound. Counts of 5, 9, 12, 7, 4, 6 from level 20 on give 24.
        int32_t j = i + 2;
        if (i + 1 < end && h[i + 2] >= h[i + 1]) {
            int32_t k = i + 2;
            while (k < end && h[k + 1] >= h[k]) ++k;
            j = k + 1;
        }
        if (j < end && h[j] >= h[j + 1]) {
            ++j;
            while (j < end && h[j] >= h[j + 1]) ++j;
        }
        return j;
    }
    if (u >= 151) return v < g && g < F ? (v + g) / 2 : v;
    if (t <= 150) return v > F + T && u >= 10 ? v : (std::min(v, e0) + g) / 2;
    const int32_t q = t / 8;
    // With few marked blocks the others' mean F decides. For T = 20 and F = 100, v = 90 gives 110,
    // as F lies within T above v, while v = 60 gives F itself.
    if (u <= 8 || (q <= 49 && u < q)) return v <= F && F <= v + T ? v + T : F;
    if (v < 3) return v;
    if (v > 3) {
        uint64_t run = 0;
        for (int32_t i = 0; i < end; ++i) {
            run += h[i];
            if (run > uint64_t(q)) return v;
        }
    }
    // For K = 10, means of 100 and 60 give 80, and means of 65 and 60 give 75.
    return std::abs(F - v) > K ? (F + v) / 2 : std::max(F, v) + K;
}

void WriteBlock(uint8_t* region, const BlockGrid& g, int64_t x, int64_t y, uint8_t v) {
    uint8_t* c = region + g.Cell(x, y);
    c[0] = c[1] = c[g.TW] = c[g.TW + 1] = v;
}

/* Blocks of background gray along the rectangle's sides take the seed. */
void SeedLightBackground(const Planes& p, int32_t bg, const int32_t* V) {
    const BlockRect& r = p.r;
    // Both bounds are exclusive: bg = 220 and V[9] = 100 accept grays 161 to 234. From V[9] = 128
    // on the seed equals kFrame, so seeded blocks then act as a barrier to the floods.
    const int32_t lo = (bg + V[9]) / 2, hi = std::min(bg + 15, 255);
    const uint8_t seed = uint8_t(std::clamp(V[9], 0, 128));
    auto ok = [&](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= p.g.NBX || y >= p.g.NBY) return false;
        const int64_t i = p.At(x, y);
        return p.L[i] > lo && p.L[i] < hi && p.M[i] == 0;
    };
    auto walk = [&](int64_t x, int64_t y, int64_t dx, int64_t dy, int64_t limit) {
        for (; (dx ? x : y) < limit && ok(x, y); x += dx, y += dy) p.M[p.At(x, y)] = seed;
    };
    if (r.left < r.right) {
        walk(r.left, r.top, 1, 0, r.right);
        walk(r.left, r.bottom - 1, 1, 0, r.right);
    }
    if (r.top < r.bottom) {
        walk(r.left, r.top, 0, 1, r.bottom);
        if (r.right < p.g.NBX) walk(r.right, r.top, 0, 1, r.bottom);
    }
}

/* Frame marks along steep rises from a dark background, four passes. */
void MarkFrame(const Planes& p) {
    const BlockGrid& g = p.g;
    const BlockRect& r = p.r;
    const int32_t T = LtValues().dyThreshold, K = LtValues().bkMargin;
    uint8_t* M = p.M;
    // Outside the map the gray reads 0 and the mark -1, so a missing block is never a rise, a
    // frame or an unassigned block, and the look-ahead below needs no bounds of its own.
    auto Lv = [&](int64_t x, int64_t y) -> int32_t {
        return x >= 0 && y >= 0 && x < g.NBX && y < g.NBY ? p.L[p.At(x, y)] : 0;
    };
    auto Mv = [&](int64_t x, int64_t y) -> int32_t {
        return x >= 0 && y >= 0 && x < g.NBX && y < g.NBY ? M[p.At(x, y)] : -1;
    };
    auto setFrame = [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < g.NBX && y < g.NBY) M[p.At(x, y)] = kFrame;
    };
    /* Follow-up along a column, dy the pass's direction. */
    auto followColumn = [&](int64_t x, int64_t y, int64_t dy) {
        const int32_t m1 = Mv(x, y + dy), m2 = Mv(x, y + 2 * dy), m3 = Mv(x, y + 3 * dy);
        const int32_t l1 = Lv(x, y + dy), l2 = Lv(x, y + 2 * dy), l3 = Lv(x, y + 3 * dy);
        if (m1 != kUnassigned) {
            if (m2 == kUnassigned && l1 + T < l2) {
                setFrame(x, y + dy);
            } else if (m3 != kUnassigned) {
                return;
            } else if (l1 + T < l3) {
                setFrame(x, y + dy);
                if (m2 != kUnassigned && l2 + T < l3) setFrame(x, y + 2 * dy);
            } else if (m2 != kUnassigned && l2 + T < l3) {
                setFrame(x, y + 2 * dy);
            }
        } else if (m2 != kUnassigned && m3 == kUnassigned && l2 + T < l3) {
            setFrame(x, y + 2 * dy);
        }
    };
    auto followRow = [&](int64_t x, int64_t y, int64_t dx) {
        const int64_t nx = x + dx, bx = x - dx;
        if (nx < 0 || nx >= g.NBX || bx < 0 || bx >= g.NBX) return;
        if (M[p.At(nx, y)] == 0 && Lv(nx, y) < Lv(bx, y)) M[p.At(nx, y)] = kFrame;
    };
    const int64_t lastRow = g.NBY - 1;
    const int64_t top = std::max<int64_t>(r.top, 0), bottom = std::min<int64_t>(r.bottom, g.NBY);
    const int64_t left = std::max<int64_t>(r.left, 0), right = std::min<int64_t>(r.right, g.NBX);
    for (int64_t x = left; x < right; ++x) {
        int64_t y = top;
        while (y < bottom && Mv(x, y) == kFrame) ++y;
        if (y >= bottom) continue;
        const int32_t l = Lv(x, y);
        // Either the gray rises by more than T within two blocks and ends on an unassigned one, or
        // the frame is continued along a slower rise. With K = 10, a gray of 30 after a frame
        // block of 40 is framed if the fourth block ahead is above 40.
        if ((y + 2 <= lastRow && l + T < Lv(x, y + 2) && Mv(x, y + 2) == kUnassigned) ||
            (y >= 1 && y + 4 <= lastRow && l < Lv(x, y - 1) + K && Mv(x, y - 1) == kFrame && l + K < Lv(x, y + 4))) {
            setFrame(x, y);
            followColumn(x, y, 1);
        }
    }
    for (int64_t x = left; x < right; ++x) {
        int64_t y = std::min(r.bottom, lastRow);
        while (y > top && Mv(x, y) == kFrame) --y;
        if (y <= top || !(2 < y && y < lastRow)) continue;
        const int32_t l = Lv(x, y);
        if ((l + T < Lv(x, y - 2) && Mv(x, y - 2) == kUnassigned) ||
            (y > 4 && l < Lv(x, y + 1) + K && Mv(x, y + 1) == kFrame && l + K < Lv(x, y - 4))) {
            setFrame(x, y);
            followColumn(x, y, -1);
        }
    }
    for (int64_t y = top; y < bottom; ++y) {
        int64_t x = left;
        while (x < right && Mv(x, y) == kFrame) ++x;
        if (x >= right) continue;
        const int32_t l = Lv(x, y);
        // Along rows the continuing block must be darker than the frame block behind it; the
        // margin K that columns allow is not given here.
        if ((x + 2 < g.NBX && l + T < Lv(x + 2, y) && Mv(x + 2, y) == kUnassigned) ||
            (x > 1 && x + 4 < g.NBX && l < Lv(x - 1, y) && Mv(x - 1, y) == kFrame && l + K < Lv(x + 4, y))) {
            setFrame(x, y);
            followRow(x, y, 1);
        }
    }
    for (int64_t y = top; y < bottom; ++y) {
        int64_t x = r.right >= g.NBX ? g.NBX - 1 : r.right;
        while (x > left && Mv(x, y) == kFrame) --x;
        if (x <= left) continue;
        const int32_t l = Lv(x, y);
        if ((x > 2 && l + T < Lv(x - 2, y) && Mv(x - 2, y) == kUnassigned) ||
            (x + 1 < g.NBX && x > 4 && l < Lv(x + 1, y) && Mv(x + 1, y) == kFrame && l + K < Lv(x - 4, y))) {
            setFrame(x, y);
            followRow(x, y, -1);
        }
    }
}

/* Closes the gaps of M through C, which ends as M's copy. */
void CloseGaps(uint8_t* M, uint8_t* C, const BlockGrid& g) {
    const int64_t W = g.NBX;
    memcpy(C, M, size_t(g.NB));
    for (int64_t y = 1; y + 1 < g.NBY; ++y)
        for (int64_t x = 1; x + 1 < W; ++x) {
            const int64_t i = y * W + x;
            if (C[i] == kUnassigned) {
                const bool open = C[i - 1] == kUnassigned || C[i + 1] == kUnassigned ||
                                  C[i - W - 1] == kUnassigned || C[i - W] == kUnassigned ||
                                  C[i - W + 1] == kUnassigned;
                // C already holds the results for the row above and the block to the left, so
                // fills carry on in scan order. A hole with all five tested neighbours assigned
                // copies the left one; otherwise it becomes 254, an assigned value that no longer
                // stops a flood.
                C[i] = open ? 254 : C[i - 1];
                continue;
            }
            int32_t count = M[i - 1] == kUnassigned && M[i + 1] == kUnassigned && C[i + W] == kUnassigned &&
                                    C[i - W] == kUnassigned
                                ? 0
                                : 1;
            if (M[i + W + 1] != kUnassigned && C[i + W] == kUnassigned) C[i + W] = M[i], ++count;
            if (M[i + W - 1] != kUnassigned && C[i + W] == kUnassigned) C[i + W] = M[i], ++count;
            if (M[i - W + 1] != kUnassigned && C[i - W] == kUnassigned) C[i - W] = M[i], ++count;
            // The else belongs to this test alone: a block whose four direct neighbours were
            // unassigned, and which filled none of them, becomes 254 itself.
            if (M[i - W - 1] != kUnassigned && C[i - W] == kUnassigned) C[i - W] = M[i];
            else if (count == 0) C[i] = 254;
        }
    memcpy(M, C, size_t(g.NB));
}

}  // namespace

// Returns false only when the stack cannot be had, before M, C or the region is touched; an empty
// map is a success. The margins T and K come from LtValues, which must be set before the call.
bool FlatColor(uint8_t* M, const uint8_t* L, uint8_t* C, uint8_t* region, const uint8_t* E, uint8_t background,
               const BlockRect& r, const BlockGrid& g, const int32_t* V) {
    LT_LOG_AT(5348, "%d:[%s:%d] %s in - backgroundcolor:%d\n", __func__, background);
    if (g.NB <= 0) return true;
    /* Every block enters the stack at most once per flood. */
    const uint64_t stackBytes = uint64_t(g.NB) * sizeof(uint32_t);
    uint32_t* stack = stackBytes <= UINT32_MAX
                          ? static_cast<uint32_t*>(AllocateMemory(nullptr, uint32_t(stackBytes), 0))
                          : nullptr;
    if (!stack) return false;
    const Planes p{M, L, C, E, g, r, stack};
    const int32_t e0 = std::min(V[0], 128);
    if (background >= 128 && (r.top != 0 || r.bottom != g.NBY)) SeedLightBackground(p, background, V);
    if (background < 128) MarkFrame(p);
    LT_LOG_AT(5691, "%d:[%s:%d] %s - confirmed area\n", __func__);
    CloseGaps(M, C, g);

    const int32_t T = LtValues().dyThreshold, K = LtValues().bkMargin;
    const int64_t cells = g.TW * g.TH / 4;
    auto writeRow = [&](int64_t y, int64_t from, int64_t to) {
        for (int64_t x = from; x < to; ++x) WriteBlock(region, g, x, y, M[p.At(x, y)]);
    };
    const int64_t top = std::clamp<int64_t>(r.top, 0, g.NBY);
    for (int64_t y = 0; y < top; ++y) writeRow(y, 0, g.NBX);
    int64_t y = top;
    for (; y <= r.bottom && y < g.NBY; ++y) {
        const int64_t left = std::clamp<int64_t>(r.left, 0, g.NBX);
        writeRow(y, 0, left);
        int64_t x = left;
        for (; x <= r.right && x < g.NBX; ++x) {
            const int64_t i = p.At(x, y);
            if (C[i] != kUnassigned && M[i] != kFrame) {
                // The scan meets an area at its first block, whose value labels all of it: 3
                // becomes 15 and 254 becomes 127. The area is settled here, so each of its blocks
                // can be written once when the scan reaches it.
                const uint8_t label = M[i] <= 15 ? 15 : M[i] == 254 ? 127 : M[i];
                Area a;
                Flood(p, x, y, [&](int64_t fx, int64_t fy) {
                    const int64_t j = p.At(fx, fy);
                    if (C[j] == kUnassigned || C[j] == kFrame) return false;
                    // The statistics read the block's value from C, so they must be taken before C
                    // is set to 255.
                    Account(p, fx, fy, a);
                    C[j] = kUnassigned;
                    M[j] = label;
                    return true;
                });
                // Column r.right and row r.bottom are scanned too but lie outside the flood's
                // rectangle: both counts stay zero there and the block keeps its value.
                if (a.otherCount && a.markedCount) {
                    /* The level is a byte: a sum past it is the lightest. */
                    int32_t n = std::max(std::min(LevelOf(a, e0, T, K), 255), 15);
                    if (n == label) n = label + 1;
                    // A light level stands only up to 198 and while the other blocks are under
                    // three fifths of all cells: with 1000 cells, 180 is kept at 599 others and
                    // becomes 127 at 600.
                    if (n >= 128 && !(n <= 198 && 5 * int64_t(a.otherCount) < 3 * cells)) n = 127;
                    // The distance of more than 5 also guarantees that the new level differs from
                    // the label. If they were equal, the second flood would accept the same blocks
                    // again and never end.
                    if (label > n + 5 || label + 5 < n) {
                        const uint8_t now = uint8_t(n);
                        Flood(p, x, y, [&](int64_t fx, int64_t fy) {
                            uint8_t& m = M[p.At(fx, fy)];
                            if (m != label) return false;
                            m = now;
                            return true;
                        });
                    }
                }
            }
            WriteBlock(region, g, x, y, M[i]);
        }
        if (x < g.NBX) {
            // To the right of the rectangle the first block's value is carried to the end of the
            // row, whereas the blocks on the other sides are written with their own.
            const uint8_t rest = M[p.At(x, y)];
            for (; x < g.NBX; ++x) WriteBlock(region, g, x, y, rest);
        }
    }
    for (; y < g.NBY; ++y) writeRow(y, 0, g.NBX);
    FreeMemoryBlock(stack);
    LT_LOG_AT(6188, "%d:[%s:%d] %s out\n", __func__);
    return true;
}

}  // namespace lt
}  // namespace imva
