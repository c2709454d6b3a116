/* Removal of edges that do not belong to the current document: the previous
 * document's bottom edge, marks in the end-of-page gap and edges beside a
 * skewed document's sides. Slopes are followed in 12-bit fixed point. */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "CDCCommon.h"
#include "CDCEdgeProcessing.h"

namespace imva {
namespace {

// Slopes here are tangents, and each operator walks a line across the map and clears one side of
// it.
constexpr const char* kSrc = "CDCEdgeProcessing.c";

// One row per column is 4096. A tangent of 0.1 gives 409.6 + 0.5, cut to 410.
inline int Fix(double t) { return static_cast<int>(t * 4096 + 0.5); }
// Adding 2048, half of 4096, rounds to the nearest pixel: 100 columns at slope 410 give 43048 >>
// 12 = 10.
inline int Off(int k, int h) { return (k * h + 2048) >> 12; }

/* Clears rows [r0, r1) of columns [c0, c1). */
void Clear(uint8_t* map, int W, int H, int step, int r0, int r1, int c0, int c1) {
    // Clamping lets callers pass rows beyond the map, and an empty or reversed range clears
    // nothing. The loops below rely on both.
    r0 = std::max(r0, 0);
    r1 = std::min(r1, H);
    c0 = std::max(c0, 0);
    c1 = std::min(c1, W);
    if (c1 <= c0) return;
    for (int r = r0; r < r1; ++r) memset(map + size_t(r) * step + c0, 0, size_t(c1 - c0));
}

}  // namespace

// Clears one side of a slanted line through (column, row): the left side for a positive angle,
// otherwise the right side with the line's own column. Each row's cut is computed from its index
// alone, so the rows can run in parallel.
void cdcRemoveEdgeSide(uint8_t* map, int W, int H, int step, double angle, int column, int row) {
    IMVA_LOG(kCdcL7, kSrc, "In\n");
    if (!map || W < 1 || H < 1 || step < 1) return;
    const double ta = std::tan(angle * kDegToRad);
    // Column where the line crosses row 0. Column 200, row 100 and a tangent of 0.1 give 190, and
    // row 50 is then cut at 195.
    const int x0 = static_cast<int>(column - row * ta + 0.5);
    const int h = Fix(ta);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < H; ++i) {
        const int xi = x0 + Off(i, h);
        uint8_t* line = map + size_t(i) * step;
        if (angle > 0) {
            const int n = std::min(W, xi);
            if (n > 0) memset(line, 0, size_t(n));
        } else if (xi < 0) {
            memset(line, 0, size_t(W));
        } else if (xi < W) {
            memset(line + xi, 0, size_t(W - xi));
        }
    }
    IMVA_LOG(kCdcL7, kSrc, "Out\n");
}

// Searches upwards from the bottom for a sloped band with few marks, then clears the area under a
// line of the same slope. The line's row at column x is start plus (x - centre) * tan(-angle), so
// a positive angle makes it rise to the right. If no band qualifies, defaultStart is kept.
void cdcSeekAndRemoveEdgeBottom(uint8_t* map, int W, int H, int step, double angle, int centre, int defaultStart,
                                int gapRows, int blockWidth, int bandRows, int allowedHits, int pixelCount) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (!map || W < 1 || H < 1 || step < 1 || bandRows >= gapRows || blockWidth < 1) return;
    const int h = Fix(std::tan(-angle * kDegToRad));
    int start = defaultStart;
    const int nb = (W - (blockWidth - 1)) / blockWidth;
    if (nb > 0) {
        std::vector<int> count(static_cast<size_t>(nb));
        // g is the band's top row at column centre. The search stops at the first band that
        // passes, so the lowest one wins.
        for (int g = H - 1 - bandRows; g >= std::max(0, H - gapRows); --g) {
            std::fill(count.begin(), count.end(), 0);
            for (int i = 0; i < bandRows; ++i)
                for (int j = 0; j < nb; ++j) {
                    // A block is shifted as a whole by the slope at its left column. Rows outside
                    // the map count as free of marks.
                    const int o = g + i + Off(j * blockWidth - centre, h);
                    if (o < 0 || o >= H) continue;
                    const uint8_t* p = map + size_t(o) * step + size_t(j) * blockWidth;
                    int n = 0;
                    for (int k = 0; k < blockWidth; ++k) n += (p[k] & 0xF0) != 0;
                    if (n > pixelCount) ++count[size_t(j)];
                }
            const int worst = *std::max_element(count.begin(), count.end());
            if (worst <= allowedHits) {
                // The cut goes eight rows above the band, plus the hits still found in it: g = 500
                // with worst = 2 gives row 490.
                start = std::max(0, g - 8 - worst);
                break;
            }
        }
    }
    auto at = [&](int k) { return std::min(std::max(start + Off(k, h), 0), H - 1); };
    if (angle > 0) {
        int prev = start;
        // The line does not descend on this side, so each new group of rows is cleared once, from
        // the column that first reaches it to the right border.
        for (int x = centre; x < W; ++x) {
            const int r = at(x - centre);
            Clear(map, W, H, step, r, prev, x, W);
            prev = r;
        }
        int j = start;
        for (int x = centre - 1; x >= 0; --x) {
            const int last = std::min(std::max(start - Off(centre - x, h), 0), H - 1);
            Clear(map, W, H, step, j, last + 1, x, W);
            j = last + 1;
        }
        Clear(map, W, H, step, j, H, 0, W);
    } else {
        int prev = start;
        for (int w = centre; w >= 0; --w) {
            const int r = std::min(std::max(start - Off(centre - w, h), 0), H - 1);
            Clear(map, W, H, step, r, prev, 0, w);
            prev = r;
        }
        int i = start;
        for (int w = centre + 1; w < W; ++w) {
            const int last = at(w - centre);
            Clear(map, W, H, step, i, last + 1, 0, w);
            i = last + 1;
        }
        Clear(map, W, H, step, i, H, 0, W);
    }
    IMVA_LOG(kCdcL5, kSrc, "Out\n");
}

// Clears the area above a sloped line that starts at row c in column 0, with Hp as the lower
// limit. Nearly flat angles get a straight cut, moderate ones a cut over the full width beside the
// line, and steep ones a cut of limited width.
void cdcRemoveLastEdgeBottom(uint8_t* map, int W, int H, int step, int resolution, double angle, int leftRow,
                             int bottomRow, double extra) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (!map || W < 1 || H < 1 || step < 1) return;
    const int a = static_cast<int>(resolution * extra);
    const int c = leftRow + a;
    const int Hp = std::min(H, bottomRow + a);
    int end = std::min(c, Hp);
    const double t = std::tan(-angle * kDegToRad);
    const int h = Fix(t);
    if (std::fabs(angle) < 1) {
        Clear(map, W, H, step, 0, end, 0, W);
    } else if (angle >= 1 && angle < 25) {
        // The line rises to the right. The rows between its previous and present position are
        // cleared up to the present column, and end carries the top of what is done.
        for (int n = 1; n <= W; ++n) {
            int l = c + Off(n - 1, h);
            if (l < 0) {
                if (end < 1) {
                    end = 0;
                    break;
                }
                l = 0;
            }
            if (l < Hp) {
                Clear(map, W, H, step, l, std::max(end, l + 1), 0, n);
                end = l;
            } else {
                end = Hp;
            }
        }
        Clear(map, W, H, step, 0, std::min(end, Hp), 0, W);
    } else if (angle > -25 && angle <= -1) {
        const int p = std::min(std::max(c, 0), Hp);
        Clear(map, W, H, step, 0, p, 0, W);
        int prev = p;
        for (int k = 0; k < W; ++k) {
            int u = c + Off(k, h);
            if (u < 0) {
                prev = 0;
                continue;
            }
            bool last = false;
            if (u >= Hp) {
                u = std::min(Hp, H - 1);
                last = prev >= u;
            }
            Clear(map, W, H, step, prev + 1, u + 1, k, W);
            // Row u needs its own call: when u equals prev, as in column 0 with c inside the
            // limit, the range before it is empty.
            Clear(map, W, H, step, u, u + 1, k, W);
            prev = u;
            if (last) break;
        }
    } else {
        // Column where the line reaches Hp. The nearly flat angles, whose t is close to zero, have
        // already taken the first branch.
        const int h0 = static_cast<int>((Hp - c) / t);
        const double cs = std::cos(angle * kDegToRad);
        // 1 / cos² turns a column distance from h0 into the row's width between the line and its
        // perpendicular through (h0, Hp). At 45 degrees either way the factor is 2, so 60 columns
        // give 120 pixels.
        const int mq = static_cast<int>(4096 / (cs * cs) + 0.5);
        if (angle <= -25) {
            const int p = std::min(std::max(c, 0), Hp);
            Clear(map, W, H, step, 0, p, 0, W);
            int prev = p;
            for (int k = 0; k < W; ++k) {
                int u = c + Off(k, h);
                if (u < 0) {
                    prev = 0;
                    continue;
                }
                bool last = false;
                if (u >= Hp) {
                    u = std::min(Hp, H - 1);
                    last = prev >= u;
                }
                const int wk = std::min(std::max((h0 * mq + 2048 - k * mq) >> 12, 0), W - k);
                Clear(map, W, H, step, prev + 1, u + 1, k, k + wk);
                Clear(map, W, H, step, u, u + 1, k, k + wk);
                prev = u;
                if (last) break;
            }
        } else {
            for (int k = 0; k < W; ++k) {
                int l = c + Off(k, h);
                if (l < 0) {
                    if (end < 1) {
                        end = 0;
                        break;
                    }
                    l = 0;
                }
                if (l < Hp) {
                    // The mirrored case: the width extends to the left of column k, and the cap at
                    // k keeps it inside the map.
                    const int w = (2048 - h0 * mq + k * mq) >> 12;
                    const int width = w > k ? k : std::max(w, 0);
                    Clear(map, W, H, step, l, end, k - width, k);
                    end = l;
                } else {
                    end = Hp;
                }
            }
            Clear(map, W, H, step, 0, std::min(end, Hp), 0, W);
        }
    }
    IMVA_LOG(kCdcL5, kSrc, "Out\n");
}

}  // namespace imva
