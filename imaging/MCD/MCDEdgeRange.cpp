/* Fifth stage of the edge partition: the four edges of an exact rectangle
 * at the chosen angle, placed through the contact points; the corners where
 * they meet; the box carried to the full resolution and trimmed on the
 * image; and the crop range in the frame turned by the angle. */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "MCDEdgePartition.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDDetectEdgePartition.c";

struct P {
    double x, y;
};

bool Steep(double slope) { return std::fabs(slope) >= 130; }

/* The offset an edge is placed at: of the candidates that agree with the
 * selector's pick (within the tolerance), the one farthest from the opposite
 * side. The selector alone takes the nearest of agreeing candidates, which
 * places the edge up to the tolerance inside the document and cuts its rim. */
int OutermostAgreeing(const int off[3], int tolerance) {
    const int pick = MCDPickOfThree(off[0], off[1], off[2], tolerance);
    int best = pick;
    for (int i = 0; i < 3; ++i)
        if (std::abs(off[i] - pick) < tolerance) best = std::max(best, off[i]);
    return best;
}

/* Rounding of the range: a start to the nearest, an end beyond its value. */
int RoundStart(double v) {
    const int t = int(v);
    return v - t < 0.5 ? t : t + 1;
}
int RoundEnd(double v, int last) {
    const int t = int(v);
    if (v - t < 0.5) return t == last ? t : t + 1;
    return t + 2;
}

/* Start and end of the range along one axis from the four turned corner
 * values: corners on one side of the document lie within 5 pixels. */
void Span(double v[4], int mm13, double& start, double& end) {
    std::sort(v, v + 4);
    const bool low = v[1] - v[0] <= 5, high = v[3] - v[2] <= 5;
    if (low && high) {
        start = (v[0] + v[1]) / 2, end = (v[2] + v[3]) / 2;
    } else if (low) {
        start = (v[0] + v[1]) / 2, end = v[3];
    } else if (high) {
        start = v[0], end = (v[2] + v[3]) / 2;
    } else {
        start = int(v[1] - v[0]) <= mm13 ? v[1] : v[0];
        end = int(v[3] - v[2]) <= mm13 ? v[2] : v[3];
    }
}

/* Upright path: an edge whose fit lies well inside the box and that runs
 * into the image border across it may hold the shadow of the lid's edge or
 * a strip of background between its contact ends. When three lines between
 * the two contact ends are background, the edge moves onto the inner end. */
void MoveUprightEdges(MCDEdgeState& s) {
    const MCDEdgeInputs& in = s.in;
    const int W = in.raw_width, H = in.raw_height;
    if (!in.raw_image || W < 1 || H < 1 || in.background_in >= 200) return;
    const double left_raw = in.ratio_x * in.margin_left, top_raw = in.ratio_y * in.margin_top;
    const int tol = int(in.resolution_x * 0.8 / 25.4);
    const double near = in.resolution_x * 3 / 25.4;
    const auto gray = [&](int x, int y) { return int(in.raw_image[size_t(y) * size_t(W) + size_t(x)]); };
    /* Mean gray along the line at `at` from `from` to `to` (inclusive,
     * clamped); -1 when nothing of it lies on the image. */
    const auto lineMean = [&](bool vertical, int at, int from, int to) {
        const int limit = vertical ? H : W;
        from = std::max(from, 0), to = std::min(to, limit - 1);
        if (at < 0 || at >= (vertical ? W : H) || from > to) return -1.0;
        long sum = 0;
        for (int p = from; p <= to; ++p) sum += vertical ? gray(at, p) : gray(p, at);
        return double(sum) / (to - from + 1);
    };
    struct Edge {
        int k;
        int* a_across; /* the two contact ends' coordinate across the edge */
        int* b_across;
        const int* a_along; /* and along it */
        const int* b_along;
        bool vertical;    /* the edge runs down the page */
        bool innerIsLess; /* the inner side has the smaller coordinate */
        double box;
    };
    const Edge edges[4] = {
        {1, &s.pt2_x[0], &s.pt_x[2], &s.pt2_y[0], &s.pt_y[2], true, true, left_raw + s.max_x * in.ratio_x},
        {3, &s.pt_x[0], &s.pt2_x[2], &s.pt_y[0], &s.pt2_y[2], true, false, left_raw + s.min_x * in.ratio_x},
        {2, &s.pt_y[3], &s.pt2_y[1], &s.pt_x[3], &s.pt2_x[1], false, true, top_raw + s.max_y * in.ratio_y},
        {0, &s.pt2_y[3], &s.pt_y[1], &s.pt2_x[3], &s.pt_x[1], false, false, top_raw + s.min_y * in.ratio_y},
    };
    for (const Edge& e : edges) {
        /* The upright box of the skew decision is already in image pixels. */
        const double fitted = s.uprightBox ? s.intercept[e.k] : s.intercept[e.k] * (e.vertical ? in.ratio_x : in.ratio_y);
        if (std::fabs(e.box - fitted) <= tol) continue;
        const int last = e.vertical ? H - 1 : W - 1;
        if (!(*e.a_along <= near || *e.b_along >= last - near)) continue;
        const int a = *e.a_across, b = *e.b_across;
        const int from = std::min(*e.a_along, *e.b_along) + 40, to = std::max(*e.a_along, *e.b_along) - 40;
        const double mid = lineMean(e.vertical, (a + b) / 2, from, to);
        const double q1 = lineMean(e.vertical, a + (b - a) / 4, from, to);
        const double q3 = lineMean(e.vertical, a + 3 * (b - a) / 4, from, to);
        if (mid < 0 || q1 < 0 || q3 < 0) continue;
        const bool background = in.background_in == 0 ? mid < 30 && q1 < 30 && q3 < 30
                                                      : mid <= in.background_in + 19 && q1 <= in.background_in + 19;
        if (!background) continue;
        const int inner = e.innerIsLess ? std::min(a, b) : std::max(a, b);
        s.intercept[e.k] = inner;
        *e.a_across = *e.b_across = inner;
    }
}

}  // namespace

void MCDRangeOfCorners(const double* cx, const double* cy, double T, int mm13, int lastX, int lastY, int* str_x,
                       int* str_y, int* end_x, int* end_y) {
    double xs[4], ys[4];
    for (int k = 0; k < 4; ++k) {
        xs[k] = cx[k] * std::cos(T) + cy[k] * std::sin(T);
        ys[k] = cy[k] * std::cos(T) - cx[k] * std::sin(T);
    }
    double x0, x1, y0, y1;
    Span(xs, mm13, x0, x1);
    Span(ys, mm13, y0, y1);
    *str_x = RoundStart(x0);
    *end_x = RoundEnd(x1, lastX);
    *str_y = RoundStart(y0);
    *end_y = RoundEnd(y1, lastY);
}

bool MCDEdgeRange(MCDEdgeState& s) {
    const MCDEdgeInputs& in = s.in;
    const int n = s.serial;
    P pt[4], pt2[4];
    for (int k = 0; k < 4; ++k) pt[k] = {double(s.pt_x[k]), double(s.pt_y[k])}, pt2[k] = {double(s.pt2_x[k]), double(s.pt2_y[k])};
    const double angle = s.angle;
    bool cornersUsable = angle != 0;

    if (angle != 0) {
        /* 1. Slopes of an exact rectangle at the angle, oriented by the first trusted edge. */
        const double t = std::tan(angle);
        int ref = 0;
        while (ref < 4 && !s.flag_theta_is_right[ref]) ++ref;
        if (ref == 4) ref = 0;
        const double r = s.slope[ref];
        const bool same = (r > 0 && t > 0) || (r < 0 && t < 0);
        const bool keeps = std::fabs(r) - std::fabs(t) < 0.04;
        const double sv = keeps ? (same ? t : -t) : (same ? -t : t);
        const double perpendicular = sv == 0 ? 1000 : -1 / sv;
        const bool evenRef = ref % 2 == 0;
        /* Which pair takes sv: the reference's pair when it keeps the angle's orientation. */
        const bool evenTakesS = evenRef == keeps;
        for (int k = 0; k < 4; ++k) s.slope[k] = (k % 2 == 0) == evenTakesS ? sv : perpendicular;
        s.c.theta[n] = angle;

        /* 2. Intercepts through the contact points. */
        const auto cOf = [&](const P& p, double slope) { return p.y - slope * p.x; };
        const double a = std::fabs(angle);
        if (a > 0.002 && a < 0.026) {
            struct Set {
                std::vector<P> pts;
                bool smallest;
            };
            const Set sets[4] = {{{pt[3], pt2[3], pt2[0], pt[0]}, true},
                                 {{pt[0], pt2[0], pt2[1], pt[1]}, true},
                                 {{pt[2], pt2[2], pt2[1]}, false},
                                 {{pt[1], pt2[1], pt[3], pt2[3], pt2[2]}, false}};
            for (int k = 0; k < 4; ++k) {
                double best = cOf(sets[k].pts[0], s.slope[k]);
                for (const P& p : sets[k].pts) {
                    const double c = cOf(p, s.slope[k]);
                    best = sets[k].smallest ? std::min(best, c) : std::max(best, c);
                }
                s.intercept[k] = best;
            }
        } else {
            struct Choice {
                P ref;
                P flat[3], steep[3];
            };
            const Choice choices[4] = {{pt[2], {pt[0], pt2[0], pt2[3]}, {pt[0], pt[3], pt2[3]}},
                                       {pt[3], {pt[1], pt2[1], pt2[0]}, {pt[1], pt2[1], pt2[0]}},
                                       {pt[0], {pt[2], pt2[2], pt2[1]}, {pt[2], pt[1], pt2[1]}},
                                       {pt[1], {pt[3], pt2[3], pt2[2]}, {pt[3], pt2[3], pt2[2]}}};
            for (int k = 0; k < 4; ++k) {
                const Choice& ch = choices[k];
                if (!Steep(s.slope[k])) {
                    int off[3];
                    for (int i = 0; i < 3; ++i)
                        off[i] = int(std::fabs(cOf(ch.flat[i], s.slope[k]) - cOf(ch.ref, s.slope[k])));
                    const int pick = OutermostAgreeing(off, s.mm2_y);
                    int i = 0;
                    while (i < 2 && off[i] != pick) ++i;
                    s.intercept[k] = cOf(ch.flat[i], s.slope[k]);
                } else {
                    int off[3];
                    for (int i = 0; i < 3; ++i) off[i] = int(std::fabs(ch.steep[i].x - ch.ref.x));
                    const int pick = OutermostAgreeing(off, s.mm2_y);
                    int i = 0;
                    while (i < 2 && off[i] != pick) ++i;
                    P p = ch.steep[i];
                    for (int j = 0; j < 3; ++j) {
                        const int d = std::abs(off[i] - off[j]);
                        if (j != i && d >= 6 && d <= 9) {
                            p = {(p.x + ch.steep[j].x) / 2, (p.y + ch.steep[j].y) / 2};
                            break;
                        }
                    }
                    s.intercept[k] = p.x * std::cos(angle) + p.y * std::sin(-angle);
                }
            }
        }
    }

    /* 3. */
    MCDLOG(3, "\n  [%s:%d]  \n  angle(%d): %f (%f)\n", kSrc, __LINE__, n, angle, angle * 180 / 3.1415926);
    MCDLOG(3, "\n  [%s:%d]  \n  slope[0]: %f\n  slope[1]: %f\n  slope[2]: %f\n  slope[3]: %f\n", kSrc, __LINE__,
           s.slope[0], s.slope[1], s.slope[2], s.slope[3]);
    MCDLOG(3, "\n  [%s:%d]  \n  intercept[0]: %f\n  intercept[1]: %f\n  intercept[2]: %f\n  intercept[3]: %f\n", kSrc,
           __LINE__, s.intercept[0], s.intercept[1], s.intercept[2], s.intercept[3]);
    MCDLOG(3,
           "\n  [%s:%d]  \n  flag_theta_is_right[0]: %d\n  flag_theta_is_right[1]: %d\n  flag_theta_is_right[2]: %d\n"
           "  flag_theta_is_right[3]: %d\n",
           kSrc, __LINE__, s.flag_theta_is_right[0], s.flag_theta_is_right[1], s.flag_theta_is_right[2],
           s.flag_theta_is_right[3]);

    double* cx = s.c.point_x + 4 * n;
    double* cy = s.c.point_y + 4 * n;
    /* 5. */
    if (angle == 0) MoveUprightEdges(s);
    if (angle != 0) {
        /* 4. Corner k where edges k and k + 1 meet; a steep edge takes the x of a contact point. */
        const int* px = s.pt_x;
        const int* p2x = s.pt2_x;
        /* [corner][which edge is steep: 0 the first, 1 the second][1000, negative, positive] */
        const int steepX[4][2][3] = {
            {{px[0], px[0], p2x[3]}, {px[1], px[1], p2x[0]}},
            {{px[1], px[2], p2x[1]}, {px[1], px[1], p2x[0]}},
            {{px[1], px[2], p2x[1]}, {px[3], px[3], p2x[2]}},
            {{px[3], px[0], p2x[3]}, {px[0], px[3], p2x[2]}},
        };
        for (int k = 0; k < 4; ++k) {
            const int e1 = k, e2 = (k + 1) % 4;
            const double s1 = s.slope[e1], s2 = s.slope[e2], c1 = s.intercept[e1], c2 = s.intercept[e2];
            double x, y;
            if (!Steep(s1) && !Steep(s2)) {
                x = (c2 - c1) / (s1 - s2);
                y = c1 + x * s1;
            } else {
                const int which = Steep(s1) ? 0 : 1;
                const double ss = which == 0 ? s1 : s2;
                const int kind = ss == 1000 ? 0 : (ss < 0 ? 1 : 2);
                x = steepX[k][which][kind];
                y = which == 0 ? c2 + x * s2 : c1 + x * s1;
            }
            cx[k] = x, cy[k] = y;
            if (x < -1000 || x > in.raw_width + 1000 || y < -1000 || y > in.raw_height + 1000) cornersUsable = false;
        }
        MCDLOG(3,
               "\n  [%s:%d]  \n  four intersection point:\n  01_(x,y) : ( %f , %f )\n  12_(x,y) : ( %f , %f )\n"
               "  23_(x,y) : ( %f , %f )\n  30_(x,y) : ( %f , %f )\n",
               kSrc, __LINE__, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3]);
    }

    /* 6.1. The box at the full resolution. */
    const double left_raw = in.ratio_x * in.margin_left, top_raw = in.ratio_y * in.margin_top;
    int& bx0 = s.c.min_x[n];
    int& by0 = s.c.min_y[n];
    int& bx1 = s.c.max_x[n];
    int& by1 = s.c.max_y[n];
    bx1 = int(left_raw + s.max_x * in.ratio_x);
    bx0 = int(left_raw + s.min_x * in.ratio_x);
    by1 = int(top_raw + s.max_y * in.ratio_y);
    by0 = int(top_raw + s.min_y * in.ratio_y);

    /* 6.2. Each side trimmed within a millimetre to where six pixels in a
     * row, each with its inner neighbour, belong to the document. */
    const int W = in.raw_width, H = in.raw_height;
    const auto gray = [&](int x, int y) { return int(in.raw_image[size_t(y) * size_t(W) + size_t(x)]); };
    const auto docPixel = [&](int x, int y, int nx, int ny) {
        const int v = gray(x, y);
        return v < s.bg_low || v > s.bg_high || v - gray(nx, ny) > 36;
    };
    /* side: 0 left, 1 top, 2 right, 3 bottom; inward step along the scan. */
    const auto trim = [&](int side, int pos) {
        const bool vertical = side == 0 || side == 2;
        const int in1 = side < 2 ? 1 : -1;
        const int mm = vertical ? s.mm_x : s.mm_y;
        const int n0 = vertical ? std::max(by0, 0) : std::max(bx0, 0);
        const int n1 = vertical ? std::min(by1, H - 1) : std::min(bx1, W - 1);
        const int limit = vertical ? W : H;
        for (int p = pos - in1 * mm; in1 > 0 ? p <= pos + mm : p >= pos - mm; p += in1) {
            if (p < 0 || p >= limit || p + 3 * in1 < 0 || p + 3 * in1 >= limit) continue;
            int run = 0;
            for (int q = n0; q <= n1; ++q) {
                const int x = vertical ? p : q, y = vertical ? q : p;
                const int dx = vertical ? in1 : 0, dy = vertical ? 0 : in1;
                const bool doc = docPixel(x, y, x + dx, y + dy) && docPixel(x + dx, y + dy, x + 2 * dx, y + 2 * dy);
                run = doc ? run + 1 : 0;
                if (run == 6) return p;
            }
        }
        return pos;
    };
    if (in.raw_image && W > 3 && H > 3) {
        const int l = trim(0, bx0), t = trim(1, by0), r = trim(2, bx1), b = trim(3, by1);
        bx0 = l, by0 = t, bx1 = r, by1 = b;
    }

    /* 6.3. The range in the frame that undoes the skew. */
    if (!cornersUsable) {
        s.c.theta[n] = 0;
        cx[0] = bx1, cy[0] = by0;
        cx[1] = bx1, cy[1] = by1;
        cx[2] = bx0, cy[2] = by1;
        cx[3] = bx0, cy[3] = by0;
    }
    s.c.theta[n] = -s.c.theta[n];
    MCDRangeOfCorners(cx, cy, s.c.theta[n], s.mm13_y, W - 1, H - 1, &s.c.str_x[n], &s.c.str_y[n], &s.c.end_x[n],
                      &s.c.end_y[n]);
    MCDLOG(3,
           "\n  [%s:%d]  \n  after translation range:\n  str_x :  %d \n  end_x :  %d \n  srt_y :  %d \n  end_y :  %d \n",
           kSrc, __LINE__, s.c.str_x[n], s.c.end_x[n], s.c.str_y[n], s.c.end_y[n]);
    for (int k = 0; k < 4; ++k) s.c.slope[4 * n + k] = s.slope[k], s.c.intercept[4 * n + k] = s.intercept[k];

    /* 7. Option 20 on a light background: the box clamped to the image is the answer. */
    const int bg = in.ni ? in.ni->InImage.BackgroundColor : 0;
    if (bg != 0)
        MCDLOG(3, "\n  [%s:%d]  \n  Diff_gradient_upper=%d\n  Diff_gradient=%d \n  ", kSrc, __LINE__,
               in.diff_gradient_upper, in.diff_gradient);
    MCDLOG(3, "\n  [%s:%d]  \n  pNi->InImage.BackgroundColor=%d\n  ", kSrc, __LINE__, bg);
    if (in.option == 20 && bg > 199) {
        const int ox = int(left_raw), oy = int(top_raw);
        const auto clampX = [&](double v) { return v < 5 + ox ? 0.0 : (v > W - 1 - 5 - ox ? double(W - 1) : v); };
        const auto clampY = [&](double v) { return v < 5 + oy ? 0.0 : (v > H - 1 - 5 - oy ? double(H - 1) : v); };
        bx0 = int(clampX(bx0)), bx1 = int(clampX(bx1)), by0 = int(clampY(by0)), by1 = int(clampY(by1));
        for (int k = 0; k < 4; ++k) cx[k] = clampX(cx[k]), cy[k] = clampY(cy[k]);
        s.c.str_x[n] = bx0, s.c.end_x[n] = bx1, s.c.str_y[n] = by0, s.c.end_y[n] = by1;
        s.c.theta[n] = 0;
        return true;
    }

    /* 8. The gray limits of the outline sampling. */
    s.diff_gradient_upper = in.diff_gradient_upper;
    s.diff_gradient = in.diff_gradient;
    s.work_step = 5;
    if (bg == 0) {
        s.diff_gradient_upper = 0;
        if (in.angle_only == 1) {
            s.work_step = 3;
            s.diff_gradient = in.background_level < 61 ? 100 : in.background_level;
        } else {
            s.diff_gradient = in.background_level < 26 ? 40 : std::min(in.background_level, 40);
        }
    }
    return false;
}

}  // namespace imva
