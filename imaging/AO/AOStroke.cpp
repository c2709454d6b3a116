/* Clearing, copying and classifying stroke records. */
#include "AOStroke.h"

#include <cstdlib>

#include "AOLog.h"

namespace imva {

namespace {

constexpr const char* kSrc = "AOstroke";
constexpr uint32_t kLevelRecord = 10;

bool PointCountFits(int32_t n) { return n >= 1 && n <= kStrokePoints; }

}  // namespace

void InitialStroke(Stroke* stroke, uint8_t start) {
    MDBG(kLevelRecord, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    stroke->max_x = stroke->max_y = 0;
    stroke->min_x = stroke->min_y = start;
    stroke->ori = 0;
    stroke->slant = stroke->bend = stroke->bend_offset = 0.0;
    stroke->far_x = stroke->far_y = 0;
    stroke->bend_side = 0;
    stroke->mark_count = 0;
    stroke->mark_aux = 0;
    stroke->point_count = 0;
    MDBG(kLevelRecord, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
}

void InitialAOWord(AOWord* word) {
    MDBG(kLevelRecord, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    word->rising_side1_count = word->falling_side1_count = 0;
    word->rising_rest_count = word->falling_rest_count = 0;
    word->longest_horizontal = word->longest_vertical = 0;
    word->longest_rising = word->longest_falling = word->longest_any = 0;
    MDBG(kLevelRecord, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
}

void CopyStroke(Stroke* destination, const Stroke* source) {
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    int32_t n = source->point_count;
    if (n < 0) n = 0;
    // A bad count is held to the arrays' size, and the held value is stored: 250 becomes 200, -3
    // becomes 0.
    if (n > kStrokePoints) n = kStrokePoints;
    for (int32_t i = 0; i < n; ++i) {
        destination->list_x[i] = source->list_x[i];
        destination->list_y[i] = source->list_y[i];
    }
    destination->max_x = source->max_x;
    destination->max_y = source->max_y;
    destination->min_x = source->min_x;
    destination->min_y = source->min_y;
    destination->ori = source->ori;
    destination->slant = source->slant;
    destination->point_count = n;
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
}

// Slant is rows per column, so 0 lies along a row and large values along a column. A refused
// stroke keeps its old slant and ori, and the caller gets no sign of it.
void AssignStrokeOri(Stroke* stroke, int32_t p) {
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    const int32_t n = stroke->point_count;
    const uint8_t* X = stroke->list_x;
    const uint8_t* Y = stroke->list_y;
    /* The chord needs its start before its end inside the points. */
    if (!PointCountFits(n) || p < 0 || (n > 4 ? p + 1 > n - 2 : p > n - 1)) {
        MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
        return;
    }
    double s;
    // Beyond four points the chord leaves out both ends: with n = 10 and p = 0 it runs from point
    // 1 to point 8, while n = 4 uses points 0 to 3.
    if (n > 4) {
        MDBG(2, "", "", "[%s:%d] x1=%d, y1=%d, x2=%d, y2=%d\n", kSrc, __LINE__, X[p + 1], Y[p + 1], X[n - 2],
             Y[n - 2]);
        // Equal columns would divide by zero; 1000 lies beyond every bounded range below, so the
        // stroke ends up vertical.
        if (Y[p + 1] == Y[n - 2])
            s = 1000.0;
        else
            s = double(X[p + 1] - X[n - 2]) / double(Y[p + 1] - Y[n - 2]);
        MDBG(2, "", "", "[%s:%d] slant=%f\n", kSrc, __LINE__, s);
    } else {
        // A single point also lands here, as its start and end coincide, and counts as vertical.
        if (Y[p] == Y[n - 1]) {
            stroke->slant = 1000.0;
            stroke->ori = kStrokeVertical;
            MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
            return;
        }
        s = double(X[p] - X[n - 1]) / double(Y[p] - Y[n - 1]);
    }
    stroke->slant = s;
    /* The refinement compares the first point with the second-to-last one
     * (the only point for a stroke of one point). */
    const int32_t last = n >= 2 ? n - 2 : 0;
    const bool rowFlat = std::abs(X[0] - X[last]) <= 1;
    const bool colFlat = std::abs(Y[0] - Y[last]) <= 1;
    uint8_t ori;
    // The ranges overlap so that exactly 0.176 or -0.176, which this open range refuses, still
    // falls to a diagonal branch and not to the vertical one.
    if (s > -0.176 && s < 0.176) {
        ori = kStrokeHorizontal;
    } else if (s > 0.17 && s < 5.67) {
        ori = kStrokeFalling;
        // Flat rows outweigh the slant: points (5,3), (5,4), (6,5), (7,7) give 0.5, but rows 5 and
        // 6 of the compared points differ by one, so the stroke is horizontal.
        if (s < 1.0 && rowFlat) ori = kStrokeHorizontal;
        if (s > 1.0 && colFlat) ori = kStrokeVertical;
        if (s == 1.0) ori = rowFlat ? kStrokeHorizontal : (colFlat ? kStrokeVertical : kStrokeFalling);
    } else if (s > -5.67 && s < -0.17) {
        ori = kStrokeRising;
        if (s >= -1.0 && rowFlat) ori = kStrokeHorizontal;
        if (s < -1.0 && colFlat) ori = kStrokeVertical;
    } else {
        ori = kStrokeVertical;
    }
    stroke->ori = ori;
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
}

// The points must already be in the lists, and the count is stored before the call because the
// classification reads both. A count outside 1 to 200 is still stored, with ori unchanged.
void AssignStroke(Stroke* stroke, uint8_t maxRow, uint8_t maxCol, uint8_t minRow, uint8_t minCol, int32_t count,
                  int32_t start) {
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    stroke->max_x = maxRow;
    stroke->max_y = maxCol;
    stroke->min_x = minRow;
    stroke->min_y = minCol;
    stroke->point_count = count;
    AssignStrokeOri(stroke, start);
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
}

void CopyStrokeEx(Stroke* destination, const Stroke* source, int32_t first, int32_t last) {
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    if (first < 0 || last < first || last >= kStrokePoints || last - first + 1 > kStrokePoints) {
        MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
        return;
    }
    uint8_t maxRow = 0, maxCol = 0;
    // The minima carry on from the destination's own box, so it must be primed first: a min_x of
    // 10 left there survives copied rows 20 to 30.
    uint8_t minRow = destination->min_x, minCol = destination->min_y;
    // Writes never run ahead of reads, so a stroke may be copied onto itself; points 5 to 8 become
    // points 0 to 3.
    for (int32_t i = first; i <= last; ++i) {
        const uint8_t r = source->list_x[i], c = source->list_y[i];
        destination->list_x[i - first] = r;
        destination->list_y[i - first] = c;
        if (r > maxRow) maxRow = r;
        if (c > maxCol) maxCol = c;
        if (r < minRow) minRow = r;
        if (c < minCol) minCol = c;
    }
    const int32_t count = last - first + 1;
    destination->max_x = maxRow;
    destination->max_y = maxCol;
    destination->min_x = minRow;
    destination->min_y = minCol;
    destination->point_count = count;
    AssignStroke(destination, maxRow, maxCol, minRow, minCol, count, 0);
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
}

// The entry before `from` is read, so from = 0 would reach before the arrays. The box and
// point_count stay as they were, left to the caller.
void CutStrokeFront(Stroke* stroke, int32_t from, int32_t to) {
    int32_t* sums[5] = {stroke->side_sum1, stroke->side_sum2, stroke->steps_a, stroke->steps_b, stroke->steps_c};
    /* The bases first: the moved points overwrite the entry before `from`. */
    int32_t base[5];
    for (int m = 0; m < 5; ++m) base[m] = sums[m][from - 1];
    for (int32_t k = from; k <= to; ++k) {
        stroke->list_x[k - from] = stroke->list_x[k];
        stroke->list_y[k - from] = stroke->list_y[k];
        // Sums 2, 5, 9, 14 cut from 2 to 3 have base 5 and become 4, 9, as if counting had begun
        // at the new front.
        for (int m = 0; m < 5; ++m) sums[m][k - from] = sums[m][k] - base[m];
        stroke->gap_run[k - from] = stroke->gap_run[k];
    }
}

}  // namespace imva
