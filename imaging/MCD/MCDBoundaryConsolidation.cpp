/* Second half of boundary following: every candidate is measured by the
 * edge partition; failed measurements are dropped, pieces of one document
 * (split by a dark band, or an ID card cut in two) merged, documents inside
 * others dropped, the caller's crop adjustment applied, documents under
 * 10 mm dropped and the boxes clamped to the page. */
#include <cmath>
#include <cstdlib>

#include "MCDBoundary.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDBoundaryFollowingAlgorithm.c";

/* A length of mm millimetres at res dpi, truncated. */
int Px(double res, double mm) { return int(res * mm / 25.4); }

struct Pt {
    int x, y;
};

Pt Turn(int x, int y, double a) {
    return {int(x * std::cos(a) + y * std::sin(a)), int(y * std::cos(a) - x * std::sin(a))};
}

void LogDocuments(const MCDCandidates& c, int n, const char* what, unsigned long debug) {
    if (debug <= 1) return;
    MCDLOG(2, "\n [%s:%d] \n %s \n (*area_num): %d\n", kSrc, __LINE__, what, n);
    for (int k = 0; k < n; ++k)
        MCDLOG(2,
               "\n [%s:%d] \n *(*str_x+%d): %d\n *(*str_y+%d): %d\n *(*end_x+%d): %d\n *(*end_y+%d): %d\n "
               "*(*min_x+%d): %d\n *(*min_y+%d): %d\n *(*max_x+%d): %d\n *(*max_y+%d): %d\n *(*theta+%d): %f\n",
               kSrc, __LINE__, k, c.str_x[k], k, c.str_y[k], k, c.end_x[k], k, c.end_y[k], k, c.min_x[k], k,
               c.min_y[k], k, c.max_x[k], k, c.max_y[k], k, c.theta[k]);
}

/* The merge test of two pieces along one axis: the pieces share their two
 * edges across (aligned within the tolerance) and lie one after the other
 * along. s and e are the starts and ends along, w the extents across; the
 * millimetre limits are at the resolution along (resAlong) and across. */
struct Axis {
    // The suffixes j and i name the two pieces. The caller swaps x and y to fill this record, so
    // one test serves pieces stacked vertically and pieces side by side.
    int sj, ej, si, ei; /* along */
    int wj, wi;         /* extents across */
    int hj, hi;         /* extents along */
};

// The tests run from loosest to most specific: nearness first, then a card split into strip and
// rest, then a joint outline of card size. The caller has already checked that the edges across
// line up and the angles agree.
bool Joins(const Axis& a, double resAlong, double resAcross, int gapLimit) {
    const int W = a.wj > a.wi ? a.wj : a.wi;
    int span, gap;
    // The piece that starts first decides which ends are measured. With i at 100..400 and j at
    // 430..900 the span is 800 and the gap 30. The gap is an absolute value, so an overlap counts
    // by its depth.
    if (a.si < a.sj) {
        span = abs(a.ej - a.si);
        gap = abs(a.sj - a.ei);
    } else {
        span = abs(a.ei - a.sj);
        gap = abs(a.si - a.ej);
    }
    if (gap < gapLimit || span < gapLimit) return true;
    const auto between = [](int v, int lo, int hi) { return v > lo && v < hi; };
    /* An ID card split by a dark band into a thin strip and the rest. */
    if (between(a.wj, Px(resAcross, 82), Px(resAcross, 88)) && between(a.wi, Px(resAcross, 82), Px(resAcross, 88)) &&
        between(gap, Px(resAlong, 9.5), Px(resAlong, 15.5))) {
        // The middles of the ranges add up to a standard card's short side: a 5 mm strip, a 12.5
        // mm band and a 36.5 mm rest make 54 mm. Either piece may be the strip.
        const bool jStrip = between(a.hj, Px(resAlong, 2), Px(resAlong, 8));
        const bool iStrip = between(a.hi, Px(resAlong, 2), Px(resAlong, 8));
        const bool jRest = between(a.hj, Px(resAlong, 33.5), Px(resAlong, 39.5));
        const bool iRest = between(a.hi, Px(resAlong, 33.5), Px(resAlong, 39.5));
        if ((jStrip && iRest) || (iStrip && jRest)) return true;
    }
    /* The two pieces together have an ID card's size (limits not truncated). */
    const auto inMm = [](int v, double res, double lo, double hi) { return v > res * lo / 25.4 && v < res * hi / 25.4; };
    const int shorter = span < W ? span : W, longer = span > W ? span : W;
    // A zero extent leaves R at 0, which avoids the division and fails the ratio test below.
    const double R = shorter > 0 ? double(longer) / double(shorter) : 0;
    // A card of 85.6 x 54 mm at 300 dpi is about 1011 x 638 pixels, ratio 1.58, and passes with
    // its long side along the axis. The last test takes the card lying the other way, on its sizes
    // alone.
    if (R > 1.3 && R < 1.75 && inMm(span, resAlong, 78, 102) && inMm(W, resAcross, 46, 65)) return true;
    return inMm(span, resAlong, 46, 65) && inMm(W, resAcross, 78, 102);
}

/* Merges piece i into piece j and removes i. */
int Merge(MCDCandidates& c, int j, int i, int n) {
    // Crop ranges are held in a frame turned by the piece's own theta, so both pieces must be
    // brought into one frame before their extremes can be compared.
    const auto turn = [&](int k, double a) {
        const Pt s = Turn(c.str_x[k], c.str_y[k], a), e = Turn(c.end_x[k], c.end_y[k], a);
        const Pt lo = Turn(c.min_x[k], c.min_y[k], a), hi = Turn(c.max_x[k], c.max_y[k], a);
        c.str_x[k] = s.x, c.str_y[k] = s.y, c.end_x[k] = e.x, c.end_y[k] = e.y;
        c.min_x[k] = lo.x, c.min_y[k] = lo.y, c.max_x[k] = hi.x, c.max_y[k] = hi.y;
    };
    // A piece j without an angle is turned into i's frame and adopts i's angle. Otherwise j stays
    // put and i is turned by the difference: with j at 0.020 and i at 0.015, i turns by 0.005.
    if (c.theta[j] == 0) {
        turn(j, c.theta[i]);
        c.theta[j] = c.theta[i];
    } else {
        turn(i, c.theta[j] - c.theta[i]);
    }
    // Despite its name this keeps the smaller of the two values, and raise the larger, so j ends
    // up with the union of both ranges.
    const auto lower = [](int& a, int b) { a = b < a ? b : a; };
    const auto raise = [](int& a, int b) { a = b > a ? b : a; };
    lower(c.str_x[j], c.str_x[i]), lower(c.str_y[j], c.str_y[i]);
    lower(c.min_x[j], c.min_x[i]), lower(c.min_y[j], c.min_y[i]);
    raise(c.end_x[j], c.end_x[i]), raise(c.end_y[j], c.end_y[i]);
    raise(c.max_x[j], c.max_x[i]), raise(c.max_y[j], c.max_y[i]);
    /* Corner 0: the first of i's four corners and then j's with the smallest x + y. */
    int best = -1, bestSum = 0;
    // Each candidate owns four consecutive corner entries, hence the factor 4. The strict
    // comparison lets a corner of i win a tie, since i's corners come first.
    for (int k = 0; k < 8; ++k) {
        const int e = (k < 4 ? 4 * i + k : 4 * j + k - 4);
        const int s = int(c.point_x[e] + c.point_y[e]);
        if (best < 0 || s < bestSum) best = e, bestSum = s;
    }
    const double bx = c.point_x[best], by = c.point_y[best];
    c.point_x[4 * j] = bx;
    c.point_y[4 * j] = by;
    // The caller guarantees j < i, so closing the gap left by i doesn't move j.
    return MCDRemoveCandidate(c, i, n, kMoveRanges | kMoveBoxes | kMoveCorners | kMoveTheta);
}

}  // namespace

int MCDMergePieces(MCDCandidates& c, int n, double resX, double resY, double distMm) {
    // Edges count as aligned within 4 mm plus one pixel, which is 48 pixels at 300 dpi.
    const int a = int(resX * 4 / 25.4) + 1, b = int(resY * 4 / 25.4) + 1;
    double dist = distMm;
    // A distance of 5 mm becomes 3.9 mm, or 46 pixels at 300 dpi. Distances under 1.1 mm are used
    // as given, which keeps the limit from going negative.
    if (dist >= 1.1) dist -= 1.1;
    const int cg = int(resX * dist / 25.4), dg = int(resY * dist / 25.4);
    // A merge enlarges a piece, so a pair refused earlier may fit on the next pass. The loop must
    // end because every merge lowers n.
    for (;;) {
        const int before = n;
        for (int i = 1; i < n; ++i) {
            for (int j = 0; j < i; ++j) {
                const double dt = c.theta[j] - c.theta[i];
                const int wj = abs(c.end_x[j] - c.str_x[j]), wi = abs(c.end_x[i] - c.str_x[i]);
                const int hj = abs(c.end_y[j] - c.str_y[j]), hi = abs(c.end_y[i] - c.str_y[i]);
                bool merge = false;
                // Matching left and right edges mean the pieces are stacked, so the gap is
                // measured in y; matching tops and bottoms lead to the test in x. The angles must
                // differ by less than 0.022 radians, about 1.26 degrees.
                if (abs(c.str_x[j] - c.str_x[i]) <= a && abs(c.end_x[j] - c.end_x[i]) <= a && std::fabs(dt) < 0.022)
                    merge = Joins({c.str_y[j], c.end_y[j], c.str_y[i], c.end_y[i], wj, wi, hj, hi}, resY, resX, dg);
                else if (abs(c.str_y[j] - c.str_y[i]) <= b && abs(c.end_y[j] - c.end_y[i]) <= b && std::fabs(dt) < 0.022)
                    merge = Joins({c.str_x[j], c.end_x[j], c.str_x[i], c.end_x[i], hj, hi, wj, wi}, resX, resY, cg);
                if (merge) {
                    /* The inner loop goes on with j + 1 against the new i. */
                    n = Merge(c, j, i, n);
                    // The removal moved the next piece into slot i, and without this step the
                    // outer increment would skip it. After merging piece 3 into piece 1, i becomes
                    // 2 and the increment returns to 3, the old piece 4.
                    --i;
                }
            }
        }
        if (n == before || n < 2) break;
    }
    return n;
}

int MCDMeasureAndConsolidate(const MCDBoundaryInputs& in, MCDCandidates& c, bool white, const MCDTimer& entry,
                             MCDTimer& step) {
    // This is the working count. c.count is brought up to date only after the containment pass and
    // again after the size check, and in between entries from n on are stale.
    int n = c.count;
    const double resX = in.resolution_x, resY = in.resolution_y;
    const auto timeLine = [&](const char* what) {
        if (!white) MCDLOG(kMcdTiming, "\n[%s:%d] %s=%ld ms\n", kSrc, __LINE__, what, step.Elapsed());
        // The timer restarts even when the white variant logs nothing.
        step = MCDTimer();
    };

    /* 1. Measurement. */
    uint8_t wholeMask = in.single_doc;
    // The value 2 marks a page where one candidate happened to remain although a single document
    // wasn't requested.
    if (in.single_doc == 0 && n == 1) wholeMask = 2;
    MCDEdgeInputs e;
    e.label_image = in.label_image;
    e.label_width = in.label_width;
    e.label_height = in.label_height;
    e.ratio_x = in.ratio_x;
    e.ratio_y = in.ratio_y;
    e.option = in.option;
    e.margin_left = in.margin_left;
    e.margin_top = in.margin_top;
    e.margin_right = in.margin_right;
    e.margin_bottom = in.margin_bottom;
    // With mode300 at 1 the edge partition is told 600 dpi on both axes, while the millimetre
    // limits in this function still use the input resolution.
    e.resolution_x = in.mode300 == 1 ? 600 : in.resolution_x;
    e.resolution_y = in.mode300 == 1 ? 600 : in.resolution_y;
    e.raw_image = in.gray;
    e.raw_width = in.xsize;
    e.raw_height = in.ysize;
    e.background_in = in.background_in;
    e.whole_mask = wholeMask;
    e.id_card_flag = in.id_card_flag;
    e.background_level = in.mark_threshold;
    e.is_id_card = in.is_id_card;
    e.ni = in.ni;
    e.diff_gradient_upper = in.bg_upper;
    e.diff_gradient = in.bg_lower;
    e.angle_only = in.angle_only;
    for (int i = 0; i < n; ++i) {
        MCDDetectEdgePartition(e, c, i);
        double* px = c.point_x + 4 * i;
        double* py = c.point_y + 4 * i;
        // The corner with the smallest truncated x + y moves to slot 0 and swaps places with the
        // one there. For (210.6, 40.2) and (30.7, 55.9) the sums are 250 and 86, so slot 0 becomes
        // (30, 55). Only slot 0 is truncated; the others keep their fractions. Merging picks
        // corner 0 by the same sum.
        int k = 0;
        for (int m = 1; m < 4; ++m)
            if (int(px[m] + py[m]) < int(px[k] + py[k])) k = m;
        if (k == 0) {
            px[0] = double(int(px[0]));
            py[0] = double(int(py[0]));
        } else {
            const double x0 = px[0], y0 = py[0];
            px[0] = double(int(px[k]));
            py[0] = double(int(py[k]));
            px[k] = x0;
            py[k] = y0;
        }
    }
    timeLine("Time(3)");

    /* 2. Failed measurements. */
    for (int i = 0; i < n;) {
        // A range whose end lies before its start marks a failed measurement. Zero extent passes
        // here and falls to the size check later. The index advances only when nothing was
        // removed, because a removal puts the next candidate in the same slot.
        if (c.end_x[i] < c.str_x[i] || c.end_y[i] < c.str_y[i])
            n = MCDRemoveCandidate(c, i, n, kMoveRanges | kMoveBoxes | kMoveCorners | kMoveTheta);
        else
            ++i;
    }

    /* 3. Pieces of one document. */
    if (in.between_two_doc_dist_mm != 0 && n >= 2) n = MCDMergePieces(c, n, resX, resY, in.between_two_doc_dist_mm);
    timeLine("Time(4)");
    LogDocuments(c, n, "Find doc. that may be the same one! :", in.debug);

    /* 4. Containment pass 2: crop rectangles inside others, within one pixel. */
    for (int i = 1; i < n;) {
        bool removed = false;
        for (int j = 0; j < i && !removed; ++j) {
            const unsigned all = kMoveRanges | kMoveBoxes | kMoveCorners | kMoveTheta | kMoveArea;
            // The one-pixel slack also catches near-identical rectangles. When both directions
            // hold, this first test wins and the later entry goes.
            if (c.end_x[i] <= c.end_x[j] + 1 && c.end_y[i] <= c.end_y[j] + 1 && c.str_x[i] >= c.str_x[j] - 1 &&
                c.str_y[i] >= c.str_y[j] - 1) {
                n = MCDRemoveCandidate(c, i, n, all);
                removed = true;
            } else if (c.end_x[i] >= c.end_x[j] - 1 && c.end_y[i] >= c.end_y[j] - 1 && c.str_x[i] <= c.str_x[j] + 1 &&
                       c.str_y[i] <= c.str_y[j] + 1) {
                n = MCDRemoveCandidate(c, j, n, all);
                removed = true;
            }
        }
        if (!removed) ++i;
    }
    c.count = n;
    LogDocuments(c, n, "Find doc cantain to another 2 :", in.debug);

    /* 5. The caller's crop adjustment. */
    const int minW = Px(resX, 10), minH = Px(resY, 10);
    int adjTop = in.adj_top, adjBottom = in.adj_bottom, adjLeft = in.adj_left, adjRight = in.adj_right;
    if (adjTop || adjBottom || adjLeft || adjRight) {
        // In this mode the caller's adjustments are divided by the page ratios, so 30 at a ratio
        // of 2 becomes 15, truncated. The zero checks guard the divisions.
        if (in.mode300 == 1 && in.ratio300_x != 0 && in.ratio300_y != 0) {
            adjLeft = int(adjLeft / in.ratio300_x);
            adjRight = int(adjRight / in.ratio300_x);
            adjTop = int(adjTop / in.ratio300_y);
            adjBottom = int(adjBottom / in.ratio300_y);
        }
        for (int k = 0; k < n; ++k) {
            // Positive adjustments grow the crop outward and negative ones shrink it: a left edge
            // at 100 moves to 90 for 10 and to 110 for -10.
            const int xl = c.str_x[k] - adjLeft, xr = c.end_x[k] + adjRight;
            // An adjustment that would leave 10 mm or less is ignored as a whole. Nothing has been
            // stored yet, so the document keeps its measured range on both axes.
            if (xr - xl <= minW) continue;
            const int yt = c.str_y[k] - adjTop, yb = c.end_y[k] + adjBottom;
            if (yb - yt <= minH) continue;
            // The crop lives in the turned frame, so its limits are the bounding box of the turned
            // page, not 0 to xsize. A 2550 x 3300 page at theta 0.02 allows x from 0 to 2615 and y
            // from -50 to 3299.
            const Pt q[4] = {Turn(0, 0, c.theta[k]), Turn(in.xsize, 0, c.theta[k]), Turn(0, in.ysize, c.theta[k]),
                             Turn(in.xsize, in.ysize, c.theta[k])};
            int X0 = q[0].x, X1 = q[0].x, Y0 = q[0].y, Y1 = q[0].y;
            for (const Pt& p : q) {
                X0 = p.x < X0 ? p.x : X0, X1 = p.x > X1 ? p.x : X1;
                Y0 = p.y < Y0 ? p.y : Y0, Y1 = p.y > Y1 ? p.y : Y1;
            }
            const auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
            c.str_x[k] = clamp(xl, X0, X1), c.end_x[k] = clamp(xr, X0, X1);
            c.str_y[k] = clamp(yt, Y0, Y1), c.end_y[k] = clamp(yb, Y0, Y1);
        }
    }

    /* 6. Documents of 10 mm or less. */
    for (int i = 0; i < n; ++i) {
        // The test repeats on the same slot because a removal brings a new document into it, and i
        // < n stops it after the last one. At 300 dpi the limit is 118 pixels: 118 is dropped and
        // 119 stays.
        while (i < n && (c.end_x[i] - c.str_x[i] <= minW || c.end_y[i] - c.str_y[i] <= minH))
            n = MCDRemoveCandidate(c, i, n, kMoveRanges | kMoveBoxes | kMoveCorners | kMoveTheta);
    }
    c.count = n;

    /* 7. Boxes clamped to the page. */
    for (int k = 0; k < n; ++k) {
        // Unlike the crop range, the box is in page pixels with inclusive maxima, hence the size
        // minus one.
        if (c.min_x[k] < 0) c.min_x[k] = 0;
        if (c.max_x[k] >= in.xsize) c.max_x[k] = in.xsize - 1;
        if (c.min_y[k] < 0) c.min_y[k] = 0;
        if (c.max_y[k] >= in.ysize) c.max_y[k] = in.ysize - 1;
    }

    /* 8. Exit. */
    if (n == 0) {
        // The record arrays are gone after this, so a caller that gets 1 must not read them.
        MCDReleaseCandidates(c);
        c.count = 0;
        MCDLOG(1, "\n [%s:%d] \n %s \n", kSrc, __LINE__, "Didn't find out any doc!:");
        return 1;
    }
    // Both counters are optional, and the peak is compared only when the running total exists.
    if (in.memory) {
        *in.memory -= 4L * n;
        if (in.max_memory && *in.memory > *in.max_memory) *in.max_memory = *in.memory;
    }
    MCDLOG(2, "\n <=Out %s <MCDBFA> \n [%s:%d]  \n", white ? "MCDBoundaryFollowingAlgorithm_ForWhiteBackground"
                                                            : "MCDBoundaryFollowingAlgorithm", kSrc, __LINE__);
    if (!white) MCDLOG(kMcdTiming, "\n[%s:%d] Time(5)=%ld ms\n", kSrc, __LINE__, step.Elapsed());
    MCDLogTime(kSrc, __LINE__, entry);
    MCDProgress("Boundary out");
    return 0;
}

}  // namespace imva
