/* Last stage of the edge partition: every rotation in a narrow band around
 * the measured one is tried, and the one under which most outline samples
 * line up on four axis-parallel sides is kept. The sides found replace the
 * range and angle outright when the page holds a single document, else
 * only where the document lies at the image border. */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "MCDEdgePartition.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDDetectEdgePartition.c";

using Sides = MCDOriSides;

/* The most frequent coordinate from the outermost one toward the middle
 * (not including it): a count of 1 never qualifies, of equal counts the
 * outermost wins, and a count above 25 ends the walk. */
int Mode(const std::vector<int>& hist, int base, int from, int middle, int step, int fallback) {
    int best = 0, side = fallback;
    for (int v = from; step > 0 ? v < middle : v > middle; v += step) {
        const int count = hist[size_t(v - base)];
        if (count != 1 && count > best) best = count, side = v;
        if (count > 25) break;
    }
    return side;
}

}  // namespace

void MCDEdgeRotationSearch(MCDEdgeState& s) {
    const MCDEdgeInputs& in = s.in;
    const int n = s.serial, count = s.samples;
    const double measured = s.c.theta[n];
    double str = -measured - 0.03, end = 0.03 - measured;
    MCDLOG(3, "\n  [%s:%d]  \n  theta_final[serial_num]=%f\n  RotateAngleStr=%f\n RotateAngleEnd=%f\n \n", kSrc,
           __LINE__, measured, str, end);
    if (in.is_id_card == 1 && ((str >= 0 && end >= 0) || (str < 0 && end < 0))) {
        if (std::fabs(end) <= std::fabs(str))
            end = 0;
        else
            str = 0;
    }
    MCDLOG(3, "\n  [%s:%d]  \n  AngleMaybeWrong=%d\n  IsIDCard=%d\n \n", kSrc, __LINE__, s.AngleMaybeWrong,
           in.is_id_card);
    MCDLOG(3, "\n  [%s:%d]  \n fabs(RotateAngleStr)=%f\n  fabs(RotateAngleEnd)=%f\n \n", kSrc, __LINE__, std::fabs(str),
           std::fabs(end));
    MCDLOG(3, "\n  [%s:%d]  \n abs(RotateAngleStr)=%f\n  abs(RotateAngleEnd)=%f\n \n", kSrc, __LINE__, std::fabs(str),
           std::fabs(end));

    const int qx = std::abs(s.SrcStrX - s.SrcEndX) >> 2, qy = std::abs(s.SrcStrY - s.SrcEndY) >> 2;
    int nLeft = 0, nRight = 0, nTop = 0, nBottom = 0, nRightBorder = 0, nBottomBorder = 0;
    for (int i = 0; i < count; ++i) {
        const int x = s.sample_x[i], y = s.sample_y[i];
        nLeft += x >= 0 && x <= s.SrcStrX + qx;
        nRight += x >= s.SrcEndX - qx && x < s.SrcEndX;
        nTop += y >= 0 && y <= s.SrcStrY + qy;
        nBottom += y >= s.SrcEndY - qy && y < s.SrcEndY;
        nRightBorder += x >= in.raw_width - 3 && x <= in.raw_width - 1;
        nBottomBorder += y >= in.raw_height - 3 && y <= in.raw_height - 1;
    }

    std::vector<int> tx(static_cast<size_t>(count)), ty(static_cast<size_t>(count)), chosenX, chosenY;
    Sides chosen{s.c.str_x[n], s.c.str_y[n], s.c.end_x[n], s.c.end_y[n]};
    int chosenCount = -1, highest = 0;
    /* The outermost sample of each side (left, top, right, bottom). */
    int outer[4] = {-1, -1, -1, -1};
    bool lock = false;
    /* Without samples the measured rotation stands. */
    double refined = -measured;
    for (int k = 0; count > 0; ++k) {
        const double c = str + 0.001 * k;
        if (c > end + 1e-12) break;
        const double cs = std::cos(c), sn = std::sin(c);
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
        int extreme[4] = {0, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            tx[size_t(i)] = int(s.sample_x[i] * cs - s.sample_y[i] * sn);
            ty[size_t(i)] = int(s.sample_y[i] * cs + s.sample_x[i] * sn);
            if (i == 0 || tx[size_t(i)] < minX) minX = tx[size_t(i)], extreme[0] = i;
            if (i == 0 || ty[size_t(i)] < minY) minY = ty[size_t(i)], extreme[1] = i;
            if (i == 0 || tx[size_t(i)] > maxX) maxX = tx[size_t(i)], extreme[2] = i;
            if (i == 0 || ty[size_t(i)] > maxY) maxY = ty[size_t(i)], extreme[3] = i;
        }
        std::vector<int> hx(size_t(maxX - minX + 1), 0), hy(size_t(maxY - minY + 1), 0);
        for (int i = 0; i < count; ++i) ++hx[size_t(tx[size_t(i)] - minX)], ++hy[size_t(ty[size_t(i)] - minY)];
        const int midX = (minX + maxX) / 2, midY = (minY + maxY) / 2;
        const Sides m{Mode(hx, minX, minX, midX, 1, s.c.str_x[n]), Mode(hy, minY, minY, midY, 1, s.c.str_y[n]),
                      Mode(hx, minX, maxX, midX, -1, s.c.end_x[n]), Mode(hy, minY, maxY, midY, -1, s.c.end_y[n])};
        /* At most 450 samples: one thread counts them faster than a team wakes. */
        int aligned = 0;
        for (int i = 0; i < count; ++i) {
            const int x = tx[size_t(i)], y = ty[size_t(i)];
            aligned += (std::abs(x - m.left) <= 2) + (std::abs(x - m.right) <= 2) + (std::abs(y - m.top) <= 2) +
                       (std::abs(y - m.bottom) <= 2);
        }
        const bool measuredHere = std::fabs(c + measured) < 0.001;
        /* A tie keeps the candidate nearer the measured rotation: a later
         * candidate of the same count would tilt a straight document. */
        const bool better = aligned > chosenCount ||
                            (aligned == chosenCount && std::fabs(c + measured) < std::fabs(refined + measured));
        bool take = false;
        if (better && !lock) {
            take = true;
        } else if (aligned >= highest - 1 && in.is_id_card != 1 && measuredHere && !lock) {
            take = lock = true;
        }
        if (!take) {
            /* Candidates not far below the chosen one still lend their
             * outermost samples to the side checks. */
            if (aligned < chosenCount + 50) {
                const auto at = [&](int k, int i) { return k % 2 == 0 ? s.sample_x[i] : s.sample_y[i]; };
                for (int k = 0; k < 4; ++k)
                    if (k < 2 ? at(k, extreme[k]) < at(k, outer[k]) : at(k, extreme[k]) > at(k, outer[k]))
                        outer[k] = extreme[k];
            }
            continue;
        }
        for (int k = 0; k < 4; ++k) outer[k] = extreme[k];
        if (aligned > highest) highest = aligned;
        chosenX = tx, chosenY = ty;
        chosenCount = aligned;
        refined = c;
        /* Side rules: the extreme sample replaces the mode when the rotation
         * is moderate and enough samples lie out there. */
        Sides side = m;
        if (std::fabs(c + measured) < 0.1) {
            if (minX < m.left && nLeft > 10 && m.left - minX > qx) side.left = minX;
            if (minY < m.top && nTop > 10 && m.top - minY > qy) side.top = minY;
            const auto far = [](int border, int mode, int e, int spread, int regionCount, int q) {
                const int d = std::abs(mode - e);
                if (border >= 26 && d > spread / 20) return true;
                return regionCount > 10 && d > q;
            };
            if (maxX > m.right && far(nRightBorder, m.right, maxX, maxX - minX, nRight, qx)) side.right = maxX;
            if (maxY > m.bottom && far(nBottomBorder, m.bottom, maxY, maxY - minY, nBottom, qy)) side.bottom = maxY;
        }
        chosen = side;
    }
    if (std::fabs(refined) < 1e-9) refined = 0;
    MCDLOG(3, "\n  [%s:%d]  \n angle=%f\n  \n", kSrc, __LINE__, refined);

    /* Outlier step (dark lid): a side with many samples beyond it walks out
     * over them. */
    if (in.is_id_card != 1 && !s.light && count > 0) {
        const int g = int(in.resolution_x * 2 / 25.4), mm = s.mm_x;
        int outL = 0, outR = 0, outT = 0, outB = 0;
        for (int i = 0; i < count; ++i) {
            outL += chosenX[size_t(i)] < chosen.left - mm;
            outR += chosenX[size_t(i)] > chosen.right + mm;
            outT += chosenY[size_t(i)] < chosen.top - mm;
            outB += chosenY[size_t(i)] > chosen.bottom + mm;
        }
        /* Only the samples held take part: unused entries would enter the walk as zeros. */
        std::vector<int> sx = chosenX, sy = chosenY;
        qsort(sx.data(), sx.size(), sizeof(int), MCDCompareIntDescending);
        qsort(sy.data(), sy.size(), sizeof(int), MCDCompareIntDescending);
        const auto walk = [&](const std::vector<int>& v, bool fromLow, int outlying, int& side) {
            if (outlying * 100 <= 8 * count) return;
            const int extreme = fromLow ? v.back() : v.front();
            if (std::abs(side - extreme) <= g) return;
            side = extreme;
            int counted = 0;
            for (size_t i = 1; i < v.size(); ++i) {
                const int a = fromLow ? v[v.size() - i] : v[i - 1], b = fromLow ? v[v.size() - 1 - i] : v[i];
                if (std::abs(b - a) > 2 * g)
                    side = b;
                else
                    ++counted;
                if (counted * 2 > outlying) break;
            }
        };
        walk(sx, true, outL, chosen.left);
        walk(sx, false, outR, chosen.right);
        walk(sy, true, outT, chosen.top);
        walk(sy, false, outB, chosen.bottom);
    }
    const double A = -refined;
    MCDLogOriSides(refined, chosen);
    MCDProgress("DetectEdge in (L16050)");
    MCDEdgeOriChecks(s, refined, outer, chosen);

    /* Final choice. */
    int& sxr = s.c.str_x[n];
    int& syr = s.c.str_y[n];
    int& exr = s.c.end_x[n];
    int& eyr = s.c.end_y[n];
    MCDLOG(3, "\n  [%s:%d]  \n  theta_final[serial_num]=%f\n  -angle=%f\n  ", kSrc, __LINE__, measured, A);
    MCDLOG(3, "\n  [%s:%d]  \n  str_x[serial_num]=%d\n  OriStrX=%d\n  ", kSrc, __LINE__, sxr, chosen.left);
    MCDLOG(3, "\n  [%s:%d]  \n  str_y[serial_num]=%d\n  OriStrY=%d\n  ", kSrc, __LINE__, syr, chosen.top);
    MCDLOG(3, "\n  [%s:%d]  \n  end_x[serial_num]=%d\n  OriEndX=%d\n  ", kSrc, __LINE__, exr, chosen.right);
    MCDLOG(3, "\n  [%s:%d]  \n  end_y[serial_num]=%d\n  OriEndY=%d\n  ", kSrc, __LINE__, eyr, chosen.bottom);
    if (in.whole_mask == 1 || in.whole_mask == 2) {
        s.c.theta[n] = A;
        sxr = chosen.left, syr = chosen.top, exr = chosen.right, eyr = chosen.bottom;
        const int X[4] = {sxr, sxr, exr, exr}, Y[4] = {syr, eyr, syr, eyr};
        double* px = s.c.point_x + 4 * n;
        double* py = s.c.point_y + 4 * n;
        for (int k = 0; k < 4; ++k) {
            px[k] = int(X[k] * std::cos(A) - Y[k] * std::sin(A));
            py[k] = int(Y[k] * std::cos(A) + X[k] * std::sin(A));
        }
        s.c.min_x[n] = int(std::min({px[0], px[1], px[2], px[3]}));
        s.c.max_x[n] = int(std::max({px[0], px[1], px[2], px[3]}));
        s.c.min_y[n] = int(std::min({py[0], py[1], py[2], py[3]}));
        s.c.max_y[n] = int(std::max({py[0], py[1], py[2], py[3]}));
        return;
    }
    const double left_raw = in.ratio_x * in.margin_left, top_raw = in.ratio_y * in.margin_top;
    const int W = in.raw_width, H = in.raw_height;
    const Sides o = chosen;
    const bool replace =
        (sxr < 2 * left_raw && o.left < 2 * left_raw && sxr < o.left) ||
        (syr < 2 * top_raw && o.top < 2 * top_raw && syr < o.top) ||
        (exr > W - 2 * s.right_raw && o.right > W - 2 * s.right_raw && o.right < exr) ||
        (eyr > H - 2 * s.bottom_raw && o.bottom > H - 2 * s.bottom_raw && o.bottom < eyr) ||
        (o.left < sxr && o.left < 2 && sxr < 2 * left_raw) || (o.top < syr && o.top < 2 && syr < 2 * top_raw) ||
        (eyr > H - 2 * s.bottom_raw && o.bottom > H - 2 * s.bottom_raw && o.bottom > eyr);
    if (replace) {
        sxr = o.left, syr = o.top, exr = o.right, eyr = o.bottom;
        s.c.theta[n] = A;
    }
}

}  // namespace imva
