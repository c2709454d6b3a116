/* End flags of a diagonal stroke: which horizontal and vertical strokes
 * meet its upper or lower end, and from which side. */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "AOStroke.h"

namespace imva {

namespace {

// A stroke accepted on one side of the end: the row and column of its middle point, the column of
// its first point and the vertical run measured at its middle. The last two stay 0 for horizontal
// strokes.
struct Candidate {
    int32_t row, column, firstColumn, run;
};

}  // namespace

// Grows the ink region around (row, column), finds the strongest horizontal and vertical runs in
// it, picks the best outline stroke on each side and sets a bit where a run confirms it: 16 left,
// 1 right, 4 above, 64 below. The return value is 0 on every path, so only *flags carries the
// result.
int32_t EndClassify(const uint8_t* glyph, const uint8_t* runH, const uint8_t* runV, const uint8_t* runRise,
                    const uint8_t* runFall, int32_t S, int32_t C, int32_t R, const Stroke* strokes,
                    int32_t outlineCount, const Stroke* stroke, int32_t row, int32_t column, int32_t top, int32_t left,
                    int32_t rowExtent, int32_t columnExtent, uint8_t* flags) {
    *flags = 0;
    const int32_t n = stroke->point_count;
    // The window includes both its end rows and columns, must lie wholly in the image and must
    // contain the end. The unchecked reads through at() and cell() in the window rely on this;
    // otherwise the flags stay 0.
    if (n < 1 || n > kStrokePoints || rowExtent < 0 || columnExtent < 0 || top < 0 || left < 0 ||
        top + rowExtent >= R || left + columnExtent >= C || row < top || row > top + rowExtent || column < left ||
        column > left + columnExtent)
        return 0;
    const uint8_t* Dp = stroke->ori == kStrokeRising ? runRise : runFall;
    auto at = [S](const uint8_t* p, int32_t r, int32_t c) { return int32_t(p[int64_t(r) * S + c]); };
    auto inImage = [R, C](int32_t r, int32_t c) { return r >= 0 && r < R && c >= 0 && c < C; };
    // Reads 0 outside the image. The positions derived further down for a continued stroke may lie
    // past the edge, and a 0 there cannot equal a positive Hmax.
    auto runAt = [&](const uint8_t* p, int32_t r, int32_t c) { return inImage(r, c) ? at(p, r, c) : 0; };
    const int32_t h = rowExtent, big = std::max(rowExtent, columnExtent), half = big / 2;
    // In the point lists list_x holds rows and list_y holds columns.
    const int32_t firstRow = stroke->list_x[0], lastRow = stroke->list_x[n - 1];

    /* The end's ink region, grown in four quadrant sweeps on a scratch
     * canvas of its own (cell (i, j) = window pixel (top + i, left + j)). */
    const int32_t cw = columnExtent + 1;
    std::vector<uint8_t> canvas(size_t(rowExtent + 1) * size_t(cw), 0);
    auto cell = [&](int32_t r, int32_t c) -> uint8_t& { return canvas[size_t(r - top) * cw + size_t(c - left)]; };
    auto marked = [&](int32_t r, int32_t c) {
        return r >= top && r <= top + rowExtent && c >= left && c <= left + columnExtent && cell(r, c) == 'x';
    };
    // The seed is marked whatever its glyph value, since growth needs one marked cell to start
    // from.
    cell(row, column) = 'x';
    int32_t boxTop = row, boxBottom = row, boxLeft = column, boxRight = column;
    const int32_t bottom = top + rowExtent, right = left + columnExtent;
    /* up-right, up-left, down-left, down-right */
    constexpr int kSweeps[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    // Each sweep walks outward from the seed and marks an ink pixel (0) whose neighbour one step
    // back in the row or column is marked. It is a single pass per quadrant, so ink reached only
    // by turning back towards the seed may stay unmarked.
    for (const auto& sweep : kSweeps) {
        const int dr = sweep[0], dc = sweep[1];
            for (int32_t r = row; dr < 0 ? r >= top : r <= bottom; r += dr)
                for (int32_t c = column; dc > 0 ? c <= right : c >= left; c += dc) {
                    if (at(glyph, r, c) != 0) continue;
                    if (marked(r, c) || marked(r, c - dc) || marked(r - dr, c)) {
                        cell(r, c) = 'x';
                        boxTop = std::min(boxTop, r), boxBottom = std::max(boxBottom, r);
                        boxLeft = std::min(boxLeft, c), boxRight = std::max(boxRight, c);
                    }
                }
    }
    // A region that touches the window's edge may go on beyond it, so that side of the box opens
    // to the image's edge. Strokes whose middle lies outside the window then still pass the box
    // test below.
    if (boxTop == top) boxTop = 0;
    if (boxBottom == bottom) boxBottom = R - 1;
    if (boxLeft == left) boxLeft = 0;
    if (boxRight == right) boxRight = C - 1;

    /* The strongest horizontal and vertical runs in the region that beat the
     * stroke's own diagonal. Without one the end's row and column stand. */
    int32_t Hmax = 0, Hrow = row, Vmax = 0, Vcol = column;
    for (int32_t r = top; r <= bottom; ++r)
        for (int32_t c = left; c <= right; ++c) {
            if (cell(r, c) != 'x') continue;
            const int32_t d = at(Dp, r, c), hv = at(runH, r, c), vv = at(runV, r, c);
            // The strict comparison keeps the first row in scan order among equal runs. Hmax or
            // Vmax stays 0 when nothing qualifies, which later suppresses the matching bits.
            if (std::abs(r - row) <= h && hv > d && hv > Hmax) Hmax = hv, Hrow = r;
            if (std::abs(c - column) <= h && vv > d && vv > Vmax) Vmax = vv, Vcol = c;
        }

    // The image corners stand for "none found": column 0 or C - 1 for the horizontal sides, row 0
    // or R - 1 for the vertical ones. They also give the first distance a candidate has to beat.
    Candidate L{0, 0, 0, 0}, Rt{R - 1, C - 1, 0, 0}, U{0, 0, 0, 0}, D{R - 1, C - 1, 0, 0};
    int32_t rangeLo = INT_MAX, rangeHi = INT_MIN;
    const int32_t F = std::abs(row - firstRow), Ls = std::abs(row - lastRow);
    // The end counts as the one at the stroke's last point when its row is at least as near to
    // that point as to the first.
    const bool lowerEnd = F >= Ls;
    const int32_t quarterRow = stroke->list_x[n / 4];
    for (int32_t k = 0; k < outlineCount; ++k) {
        const Stroke& t = strokes[k];
        if (t.point_count < 1 || t.point_count > kStrokePoints || &t == stroke) continue;
        const int32_t m = t.point_count / 2;
        const int32_t mr = t.list_x[m], mc = t.list_y[m];
        if (mr < boxTop || mr > boxBottom || mc < boxLeft || mc > boxRight) continue;
        const int32_t t0r = t.list_x[0], tlr = t.list_x[t.point_count - 1];
        // A horizontal stroke that fails the slant and row test is not tried as a vertical one:
        // the orientation check after this block drops it.
        const bool horizontal = t.ori == kStrokeHorizontal &&
                                (std::fabs(t.slant) < 0.6 || t.slant >= 4.0 || mr == Hrow || mr == Hrow - 1);
        if (horizontal) {
            const int32_t d = std::abs(row - mr);
            if (std::abs(mr - Hrow) > half || d > h) continue;
            // The other stroke must start nearer to this end than to the opposite one, and a tie
            // rejects it. With firstRow 10, lastRow 50 and the end at row 48, a start at row 30 is
            // 20 from both and is skipped.
            const bool nearer = lowerEnd ? std::abs(t0r - lastRow) < std::abs(t0r - firstRow)
                                         : std::abs(t0r - firstRow) < std::abs(t0r - lastRow);
            if (!nearer || big <= d) continue;
            if (mc <= column) {
                // City-block distance to the end decides; on a tie the earlier stroke stays.
                if (std::abs(row - L.row) + std::abs(column - L.column) <= (column - mc) + d) continue;
                L = {mr, mc, 0, 0};
            } else {
                if (std::abs(row - Rt.row) + std::abs(column - Rt.column) <= (mc - column) + d) continue;
                Rt = {mr, mc, 0, 0};
            }
            // The column span covers every horizontal stroke accepted so far, including those a
            // nearer one replaces later.
            rangeLo = std::min({rangeLo, int32_t(t.list_y[0]), int32_t(t.list_y[t.point_count - 1])});
            rangeHi = std::max({rangeHi, int32_t(t.list_y[0]), int32_t(t.list_y[t.point_count - 1])});
            continue;
        }
        if (t.ori != kStrokeVertical) continue;
        if (std::abs(mc - Vcol) > half || std::abs(column - mc) > h || F == Ls) continue;
        const bool onLeft = mc < column;
        const bool rising = stroke->ori == kStrokeRising;
        // A rising stroke takes verticals on its left only at the end near its last point and on
        // its right only at the other; a falling stroke does the reverse. A middle exactly on the
        // end's column counts as right.
        if (rising ? (onLeft ? !(Ls < F) : !(Ls > F)) : (onLeft ? !(Ls > F) : !(Ls < F))) continue;
        const int32_t v = std::max({runAt(runV, mr, mc), runAt(runV, mr, mc + 1), runAt(runV, mr, mc + 2)});
        if (mr < Hrow) {
            // The run has to reach past the end's row, and to come strictly closer to Vmax than
            // the held candidate's. As that run starts at 0, with Vmax 30 the first candidate
            // needs a run from 1 to 59.
            if ((std::fabs(t.slant) >= 0.3 && v <= row) || v <= row - mr || t0r > quarterRow ||
                std::abs(mc - Vcol) > std::abs(U.column - Vcol) || std::abs(Vmax - U.run) <= std::abs(Vmax - v) ||
                big <= std::abs(mc - column))
                continue;
            U = {mr, mc, t.list_y[0], v};
        } else if (mr > Hrow) {
            if ((std::fabs(t.slant) >= 0.3 && v <= R - row) || v <= mr - row || tlr < quarterRow ||
                std::abs(mc - Vcol) > std::abs(D.column - Vcol) || std::abs(Vmax - D.run) <= std::abs(Vmax - v) ||
                big <= std::abs(mc - column))
                continue;
            D = {mr, mc, t.list_y[0], v};
            const int32_t edge = t.min_y - 1;
            const int32_t midRow = stroke->list_x[n / 2], endRow = stroke->list_x[n - 1];
            // Ink beside the vertical at both the middle and the last row of the rising stroke
            // puts D back to "none". Its run stays, so a later stroke must still come closer to
            // Vmax than this one did.
            if (rising && stroke->list_y[n - 1] <= mc && edge >= 0 && at(glyph, midRow, edge) == 0 &&
                at(glyph, endRow, edge) == 0)
                D = {R - 1, C - 1, D.firstColumn, v};
        }
    }

    /* A horizontal stroke on one side only may continue on the other. */
    const bool hasLeft = L.column != 0, hasRight = Rt.column != C - 1;
    if (hasLeft && !hasRight) {
        const int32_t gap = std::abs(L.column - column);
        // With column 100, L.column 90, half 6 and Hmax 50, the gap is 10 and 20 < 25 holds, so
        // the right side is placed at 100 + 10 + 6 = 116.
        if (2 * gap < Hmax / 2) Rt = {L.row, gap > half ? column + gap + half : column + 2 * half, 0, 0};
    } else if (!hasLeft && hasRight) {
        const int32_t e = std::abs(Rt.column - column - half);
        if (Hmax / 2 > 2 * e) {
            const int32_t x = e > half ? column - e : column - half;
            if (x > int32_t(stroke->list_y[0]) - int32_t(stroke->list_y[n - 1])) L = {Rt.row, x, 0, 0};
        }
    }

    int32_t f = 0;
    if (Hmax > 0 && lastRow - firstRow < Hmax) {
        // The run on Hrow at the candidate's column must be the strongest one itself, and the run
        // on the candidate's own row must be shorter than three times it.
        if (L.column > 0 && runAt(runH, Hrow, L.column) == Hmax) f = 3 * Hmax > runAt(runH, L.row, L.column) ? 16 : 0;
        if (Rt.column < C - 1 && runAt(runH, Hrow, Rt.column) == Hmax && 3 * Hmax > runAt(runH, Rt.row, Rt.column))
            f += 1;
    }
    if (Vmax > 0) {
        auto vertical = [&](const Candidate& cand, int32_t bit) {
            if (runAt(runV, cand.row, Vcol) != Vmax) return;
            const bool inside = cand.firstColumn > rangeLo && cand.firstColumn < rangeHi;
            // With both horizontal bits set (17), a vertical counts only if its first column lies
            // strictly inside their span. The lower one is tested first: once it makes f 81, the
            // upper one is no longer held to the span.
            if (inside || f != 17) f += bit;
            else f = 17;
        };
        if (D.row < R - 1) vertical(D, 64);
        if (U.row > 0) vertical(U, 4);
    }
    *flags = uint8_t(f);
    return 0;
}

}  // namespace imva
