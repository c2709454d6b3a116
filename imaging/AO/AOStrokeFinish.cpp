/* Closing a traced stroke: its measures and its registration in the
 * glyph's statistics. */
#include <cstdlib>

#include "AOLog.h"
#include "AOStroke.h"

namespace imva {

namespace {

constexpr const char* kSrc = "AOstroke";

void Append(int32_t* list, int32_t* count, int32_t strokeNo) {
    /* A full list takes no more strokes: the lists hold 200 entries. */
    if (*count < 0 || *count >= kWordListCapacity) return;
    list[(*count)++] = strokeNo;
}

// Strokes are found by stepping back from s by its own number, so s must be an element of the
// stroke array standing at the index stroke_no. From stroke 5, number 2 is s[-3].
const Stroke& StrokeNumbered(const Stroke* s, int32_t number) { return s[number - s->stroke_no]; }

/* The per-orientation slot: the heavier stroke, on equal weight the one with
 * as many points or more. An empty slot (0) is contested by stroke 0 only
 * when stroke 0 has this orientation. */
void UpdateSlot(int32_t* slot, const Stroke* s) {
    if (*slot != 0) {
        const Stroke& t = StrokeNumbered(s, *slot);
        if (s->weight > t.weight || (s->weight == t.weight && s->point_count >= t.point_count)) *slot = s->stroke_no;
        return;
    }
    // Stroke 0 needs no entry: the slot already reads 0, which is also its number.
    if (s->stroke_no == 0) return;
    const Stroke& zero = StrokeNumbered(s, 0);
    if (zero.ori == s->ori) {
        // An equal weight leaves stroke 0 in place here; the point count breaks ties only between
        // strokes other than 0.
        if (s->weight > zero.weight) *slot = s->stroke_no;
    } else {
        *slot = s->stroke_no;
    }
}

}  // namespace

// Fits second = slope * first + intercept and returns 0, or 90 with the slope 1000 when no such
// line exists. For first 1, 2, 3 and second 2, 4, 6 the sums are 6, 12, 14 and 28, so d = 3 * 14 -
// 36 = 6, the slope (84 - 72) / 6 = 2 and the intercept 0.
int32_t LineFitLeastSquares(const uint8_t* first, const uint8_t* second, int32_t stride, int32_t count,
                            double* slope, double* intercept) {
    if (count <= 0) {
        *slope = 1000.0;
        *intercept = 0.0;
        return 90;
    }
    /* 64-bit sums: count * sum(a^2) exceeds 32 bits at 200 points. */
    int64_t sa = 0, sb = 0, saa = 0, sab = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t a = first[int64_t(i) * stride], b = second[int64_t(i) * stride];
        sa += a;
        sb += b;
        saa += a * a;
        sab += a * b;
    }
    const int64_t n = count;
    const int64_t d = n * saa - sa * sa;
    // Zero exactly when all values of first are equal, a single point included. The sums are
    // integers, so the comparison is exact.
    if (d == 0) {
        *slope = 1000.0;
        *intercept = 0.0;
        return 90;
    }
    *slope = double(n * sab - sa * sb) / double(d);
    *intercept = (double(sb) - *slope * double(sa)) / double(n);
    return 0;
}

// Compares the chords between the end points only; the points between have no say. The measure is
// the squared cosine of their angle, so opposite directions count as parallel and the limit lies
// near 33 degrees. Chords (10, 0) and (10, 5) give 10000 / 12500 = 0.8 and pass; (10, 0) and (10,
// 10) give 0.5 and fail.
bool StrokesParallel(const Stroke* a, const Stroke* b) {
    const int32_t na = a->point_count, nb = b->point_count;
    if (na < 1 || nb < 1 || na > kStrokePoints || nb > kStrokePoints) return false;
    const double dxa = a->list_x[0] - a->list_x[na - 1], dya = a->list_y[0] - a->list_y[na - 1];
    const double dxb = b->list_x[0] - b->list_x[nb - 1], dyb = b->list_y[0] - b->list_y[nb - 1];
    const double dot = dxa * dxb + dya * dyb;
    const double norms = (dxa * dxa + dya * dya) * (dxb * dxb + dyb * dyb);
    // A stroke of one point, or one that ends where it began, has no direction, and the division
    // below would be 0 / 0.
    if (norms == 0.0) return false;
    return dot * dot / norms > 0.7;
}

// Expects the points, side sums, orientation, weight and number to be in the record already. The
// measures come first, since the bend decides bend_side and bend_side decides the list the stroke
// is entered in.
void FinishStroke(Stroke* s, uint8_t maxRow, uint8_t maxCol, uint8_t minRow, uint8_t minCol, int32_t count,
                  int32_t spare, AOWord* word, int32_t columnLimit, int32_t strokeWidth) {
    (void)spare;
    MDBG(10, "", "", "[%s:%d] %s in \n", kSrc, 244, __func__);
    if (count > kStrokePoints) count = kStrokePoints;
    s->max_x = maxRow;
    s->max_y = maxCol;
    s->min_x = minRow;
    s->min_y = minCol;
    s->point_count = count;
    const int32_t n = count;
    // An empty stroke keeps its box and count but enters no list and no slot.
    if (n < 1) {
        MDBG(10, "", "", "[%s:%d] %s out\n", kSrc, 445, __func__);
        return;
    }
    const uint8_t* X = s->list_x;
    const uint8_t* Y = s->list_y;
    const int32_t x0 = X[0], y0 = Y[0], xn = X[n - 1], yn = Y[n - 1];

    int64_t best = 0;
    if (n >= 3) {
        for (int32_t i = 1; i <= n - 2; ++i) {
            // Twice the area of the triangle of first point, point i and last point, which is the
            // distance from the chord times the chord's length. The length is the same for every
            // i, so the largest product marks the farthest point, the first of equal ones. With
            // ends (0, 0) and (10, 0), the point (5, 3) gives 30.
            const int64_t d = std::llabs(int64_t(x0 - X[i]) * (yn - Y[i]) - int64_t(y0 - Y[i]) * (xn - X[i]));
            if (d > best) {
                best = d;
                s->far_x = X[i];
                s->far_y = Y[i];
                s->far_index = uint32_t(i);
            }
        }
    }
    // On a straight stroke no product exceeds 0 and the loop stores nothing, so the second point
    // stands in. The test reads the fields themselves and so counts on their being 0 on entry.
    if (s->far_x == 0 && s->far_y == 0 && n >= 2) {
        s->far_x = X[1];
        s->far_y = Y[1];
        s->far_index = 1;
    }
    // The product is divided by the number of points, not by the chord's length: 30 over 11 points
    // gives about 2.7.
    s->bend = double(best) / double(n);
    // The signed distance in y from the chord to the far point, taken at the far point's x. A
    // chord with equal x at both ends has no single y there, hence the 0.
    if (x0 == xn)
        s->bend_offset = 0.0;
    else
        s->bend_offset = double(s->far_y) - (double(y0) + (double(s->far_x) - x0) * double(yn - y0) / double(xn - x0));
    double intercept = 0.0;
    LineFitLeastSquares(X, Y, 1, n, &s->slant, &intercept);

    // Short strokes keep the bend_side they came with. At a stroke width of 4 the side is worked
    // out from 13 points on.
    if (s->ori >= kStrokeRising && int64_t(n) > 3 * int64_t(strokeWidth)) {
        if (s->bend <= 1.5) {
            s->bend_side = 3;
        } else {
            const int64_t k = int64_t(xn - x0) + 1;
            const int64_t a1 = s->side_sum1[n - 1], a2 = s->side_sum2[n - 1];
            if (s->ori == kStrokeRising)
                s->bend_side = (a1 - k * yn <= a2 - k * s->side_sum2[0]) ? 2 : 1;
            else
                s->bend_side = (a1 - k * y0 < a2 - k * (columnLimit - yn - 1)) ? 1 : 2;
        }
    }

    switch (s->ori) {
        case kStrokeHorizontal:
            UpdateSlot(&word->longest_horizontal, s);
            break;
        case kStrokeVertical:
            UpdateSlot(&word->longest_vertical, s);
            break;
        case kStrokeRising:
            // Only side 1 has a list of its own; side 2, the straight 3 and a side left unset all
            // go to the rest.
            if (s->bend_side == 1)
                Append(word->rising_side1, &word->rising_side1_count, s->stroke_no);
            else
                Append(word->rising_rest, &word->rising_rest_count, s->stroke_no);
            UpdateSlot(&word->longest_rising, s);
            break;
        case kStrokeFalling:
            if (s->bend_side == 1)
                Append(word->falling_side1, &word->falling_side1_count, s->stroke_no);
            else
                Append(word->falling_rest, &word->falling_rest_count, s->stroke_no);
            UpdateSlot(&word->longest_falling, s);
            break;
        default:
            break;
    }
    // No test for an empty slot is needed: the number 0 simply names stroke 0 as the rival.
    const Stroke& t = StrokeNumbered(s, word->longest_any);
    if (t.weight < s->weight || (t.weight == s->weight && s->point_count >= t.point_count))
        word->longest_any = s->stroke_no;
    MDBG(10, "", "", "[%s:%d] %s out\n", kSrc, 445, __func__);
}

// Does the work of FinishStroke for the points from `from` to `to` of a record, both included, but
// takes bend_side as it finds it and never sets it.
void FinishSubStroke(Stroke* s, int32_t from, int32_t to, uint8_t maxRow, uint8_t maxCol, uint8_t minRow,
                     uint8_t minCol, int32_t count, AOWord* word) {
    MDBG(10, "", "", "[%s:%d] %s in \n", kSrc, 460, __func__);
    s->max_x = maxRow;
    s->max_y = maxCol;
    s->min_x = minRow;
    s->min_y = minCol;
    s->point_count = count;
    /* The range must lie inside the record's points. */
    if (from < 0 || to >= kStrokePoints || count > kStrokePoints || count < 0) {
        MDBG(10, "", "", "[%s:%d] %s out\n", kSrc, 582, __func__);
        return;
    }
    uint8_t* X = s->list_x;
    uint8_t* Y = s->list_y;
    // The ends are copied before CutStrokeFront is given the record, so bend_offset below rests on
    // the points as they were.
    const int32_t x0 = X[from], y0 = Y[from], xn = X[to], yn = Y[to];
    int64_t best = 0;
    for (int32_t j = from + 1; j <= to - 1; ++j) {
        const int64_t d = std::llabs(int64_t(x0 - X[j]) * (yn - Y[j]) - int64_t(y0 - Y[j]) * (xn - X[j]));
        if (d > best) {
            best = d;
            s->far_x = X[j];
            s->far_y = Y[j];
            // Counted from `from`, so that the first point of the part has index 0.
            s->far_index = uint32_t(j - from);
        }
    }
    if (s->far_x == 0 && s->far_y == 0 && from + 1 < kStrokePoints) {
        s->far_x = X[from + 1];
        s->far_y = Y[from + 1];
        s->far_index = 1;
    }
    if (from != 0 && from <= to) CutStrokeFront(s, from, to);
    s->bend = double(best) / double(count + 1);
    if (x0 == xn)
        s->bend_offset = 0.0;
    else
        s->bend_offset = double(s->far_y) - (double(y0) + (double(s->far_x) - x0) * double(yn - y0) / double(xn - x0));
    double intercept = 0.0;
    LineFitLeastSquaresRange(X, Y, from, to, 1, count + 1, &s->slant, &intercept);

    /* The slots go by point count alone. */
    auto slot = [&](int32_t* named) {
        // A slot of 0 is taken at once, without a look at stroke 0, and an equal count goes to the
        // later stroke.
        if (*named == 0 || s->point_count >= StrokeNumbered(s, *named).point_count) *named = s->stroke_no;
    };
    switch (s->ori) {
        case kStrokeHorizontal:
            slot(&word->longest_horizontal);
            break;
        case kStrokeVertical:
            slot(&word->longest_vertical);
            break;
        case kStrokeRising:
            if (s->bend_side == 1)
                Append(word->rising_side1, &word->rising_side1_count, s->stroke_no);
            else
                Append(word->rising_rest, &word->rising_rest_count, s->stroke_no);
            slot(&word->longest_rising);
            break;
        case kStrokeFalling:
            if (s->bend_side == 1)
                Append(word->falling_side1, &word->falling_side1_count, s->stroke_no);
            else
                Append(word->falling_rest, &word->falling_rest_count, s->stroke_no);
            slot(&word->longest_falling);
            break;
        default:
            break;
    }
    if (StrokeNumbered(s, word->longest_any).point_count <= s->point_count) word->longest_any = s->stroke_no;
    MDBG(10, "", "", "[%s:%d] %s out\n", kSrc, 582, __func__);
}

}  // namespace imva
