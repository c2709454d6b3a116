/* Third stage of the edge partition: the eight contact points, found on the
 * small label image, are carried over to the full-resolution gray image and
 * moved, within about a millimetre, to where the document's edge begins
 * there. */
#include "MCDEdgePartition.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDDetectEdgePartition.c";

/* How the window of one point is scanned: scan lines along one axis, each
 * walked along the other; the inner neighbour lies one step toward the
 * document's inside. */
struct Scan {
    bool rows;         /* scan lines are rows */
    int lineStep;      /* direction from line to line */
    int alongStep;     /* direction along a line */
    int innerX, innerY;
};

/* pt[0], pt2[0], pt[1], pt2[1], pt[2], pt2[2], pt[3], pt2[3]. */
constexpr Scan kScans[8] = {
    {true, 1, 1, 0, 1},  {true, 1, -1, 0, 1},  {false, -1, 1, -1, 0}, {false, -1, -1, -1, 0},
    {true, -1, -1, 0, -1}, {true, -1, 1, 0, -1}, {false, 1, -1, 1, 0},  {false, 1, 1, 1, 0},
};

struct Range {
    int first, last; /* inclusive, in walking order */
    int step;
};

/* Positions lo .. hi - 1 walked upward, or hi down to lo + 1 walked downward. */
Range Walk(int lo, int hi, int step) { return step > 0 ? Range{lo, hi - 1, 1} : Range{hi, lo + 1, -1}; }

}  // namespace

void MCDEdgeContactsOnRaw(MCDEdgeState& s) {
    const MCDEdgeInputs& in = s.in;
    const uint8_t* raw = in.raw_image;
    const int W = in.raw_width, H = in.raw_height;
    const auto pixel = [&](int x, int y) { return int(raw[size_t(y) * size_t(W) + size_t(x)]); };
    const auto background = [&](int v, int pred) { return v >= s.bg_low && v <= s.bg_high && v - pred <= 36; };

    int* xs[8] = {&s.pt_x[0], &s.pt2_x[0], &s.pt_x[1], &s.pt2_x[1], &s.pt_x[2], &s.pt2_x[2], &s.pt_x[3], &s.pt2_x[3]};
    int* ys[8] = {&s.pt_y[0], &s.pt2_y[0], &s.pt_y[1], &s.pt2_y[1], &s.pt_y[2], &s.pt2_y[2], &s.pt_y[3], &s.pt2_y[3]};
    for (int k = 0; k < 8; ++k) {
        /* Border push: a point on the label image's border moves out by the
         * strip cut away before labelling. */
        int x = *xs[k], y = *ys[k];
        if (x < 3) x -= int(in.margin_left);
        if (y < 3) y -= int(in.margin_top);
        if (x >= in.label_width - 3) x += int(in.margin_right);
        if (y >= in.label_height - 3) y += int(in.margin_bottom);
        int rx = int((x + in.margin_left) * in.ratio_x), ry = int((y + in.margin_top) * in.ratio_y);
        rx = rx < 0 ? 0 : (rx > W - 1 ? W - 1 : rx);
        ry = ry < 0 ? 0 : (ry > H - 1 ? H - 1 : ry);

        const Scan& sc = kScans[k];
        /* Along a line a pixel needs its predecessor, across the lines its inner neighbour. */
        const int alongR = sc.rows ? rx : ry, alongMm = sc.rows ? s.mm_x : s.mm_y, alongN = sc.rows ? W : H;
        const int lineR = sc.rows ? ry : rx, lineMm = sc.rows ? s.mm_y : s.mm_x, lineN = sc.rows ? H : W;
        const Range along = Walk(alongR - alongMm > 1 ? alongR - alongMm : 1,
                                 alongR + alongMm < alongN - 2 ? alongR + alongMm : alongN - 2, sc.alongStep);
        const Range lines = Walk(lineR - lineMm > 0 ? lineR - lineMm : 0,
                                 lineR + lineMm < lineN - 1 ? lineR + lineMm : lineN - 1, sc.lineStep);
        const auto edgeLike = [&](int px, int py) {
            const int bx = sc.rows ? -sc.alongStep : 0, by = sc.rows ? 0 : -sc.alongStep;
            const int ix = px + sc.innerX, iy = py + sc.innerY;
            return !background(pixel(px, py), pixel(px + bx, py + by)) &&
                   !background(pixel(ix, iy), pixel(ix + bx, iy + by));
        };

        int outX = rx, outY = ry;
        bool done = false;
        int previous = 0;
        for (int l = lines.first; !done && (lines.step > 0 ? l <= lines.last : l >= lines.last); l += lines.step) {
            int count = 0;
            bool candidate = false;
            int cx = 0, cy = 0;
            for (int a = along.first; along.step > 0 ? a <= along.last : a >= along.last; a += along.step) {
                const int px = sc.rows ? a : l, py = sc.rows ? l : a;
                const bool edge = edgeLike(px, py);
                if (k != 5) {
                    /* Six edge-like positions in a row along the line. */
                    count = edge ? count + 1 : 0;
                    if (count == 6) {
                        outX = px, outY = py, done = true;
                        break;
                    }
                    continue;
                }
                /* The lower-left end of the bottom contact: the first edge-like
                 * position of the row, once the row holds enough of them or
                 * clearly more than the row before. */
                if (!edge) continue;
                if (!candidate) cx = px, cy = py, candidate = true;
                ++count;
                if (count >= s.pct3_x || (previous > 0 && count > previous + 2)) {
                    outX = cx, outY = cy, done = true;
                    break;
                }
            }
            previous = count;
        }
        *xs[k] = outX;
        *ys[k] = outY;
    }
    MCDLOG(3,
           "  coordinate based on raw_image:  \n  [%s:%d]  \n  ( pt_x[0]  , pt_y[0]  ) : ( %d , %d )\n"
           "  ( pt2_x[0] , pt2_y[0] ) : ( %d , %d )\n  ( pt_x[1]  , pt_y[1]  ) : ( %d , %d )\n"
           "  ( pt2_x[1] , pt2_y[1] ) : ( %d , %d )\n  ( pt_x[2]  , pt_y[2]  ) : ( %d , %d )\n"
           "  ( pt2_x[2] , pt2_y[2] ) : ( %d , %d )\n  ( pt_x[3]  , pt_y[3]  ) : ( %d , %d )\n"
           "  ( pt2_x[3] , pt2_y[3] ) : ( %d , %d )\n",
           kSrc, __LINE__, s.pt_x[0], s.pt_y[0], s.pt2_x[0], s.pt2_y[0], s.pt_x[1], s.pt_y[1], s.pt2_x[1],
           s.pt2_y[1], s.pt_x[2], s.pt_y[2], s.pt2_x[2], s.pt2_y[2], s.pt_x[3], s.pt_y[3], s.pt2_x[3], s.pt2_y[3]);
}

}  // namespace imva
