#include "CDCOpenBorders.h"

#include <algorithm>
#include <cmath>

#include "CDCCommon.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCCropDeskew.c";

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
/* The longest sheet-fed page cropped as a whole (longer pages go through the
 * JPEG codec's content crop). */
constexpr double kLongestPage = 42.0;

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

}  // namespace

CdcOpenBorders cdcOpenBorders(CDC_INFO* info, double tanV, int rows, int backing) {
    CdcOpenBorders open;
    const uint8_t* lum = info->pSmpImageLum;
    const int W = info->nWidth, R = info->nResolution, step = info->nSmpStep;
    if (!lum || W < 1 || rows < 1 || R < 1 || step < W) return open;
    int &T_X = info->nBorderPos_T_X, &T_Y = info->nBorderPos_T_Y, &B_X = info->nBorderPos_B_X;
    int &B_Y = info->nBorderPos_B_Y, &L_X = info->nBorderPos_L_X, &L_Y = info->nBorderPos_L_Y;
    int &R_X = info->nBorderPos_R_X, &R_Y = info->nBorderPos_R_Y;
    if (R_X - L_X < 4 || B_Y - T_Y < 4) return open;
    auto at = [&](int x, int y) { return lum[size_t(y) * size_t(step) + size_t(x)]; };
    /* The paper: the bright part of the middle of the box (inside the grid),
     * its rows counted over the team. */
    Histogram paper;
    const int py0 = std::max(T_Y + (B_Y - T_Y) / 4, 0), py1 = std::min(B_Y - (B_Y - T_Y) / 4, rows);
    const int px0 = std::max(L_X + (R_X - L_X) / 4, 0), px1 = std::min(R_X - (R_X - L_X) / 4, W);
    if (py0 < py1 && px0 < px1) {
        long* bins = paper.bins;
#pragma omp parallel for schedule(static) reduction(+ : bins[:256])
        for (int y = py0; y < py1; ++y) {
            const uint8_t* row = lum + size_t(y) * size_t(step);
            for (int x = px0; x < px1; ++x) ++bins[row[x]];
        }
        paper.count = long(py1 - py0) * (px1 - px0);
    }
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
    IMVA_LOG(kCdcL4, kSrc, "Open borders: top=%d, left=%d, right=%d, bottom=%d, to the end=%d, paper=%d\n",
             int(open.top), int(open.left), int(open.right), int(open.bottom), int(open.bottomToEnd), level);
    return open;
}

int cdcOpenBottomRequest(int receivedLines, int yRes) {
    return std::max(0, CdcRound(kLongestPage * yRes) - receivedLines);
}

int cdcBottomOpenByStrip(int set, int side) {
    const int current = cdcGetRecordSet();
    cdcSetRearSide(set);
    const int open = cdcGetCDCInfo()->nBottomOpen && !cdcGetCDCInfo()->nCropFailed[side != 0];
    cdcSetRearSide(current);
    return open;
}

}  // namespace imva
