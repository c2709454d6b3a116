/* Geometric tests on strokes: the corner search, the direction test of two
 * segments, the box overlap and the repainting of a stroke's end. */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "AOStroke.h"
#include "core/ImvaDebug.h"

namespace imva {

namespace {

constexpr const char* kSrc = "AOstroke";

/* The point farthest from the chord from point `from` to the last one,
 * points on the box counting a fifth more; the first of equal ones. */
int32_t Corner(const Stroke* s, int32_t from, int32_t* index) {
    const int32_t n = s->point_count - 1;
    if (from + 1 >= n) return 0;
    const int64_t x0 = s->list_x[from], y0 = s->list_y[from], xN = s->list_x[n], yN = s->list_y[n];
    int64_t best = 0;
    int32_t at = -1;
    for (int32_t i = from + 1; i <= n - 1; ++i) {
        const int64_t xi = s->list_x[i], yi = s->list_y[i];
        int64_t d = std::llabs((x0 - xi) * (yN - yi) - (y0 - yi) * (xN - xi));
        if (xi == s->min_x || xi == s->max_x || yi == s->max_y || yi == s->min_y) d += d / 5;
        if (d > best) best = d, at = i;
    }
    if (best == 0) return 0;
    *index = at;
    return 1;
}

/* The walk along the points from position `from`: one row and one column
 * step towards each next point. */
struct TailWalk {
    const Stroke* s;
    int32_t k, row, column;
    void Next() {
        ++k;
        row += (s->list_x[k] > s->list_x[k - 1]) - (s->list_x[k] < s->list_x[k - 1]);
        column += (s->list_y[k] > s->list_y[k - 1]) - (s->list_y[k] < s->list_y[k - 1]);
    }
    bool Inside() const { return row >= 0 && column >= 0; }
};

}  // namespace

int32_t strokeAnalysis(const Stroke* stroke, int32_t* index) {
    MDBG(1, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    const int32_t found = stroke->point_count > kStrokePoints ? 0 : Corner(stroke, 0, index);
    MDBG(1, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
    return found;
}

int32_t strokeAnalysisEx(const Stroke* stroke, int32_t* index, int32_t start) {
    MDBG(1, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    const int32_t found =
        stroke->point_count > kStrokePoints || start < 0 ? 0 : Corner(stroke, start, index);
    MDBG(1, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
    return found;
}

int32_t FirstCheckConnectOri(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                             double threshold) {
    MDBG(1, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    const int64_t ux = c - a, uy = d - b, vx = g - e, vy = h - f;
    const int64_t dot = ux * vx + uy * vy;
    const double r = double(dot * dot) / (double(ux * ux + uy * uy) * double(vx * vx + vy * vy));
    MDBG(1, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
    return threshold <= r ? 1 : 0; /* false for a NaN */
}

int32_t CheckOverlap(const Stroke* A, const Stroke* B) {
    MDBG(1, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    const bool meet =
        A->min_x <= B->max_x && A->max_x >= B->min_x && A->min_y <= B->max_y && A->max_y >= B->min_y;
    MDBG(1, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
    return meet ? 1 : 0;
}

int32_t AOEraseStrokeTail(const uint8_t* source, uint8_t* destination, const Stroke* stroke, int32_t, int32_t,
                          int32_t bytesPerLine, int32_t* index) {
    const int32_t n = stroke->point_count, i = *index;
    if (n > kStrokePoints || i < 3 || i > n - 2) return 0;
    const int32_t e = std::min(i + 2, n - 2);
    TailWalk walk{stroke, i - 2, stroke->list_x[i - 2], stroke->list_y[i - 2]};
    auto ink = [&] {
        return walk.Inside() && source[int64_t(walk.row) * bytesPerLine + walk.column] != 255 ? 1 : 0;
    };
    const int32_t first = ink();
    int32_t j = 0;
    for (int32_t k = 1; k <= e - (i - 2); ++k) {
        walk.Next();
        if (ink() != first) {
            j = k;
            break;
        }
    }
    if (j == 0) return 0;
    *index = i - 2 + j;
    for (;;) {
        if (walk.Inside()) destination[int64_t(walk.row) * bytesPerLine + walk.column] = 255;
        if (walk.k >= n - 1) break;
        walk.Next();
    }
    return 2;
}

}  // namespace imva
