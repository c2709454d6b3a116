/* The edge cell rule: an edge cell of the reduced page gets a threshold
 * (its cross mean, or a local isodata split) and blackens the pixels at or
 * below it in a cross or a 3 x 3 block of cells around it. Positions are
 * linear: a column past a row end continues in the neighbouring row, as
 * the results at the page edges rely on; nothing outside the arrays is
 * ever read or written. */
#include <algorithm>

#include "LTBlacken.h"
#include "LTInternal.h"

namespace imva {
namespace lt {
namespace {

uint8_t MapAt(const uint8_t* a, int64_t n, int64_t i) { return i >= 0 && i < n ? a[i] : 0; }

/* Blackens the pixels of rows r0 .. r1 - 1 and columns c0 .. c1 - 1 whose
 * G value is at most T. */
void FillAtMost(const CellImages& im, int64_t r0, int64_t r1, int64_t c0, int64_t c1, int32_t T) {
    const int64_t n = im.P * im.L;
    for (int64_t r = r0; r < r1; ++r) {
        const int64_t base = r * im.P;
        BlackenAtMost(im.O, im.G, std::max<int64_t>(base + c0, 0), std::min<int64_t>(base + c1, n), T);
    }
}

/* The cross of a block size K lying wholly inside the page: its arms' runs
 * have fixed lengths (K and 3 K), so each run's steps are known. */
template <int64_t K>
bool FillCrossInside(const CellImages& im, int64_t y, int64_t x, int32_t T) {
    const int64_t P = im.P;
    const int64_t first = (y * K) * P + (x - 1) * K, last = ((y + 2) * K - 1) * P + (x + 1) * K;
    if (y < 1 || first < 0 || last > P * im.L || (y * K + K - 1) * P + (x + 2) * K > P * im.L) return false;
    for (int64_t r = (y - 1) * K; r < y * K; ++r) BlackenAtMost(im.O, im.G, r * P + x * K, r * P + x * K + K, T);
    for (int64_t r = y * K; r < (y + 1) * K; ++r)
        BlackenAtMost(im.O, im.G, r * P + (x - 1) * K, r * P + (x - 1) * K + 3 * K, T);
    for (int64_t r = (y + 1) * K; r < (y + 2) * K; ++r) BlackenAtMost(im.O, im.G, r * P + x * K, r * P + x * K + K, T);
    return true;
}

void FillCross(const CellImages& im, int64_t y, int64_t x, int32_t k, int32_t T) {
    if (k == 3 && FillCrossInside<3>(im, y, x, T)) return;
    if (k == 2 && FillCrossInside<2>(im, y, x, T)) return;
    if (k == 4 && FillCrossInside<4>(im, y, x, T)) return;
    FillAtMost(im, (y - 1) * k, y * k, x * k, (x + 1) * k, T);
    FillAtMost(im, (y + 1) * k, (y + 2) * k, x * k, (x + 1) * k, T);
    FillAtMost(im, y * k, (y + 1) * k, (x - 1) * k, (x + 2) * k, T);
}

}  // namespace

int32_t CrossMean(const CellImages& im, int64_t y, int64_t x) {
    const int64_t n = im.Wr * im.Hr, c = y * im.Wr + x;
    const int32_t sum = MapAt(im.R, n, c - 1) + MapAt(im.R, n, c) + MapAt(im.R, n, c + 1) +
                        MapAt(im.R, n, c - im.Wr) + MapAt(im.R, n, c + im.Wr);
    return sum / 5;
}

bool LocalThreshold6x6(const CellImages& im, int64_t y, int64_t x, int32_t k, int32_t* threshold) {
    int32_t v[36];
    int32_t total = 0;
    const int64_t n = im.P * im.L;
    for (int dy = 0; dy < 6; ++dy)
        for (int dx = 0; dx < 6; ++dx) {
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
    int32_t T = CrossMean(im, y, x), C;
    int32_t S = split(T, &C);
    if (C == 0 || C == 36) return false;
    int32_t mid = T;
    for (int round = 0; round < 3; ++round) {
        if (C == 0 || C == 36) return false;
        const int32_t lo = S / C, hi = (total - S) / (36 - C);
        if (hi - lo < 6 || lo == 0) return false;
        mid = (lo + hi) / 2;
        if (T - mid >= -4 && T - mid <= 4) break;
        T = mid;
        S = split(T, &C);
    }
    *threshold = mid;
    return true;
}

void ThresholdEdgeCell(const CellImages& im, int64_t y, int64_t x, int32_t k, int32_t mode, Side side) {
    const int64_t n = im.Wr * im.Hr, c = y * im.Wr + x;
    if (MapAt(im.E, n, c) & 0x44) {
        FillCross(im, y, x, k, CrossMean(im, y, x));
        return;
    }
    int32_t count = 1;
    bool strong = false;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            if (dy == 0 && dx == 0) continue;
            if (mode == 30 && dx == 0 && (dy == -3 || dy == 3)) continue;
            if (side == Side::Left && dy == -3 && dx < 0) continue;
            if (side == Side::Right && dy == 3 && dx > 0) continue;
            const uint8_t m = MapAt(im.E, n, c + dy * im.Wr + dx);
            if (m) ++count;
            if (m & 0x44) strong = true;
        }
    const bool go = strong || (mode == 1 && count >= 3) || (mode == 30 && count >= 6);
    if (!go) return;
    int32_t T;
    if (!LocalThreshold6x6(im, y, x, k, &T)) return;
    if (mode == 1)
        FillAtMost(im, (y - 1) * k, (y + 2) * k, (x - 1) * k, (x + 2) * k, T);
    else
        FillCross(im, y, x, k, T);
}

}  // namespace lt
}  // namespace imva
