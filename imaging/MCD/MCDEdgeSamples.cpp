/* Sixth stage of the edge partition: a single ID card is given its exact
 * card size; any other document on a dark background gets a source
 * rectangle on the full-resolution image, and rows and columns of it,
 * scanned from the outside in, give the points where they first meet the
 * document. */
#include <cmath>
#include <cstdlib>

#include "MCDEdgePartition.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDDetectEdgePartition.c";

int Mm(int dpi, double mm) { return int(dpi * mm / 25.4); }

/* The visited positions of one axis: ten lines at about half a gap, sixty
 * at about one and a half, then half a gap once past the diff line. */
template <typename Visit>
void Lines(int start, int end, int gap, int diff, Visit visit) {
    const int h = gap / 2 > 1 ? gap / 2 : 1;
    int cursor = start;
    for (int c = 0; cursor <= end; ++c) {
        int line;
        if (h != 1 && c >= 1 && c <= 10)
            line = cursor - h;
        else if (h != 1 && c >= 11 && c <= 70 && cursor + h < end)
            line = cursor + h;
        else
            line = (h != 1 && cursor > std::abs(end - diff)) ? cursor - h : cursor;
        visit(line);
        cursor = line + gap;
    }
}

}  // namespace

bool MCDEdgeIdCard(MCDEdgeState& s) {
    const MCDEdgeInputs& in = s.in;
    if (!(in.is_id_card == 1 && in.id_card_flag == 1 && in.whole_mask == 1)) return false;
    const int n = s.serial;
    int& sx = s.c.str_x[n];
    int& sy = s.c.str_y[n];
    int& ex = s.c.end_x[n];
    int& ey = s.c.end_y[n];
    const int W = std::abs(ex - sx), H = std::abs(ey - sy);
    const int rx = in.resolution_x, ry = in.resolution_y;
    int gx, gy;
    if (W > H && W >= Mm(rx, 77.2) && W <= Mm(rx, 82) && H >= Mm(ry, 44.8) && H <= Mm(ry, 50.5)) {
        gx = Mm(rx, 86) - W, gy = Mm(ry, 54) - H;
    } else if (H > W && H >= Mm(ry, 77.2) && H <= Mm(ry, 82) && W >= Mm(rx, 44.8) && W <= Mm(rx, 50.5)) {
        gx = Mm(rx, 54) - W, gy = Mm(ry, 86) - H;
    } else {
        return false;
    }
    const int ox = sx, oy = sy, oex = ex, oey = ey;
    sx -= gx >> 1, ex += gx >> 1, sy -= gy >> 1, ey += gy >> 1;
    const double T = s.c.theta[n];
    MCDLOG(3, "\n  [%s:%d]  \n  theta_final[serial_num]=%f\n  -angle=%f\n  ", kSrc, __LINE__, T, T);
    MCDLOG(3, "\n  [%s:%d]  \n  str_x[serial_num]=%d\n  OriStrX=%d\n  ", kSrc, __LINE__, ox, sx);
    MCDLOG(3, "\n  [%s:%d]  \n  str_y[serial_num]=%d\n  OriStrY=%d\n  ", kSrc, __LINE__, oy, sy);
    MCDLOG(3, "\n  [%s:%d]  \n  end_x[serial_num]=%d\n  OriEndX=%d\n  ", kSrc, __LINE__, oex, ex);
    MCDLOG(3, "\n  [%s:%d]  \n  end_y[serial_num]=%d\n  OriEndY=%d\n  ", kSrc, __LINE__, oey, ey);
    const int X[4] = {sx, sx, ex, ex}, Y[4] = {sy, ey, sy, ey};
    double* px = s.c.point_x + 4 * n;
    double* py = s.c.point_y + 4 * n;
    for (int k = 0; k < 4; ++k) {
        px[k] = int(X[k] * std::cos(T) - Y[k] * std::sin(T));
        py[k] = int(Y[k] * std::cos(T) + X[k] * std::sin(T));
    }
    s.c.min_x[n] = int(std::fmin(std::fmin(px[0], px[1]), std::fmin(px[2], px[3])));
    s.c.max_x[n] = int(std::fmax(std::fmax(px[0], px[1]), std::fmax(px[2], px[3])));
    s.c.min_y[n] = int(std::fmin(std::fmin(py[0], py[1]), std::fmin(py[2], py[3])));
    s.c.max_y[n] = int(std::fmax(std::fmax(py[0], py[1]), std::fmax(py[2], py[3])));
    return true;
}

void MCDEdgeSamples(MCDEdgeState& s) {
    const MCDEdgeInputs& in = s.in;
    const int W = in.raw_width, H = in.raw_height, n = s.serial;
    const bool fine = in.resolution_x > 100;
    const int st = s.work_step;
    const double left_raw = in.ratio_x * in.margin_left, top_raw = in.ratio_y * in.margin_top;
    const uint8_t* raw = in.raw_image;
    const auto gray = [&](int x, int y) { return int(raw[size_t(y) * size_t(W) + size_t(x)]); };

    /* Base rectangle: the label box widened by the step, at the full resolution. */
    int x0 = int(in.ratio_x * (s.min_x - st) - left_raw), y0 = int(in.ratio_y * (s.min_y - st) - top_raw);
    int x1 = int(s.right_raw + in.ratio_x * (s.max_x + st)), y1 = int(s.bottom_raw + in.ratio_y * (s.max_y + st));
    const int startLimit = fine ? 3 : 2;
    const bool atLeft = x0 < startLimit || s.min_x < 2, atTop = y0 < startLimit || s.min_y < 2;
    const bool atRight = x1 >= W - 2 || s.max_x > in.label_width - 3;
    const bool atBottom = y1 >= H - 2 || s.max_y > in.label_height - 3;
    if (atRight) x1 = fine ? W - 2 : W - 1;
    if (atBottom) y1 = fine ? H - 2 : H - 1;
    if (atLeft) x0 = fine ? 2 : 0;
    if (atTop) y0 = fine ? 2 : 0;

    /* Border extension: a side at the image border moves to the margin line
     * when the border there is bright and the document does not span the image. */
    const int rangeX = std::abs(s.c.end_x[n] - s.c.str_x[n]), rangeY = std::abs(s.c.end_y[n] - s.c.str_y[n]);
    const bool spansX = std::abs(W - rangeX) <= W / 4, spansY = std::abs(H - rangeY) <= H / 4;
    const auto meanRows = [&](int r0) {
        long sum = 0;
        for (int x = 0; x < W; ++x) sum += gray(x, r0) + gray(x, r0 + 1) + gray(x, r0 + 2);
        return sum / (3.0 * W);
    };
    const auto meanColumns = [&](int c0) {
        long sum = 0;
        for (int y = 0; y < H; ++y) sum += gray(c0, y) + gray(c0 + 1, y) + gray(c0 + 2, y);
        return sum / (3.0 * H);
    };
    /* On a light lid the fine variant walks in from the fourth line to the
     * first dark one (a side stopped there keeps its place in the inset). */
    const bool light = s.light, walk = light && fine;
    bool stopped[4] = {};  /* left, top, right, bottom */
    const auto inward = [&](bool columns, int from, int to, int step, int& side, bool& stop) {
        for (int v = from; step > 0 ? v <= to : v >= to; v += step) {
            long sum = 0;
            const int n = columns ? H : W;
            for (int i = 0; i < n; ++i) sum += columns ? gray(v, i) : gray(i, v);
            if (sum < 128.0 * n) {
                side = v, stop = true;
                return;
            }
        }
        side = to;
    };
    if (W >= 3 && H >= 3) {
        const int mL = int(left_raw), mR = int(W - 1 - s.right_raw), mT = int(top_raw), mB = int(H - 1 - s.bottom_raw);
        if (atLeft && !spansY && meanColumns(0) > 128) {
            if (walk) inward(true, 3, mL, 1, x0, stopped[0]);
            else x0 = mL;
        }
        if (atRight && !spansY && meanColumns(W - 3) > 128) {
            if (walk) inward(true, W - 4, mR, -1, x1, stopped[2]);
            else x1 = mR;
        }
        if (atTop && !spansX && meanRows(0) > 128) {
            if (walk) inward(false, 3, mT, 1, y0, stopped[1]);
            else y0 = mT;
        }
        if (atBottom && !spansX && meanRows(H - 3) > 128) {
            if (walk) inward(false, H - 4, mB, -1, y1, stopped[3]);
            else y1 = mB;
        }
    }
    /* Clipped to the image: every scan below reads inside it. */
    x0 = x0 < 0 ? 0 : x0, y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > W - 1 ? W - 1 : x1, y1 = y1 > H - 1 ? H - 1 : y1;

    const int inset = fine ? 4 : 0;
    s.SrcStrX = x0 + (stopped[0] ? 0 : inset), s.SrcEndX = x1 - (stopped[2] ? 0 : inset);
    s.SrcStrY = y0 + (stopped[1] ? 0 : inset), s.SrcEndY = y1 - (stopped[3] ? 0 : inset);
    const int GapX = (s.SrcEndX - s.SrcStrX + 1) / 100 + 1, GapY = (s.SrcEndY - s.SrcStrY + 1) / 100 + 1;
    const int diffX = std::abs(s.SrcEndX - 15 * GapX), diffY = std::abs(s.SrcEndY - 15 * GapY);
    if (fine) {
        MCDLOG(3, "\n  [%s:%d]  \n  SrcStrX=%d\n  SrcStrY=%d\n SrcEndX=%d\n SrcEndY=%d\n", kSrc, __LINE__, s.SrcStrX,
               s.SrcStrY, s.SrcEndX, s.SrcEndY);
        MCDLOG(3, "\n  [%s:%d]  \n  GapX=%d\n  GapY=%d\n SrcEndX_diff=%d\n SrcEndY_diff=%d\n", kSrc, __LINE__, GapX,
               GapY, diffX, diffY);
    }
    MCDProgress("DetectEdge in (L15472)");

    const int D = s.diff_gradient;
    /* A document pixel: brighter than the limit on a dark lid; outside the
     * lid's band of levels on a light one. */
    const int lo = std::min(s.diff_gradient, s.diff_gradient_upper), hi = std::max(s.diff_gradient, s.diff_gradient_upper);
    const auto doc = [&](int v) { return light ? v >= 0 && (v < lo || v > hi) : v > D; };
    s.samples = 0;
    const auto add = [&](int x, int y) {
        if (s.samples < MCDEdgeState::kMaxSamples) s.sample_x[s.samples] = x, s.sample_y[s.samples] = y, ++s.samples;
    };
    /* One scan of a line of the image from a to b (inclusive); at(i) is the
     * gray at position i, beside(i) the gray of the neighbouring line (-1
     * where there is none); outer is the line's outermost image pixel. */
    const auto scan = [&](int a, int b, auto at, auto beside, int margin, int outerPos, auto place) {
        const int dir = a <= b ? 1 : -1;
        for (int x = a; dir > 0 ? x <= b : x >= b; x += dir) {
            if (!fine) {
                if (doc(at(x))) return place(x);
                continue;
            }
            const int left = dir > 0 ? b - x : x - b;  /* pixels after x on the line */
            if (left < 1) break;
            /* The step test reads a gradient, which a light lid's band has none of. */
            const bool step = !light && at(x + dir) - at(x) > D;
            bool hit;
            if (left >= 4) {
                hit = doc(at(x + dir)) && doc(at(x + 2 * dir)) && doc(at(x + 3 * dir)) && doc(at(x + 4 * dir)) &&
                      ((doc(beside(x + dir)) && doc(beside(x + 2 * dir))) || step);
            } else {
                hit = (left >= 2 && doc(at(x + dir)) && doc(at(x + 2 * dir))) || step;
            }
            if (!hit) continue;
            const int p = x + dir;
            const bool inMargin = dir > 0 ? p < margin : p > margin;
            if (inMargin && doc(at(outerPos))) return place(outerPos);
            return place(p);
        }
    };
    /* The fine scans start 4 pixels outside the inset sides; a side that a
     * walk stopped has no inset, so the start is held inside the image. */
    const int bx0 = std::max(fine ? s.SrcStrX - 4 : s.SrcStrX, 0), bx1 = std::min(fine ? s.SrcEndX + 4 : s.SrcEndX, W - 1);
    const int by0 = std::max(fine ? s.SrcStrY - 4 : s.SrcStrY, 0), by1 = std::min(fine ? s.SrcEndY + 4 : s.SrcEndY, H - 1);
    const int marginL = int(left_raw), marginR = int(W - 1 - s.right_raw);
    const int marginT = int(top_raw), marginB = int(H - 1 - s.bottom_raw);
    Lines(s.SrcStrY, s.SrcEndY, GapY, diffY, [&](int y) {
        if (y < 0 || y >= H) return;
        const auto at = [&](int x) { return gray(x, y); };
        const auto below = [&](int x) { return y + 1 < H ? gray(x, y + 1) : -1; };
        const auto above = [&](int x) { return y > 0 ? gray(x, y - 1) : -1; };
        scan(bx0, bx1, at, below, marginL, 0, [&](int x) { add(x, y); });
        scan(bx1, bx0, at, above, marginR, W - 1, [&](int x) { add(x, y); });
    });
    Lines(s.SrcStrX, s.SrcEndX, GapX, diffX, [&](int x) {
        if (x < 0 || x >= W) return;
        const auto at = [&](int y) { return gray(x, y); };
        const auto right = [&](int y) { return x + 1 < W ? gray(x + 1, y) : -1; };
        const auto left = [&](int y) { return x > 0 ? gray(x - 1, y) : -1; };
        scan(by0, by1, at, right, marginT, 0, [&](int y) { add(x, y); });
        scan(by1, by0, at, left, marginB, H - 1, [&](int y) { add(x, y); });
    });
}

}  // namespace imva
