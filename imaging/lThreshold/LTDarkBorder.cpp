/* Dark-background removal, histogram hills and the dark-area search: where
 * the paper lies on a dark scanner background. All work is on the
 * thumbnail; T2 holds 128 where a pixel is no longer paper. */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "LTInternal.h"

namespace imva {
namespace lt {
namespace {

// Eats the background inward from the edges, one row or column at a time. A pixel is judged by
// neighbours that were handled before it, so the order of the passes matters. The rectangle is the
// caller's own and is changed in place.
class Remover {
public:
    Remover(Thumbnail& t, int32_t e, Rect64* rect) : t_(t), e_(e), rc_(*rect) {}

    void Run() {
        const int32_t tw = t_.tw, th = t_.th;
        if (tw < 2 || th < 2) return;
        // The upward pass compares each row with the one below it, so the bottom row has to be
        // cleared first to give it a removed row to start from.
        for (int32_t c = 0; c < tw; ++c) Remove(th - 1, c);
        L_ = tw / 2 - e_;
        R_ = tw / 2 + e_;
        int32_t s = th - 1;
        if (!Pass(true, &s)) s = th - 1;
        // The row passes don't scan the last row, so a bottom that reached it is opened to the
        // full height, as an exclusive end.
        if (rc_.bottom == th - 1) rc_.bottom = th;
        for (int32_t c = 0; c < tw; ++c) Remove(0, c);
        int32_t unused = 0;
        // When the upward pass halted at row s, this one ends at s - 2 and so stays off the rows
        // already done from below.
        Pass(false, &unused, s);
        Columns();
    }

private:
    uint8_t Px(int64_t r, int64_t c) const { return t_.At(r * t_.tw + c); }
    // Keeps h and N in step with T2: a pixel leaves the counts once, and removing it again changes
    // nothing. Only the flat index is checked, so a column outside the row would hit a
    // neighbouring row.
    void Remove(int64_t r, int64_t c) {
        const int64_t i = r * t_.tw + c;
        if (i < 0 || i >= int64_t(t_.tw) * t_.th) return;
        const uint8_t v = t_.T2[i];
        if (v != 128) {
            --t_.h[v];
            --t_.N;
        }
        t_.T2[i] = 128;
    }
    bool InBand(int v) const { return v >= t_.lo && v <= t_.hi; }

    /* The scan rule of the row passes: true removes the pixel. */
    bool Rule(int v, int n, int p, int q, int d, bool zeroInBand) const {
        // n is the next pixel inward, p and q are the same column in the previous and the next row
        // of the pass, and d is one column inward in the previous row. Between two removed pixels,
        // v goes whatever its value.
        if (p == 128 && q == 128) return true;
        if ((InBand(v) || (zeroInBand && v == 0)) && (p == 128 || std::abs(v - d) > 10)) return true;
        // Up to 5 outside the band a pixel can still go. With a band of 40 to 60, a 63 is removed
        // if n is in the band and p is gone, but a 66 is kept.
        if (v > t_.hi + 5 || v < t_.lo - 5) return false;
        return InBand(n) && p == 128;
    }

    /* One row pass: bottom-up (rows th - 2 .. 1) or top-down (rows 1 ..
     * last - 2). Returns true when it stopped early, with the row in *stop. */
    bool Pass(bool up, int32_t* stop, int32_t last = 0) {
        const int32_t tw = t_.tw, th = t_.th;
        // These start values keep the first row of a pass from halting, as long as the middle
        // strip lies inside the row.
        int32_t prevL = tw, prevR = 0;
        const int32_t from = up ? th - 2 : 1, to = up ? 1 : last - 2, step = up ? -1 : 1;
        for (int32_t r = from; up ? r >= to : r <= to; r += step) {
            const int32_t P = up ? r + 1 : r - 1, Q = up ? r - 1 : r + 1;
            Remove(r, 0);
            // jl becomes the first kept column. It equals L_ when the scan used up the left part
            // without finding one.
            int32_t jl = L_ > 1 ? L_ : 1;
            for (int32_t j = 1; j < L_; ++j) {
                const int v = Px(r, j);
                if (v == 128) continue;
                if (!Rule(v, Px(r, j + 1), Px(P, j), Px(Q, j), Px(P, j + 1), up)) {
                    jl = j;
                    break;
                }
                Remove(r, j);
            }
            Widen(jl);
            Remove(r, tw - 1);
            // jr is one past the last kept column, and equals R_ when nothing was kept on the
            // right.
            int32_t jr = tw - 1 > R_ ? R_ : tw - 1;
            for (int32_t c = tw - 2; c >= R_; --c) {
                const int v = Px(r, c);
                if (v == 128) continue;
                if (!Rule(v, Px(r, c - 1), Px(P, c), Px(Q, c), Px(P, c - 1), up)) {
                    jr = c + 1;
                    break;
                }
                Remove(r, c);
            }
            Widen(jr);
            // With both sides gone, the strip is cleared and the two edges meet. For tw = 100 and
            // e = 3, L_ is 47 and R_ is 53, and both jl and jr end at 53. Such a row doesn't
            // extend the rectangle up or down.
            if (jl == L_ && jr == R_) {
                LeftContinuation(r, P, &jl, jr);
                RightContinuation(r, P, jl, &jr);
            } else {
                if (up) {
                    if (r < rc_.top) rc_.top = r - 1;
                    if (rc_.bottom < r) rc_.bottom = r + 1;
                } else {
                    if (r + 1 < rc_.top) rc_.top = r;
                    if (rc_.bottom < r + 1) rc_.bottom = r + 1;
                }
                // Only one side is used up here, so its scan crosses the middle and goes on
                // towards the edge found on the other side.
                if (jl == L_)
                    LeftContinuation(r, P, &jl, jr);
                else if (jr == R_)
                    RightContinuation(r, P, jl, &jr);
            }
            // The pass halts when removal reaches further in than it did in the row before. Going
            // down, the limits on jl and jr also mean that the continuation that set state_ did
            // not run in this row but in an earlier one, which may belong to the first pass.
            const bool halt = up ? (state_ == 1 && jl > prevL && prevL < R_) || (state_ == 2 && prevR > L_ && prevR > jr)
                                 : (state_ == 1 && jl > prevL && prevL < L_ && jl < L_) ||
                                       (state_ == 2 && prevR > R_ && R_ < jr && jr < prevR);
            if (halt) {
                *stop = r;
                return true;
            }
            prevL = jl;
            prevR = jr;
        }
        return false;
    }

    // Only ever grows the rectangle, so the values the caller put in it count as well. Each edge
    // is tested against both sides, since a continuation can carry it past the middle.
    void Widen(int32_t j) {
        rc_.left = std::min<int64_t>(rc_.left, j);
        rc_.right = std::max<int64_t>(rc_.right, j);
    }

    // The strip from L_ to R_ goes untested. Beyond it a pixel must be in the band, and the first
    // one that fails becomes the new left edge.
    void LeftContinuation(int32_t r, int32_t P, int32_t* jl, int32_t jr) {
        for (int32_t c = L_; c < L_ + 2 * e_; ++c) Remove(r, c);
        int32_t c = L_ + 2 * e_;
        for (; c < jr && c < t_.tw; ++c) {
            const int v = Px(r, c);
            if (!InBand(v)) break;
            if (Px(P, c) == 128 || std::abs(v - Px(P, c + 1)) > 10)
                Remove(r, c);
            else
                break;
        }
        *jl = c;
        state_ = 1;
    }

    void RightContinuation(int32_t r, int32_t P, int32_t jl, int32_t* jr) {
        for (int32_t c = R_ - 2 * e_; c < R_; ++c) Remove(r, c);
        // R_ - 2 * e_ is L_, so the walk goes on just left of the strip. If it meets nothing to
        // keep, jr stays at jl and the row is empty.
        int32_t c = R_ - 2 * e_ - 1;
        *jr = jl;
        for (; c >= jl && c >= 0; --c) {
            const int v = Px(r, c);
            if (!InBand(v)) {
                *jr = c + 1;
                break;
            }
            if (Px(P, c) == 128 || std::abs(v - Px(P, c - 1)) > 10) {
                Remove(r, c);
            } else {
                *jr = c + 1;
                break;
            }
        }
        state_ = 2;
    }

    /* The column passes: inward from both sides until a pair of columns
     * stops at once in all four scans. */
    void Columns() {
        const int32_t tw = t_.tw, th = t_.th;
        if (rc_.top == 1) rc_.top = 0;
        const int64_t top = std::max<int64_t>(rc_.top, 0), bottom = std::min<int64_t>(rc_.bottom, th);
        // The outer columns must be cleared first. The scans of columns 1 and tw - 2 then find
        // their outer neighbour removed and don't look two columns out, which would be outside the
        // row.
        for (int64_t r = top; r < bottom; ++r) {
            Remove(r, 0);
            Remove(r, tw - 1);
        }
        if (!(tw - 1 > 1) || bottom <= top) return;
        auto below = [&](int64_t r, int64_t c) { return r + 1 < th && InBand(Px(r + 1, c)); };
        // The two columns move in opposite directions and may cross, so each can sweep the whole
        // inner width.
        for (int32_t c = 1, c2 = tw - 2; c < tw - 1; ++c, --c2) {
            int stopsAtFirst = 0;
            /* Each scan reports whether it stopped at its first row. */
            auto down = [&](int32_t col, int32_t side) {
                for (int64_t r = top; r < bottom; ++r) {
                    const int v = Px(r, col);
                    if (v == 128) continue;
                    // side points outward, -1 on the left and 1 on the right. A pixel goes only if
                    // its outer neighbour is gone, and one outside the band also needs a neighbour
                    // in the band, inward or below.
                    const bool go = Px(r, col + side) == 128 &&
                                    (InBand(v) || InBand(Px(r, col - side)) || below(r, col));
                    if (!go) return r == top;
                    Remove(r, col);
                }
                return false;
            };
            stopsAtFirst += down(c, -1);
            stopsAtFirst += [&] {
                for (int64_t r = bottom - 1; r >= top; --r) {
                    const int v = Px(r, c);
                    if (v == 128) continue;
                    bool go;
                    if (Px(r, c - 1) == 128)
                        go = Px(r, c + 1) == 128 || InBand(v);
                    else
                        go = InBand(v) && (Px(r, c - 2) == 128 || std::abs(v - Px(r - 1, c - 1)) > 10);
                    if (!go) return r == bottom - 1;
                    Remove(r, c);
                }
                return false;
            }();
            stopsAtFirst += down(c2, 1);
            stopsAtFirst += [&] {
                for (int64_t r = bottom - 1; r >= top; --r) {
                    const int v = Px(r, c2);
                    if (v == 128) continue;
                    const bool go = InBand(v) && (Px(r, c2 + 1) == 128 || Px(r, c2 + 2) == 128 ||
                                                  std::abs(v - Px(r - 1, c2 + 1)) > 10);
                    if (!go) return r == bottom - 1;
                    Remove(r, c2);
                }
                return false;
            }();
            // Needs kept pixels at both the top and the bottom of both columns. A scan that first
            // passes removed pixels doesn't count as stopped, so one finished side alone doesn't
            // end the loop.
            if (stopsAtFirst == 4) break;
        }
    }

    Thumbnail& t_;
    int32_t e_;
    Rect64& rc_;
    int32_t L_ = 0, R_ = 0;
    // 1 after a continuation from the left, 2 after one from the right, and 0 before the first. It
    // is not reset between rows or passes.
    int state_ = 0;
};

}  // namespace

void RemoveDarkBorder(Thumbnail& t, int32_t e, Rect64* removal) { Remover(t, e, removal).Run(); }

// Finds up to ten hills from dark to light and returns the index of the highest, the first one on
// a tie. If there is none it still returns 0, and hillPeak[0] is then above 254. The counts in t
// are smoothed in place, so afterwards they are no longer pixel counts that Remove could take
// from.
int32_t FindHistogramHills(Thumbnail& t, int32_t* hillPeak, int32_t* hillEnd) {
    uint32_t* h = t.h;
    // Two empty bins past the end allow the reads at i + 1 and i + 2 from bin 255.
    h[256] = h[257] = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 2; i <= 252; ++i)
            h[i] = uint32_t((uint64_t(h[i - 2]) + h[i - 1] + h[i] + h[i + 1] + h[i + 2]) / 5);
    const uint32_t N1 = t.N / 1000, N2 = t.N / 2000;
    std::fill(hillPeak, hillPeak + 10, 0);
    hillEnd[0] = 0;
    int32_t V = 0, pe = -2, k = 0;
    /* Every round moves the search right, so a generous bound never binds. */
    for (int guard = 0; k < 10 && guard < 4096; ++guard) {
        int32_t s = pe + 2 >= V ? pe + 2 : V + 1;
        if (s > 255) {
            hillPeak[k] = hillEnd[k] = 256;
            break;
        }
        hillPeak[k] = s;
        uint32_t rt = h[std::min(hillEnd[k], 256)];
        int32_t i = s, p = 0, end = 256;
        for (int inner = 0; inner < 4096; ++inner) {
            /* Climb. */
            uint32_t u = h[V] - 2 * N1;
            int32_t noted = -1;
            bool peak = false;
            for (; i <= 255; ++i) {
                // A new low resets the height a peak must reach to 2 * N1 above it. With 100000
                // pixels N1 is 100, so a low of 500 asks for 700.
                if (h[i] < rt && h[i] < u) {
                    noted = i;
                    if (h[i] > 2 * N1) u = std::max(u, h[i] - 2 * N1);
                    rt = h[i] + 2 * N1;
                }
                if (h[i] >= rt && h[i] > h[i + 1] && h[i] > h[i + 2] && h[i + 1] != 0) {
                    peak = true;
                    break;
                }
            }
            if (noted >= 0) V = noted;
            if (peak) {
                p = i;
                // A hill can be climbed several times, and hillPeak keeps its highest top while p
                // is the latest one.
                if (h[i] > h[hillPeak[k]]) hillPeak[k] = i;
            } else {
                p = 256;
                hillPeak[k] = 256;
                if (h[s] < h[s + 1]) {
                    s += 2;
                    p = std::min(s, 256);
                }
            }
            const uint32_t H = hillPeak[k] >= 256 ? 0 : h[hillPeak[k]];
            const uint32_t dip = std::min(H / 4, N2);
            /* Descend. */
            int32_t resume = -1;
            int32_t j = p + 1;
            if (j > 255) {
                end = std::min(j, 256);
            } else {
                for (;; ++j) {
                    if (j >= 256) {
                        end = 256;
                        break;
                    }
                    if (h[j] == 0 || (h[j + 1] > h[j] && h[j + 2] > h[j])) {
                        // A dip that is too shallow doesn't end the hill, and the climb resumes
                        // from it. For H = 1000 and N2 = 50, a low of 960 is passed over and one
                        // of 940 ends the hill.
                        if (h[j] + dip > H) {
                            resume = j;
                        } else {
                            end = j;
                        }
                        break;
                    }
                    if (h[j] > h[p]) {
                        resume = j;
                        break;
                    }
                }
            }
            if (resume >= 0) {
                i = resume;
                continue;
            }
            hillEnd[k] = end;
            // A hill that ends within two bins of its peak and hardly stands above the next bin is
            // taken for a bump on a larger one, so the climb goes on for the same k.
            if (p <= 255 && end <= hillPeak[k] + 2 && end + 1 <= 257 &&
                h[std::min(hillPeak[k], 256)] < dip + h[end + 1]) {
                const uint32_t he = h[end], he1 = h[end + 1];
                // Sets an easier height for the renewed climb. With N1 = 100, an end of 300 gives
                // 150, and an end of 80 followed by 200 gives 140.
                rt = he > N1 ? he / 2 : std::max(N1, std::min((he + he1) / 2, 2 * he));
                i = end + 1;
                continue;
            }
            break;
        }
        if (hillPeak[k] > 254) break;
        // A peak less than N1 above the end of the previous hill is dropped. k stays, so the next
        // hill takes the same slot, while the search moves on past this one.
        if (k > 0 && h[std::min(hillPeak[k], 256)] < h[std::min(hillEnd[k - 1], 256)] + N1) {
            pe = hillEnd[k];
            V = hillEnd[k - 1];
            continue;
        }
        // The next round reads its starting height through this entry before it has found an end
        // of its own.
        if (k < 9) hillEnd[k + 1] = hillEnd[k];
        pe = V = hillEnd[k];
        ++k;
    }
    int32_t best = 0;
    for (int32_t j = 1; j < k; ++j)
        if (h[std::min(hillPeak[j], 256)] > h[std::min(hillPeak[best], 256)]) best = j;
    return best;
}

// Looks for a dark area inside the removal rectangle, by rows in the thumbnail, and writes the
// chosen rectangle in page pixels. cl is the level below which a pixel is dark, and f the scale
// from thumbnail to page.
bool SearchDarkArea(Thumbnail& t, int32_t e, const Rect64& removal, int32_t cl, int32_t f, int64_t Wp, int64_t Hp,
                    Rect64* rect) {
    const int64_t tw = t.tw, th = t.th;
    const Rect64 rm{std::max<int64_t>(removal.left, 0), std::max<int64_t>(removal.top, 0),
                    std::min<int64_t>(removal.right, tw), std::min<int64_t>(removal.bottom, th)};
    const int64_t left = rm.left, top = rm.top, right = rm.right, bottom = rm.bottom;
    // The bounds start inside out, so the first accepted row sets them, and with no such row the
    // size test below fails.
    int64_t nl = right, nr = left, nt = bottom, nb = top;
    auto T = [&](int64_t r, int64_t c) -> int { return t.T[r * tw + c]; };
    auto T2 = [&](int64_t r, int64_t c) -> int { return t.T2[r * tw + c]; };
    auto textured = [&](int64_t r, int64_t from, int64_t to) {
        for (int64_t c = std::max<int64_t>(from, 0); c + 1 <= to && c + 1 < tw; ++c)
            if (std::abs(T2(r, c) - T2(r, c + 1)) > 5) return true;
        return false;
    };
    for (int64_t r = top + e; r < bottom - e; ++r) {
        if (r < 0 || r >= th) continue;
        int64_t jl = right;
        for (int64_t c = left + e; c < right; ++c)
            if (T2(r, c) != 128) {
                jl = c;
                break;
            }
        int64_t jr = std::max<int64_t>(right - e, 2);
        for (int64_t c = std::min<int64_t>(right - e, tw - 1); c >= 2; --c) {
            jr = c;
            if (T2(r, c) != 128) break;
        }
        int64_t a = jr;
        // T2 tells where the kept pixels begin and end, but darkness is read from T. a is the
        // first dark column and b the last, and both equal jr when the row has none.
        for (int64_t c = jl; c < jr; ++c)
            if (T(r, c) < cl) {
                a = c;
                break;
            }
        int64_t b = a;
        if (jr < tw && T(r, jr) < cl) {
            b = jr;
        } else {
            for (int64_t c = jr - 1; c > a; --c)
                if (T(r, c) < cl) {
                    b = c;
                    break;
                }
        }
        // The dark span must exceed two columns: a = 10 passes with b = 13 but not with b = 12.
        if (!(a + 2 < b && a < jr && b > jl)) continue;
        const bool inner = top + 24 < r && r < bottom - 24;
        // Within about 24 rows of the top or bottom, a row needs more evidence on both sides,
        // either a span wider than 24 columns or a jump of more than 5 between neighbours.
        if (!inner) {
            const bool first = jl + 24 < b || textured(r, jl, b - 1);
            const bool second = a + 24 < jr || textured(r, a + 1, b - 1);
            if (!(first && second)) continue;
        }
        nl = std::min(nl, a);
        nr = std::max(nr, b);
        nt = std::min(nt, r);
        nb = std::max(nb, r);
    }
    Rect64 chosen = rm;
    bool fresh = false;
    // The found area replaces the old rectangle only if it is less than half as large in both
    // directions. In a width of 100, 49 columns pass and 50 don't.
    if (!(nb <= nt || nr <= nl || right - left <= 2 * (nr - nl) || bottom - top <= 2 * (nb - nt))) {
        // T2 is rebuilt from T inside the new area, which also brings back pixels the border
        // removal had taken out there.
        memset(t.T2, 128, size_t(tw * th));
        for (int64_t r = nt; r < nb; ++r) memcpy(t.T2 + r * tw + nl, t.T + r * tw + nl, size_t(nr - nl));
        chosen = {nl, nt, nr, nb};
        fresh = true;
    }
    rect->left = f * chosen.left;
    rect->right = std::min<int64_t>(f * chosen.right, Wp);
    // This is f * (top - 1) + 1, so the edge moves outward by almost one thumbnail pixel: top 5
    // with f = 8 gives 33, not 40. A top of 0 stays 0.
    rect->top = chosen.top != 0 ? std::max<int64_t>(f * chosen.top + 1 - f, 0) : 0;
    // The same formula pulls the bottom inward, 50 with f = 8 giving 393, unless the area reaches
    // the last thumbnail row.
    rect->bottom = chosen.bottom == th ? std::min<int64_t>(f * th, Hp) : std::min<int64_t>(f * chosen.bottom + 1 - f, Hp);
    // False only when a new area came out reversed in both directions. The rectangle has been
    // written by then in either case.
    return !(fresh && rect->left > rect->right && rect->top > rect->bottom);
}

}  // namespace lt
}  // namespace imva
