/* The checks of the sides the rotation search found (dark lid, nearly
 * upright document): a side moves outward onto a sample that lies on
 * paper, onto the image border where the document runs off it, or back to
 * the measured range where the search reached into background. */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "MCDEdgePartition.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDDetectEdgePartition.c";

class Checks {
public:
    Checks(const MCDEdgeState& s, double refined, const int* outer, MCDOriSides& ori)
        : s_(s),
          in_(s.in),
          W_(s.in.raw_width),
          H_(s.in.raw_height),
          refined_(refined),
          outer_(outer),
          ori_(ori),
          light_(s.light),
          lo_(std::min(s.diff_gradient, s.diff_gradient_upper)),
          hi_(std::max(s.diff_gradient, s.diff_gradient_upper)) {}

    void Run() {
        const bool image = in_.raw_image && W_ > 0 && H_ > 0;
        /* A light lid allows a little more turn and checks on detection-only calls too. */
        const bool single = in_.whole_mask == 1 || in_.whole_mask == 2;
        if (image && single && std::fabs(refined_) < (light_ ? 0.006 : 0.002) && (light_ || in_.angle_only != 1)) {
            MoveOntoSamples();
            BorderBands();
        }
        Log();
        MCDProgress("DetectEdge in (L16220)");
        const bool second = image && std::fabs(refined_) < 0.002 && AtTheBorder();
        if (second || !light_) Log();
        MCDProgress("DetectEdge in (L16641)");
    }

private:
    int Gray(int x, int y) const { return in_.raw_image[size_t(y) * size_t(W_) + size_t(x)]; }
    /* Strictly inside the light lid's band of levels. */
    bool InBand(int v) const { return v > lo_ && v < hi_; }

    /* Mean gray of the columns x0..x1 over the rows y0..y1, clamped to the
     * image; -1 when nothing of it lies on the image. */
    int Mean(int x0, int x1, int y0, int y1) const {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, W_ - 1), y1 = std::min(y1, H_ - 1);
        if (x0 > x1 || y0 > y1) return -1;
        long sum = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) sum += Gray(x, y);
        return int(sum / (long(x1 - x0 + 1) * (y1 - y0 + 1)));
    }

    /* The 35 pixels inside a candidate side: ten running inward from it and
     * the 5 by 5 block 6 to 10 pixels inward. */
    int Inside(bool vertical, int cand, int at, int inward) const {
        long sum = 0;
        for (int i = 1; i <= 10; ++i) sum += vertical ? Gray(cand + inward * i, at) : Gray(at, cand + inward * i);
        for (int i = 6; i <= 10; ++i)
            for (int j = 0; j < 5; ++j)
                sum += vertical ? Gray(cand + inward * i, at + j) : Gray(at + j, cand + inward * i);
        return int(sum / 35);
    }

    int& Side(int k) { return k == 0 ? ori_.left : k == 1 ? ori_.top : k == 2 ? ori_.right : ori_.bottom; }

    /* Block 1: a side moves outward onto its outermost sample when that
     * sample and the paper inside it are bright. */
    void MoveOntoSamples() {
        const double t = std::tan(refined_);
        tol_[0] = tol_[2] = int(std::fabs((ori_.bottom - ori_.top) * t)) + 2;
        tol_[1] = tol_[3] = int(std::fabs((ori_.right - ori_.left) * t)) + 2;
        for (int k = 0; k < 4; ++k) {
            if (outer_[k] < 0) continue;
            const bool vertical = k % 2 == 0; /* left and right: the candidate is an x */
            const bool low = k < 2;           /* left and top lie at small coordinates */
            const int sx = s_.sample_x[outer_[k]], sy = s_.sample_y[outer_[k]];
            const int cand = vertical ? sx : sy, at = vertical ? sy : sx;
            int& side = Side(k);
            const int d = std::abs(cand - side);
            if (d <= (light_ ? 10 : tol_[k]) || cand == 0) continue;
            const int limit = d > 100 ? 30 : 80;
            const int extent = vertical ? W_ : H_, acrossExtent = vertical ? H_ : W_;
            if (at >= acrossExtent - 6) continue;
            if (low ? cand >= extent - 12 : cand <= 10) continue;
            const int inside = Inside(vertical, cand, at, low ? 1 : -1);
            if (light_) {
                if (!InBand(inside)) continue;
            } else {
                if ((vertical ? Gray(cand, at) : Gray(at, cand)) <= s_.diff_gradient) continue;
                if (inside <= limit) continue;
            }
            if (low ? cand >= side : cand <= side) continue;
            side = cand;
            moved_[k] = true;
        }
    }

    /* Block 1: a side a few pixels off the border whose outermost sample
     * lies on the border moves onto the border when the band between is
     * bright. */
    void BorderBands() {
        const double sn = std::sin(refined_), cs = std::cos(refined_);
        for (int k = 0; k < 4; ++k) {
            if (outer_[k] < 0) continue;
            const int sx = s_.sample_x[outer_[k]], sy = s_.sample_y[outer_[k]];
            int& side = Side(k);
            int mean = -1, border = 0;
            /* How far from the border the side may lie. */
            const int reach = light_ ? 10 : tol_[k];
            switch (k) {
                case 0:
                    if (sx != 0 || side <= 0 || side > reach) continue;
                    mean = Mean(0, side - 1, ori_.top, ori_.bottom);
                    border = int(-sy * sn);
                    break;
                case 2:
                    if (sx != W_ - 1 || W_ - 1 - side <= 0 || W_ - 1 - side > reach) continue;
                    mean = Mean(side, W_ - 1, ori_.top, ori_.bottom);
                    border = int((W_ - 1) * cs - sy * sn);
                    break;
                case 1:
                    if (sy != 0 || side <= 0 || side > reach) continue;
                    mean = Mean(ori_.left, ori_.right, 0, side - 1);
                    border = int(sx * sn);
                    break;
                default:
                    if (sy != H_ - 1 || H_ - 1 - side <= 0 || H_ - 1 - side > reach) continue;
                    mean = Mean(ori_.left, ori_.right, side, H_ - 1);
                    border = int(sx * sn + (H_ - 1) * cs);
                    break;
            }
            if (light_ ? !InBand(mean) : mean < 81) continue;
            side = border;
            moved_[k] = true;
        }
    }

    void Log() const { MCDLogOriSides(refined_, ori_); }

    /* Block 2: where the measured range and the sides lie in a margin strip,
     * the border column (row) tells whether the document runs off the image
     * there, and a column (row) between the two tells whether the sides
     * reached into background. */
    bool AtTheBorder() {
        const int n = s_.serial;
        const double A = -refined_, cs = std::cos(A), sn = std::sin(A);
        const auto tx = [&](int x, int y) { return int(x * cs - y * sn); };
        const auto ty = [&](int x, int y) { return int(x * sn + y * cs); };
        const int sx = tx(s_.c.str_x[n], s_.c.str_y[n]), sy = ty(s_.c.str_x[n], s_.c.str_y[n]);
        const int ex = tx(s_.c.end_x[n], s_.c.end_y[n]), ey = ty(s_.c.end_x[n], s_.c.end_y[n]);
        if (!(sx > 0 && sx < W_ && ex > 0 && ex < W_ && sy > 0 && sy < H_ && ey > 0 && ey < H_ && sx < ex && sy < ey))
            return false;
        const double strip[4] = {in_.ratio_x * in_.margin_left, in_.ratio_y * in_.margin_top, s_.right_raw,
                                 s_.bottom_raw};
        const int range[4] = {sx, sy, ex, ey};
        const int turned[4] = {tx(ori_.left, ori_.top), ty(ori_.left, ori_.top), tx(ori_.right, ori_.bottom),
                               ty(ori_.right, ori_.bottom)};
        const int measured[4] = {s_.c.str_x[n], s_.c.str_y[n], s_.c.end_x[n], s_.c.end_y[n]};
        for (int k = 0; k < 4; ++k) {
            const bool vertical = k % 2 == 0, low = k < 2;
            const int last = (vertical ? W_ : H_) - 1;
            /* Distances from the side's own border. */
            const double m = strip[k];
            const int ori = low ? turned[k] : last - turned[k], meas = low ? range[k] : last - range[k];
            /* The document's extent along the border and the room beyond it. */
            const int r0 = vertical ? sy : sx, r1 = vertical ? ey : ex, lastAlong = (vertical ? H_ : W_) - 1;
            const int borderLine = low ? 0 : last;
            const auto lineMean = [&](int at, int from, int to) {
                return vertical ? Mean(at, at, from, to) : Mean(from, to, at, at);
            };
            if (light_) {
                /* On a light lid a side moves to the border where the document
                 * runs off the image: paper along it, lid beyond it. */
                if (ori <= m && meas <= m && !moved_[k]) {
                    const int a = lineMean(borderLine, r0, r1);
                    const int b = r0 < lastAlong - r1 ? lineMean(borderLine, r1, lastAlong)
                                                      : lineMean(borderLine, 0, r0);
                    if (a >= 0 && (a < lo_ || a > hi_) && InBand(b)) Side(k) = borderLine;
                }
                continue;
            }
            bool bright = false;
            if (ori <= m && meas <= m) {
                const int a = lineMean(borderLine, r0, r1);
                const int b = r0 < lastAlong - r1 ? lineMean(borderLine, r1, lastAlong) : lineMean(borderLine, 0, r0);
                if (b < 65 && a > 65 && !moved_[k]) Side(k) = borderLine;
                const double before = vertical ? in_.ratio_y * in_.margin_top : in_.ratio_x * in_.margin_left;
                if (a > 65 && b > 65 && !(r0 <= before && lastAlong - r1 <= before)) bright = true;
            }
            if (ori <= m && m <= meas) {
                const int d = int(2 * (meas - ori) / 3);
                const int at = low ? d : last - d;
                if (lineMean(at, r0, r1) < 65 || bright) Side(k) = measured[k];
            }
        }
        return true;
    }

    const MCDEdgeState& s_;
    const MCDEdgeInputs& in_;
    const int W_, H_;
    const double refined_;
    const int* outer_;
    MCDOriSides& ori_;
    const bool light_;
    const int lo_, hi_;
    int tol_[4] = {2, 2, 2, 2};
    bool moved_[4] = {};
};

}  // namespace


void MCDLogOriSides(double refined, const MCDOriSides& ori) {
    MCDLOG(3, "\n  [%s:%d]  \n  -angle=%f\n  ", kSrc, __LINE__, -refined);
    MCDLOG(3, "\n  [%s:%d]  \n  OriStrX=%d\n  ", kSrc, __LINE__, ori.left);
    MCDLOG(3, "\n  [%s:%d]  \n  OriStrY=%d\n  ", kSrc, __LINE__, ori.top);
    MCDLOG(3, "\n  [%s:%d]  \n  OriEndX=%d\n  ", kSrc, __LINE__, ori.right);
    MCDLOG(3, "\n  [%s:%d]  \n  OriEndY=%d\n  ", kSrc, __LINE__, ori.bottom);
}

void MCDEdgeOriChecks(const MCDEdgeState& s, double refined, const int outer[4], MCDOriSides& ori) {
    Checks(s, refined, outer, ori).Run();
}

}  // namespace imva
