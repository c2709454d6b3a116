/* Second stage of the edge partition: for each of the document's four
 * edges the run of the outline that carries it is chosen, sampled along
 * parallel lines of the label image, and fitted with one straight line. */
#include "MCDEdgePartition.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDDetectEdgePartition.c";

enum Plan { None, ARows, ACols, B, CRows, CCols, D, ERows, ECols, F, GRows, GCols, H };

/* One way of sampling a run: lines spaced along one axis between two
 * bounds (read when the plan runs, since earlier fits may have moved the
 * contact points), each scanned from one side of the box. */
struct PlanInfo {
    bool rows;         /* lines are rows (else columns) */
    int width;         /* edge width that spaces the lines */
    int flag;          /* flag_pt */
    const char* text;  /* run, first corner first */
};

const PlanInfo& Info(Plan p) {
    static const PlanInfo kInfo[] = {
        {true, 0, 0, "LST : pt_x[0] -> pt2_x[3]"},  {true, 0, 0, "LST : pt_x[0] -> pt2_x[3]"},
        {false, 1, 1, "LST : pt2_x[3] -> pt_x[0]"}, {false, 2, 2, "LST : pt_x[0] -> pt2_x[0]"},
        {true, 4, 3, "LST : pt2_x[0] -> pt_x[1]"},  {false, 3, 3, "LST : pt2_x[0] -> pt_x[1]"},
        {true, 5, 4, "LST : pt_x[1] -> pt2_x[1]"},  {true, 6, 5, "LST : pt2_x[1] -> pt_x[2]"},
        {false, 7, 6, "LST : pt_x[2] -> pt2_x[1]"}, {false, 8, 7, "LST : pt2_x[2] -> pt_x[2]"},
        {true, 10, 8, "LST : pt_x[3] -> pt2_x[2]"}, {false, 9, 8, "LST : pt_x[3] -> pt2_x[2]"},
        {true, 11, 9, "LST : pt2_x[3] -> pt_x[3]"},
    };
    return kInfo[p];
}

struct Corner {
    int* x;
    int* y;
};

struct Run {
    int from, to;     /* line bounds */
    int scan0, scan1; /* each line scanned from scan0 to scan1 */
    Corner first, last;
};

Run RunOf(MCDEdgeState& s, Plan p) {
    Corner pt[4], pt2[4];
    for (int k = 0; k < 4; ++k) pt[k] = {&s.pt_x[k], &s.pt_y[k]}, pt2[k] = {&s.pt2_x[k], &s.pt2_y[k]};
    switch (p) {
        case ARows: return {s.min_y, s.pt2_y[3], s.min_x, s.max_x, pt[0], pt2[3]};
        case ACols: return {s.min_x, s.pt_x[0], s.min_y, s.max_y, pt2[3], pt[0]};
        case B: return {s.pt_x[0], s.pt2_x[0], s.min_y, s.max_y, pt[0], pt2[0]};
        case CRows: return {s.min_y, s.pt_y[1], s.max_x, s.min_x, pt2[0], pt[1]};
        case CCols: return {s.pt2_x[0], s.max_x, s.min_y, s.max_y, pt2[0], pt[1]};
        case D: return {s.pt_y[1], s.pt2_y[1], s.max_x, s.min_x, pt[1], pt2[1]};
        case ERows: return {s.pt2_y[1], s.max_y, s.max_x, s.min_x, pt2[1], pt[2]};
        case ECols: return {s.pt_x[2], s.max_x, s.max_y, s.min_y, pt[2], pt2[1]};
        case F: return {s.pt2_x[2], s.pt_x[2], s.max_y, s.min_y, pt2[2], pt[2]};
        case GRows: return {s.pt_y[3], s.max_y, s.min_x, s.max_x, pt[3], pt2[2]};
        case GCols: return {s.min_x, s.pt2_x[2], s.max_y, s.min_y, pt[3], pt2[2]};
        case H: return {s.pt2_y[3], s.pt_y[3], s.min_x, s.max_x, pt2[3], pt[3]};
        case None: break;
    }
    return {0, 0, 0, 0, pt[0], pt2[3]};
}

/* Samples the plan's run and fits edge k through the samples. */
void FitEdge(MCDEdgeState& s, int k, Plan p, int cap) {
    int vx[35] = {}, vy[35] = {};
    int n = 0;
    const PlanInfo& info = Info(p);
    const Run r = RunOf(s, p);
    if (p != None) {
        const int step = int(0.05 * s.edge_width[info.width]);
        const int dir = r.scan0 <= r.scan1 ? 1 : -1;
        for (int line = r.from + step; step > 0 && line < r.to - step && n < cap; line += step) {
            for (int v = r.scan0; dir > 0 ? v <= r.scan1 : v >= r.scan1; v += dir) {
                const int x = info.rows ? v : line, y = info.rows ? line : v;
                if (s.IsDocument(x, y)) {
                    vx[n] = x, vy[n] = y, ++n;
                    break;
                }
            }
        }
    }
    MCDLOG(3, "\n  [%s:%d]  \n  flag_pt : %d\n", kSrc, __LINE__, info.flag);
    if (ImvaDebugWord() & 3u) {
        /* An edge without samples names the corner run it would have used. */
        const char* text = p != None ? info.text
                           : k == 1  ? "LST : pt2_x[0] -> pt_x[1]"
                           : k == 2  ? "LST : pt2_x[1] -> pt_x[2]"
                                     : "LST : pt_x[0] -> pt2_x[3]";
        MCDLOG(3, "\n  [%s:%d]  \n  %s\n", kSrc, __LINE__, text);
    }
    static const char* const kNames[] = {"", "Ar", "Ac", "B", "Cr", "Cc", "D", "Er", "Ec", "F", "Gr", "Gc", "H"};
    s.plan[k] = kNames[p];
    s.slope[k] = MCDLeastSquare(vx, vy, n, &s.intercept[k], &s.error[k], r.first.x, r.first.y, r.last.x, r.last.y);
}

}  // namespace

void MCDEdgeFits(MCDEdgeState& s) {
    const int* w = s.edge_width;
    const auto usable = [](int v) { return v >= 41; };

    Plan e0 = None;
    if (usable(w[0]))
        e0 = w[0] > w[1] ? ARows : ACols;
    else if (usable(w[1]))
        e0 = ACols;
    else if (usable(w[2]))
        e0 = B;
    else if (usable(w[3]))
        e0 = w[3] > w[4] ? CCols : CRows;
    else if (usable(w[4]))
        e0 = CRows;
    FitEdge(s, 0, e0, e0 == ARows ? 35 : 22);

    Plan e1 = None;
    if (e0 != CRows && e0 != CCols && (usable(w[3]) || usable(w[4])))
        e1 = w[3] < w[4] ? CRows : CCols;
    else if (usable(w[5]))
        e1 = D;
    else if (usable(w[6]))
        e1 = w[7] < w[6] ? ERows : ECols;
    else if (usable(w[7]))
        e1 = ECols;
    FitEdge(s, 1, e1, 22);

    Plan e2 = None;
    if (e1 != ERows && e1 != ECols && (usable(w[6]) || usable(w[7])))
        e2 = w[6] < w[7] ? ECols : ERows;
    else if (usable(w[8]))
        e2 = F;
    else if (usable(w[9]))
        e2 = w[9] <= w[10] ? GRows : GCols;
    else if (usable(w[10]))
        e2 = GRows;
    FitEdge(s, 2, e2, 22);

    Plan e3 = None;
    if (e2 != GRows && e2 != GCols && (usable(w[9]) || usable(w[10])))
        e3 = w[9] < w[10] ? GRows : GCols;
    else if (usable(w[11]))
        e3 = H;
    else if (usable(w[0]))
        e3 = w[0] > w[1] ? ARows : ACols;
    else if (usable(w[1]))
        e3 = ACols;
    FitEdge(s, 3, e3, 22);
}

}  // namespace imva
