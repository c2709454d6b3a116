/* Stroke extraction: run planes, outline walks for vertical and horizontal
 * strokes, diagonal walks for rising and falling ones, and the zone and
 * border-band tallies. */
#include <algorithm>
#include <cstring>

#include "AOStroke.h"

namespace imva {

namespace {

constexpr uint8_t kInk = 0;
constexpr uint8_t kPaper = 255;
constexpr uint8_t kOutline = 255;
constexpr uint8_t kVisited = 128;
constexpr int32_t kNone = -1;

struct Run {
    int32_t first = kNone, last = kNone, value = 0;
};

enum class Kind { None, Vertical, Horizontal, Diagonal };

struct Extractor {
    const uint8_t* glyph;
    uint8_t* plane[kStrokePlanes];
    Stroke* strokes;
    AOWord* word;
    int32_t C, R, S, w;
    int32_t n = 0;

    uint8_t Px(int32_t r, int32_t c) const { return glyph[int64_t(r) * S + c]; }
    uint8_t& At(int p, int32_t r, int32_t c) const { return plane[p][int64_t(r) * S + c]; }
    bool Inside(int32_t r, int32_t c) const { return r >= 0 && r < R && c >= 0 && c < C; }
    bool Ink(int32_t r, int32_t c) const { return Inside(r, c) && Px(r, c) == kInk; }
    /* Paper only: a pixel outside the page (128) is neither ink nor paper. */
    bool Paper(int32_t r, int32_t c) const { return Inside(r, c) && Px(r, c) == kPaper; }
    bool Full() const { return n >= kStrokeRecords; }

    void Planes() {
        for (int32_t r = 0; r < R; ++r)
            for (int32_t c = 0; c < C; ++c) {
                const uint8_t self = Px(r, c);
                const uint8_t left = c > 0 ? Px(r, c - 1) : self;
                const uint8_t top = r > 0 ? Px(r - 1, c) : self;
                const uint8_t bottom = r < R - 1 ? Px(r + 1, c) : self;
                const uint8_t downLeft = (r < R - 1 && c > 0) ? Px(r + 1, c - 1) : self;
                const uint8_t upLeft = (r > 0 && c > 0) ? Px(r - 1, c - 1) : self;
                const uint8_t keep = uint8_t(~self);
                At(kPlaneLeftEdge, r, c) = left & keep;
                At(kPlaneTopEdge, r, c) = top & keep;
                At(kPlaneBottomEdge, r, c) = bottom & keep;
                At(kPlaneDownLeftEdge, r, c) = downLeft & keep;
                At(kPlaneUpLeftEdge, r, c) = upLeft & keep;
                if (self != kInk) continue;
                Measure(kPlaneRunH, r, c, 0, -1);
                Measure(kPlaneRunV, r, c, -1, 0);
                Measure(kPlaneRunRise, r, c, -1, 1);
                Measure(kPlaneRunFall, r, c, -1, -1);
            }
    }
    /* The run through (r, c) along (dr, dc): taken over from the preceding
     * pixel (r + dr, c + dc) when that has a value, else measured both
     * ways, at most S steps each. */
    void Measure(int p, int32_t r, int32_t c, int32_t dr, int32_t dc) {
        if (Inside(r + dr, c + dc) && At(p, r + dr, c + dc) != 0) {
            At(p, r, c) = At(p, r + dr, c + dc);
            return;
        }
        int32_t steps = 0;
        for (const int sign : {1, -1})
            for (int32_t k = 1; k <= S && Ink(r + sign * k * dr, c + sign * k * dc); ++k) ++steps;
        At(p, r, c) = uint8_t(std::min(steps, 255));
    }

    /* Largest diagonal runs over w + 1 pixels from (r, c) along (dr, dc). */
    void DiagonalMaxima(int32_t r, int32_t c, int32_t dr, int32_t dc, int32_t* rmax, int32_t* fmax,
                        int32_t* hmax = nullptr) const {
        *rmax = *fmax = 0;
        if (hmax) *hmax = 0;
        for (int32_t k = 0; k <= w; ++k) {
            const int32_t rr = r + k * dr, cc = c + k * dc;
            if (!Inside(rr, cc)) break;
            *rmax = std::max<int32_t>(*rmax, At(kPlaneRunRise, rr, cc));
            *fmax = std::max<int32_t>(*fmax, At(kPlaneRunFall, rr, cc));
            if (hmax) *hmax = std::max<int32_t>(*hmax, At(kPlaneRunH, rr, cc));
        }
    }

    Kind Classify(int32_t V, int32_t HC, int32_t H, int32_t rmax, int32_t fmax, int32_t rp, int32_t fp,
                  int32_t* value) const {
        if (V >= HC && V >= rmax && V >= fmax && V > w) return *value = V, Kind::Vertical;
        if (H > V && H >= rmax && H >= fmax && H > w) return *value = H, Kind::Horizontal;
        if (rp > w || fp > w) return *value = std::max(rp, fp), Kind::Diagonal;
        return *value = 0, Kind::None;
    }

    /* Tracks a point of run `self` at index i; false when the walk ends. */
    bool Track(Run& self, const Run& a, const Run& b, int32_t i, int32_t value, bool main, bool diagonal, int32_t rp,
               int32_t fp) const {
        if (self.first == kNone) {
            self.first = i;
            self.value = value;
            return true;
        }
        if (i == (self.last != kNone ? self.last : self.first) + 1) {
            self.last = i;
            return true;
        }
        const bool differs = diagonal ? (self.value != rp && self.value != fp) : value != self.value;
        if (differs) return false;
        if (self.value < a.value || self.value < b.value) {
            if (main && self.last != kNone) {
                if (self.last - self.first < 2 * w) self.first = i, self.last = kNone;
            } else {
                self.first = i;
                self.last = kNone;
            }
        } else {
            self.last = i;
        }
        return true;
    }

    /* The stroke of an outline walk of `points` points from its runs. */
    void Choose(Stroke& s, int32_t points, const Run& M, const Run& D, const Run& X, bool blockByCross, uint8_t ori) {
        int32_t start = kNone, end = kNone;
        bool needValue = false; /* made only when M's value exceeds 2w */
        bool toF = true;
        auto crossBlocks = [&](int32_t dEdge) {
            return blockByCross && ((X.first != kNone && X.first - dEdge == 1) ||
                                    (X.last != kNone && D.first - X.last == 1));
        };
        Run m = M;
        if (D.first != kNone && D.last != kNone) {
            if (!crossBlocks(D.last)) {
                if (s.list_y[D.first] == s.list_y[D.last] && m.first != kNone && m.first - D.last == 1) {
                    end = m.last != kNone ? m.last : m.first;
                    start = D.first;
                    toF = false;
                } else if (s.list_y[D.first] == s.list_y[D.last] && m.last == kNone) {
                    return;
                } else if (s.list_y[D.first] == s.list_y[D.last] && D.first - m.last == 1) {
                    m.last = D.last;
                }
            }
        } else if (D.first != kNone) {
            if (!crossBlocks(D.first)) {
                if (m.first != kNone && m.first - D.first == 1) {
                    if (m.last == kNone) {
                        if (m.value <= 2 * w) return;
                        Make(s, points, D.first, m.first, m.value, ori);
                        return;
                    }
                    start = D.first;
                    end = m.last;
                    toF = false;
                } else if (m.last == kNone) {
                    return;
                } else if (D.first - m.last == 1) {
                    m.last = D.first;
                }
            }
        }
        if (toF) {
            if (m.first == kNone || m.last == kNone) return;
            start = m.first;
            end = m.last;
        }
        if (end - start <= 1) needValue = true;
        if (needValue && m.value <= 2 * w) return;
        Make(s, points, start, end, m.value, ori);
    }

    void Make(Stroke& s, int32_t points, int32_t start, int32_t end, int32_t weight, uint8_t ori) {
        if (start < 0 || end < start || end >= points) return;
        uint8_t mx = 0, my = 0, nx = 255, ny = 255;
        const int32_t from = start > 0 ? start : 0, to = start > 0 ? end : points - 1;
        for (int32_t i = from; i <= to; ++i) {
            mx = std::max(mx, s.list_x[i]), my = std::max(my, s.list_y[i]);
            nx = std::min(nx, s.list_x[i]), ny = std::min(ny, s.list_y[i]);
        }
        if (start > 0) CutStrokeFront(&s, start, end);
        const int32_t count = end - start + 1;
        if (count >= kStrokePoints) return;
        s.point_count = count;
        s.weight = weight;
        s.stroke_no = n;
        s.ori = ori;
        ++n;
        FinishStroke(&s, mx, my, nx, ny, count, 0, word, C, w);
    }

    void LeftWalk(int32_t r, int32_t c) {
        Stroke& s = strokes[n];
        InitialStroke(&s, 200);
        s.steps_a[0] = s.steps_b[0] = s.steps_c[0] = 0;
        Run M, X, D;
        int32_t i = 0;
        At(kPlaneLeftEdge, r, c) = kVisited;
        for (;;) {
            s.list_x[i] = uint8_t(r);
            s.list_y[i] = uint8_t(c);
            int32_t V = At(kPlaneRunV, r, c);
            if (c < C - 1 && At(kPlaneRunV, r, c + 1) > V + 2 * w) V = At(kPlaneRunV, r, c + 1);
            const int32_t H = At(kPlaneRunH, r, c);
            int32_t rmax, fmax, value;
            DiagonalMaxima(r, c, 0, 1, &rmax, &fmax);
            const int32_t rp = At(kPlaneRunRise, r, c), fp = At(kPlaneRunFall, r, c);
            const Kind kind = Classify(V, H, H, rmax, fmax, rp, fp, &value);
            if (kind == Kind::Vertical || kind == Kind::Horizontal)
                At(kPlaneDownLeftEdge, r, c) = At(kPlaneUpLeftEdge, r, c) = 20;
            bool go = true;
            if (kind == Kind::Vertical) go = Track(M, X, D, i, value, true, false, rp, fp);
            else if (kind == Kind::Horizontal) go = Track(X, M, D, i, value, false, false, rp, fp);
            else if (kind == Kind::Diagonal) go = Track(D, M, X, i, value, false, true, rp, fp);
            if (!go || i + 1 >= kStrokePoints) break;
            int32_t nr = r + 1, nc = kNone;
            for (const int32_t dc : {0, -1, 1})
                if (nr < R && c + dc >= 0 && c + dc < C && At(kPlaneLeftEdge, nr, c + dc) == kOutline) {
                    nc = c + dc;
                    s.steps_a[i + 1] = s.steps_a[i] + (dc == -1);
                    s.steps_b[i + 1] = s.steps_b[i] + (dc == 1);
                    s.steps_c[i + 1] = s.steps_c[i] + (dc == 0);
                    break;
                }
            if (nc == kNone) break;
            At(kPlaneLeftEdge, nr, nc) = kVisited;
            r = nr, c = nc, ++i;
        }
        Choose(s, i + 1, M, D, X, false, kStrokeVertical);
    }

    /* The top (marks 21 in plane 4, makes strokes) and bottom (marks 22 in
     * plane 3, no strokes) outline walks. */
    void RowWalk(int32_t r, int32_t c, bool top) {
        const int edge = top ? kPlaneTopEdge : kPlaneBottomEdge;
        int32_t dir = 1;
        if (r + 1 < R && c > 0 && At(edge, r + 1, c - 1) == kOutline) {
            while (c + 1 < C && At(edge, r, c + 1) == kOutline) ++c;
            dir = -1;
        }
        Stroke& s = strokes[n];
        InitialStroke(&s, 200);
        Run M, X, D;
        int32_t i = 0;
        At(edge, r, c) = kVisited;
        for (;;) {
            s.list_x[i] = uint8_t(r);
            s.list_y[i] = uint8_t(c);
            const int32_t V = At(kPlaneRunV, r, c), own = At(kPlaneRunH, r, c);
            int32_t rmax, fmax, H, value;
            if (top) {
                DiagonalMaxima(r, c, 1, 0, &rmax, &fmax, &H);
                if (r < R - 1 && At(kPlaneRunV, r + 1, c) > H + 2 * w) H = At(kPlaneRunV, r + 1, c);
            } else {
                const int32_t from = std::max(1, r - w);
                rmax = fmax = 0;
                for (int32_t rr = from; rr <= r; ++rr) {
                    rmax = std::max<int32_t>(rmax, At(kPlaneRunRise, rr, c));
                    fmax = std::max<int32_t>(fmax, At(kPlaneRunFall, rr, c));
                }
                H = own;
                if (r > 0 && At(kPlaneRunV, r - 1, c) > H + 2 * w) H = At(kPlaneRunV, r - 1, c);
            }
            const int32_t rp = At(kPlaneRunRise, r, c), fp = At(kPlaneRunFall, r, c);
            const Kind kind = Classify(V, own, H, rmax, fmax, rp, fp, &value);
            if (kind == Kind::Vertical || kind == Kind::Horizontal)
                At(top ? kPlaneUpLeftEdge : kPlaneDownLeftEdge, r, c) = top ? 21 : 22;
            bool go = true;
            if (kind == Kind::Horizontal) {
                const int32_t v = (!top && M.last != kNone) ? own : value;
                go = Track(M, X, D, i, v, true, false, rp, fp);
            } else if (kind == Kind::Vertical) {
                go = Track(X, M, D, i, value, false, false, rp, fp);
            } else if (kind == Kind::Diagonal) {
                go = Track(D, M, X, i, value, false, true, rp, fp);
            }
            if (!go || i + 1 >= kStrokePoints) break;
            int32_t nr = kNone, nc = c + dir;
            for (const int32_t dr : {0, 1, -1})
                if (r + dr >= 0 && r + dr < R && nc >= 0 && nc < C && At(edge, r + dr, nc) == kOutline) {
                    nr = r + dr;
                    break;
                }
            if (nr == kNone) break;
            At(edge, nr, nc) = kVisited;
            r = nr, c = nc, ++i;
        }
        if (top) Choose(s, i + 1, M, D, X, true, kStrokeHorizontal);
    }

    void DiagonalWalk(int32_t r, int32_t c, bool rising, int32_t outlineCount) {
        const int edge = rising ? kPlaneUpLeftEdge : kPlaneDownLeftEdge;
        const int run = rising ? kPlaneRunRise : kPlaneRunFall;
        Stroke& s = strokes[n];
        s.steps_a[0] = s.steps_b[0] = s.steps_c[0] = 0;
        int32_t weight = 0, peak = 0, peakRun = w;
        uint8_t mx = 0, my = 0, nx = 255, ny = 255;
        int32_t i = 0;
        bool inside = true;
        At(edge, r, c) = kVisited;
        for (;;) {
            /* a stroke of 200 points or more is never accepted */
            if (i >= kStrokePoints - 1) return;
            s.list_x[i] = uint8_t(r);
            s.list_y[i] = uint8_t(c);
            weight = std::max<int32_t>(weight, At(run, r, c));
            int32_t gap = 0;
            const int32_t cap = std::min(4 * (w + 1), C - c);
            while (gap < cap && Px(r, c + gap) == kInk) ++gap;
            s.gap_run[i] = gap;
            if (gap > peakRun) peakRun = gap, peak = i;
            if (i == 0) {
                s.side_sum1[0] = c;
                s.side_sum2[0] = C - c - 1;
            } else if (r > s.list_x[i - 1]) {
                s.side_sum1[i] = s.side_sum1[i - 1] + c;
                s.side_sum2[i] = s.side_sum2[i - 1] + C - c - 1;
            } else {
                /* a sideways step: the row's earlier points take the new value */
                int32_t* shrink = rising ? s.side_sum1 : s.side_sum2;
                int32_t* keep = rising ? s.side_sum2 : s.side_sum1;
                shrink[i] = shrink[i - 1] - 1;
                keep[i] = keep[i - 1];
                for (int32_t k = i - 1; k >= 0 && s.list_x[k] == r; --k) shrink[k] = shrink[i];
            }
            mx = std::max(mx, uint8_t(r)), my = std::max(my, uint8_t(c));
            nx = std::min(nx, uint8_t(r)), ny = std::min(ny, uint8_t(c));
            /* rising: down-left, left, down; falling: down-right, right, down */
            const int32_t side = rising ? -1 : 1;
            const int32_t tries[3][2] = {{1, side}, {0, side}, {1, 0}};
            int32_t t = 0;
            for (; t < 3; ++t) {
                const int32_t nr = r + tries[t][0], nc = c + tries[t][1];
                if (nr < R && nc >= 0 && nc < C && At(edge, nr, nc) == kOutline) break;
            }
            if (t == 3) break; /* ended inside the image */
            const int32_t nr = r + tries[t][0], nc = c + tries[t][1];
            At(edge, nr, nc) = kVisited;
            if (nc == 0) {
                inside = false; /* the pixel at column 0 is not recorded */
                break;
            }
            s.steps_a[i + 1] = s.steps_a[i] + (rising && t == 0);
            s.steps_b[i + 1] = s.steps_b[i] + (!rising && t == 0);
            s.steps_c[i + 1] = s.steps_c[i] + (t != 0);
            r = nr, c = nc, ++i;
        }
        const int32_t last = i;
        if (!(last > w && mx - nx + 1 >= w && my - ny + 1 >= w && last + 1 <= 199)) return;
        /* a clean record: the far point and bulge side of an earlier, rejected
         * walk must not carry over */
        InitialStroke(&s, 200);
        s.weight = weight;
        s.gap_peak = peak;
        s.stroke_no = n;
        s.ori = rising ? kStrokeRising : kStrokeFalling;
        s.end_flags1 = s.end_flags2 = 0;
        FinishStroke(&s, mx, my, nx, ny, last, 0, word, C, w);
        Ends(s, rising, inside, outlineCount);
        ++n;
    }

    void Ends(Stroke& s, bool rising, bool inside, int32_t outlineCount) {
        const int32_t w1 = w + 1;
        const uint8_t* planes[4] = {plane[kPlaneRunH], plane[kPlaneRunV], plane[kPlaneRunRise], plane[kPlaneRunFall]};
        auto classify = [&](int32_t r, int32_t c, int32_t up, int32_t down, int32_t leftReach, int32_t rightReach,
                            uint8_t* flags) {
            if (r < 1 || c < 1) return;
            const int32_t top = std::max(0, r - up), bottom = std::min(R - 1, r + down);
            const int32_t left = std::max(0, c - leftReach), right = std::min(C - 1, c + rightReach);
            EndClassify(glyph, planes[0], planes[1], planes[2], planes[3], S, C, R, strokes, outlineCount, &s, r, c,
                        top, left, bottom - top, right - left, flags);
        };
        auto ink = [&](int32_t r, int32_t c) { return Ink(r, c); };
        auto paper = [&](int32_t r, int32_t c) { return Paper(r, c); };
        auto stop = [&](int32_t r, int32_t c) { return r <= 0 || c <= 0 || r >= R || c >= C; };
        /* upper end from the first point */
        int32_t r = s.list_x[0], c = s.list_y[0];
        for (;;) {
            if (stop(r, c)) break;
            if (rising) {
                if (paper(r - 1, c) && ink(r - 1, c + 1)) --r, ++c;
                else if (ink(r - 1, c) && paper(r - 1, c - 1)) --r;
                else if (!ink(r - 1, c + 1) && paper(r - 1, c) && ink(r, c + 1)) ++c;
                else break;
            } else {
                if (ink(r - 1, c - 1) && paper(r, c - 1)) --r, --c;
                else if (ink(r, c - 1) && paper(r + 1, c - 1)) --c;
                else if (!ink(r - 1, c - 1) && paper(r, c - 1) && ink(r - 1, c)) --r;
                else break;
            }
        }
        classify(r, c, w1, w1, w1, 2 * w1, &s.end_flags1);
        if (!inside) return;
        /* lower end from the last recorded point */
        r = s.list_x[s.point_count], c = s.list_y[s.point_count];
        if (rising) {
            if (ink(r, c + 1)) {
                int32_t e = c;
                while (ink(r, e + 1)) ++e;
                if (e <= s.list_y[0]) c = e;
            }
            for (;;) {
                if (stop(r, c)) break;
                if (ink(r + 1, c - 1) && paper(r + 1, c)) ++r, --c;
                else if (ink(r + 1, c) && paper(r + 1, c + 1)) ++r;
                else break;
            }
        } else {
            if (ink(r - 1, c)) {
                int32_t e = r;
                while (ink(e - 1, c)) --e;
                if (e >= s.list_x[0]) r = e;
            }
            for (;;) {
                if (stop(r, c)) break;
                if (ink(r + 1, c + 1) && paper(r, c + 1)) ++r, ++c;
                else if (ink(r, c + 1) && paper(r - 1, c + 1)) ++c;
                else break;
            }
        }
        classify(r, c, w1, w1, 3 * w1, w1, &s.end_flags2);
    }

    void Tallies() {
        std::memset(word->zone_counts, 0, sizeof(word->zone_counts));
        std::memset(word->edge_counts, 0, sizeof(word->edge_counts));
        for (int32_t k = 0; k < n; ++k) {
            const Stroke& s = strokes[k];
            const int32_t o = s.ori == 1 ? 0 : s.ori == 2 ? 1 : s.ori == 4 ? 2 : s.ori == 8 ? 3 : -1;
            if (o < 0 || s.point_count < 1) continue;
            const int32_t m = std::min(s.point_count / 2, kStrokePoints - 1);
            const int32_t mr = s.list_x[m], mc = s.list_y[m];
            const int32_t zr = mr < word->zone_rows[0] ? 0 : mr < word->zone_rows[1] ? 1 : 2;
            const int32_t zc = mc < word->zone_cols[0] ? 0 : mc < word->zone_cols[1] ? 1 : 2;
            if (s.weight >= 3 * w && word->zone_counts[zr][zc][o] < 255) ++word->zone_counts[zr][zc][o];
            if (s.weight <= w) continue;
            const bool bands[4] = {zr <= 1 && s.min_x <= 7 && s.max_x >= 7,
                                   zr >= 1 && s.min_x < R - 8 && s.max_x >= R - 9,
                                   zc <= 1 && s.min_y <= 7 && s.max_y >= 7,
                                   zc >= 1 && s.min_y < C - 8 && s.max_y >= C - 9};
            for (int b = 0; b < 4; ++b)
                if (bands[b] && word->edge_counts[b][o] < 255) ++word->edge_counts[b][o];
        }
    }
};

}  // namespace

int32_t StrokeExtract(const uint8_t* glyph, uint8_t* work, Stroke* strokes, int32_t* count, AOWord* word, int32_t C,
                      int32_t R, int32_t S, int32_t w, int32_t spare) {
    (void)spare;
    const int64_t planeBytes = int64_t(R > 0 ? R : 0) * S;
    std::memset(work + kPlaneRunH * planeBytes, 0, size_t(4 * planeBytes));
    if (R < 1 || C < 1 || C > 256 || R > 256 || S < C) {
        *count = 0;
        std::memset(word->zone_counts, 0, sizeof(word->zone_counts));
        std::memset(word->edge_counts, 0, sizeof(word->edge_counts));
        return 0;
    }
    Extractor e{glyph, {}, strokes, word, C, R, S, w};
    for (int p = 0; p < kStrokePlanes; ++p) e.plane[p] = work + p * planeBytes;
    e.Planes();
    for (int32_t r = 0; r < R && !e.Full(); ++r)
        for (int32_t c = 0; c < C && !e.Full(); ++c) {
            if (e.At(kPlaneLeftEdge, r, c) == kOutline) e.LeftWalk(r, c);
            if (!e.Full() && e.At(kPlaneTopEdge, r, c) == kOutline) e.RowWalk(r, c, true);
            if (!e.Full() && e.At(kPlaneBottomEdge, r, c) == kOutline) e.RowWalk(r, c, false);
        }
    const int32_t outlineCount = e.n;
    for (int32_t r = 0; r < R && !e.Full(); ++r)
        for (int32_t c = 0; c < C && !e.Full(); ++c) {
            if (e.At(kPlaneUpLeftEdge, r, c) == kOutline) e.DiagonalWalk(r, c, true, outlineCount);
            if (!e.Full() && e.At(kPlaneDownLeftEdge, r, c) == kOutline) e.DiagonalWalk(r, c, false, outlineCount);
        }
    e.Tallies();
    *count = e.n;
    return 0;
}

}  // namespace imva
