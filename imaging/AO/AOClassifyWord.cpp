/* The decision whether a glyph's strokes, as they lie, show a known
 * arrangement, and at which quarter turn. */
#include <algorithm>
#include <cstdlib>

#include "AOStroke.h"

namespace imva {

namespace {

// Judges one glyph from its stroke records and the counts in its AOWord, returning 1 for an
// accepted arrangement and 0 otherwise, with the quarter turn stored through angle. Run walks the
// rising strokes, first side1 and then the rest; the first whose end_flags1 hold pattern 21 goes
// to one of PathA to PathD, and without such a stroke PathE may look for the best rising and
// falling pair. The angle starts at 0 and is written along the way, so a path that sets nothing
// leaves 0, and a returned 0 can come with an angle already set.
enum { kH = 0, kV = 1, kR = 2, kF = 3 };

// Borrows the strokes and the word and changes neither; the methods are const, yet they write the
// caller's angle. W counts columns and H rows, and hh, half of H, splits upper strokes from lower
// ones.
struct Classifier {
    const Stroke* strokes;
    const AOWord& word;
    int32_t count, W, H, hh;
    int32_t* angle;

    const Stroke* Named(int32_t no) const { return no >= 0 && no < count ? &strokes[no] : nullptr; }
    // point_count may be larger than the number of points kept, so the index is held within the
    // lists; a stroke of no points reads entry 0.
    static int32_t Last(const Stroke& s) { return std::max(0, std::min(s.point_count, kStrokePoints) - 1); }
    static int32_t Mid(const Stroke& s) { return std::min(s.point_count >> 1, kStrokePoints - 1); }
    // In the point lists x is the row and y the column, which is why rows come from list_x.
    static int32_t FirstRow(const Stroke& s) { return s.list_x[0]; }
    static int32_t FirstCol(const Stroke& s) { return s.list_y[0]; }
    static int32_t LastRow(const Stroke& s) { return s.list_x[Last(s)]; }
    static int32_t LastCol(const Stroke& s) { return s.list_y[Last(s)]; }
    static int32_t MidRow(const Stroke& s) { return s.list_x[Mid(s)]; }
    static int32_t MidCol(const Stroke& s) { return s.list_y[Mid(s)]; }
    static bool Shows(uint8_t f, uint8_t p) { return (f & p) == p; }
    // The four patterns are the four ways to pick three of the bits 1, 4, 16 and 64; further bits
    // in f do no harm.
    static bool AnyPattern(uint8_t f) { return Shows(f, 21) || Shows(f, 84) || Shows(f, 81) || Shows(f, 69); }

    int32_t Z(int r, int c, int o) const { return word.zone_counts[r][c][o]; }
    int32_t E(int o) const { return word.edge_counts[0][o]; }
    // Compares the top left and top middle zones with the bottom middle and bottom right ones; a
    // tie is no excess.
    bool FallingExcess() const { return Z(0, 0, kF) + Z(0, 1, kF) > Z(2, 1, kF) + Z(2, 2, kF); }
    int32_t nRS() const { return std::min(word.rising_side1_count, kWordListCapacity); }
    int32_t nRR() const { return std::min(word.rising_rest_count, kWordListCapacity); }
    int32_t nFS() const { return std::min(word.falling_side1_count, kWordListCapacity); }
    int32_t nFR() const { return std::min(word.falling_rest_count, kWordListCapacity); }

    /* A stroke that a slot or list names; a stale number reads as an empty
     * stroke so that no test can pass on it by accident. */
    const Stroke& Ref(int32_t no) const {
        static const Stroke kEmpty{};
        const Stroke* s = Named(no);
        return s ? *s : kEmpty;
    }
    const Stroke& LA() const { return Ref(word.longest_any); }
    const Stroke& LH() const { return Ref(word.longest_horizontal); }
    const Stroke& LV() const { return Ref(word.longest_vertical); }

    /* LF: among FS then FR the stroke with the most points (the first of
     * equal ones). */
    const Stroke* LF() const {
        const Stroke* best = nullptr;
        for (int list = 0; list < 2; ++list) {
            const int32_t* l = list == 0 ? word.falling_side1 : word.falling_rest;
            const int32_t n = list == 0 ? nFS() : nFR();
            for (int32_t i = 0; i < n; ++i) {
                const Stroke* s = Named(l[i]);
                if (s && (!best || s->point_count > best->point_count)) best = s;
            }
        }
        return best;
    }

    // Passes r through and can only change the angle. 270 needs a horizontal longest stroke in the
    // lower half, close to P's first row and above three quarters of W - 2: with W 42, a weight
    // over 30.
    int32_t CheckF(int32_t r, const Stroke& P) const {
        const Stroke& la = LA();
        if (la.ori == kStrokeHorizontal && hh < FirstRow(la) && (W - 2) * 3 < la.weight * 4 &&
            std::abs(FirstRow(la) - FirstRow(P)) < (H >> 3))
            *angle = 270;
        return r;
    }
    // Accepts in any case; the angle turns to 180 when the longest stroke has two thirds of W - 2
    // and the top row of zones holds vertical, horizontal, vertical.
    int32_t CheckK() const {
        const Stroke& la = LA();
        if (la.weight * 3 < (W - 2) * 2 || Z(0, 0, kV) == 0 || Z(0, 1, kH) == 0 || Z(0, 2, kV) == 0) return 1;
        *angle = 180;
        return 1;
    }
    // The longest falling stroke blocks when it ends level with or below P's start, or starts
    // level with or right of P's middle; without falling strokes nothing blocks.
    bool LFBlocks(const Stroke& P) const {
        const Stroke* lf = LF();
        return lf && (LastRow(*lf) >= FirstRow(P) || FirstCol(*lf) >= MidCol(P));
    }
    bool LongHorizontalLA() const { return LA().ori == kStrokeHorizontal && LA().weight * 5 >= (W - 2) * 4; }

    /* Step 1 of paths A and C: the vertical-edge rule. */
    bool EdgeRule() const {
        // Asks for vertical strokes alone in the edge counts, none in the outer zones of the
        // middle row, and a longest vertical above 60 percent of H - 2: with H 52, a weight over
        // 30.
        return E(kH) == 0 && E(kV) != 0 && E(kR) == 0 && E(kF) == 0 && Z(1, 0, kV) == 0 && Z(1, 2, kV) == 0 &&
               (H - 2) * 6 < LV().weight * 10;
    }

    /* Step 4 of paths A and C (C decides the vertical case by the aspect). */
    int32_t ExcessAngle(const Stroke& P, bool aspect) const {
        const Stroke& la = LA();
        if (la.ori == kStrokeHorizontal) {
            if (la.weight * 5 >= (W - 2) * 4 && Z(0, 0, kF) >= 2)
                *angle = Z(0, 1, kV) != 0 ? 0 : 90;
            else
                *angle = 90;
        } else if (la.ori == kStrokeVertical) {
            // A vertical stroke of at most half the height, or one reaching P's first row, gives
            // 90. Otherwise aspect lets a nearly square glyph keep 90: 40 x 50 scores 800 and
            // gives 90, 30 x 50 scores 600 and gives 180.
            if (hh >= la.weight || FirstRow(P) <= LastRow(la))
                *angle = 90;
            else if (aspect)
                *angle = 1000 * std::min(W, H) / std::max(1, std::max(W, H)) > 750 ? 90 : 180;
            else
                *angle = 180;
        } else {
            *angle = 90;
        }
        return 1;
    }

    /* Path A step 5's rule for a horizontal LA; true when it decided. */
    bool HorizontalLARule(const Stroke& P) const {
        // True ends the caller's path even when the six zones do not all hold verticals; the angle
        // then stays as it was.
        const Stroke& la = LA();
        if (!(la.ori == kStrokeHorizontal && LastCol(P) > (W >> 1))) return false;
        if (la.weight * 5 >= (W - 2) * 4 && Z(0, 0, kV) && Z(0, 1, kV) && Z(0, 2, kV) && Z(2, 0, kV) &&
            Z(2, 1, kV) && Z(2, 2, kV))
            *angle = 180;
        return true;
    }

    int32_t PathA(const Stroke& P) const {
        const int32_t nR = nRS() + nRR(), nF = nFS() + nFR();
        bool toStep3 = false;
        if (E(kR) == 0 || E(kF) == 0) {
            // The 180 set here is provisional, as later steps of the path may overwrite it. A long
            // horizontal that starts in the lower half keeps it from being set.
            if (EdgeRule() && !(LongHorizontalLA() && H < 2 * FirstRow(LA()))) *angle = 180;
            toStep3 = true;
        } else if (nR == 1 || nF < 2) {
            toStep3 = true;
        } else {
            const Stroke* Q = nullptr;
            // Takes the first upper stroke, the rest list before side1, while Fu and Fl below end
            // up as the last match of each half; PathC chooses by point count instead.
            for (int32_t i = 0; i < nRR() && !Q; ++i)
                if (const Stroke* s = Named(word.rising_rest[i]); s && FirstRow(*s) < hh) Q = s;
            for (int32_t i = 0; i < nRS() && !Q; ++i)
                if (const Stroke* s = Named(word.rising_side1[i]); s && FirstRow(*s) < hh) Q = s;
            const Stroke *Fu = nullptr, *Fl = nullptr;
            for (int list = 0; list < 2; ++list) {
                const int32_t* l = list == 0 ? word.falling_side1 : word.falling_rest;
                const int32_t n = list == 0 ? nFS() : nFR();
                for (int32_t i = 0; i < n; ++i)
                    if (const Stroke* s = Named(l[i])) (FirstRow(*s) < hh ? Fu : Fl) = s;
            }
            // All three partners must exist, and P with the lower falling stroke must match the
            // other two: 30 + 25 against 20 + 28 points goes on, otherwise CheckF ends with 0.
            if (!(Q && Fu && Fl && P.point_count + Fl->point_count >= Q->point_count + Fu->point_count))
                return CheckF(0, P);
        }
        if (toStep3 && nF < 1) return CheckF(1, P);
        if (FallingExcess()) return ExcessAngle(P, false);
        if (nR > 2 && nF >= 2 && LA().ori == kStrokeHorizontal) return CheckK();
        if (HorizontalLARule(P)) return 1;
        if (!LFBlocks(P)) *angle = 90;
        return 1;
    }

    // Reached when end_flags1 holds 21 and more bits. Each way out returns 1, so the tests here
    // choose the angle only.
    int32_t PathB(const Stroke& P) const {
        const int32_t nR = nRS() + nRR(), nF = nFS() + nFR();
        const Stroke& la = LA();
        if (nF < 1) return 1;
        if (nR > 2) {
            if (nF > 5 && la.ori == kStrokeHorizontal) {
                *angle = hh > FirstRow(P) ? 90 : 270;
                return 1;
            }
            if (nR >= 6 && nF >= 3 && la.ori == kStrokeVertical) {
                if (hh <= FirstRow(P)) *angle = 180;
                return 1;
            }
            if (((nR >= 6 && nF >= 3) || nF != 1) && la.ori == kStrokeHorizontal) return CheckK();
        }
        if (FallingExcess()) return *angle = 90, 1;
        if (LFBlocks(P)) return 1;
        const Stroke& lh = LH();
        // The angle leaves 90 only for a long vertical right of centre with a longest horizontal
        // of at least half of W - 1 starting near mid-height: with H 48, less than 6 rows from row
        // 24.
        if (la.ori != kStrokeVertical || FirstCol(la) <= (W >> 1) || la.weight * 5 <= (H - 2) * 4 ||
            W - 1 > lh.weight * 2)
            return *angle = 90, 1;
        *angle = std::abs(hh - FirstRow(lh)) < (H >> 3) ? 180 : 90;
        return 1;
    }

    int32_t PathC(const Stroke& P) const {
        const int32_t nR = nRS() + nRR(), nF = nFS() + nFR();
        const Stroke& la = LA();
        const Stroke& lh = LH();
        bool toStep3 = false;
        if (E(kR) == 0 || E(kF) == 0) {
            if (EdgeRule()) {
                // 270 asks for a long vertical, a long horizontal that starts at about P's first
                // row, and P starting within a quarter of W of the right side.
                const bool turned = la.ori == kStrokeVertical && la.weight * 5 > (H - 2) * 4 &&
                                    lh.weight * 5 > (W - 2) * 4 &&
                                    std::abs(FirstRow(lh) - FirstRow(P)) < (H >> 3) &&
                                    std::abs((W - 2) - FirstCol(P)) < (W >> 2);
                *angle = turned ? 270 : 180;
            }
            toStep3 = true;
        } else if (nR == 1 || nF < 2) {
            toStep3 = true;
        } else {
            const Stroke *Q = nullptr, *Fu = nullptr, *Fl = nullptr;
            // Run over side1 and then the rest with the same best, so the stroke with the most
            // points in both lists wins, and the earlier one on a tie.
            auto most = [&](const int32_t* l, int32_t n, bool upper, const Stroke*& best) {
                for (int32_t i = 0; i < n; ++i) {
                    const Stroke* s = Named(l[i]);
                    if (s && (FirstRow(*s) < hh) == upper && (!best || s->point_count > best->point_count)) best = s;
                }
            };
            most(word.rising_side1, nRS(), true, Q);
            most(word.rising_rest, nRR(), true, Q);
            most(word.falling_side1, nFS(), true, Fu);
            most(word.falling_rest, nFR(), true, Fu);
            most(word.falling_side1, nFS(), false, Fl);
            most(word.falling_rest, nFR(), false, Fl);
            if (!(Q && Fu && Fl && P.point_count + Fl->point_count >= Q->point_count + Fu->point_count))
                return CheckF(0, P);
        }
        if (toStep3 && nF < 1) return CheckF(1, P);
        if (FallingExcess()) return ExcessAngle(P, true);
        if (nR < 3 || nF < 2) {
            if (HorizontalLARule(P)) return 1;
        } else if (la.ori == kStrokeHorizontal) {
            return CheckK();
        }
        if (LFBlocks(P)) return 1;
        if (la.ori == kStrokeVertical) {
            const bool ninety = FirstCol(la) <= (W >> 1) || la.weight * 5 <= (H - 2) * 4 || W - 1 > lh.weight * 2 ||
                                std::abs(hh - FirstRow(lh)) >= (H >> 3);
            *angle = ninety ? 90 : 180;
        } else if (la.ori == kStrokeHorizontal) {
            // A horizontal up to 80 percent of W - 2 gives 90; a longer one gives 180 if it starts
            // near the bottom, with H 42 from row 31 on.
            if (la.weight * 5 <= (W - 2) * 4)
                *angle = 90;
            else
                *angle = std::abs((H - 2) - FirstRow(la)) < (H >> 2) ? 180 : 90;
        } else {
            *angle = 90;
        }
        return 1;
    }

    int32_t PathD(const Stroke& P) const {
        const int32_t nR = nRS() + nRR(), nF = nFS() + nFR();
        const Stroke& la = LA();
        if (nF < 1) return 1;
        if (nR >= 3) {
            if (nF >= 6 && la.ori == kStrokeHorizontal) {
                *angle = hh > FirstRow(P) ? 90 : 270;
                return 1;
            }
            const bool many = nR >= 6 && nF >= 3;
            if (many && la.ori == kStrokeVertical) {
                if (hh <= FirstRow(P)) *angle = 180;
                return 1;
            }
            if (!(nF == 1 && !many) && la.ori == kStrokeHorizontal) {
                if (la.weight * 3 >= (W - 2) * 2 && Z(0, 0, kV) && Z(0, 1, kH) && Z(0, 2, kV)) return *angle = 180, 1;
                if (hh < FirstRow(la) && la.weight * 3 > (W - 2) * 2 && std::abs((W - 2) - FirstCol(P)) < (W >> 2))
                    return *angle = 180, 1;
                if (la.weight * 5 <= (W - 2) * 4 || LV().weight * 5 <= (H - 2) * 4) return 1;
                if (FirstCol(P) > std::abs(W - FirstCol(P))) *angle = 90;
                return 1;
            }
        }
        if (!FallingExcess()) {
            if (LFBlocks(P)) return 1;
            // A vertical on the left with P starting near the right side keeps angle 0.
            if (la.ori == kStrokeVertical && FirstCol(la) < (W >> 1) && la.weight * 5 > (H - 2) * 2 &&
                std::abs(W - FirstCol(P)) < (W >> 2))
                return 1;
        }
        *angle = 90;
        return 1;
    }

    int32_t PathE() const {
        const int32_t nF = nFS() + nFR();
        if (nRS() == 1 && nFS() == 1 && nRR() == 0 && nFR() == 0) return 0;
        if (nF < 1) return 0;
        // Filters the rest lists only: for 40 x 55 it is 5, so a rest stroke needs 6 points.
        const int32_t minLen = std::max(W, H) / 10;
        const Stroke *bestR = nullptr, *bestF = nullptr;
        int32_t best = 0;
        auto tryPair = [&](const Stroke& R, const Stroke& F) {
            // Measures how much wider apart the strokes end than they start. R from (5, 20) to
            // (35, 5) and F from (6, 22) to (36, 38), as row and column, give cols = 33 - 2 = 31
            // and rows = 31 - 29 = 2, so s is 31.
            const int32_t cols = std::abs(LastCol(R) - LastCol(F)) - std::abs(FirstCol(R) - FirstCol(F));
            const int32_t rows = std::abs(FirstRow(R) - LastRow(F)) - std::abs(LastRow(R) - FirstRow(F));
            const int32_t s = cols > rows ? cols : 0;
            const int32_t unionRows = std::max(R.max_x, F.max_x) - std::min(R.min_x, F.min_x);
            const int32_t unionCols = std::max(R.max_y, F.max_y) - std::min(R.min_y, F.min_y);
            // The rectangles spanned by the two starts and by the two ends must together stay
            // under half of the common box: the same pair, if straight, gives 10 * 35 = 350
            // against 5 * 31 * 33 = 5115.
            const int64_t spread = 10 * (int64_t(std::abs(LastRow(R) - LastRow(F))) * std::abs(LastCol(R) - LastCol(F)) +
                                         int64_t(std::abs(FirstRow(R) - FirstRow(F))) *
                                             std::abs(FirstCol(R) - FirstCol(F)));
            if (spread < 5 * int64_t(unionRows) * unionCols && s > best) best = s, bestR = &R, bestF = &F;
        };
        const int32_t tn = std::max(nRS(), nRR()), un = std::max(nFS(), nFR());
        for (int32_t t = 0; t < tn; ++t) {
            const Stroke* rising[2] = {t < nRS() ? Named(word.rising_side1[t]) : nullptr,
                                       t < nRR() ? Named(word.rising_rest[t]) : nullptr};
            if (rising[1] && rising[1]->point_count <= minLen) rising[1] = nullptr;
            for (const Stroke* R : rising) {
                if (!R) continue;
                for (int32_t u = 0; u < un; ++u) {
                    if (u < nFS())
                        if (const Stroke* F = Named(word.falling_side1[u])) tryPair(*R, *F);
                    if (u < nFR())
                        if (const Stroke* F = Named(word.falling_rest[u]); F && F->point_count > minLen) tryPair(*R, *F);
                }
            }
        }
        if (!bestR) return 0;
        const Stroke& R = *bestR;
        const Stroke& F = *bestF;
        if (std::abs(FirstCol(R) - FirstCol(F)) >= std::abs(LastCol(R) - LastCol(F))) return 0;
        if (R.end_flags1 == 0 && F.end_flags1 == 0) {
            if ((R.end_flags2 & 1) && (F.end_flags2 & 16)) {
                *angle = 180;
            } else if (FirstRow(R) >= hh || FirstRow(F) >= hh) {
                if (!(R.end_flags2 & 4)) {
                    if ((F.end_flags2 & 4) && !((F.end_flags2 & 1) && LH().weight > W / 3) &&
                        !(Z(2, 2, kH) != 0 && Z(2, 2, kF) != 0))
                        *angle = 90;
                } else {
                    *angle = MidRow(LV()) <= LastRow(R) ? 270 : 180;
                }
            } else {
                *angle = 180;
            }
        }
        const Stroke& lh = LH();
        const Stroke& lv = LV();
        const bool longLH = lh.ori == kStrokeHorizontal && lh.point_count > (R.point_count >> 1);
        if (longLH && FirstRow(lh) > FirstRow(R) && MidCol(F) > MidCol(lh) && hh > FirstRow(lh) - FirstRow(R)) return 0;
        // F must end to the right of R by at least 60 percent of the horizontal's points, 18
        // columns for 30 points.
        if (longLH && (LastCol(F) - LastCol(R)) * 10 < lh.point_count * 6) return 0;
        if (lv.ori == kStrokeVertical && R.end_flags1 == 0 && R.end_flags2 == 4 && FirstCol(lv) < (W >> 1) &&
            MidRow(lv) < LastRow(F))
            return 0;
        if (R.bend_offset < -1.0) return 0;
        if ((F.end_flags2 & 4) && (F.end_flags2 & 64)) return 0;
        // A falling stroke longer than the rising one is accepted only if R starts no lower than
        // half the height.
        if (F.point_count <= R.point_count) return 1;
        return hh >= FirstRow(R) ? 1 : 0;
    }

    int32_t Run() const {
        if (nRS() + nRR() < 1) return 0;
        bool mark = false;
        const Stroke* walked = nullptr;
        for (int list = 0; list < 2; ++list) {
            const int32_t* l = list == 0 ? word.rising_side1 : word.rising_rest;
            const int32_t n = list == 0 ? nRS() : nRR();
            for (int32_t i = 0; i < n; ++i) {
                const Stroke* s = Named(l[i]);
                if (!s) continue;
                // Ends as the last readable stroke, which need not be the one that set mark; the
                // test after the loops looks at this one.
                walked = s;
                if (Shows(s->end_flags1, 21)) {
                    const bool exact = s->end_flags1 == 21;
                    if (list == 0) return exact ? PathA(*s) : PathB(*s);
                    return exact ? PathC(*s) : PathD(*s);
                }
                if (Shows(s->end_flags1, 84) || Shows(s->end_flags1, 81) || Shows(s->end_flags1, 69) ||
                    AnyPattern(s->end_flags2))
                    mark = true;
            }
        }
        if (mark && walked && !Shows(walked->end_flags1, 81)) return 0;
        return PathE();
    }
};

}  // namespace

int32_t AOClassifyWord(const Stroke* strokes, const AOWord* word, int32_t count, int32_t W, int32_t H, int32_t unused,
                       int32_t* angle) {
    (void)unused;
    *angle = 0;
    // A count below 0 or above kStrokeRecords is pulled into range, because Named takes it as the
    // bound of the table.
    const Classifier c{strokes, *word, std::max(0, std::min(count, kStrokeRecords)), W, H, H >> 1, angle};
    return c.Run();
}

}  // namespace imva
