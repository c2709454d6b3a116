/* Segment measurements. Position index i of a segment stands for band
 * position iFirst + i; its run is start(i)..end(i). Edges are fitted on up
 * to four sets of 24 sampled positions, so a segment costs the same however
 * long it is. */
#include "FLRSegments.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace imva {

namespace {

// 4 + 8 + 16 + 32, the values of the main-list classes. FitEdge leaves out positions that carry
// none of these bits.
constexpr uint8_t kClassBits = 60;

// Subtracting as unsigned avoids signed overflow. The sign of the result is right as long as the
// true difference fits in 32 bits.
int32_t Diff(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

struct Fit {
    int32_t score = 0; /* first: the comparator reads it */
    int32_t set = 0;
    bool ok = false;
    double a = 0, b = 0;
};

// A failed fit comes back with ok false and score 0, so it sorts behind sets with a positive score
// and fails the straightness limits.
Fit FitPoints(const std::vector<zek_s_Point>& points) {
    Fit f;
    double c = 0;
    int64_t quality = 0;
    if (ZekFitLine(points.data(), int32_t(points.size()), &f.a, &f.b, &c, kZekFitYOnX, &quality) == Zek_SUCCESS) {
        f.ok = true;
        f.score = int32_t(quality);
    }
    return f;
}

int32_t AngleOf(const Fit& f) {
    double angle = 0;
    ZekLineAngle(&angle, f.a, f.b);
    return int32_t(angle * 1000.0);
}

/* Sorts highest key first; equal keys keep their order. */
template <typename T>
void SortDescending(std::vector<T>& v) {
    std::stable_sort(v.begin(), v.end(), [](const T& x, const T& y) { return FLRCompareByFirstDescending(&x, &y) < 0; });
}

// Divides the length, less two positions at either end, into 24 sample intervals of d positions
// and picks up to four interleaved sets. Length 60 gives d 2 and two sets one position apart;
// length 196 gives d 8 and four sets two apart. Callers handle d below 1 (length under 28)
// themselves.
void SampleSets(int32_t length, int32_t* count, int32_t* step) {
    const int32_t d = (length - 4) / 24;
    *count = d <= 3 ? d : 4;
    *step = d <= 3 ? 1 : (length - 4) / 96;
}

// Fits a line through one edge of the segment and reports its score and angle. Below 8 positions
// nothing is measured; from 8 to 27 every usable position except the outer two at each end is
// fitted; longer segments use the sampled sets. When the chosen fit fails, *score and *angle keep
// their earlier values.
void FitEdge(const FLRLineWork* w, const FLRSegment* s, const int32_t* edge, int32_t* score, int32_t* angle) {
    const int32_t L = s->iLength;
    const int32_t base = s->iFirst - w->iFirstPosition;
    const uint8_t* flags = w->cpPositionFlags + base;
    const int32_t d = (L - 4) / 24;
    auto point = [&](int32_t i) { return zek_s_Point{base + i, edge[i]}; };
    if (d < 1) {
        if (L < 8) {
            *score = 0;
            *angle = kFLRAngleNotMeasured;
            return;
        }
        std::vector<zek_s_Point> pts;
        for (int32_t i = 2; i <= L - 3; ++i)
            if (flags[i] & kClassBits) pts.push_back(point(i));
        const Fit f = FitPoints(pts);
        if (f.ok) {
            *score = f.score;
            *angle = AngleOf(f);
        }
        return;
    }
    int32_t n = 0;
    int32_t step = 0;
    SampleSets(L, &n, &step);
    std::vector<Fit> sets;
    for (int32_t set = 0; set < n; ++set) {
        std::vector<zek_s_Point> pts;
        // h spreads the 24 samples over the whole length even when it is no multiple of 24, with
        // 11 as the rounding half of 23. For L 44, d is 1 and h grows by 39, giving positions 2,
        // 4, 5 and so on up to 41, which is L - 3.
        int32_t h = 11;
        for (int32_t k = 0; k < 24; ++k) {
            const int32_t i = 2 + set * step + (h / 23) * d;
            if (i < L && (flags[i] & kClassBits)) pts.push_back(point(i));
            h += (L - 4) / d - 1;
        }
        Fit f = FitPoints(pts);
        f.set = set;
        sets.push_back(f);
    }
    Fit chosen = sets[0];
    // Two sets always yield the second, whatever the scores. With three or more the best score
    // wins, and the stable sort gives a tie to the earlier set.
    if (n == 2) {
        chosen = sets[1];
    } else if (n >= 3) {
        SortDescending(sets);
        chosen = sets[0];
    }
    if (chosen.ok) {
        *score = chosen.score;
        *angle = AngleOf(chosen);
    }
}

/* Fit score of the points (i, edge(i)), 0 when no line can be fitted. */
int32_t ScoreOf(const std::vector<zek_s_Point>& pts) { return FitPoints(pts).score; }

// Short edges need one score of at least 80. Sampled edges need at least 80 in each set and an
// average of 85: scores 80, 82, 84 and 90 add up to 336, below 340, and fail. Position flags play
// no part here, unlike in FitEdge.
bool EdgeStraight(const int32_t* edge, int32_t L) {
    const int32_t d = (L - 4) / 24;
    if (d < 1) {
        std::vector<zek_s_Point> pts;
        for (int32_t i = 2; i <= L - 3; ++i) pts.push_back({i, edge[i]});
        return ScoreOf(pts) > 79;
    }
    int32_t n = 0;
    int32_t step = 0;
    SampleSets(L, &n, &step);
    int32_t sum = 0;
    for (int32_t set = 0; set < n; ++set) {
        std::vector<zek_s_Point> pts;
        for (int32_t k = 0; k < 24; ++k) {
            const int32_t i = 2 + set * step + k * d;
            if (i < L) pts.push_back({i, edge[i]});
        }
        const int32_t score = ScoreOf(pts);
        if (score < 80) return false;
        sum += score;
    }
    return sum >= 85 * n;
}

// Coordinates outside the image count as unmarked, so callers may probe one pixel past an edge.
bool Marked(const zek_s_Image* img, int32_t x, int32_t y, uint8_t mask) {
    if (x < 0 || y < 0 || x >= img->iWidth || y >= img->iHeight) return false;
    return (img->cpData[int64_t(y) * img->iBytesPerLine + x] & mask) != 0;
}

}  // namespace

// Reads only the leading int32_t of each record, so it serves any record that begins with its sort
// key, such as Fit and Bin. The result is negative when a has the larger key.
int32_t FLRCompareByFirstDescending(const void* a, const void* b) {
    int32_t x = 0;
    int32_t y = 0;
    std::memcpy(&x, a, sizeof(x));
    std::memcpy(&y, b, sizeof(y));
    return Diff(y, x);
}

// Compares records of four int32_t: element 1 descending, then element 2 ascending, then element 3
// descending. Element 0 takes no part.
int32_t FLRCompareSkewVotes(const void* a, const void* b) {
    int32_t x[4];
    int32_t y[4];
    std::memcpy(x, a, sizeof(x));
    std::memcpy(y, b, sizeof(y));
    if (x[1] != y[1]) return Diff(y[1], x[1]);
    if (x[2] != y[2]) return Diff(x[2], y[2]);
    return Diff(y[3], x[3]);
}

// Needs iFirst and iLength set and the run bounds filled. The ends lie iNumOfPositions entries
// after the starts in the same array, so both pointers use the same base.
void FLRFitSegmentEdges(const FLRLineWork* w, FLRSegment* s) {
    const int32_t base = s->iFirst - w->iFirstPosition;
    const int32_t* starts = w->ipRunBounds + base;
    const int32_t* ends = w->ipRunBounds + w->iNumOfPositions + base;
    FitEdge(w, s, starts, &s->iStartEdgeScore, &s->iStartEdgeAngle);
    FitEdge(w, s, ends, &s->iEndEdgeScore, &s->iEndEdgeAngle);
}

void FLRSegmentThickness(const FLRLineWork* w, FLRSegment* s) {
    const int32_t L = s->iLength;
    const int32_t base = s->iFirst - w->iFirstPosition;
    const int32_t* starts = w->ipRunBounds + base;
    const int32_t* ends = w->ipRunBounds + w->iNumOfPositions + base;
    // Leaves out two positions at each end above length 8 and one above length 4, so the ends of
    // the segment do not affect the thickness.
    const int32_t b = L > 8 ? 2 : (L > 4 ? 1 : 0);
    int32_t H[kFLRThicknessBins] = {};
    // Runs thicker than 79 all land in the last bin.
    for (int32_t i = b; i <= L - b - 1; ++i)
        ++H[std::clamp(ends[i] - starts[i] + 1, 0, kFLRThicknessBins - 1)];
    const int64_t c = L - 2 * b;
    const int64_t q = (c + 2) / 4;
    int64_t C = 0;
    int64_t W = 0;
    int64_t Cb = 0;
    int64_t Wb = 0;
    auto add = [&](int32_t i) {
        C += H[i];
        W += int64_t(i) * H[i];
    };
    int32_t i = 0;
    bool upper = false;
    for (; i < kFLRThicknessBins; ++i) {
        add(i);
        if (C > q) break;
    }
    if (i < kFLRThicknessBins) {
        // Truncated mean of the thinnest runs, taken in whole bins until they exceed a quarter of
        // the positions. With 20 positions q is 5; four runs of 3 are not enough, so ten runs of 4
        // join them and 52 / 14 gives 3. C is above q here and so never zero.
        s->iThicknessLow = int32_t(W / C);
        const int64_t lowC = C;
        const int64_t lowW = W;
        add(i);
        if (C > c - q) {
            Cb = lowC;
            Wb = lowW;
            add(i);
            upper = true;
        } else {
            for (++i; i < kFLRThicknessBins; ++i) {
                if (C + H[i] <= c - q) {
                    add(i);
                    continue;
                }
                Cb = C;
                Wb = W;
                add(i);
                add(i);
                upper = true;
                break;
            }
        }
        if (upper)
            for (++i; C < c && i < kFLRThicknessBins; ++i) add(i);
    }
    // Mean and high are rounded by adding half the divisor, while low is truncated. An empty
    // segment gets 0 for both.
    s->iThicknessMean = C != 0 ? int32_t((W + C / 2) / C) : 0;
    s->iThicknessHigh = C - Cb != 0 ? int32_t(((W - Wb) + (C - Cb) / 2) / (C - Cb)) : 0;
}

int FLRIsSegmentStraight(uint16_t resolution, const int32_t* starts, const int32_t* ends, int32_t L) {
    // 2 mm in pixels: at 300 dots per inch a segment shorter than 23 positions is never called
    // straight.
    if (int32_t(2 * resolution / 25.4) > L) return 0;
    // At low resolutions the 2 mm limit can drop to 4 or less, where no position remains after
    // trimming two from each end.
    if ((L - 4) / 24 < 1 && L <= 4) return 0;
    return EdgeStraight(starts, L) && EdgeStraight(ends, L) ? 1 : 0;
}

// Steady means that enough runs lie within 4 of the commonest thickness. If neighbouring runs
// often have equal thickness, 80 percent is enough, otherwise 90: of 100 positions, 80 or 90.
int FLRIsThicknessSteady(uint16_t /*resolution*/, int32_t a, const int32_t* starts, const int32_t* ends, int32_t L) {
    struct Bin {
        int32_t count; /* first: the comparator reads it */
        int32_t thickness;
    };
    std::vector<Bin> bins(kFLRThicknessBins);
    for (int32_t t = 0; t < kFLRThicknessBins; ++t) bins[t] = {0, t};
    int32_t equal = 0;
    int32_t tmax = 0;
    for (int32_t i = 0; i < L; ++i) {
        const int32_t t = ends[i] - starts[i] + 1;
        ++bins[std::clamp(t, 0, kFLRThicknessBins - 1)].count;
        if (i >= 1 && t == ends[i - 1] - starts[i - 1] + 1) ++equal;
        tmax = std::max(tmax, t);
    }
    // Within 10 degrees of either axis half the positions must repeat the previous thickness; at
    // steeper skew, where the edges step more often, a quarter will do.
    const bool nearAxis = a < 10000 || a > 170000 || (a >= 80001 && a <= 99999);
    const bool rhythm = nearAxis ? L <= 2 * equal : L <= 4 * equal;
    // Bins above the greatest thickness are empty, so dropping them changes nothing. On equal
    // counts the stable sort puts the thinner bin first.
    bins.resize(tmax <= 78 ? size_t(tmax + 1) : size_t(kFLRThicknessBins));
    SortDescending(bins);
    const int32_t t0 = bins[0].thickness;
    int64_t S = 0;
    for (const Bin& bin : bins)
        if (bin.thickness >= t0 - 4 && bin.thickness <= t0 + 4) S += bin.count;
    return rhythm ? (5 * S >= 4 * int64_t(L) ? 1 : 0) : (10 * S >= 9 * int64_t(L) ? 1 : 0);
}

int FLRTouchesMarksAtBothEnds(const zek_s_Image* img, const FLRLineWork* /*work*/, const FLRParams* params,
                              int32_t first, int32_t last, const int32_t* starts, const int32_t* ends,
                              int32_t /*length*/, uint8_t m, int direction) {
    if (direction != 1 && direction != 2) return 0;
    const int32_t n = params->iThicknessMax;
    const int32_t L = last - first + 1;
    // Both ends are searched n positions inwards, so a shorter segment would index outside its run
    // bounds.
    if (n > L) return 0;
    const int32_t alongMax = (direction == 1 ? img->iWidth : img->iHeight) - 1;
    const int32_t crossMax = (direction == 1 ? img->iHeight : img->iWidth) - 1;
    /* Pixel at band position p, cross coordinate c. */
    auto marked = [&](int32_t p, int32_t c) { return direction == 1 ? Marked(img, p, c, m) : Marked(img, c, p, m); };
    // Tests one end: first the line of pixels just beyond it, across the end run's span, then the
    // pixels directly before and after the runs of the n positions going inwards. sign is 1 from
    // the first position and -1 from the last.
    auto side = [&](int32_t beyond, bool hasBeyond, int32_t runIndex, int sign, int32_t from) {
        if (hasBeyond)
            for (int32_t c = starts[runIndex]; c <= ends[runIndex]; ++c)
                if (marked(beyond, c)) return true;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t r = runIndex + sign * k;
            if (starts[r] >= 1 && marked(from + sign * k, starts[r] - 1)) return true;
        }
        for (int32_t k = 0; k < n; ++k) {
            const int32_t r = runIndex + sign * k;
            if (ends[r] < crossMax && marked(from + sign * k, ends[r] + 1)) return true;
        }
        return false;
    };
    if (!side(first - 1, first >= 1, 0, 1, first)) return 0;
    return side(last + 1, last < alongMax, L - 1, -1, last) ? 1 : 0;
}

int FLRAddSegment(const zek_s_Image* img, FLRLineWork* w, const FLRParams* params, int32_t first, int32_t last,
                  uint8_t cls, int direction) {
    // Refused before a record is taken, so a zero class uses up no pool entry.
    if (cls == 0) return Zek_PARAERROR;
    int status = Zek_SUCCESS;
    FLRSegment* s = FLRTakeSegment(w, &status);
    if (s == nullptr) return status;
    s->iInUse = 1;
    s->byClass = cls;
    s->iFirst = first;
    s->iLast = last;
    // Position and length have to be stored before the measurements below, which read them from
    // the record.
    s->iLength = last - first + 1;
    s->wFlags = 0;
    const int32_t base = first - w->iFirstPosition;
    const int32_t* starts = w->ipRunBounds + base;
    const int32_t* ends = w->ipRunBounds + w->iNumOfPositions + base;
    // Classes 16, 64 and 128 get no edge, thickness or straightness measurement and keep those
    // fields as FLRTakeSegment delivered them.
    if (cls == 4 || cls == 8 || cls == 32) {
        FLRFitSegmentEdges(w, s);
        FLRSegmentThickness(w, s);
        if (FLRIsSegmentStraight(img->wXResolution, starts, ends, s->iLength)) s->wFlags |= kFLRSegStraight;
        if (FLRIsThicknessSteady(img->wXResolution, w->iSkewAngle, starts, ends, s->iLength))
            s->wFlags |= kFLRSegSteady;
    }
    // 96 is kFLRKeptLine + kFLRRemovedLine, so the flag means that recognised line pixels touch
    // the segment at both ends. Only pass 2 looks for them.
    if (w->wPass == 2 &&
        FLRTouchesMarksAtBothEnds(img, w, params, first, last, starts, ends, s->iLength, 96, direction) == 1)
        s->wFlags |= kFLRSegLinesAtEnds;
    return Zek_SUCCESS;
}

}  // namespace imva
