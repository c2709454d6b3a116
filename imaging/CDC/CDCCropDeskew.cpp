/* The whole-page crop-deskew sequence on the sample grid of one page. */
#include "CDCCropDeskew.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CDCCommon.h"
#include "CDCCropping.h"
#include "CDCROIBorders.h"
#include "CDCDocProcess.h"
#include "CDCEdgeProcessing.h"
#include "CDCGetSkewedAngle.h"
#include "CDCOpenBorders.h"
#include "core/ImvaHot.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCCropDeskew.c";
constexpr const char* kFn = "cdcCropDeskew";

/* choose(o, w): the configured shadow width w unless the measured offset o is
 * larger in the same direction. */
int Choose(int o, int w, int minShadow) {
    if (std::abs(o) < std::abs(w) && ((o >= minShadow && w >= 1) || (o <= -minShadow && w < 0))) return w;
    return o;
}

/* The front's box mirrored for the rear. */
struct Mirrored {
    int T_X, L_X, R_X, B_X, T_Y, L_Y, R_Y, B_Y;
};

/* One page's crop-deskew: the flags, the engine record, the sizes derived
 * from them and what each step hands on to the next, one member function a
 * step. The carrier-sheet record set (c) looks for a sheet, larger than a
 * document, and keeps its box on the analysis grid with its edge map
 * unchanged. */
struct PageCrop {
    const CdcPageFlags& p;
    CDC_INFO* info;
    int* requestLines;
    int sourceWidth, receivedHeight;
    double eopGap;
    /* the copies of the side points on record set 1 */
    int &L_X0, &R_X0, &L_X1, &R_X1, &L_Y1, &R_Y1, &L_X2, &R_X2, &L_Y2, &R_Y2;

    const int R, W, H;
    const bool c;
    const double kVote, kMinW, kMinH, kReach;
    const bool bright, dark, deep;
    const double docH, mapH;
    const int voteBase, g02, g04, g05, g06, g08, g12, g15, g24, inward, minShadow;
    double kP;
    const double kB, kTop, kH, kS, kE;
    int margin2 = 0, a8 = 0, X = 0, Xa = 0, Xb = 0, mx = 0, mxw = 0, sideGap = 0, reachTop = 0, reachK = 0, tx = 0;
    int erode = 0;
    bool erodeMode = false;
    int modeS = 0, modeTB = 0, s = 0, rf = 0;

    bool store = false;
    double angle = 0;
    int found[4] = {0, 0, 0, 0}, shadow[4] = {0, 0, 0, 0};
    int status = kCdcOk;
    bool failed = false, widthOk = false, heightOk = false;
    int haveAngle = 0;
    uint8_t* backup = nullptr;
    double sinV = 0, cosV = 1, tanV = 0;
    std::vector<int> comp;
    int *compTop = nullptr, *compLeft = nullptr, *compRight = nullptr, *compBottom = nullptr;
    bool rearTakesFront = false;
    /* The grid rows that hold lines, with the band below the scanned area of
     * a whole page. */
    int rows = 0;
    CdcOpenBorders open;
    int ShT = 0, ShL = 0, ShR = 0, ShB = 0, sT = 0, sL = 0, sR = 0, sB = 0;

    int q(double k) const { return static_cast<int>(k * R + 0.5); }
    int t(double k) const { return static_cast<int>(k * R); }
    int toSourceX(int x) const { return static_cast<int>(x * info->fScaleX + 0.5); }
    int toSourceY(int y) const { return static_cast<int>((y - info->nTopExRows) * info->fScaleY + 0.5); }

    /* The sizes of the searches, from the page's flags and the grid. */
    PageCrop(const CdcPageFlags& flags, CDC_INFO* i, int* lines, int width, int received, double gap)
        : p(flags), info(i), requestLines(lines), sourceWidth(width), receivedHeight(received), eopGap(gap),
          L_X0(i->nBorderPosRef_L_X0), R_X0(i->nBorderPosRef_R_X0), L_X1(i->nBorderPosRef_L_X1),
          R_X1(i->nBorderPosRef_R_X1), L_Y1(i->nBorderPosRef_L_Y1), R_Y1(i->nBorderPosRef_R_Y1),
          L_X2(i->nBorderPosRef_L_X2), R_X2(i->nBorderPosRef_R_X2), L_Y2(i->nBorderPosRef_L_Y2),
          R_Y2(i->nBorderPosRef_R_Y2), R(i->nResolution), W(i->nWidth), H(i->nHeight), c(flags.recordSet != 0),
          kVote(c ? 1.45f : 1.2f), kMinW(c ? 1.0 : 0.8f), kMinH(c ? 0.9f : 0.8f), kReach(c ? 0.2 : 0.16f),
          bright(p.getBackground && p.background > 96), dark(p.getBackground && p.background <= 96),
          deep(p.getBackground && p.background <= 64), docH(double(i->nDocPos_Bottom - i->nDocPos_Top) / R),
          mapH(double(H) / R), voteBase(static_cast<int>(kVote * (docH < 6 ? 0.6 : 0.9) * R)), g02(q(0.02)),
          g04(q(0.04)), g05(q(0.05)), g06(q(0.06)), g08(q(0.08)), g12(q(0.12)), g15(q(0.15)), g24(q(0.24)),
          inward(t(-0.02)), minShadow(deep ? q(0.01) : 0), kP(dark ? 0.8f : 0.4f), kB(dark ? 1.0 : 0.6),
          kTop(p.firstStrip ? 1.0 : 0.3), kH(mapH < 7 ? 0.4 : 1.0), kS(p.detectHorizontal ? 0.4 : 0.25),
          kE(p.pageMode && p.firstStrip ? 0.32 : 0.4) {
        if (mapH >= 7 && docH >= 6) kP = kMinW;
        margin2 = 2 * static_cast<int>((eopGap + 0.3) * R);
        a8 = static_cast<int>(R * (kP * (kE * g08)) + 0.5);
        X = static_cast<int>(R * (kP * (0.4 * g08)) + 0.5);
        Xa = static_cast<int>(X * 0.12 + 0.5), Xb = static_cast<int>(((g24 * kB) / g08) * X + 0.5);
        mx = std::max(2, static_cast<int>(0.5 * g08 + 0.5));
        mxw = static_cast<int>(mx * 0.9 * kMinH * R);
        sideGap = static_cast<int>(kH * static_cast<int>(R * ((kS * g08) * kMinH) + 0.5) + 0.5);
        reachTop = q(kTop), reachK = q(kReach);
        tx = bright && p.detectHorizontal ? g12 : g04;
        erode = info->DoErodeDarkBorder;
        erodeMode = erode == 1 || erode == 2 || erode == 5;
        modeS = erodeMode || p.getBackground ? 1 : info->DoKeepShadow;
        modeTB = erodeMode || bright ? 1 : info->DoKeepShadow;
        s = p.rear ? 1 : 0;
        rf = info->DoDeskewReferFront;
    }

    /* Refer-front bookkeeping: whether this call records that its angle may
     * be reused by the rear side; then the page's outputs reset. */
    void ReferFrontBookkeeping() {
        if (!rf) {
            if (p.firstStrip) info->nReferFrontValid = info->nAngleStored = 0;
        } else if (p.firstStrip) {
            info->nReferFrontValid = 0;
            store = !p.rear;
            if (store) info->nAngleStored = 0;
        } else {
            store = info->nReferFrontValid && !p.rear;
            if (!store && p.rear == info->nReferFrontValid) info->nAngleStored = 0;
        }
        *requestLines = 0;
        info->dExtraCropCompensationPage = 0;
        info->nBottomOpen = info->nBottomToEnd = 0;
    }

    /* The carrier-sheet record set gets its edge map back at the end. */
    void BackUpEdges() {
        if (!(c && info->pEdge && info->nEdgeSize > 0)) return;
        backup = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, info->nEdgeSize));
        if (!backup) {
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! - MemoryAllocatedSize=%u\n", info->nEdgeSize);
            status = kCdcNoMemory;
            failed = true;
        } else {
            CopyBlock(backup, info->pEdge, info->nEdgeSize);
        }
    }

    /* The front's stored angle mirrored for the rear, or the angle measured. */
    void MeasureAngle() {
        if (!failed && rf && info->nAngleStored) {
            angle = -info->dAngleLast[0];
            info->nAngleStored = 0;
            haveAngle = 1;
        } else if (!failed) {
            IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcGetSkewedAngle\n");
            haveAngle =
                cdcGetSkewedAngle(p.detectHorizontal ? 0xF0 : 0xC0, info, t(0.05), &angle, 0.1f, 2, 3, voteBase);
            if (store) info->nAngleStored = haveAngle;
        }
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "Ing: Deskewing-Angle=%f\n", angle);
        sinV = haveAngle ? std::sin(-angle * kDegToRad) : 0.0;
        cosV = haveAngle ? std::cos(angle * kDegToRad) : 1.0;
        tanV = haveAngle ? sinV / cosV : 0.0;
    }

    /* The edge map evened out along the rotated borders. */
    void CompensateRotatedBorders() {
        comp.assign(static_cast<size_t>(2 * (W + H)), 0);
        compTop = comp.data();
        compLeft = compTop + W;
        compRight = compLeft + H;
        compBottom = compRight + H;
        if (!haveAngle) return;
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcCompensateRotatedBorder\n");
        const int r = cdcCompensateRotatedBorder(info->pEdgeOrigin, W, H, info->nEdgeStep, angle, compTop, compLeft,
                                                 compRight, compBottom, 3, t(0.1), t(0.6));
        if (r > 0 || r == kCdcWrongParams)
            status = r;
        else
            status = r, failed = true;
    }

    /* Left and right; the rear that takes the front's crop searches no right
     * side. */
    void SearchSides(CdcCropLR& lr) {
        if (!p.detectHorizontal && p.cornersTop && p.cornersBottom) {
            info->nBorderPos_L_X = info->nDocPos_Left;
            info->nBorderPos_L_Y = (info->nDocPos_Top + info->nDocPos_Bottom) / 2;
        } else {
            IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcCroppingLeft\n");
            const int r = cdcCroppingLeft(lr, info, &found[1], &shadow[1]);
            if (r < 1) status = r;
        }
        if (!rearTakesFront) {
            if (!p.detectHorizontal && p.cornersTop && p.cornersBottom) {
                info->nBorderPos_R_X = info->nDocPos_Right;
                info->nBorderPos_R_Y = (info->nDocPos_Top + info->nDocPos_Bottom) / 2;
            } else {
                lr.comp = compRight;
                IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcCroppingRight\n");
                const int r = cdcCroppingRight(lr, info, &found[2], &shadow[2]);
                if (r < 1) status = r;
            }
        }
        if (c) L_X0 = info->nBorderPos_L_X, R_X0 = info->nBorderPos_R_X;
    }

    void SearchTop(const CdcCropTB& tb) {
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcCroppingTop\n");
        const int r = cdcCroppingTop(tb, info, found, shadow);
        if (r < 1) status = r;
        if (c && !p.detectHorizontal && p.cornersTop && p.cornersBottom)
            L_X0 = info->nBorderPos_L_X, R_X0 = info->nBorderPos_R_X;
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_T_X=%d\n", info->nBorderPos_T_X);
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_T_Y=%d\n", info->nBorderPos_T_Y);
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_L_X=%d\n", info->nBorderPos_L_X);
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_L_Y=%d\n", info->nBorderPos_L_Y);
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_R_X=%d\n", info->nBorderPos_R_X);
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_R_Y=%d\n", info->nBorderPos_R_Y);
    }

    /* False edges at the side the page is skewed toward. */
    void RemoveSideEdges() {
        if (!(!p.pageMode && eopGap > 0.2)) return;
        const int m0 = static_cast<int>((eopGap - 0.35) * R);
        const double lim = m0 <= 0 ? 1.0 : std::atan(double(m0) / W) * kRadToDeg;
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcRemoveEdgeSide\n");
        if (angle > lim)
            cdcRemoveEdgeSide(info->pEdgeOrigin, W, H, info->nEdgeStep, angle, info->nBorderPos_L_X,
                              t(0.35) + info->nBorderPos_L_Y);
        else if (angle < -lim)
            cdcRemoveEdgeSide(info->pEdgeOrigin, W, H, info->nEdgeStep, angle, info->nBorderPos_R_X,
                              t(0.35) + info->nBorderPos_R_Y);
    }

    /* A false bottom edge at the end of the page. */
    void RemoveFalseBottomEdge() {
        const int gap = eopGap > 0 ? static_cast<int>(eopGap * R) : 0;
        const int D = p.pageMode ? gap : eopGap > 0.4 ? static_cast<int>((eopGap - 0.35) * R) : 0;
        if (D <= 0) return;
        int sh = 0;
        if (angle > 0) {
            const int x = static_cast<int>(
                static_cast<int>(info->nBorderPos_L_X + info->nBorderPos_L_Y * tanV + 0.5) - H * tanV + 0.5);
            sh = x > W / 2 ? std::min(x - W / 2, R) : 0;
        } else {
            const int x = (W - 1) - static_cast<int>(static_cast<int>((W - 1 - info->nBorderPos_R_X) +
                                                                      info->nBorderPos_R_Y * tanV + 0.5) -
                                                     H * tanV + 0.5);
            sh = x < W / 2 ? std::max(x - W / 2, -R) : 0;
        }
        if (W / 2 <= t(3)) sh = 0;
        const int n = std::min(static_cast<int>(0.30000000000000004 * R), gap - 1);
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcSeekAndRemoveEdgeBottom\n");
        cdcSeekAndRemoveEdgeBottom(info->pEdgeOrigin, W, H, info->nEdgeStep, angle, W / 2 + sh, H - D, gap, 12, n,
                                   std::min(n, 4), 4);
    }

    /* A side the top search found replaces one the side search missed;
     * where both found it, the top's point moved along the border to the
     * side's row wins unless the side search lies further out on a page with
     * horizontal lines. */
    void ReconcileSheetSides(const int topFound[2], const int topShadow[2]) {
        L_X2 = info->nBorderPos_L_X, L_Y2 = info->nBorderPos_L_Y;
        R_X2 = info->nBorderPos_R_X, R_Y2 = info->nBorderPos_R_Y;
        int& LX = info->nBorderPos_L_X;
        int& RX = info->nBorderPos_R_X;
        if (topFound[0]) {
            if (!found[1]) {
                found[1] = topFound[0], shadow[1] = topShadow[0];
                LX = L_X1;
            } else {
                const int tL = L_X1 - static_cast<int>((info->nBorderPos_L_Y - L_Y1) * tanV + 0.5);
                if (!p.detectHorizontal || tL < LX) LX = tL;
            }
        } else if (!found[1]) {
            LX = L_X1;
        }
        if (topFound[1]) {
            if (!found[2]) {
                found[2] = topFound[1], shadow[2] = topShadow[1];
                RX = R_X1;
            } else {
                const int tR = R_X1 - static_cast<int>((info->nBorderPos_R_Y - R_Y1) * tanV + 0.5);
                if (!p.detectHorizontal || tR > RX) RX = tR;
            }
        } else if (!found[2]) {
            RX = R_X1;
        }
    }

    /* The bottom; on the carrier-sheet record set from the side searches'
     * own points, the sheet's sides as the top search left them kept. */
    void SearchBottom(CdcCropTB& tb, const int sideFound[2]) {
        const int topFound[2] = {found[1], found[2]}, topShadow[2] = {shadow[1], shadow[2]};
        if (c) {
            L_X1 = info->nBorderPos_L_X, R_X1 = info->nBorderPos_R_X;
            L_Y1 = info->nBorderPos_L_Y, R_Y1 = info->nBorderPos_R_Y;
            info->nBorderPos_L_X = L_X0, info->nBorderPos_R_X = R_X0;
            found[1] = sideFound[0], found[2] = sideFound[1];
        }
        tb.preCheck = 0;
        tb.corner = p.cornersBottom;
        tb.startMargin1 = eopGap;
        tb.startMargin2 = 0.3;
        tb.comp = compBottom;
        tb.v = 0;
        tb.K = X;
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcCroppingBottom\n");
        const int r = cdcCroppingBottom(tb, info, found, shadow);
        if (r < 1) status = r;
        if (c) ReconcileSheetSides(topFound, topShadow);
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_B_X=%d\n", info->nBorderPos_B_X);
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_B_Y=%d\n", info->nBorderPos_B_Y);
    }

    /* A border with the paper on both sides is no edge of it: the box goes
     * out to where the paper ends, or to the grid's edge (a page's bands of
     * one colour included); a document reaching the end of a strip asks for
     * the lines below it. */
    void OpenBorders() {
        open = cdcOpenBorders(info, tanV, rows, p.getBackground ? p.background : -1);
        if (open.top) found[0] = 1, shadow[0] = 0;
        if (open.left) found[1] = 1, shadow[1] = 0;
        if (open.right) found[2] = 1, shadow[2] = 0;
        if (open.bottom) found[3] = 1, shadow[3] = 0;
        info->nBottomOpen = open.bottomReachesEnd && !p.pageMode;
        info->nBottomToEnd = open.bottomToEnd;
    }

    /* The four borders on the grid: sides, top, then (unless the rear takes
     * the front's crop) the false edges and the bottom. */
    void FindBorders() {
        CdcCropLR lr{0xF0, 0, modeS, angle, tanV, compLeft, 12, 0.1f, eopGap, 0.3, H + margin2, 0.6, mx, mxw,
                     3, g08, g24, 0, sideGap, g08, 2, g04, g04, 18, 16, 40};
        SearchSides(lr);
        const int sideFound[2] = {found[1], found[2]};
        CdcCropTB tb{0xF0, p.pageMode && !p.firstStrip, info->DoKeepShadow, modeTB, p.cornersTop,
                     p.detectHorizontal, p.detectSide, p.detectSideDiff, !bright, g04, cosV, tanV, 0, 0, compTop, 12,
                     W + margin2, 3, reachTop, g08, g08, 0, a8, reachK, Xa, g24, Xb, g08, g08, 2, 5, g04, tx, g05,
                     g15, g04, g06, g04, 10, 18, 16, 40, 3};
        SearchTop(tb);
        if (rearTakesFront) return;
        RemoveSideEdges();
        RemoveFalseBottomEdge();
        SearchBottom(tb, sideFound);
        OpenBorders();
    }

    /* The grid's points kept before they are widened and turned into source
     * pixels; the shadow of each side. */
    void ChooseShadows() {
        info->nSmpBorderPos_T_X = info->nBorderPos_T_X, info->nSmpBorderPos_T_Y = info->nBorderPos_T_Y;
        info->nSmpBorderPos_L_X = info->nBorderPos_L_X, info->nSmpBorderPos_L_Y = info->nBorderPos_L_Y;
        info->nSmpBorderPos_R_X = info->nBorderPos_R_X, info->nSmpBorderPos_R_Y = info->nBorderPos_R_Y;
        info->nSmpBorderPos_B_X = info->nBorderPos_B_X, info->nSmpBorderPos_B_Y = info->nBorderPos_B_Y;
        ShT = t(info->ShadowT), ShL = t(info->ShadowL), ShR = t(info->ShadowR), ShB = t(info->ShadowB);
        sT = ShT, sL = ShL, sR = ShR, sB = ShB;
        if (!info->DoKeepShadow) {
            sT = Choose(shadow[0], ShT, minShadow);
            sB = Choose(shadow[3], ShB, minShadow);
            sL = info->nBorderPos_L_X > g02 ? Choose(shadow[1], ShL, minShadow) : ShL;
            sR = W - info->nBorderPos_R_X > g02 ? Choose(shadow[2], ShR, minShadow) : ShR;
        }
    }

    /* The front's box mirrored for the rear. */
    Mirrored MirrorFront() const {
        const int Wd = c ? W : sourceWidth;
        return {Wd - info->nBorderPosLast_T_X, Wd - info->nBorderPosLast_R_X, Wd - info->nBorderPosLast_L_X,
                Wd - info->nBorderPosLast_B_X, info->nBorderPosLast_T_Y, info->nBorderPosLast_R_Y,
                info->nBorderPosLast_L_Y,     info->nBorderPosLast_B_Y};
    }

    /* How far the rear's own top-left corner lies from the mirrored front's,
     * when it is near. */
    void RearOffset(const Mirrored& m, int* dx, int* dy) const {
        if (!(found[0] || found[1])) return;
        int T_X = info->nBorderPos_T_X, T_Y = info->nBorderPos_T_Y, L_X = info->nBorderPos_L_X,
            L_Y = info->nBorderPos_L_Y;
        if (found[0]) T_Y -= inward + sT;
        if (found[1]) L_X -= inward + sL;
        if (!found[0]) T_X = m.T_X, T_Y = m.T_Y;
        else if (!c) T_X = toSourceX(T_X), T_Y = toSourceY(T_Y);
        if (!found[1]) L_X = m.L_X, L_Y = m.L_Y;
        else if (!c) L_X = toSourceX(L_X), L_Y = toSourceY(L_Y);
        if (status <= 0) return;
        const double sv = sinV, cv = cosV;
        auto cornerX = [&](int tX, int tY, int lX, int lY) {
            return static_cast<int>(tX * sv * sv + lX * cv * cv + (lY - tY) * sv * cv);
        };
        auto cornerY = [&](int tX, int tY, int lX, int lY) {
            return static_cast<int>(tY * cv * cv + lY * sv * sv + (lX - tX) * sv * cv);
        };
        *dx = cornerX(T_X, T_Y, L_X, L_Y) - cornerX(m.T_X, m.T_Y, m.L_X, m.L_Y);
        *dy = cornerY(T_X, T_Y, L_X, L_Y) - cornerY(m.T_X, m.T_Y, m.L_X, m.L_Y);
        if (std::abs(*dx) > static_cast<int>(info->fScaleX * 0.4f * R + 0.5f)) *dx = 0;
        if (std::abs(*dy) > static_cast<int>(info->fScaleY * 0.4f * R + 0.5f)) *dy = 0;
    }

    /* The rear is the mirror image of the front: its box is the front's
     * mirrored, moved to the rear's own top-left corner when that is near. */
    void TakeFrontsBox() {
        const double sc = c ? 1.0 : double(info->fScaleY);
        const Mirrored m = MirrorFront();
        int dx = 0, dy = 0;
        RearOffset(m, &dx, &dy);
        info->nBorderPos_T_X = m.T_X + dx;
        info->nBorderPos_L_X = m.L_X + dx;
        info->nBorderPos_R_X = m.R_X + dx;
        info->nBorderPos_B_X = m.B_X + dx;
        info->nBorderPos_T_Y = m.T_Y + dy;
        info->nBorderPos_L_Y = m.L_Y + dy;
        info->nBorderPos_R_Y = m.R_Y + dy;
        info->nBorderPos_B_Y = m.B_Y + dy;
        info->dExtraCropCompensationPage = -dy / (R * sc) + info->dExtraCropCompensationLast;
        info->nCropFailed[s] = info->nCropFailed[0];
        failed = info->nCropFailed[s] != 0;
        widthOk = heightOk = true;
        if (c) {
            L_X2 = info->nBorderPos_L_X, L_Y2 = info->nBorderPos_L_Y;
            R_X2 = info->nBorderPos_R_X, R_Y2 = info->nBorderPos_R_Y;
        } else {
            cdcFindBottomCorner(info, angle, requestLines, sourceWidth, receivedHeight);
        }
    }

    /* The region of interest of a switched background, and its dump. */
    void SetRegionOfInterest() {
        if (info->nDoSetROI && info->pEdgeOrigin && info->nEdgeStep > 0 && info->pROIOrigin && info->nROIStep > 0) {
            const double margin = p.hasIR ? 0 : 0.02;
            const int bx[4] = {info->nBorderPos_T_X, info->nBorderPos_L_X, info->nBorderPos_R_X, info->nBorderPos_B_X};
            const int by[4] = {info->nBorderPos_T_Y, info->nBorderPos_L_Y, info->nBorderPos_R_Y, info->nBorderPos_B_Y};
            int r = cdcSetROIBorders(0xF0, 0, info->pEdgeOrigin, info->nEdgeStep, info->pROIOrigin, info->nROIStep, W,
                                     H, R, found, bx, by, tanV, margin);
            if (r == 1)
                r = cdcFillROIBorders(0xF0, 0, info->pSmpImageLum, info->nSmpStep, info->pEdgeOrigin, info->nEdgeStep,
                                      info->pROIOrigin, info->nROIStep, W, H, R, margin, !p.hasIR, p.background + 6,
                                      sT, 0, 0, sB);
            if (r < 1) {
                status = r;
                failed = true;
            } else if (r > 1) {
                IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Warning!! - Reset warning. Continue...\n");
                status = 1;
            }
        }
        if (!failed && info->pROIOrigin && info->nROIStep > 0)
            MDBG_IMG(5, info->pROIOrigin, W, H + info->nHeightEx, info->nROIStep, kImgGray, R, R,
                     "ImvaCDC_BorderROI.tif");
    }

    /* A dark border cut off when asked. */
    void CutDarkBorder() {
        if (!(!failed && (erode == 3 || erode == 4))) return;
        int cut[4] = {0, 0, 0, 0};
        IMVA_LOG_AS(kCdcL3, kSrc, kFn, "cdcCutDarkBorder\n");
        const int r = cdcCutDarkBorder(erode == 4, info, p.shadowFlags, cut, 12, angle);
        if (r < 1) {
            status = r;
            failed = true;
            return;
        }
        status = r;
        info->nBorderPos_T_Y += cut[0];
        info->nBorderPos_L_X += cut[1];
        info->nBorderPos_R_X -= cut[2];
        info->nBorderPos_B_Y -= cut[3];
        if (c) {
            L_X0 += cut[1], L_X1 += cut[1], L_X2 += cut[1];
            R_X0 -= cut[2], R_X1 -= cut[2], R_X2 -= cut[2];
        }
    }

    /* Top and bottom: accepted when a plausible height apart, then moved
     * inward, out by the shadow and the user's extra crop, held inside the
     * grid and turned into source pixels. */
    void PlaceTopAndBottom() {
        const float dTB = static_cast<float>(std::sqrt(float(
            long(info->nBorderPos_T_Y - info->nBorderPos_B_Y) * (info->nBorderPos_T_Y - info->nBorderPos_B_Y) +
            long(info->nBorderPos_T_X - info->nBorderPos_B_X) * (info->nBorderPos_T_X - info->nBorderPos_B_X))));
        if (!(!failed && static_cast<int>(dTB) >= static_cast<int>(kMinH * R))) return;
        heightOk = true;
        int &TX = info->nBorderPos_T_X, &TY = info->nBorderPos_T_Y, &BX = info->nBorderPos_B_X,
            &BY = info->nBorderPos_B_Y;
        /* An open border is no edge: it keeps its place. */
        const int inB = open.bottom ? 0 : inward, inT = open.top ? 0 : inward;
        BY = BY + inB + sB;
        TY = TY - inT - sT;
        info->dExtraCropCompensationPage = -double(inB) / R - double(sB) / R;
        const int eT = t(info->ExtraCropT), eB = t(info->ExtraCropB);
        /* the carrier-sheet cores apply their own crop inside the sheet */
        if (!c && (eB + BY) - (TY - eT) >= static_cast<int>(kMinH * R)) {
            BY += static_cast<int>(eB * cosV + 0.5);
            BX -= static_cast<int>(eB * sinV + 0.5);
            info->dExtraCropCompensationPage -= static_cast<int>(eB * cosV + 0.5) / double(R);
            TX += static_cast<int>(eT * sinV + 0.5);
            TY -= static_cast<int>(eT * cosV + 0.5);
        }
        if (c) return;
        const int last = (open.bottomToEnd ? rows : H) - 1;
        if (angle < 0) {
            TY = std::max(TY, static_cast<int>((TX - (W - 1)) * tanV + 0.5));
            BY = std::min(BY, static_cast<int>(last + BX * tanV + 0.5));
        } else {
            TY = std::max(TY, static_cast<int>(TX * tanV + 0.5));
            BY = std::min(BY, static_cast<int>(last + (BX - (W - 1)) * tanV + 0.5));
        }
        TX = toSourceX(TX);
        TY = toSourceY(TY);
        BX = toSourceX(BX);
        BY = toSourceY(BY);
    }

    /* Left and right: accepted when a plausible width apart, then moved
     * inward; on the carrier-sheet record set with their copies, out by the
     * shadow. */
    void PlaceSides() {
        const float dLR = static_cast<float>(std::sqrt(float(
            long(info->nBorderPos_L_Y - info->nBorderPos_R_Y) * (info->nBorderPos_L_Y - info->nBorderPos_R_Y) +
            long(info->nBorderPos_L_X - info->nBorderPos_R_X) * (info->nBorderPos_L_X - info->nBorderPos_R_X))));
        if (!(!failed && static_cast<int>(dLR) >= static_cast<int>(R * kMinW))) return;
        widthOk = true;
        int &LX = info->nBorderPos_L_X, &RX = info->nBorderPos_R_X;
        if (LX >= t(0.02)) LX -= inward;
        if (RX < W - t(0.02)) RX += inward;
        if (!c) return;
        /* The copies take the same steps; each takes the measured shadow
         * only away from the map's edge. */
        for (int* k : {&L_X0, &L_X1, &L_X2})
            if (*k >= t(0.02)) *k -= inward;
        for (int* k : {&R_X0, &R_X1, &R_X2})
            if (*k < W - t(0.02)) *k += inward;
        LX -= sL;
        RX += sR;
        for (int* k : {&L_X0, &L_X1, &L_X2}) *k -= *k > g02 ? sL : ShL;
        for (int* k : {&R_X0, &R_X1, &R_X2}) *k += W - *k > g02 ? sR : ShR;
    }

    /* The sides out by the shadow and the user's extra crop, held inside the
     * grid and turned into source pixels. */
    void ExtendSides() {
        int &LX = info->nBorderPos_L_X, &LY = info->nBorderPos_L_Y, &RX = info->nBorderPos_R_X,
            &RY = info->nBorderPos_R_Y;
        LX -= sL;
        RX += sR;
        const int eL = t(info->ExtraCropL), eR = t(info->ExtraCropR);
        if ((eR + RX) - (LX - eL) >= static_cast<int>(R * kMinW)) {
            LX -= static_cast<int>(eL * cosV + 0.5);
            LY -= static_cast<int>(eL * sinV + 0.5);
            RX += static_cast<int>(eR * cosV + 0.5);
            RY += static_cast<int>(eR * sinV + 0.5);
        }
        if (angle < 0) {
            LX = std::max(LX, static_cast<int>(LY * (-tanV) + 0.5));
            RX = std::min(RX, static_cast<int>((W - 1) + (RY - (H - 1)) * (-tanV) + 0.5));
        } else {
            LX = std::max(LX, static_cast<int>((LY - (H - 1)) * (-tanV) + 0.5));
            RX = std::min(RX, static_cast<int>((W - 1) + RY * (-tanV) + 0.5));
        }
        LX = toSourceX(LX);
        LY = toSourceY(LY);
        RX = toSourceX(RX);
        RY = toSourceY(RY);
    }

    /* The box from the borders found: region of interest, dark border,
     * plausible size, and the lines below the strip the lowest corner
     * needs. */
    void FinishBox() {
        SetRegionOfInterest();
        CutDarkBorder();
        PlaceTopAndBottom();
        PlaceSides();
        if (!failed && widthOk && !c) ExtendSides();
        if (!failed && widthOk && heightOk) {
            if (!c) {
                IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcFindBottomCorner\n");
                cdcFindBottomCorner(info, angle, requestLines, sourceWidth, receivedHeight);
            }
            info->nCropFailed[s] = 0;
        } else if (!failed) {
            status = kCdcTooSmall;
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Warning!! Too small document.\n");
            failed = true;
        }
    }

    /* A failed side keeps the measured document box where no border was
     * accepted. */
    void FallBack() {
        if (info->nCropFailed[s] && c) {
            if (!widthOk) {
                L_X0 = L_X1 = L_X2 = info->nBorderPos_L_X = info->nDocPos_Left;
                R_X0 = R_X1 = R_X2 = info->nBorderPos_R_X = info->nDocPos_Right;
                const int mid = static_cast<int>((receivedHeight / info->fScaleY) * 0.5);
                L_Y1 = L_Y2 = R_Y1 = R_Y2 = info->nBorderPos_L_Y = info->nBorderPos_R_Y = mid;
            }
            if (!heightOk) {
                info->dExtraCropCompensationPage = 0;
                info->nBorderPos_T_Y = info->nDocPos_Top;
                info->nBorderPos_B_Y = info->nDocPos_Bottom;
                info->nBorderPos_T_X = info->nBorderPos_B_X = static_cast<int>((sourceWidth / info->fScaleX) * 0.5);
            }
        } else if (info->nCropFailed[s]) {
            if (!widthOk) {
                info->nBorderPos_L_X = static_cast<int>(info->nDocPos_Left * info->fScaleX);
                info->nBorderPos_R_X = static_cast<int>(info->nDocPos_Right * info->fScaleX);
                info->nBorderPos_L_Y = info->nBorderPos_R_Y = receivedHeight / 2;
            }
            if (!heightOk) {
                info->dExtraCropCompensationPage = 0;
                info->nBorderPos_T_X = info->nBorderPos_B_X = sourceWidth / 2;
                info->nBorderPos_T_Y = static_cast<int>(info->nDocPos_Top * info->fScaleY);
                info->nBorderPos_B_Y = static_cast<int>(info->nDocPos_Bottom * info->fScaleY);
            }
        }
        if (info->nCropFailed[s]) {
            info->dAngleLast[s] = 0;
            *requestLines = 0;
            cdcFree(info->pROI);
            info->pROIOrigin = nullptr;
            info->nROIStep = 0;
        }
    }

    /* The front's box kept for a rear that takes it. */
    void KeepForRear() {
        if (!(!p.rear && info->DoCropReferFront)) return;
        info->nBorderPosLast_T_X = info->nBorderPos_T_X;
        info->nBorderPosLast_L_X = info->nBorderPos_L_X;
        info->nBorderPosLast_R_X = info->nBorderPos_R_X;
        info->nBorderPosLast_B_X = info->nBorderPos_B_X;
        info->nBorderPosLast_T_Y = info->nBorderPos_T_Y;
        info->nBorderPosLast_L_Y = info->nBorderPos_L_Y;
        info->nBorderPosLast_R_Y = info->nBorderPos_R_Y;
        info->nBorderPosLast_B_Y = info->nBorderPos_B_Y;
        info->nRequestHeightLastSaved = *requestLines;
        info->dExtraCropCompensationLast = info->dExtraCropCompensationPage;
    }

    /* On every path: the edge map back, the failure flag and angle of the
     * side, the fallback box and what the rear takes. */
    int End() {
        if (backup) {
            CopyBlock(info->pEdge, backup, info->nEdgeSize);
            IMVA_LOG_AS(kCdcL9, kSrc, kFn, "In: Free memory-pEdgeBackup=%p\n", static_cast<void*>(backup));
            cdcFree(backup);
        }
        if (failed) info->nCropFailed[s] = 1;
        info->dAngleLast[s] = angle;
        FallBack();
        KeepForRear();
        IMVA_LOG_AS(kCdcL3, kSrc, kFn, "Out: Deskewing-Angle=%f\n", info->dAngleLast[s]);
        const struct {
            const char* name;
            int value;
        } box[8] = {{"T_X", info->nBorderPos_T_X}, {"T_Y", info->nBorderPos_T_Y}, {"L_X", info->nBorderPos_L_X},
                    {"L_Y", info->nBorderPos_L_Y}, {"R_X", info->nBorderPos_R_X}, {"R_Y", info->nBorderPos_R_Y},
                    {"B_X", info->nBorderPos_B_X}, {"B_Y", info->nBorderPos_B_Y}};
        for (const auto& b : box)
            IMVA_LOG_AS(kCdcL3, kSrc, kFn, "Out: Cropping-Info->nBorderPos_%s=%d\n", b.name, b.value);
        IMVA_LOG_AS(kCdcL3, kSrc, kFn, "Out: RequestHeightLast=%d\n", *requestLines);
        IMVA_LOG_AS(kCdcL3, kSrc, kFn, "MSGOut: %d\n", status);
        return status;
    }
};

}  // namespace

int cdcCropDeskew(const CdcPageFlags& p, CDC_INFO* info, int* requestLines, int sourceWidth, int /*scanTop*/,
                  int receivedHeight, double eopGap) {
    IMVA_LOG(kCdcL3, kSrc, "In.\n");
    PageCrop pc(p, info, requestLines, sourceWidth, receivedHeight, eopGap);
    pc.ReferFrontBookkeeping();
    pc.BackUpEdges();
    pc.MeasureAngle();
    pc.CompensateRotatedBorders();
    pc.rearTakesFront = !info->nReferFrontValid && p.rear && info->DoCropReferFront;
    pc.rows = pc.H + info->nHeightEx;
    if (!pc.failed) pc.FindBorders();
    pc.ChooseShadows();
    if (!pc.failed && pc.rearTakesFront)
        pc.TakeFrontsBox();
    else if (!pc.failed && (pc.status > 0 || pc.status == kCdcWrongParams))
        pc.FinishBox();
    else
        pc.failed = true;
    return pc.End();
}

void cdcFindBottomCorner(const CDC_INFO* info, double angle, int* lines, int width, int height) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    *lines = 0;
    if (angle < 1.5 && angle > -1.5) return;
    const double t = std::tan(-angle * kDegToRad), m = -1 / t;
    const int yB = std::min(info->nBorderPos_B_Y + 25, height - 1);
    const int xB = angle > 0 ? std::min(info->nBorderPos_B_X + 25, width - 1)
                             : (info->nBorderPos_B_X <= 25 ? 0 : info->nBorderPos_B_X - 25);
    int xS, yS;
    if (angle > 0) {
        xS = info->nBorderPos_L_X <= 10 ? 0 : info->nBorderPos_L_X - 10;
        yS = info->nBorderPos_L_Y;
    } else {
        xS = info->nBorderPos_R_X + 10 >= width ? width - 1 : info->nBorderPos_R_X + 10;
        yS = info->nBorderPos_R_Y;
    }
    const int y = static_cast<int>((t * (yS - m * xS) - m * (yB - t * xB)) / (t - m));
    *lines = y > height ? y - height + 2 : 0;
    IMVA_LOG(kCdcL5, kSrc, "Out\n");
}

}  // namespace imva
