/* The open-border test, its paper histogram counted over the team, against
 * the single-threaded routine it replaces, kept here as the reference: the
 * same flags and the same moved border points, at 1 and 8 threads, on grids
 * of odd widths and padded rows, with boxes inside the grid and reaching
 * past it. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <tuple>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCOpenBorders.h"
#include "CDC/CDCRecords.h"

namespace {

using namespace imva;

/* Levels within which the samples outside a border count as the paper's. */
constexpr int kPaperTolerance = 6;
/* The band outside a border, from its line outward (inches), and the share of
 * its samples below the level it is taken at: print near the border leaves
 * the band's paper level as it is. */
constexpr double kBandNear = 0.02, kBandFar = 0.25, kBandShare = 0.75;
/* Levels within which a line outside a border shows the measured backing. */
constexpr int kBackingTolerance = 8;
/* A bottom line this near the grid's last row may have its edge below it. */
constexpr double kNearEnd = 0.06;

struct Histogram {
    long bins[256] = {};
    long count = 0;
    void Add(uint8_t v) { ++bins[v], ++count; }
    /* The level below which `share` of the samples lie. */
    int Level(double share) const {
        const long want = static_cast<long>(share * double(count));
        long sum = 0;
        for (int v = 0; v < 256; ++v)
            if ((sum += bins[v]) > want) return v;
        return 255;
    }
};

/* The single-threaded routine. */
CdcOpenBorders ReferenceOpenBorders(CDC_INFO* info, double tanV, int rows, int backing) {
    CdcOpenBorders open;
    const uint8_t* lum = info->pSmpImageLum;
    const int W = info->nWidth, R = info->nResolution, step = info->nSmpStep;
    if (!lum || W < 1 || rows < 1 || R < 1 || step < W) return open;
    int &T_X = info->nBorderPos_T_X, &T_Y = info->nBorderPos_T_Y, &B_X = info->nBorderPos_B_X;
    int &B_Y = info->nBorderPos_B_Y, &L_X = info->nBorderPos_L_X, &L_Y = info->nBorderPos_L_Y;
    int &R_X = info->nBorderPos_R_X, &R_Y = info->nBorderPos_R_Y;
    if (R_X - L_X < 4 || B_Y - T_Y < 4) return open;
    auto at = [&](int x, int y) { return lum[size_t(y) * size_t(step) + size_t(x)]; };
    /* The paper: the bright part of the middle of the box. */
    Histogram paper;
    for (int y = T_Y + (B_Y - T_Y) / 4; y < B_Y - (B_Y - T_Y) / 4; ++y)
        for (int x = L_X + (R_X - L_X) / 4; x < R_X - (R_X - L_X) / 4; ++x)
            if (y >= 0 && y < rows && x >= 0 && x < W) paper.Add(at(x, y));
    if (paper.count == 0) return open;
    const int level = paper.Level(0.9);
    auto isPaper = [&](const Histogram& h) { return std::abs(h.Level(kBandShare) - level) <= kPaperTolerance; };
    /* The samples of the top or bottom line moved by d rows, and of the left
     * or right line moved by d columns, over the middle of the box. */
    const int x0 = L_X + (R_X - L_X) / 8, x1 = R_X - (R_X - L_X) / 8;
    const int y0 = T_Y + (B_Y - T_Y) / 8, y1 = B_Y - (B_Y - T_Y) / 8;
    auto across = [&](int X, int Y, int d) {
        Histogram h;
        for (int x = std::max(x0, 0); x <= std::min(x1, W - 1); ++x) {
            const int y = Y + CdcRound((x - X) * tanV) + d;
            if (y >= 0 && y < rows) h.Add(at(x, y));
        }
        return h;
    };
    auto down = [&](int X, int Y, int d) {
        Histogram h;
        for (int y = std::max(y0, 0); y <= std::min(y1, rows - 1); ++y) {
            const int x = X - CdcRound((y - Y) * tanV) + d;
            if (x >= 0 && x < W) h.Add(at(x, y));
        }
        return h;
    };
    const int near = CdcRound(kBandNear * R), far = CdcRound(kBandFar * R);
    /* A band outside a border: open when it shows the paper; a band of which
     * the grid holds too little says nothing (the border lies at its edge). */
    auto bandIsPaper = [&](auto line, int X, int Y, int dir, int span) {
        Histogram band;
        for (int d = near; d <= far; ++d) {
            const Histogram h = line(X, Y, dir * d);
            for (int v = 0; v < 256; ++v) band.bins[v] += h.bins[v];
            band.count += h.count;
        }
        return band.count >= std::max(8, span * (far - near + 1) / 4) && isPaper(band);
    };
    /* An open border goes out over the paper and its print to the last line
     * before the measured backing, or to the grid's edge; true at the edge. */
    auto moveOut = [&](auto line, int& X, int& Y, int dir, int span, bool vertical) {
        for (int d = 1;; ++d) {
            const Histogram h = line(X, Y, dir * d);
            if (h.count < std::max(1, span / 2)) break;
            if (backing >= 0 && !isPaper(h) && std::abs(h.Level(kBandShare) - backing) <= kBackingTolerance) {
                (vertical ? X : Y) += dir * (d - 1);
                return false;
            }
        }
        return true;
    };
    const int spanX = x1 - x0 + 1, spanY = y1 - y0 + 1;
    /* A top or bottom line at the grid's edge is the scan's edge, not the
     * paper's: the document goes on past it. */
    const int topMid = T_Y + CdcRound((W / 2 - T_X) * tanV), bottomMid = B_Y + CdcRound((W / 2 - B_X) * tanV);
    open.top = topMid < near || bandIsPaper(across, T_X, T_Y, -1, spanX);
    open.bottom = bottomMid > rows - 1 - near || bandIsPaper(across, B_X, B_Y, 1, spanX);
    open.left = bandIsPaper(down, L_X, L_Y, -1, spanY);
    open.right = bandIsPaper(down, R_X, R_Y, 1, spanY);
    const int midY = (T_Y + B_Y) / 2;
    if (open.top && moveOut(across, T_X, T_Y, -1, spanX, false)) T_X = W / 2, T_Y = 0;
    if (open.left && moveOut(down, L_X, L_Y, -1, spanY, true)) L_X = 0, L_Y = midY;
    if (open.right && moveOut(down, R_X, R_Y, 1, spanY, true)) R_X = W - 1, R_Y = midY;
    if (open.bottom && moveOut(across, B_X, B_Y, 1, spanX, false)) {
        B_X = W / 2, B_Y = rows - 1;
        open.bottomToEnd = true;
    }
    open.bottomReachesEnd = open.bottomToEnd || bottomMid + CdcRound(kNearEnd * R) >= rows;
    return open;
}


struct Case {
    int W, rows, pad, R, backing, paper;
    int left, top, right, bottom; /* the paper on the grid */
    int L, T, Rt, B;              /* the border points: x of the sides, y of the top and bottom */
    double tanV;
};

/* Paper fitting its box, paper running past the box's sides or the grid's
 * edges, boxes reaching past the grid, tilted boxes, and backings dark, light
 * and none measured. */
const Case kCases[] = {
    {851, 1170, 0, 100, 30, 200, 60, 50, 790, 1110, 60, 50, 790, 1110, 0.0},
    {851, 1170, 5, 100, 30, 200, 0, 50, 851, 1110, 60, 50, 790, 1110, 0.0},
    {401, 603, 3, 50, 40, 210, 20, 0, 380, 603, 30, 10, 370, 590, 0.01},
    {400, 600, 0, 50, -1, 220, 10, 10, 390, 590, 40, 40, 360, 560, -0.02},
    {333, 211, 1, 75, 200, 60, 30, 20, 300, 190, -20, -15, 360, 260, 0.0},
    {849, 1171, 7, 100, 25, 190, 100, 100, 700, 1000, 120, 90, 720, 1020, 0.035},
};

TEST(OpenBorders, TheTeamsPaperHistogramGivesTheSingleThreadedResult) {
    std::mt19937 rng(83);
    const int before = omp_get_max_threads();
    for (const Case& c : kCases) {
        const int step = c.W + c.pad;
        std::vector<uint8_t> lum(size_t(step) * c.rows);
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < step; ++x) {
                const bool paper = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                int v = (paper ? c.paper : std::max(c.backing, 0)) + int(rng() % 7) - 3;
                if (paper && rng() % 50 == 0) v = 20; /* print */
                lum[size_t(y) * step + x] = uint8_t(std::min(std::max(v, 0), 255));
            }
        CDC_INFO start{};
        start.pSmpImageLum = lum.data();
        start.nWidth = c.W;
        start.nResolution = c.R;
        start.nSmpStep = step;
        start.nBorderPos_L_X = c.L, start.nBorderPos_L_Y = (c.T + c.B) / 2;
        start.nBorderPos_R_X = c.Rt, start.nBorderPos_R_Y = (c.T + c.B) / 2;
        start.nBorderPos_T_X = c.W / 2, start.nBorderPos_T_Y = c.T;
        start.nBorderPos_B_X = c.W / 2, start.nBorderPos_B_Y = c.B;
        auto fields = [](const CdcOpenBorders& o, const CDC_INFO& i) {
            return std::make_tuple(o.top, o.left, o.right, o.bottom, o.bottomToEnd, o.bottomReachesEnd,
                                   i.nBorderPos_T_X, i.nBorderPos_T_Y, i.nBorderPos_B_X, i.nBorderPos_B_Y,
                                   i.nBorderPos_L_X, i.nBorderPos_L_Y, i.nBorderPos_R_X, i.nBorderPos_R_Y);
        };
        CDC_INFO want = start;
        const CdcOpenBorders w = ReferenceOpenBorders(&want, c.tanV, c.rows, c.backing);
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            CDC_INFO got = start;
            const CdcOpenBorders g = cdcOpenBorders(&got, c.tanV, c.rows, c.backing);
            EXPECT_EQ(fields(g, got), fields(w, want)) << c.W << "x" << c.rows << ", " << threads << " threads";
        }
    }
    omp_set_num_threads(before);
}

}  // namespace
