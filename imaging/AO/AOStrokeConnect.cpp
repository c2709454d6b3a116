/* Anticlockwise tracing of one stroke through a small two-level stroke
 * image, with the corner test that decides whether a traced chain is one
 * stroke or two strokes joined at a corner. A chain cut at a corner keeps
 * the part up to the corner; the rest goes back to the image for a later
 * trace. */
#include <algorithm>
#include <cstdlib>

#include "AOLog.h"
#include "AOStroke.h"

namespace imva {

namespace {

constexpr const char* kSrc = "AOstroke";
constexpr int32_t kBins = 50; /* rows and columns of a trace stay below 50 */

constexpr uint8_t kUntaken = 255;
constexpr uint8_t kTaken = 128;
constexpr uint8_t kSeed = 60;
constexpr uint8_t kDeadSeed = 20;

struct Box {
    int32_t maxRow, maxCol, minRow, minCol;
    void Add(int32_t r, int32_t c) {
        maxRow = std::max(maxRow, r), maxCol = std::max(maxCol, c);
        minRow = std::min(minRow, r), minCol = std::min(minCol, c);
    }
};

/* A line of the histograms that reached the highest count first, with the
 * point that raised it to that count. */
struct Best {
    int32_t count, row, column;
};

bool Near(int32_t a, int32_t b) { return std::abs(a - b) <= 1; }

/* One trace's points and histograms, and the cuts made on them. */
class UnClockTrace {
public:
    UnClockTrace(uint8_t* seed, int32_t row, int32_t column, int32_t step, Stroke* stroke)
        : seed_(seed), seedRow_(row), seedColumn_(column), step_(step), s_(stroke) {}

    uint8_t& Pixel(int32_t r, int32_t c) { return seed_[int64_t(r - seedRow_) * step_ + (c - seedColumn_)]; }

    int32_t rowHist[kBins] = {}, colHist[kBins] = {};
    int32_t sortedRow[kBins] = {}, sortedCol[kBins] = {};
    Box full{};

    /* Histogram cut on the rows, or on the columns. */
    Box RowCut(int32_t rowSpan) {
        const int32_t k = sortedRow[rowSpan];
        if (sortedRow[0] - k <= 1 && k <= 1) return full;
        const int32_t cut = PeakLine(rowHist, sortedRow[(rowSpan + 1) / 2]);
        if (cut < 0) return full;
        const bool upper = cut - full.minRow < full.maxRow - cut;
        const int32_t n = s_->point_count;
        for (int32_t i = 0; i + 1 < n; ++i) {
            const bool on = s_->list_x[i] == cut, nextOn = s_->list_x[i + 1] == cut;
            if (upper ? on && !nextOn : !on && nextOn) return CutWalk(i);
        }
        return full;
    }

    Box ColumnCut(int32_t colSpan) {
        const int32_t k = sortedCol[colSpan], d = sortedCol[0] - k;
        int32_t cut = -1;
        if (d > 1 && k == 1)
            cut = PeakLine(colHist, sortedCol[(colSpan + 1) / 2]);
        else if ((d > 1 && k != 1) || (d <= 1 && k > 1))
            cut = IsolatedColumn(k);
        if (cut < 0) return full;
        const int32_t n = s_->point_count;
        int32_t first = -1, last = -1;
        for (int32_t i = 0; i < n; ++i)
            if (s_->list_y[i] == cut) {
                if (first < 0) first = i;
                last = i;
            }
        const int32_t middle = s_->list_x[n / 2];
        const bool firstNearer = std::abs(s_->list_x[first] - middle) < std::abs(s_->list_x[last] - middle);
        return CutWalk(firstNearer ? first : last);
    }

    /* Walks the chain and ends it at the first junction point that fails
     * the corner test. */
    Box PointWalk(bool columns) {
        const uint8_t* line = columns ? s_->list_y : s_->list_x;
        const int32_t* hist = columns ? colHist : rowHist;
        const uint8_t* X = s_->list_x;
        const uint8_t* Y = s_->list_y;
        const int32_t n = s_->point_count;
        Box box{0, 0, kBins, kBins};
        int32_t tracked = -1;
        auto balanced = [](int32_t a, int32_t b) { return a <= 2 * b && b <= 2 * a; };
        for (int32_t i = 0; i < n; ++i) {
            box.Add(X[i], Y[i]);
            if (i + 1 == n) break;
            if (colHist[Y[i]] > 1 && rowHist[X[i + 1]] > 1) {
                if (balanced(colHist[Y[i]], rowHist[X[i + 1]])) continue;
            } else if (rowHist[X[i]] > 1 && colHist[Y[i + 1]] > 1) {
                if (balanced(rowHist[X[i]], colHist[Y[i + 1]])) continue;
            } else if (line[i] == tracked) {
                if (!((i > 0 && line[i - 1] == tracked) || line[i + 1] == tracked)) {
                    tracked = -1;
                    for (int32_t v = line[i]; v < kBins; ++v)
                        if (hist[v] > 1) {
                            tracked = v;
                            break;
                        }
                    continue;
                }
            } else {
                continue;
            }
            if (strokePointCheck(s_, i) == 1 && line[i + 1] == line[i]) {
                tracked = line[i];
                continue;
            }
            s_->point_count = i + 1;
            GiveBack(i, n);
            break;
        }
        return box;
    }

private:
    /* The line that stands out of the histogram above the reference count
     * next to a line of one point; -1 for none. */
    static int32_t PeakLine(const int32_t* hist, int32_t reference) {
        int32_t remembered = -1;
        for (int32_t i = 0; i < kBins; ++i) {
            if (hist[i] == 0 || hist[i] - reference <= 1) continue;
            const bool single = i == 0 ? hist[1] == 1
                                : i == kBins - 1 ? hist[kBins - 2] == 1
                                                 : hist[i - 1] == 1 || hist[i + 1] == 1;
            if (!single) {
                remembered = -1;
                continue;
            }
            if (hist[i] - reference > 2) return i;
            remembered = i;
        }
        return remembered;
    }

    /* The first column of other than the span's count whose neighbours
     * hold at most one point each; -1 for none. */
    int32_t IsolatedColumn(int32_t spanCount) const {
        for (int32_t c = 0; c < kBins; ++c) {
            if (colHist[c] == 0 || colHist[c] == spanCount) continue;
            const bool lone = c == 0 ? colHist[1] <= 1
                              : c == kBins - 1 ? colHist[kBins - 2] <= 1
                                               : colHist[c - 1] <= 1 && colHist[c + 1] <= 1;
            if (lone) return c;
        }
        return -1;
    }

    /* Ends the stroke at point `end` unless the next point passes the
     * corner test. A cut that is abandoned keeps every point and so the
     * box of every point. */
    Box CutWalk(int32_t end) {
        const int32_t n = s_->point_count;
        Box box{0, 0, kBins, kBins};
        for (int32_t i = 0; i <= end; ++i) box.Add(s_->list_x[i], s_->list_y[i]);
        if (end + 1 >= n) return box;
        if (strokePointCheck(s_, end + 1) == 1) return full;
        s_->point_count = end + 1;
        GiveBack(end, n);
        return box;
    }

    /* Sets the pixels of the points after `end` back to untaken, walking
     * from the end point towards each of them in turn. */
    void GiveBack(int32_t end, int32_t n) {
        int32_t r = s_->list_x[end], c = s_->list_y[end];
        for (int32_t j = end + 1; j < n; ++j) {
            if (s_->list_x[j] > r) ++r;
            if (s_->list_y[j] > c) ++c;
            else if (s_->list_y[j] < c) --c;
            Pixel(r, c) = kUntaken;
        }
    }

    uint8_t* seed_;
    int32_t seedRow_, seedColumn_, step_;
    Stroke* s_;
};

}  // namespace

int AOCompareDescending(const void* a, const void* b) {
    const int64_t d = int64_t(*static_cast<const int32_t*>(b)) - *static_cast<const int32_t*>(a);
    return int(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

int32_t strokePointCheck(const Stroke* stroke, int32_t p) {
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    const int32_t result = [&]() -> int32_t {
        const int32_t n = stroke->point_count;
        const uint8_t* X = stroke->list_x;
        const uint8_t* Y = stroke->list_y;
        if (n > kStrokePoints || p <= 1 || p >= n - 2 || X[n - 1] - X[0] <= 1 || Y[n - 1] - Y[0] <= 1) return 1;
        const int32_t a = X[p], b = Y[p], f = X[p - 1], g = Y[p - 1], h = X[p + 1], l = Y[p + 1];
        const bool firstRowsFlat = X[1] == X[0] && X[n - 2] == X[n - 1];
        const bool firstColsFlat = Y[1] == Y[0] && Y[n - 2] == Y[n - 1];
        if (f != h && g != l) {
            const int32_t dPrev = std::abs(a - f) + std::abs(b - g), dNext = std::abs(a - h) + std::abs(b - l);
            bool goOn;
            if (dPrev >= dNext) {
                if (a == h) goOn = f == X[p - 2] || firstRowsFlat;
                else if (b == l) goOn = g == Y[p - 2] || firstColsFlat;
                else goOn = false;
            } else {
                if (a == f) goOn = h == X[p + 2] ? b - Y[0] <= 2 * (Y[n - 1] - b) : firstRowsFlat;
                else if (b == g) goOn = l == Y[p + 2] ? a - X[0] <= 2 * (X[n - 1] - a) : firstColsFlat;
                else goOn = false;
            }
            if (!goOn) return 0;
        }
        const int32_t t = X[1] - a, m = Y[1] - b, o = X[n - 2] - a, u = Y[n - 2] - b;
        if ((t == 0 && u == 0) || (o == 0 && m == 0)) return 0;
        const int32_t tm = t * m, ou = o * u;
        if (tm != 0 && ou != 0) {
            if (int64_t(tm) * ou >= 0) return 1;
            if (std::abs(t) <= 1 && std::abs(o) <= 1) return 1;
            if (std::abs(m) > 1) return 0;
            return std::abs(u) <= 1 ? 1 : 0;
        }
        if (tm == 0 && ou == 0) return 1;
        if (p <= 3) return 1;
        if (t != 0 && o != 0) { /* the zero product is a column difference */
            if (Y[n - 1] == Y[n - 2] && Y[1] == Y[0]) return 1;
            if (b == l) return b == g || Y[p - 2] == g || Y[1] == Y[0] ? 1 : 0;
            if (b != g) return 0;
            return l == Y[p + 2] || Y[n - 2] == Y[n - 1] ? 1 : 0;
        }
        if (X[n - 1] == X[n - 2] && X[1] == X[0]) return 1;
        if (a == h) return a == f || X[p - 2] == f || X[1] == X[0] ? 1 : 0;
        if (a != f) return 0;
        return h == X[p + 2] || X[n - 2] == X[n - 1] ? 1 : 0;
    }();
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
    return result;
}

int32_t strokeConnectByUnClock(uint8_t* seed, int32_t row, int32_t column, int32_t columnLimit, int32_t rowLimit,
                               int32_t step, Stroke* stroke) {
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    /* The histograms have 50 bins: a seed outside them makes no trace, and
     * no move may reach row or column 50. */
    if (row < 0 || column < 0 || row >= kBins || column >= kBins) return 0;
    columnLimit = std::min(columnLimit, kBins - 1);
    rowLimit = std::min(rowLimit, kBins - 1);
    UnClockTrace trace(seed, row, column, step, stroke);
    uint8_t* X = stroke->list_x;
    uint8_t* Y = stroke->list_y;

    int32_t r = row, c = column;
    if (trace.Pixel(r + 1, c - 1) == kUntaken && trace.Pixel(r, c + 1) == kUntaken && c < columnLimit)
        while (c < columnLimit && trace.Pixel(r, c + 1) == kUntaken) ++c;

    InitialStroke(stroke, 200);
    X[0] = uint8_t(r), Y[0] = uint8_t(c);
    trace.rowHist[r] = trace.colHist[c] = 1;
    trace.full = {r, c, r, c};
    trace.Pixel(r, c) = kSeed;
    int32_t M = 0, rowRepeats = 0, colRepeats = 0;
    Best bestRow{1, r, c}, bestCol{1, r, c};
    static const int32_t kStepRow[] = {0, 1, 1, 1, 0};     /* left, below-left, below, */
    static const int32_t kStepCol[] = {-1, -1, 0, 1, 1};   /* below-right, right */
    while (r < rowLimit && c < columnLimit && r > 0 && c > 0 && M + 1 < kStrokePoints) {
        int32_t k = 0;
        while (k < 5 && trace.Pixel(r + kStepRow[k], c + kStepCol[k]) != kUntaken) ++k;
        if (k == 5) break;
        r += kStepRow[k], c += kStepCol[k];
        trace.Pixel(r, c) = kTaken;
        ++M;
        X[M] = uint8_t(r), Y[M] = uint8_t(c);
        if (++trace.rowHist[r] == 2) ++rowRepeats;
        if (++trace.colHist[c] == 2) ++colRepeats;
        if (trace.rowHist[r] > bestRow.count) bestRow = {trace.rowHist[r], r, c};
        if (trace.colHist[c] > bestCol.count) bestCol = {trace.colHist[c], r, c};
        trace.full.Add(r, c);
    }
    if (M == 0) {
        trace.Pixel(X[0], Y[0]) = kDeadSeed;
        return 0;
    }
    if (M == 1) {
        trace.Pixel(X[1], Y[1]) = kUntaken;
        trace.Pixel(X[0], Y[0]) = kDeadSeed;
        return 0;
    }

    std::copy(trace.rowHist, trace.rowHist + kBins, trace.sortedRow);
    std::copy(trace.colHist, trace.colHist + kBins, trace.sortedCol);
    std::qsort(trace.sortedRow, kBins, sizeof(int32_t), AOCompareDescending);
    std::qsort(trace.sortedCol, kBins, sizeof(int32_t), AOCompareDescending);
    const Box& b = trace.full;
    const int32_t rowSpan = b.maxRow - b.minRow, colSpan = b.maxCol - b.minCol;
    const bool seedTopLeft = X[0] == b.minRow && Y[0] == b.minCol;
    const bool seedBottomRight = X[0] == b.maxRow && Y[0] == b.maxCol;
    const bool lastTopLeft = X[M] == b.minRow && Y[M] == b.minCol;
    const bool lastBottomRight = X[M] == b.maxRow && Y[M] == b.maxCol;
    int32_t shape;
    bool columnCut;
    if ((seedTopLeft && !lastBottomRight) || (seedBottomRight && !lastTopLeft)) {
        shape = 1, columnCut = false;
    } else if (rowSpan * colSpan >= 5 * trace.sortedRow[0] * trace.sortedCol[0]) {
        shape = 1, columnCut = true;
    } else {
        shape = 2;
        const bool rowMeets = Near(bestRow.row, bestCol.row - bestCol.count + 1) || Near(bestRow.row, bestCol.row);
        const bool colMeets =
            Near(bestRow.column - bestRow.count + 1, bestCol.column) || Near(bestRow.column, bestCol.column);
        columnCut = !(rowMeets && colMeets);
    }
    stroke->point_count = M + 1;

    const bool byColumns = columnCut && colSpan > rowSpan;
    Box box;
    if (rowRepeats > 1 && colRepeats > 1) box = trace.PointWalk(byColumns);
    else box = byColumns ? trace.ColumnCut(colSpan) : trace.RowCut(rowSpan);
    AssignStroke(stroke, uint8_t(box.maxRow), uint8_t(box.maxCol), uint8_t(box.minRow), uint8_t(box.minCol),
                 stroke->point_count, 0);
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
    return shape;
}

}  // namespace imva
