/* Carrier-sheet pattern recognition on the engine's 100-dpi sample image.
 * Skew is followed, never undone: a per-column row offset in 12-bit fixed
 * point and a fixed-point cell pitch keep the inner loops in integers. */
#include "CDCSRecognition.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "CDC/CDCCommon.h"

namespace imva {

// Looks in the sample image for the cell or bar pattern that marks a carrier sheet and reports its
// type, orientation and top-line end points. Three recognisers share one path: the public call
// packs its arguments, RunPass names the recogniser, and a CellPass finds the top, measures
// brightness, reads two rows of cells and matches templates, with at most one retry. The bar
// recogniser, cdcsCSRecognition_T3T4, stands apart and scores a column projection instead. They
// all read the shared CDC_INFO, and a find writes its nBorderPos_T_Y back, so a later call starts
// from the moved top. On a duplex rear, all but the T6 recogniser also read the caller's type
// output as the front's result, so the front must be done first.
static const char* const kSrc = "CDCSRecognition";
constexpr uint32_t kL1 = 0x80000001u, kL4 = 0x80000004u, kL5 = 0x80000005u, kL6 = 0x80000006u,
                   kL9 = 0x80000009u;

/* Logs with the recogniser's own name. */
#define CS_LOG(level, fmt, ...) ::imva::MDBG((level), "", "", "[%s:%d] %s " fmt, kSrc, __LINE__, fn, ##__VA_ARGS__)

namespace {

/* x + 0.5 truncated toward zero. */
inline int Rnd(double x) { return static_cast<int>(x + 0.5); }

// Sine, cosine and tangent of the negated skew angle. Vertical distances along the image are
// divided by c, while depths measured square to the skewed top are multiplied by it.
struct Skew {
    double s, c, tan;
};

// The angle comes in degrees; 0.01745329 turns it into radians.
Skew SkewOf(double angle) {
    Skew k;
    k.s = std::sin(-angle * 0.01745329);
    k.c = std::cos(-angle * 0.01745329);
    k.tan = k.s / k.c;
    return k;
}

/* Reference column f, the pattern's first top row J and the per-column row
 * offsets of lines parallel to the top. */
struct Geometry {
    // J belongs to column f only. The top row at another column x is J + shift[x], and shift[f] is
    // 0.
    int f, J;
};

// Fills `shift`, which must hold nWidth entries, and takes the top from the detected border. With
// L = 0 and R = 850 the probe column is 212; with L = 300 and R = 600 the quarter sum, 225, lies
// left of the sheet, so 375 is used.
Geometry TopGeometry(const CDC_INFO* info, const Skew& k, int* shift) {
    const int width = info->nWidth;
    Geometry g;
    const int L = info->nBorderPos_L_X, R = info->nBorderPos_R_X;
    g.f = (L + R) >> 2;
    /* A quarter of L + R lies on a sheet near the scan's left edge; for one
     * lying further right (a small sheet fed centred, the rear of one fed at
     * the left) it falls on the backing beside the sheet, so the probe goes
     * a quarter of the way across the sheet instead. */
    if (g.f < L) g.f = (3 * L + R) >> 2;
    // A border outside the image would otherwise give a column that later code uses as a probe
    // position.
    if (g.f < 0 || g.f >= width) g.f = width >> 1;
    g.J = info->nBorderPos_T_Y + Rnd(k.tan * (g.f - info->nBorderPos_T_X));
    // The slope is in 1/4096 row a column, and the 2048 added below rounds to the nearest row. A
    // tangent of 0.01 gives a slope of 41, so 100 columns right of f the offset is (4100 + 2048)
    // >> 12 = 1.
    const int slope = Rnd(k.tan * 4096);
    const int f = g.f;
    /* One product a column: far less than a thread team costs. */
    for (int x = 0; x < width; ++x) shift[x] = ((x - f) * slope + 2048) >> 12;
    return g;
}

/* First row of [from, to) whose skewed row has more than `threshold` strong
 * edge pixels, or -1. */
int FindPatternEdge(const CDC_INFO* info, const int* shift, int from, int to, int threshold) {
    // Every row costs a full scan of the width, so callers keep the band narrow. Pixels whose
    // skewed row leaves the image are left out of the count, which makes the threshold harder to
    // reach near the top and bottom.
    const int width = info->nWidth, height = info->nHeight;
    for (int y = from; y < to; ++y) {
        int count = 0;
        for (int x = 0; x < width; ++x) {
            const int yy = y + shift[x];
            if (yy >= 0 && yy < height && info->pEdgeOrigin[ptrdiff_t(yy) * info->nEdgeStep + x] >= 64) ++count;
        }
        if (count > threshold) return y;
    }
    return -1;
}

// The values index both g_tpl and kTypes, so the order of all three must agree.
enum CellKind { kT12, kT5, kT6 };

// A template entry that matters more than the rest. `entry` counts cells from the template's start
// in reading order, and `weight` is what a bright cell there earns.
struct KeyCell {
    int row;  /* 0 row A, 1 row B */
    int entry, weight;
};

// What sets one cell pattern apart from another. Depths are inches below the pattern's top and are
// scaled by the measured height factor; s1, s2 and slack steer the choice in MatchTemplates,
// countMax and transMax the plausibility test in ReadCells.
struct CellType {
    const char* skipMessage;
    int margin;            /* work-block entries beyond the sample width in cells */
    double edgeFactor;     /* pattern-edge threshold per dpi */
    double probeDepth;
    // Added to the strip's mean brightness to get the level a bright cell must exceed.
    int qAdd;
    double depthA, depthB;
    int length;
    const signed char* tplA;
    const signed char* tplB;
    const KeyCell* keys;
    int keyCount;
    int s1, s2, slack;
    int countMax, transMax;
    // Inches from the end of the last template cell to the pattern's right end. For 68 cells of
    // 0.125 inch that is 8.5 + 0.093 = 8.593; for 24 cells it is negative, 3.0 - 0.087 = 2.913.
    double endE;
    bool refine;
};

// Indexed by kind, row (0 for A, 1 for B) and entry. The T6 templates fill just the first 24
// entries, so loops must stop at CellType::length.
signed char g_tpl[3][2][68];

/* Template rows: +1 at `bright`, 0 at `either`, -1 elsewhere. */
void FillTemplate(signed char* t, int length, std::initializer_list<int> bright, std::initializer_list<int> either) {
    // The lists are applied last, and `either` after `bright`, so an entry named in both ends up
    // 0.
    for (int i = 0; i < length; ++i) t[i] = -1;
    for (int i : bright) t[i] = 1;
    for (int i : either) t[i] = 0;
}

// Fills the templates during static initialisation. kTypes stores only their addresses, so it does
// not depend on this having run, but a recogniser does.
struct TemplatesInit {
    TemplatesInit() {
        FillTemplate(g_tpl[kT12][0], 68, {6, 29, 52, 63, 64, 65, 66, 67}, {61, 62});
        FillTemplate(g_tpl[kT12][1], 68, {61}, {60, 62, 63});
        FillTemplate(g_tpl[kT5][0], 68, {6, 28, 50}, {0, 2, 10, 15, 65, 67});
        FillTemplate(g_tpl[kT5][1], 68, {13, 14, 17, 18, 19}, {0, 6, 12, 16, 61, 67});
        FillTemplate(g_tpl[kT6][0], 24, {5, 16, 17, 18, 20, 21, 22}, {15, 19, 23});
        FillTemplate(g_tpl[kT6][1], 24, {16, 17, 18, 19, 20, 21, 22}, {15, 23});
    }
} g_templatesInit;

// Each key must name an entry that is +1 in its row's template, since the score multiplies the
// weight by the template value. The full scores are 13, 11 and 8 for the three tables.
const KeyCell kKeys12[] = {{0, 6, 2}, {0, 29, 2}, {0, 52, 2}, {0, 63, 2}, {0, 64, 2}, {0, 65, 1}, {0, 66, 1}, {0, 67, 1}};
const KeyCell kKeys5[] = {{0, 6, 2}, {0, 28, 2}, {0, 50, 2}, {1, 14, 2}, {1, 17, 1}, {1, 18, 1}, {1, 19, 1}};
const KeyCell kKeys6[] = {{0, 5, 2}, {0, 17, 2}, {0, 20, 1}, {0, 21, 1}, {0, 22, 2}};

// In CellKind order. The margin has to cover the 12 entries before index 0 and a template that
// starts at the last cell: with 96, index 0 on has v + 84 entries, and the highest index the match
// touches is v + 68.
const CellType kTypes[3] = {
    {"Skip the recognition of Type 1 & 2 of Carrier sheet.", 96, 2.0, 0.61, 28, 0.345, 0.69, 68, g_tpl[kT12][0],
     g_tpl[kT12][1], kKeys12, 8, 8, 10, 6, 27, 15, 8.593 - 8.5, true},
    {"Skip the recognition of Type 5 of Carrier sheet.", 96, 2.0, 0.39199999999999996, 24, 0.236, 0.472, 68,
     g_tpl[kT5][0], g_tpl[kT5][1], kKeys5, 7, 10, 12, 6, 27, 15, 8.593 - 8.5, false},
    {"Skip the recognition of Type 6 of Carrier sheet.", 52, 1.4565, 0.47100000000000003, 28, 0.335, 0.551, 24,
     g_tpl[kT6][0], g_tpl[kT6][1], kKeys6, 5, 8, 10, 1, 28, 12, 2.913 - 3.0, true},
};

/* What one pass of a cell-pattern recogniser is asked. */
struct PassArgs {
    // `retry` is 1 on the second pass; `mask` holds the carrier-sheet types the caller allows. The
    // document size matters to kT6 alone.
    CellKind kind;
    int retry, side, duplex, mask;
    double docW, docH;
    // Each output may be null and is then left out. `type` is also an input: on a duplex rear it
    // is read before it is written.
    int *type, *invert, *black, *lx, *ly, *rx, *ry;
    double* height;
};

/* One row of cells, readable from index -12 on; reads outside the scanned
 * cells see undecided cells. */
struct CellRow {
    // Points 12 entries into its part of the work block, which is what makes the negative indexes
    // valid. A cell is 1 for bright, -1 for dark and 0 for undecided or not read.
    int* cells;
    int size;  /* entries from index 0 */
    int at(int i) const { return i >= -12 && i < size ? cells[i] : 0; }
};

int RunPass(const PassArgs& p);

/* One pass of a cell-pattern recogniser: what it is asked, the sample
 * image and what each step hands on to the next, one member function a
 * step; `fn` names the recogniser in the log. */
struct CellPass {
    // Held by reference, so the PassArgs must outlive this object.
    const PassArgs& p;
    const char* fn;
    const CellType& T;
    CDC_BACKGROUND_INFO* bg;
    CDC_INFO* info;
    int side;

    bool blackBg = false;
    Skew k{};
    int width = 0, height = 0, res = 0;
    const uint8_t* lum = nullptr;
    ptrdiff_t ls = 0;
    /* cells across the sample width, and the entries of one row of cells */
    int v = 0, rowEntries = 0;
    int* block = nullptr;
    int status = 1, type = 0, mirrored = 0, blackSheet = 0, lx = 0, ly = 0, rx = 0, ry = 0;
    bool edgeFound = false;
    /* the pattern's height against its nominal 0.835 inch */
    double a = 1.0;
    /* reference column and the pattern's top row there */
    int f = 0, J = 0;
    CellRow A{}, B{};
    int* shift = nullptr;
    /* type 2 lacks its first cell */
    int e = 0;
    /* the brightness a bright cell exceeds; a black sheet's luminance is
     * read inverted */
    int Q = 0;
    bool invertLum = false;
    int cBest = 0, jBest = 0, mirBest = 0;

    CellPass(const PassArgs& args, const char* name)
        : p(args), fn(name), T(kTypes[args.kind]), bg(cdcGetBgInfo()), info(cdcGetCDCInfo()), side(args.side ? 1 : 0) {}

    int L(int x, int y) const { return int(lum[ptrdiff_t(y) * ls + x]); }

    /* A failed side, a type the mask leaves out, a document too large for
     * the small sheet or a duplex rear without a front sheet. */
    bool Skipped() const {
        // The side's crop must have worked, since the angle and border used below come from the
        // same shared info.
        if (info->nCropFailed[side] != 0) return true;
        // A mask of 0 lets kT12 run, but not the others. kT5 needs bits 16 and 1 together, kT6 bit
        // 32.
        if ((p.kind == kT12 && !(p.mask == 0 || (p.mask & 3))) || (p.kind == kT5 && (p.mask & 17) != 17) ||
            (p.kind == kT6 && !(p.mask & 32))) {
            CS_LOG(kL5, "%s\n", T.skipMessage);
            return true;
        }
        // Sizes are in inches. A width or height of 0 or less counts as unknown and skips the pass
        // too.
        if (p.kind == kT6 && !(p.docW > 0 && p.docW < 3.713 && p.docH > 0 && p.docH < 6.0729999999999995))
            return true;
        return p.kind != kT6 && p.duplex && p.side && p.type && *p.type == 0;
    }

    /* the pattern edge, 0.835 inch below the pattern's top; false when the
     * search band is empty */
    bool FindPatternTop() {
        // Half the pattern height, so the first band reaches from half a height to one and a half
        // heights below J: J + 42 up to J + 125 at 100 dpi without skew. The retry looks around J
        // itself, from J - 41 up to J + 67.
        const double h = (0.835 / k.c) * 0.5;
        const int from = p.retry ? J + Rnd(res * (-h) / k.c) : J + Rnd(res * (0.835 - h) / k.c);
        const int to = p.retry ? J + Rnd(res * 0.668 / k.c) : J + Rnd(res * (0.835 + h) / k.c);
        if (to <= from) return false;
        const int row = FindPatternEdge(info, shift, from, to, Rnd(res * T.edgeFactor));
        if (row >= 0) {
            // When no row qualifies the pass still goes on, with the border's top and a height
            // factor of 1; edgeFound then helps decide on a retry.
            edgeFound = true;
            if (p.retry) {
                // The retry takes the edge it finds as the pattern's top and keeps the nominal
                // height.
                J = row;
            } else {
                // The first pass takes the edge as the pattern's lower end, and the height factor
                // absorbs the difference. At 100 dpi an edge at J + 90 gives a = 90 / 83.5 =
                // 1.078, and J stays where it was.
                a = (row - J) / ((0.835 / k.c) * res);
                J = row - Rnd(res * a * 0.835 / k.c);
            }
        }
        return true;
    }

    /* the brightness of the pattern strip; false when the probe lies off
     * the image */
    bool MeasureStrip(int* m) {
        for (int attempt = 0;; ++attempt) {
            // The probe is a box 0.4 inch wide and 0.08 inch high (scaled by a), clipped to the
            // image. Its centre column moves by the sine, because the depth is measured square to
            // the skewed top.
            const double u = a * T.probeDepth;
            const int b = Rnd(res * 0.2);
            int y0 = J + Rnd(res * k.c * u), y1 = y0 + Rnd(res * a * 0.08);
            const int xc = f - Rnd(res * k.s * u);
            int x0 = xc - b, x1 = xc + b;
            if (y0 < 0) y0 = 0;
            if (y1 > height) y1 = height;
            if (x0 < 0) x0 = 0;
            if (x1 > width) x1 = width;
            if (y1 <= y0 || x1 <= x0) return false;
            long sum = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) sum += L(x, y);
            *m = int(sum / (long(y1 - y0) * (x1 - x0)));
            // On a black background a strip this dark may mean the probe missed the sheet because
            // the border's top was off. The found edge is then kept, the top is put one nominal
            // height above it, and the strip is measured again. With J = 50 and a = 0.6 at 100 dpi
            // the edge is at row 100, so J becomes 50 + 50 - 84 = 16. The attempt counter limits
            // this to one repeat.
            if (attempt == 0 && !p.retry && blackBg && edgeFound && *m <= 24) {
                J = J + Rnd(res * a * 0.835 / k.c) - Rnd(res * 0.835 / k.c);
                a = 1.0;
                continue;
            }
            return true;
        }
    }

    /* the cell threshold from the strip's brightness; false on a strip too
     * bright for a pattern */
    bool ChooseThreshold(int m) {
        Q = m + T.qAdd;
        if (p.kind == kT6) {
            if (m >= 96) {
                // The threshold must suit inverted readings: 283 - m is (255 - m) + 28. A mean of
                // 200 reads as 55 once inverted, and the threshold is 83.
                blackSheet = 1;
                Q = 283 - m;
            }
        } else if (Q > 180) {
            return false;
        }
        invertLum = p.kind == kT6 && blackSheet;
        return true;
    }

    /* two rows of cells along the skewed strip; false when the bright cells
     * are too few or too many, or change too often */
    bool ReadCells() {
        // One cell is an eighth of an inch, here in 1/4096 pixel: 51200 at 100 dpi without skew,
        // or 12.5 pixels. The fraction is carried from cell to cell, so the error does not grow
        // across the row.
        const int P = Rnd(k.c * 0.125 * res * 4096);
        if (P <= 0) return false;
        const int N = int((long(width) * 4096 - P - 1) / P);
        int bright = 0, transitions = 0;
        for (int r = 0; r < 2; ++r) {
            CellRow& R = r ? B : A;
            const double u = a * (r ? T.depthB : T.depthA);
            const int yR = J + Rnd(res * k.c * u);
            // Row B lies deeper than row A, so under skew it also starts at another column; xs is
            // that sideways offset.
            const int xs = Rnd(k.s * u * res * 4096);
            // Half a pitch puts the first sample at the middle of cell 0, and 2048 rounds the
            // shift below to the nearest pixel.
            long pos = P / 2 - xs + 2048;
            int prev = 0, run = 0, longRuns = 0;
            for (int i = 0; i < N && i < R.size; ++i) {
                const long before = pos;
                const int x = int(pos >> 12);
                pos += P;
                const bool startOk = p.kind == kT5 ? x >= 1 : before >= 0;
                // A cell skipped here stays 0 from the cleared block, so it neither helps nor
                // harms a template match.
                if (!startOk || x >= width - 1) continue;
                const int y = yR + shift[x];
                // The second sample is taken four rows further down, hence the margin at the
                // bottom.
                if (y < 0 || y >= height - 4) continue;
                const int xl = p.kind == kT5 ? x - 1 : x;
                int g1 = (L(xl, y) + L(x + 1, y)) >> 1;
                int g2 = (L(xl, y + 4) + L(x + 1, y + 4)) >> 1;
                if (invertLum) {
                    g1 = 255 - g1;
                    g2 = 255 - g2;
                }
                // The brighter of two heights decides, so a bright cell is still caught when one
                // of the two samples misses it.
                const int value = g1 > g2 ? g1 : g2;
                if (value > Q) {
                    R.cells[i] = 1;
                    ++bright;
                    ++run;
                    if (R.at(i - 1) != 1) ++transitions;
                } else {
                    // Two dark neighbours that differ by more than 20 may hide a weak bright cell.
                    // Both become undecided: the earlier one is reset, and this one keeps the 0 it
                    // was cleared to.
                    if (R.at(i - 1) == -1 && std::abs(value - prev) > 20) {
                        R.cells[i - 1] = 0;
                        ++transitions;
                    } else {
                        R.cells[i] = -1;
                    }
                    if (run >= 5) longRuns += run;
                    run = 0;
                }
                prev = value;
            }
            if (run >= 5) longRuns += run;
            // Runs of five or more bright cells count for at most 8 cells a row, so a wide bright
            // patch does not by itself break the count limit. A single run of 12 adds 12 to
            // `bright` and has 4 taken off again.
            if (longRuns > 8) bright -= longRuns - 8;
        }
        return !(bright < 6 || bright > T.countMax || transitions > T.transMax);
    }

    /* slide the templates over the cells, in reading order and mirrored;
     * false when no place matches well enough */
    bool MatchTemplates() {
        const int Lt = T.length;
        int kBest = 0;
        const int passes = invertLum ? 1 : 2;
        // The pattern may start up to eight cells left of the image or run past its right side;
        // CellRow::at gives 0 for what lies outside.
        for (int j = -8; j <= v - 1; ++j)
            for (int mir = 0; mir < passes; ++mir) {
                // Mirrored, entry 0 falls on cell j + Lt and the last entry on j + 1, so a
                // mirrored match covers the cells one to the right of an unmirrored one with the
                // same j.
                auto idx = [&](int entry) { return mir ? j + Lt - entry : j + entry; };
                int C = 0;
                // Agreement adds 1, disagreement takes 1 off, and an undecided cell or an `either`
                // entry adds nothing. Starting at e leaves out the first cell when the type lacks
                // it.
                for (int t = e; t < Lt; ++t) C += T.tplA[t] * A.at(idx(t)) + T.tplB[t] * B.at(idx(t));
                int S = 0;
                for (int q = 0; q < T.keyCount; ++q) {
                    const KeyCell& kc = T.keys[q];
                    if (kc.entry < e) continue;
                    const CellRow& R = kc.row ? B : A;
                    const int tv = (kc.row ? T.tplB : T.tplA)[kc.entry];
                    const int i = idx(kc.entry);
                    const int cell = R.at(i);
                    // A pattern half a cell out of step lights the neighbour instead, so that
                    // earns most of the weight. A key of weight 2 gives 2 when bright, 1 when dark
                    // beside a bright cell, 2 when undecided beside one, 1 when undecided alone
                    // and -2 when dark alone.
                    if (cell == 1)
                        S += kc.weight * tv;
                    else if (R.at(i - 1) == 1 || R.at(i + 1) == 1)
                        S += kc.weight * tv - (cell == -1 && kc.weight == 2 ? 1 : 0);
                    else
                        S += cell * kc.weight * tv + (cell == 0 && kc.weight == 2 ? 1 : 0);
                }
                // A strong key score may win over a slightly better overall match. For kT12, with
                // a best of C = 110 and S = 8 (sum 134), a place with C = 105 and S = 11 passes
                // the second test and wins with 138. cBest can therefore go down.
                const bool accept = (S >= T.s1 && C > cBest) || (S >= T.s2 && C >= cBest - T.slack);
                if (accept && C + 3 * S > kBest) {
                    cBest = C;
                    kBest = C + 3 * S;
                    jBest = j;
                    mirBest = mir;
                }
            }
        // Without its first cell the pattern loses one entry in each row, so the kT12 limit drops
        // by 2, from 101 to 99.
        const int limit = p.kind == kT12 ? 101 - 2 * e : p.kind == kT5 ? 100 : 34;
        return cBest > limit;
    }

    /* the pattern's end points on its top line */
    void PlaceEndPoints() {
        const double X8 = k.c * 0.125;
        double oL = 0, oR = 0;
        // Type 2's missing first cell moves that end inward by 0.197 inch: the left end in reading
        // order, the right end when mirrored.
        if (e == 1) (mirBest ? oR : oL) = (mirBest ? -0.197 : 0.197) * k.c;
        // The result can lie outside the image: jBest = -8 at 100 dpi without skew gives -93.
        lx = Rnd(res * (oL + X8 * (jBest + 0.5)));
        rx = Rnd(res * (oR + k.c * ((jBest + T.length) * 0.125 + T.endE)));
        ly = J + Rnd(k.tan * (lx - f));
        ry = J + Rnd(k.tan * (rx - f));
    }

    /* align the points to the strip's end edge */
    void AlignToEndEdge() {
        // The end edge is where the template ends: the right point in reading order, the left one
        // when mirrored. The probe row lies half an inch below it, scaled by the height factor.
        const int xe = mirBest ? lx : rx, ye = mirBest ? ly : ry;
        const int yr = ye + Rnd(res * k.c * a * 0.5);
        const int xr0 = xe - Rnd(res * k.s * a * 0.5);
        // The search goes 0.1875 inch either way and compares strips 0.03 inch wide, 19 and 3
        // pixels at 100 dpi.
        const int n = Rnd(res * 0.1875), wd = Rnd(res * 0.03);
        if (!(yr >= 0 && yr < height && n > 0 && wd > 0)) return;
        int bestDiff = 16, shiftX = 0;
        bool found = false;
        for (int d = 0; d < n; ++d)
            for (int sgn = -1; sgn <= 1; sgn += 2) {
                const int x = xr0 + sgn * d;
                if (x - wd < 0 || x + wd >= width) continue;
                int sl = 0, sr = 0;
                for (int t = 1; t <= wd; ++t) {
                    sl += L(x - t, yr);
                    sr += L(x + t, yr);
                }
                int Lm = (sl + wd / 2) / wd, Rm = (sr + wd / 2) / wd;
                if (invertLum) {
                    Lm = 255 - Lm;
                    Rm = 255 - Rm;
                }
                const int diff = std::abs(Lm - Rm);
                // An edge counts only if the threshold lies between its two sides and they differ
                // by at least 16. Among equal differences the one tested last, further from the
                // expected place, wins.
                if (((Lm > Q) != (Rm > Q)) && diff >= bestDiff) {
                    bestDiff = diff;
                    shiftX = x - xr0;
                    found = true;
                }
            }
        if (!found) return;
        // The end point sits 0.04 inch outside the edge. Both points move by the same amount, so
        // the pattern's length is kept, and the rows follow the slope.
        shiftX += mirBest ? -Rnd(res * 0.04) : Rnd(res * 0.04);
        lx += shiftX;
        rx += shiftX;
        const int dy = Rnd(k.tan * shiftX);
        ly += dy;
        ry += dy;
    }

    /* The pattern on the prepared work block; false when it is not there. */
    bool FindPattern() {
        int m = 0;
        // The order matters: the height factor and J place the strip, its brightness sets the
        // threshold, and that decides the cells the templates are matched against.
        if (!FindPatternTop() || !MeasureStrip(&m) || !ChooseThreshold(m) || !ReadCells() || !MatchTemplates())
            return false;
        PlaceEndPoints();
        if (T.refine) AlignToEndEdge();
        mirrored = mirBest;
        // A mask of 0 reports type 1; otherwise the allowed bits are returned as they are, so a
        // mask of 3 gives 3.
        type = p.kind == kT12 ? (p.mask == 0 ? 1 : (p.mask & 3)) : p.kind == kT5 ? 17 : 32;
        return true;
    }

    /* The work block (two rows of cells and the row offsets), the search,
     * the block released. */
    void Recognise() {
        blackBg = bg->nDoGetBackground[side] != 0 && bg->backgroundVal[side] <= 24;
        k = SkewOf(info->dAngleLast[side]);
        width = info->nWidth, height = info->nHeight, res = info->nResolution;
        lum = info->pSmpImageLum;
        ls = info->nSmpStep;
        // Eight cells an inch, measured along the skewed top: 850 columns at 100 dpi give 68.
        v = Rnd(double(width) / res / k.c * 8);
        rowEntries = v + T.margin;
        const long entries = long(width) + 2L * rowEntries;
        const uint32_t bytes = uint32_t(4 * entries);
        block = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, bytes));
        if (!block) {
            CS_LOG(kL1, "Error!! - Memory allocated. AllocatedSize=%u\n", bytes);
            status = -9;
            return;
        }
        // The zeros are needed: they mark each cell as undecided until ReadCells sets it.
        std::memset(block, 0, bytes);
        // Row A, row B and the row offsets lie one after the other in one block. All three
        // pointers go stale when it is freed below, so later steps may use only the plain values.
        A = CellRow{block + 12, rowEntries - 12}, B = CellRow{block + 12 + rowEntries, rowEntries - 12};
        shift = block + 2 * rowEntries;
        const Geometry g = TopGeometry(info, k, shift);
        f = g.f, J = g.J;
        e = (p.kind == kT12 && !(p.mask == 0 || (p.mask & 1))) ? 1 : 0;
        if (!FindPattern()) {
            // A late step can fail after blackSheet has been set, so that is cleared along with
            // the rest.
            type = mirrored = blackSheet = 0;
            lx = ly = rx = ry = 0;
        }
        CS_LOG(kL9, "In: Free memory-pTemplateMemory=%p\n", static_cast<void*>(block));
        FreeMemoryInternal(block);
    }

    /* The outputs asked for, and the sheet's top moved to the pattern's. */
    void Report() {
        // For kT5 the sense is reversed: a match in reading order is the inverted one.
        const int invert = type == 0 ? 0 : (p.kind == kT5 ? !mirrored : mirrored);
        if (status < 0) blackSheet = 0;
        if (p.type) {
            *p.type = type;
            CS_LOG(kL5, "CS Recognition - IsCarrierSheet: %d\n", type);
        }
        if (p.invert) {
            *p.invert = invert;
            CS_LOG(kL5, "CS Recognition - IsCSInvert: %d\n", invert);
        }
        if (p.kind == kT6 && p.black) {
            *p.black = blackSheet;
            CS_LOG(kL5, "CS Recognition - CheckIsBlackSheet: %d\n", blackSheet);
        }
        if (p.lx) {
            *p.lx = lx;
            CS_LOG(kL5, "CS Recognition - CSLeftX: %d\n", lx);
        }
        if (p.ly) {
            *p.ly = ly;
            CS_LOG(kL5, "CS Recognition - CSLeftY: %d\n", ly);
        }
        if (p.rx) {
            *p.rx = rx;
            CS_LOG(kL5, "CS Recognition - CSRightX: %d\n", rx);
        }
        if (p.ry) {
            *p.ry = ry;
            CS_LOG(kL5, "CS Recognition - CSRightY: %d\n", ry);
        }
        if (status > 0 && p.height) {
            *p.height = a * 0.835;
            CS_LOG(kL5, "CS Recognition - CSPtnHeight: %lf\n", *p.height);
        }
        if (p.type && type != 0) {
            // Carries the pattern's top from column f back to the border's own column, the reverse
            // of what TopGeometry does.
            info->nBorderPos_T_Y = J + Rnd(k.tan * (info->nBorderPos_T_X - f));
            CS_LOG(kL5, "CS Recognition - New PosY of Top: %d\n", J);
        }
        CS_LOG(kL4, "MSGOut: %d\n", status);
    }

    /* A first pass that found no sheet (or no pattern edge where it
     * counts) runs once more as the retry. */
    bool TryAgain() const {
        // Stops the recursion after one repeat. A failed allocation also leaves type 0, so it
        // leads to a retry as well.
        if (p.retry) return false;
        return p.kind == kT6 ? (type == 0 || !edgeFound) : (type == 0 || (p.duplex && p.side && !edgeFound));
    }
};

/* The pass proper; `fn` names the recogniser in the log. */
int Pass(const PassArgs& p, const char* fn) {
    CS_LOG(kL4, "In\n");
    CellPass pass(p, fn);
    // A skipped pass leaves all outputs as they were and returns 1. The retry asks the same
    // questions, so it is skipped too and ends there.
    if (pass.Skipped()) {
        CS_LOG(kL4, "MSGOut: %d\n", 1);
        if (!p.retry) {
            PassArgs again = p;
            again.retry = 1;
            return RunPass(again);
        }
        return 1;
    }
    pass.Recognise();
    pass.Report();
    if (pass.TryAgain()) {
        // The arguments are copied since they come in as const; the retry writes to the same
        // outputs and its status is the one returned.
        PassArgs next = p;
        next.retry = 1;
        return RunPass(next);
    }
    return pass.status;
}

int RunPass(const PassArgs& p) {
    switch (p.kind) {
        case kT12: return Pass(p, "cdcsCSRecognition_T1T2");
        case kT5: return Pass(p, "cdcsCSRecognition_T5");
        default: return Pass(p, "cdcsCSRecognition_T6");
    }
}

}  // namespace

int cdcsCSRecognition_T1T2(int nIsRetry, int nIsRearSide, int nIsDuplex, int CarrierSheetType, int* IsCarrierSheet,
                           int* IsCSInvert, int* CSLeftX, int* CSLeftY, int* CSRightX, int* CSRightY,
                           double* CSPtnHeight) {
    // The two zeros stand for the document size, which only kT6 reads, and the null for the
    // black-sheet output.
    return RunPass({kT12, nIsRetry, nIsRearSide, nIsDuplex, CarrierSheetType, 0, 0, IsCarrierSheet, IsCSInvert,
                    nullptr, CSLeftX, CSLeftY, CSRightX, CSRightY, CSPtnHeight});
}

int cdcsCSRecognition_T5(int nIsRetry, int nIsRearSide, int nIsDuplex, int CarrierSheetType, int* IsCarrierSheet,
                         int* IsCSInvert, int* CSLeftX, int* CSLeftY, int* CSRightX, int* CSRightY,
                         double* CSPtnHeight) {
    return RunPass({kT5, nIsRetry, nIsRearSide, nIsDuplex, CarrierSheetType, 0, 0, IsCarrierSheet, IsCSInvert,
                    nullptr, CSLeftX, CSLeftY, CSRightX, CSRightY, CSPtnHeight});
}

int cdcsCSRecognition_T6(int nIsRetry, int nIsRearSide, int nIsDuplex, int CarrierSheetType, double dDocWidthInch,
                         double dDocHeightInch, int* IsCarrierSheet, int* IsCSInvert, int* CheckIsBlackSheet,
                         int* CSLeftX, int* CSLeftY, int* CSRightX, int* CSRightY, double* CSPtnHeight) {
    return RunPass({kT6, nIsRetry, nIsRearSide, nIsDuplex, CarrierSheetType, dDocWidthInch, dDocHeightInch,
                    IsCarrierSheet, IsCSInvert, CheckIsBlackSheet, CSLeftX, CSLeftY, CSRightX, CSRightY,
                    CSPtnHeight});
}

int cdcsCSRecognition_T3T4(int nIsRearSide, int nIsDuplex, int CarrierSheetType, int* IsCarrierSheet,
                           int* IsCSInvert, int* CSLeftX, int* CSLeftY, int* CSRightX, int* CSRightY,
                           double* CSPtnHeight) {
    const char* const fn = "cdcsCSRecognition_T3T4";
    CS_LOG(kL4, "In\n");
    CDC_INFO* info = cdcGetCDCInfo();
    const int side = nIsRearSide ? 1 : 0;
    const Skew k = SkewOf(info->dAngleLast[side]);
    double barLength = 0;
    bool skip = info->nCropFailed[side] != 0;
    if (!skip) {
        // Bits 4 and 1 together choose the longer bar, even when bit 8 is set as well. Lengths are
        // in inches.
        if ((CarrierSheetType & 5) == 5) {
            barLength = 8.593;
        } else if (CarrierSheetType & 8) {
            barLength = 8.396;
        } else {
            CS_LOG(kL5, "Skip the recognition of Type 3 & 4 of Carrier sheet.\n");
            skip = true;
        }
    }
    if (!skip && IsCarrierSheet && nIsDuplex && nIsRearSide && *IsCarrierSheet == 0) skip = true;
    if (skip) {
        CS_LOG(kL4, "MSGOut: %d\n", 1);
        return 1;
    }

    const int width = info->nWidth, height = info->nHeight, res = info->nResolution;
    int status = 1, type = 0, lx = 0, ly = 0, rx = 0, ry = 0;
    Geometry g{0, 0};
    int* proj = nullptr;
    // A width of 0 or less ends in the same -9 as a failed allocation.
    int* shift = width > 0 ? static_cast<int*>(cdcAllocateMemoryInternal(nullptr, uint32_t(4 * width))) : nullptr;
    if (!shift) {
        CS_LOG(kL1, "Error!! - Memory allocated. AllocatedSize=%u\n", uint32_t(4 * width));
        status = -9;
    } else {
        g = TopGeometry(info, k, shift);
        int& J = g.J;
        const int f = g.f;
        CS_LOG(kL6, "Get the sample bar positions of Carrier sheet patterns.\n");
        // The bar's lower edge is expected 0.475 inch below the top, and the band allows 0.04 inch
        // either way. At 100 dpi rows J + 44 to J + 51 are tried; an edge at J + 50 moves J down
        // to J + 2. Without an edge the border's top is kept.
        const int row = FindPatternEdge(info, shift, J + Rnd(res * 0.435 / k.c), J + Rnd(res * 0.515 / k.c),
                                        Rnd(res * 2.0));
        if (row >= 0) J = row - Rnd(res * 0.475 / k.c);
        // Runs once; each `break` leaves type 0 and goes on to the shared release and reporting
        // below.
        do {
            if (width <= Rnd(res * k.c * 6)) break;
            const uint32_t bytes = uint32_t(4 * (width + 16));
            proj = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, bytes));
            if (!proj) {
                CS_LOG(kL1, "Error!! - Memory allocated. AllocatedSize=%u\n", bytes);
                status = -9;
                break;
            }
            std::memset(proj, 0, bytes);
            // Eight spare entries lie on either side of the image columns.
            int* col = proj + 8;
            const int n = Rnd(res * barLength * k.c);
            CS_LOG(kL6, "Get sample projection.\n");
            const int y0 = J + Rnd(res * k.c * 0.06), y1 = J + Rnd(res * k.c * 0.415);
            int X = y1 - y0;
            // The limits for a bar: 85 % of its rows must be dark over 90 % of its length. At 100
            // dpi without skew that is 31 of 36 rows, each with more than 773 dark pixels for a
            // bar of 859.
            const int Y = Rnd(X * 0.85), Tn = Rnd(n * 0.9);
            const uint8_t* lum = info->pSmpImageLum;
            for (int r = y0; r < y1; ++r) {
                const int q = Rnd(k.tan * (r - J));
                int count = 0;
                const int jFrom = -q > 0 ? -q : 0, jTo = width - q < width ? width - q : width;
                for (int j = jFrom; j < jTo; ++j) {
                    const int y = r + shift[j];
                    if (y >= 0 && y < height && lum[ptrdiff_t(y) * info->nSmpStep + j] <= 30) {
                        ++col[j];
                        ++count;
                    }
                }
                // X starts as the number of rows and loses one for each row that is not dark
                // enough, so it ends as the number of good rows.
                if (!(count > Tn)) --X;
            }
            if (X < Y) break;
            CS_LOG(kL6, "Compare.\n");
            // From here a column is a vote: 1 if dark in at least Y rows, otherwise -1.
            for (int j = 0; j < width; ++j) col[j] = col[j] < Y ? -1 : 1;
            auto sum = [&](int from, int to) {  /* columns outside the image add nothing */
                int s = 0;
                for (int j = from < 0 ? 0 : from; j < to && j < width; ++j) s += col[j];
                return s;
            };
            const int m = Rnd(n * 0.95);
            int best = 0, bestStart = 0;
            for (int i = -8; i < width + 8 - m; ++i) {
                // Light columns just outside the bar raise the score, so the window settles on the
                // bar's ends rather than inside a longer dark area. A bar of 859 with eight light
                // columns on both sides scores 875.
                const int score = sum(i, i + n) - sum(i - 8, i) - sum(i + n, i + n + 8);
                if (score > best) {
                    best = score;
                    bestStart = i;
                }
            }
            // The score must exceed 95 % of the bar's length, 816 for 859. Each light column
            // inside costs 2, so a bar with clean sides may have up to 29 of them.
            if (best <= m) break;
            lx = bestStart;
            rx = bestStart + n;
            ly = J + Rnd(k.tan * (lx - f));
            ry = J + Rnd(k.tan * (rx - f));
            // Reports the allowed bits among 8, 4 and 1, not which of them was seen; the bar
            // length was chosen from the same mask.
            type = CarrierSheetType & 13;
        } while (false);
    }
    if (shift) {
        CS_LOG(kL9, "In: Free memory-pnPosShiftT=%p\n", static_cast<void*>(shift));
        FreeMemoryInternal(shift);
    }
    if (proj) {
        CS_LOG(kL9, "In: Free memory-pTemplateMemory=%p\n", static_cast<void*>(proj));
        FreeMemoryInternal(proj);
    }
    // A failure after the top was found must not leave half a result.
    if (status < 0) type = lx = ly = rx = ry = 0;
    if (IsCarrierSheet) {
        *IsCarrierSheet = type;
        CS_LOG(kL5, "CS Recognition - IsCarrierSheet: %d\n", type);
    }
    if (IsCSInvert) {
        *IsCSInvert = 0;
        CS_LOG(kL5, "CS Recognition - IsCSInvert: 0\n");
    }
    if (CSLeftX) {
        *CSLeftX = lx;
        CS_LOG(kL5, "CS Recognition - CSLeftX: %d\n", lx);
    }
    if (CSLeftY) {
        *CSLeftY = ly;
        CS_LOG(kL5, "CS Recognition - CSLeftY: %d\n", ly);
    }
    if (CSRightX) {
        *CSRightX = rx;
        CS_LOG(kL5, "CS Recognition - CSRightX: %d\n", rx);
    }
    if (CSRightY) {
        *CSRightY = ry;
        CS_LOG(kL5, "CS Recognition - CSRightY: %d\n", ry);
    }
    // The height here is the nominal one, written even when no sheet was found; the bar is not
    // measured for stretch.
    if (status == 1 && CSPtnHeight) {
        *CSPtnHeight = 0.475;
        CS_LOG(kL5, "CS Recognition - CSPtnHeight: %lf\n", *CSPtnHeight);
    }
    // The shared border moves only when the caller asked for the type and a sheet was found.
    if (IsCarrierSheet && type != 0) {
        info->nBorderPos_T_Y = g.J + Rnd(k.tan * (info->nBorderPos_T_X - g.f));
        CS_LOG(kL5, "CS Recognition - New PosY of Top: %d\n", g.J);
    }
    CS_LOG(kL4, "MSGOut: %d\n", status);
    return status;
}

}  // namespace imva
