/* A well-formed peak or valley between the main peak and white, used as
 * the new white point. */
#include "PG.h"
#include "PGLog.h"

namespace imva {

namespace {

constexpr const char* kSrc = "PGMarkOnIt";
constexpr const char* kIndent = "      ";

/* Bin classes: 2 peak, 1 rising, -1 falling (a flat stretch too), -2
 * valley, 0 too small. */
void Classify(const uint64_t nr[256], uint64_t q, int32_t c[256]) {
    for (int32_t k = 0; k < 256; ++k) {
        const uint64_t v = nr[k], p = nr[k == 0 ? 0 : k - 1], s = nr[k == 255 ? 255 : k + 1];
        if (v < q) c[k] = 0;
        else if (v < s) c[k] = v < p ? -2 : 1;
        else c[k] = v > p && v > s ? 2 : -1;
    }
}

void SetRun(int32_t c[256], int32_t from, int32_t to, int32_t value) {
    for (int32_t k = from; k <= to; ++k) c[k] = value;
}

/* Cleans short breaks out of the class sequence, in place and left to
 * right, by the first rule that holds at each peak or valley. */
void Clean(int32_t c[256]) {
    for (int32_t k = 3; k <= 252; ++k) {
        const int32_t c0 = c[k];
        if (c0 != 2 && c0 != -2) continue;
        const int32_t m3 = c[k - 3], m = c[k - 2], m1 = c[k - 1], p1 = c[k + 1], p2 = c[k + 2], p3 = c[k + 3];
        if (c0 == 2) {
            if (m1 == 1 && p1 == -1) continue;
            if (m1 == 1 && p2 == 1) { SetRun(c, k, k + 1, 1); continue; }
            if (m1 != 1 && p1 == -1 && m == -1) { SetRun(c, k - 1, k, -1); continue; }
        } else {
            if (m1 == -1 && m == 1) continue;
            if (m1 == 1 && p2 == 1) { SetRun(c, k, k + 1, 1); continue; }
            if (p1 == -1 && m == -1) { SetRun(c, k - 1, k, -1); continue; }
        }
        if (m == 1 && p2 == 1) SetRun(c, k - 1, k + 1, 1);
        else if (m == 1 && p3 == 1) SetRun(c, k - 1, k + 2, 1);
        else if (m == -1 && p2 == -1) SetRun(c, k - 1, k + 1, -1);
        else if (m == -1 && p3 == -1) SetRun(c, k - 1, k + 2, -1);
        else if (p2 == 1) { if (m3 == 1) SetRun(c, k - 2, k + 1, 1); }
        else if (p2 == -1 && m3 == -1) SetRun(c, k - 2, k + 1, -1);
    }
}

/* Consecutive bins from b in direction step (down to bin stop) that have
 * class cls or a count on the given side of the count at b. */
uint64_t Run(const uint64_t nr[256], const int32_t c[256], int32_t b, int32_t step, int32_t stop, int32_t cls,
             bool below) {
    uint64_t n = 0;
    for (int32_t k = b + step; step < 0 ? k >= stop : k <= stop; k += step, ++n)
        if (c[k] != cls && !(below ? nr[k] < nr[b] : nr[k] > nr[b])) break;
    return n;
}

}  // namespace

int32_t MarkOnIt(const uint64_t nr[256], int32_t* MarkLow, int32_t* MarkTop, int32_t* WhiteMark,
                 uint8_t top_highlight, uint8_t top) {
    PG_IN(3, kIndent);
    const int32_t limit = PGHighlightLimit();
    int32_t T = top;
    for (int32_t j = top - 2 < 0 ? 0 : top - 2; j <= (top + 2 > 255 ? 255 : top + 2); ++j)
        if (nr[j] > nr[T]) T = j;
    int32_t H = top_highlight;
    const int32_t from = top_highlight - 2 > limit ? top_highlight - 2 : limit + 1;
    for (int32_t j = from; j <= (top_highlight + 2 > 255 ? 255 : top_highlight + 2); ++j)
        if (nr[j] > nr[H]) H = j;
    const uint64_t q = nr[H] >> 4;
    *MarkLow = *MarkTop = 0;
    PG_LOG(6, kIndent, "[%s:%d] top_highlight =%d\n%24stop =%d\n", H, kIndent, T);

    int32_t c[256];
    Classify(nr, q, c);
    Clean(c);
    uint64_t up[256] = {}, down[256] = {};
    int32_t tops = 0;
    for (int32_t b = 0; b < 256; ++b) {
        if (c[b] == 2) {
            up[b] = b < T ? 0 : Run(nr, c, b, -1, b == T ? 0 : T, 1, true);
            down[b] = Run(nr, c, b, +1, 255, -1, false);
            ++tops;
        } else if (c[b] == -2) {
            down[b] = Run(nr, c, b, -1, 0, -1, false);
            up[b] = Run(nr, c, b, +1, 255, 1, true);
        }
    }
    PG_LOG(9, kIndent, "[%s:%d] CountUp=%d,CountDown=%d,CountTops=%d\n", int(up[255]), int(down[255]), tops);

    int32_t mark = 0;
    if (!(H == 255 && T == 255)) {
        const int32_t e = H == T ? T : (H + 255) / 2 - 1;
        for (int32_t b = 255; b > e && !mark; --b) {
            const uint64_t u = up[b], d = down[b];
            if (c[b] == 2 && u + d > 19 && ((u > 2 && d > 2) || b > 251)) *MarkTop = 1, *MarkLow = 0, mark = b;
            else if (c[b] == -2 && u + d > 7 && u > 2 && d > 2) *MarkLow = 1, *MarkTop = 0, mark = b;
        }
    }
    if (*MarkTop == 0 && *MarkLow == 0 && tops == 2) *WhiteMark = 1;
    PG_LOG(9, kIndent, "[%s:%d] nr[128]=%d\n%25sMarkLow=%d\n%25sMarkTop=%d\n%25sWhiteMark=%d\n", int(nr[128]), kIndent,
           *MarkLow, kIndent, *MarkTop, kIndent, *WhiteMark);
    PG_OUT(3, kIndent);
    return mark;
}

}  // namespace imva
