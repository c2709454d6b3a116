/* Cutting a thin-line glyph image into strokes by anticlockwise tracing:
 * each trace follows the line downwards and either closes a new stroke or
 * continues an earlier stroke that ends where it starts. */
#include <algorithm>
#include <cstdlib>

#include "AOStroke.h"
#include "core/ImvaDebug.h"

namespace imva {

namespace {

constexpr const char* kSrc = "AOstroke";

/* A byte image of R rows, stride S; pixels outside read as background. */
struct Plane {
    const uint8_t* base;
    int32_t R, S;
    uint8_t At(int32_t row, int32_t column) const {
        return row < 0 || column < 0 || row >= R || column >= S ? 0 : base[int64_t(row) * S + column];
    }
};

enum Step { kNone, kLeft, kDownLeft, kDown, kDownRight, kRight };
constexpr int32_t kStepRow[] = {0, 0, 1, 1, 1, 0};
constexpr int32_t kStepColumn[] = {0, -1, -1, 0, 1, 1};

bool Wide(int32_t maxRow, int32_t minRow, int32_t maxCol, int32_t minCol) {
    return maxRow - minRow < maxCol - minCol;
}

/* The slope test of a continuation against the earlier stroke e, whose
 * points are read at the new stroke's last index or at e's last point when
 * e is shorter. */
bool SlopeFits(const Stroke* e, const Stroke* s, int32_t i) {
    const int32_t dRow = s->list_x[i] - s->list_x[0], dCol = s->list_y[i] - s->list_y[0];
    switch (e->ori) {
        case kStrokeHorizontal:
            return (i >= 1 && s->list_x[1] == s->list_x[0]) || (i >= 2 && s->list_x[2] == s->list_x[1]);
        case kStrokeVertical:
            return (i >= 1 && s->list_y[1] == s->list_y[0]) || (i >= 2 && s->list_y[2] == s->list_y[1]);
        case kStrokeRising:
        case kStrokeFalling: {
            if (e->ori == kStrokeRising ? dCol >= 0 : dCol <= 0) return false;
            const int32_t k = std::min(i, e->point_count - 1);
            const int32_t eRow = e->list_x[k] - e->list_x[0], eCol = e->list_y[k] - e->list_y[0];
            int32_t G = std::abs(8 * dRow / dCol), E;
            if (G == 0 || G > 3) {
                E = eCol == 0 ? 1000 : std::abs(8 * eRow / eCol);
            } else {
                G = std::abs(8 * dCol / dRow);
                E = eRow == 0 ? 1000 : std::abs(8 * eCol / eRow);
            }
            if (G == 0 && E == 0) return true;
            if (G == 1000 && E == 1000) return true;
            return G != 0 && E != 0 && G != 1000 && E != 1000 && std::abs(G - E) <= 9;
        }
        default:
            return false;
    }
}

}  // namespace

int32_t strokeConnectByUnClockEx(const uint8_t* labelImage, uint8_t* seed, int32_t row, int32_t column, int32_t C,
                                 int32_t R, int32_t S, Stroke* stroke, int32_t n, AOWord* word) {
    MDBG(1, "", "", "[%s:%d] %s in \n", kSrc, 1857, "strokeConnectByUnClockEx");
    uint8_t* base = seed - (int64_t(row) * S + column);
    const Plane scan{base, R, S}, labels{labelImage, R, S};
    auto set = [&](int32_t r, int32_t c, uint8_t v) {
        if (r >= 0 && c >= 0 && r < R && c < S) base[int64_t(r) * S + c] = v;
    };
    const int32_t seedRow = row, seedColumn = column;
    int32_t col = column;
    if (scan.At(row + 1, col - 1) == 255 && scan.At(row, col + 1) == 255 && col < C)
        while (col < C && scan.At(row, col + 1) == 255) ++col;

    InitialStroke(stroke, 200);
    stroke->list_x[0] = uint8_t(row), stroke->list_y[0] = uint8_t(col);
    set(row, col, 60);
    const uint8_t label = labels.At(row, col);
    int32_t maxRow = std::max<int32_t>(stroke->max_x, row), minRow = std::min<int32_t>(stroke->min_x, row);
    int32_t maxCol = std::max<int32_t>(stroke->max_y, col), minCol = std::min<int32_t>(stroke->min_y, col);

    int32_t i = 0, r = row, c = col;
    Step last = kNone;
    /* A stroke holds 200 points and byte coordinates. */
    while (i + 1 < kStrokePoints) {
        if (c >= C || r >= R || c < 1 || r < 1 || c > 255 || r > 255) break;
        Step next = kNone;
        if (last == kDownLeft || last == kDownRight || last == kDown || last == kRight)
            if (scan.At(r + kStepRow[last], c + kStepColumn[last]) == 255) next = last;
        for (Step t : {kLeft, kDownLeft, kDown, kDownRight, kRight}) {
            if (next != kNone) break;
            if (scan.At(r + kStepRow[t], c + kStepColumn[t]) == 255) next = t;
        }
        if (next == kNone) break;
        const int32_t nr = r + kStepRow[next], nc = c + kStepColumn[next];
        bool endAfter = false;
        if (i > 0 && labels.At(nr, nc) != label) {
            if ((next == kDownLeft || next == kDownRight) && labels.At(nr, nc) == 0) break;
            endAfter = true;
        }
        set(nr, nc, 128);
        ++i;
        stroke->list_x[i] = uint8_t(nr), stroke->list_y[i] = uint8_t(nc);
        maxRow = std::max(maxRow, nr), minRow = std::min(minRow, nr);
        maxCol = std::max(maxCol, nc), minCol = std::min(minCol, nc);
        r = nr, c = nc, last = next;
        if (endAfter) break;
    }
    if (i == 0) {
        set(row, col, 20);
        return 0;
    }

    auto closeNew = [&] {
        FinishStroke(stroke, uint8_t(maxRow), uint8_t(maxCol), uint8_t(minRow), uint8_t(minCol), i + 1, 0, word, C,
                     100);
        MDBG(1, "", "", "[%s:%d] %s out\n", kSrc, 2248, "strokeConnectByUnClockEx");
        return 1;
    };
    if (n < 1 || (scan.At(seedRow, seedColumn - 1) == 0 && scan.At(seedRow - 1, seedColumn - 1) == 0 &&
                  scan.At(seedRow - 1, seedColumn) == 0 && scan.At(seedRow - 1, seedColumn + 1) == 0))
        return closeNew();

    const bool newWide = Wide(maxRow, minRow, maxCol, minCol);
    for (int32_t k = n - 1; k >= 0; --k) {
        Stroke* e = stroke - (n - k);
        const int32_t m = e->point_count;
        /* The joined stroke must fit the record. */
        if (m < 1 || m + i + 1 > kStrokePoints) continue;
        if (std::abs(stroke->list_x[0] - e->list_x[m - 1]) > 1 || std::abs(stroke->list_y[0] - e->list_y[m - 1]) > 1)
            continue;
        bool fits = m < 2;
        if (!fits && (i < 5 || m <= 4)) fits = Wide(e->max_x, e->min_x, e->max_y, e->min_y) == newWide;
        if (!fits) fits = SlopeFits(e, stroke, i);
        if (!fits) continue;
        for (int32_t p = 0; p <= i; ++p) e->list_x[m + p] = stroke->list_x[p], e->list_y[m + p] = stroke->list_y[p];
        e->point_count = m + i + 1;
        set(seedRow, seedColumn, 128);
        FinishStroke(e, uint8_t(std::max<int32_t>(e->max_x, maxRow)), uint8_t(std::max<int32_t>(e->max_y, maxCol)),
                     uint8_t(std::min<int32_t>(e->min_x, minRow)), uint8_t(std::min<int32_t>(e->min_y, minCol)),
                     m + i + 1, 0, word, C, 100);
        return 0;
    }
    return closeNew();
}

void StrokeDecomposeMaxDist(const uint8_t* labelImage, uint8_t* scanImage, Stroke* strokes, int32_t* count,
                            AOWord* word, int32_t C, int32_t R, int32_t S) {
    MDBG(1, "", "", "[%s:%d] %s in \n", kSrc, 2600, "StrokeDecomposeMaxDist");
    InitialAOWord(word);
    int32_t i = 0;
    for (int32_t r = 0; r < R; ++r)
        for (int32_t c = 0; c < C; ++c) {
            uint8_t* pixel = scanImage + int64_t(r) * S + c;
            if (*pixel != 255) continue;
            strokes[i].stroke_no = i;
            if (strokeConnectByUnClockEx(labelImage, pixel, r, c, C, R, S, &strokes[i], i, word) == 1 &&
                strokes[i].point_count > 1)
                ++i;
            /* The stroke array is full: the caller keeps its image. */
            if (i == kStrokeRecords) {
                *count = kStrokeRecords;
                return;
            }
        }
    *count = i;
    MDBG(1, "", "", "[%s:%d] %s out \n", kSrc, 2798, "StrokeDecomposeMaxDist");
}

int32_t LineFitLeastSquaresRange(const uint8_t* first, const uint8_t* second, int32_t from, int32_t to,
                                 int32_t stride, int32_t n, double* slope, double* intercept) {
    int64_t sa = 0, sb = 0, saa = 0, sab = 0;
    for (int32_t k = from; k <= to; ++k) {
        const int64_t a = first[int64_t(k) * stride], b = second[int64_t(k) * stride];
        sa += a, sb += b, saa += a * a, sab += a * b;
    }
    const int64_t d = int64_t(n) * saa - sa * sa;
    if (from > to || d == 0 || n == 0) {
        *slope = 1000.0;
        *intercept = 0.0;
        return 90;
    }
    *slope = double(int64_t(n) * sab - sa * sb) / double(d);
    *intercept = (double(sb) - *slope * double(sa)) / double(n);
    return 0;
}

}  // namespace imva
