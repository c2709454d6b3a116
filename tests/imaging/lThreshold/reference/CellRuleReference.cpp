/* The edge cell rule as it was written first: an edge cell's threshold (its
 * cross mean or a local isodata split) and its byte-by-byte fill of the
 * cross or the 3 x 3 block of cells around it. */
#include <algorithm>

#include "lThreshold/LTInternal.h"
#include "ThresholdReference.h"

namespace imva_reference {
namespace first {

using namespace imva::lt;

namespace {

// The check is on the flat index, not on the column: an index before or after the map reads 0 (no
// mark, or black in R), but a column past a row's end reads the adjacent row.
uint8_t FirstMapAt(const uint8_t* a, int64_t n, int64_t i) { return i >= 0 && i < n ? a[i] : 0; }

/* Blackens the pixels of rows r0 .. r1 - 1 and columns c0 .. c1 - 1 whose
 * G value is at most T. */
void FirstFillAtMost(const CellImages& im, int64_t r0, int64_t r1, int64_t c0, int64_t c1, int32_t T) {
    const int64_t n = im.P * im.L;
    for (int64_t r = r0; r < r1; ++r) {
        const int64_t base = r * im.P;
        // The clamp keeps the span inside the whole image, so a row above or below it gives an
        // empty span and the loop does nothing.
        const int64_t lo = std::max<int64_t>(base + c0, 0), hi = std::min<int64_t>(base + c1, n);
        for (int64_t i = lo; i < hi; ++i)
            if (im.G[i] <= T) im.O[i] = 0;
    }
}

void FirstFillCross(const CellImages& im, int64_t y, int64_t x, int32_t k, int32_t T) {
    FirstFillAtMost(im, (y - 1) * k, y * k, x * k, (x + 1) * k, T);
    FirstFillAtMost(im, (y + 1) * k, (y + 2) * k, x * k, (x + 1) * k, T);
    FirstFillAtMost(im, y * k, (y + 1) * k, (x - 1) * k, (x + 2) * k, T);
}

// The divisor stays 5 when neighbours fall outside the map and count as 0, which lowers the mean:
// cell (0, 0) of a level 100 map gives 300 / 5 = 60.
int32_t FirstCrossMean(const CellImages& im, int64_t y, int64_t x) {
    const int64_t n = im.Wr * im.Hr, c = y * im.Wr + x;
    const int32_t sum = FirstMapAt(im.R, n, c - 1) + FirstMapAt(im.R, n, c) + FirstMapAt(im.R, n, c + 1) +
                        FirstMapAt(im.R, n, c - im.Wr) + FirstMapAt(im.R, n, c + im.Wr);
    return sum / 5;
}

// Repeatedly splits the window at T and moves T to the midpoint of the two class means, starting
// from the cross mean. On false, *threshold is left unwritten.
bool FirstLocalThreshold6x6(const CellImages& im, int64_t y, int64_t x, int32_t k, int32_t* threshold) {
    int32_t v[36];
    int32_t total = 0;
    const int64_t n = im.P * im.L;
    for (int dy = 0; dy < 6; ++dy)
        for (int dx = 0; dx < 6; ++dx) {
            // The window starts two pixels above and left of the cell whatever k is; at k = 2 it
            // is exactly the 3 x 3 block of cells.
            const int64_t i = (y * k - 2 + dy) * im.P + x * k - 2 + dx;
            v[dy * 6 + dx] = i >= 0 && i < n ? im.G[i] : 255;
            total += v[dy * 6 + dx];
        }
    auto split = [&](int32_t t, int32_t* count) {
        int32_t c = 0, s = 0;
        for (int32_t a : v)
            if (a <= t) ++c, s += a;
        *count = c;
        return s;
    };
    int32_t T = FirstCrossMean(im, y, x), C;
    int32_t S = split(T, &C);
    // Both classes need a pixel, or a division below would be by zero.
    if (C == 0 || C == 36) return false;
    int32_t mid = T;
    for (int round = 0; round < 3; ++round) {
        if (C == 0 || C == 36) return false;
        const int32_t lo = S / C, hi = (total - S) / (36 - C);
        if (hi - lo < 6 || lo == 0) return false;
        mid = (lo + hi) / 2;
        // A move of at most 4 levels ends the search. With 18 pixels each of 20 and 200 and a seed
        // of 100, mid is 110, then 110 again, and 110 is returned.
        if (T - mid >= -4 && T - mid <= 4) break;
        T = mid;
        S = split(T, &C);
    }
    *threshold = mid;
    return true;
}

}  // namespace

void EdgeCell(const CellImages& im, int64_t y, int64_t x, int32_t k, int32_t mode, Side side) {
    const int64_t n = im.Wr * im.Hr, c = y * im.Wr + x;
    if (FirstMapAt(im.E, n, c) & 0x44) {
        FirstFillCross(im, y, x, k, FirstCrossMean(im, y, x));
        return;
    }
    // The count includes the cell itself, so mode 1 needs two other marked cells and mode 30 five;
    // in any other mode only a strong neighbour lets the cell through.
    int32_t count = 1;
    bool strong = false;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            if (dy == 0 && dx == 0) continue;
            if (mode == 30 && dx == 0 && (dy == -3 || dy == 3)) continue;
            if (side == Side::Left && dy == -3 && dx < 0) continue;
            if (side == Side::Right && dy == 3 && dx > 0) continue;
            const uint8_t m = FirstMapAt(im.E, n, c + dy * im.Wr + dx);
            if (m) ++count;
            if (m & 0x44) strong = true;
        }
    const bool go = strong || (mode == 1 && count >= 3) || (mode == 30 && count >= 6);
    if (!go) return;
    int32_t T;
    if (!FirstLocalThreshold6x6(im, y, x, k, &T)) return;
    if (mode == 1)
        FirstFillAtMost(im, (y - 1) * k, (y + 2) * k, (x - 1) * k, (x + 2) * k, T);
    else
        FirstFillCross(im, y, x, k, T);
}

}  // namespace first
}  // namespace imva_reference
