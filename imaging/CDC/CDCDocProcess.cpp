/*
 * Measures how many pixels to trim from each side of a cropped page where a dark border remains.
 * cdcCutDarkBorder turns the four border points and the skew angle into one description per side,
 * with a start, a direction and byte steps, and hands them one by one to cdcCutBorderIndep. That
 * function samples tilted lines from the border inwards into a small grid, closes gaps in the dark
 * cells and counts the consecutive dark lines. The cuts are handed back together once all
 * requested sides have succeeded.
 */
#include "CDCDocProcess.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CDCCommon.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCDocProcess.c";

}  // namespace

int cdcCutBorderIndep(int* cut, const uint8_t* image, int a, int b, int first, int end, int c, int d, long e, long f,
                      int positions, int g, int h, int l, int m, int o, int t, double angle) {
    IMVA_LOG(kCdcL6, kSrc, "In\n");
    if (!cut || !image || e == 0 || f == 0 || positions < 1 || g < 1 || h < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
        return kCdcWrongParams;
    }
    if (first >= end) {
        IMVA_LOG(kCdcL6, kSrc, "Small image. Skip the procedure.\n");
        *cut = 0;
        return kCdcOk;
    }
    const double rad = angle * kDegToRad;
    // The tangent of the negated angle with l fraction bits; l must be at least 1 because the
    // rounding below uses 1 << (l - 1).
    const int k = CdcRound((1 << l) * std::sin(-rad) / std::cos(rad));
    const int cols = positions + 2 * m, rows = g + 2 * m + 2;
    // Cells keep 128 where there is no image or the position lies outside first to end. That value
    // is nonzero, so it does not erode its neighbours, and the 0x81 test reads it as dark.
    std::vector<int> grid(static_cast<size_t>(cols) * rows, 128), copy;
    auto cell = [&](std::vector<int>& v, int q, int j) -> int& { return v[size_t(q + m + 1) * cols + (j + m)]; };
#pragma omp parallel for schedule(static)
    for (int q = 0; q < g; ++q)
        for (int j = std::max(first, 0); j < std::min(end, positions); ++j) {
            // Line q at position j, tilted about (a, b). With l = 10, k = 20, a = 500, b = 40, j =
            // 900, q = 3 and d = 1: 40 + 8 + 3 = 51.
            const int y = b + (((1 << (l - 1)) - a * k + j * k) >> l) + q * d;
            if (y >= 0 && y < h) cell(grid, q, j) = image[long(j) * e + long(y) * f] <= 135 ? 1 : 0;
        }
    // Works on a cross of five cells and reads from a copy, so the result does not depend on the
    // order of cells or threads. The outermost cells are not rewritten, which keeps the neighbour
    // reads inside the grid.
    auto pass = [&](bool dilate) {
        copy = grid;
#pragma omp parallel for schedule(static)
        for (int y = 1; y < rows - 1; ++y)
            for (int x = 1; x < cols - 1; ++x) {
                const int* p = copy.data() + size_t(y) * cols + x;
                const int v[5] = {p[0], p[-1], p[1], p[-cols], p[cols]};
                const int any = v[0] | v[1] | v[2] | v[3] | v[4];
                const bool zero = !v[0] || !v[1] || !v[2] || !v[3] || !v[4];
                grid[size_t(y) * cols + x] = dilate ? any : (zero ? 0 : any);
            }
    };
    // All growing steps come before the shrinking ones, which fills small light gaps and then
    // restores the outline. Swapping them would remove thin dark lines instead.
    for (int i = 0; i < m; ++i) pass(true);
    for (int i = 0; i < m; ++i) pass(false);
    // A line is dark when its longest unbroken run reaches o; scattered dark cells are not added
    // up.
    auto dark = [&](int q) {
        int run = 0, best = 0;
        for (int j = std::max(first, 0); j < std::min(end, positions); ++j) {
            run = (cell(grid, q, j) & 0x81) ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best >= o;
    };
    int count = 0;
    // Counting starts at line c and ends at the first line that is not dark. The cut also covers
    // the lines before c: c = 4 with 10 dark lines gives 15, capped at t.
    for (int q = c; q < g && dark(q); ++q) ++count;
    *cut = count ? std::min(c + 1 + count, t) : 0;
    IMVA_LOG(kCdcL6, kSrc, "pnCutLength[0]: %d\n", *cut);
    IMVA_LOG(kCdcL6, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

// cut and enables are ordered top, left, right, bottom. enables is read only when selected is set,
// and may otherwise be null.
int cdcCutDarkBorder(int selected, const CDC_INFO* info, const int* enables, int cut[4], int l, double angle) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (!info || !cut || (selected && !enables)) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
        return kCdcWrongParams;
    }
    const int r = info->nResolution;
    const int min = static_cast<int>(0.8f * r + 0.5f);
    if (!info->pSmpImageOrg || info->nWidth < min || info->nHeight < min) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! Too small document.\n");
        return kCdcTooSmall;
    }
    auto q = [r](double k) { return CdcRound(k * r); };
    const int c2 = q(0.02);
    // On a small page less is left out at the corners and a shorter dark run is enough, so that
    // some length remains to be tested.
    const bool narrow = info->nBorderPos_R_X - info->nBorderPos_L_X < q(5);
    const bool low = info->nBorderPos_B_Y - info->nBorderPos_T_Y < q(6);
    const int oh = narrow ? q(0.7) : q(1.5), sh = narrow ? q(0.3) : q(0.8);
    const int ov = low ? q(0.7) : q(1.5), sv = low ? q(0.3) : q(0.8);
    const double s = std::sin(-angle * kDegToRad), c = std::cos(angle * kDegToRad);
    // These products give the point where two tilted border lines cross, so first and end are
    // measured from the real corners. At angle 0 the top side reduces to LX + sh and RX - sh: 100
    // and 1000 with sh = 80 give 180 to 920.
    const double cc = c * c, ss = s * s, sc = s * c;
    const int TX = info->nBorderPos_T_X, TY = info->nBorderPos_T_Y, LX = info->nBorderPos_L_X, LY = info->nBorderPos_L_Y;
    const int RX = info->nBorderPos_R_X, RY = info->nBorderPos_R_Y, BX = info->nBorderPos_B_X, BY = info->nBorderPos_B_Y;
    const long step = info->nSmpStep;
    const int W = info->nWidth, H = info->nHeight;
    struct Side {
        int a, b, first, end, d;
        long e, f;
        int positions, h, o;
        double angle;
    };
    // Left and right swap the roles of rows and columns, which also reverses the sign of the
    // angle. The direction is -1 for right and bottom, where inwards means towards lower
    // coordinates.
    const Side sides[4] = {
        {TX, TY, CdcRound(LX * cc + TX * ss + (LY - TY) * sc) + sh, CdcRound(RX * cc + TX * ss + (RY - TY) * sc) - sh, 1,
         1, step, W, H, oh, angle},
        {LY, LX, CdcRound(TY * cc + LY * ss + (LX - TX) * sc) + sv, CdcRound(BY * cc + LY * ss + (LX - BX) * sc) - sv, 1,
         step, 1, H, W, ov, -angle},
        {RY, RX, CdcRound(TY * cc + RY * ss + (RX - TX) * sc) + sv, CdcRound(BY * cc + RY * ss + (RX - BX) * sc) - sv,
         -1, step, 1, H, W, ov, -angle},
        {BX, BY, CdcRound(LX * cc + BX * ss + (LY - BY) * sc) + sh, CdcRound(RX * cc + BX * ss + (RY - BY) * sc) - sh,
         -1, 1, step, W, H, oh, angle}};
    int result[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        if (selected && !enables[i]) continue;
        const Side& sd = sides[i];
        const int rr = cdcCutBorderIndep(&result[i], info->pSmpImageOrg, sd.a, sd.b, sd.first, sd.end, c2, sd.d, sd.e,
                                         sd.f, sd.positions, q(0.2), sd.h, l, c2, sd.o, q(0.12), sd.angle);
        // A failing side returns before the copy below, so cut keeps its previous contents.
        if (rr < 1) return rr;
    }
    for (int i = 0; i < 4; ++i) {
        cut[i] = result[i];
        IMVA_LOG(kCdcL5, kSrc, "pnDoCutSize[%d]: %d\n", i, cut[i]);
    }
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

}  // namespace imva
