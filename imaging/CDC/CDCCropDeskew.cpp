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

/* choose(o, w): the configured shadow width w unless the measured offset o is
 * larger in the same direction. */
int Choose(int o, int w, int minShadow) {
    if (std::abs(o) < std::abs(w) && ((o >= minShadow && w >= 1) || (o <= -minShadow && w < 0))) return w;
    return o;
}

}  // namespace

int cdcCropDeskew(const CdcPageFlags& p, CDC_INFO* info, int* requestLines, int sourceWidth, int /*scanTop*/,
                  int receivedHeight, double eopGap) {
    IMVA_LOG(kCdcL3, kSrc, "In.\n");
    const int R = info->nResolution;
    const int W = info->nWidth, H = info->nHeight;
    auto q = [R](double k) { return static_cast<int>(k * R + 0.5); };
    auto t = [R](double k) { return static_cast<int>(k * R); };
    /* The carrier-sheet record set looks for a sheet, larger than a document,
     * and keeps its box on the analysis grid with its edge map unchanged. */
    const bool c = p.recordSet != 0;
    const double kVote = c ? 1.45f : 1.2f, kMinW = c ? 1.0 : 0.8f, kMinH = c ? 0.9f : 0.8f;
    const double kReach = c ? 0.2 : 0.16f;
    const bool bright = p.getBackground && p.background > 96;
    const bool dark = p.getBackground && p.background <= 96;
    const bool deep = p.getBackground && p.background <= 64;
    const double docH = double(info->nDocPos_Bottom - info->nDocPos_Top) / R, mapH = double(H) / R;
    const int voteBase = static_cast<int>(kVote * (docH < 6 ? 0.6 : 0.9) * R);
    const int g02 = q(0.02), g04 = q(0.04), g05 = q(0.05), g06 = q(0.06), g08 = q(0.08), g12 = q(0.12);
    const int g15 = q(0.15), g24 = q(0.24);
    const int inward = t(-0.02);
    const int minShadow = deep ? q(0.01) : 0;
    double kP = dark ? 0.8f : 0.4f;
    if (mapH >= 7 && docH >= 6) kP = kMinW;
    const double kB = dark ? 1.0 : 0.6, kTop = p.firstStrip ? 1.0 : 0.3, kH = mapH < 7 ? 0.4 : 1.0;
    const double kS = p.detectHorizontal ? 0.4 : 0.25, kE = p.pageMode && p.firstStrip ? 0.32 : 0.4;
    const int margin2 = 2 * static_cast<int>((eopGap + 0.3) * R);
    const int a8 = static_cast<int>(R * (kP * (kE * g08)) + 0.5);
    const int X = static_cast<int>(R * (kP * (0.4 * g08)) + 0.5);
    const int Xa = static_cast<int>(X * 0.12 + 0.5), Xb = static_cast<int>(((g24 * kB) / g08) * X + 0.5);
    const int mx = std::max(2, static_cast<int>(0.5 * g08 + 0.5));
    const int mxw = static_cast<int>(mx * 0.9 * kMinH * R);
    const int sideGap = static_cast<int>(kH * static_cast<int>(R * ((kS * g08) * kMinH) + 0.5) + 0.5);
    const int reachTop = q(kTop), reachK = q(kReach);
    const int tx = bright && p.detectHorizontal ? g12 : g04;
    const int erode = info->DoErodeDarkBorder;
    const bool erodeMode = erode == 1 || erode == 2 || erode == 5;
    const int modeS = erodeMode || p.getBackground ? 1 : info->DoKeepShadow;
    const int modeTB = erodeMode || bright ? 1 : info->DoKeepShadow;
    const int s = p.rear ? 1 : 0;

    /* Refer-front bookkeeping. */
    const int rf = info->DoDeskewReferFront;
    bool store = false;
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
    double angle = 0;
    int found[4] = {0, 0, 0, 0}, shadow[4] = {0, 0, 0, 0};
    int status = kCdcOk;
    bool failed = false, widthOk = false, heightOk = false;
    int haveAngle = 0;
    uint8_t* backup = nullptr;
    if (c && info->pEdge && info->nEdgeSize > 0) {
        backup = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, info->nEdgeSize));
        if (!backup) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - MemoryAllocatedSize=%u\n", info->nEdgeSize);
            status = kCdcNoMemory;
            failed = true;
        } else {
            CopyBlock(backup, info->pEdge, info->nEdgeSize);
        }
    }
    if (!failed && rf && info->nAngleStored) {
        angle = -info->dAngleLast[0];
        info->nAngleStored = 0;
        haveAngle = 1;
    } else if (!failed) {
        IMVA_LOG(kCdcL4, kSrc, "cdcGetSkewedAngle\n");
        haveAngle = cdcGetSkewedAngle(p.detectHorizontal ? 0xF0 : 0xC0, info, t(0.05), &angle, 0.1f, 2, 3, voteBase);
        if (store) info->nAngleStored = haveAngle;
    }
    IMVA_LOG(kCdcL4, kSrc, "Ing: Deskewing-Angle=%f\n", angle);
    const double sinV = haveAngle ? std::sin(-angle * kDegToRad) : 0.0;
    const double cosV = haveAngle ? std::cos(angle * kDegToRad) : 1.0;
    const double tanV = haveAngle ? sinV / cosV : 0.0;
    std::vector<int> comp(static_cast<size_t>(2 * (W + H)), 0);
    int* compTop = comp.data();
    int* compLeft = compTop + W;
    int* compRight = compLeft + H;
    int* compBottom = compRight + H;
    if (haveAngle) {
        IMVA_LOG(kCdcL4, kSrc, "cdcCompensateRotatedBorder\n");
        const int r = cdcCompensateRotatedBorder(info->pEdgeOrigin, W, H, info->nEdgeStep, angle, compTop, compLeft,
                                                 compRight, compBottom, 3, t(0.1), t(0.6));
        if (r > 0 || r == kCdcWrongParams)
            status = r;
        else
            status = r, failed = true;
    }
    const bool rearTakesFront = !info->nReferFrontValid && p.rear && info->DoCropReferFront;
    /* The grid rows that hold lines, with the band below the scanned area of
     * a whole page. */
    const int rows = H + info->nHeightEx;
    CdcOpenBorders open;
    int &L_X0 = info->nBorderPosRef_L_X0, &R_X0 = info->nBorderPosRef_R_X0;
    int &L_X1 = info->nBorderPosRef_L_X1, &R_X1 = info->nBorderPosRef_R_X1;
    int &L_Y1 = info->nBorderPosRef_L_Y1, &R_Y1 = info->nBorderPosRef_R_Y1;
    int &L_X2 = info->nBorderPosRef_L_X2, &R_X2 = info->nBorderPosRef_R_X2;
    int &L_Y2 = info->nBorderPosRef_L_Y2, &R_Y2 = info->nBorderPosRef_R_Y2;
    if (!failed) {
        CdcCropLR lr{0xF0, 0, modeS, angle, tanV, compLeft, 12, 0.1f, eopGap, 0.3, H + margin2, 0.6, mx, mxw,
                     3, g08, g24, 0, sideGap, g08, 2, g04, g04, 18, 16, 40};
        if (!p.detectHorizontal && p.cornersTop && p.cornersBottom) {
            info->nBorderPos_L_X = info->nDocPos_Left;
            info->nBorderPos_L_Y = (info->nDocPos_Top + info->nDocPos_Bottom) / 2;
        } else {
            IMVA_LOG(kCdcL4, kSrc, "cdcCroppingLeft\n");
            const int r = cdcCroppingLeft(lr, info, &found[1], &shadow[1]);
            if (r < 1) status = r;
        }
        if (!rearTakesFront) {
            if (!p.detectHorizontal && p.cornersTop && p.cornersBottom) {
                info->nBorderPos_R_X = info->nDocPos_Right;
                info->nBorderPos_R_Y = (info->nDocPos_Top + info->nDocPos_Bottom) / 2;
            } else {
                lr.comp = compRight;
                IMVA_LOG(kCdcL4, kSrc, "cdcCroppingRight\n");
                const int r = cdcCroppingRight(lr, info, &found[2], &shadow[2]);
                if (r < 1) status = r;
            }
        }
        if (c) L_X0 = info->nBorderPos_L_X, R_X0 = info->nBorderPos_R_X;
        const int sideFound[2] = {found[1], found[2]};
        CdcCropTB tb{0xF0, p.pageMode && !p.firstStrip, info->DoKeepShadow, modeTB, p.cornersTop,
                     p.detectHorizontal, p.detectSide, p.detectSideDiff, !bright, g04, cosV, tanV, 0, 0, compTop, 12,
                     W + margin2, 3, reachTop, g08, g08, 0, a8, reachK, Xa, g24, Xb, g08, g08, 2, 5, g04, tx, g05,
                     g15, g04, g06, g04, 10, 18, 16, 40, 3};
        IMVA_LOG(kCdcL4, kSrc, "cdcCroppingTop\n");
        int r = cdcCroppingTop(tb, info, found, shadow);
        if (r < 1) status = r;
        if (c && !p.detectHorizontal && p.cornersTop && p.cornersBottom)
            L_X0 = info->nBorderPos_L_X, R_X0 = info->nBorderPos_R_X;
        IMVA_LOG(kCdcL4, kSrc, "Ing: Cropping-Info->nBorderPos_T_X=%d\n", info->nBorderPos_T_X);
        IMVA_LOG(kCdcL4, kSrc, "Ing: Cropping-Info->nBorderPos_T_Y=%d\n", info->nBorderPos_T_Y);
        if (!rearTakesFront) {
            if (!p.pageMode && eopGap > 0.2) {
                const int m0 = static_cast<int>((eopGap - 0.35) * R);
                const double lim = m0 <= 0 ? 1.0 : std::atan(double(m0) / W) * kRadToDeg;
                IMVA_LOG(kCdcL4, kSrc, "cdcRemoveEdgeSide\n");
                if (angle > lim)
                    cdcRemoveEdgeSide(info->pEdgeOrigin, W, H, info->nEdgeStep, angle, info->nBorderPos_L_X,
                                      t(0.35) + info->nBorderPos_L_Y);
                else if (angle < -lim)
                    cdcRemoveEdgeSide(info->pEdgeOrigin, W, H, info->nEdgeStep, angle, info->nBorderPos_R_X,
                                      t(0.35) + info->nBorderPos_R_Y);
            }
            const int gap = eopGap > 0 ? static_cast<int>(eopGap * R) : 0;
            const int D = p.pageMode ? gap : eopGap > 0.4 ? static_cast<int>((eopGap - 0.35) * R) : 0;
            if (D > 0) {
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
                IMVA_LOG(kCdcL4, kSrc, "cdcSeekAndRemoveEdgeBottom\n");
                cdcSeekAndRemoveEdgeBottom(info->pEdgeOrigin, W, H, info->nEdgeStep, angle, W / 2 + sh, H - D, gap, 12,
                                           n, std::min(n, 4), 4);
            }
            /* The sheet's sides as the top search left them are kept; the
             * side searches' own points go on to the bottom search. */
            int topFound[2] = {found[1], found[2]}, topShadow[2] = {shadow[1], shadow[2]};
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
            IMVA_LOG(kCdcL4, kSrc, "cdcCroppingBottom\n");
            r = cdcCroppingBottom(tb, info, found, shadow);
            if (r < 1) status = r;
            if (c) {
                L_X2 = info->nBorderPos_L_X, L_Y2 = info->nBorderPos_L_Y;
                R_X2 = info->nBorderPos_R_X, R_Y2 = info->nBorderPos_R_Y;
                /* A side the top search found replaces one the side search
                 * missed; where both found it, the top's point moved along
                 * the border to the side's row wins unless the side search
                 * lies further out on a page with horizontal lines. */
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
            IMVA_LOG(kCdcL4, kSrc, "Ing: Cropping-Info->nBorderPos_B_Y=%d\n", info->nBorderPos_B_Y);
            /* A border with the paper on both sides is no edge of it: the
             * box goes out to where the paper ends, or to the grid's edge (a
             * page's bands of one colour included); a document reaching the
             * end of a strip asks for the lines below it. */
            open = cdcOpenBorders(info, tanV, rows, p.getBackground ? p.background : -1);
            if (open.top) found[0] = 1, shadow[0] = 0;
            if (open.left) found[1] = 1, shadow[1] = 0;
            if (open.right) found[2] = 1, shadow[2] = 0;
            if (open.bottom) found[3] = 1, shadow[3] = 0;
            info->nBottomOpen = open.bottomReachesEnd && !p.pageMode;
            info->nBottomToEnd = open.bottomToEnd;
        }
    }
    /* Kept before the points are widened and turned into source pixels. */
    info->nSmpBorderPos_T_X = info->nBorderPos_T_X, info->nSmpBorderPos_T_Y = info->nBorderPos_T_Y;
    info->nSmpBorderPos_L_X = info->nBorderPos_L_X, info->nSmpBorderPos_L_Y = info->nBorderPos_L_Y;
    info->nSmpBorderPos_R_X = info->nBorderPos_R_X, info->nSmpBorderPos_R_Y = info->nBorderPos_R_Y;
    info->nSmpBorderPos_B_X = info->nBorderPos_B_X, info->nSmpBorderPos_B_Y = info->nBorderPos_B_Y;
    const int ShT = t(info->ShadowT), ShL = t(info->ShadowL), ShR = t(info->ShadowR), ShB = t(info->ShadowB);
    int sT = ShT, sL = ShL, sR = ShR, sB = ShB;
    if (!info->DoKeepShadow) {
        sT = Choose(shadow[0], ShT, minShadow);
        sB = Choose(shadow[3], ShB, minShadow);
        sL = info->nBorderPos_L_X > g02 ? Choose(shadow[1], ShL, minShadow) : ShL;
        sR = W - info->nBorderPos_R_X > g02 ? Choose(shadow[2], ShR, minShadow) : ShR;
    }
    auto toSourceX = [&](int x) { return static_cast<int>(x * info->fScaleX + 0.5); };
    auto toSourceY = [&](int y) { return static_cast<int>((y - info->nTopExRows) * info->fScaleY + 0.5); };
    if (!failed && rearTakesFront) {
        /* The rear is the mirror image of the front: its box is the front's
         * mirrored, moved to the rear's own top-left corner when that is near. */
        const int Wd = c ? W : sourceWidth;
        const double sc = c ? 1.0 : double(info->fScaleY);
        const int mT_X = Wd - info->nBorderPosLast_T_X, mL_X = Wd - info->nBorderPosLast_R_X;
        const int mR_X = Wd - info->nBorderPosLast_L_X, mB_X = Wd - info->nBorderPosLast_B_X;
        const int mT_Y = info->nBorderPosLast_T_Y, mL_Y = info->nBorderPosLast_R_Y;
        const int mR_Y = info->nBorderPosLast_L_Y, mB_Y = info->nBorderPosLast_B_Y;
        int dx = 0, dy = 0;
        if (found[0] || found[1]) {
            int T_X = info->nBorderPos_T_X, T_Y = info->nBorderPos_T_Y, L_X = info->nBorderPos_L_X,
                L_Y = info->nBorderPos_L_Y;
            if (found[0]) T_Y -= inward + sT;
            if (found[1]) L_X -= inward + sL;
            if (!found[0]) T_X = mT_X, T_Y = mT_Y;
            else if (!c) T_X = toSourceX(T_X), T_Y = toSourceY(T_Y);
            if (!found[1]) L_X = mL_X, L_Y = mL_Y;
            else if (!c) L_X = toSourceX(L_X), L_Y = toSourceY(L_Y);
            if (status > 0) {
                const double sv = sinV, cv = cosV;
                auto cornerX = [&](int tX, int tY, int lX, int lY) {
                    return static_cast<int>(tX * sv * sv + lX * cv * cv + (lY - tY) * sv * cv);
                };
                auto cornerY = [&](int tX, int tY, int lX, int lY) {
                    return static_cast<int>(tY * cv * cv + lY * sv * sv + (lX - tX) * sv * cv);
                };
                dx = cornerX(T_X, T_Y, L_X, L_Y) - cornerX(mT_X, mT_Y, mL_X, mL_Y);
                dy = cornerY(T_X, T_Y, L_X, L_Y) - cornerY(mT_X, mT_Y, mL_X, mL_Y);
                if (std::abs(dx) > static_cast<int>(info->fScaleX * 0.4f * R + 0.5f)) dx = 0;
                if (std::abs(dy) > static_cast<int>(info->fScaleY * 0.4f * R + 0.5f)) dy = 0;
            }
        }
        info->nBorderPos_T_X = mT_X + dx;
        info->nBorderPos_L_X = mL_X + dx;
        info->nBorderPos_R_X = mR_X + dx;
        info->nBorderPos_B_X = mB_X + dx;
        info->nBorderPos_T_Y = mT_Y + dy;
        info->nBorderPos_L_Y = mL_Y + dy;
        info->nBorderPos_R_Y = mR_Y + dy;
        info->nBorderPos_B_Y = mB_Y + dy;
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
    } else if (!failed && (status > 0 || status == kCdcWrongParams)) {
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
                IMVA_LOG(kCdcL1, kSrc, "Warning!! - Reset warning. Continue...\n");
                status = 1;
            }
        }
        if (!failed && info->pROIOrigin && info->nROIStep > 0)
            MDBG_IMG(5, info->pROIOrigin, W, H + info->nHeightEx, info->nROIStep, kImgGray, R, R,
                     "ImvaCDC_BorderROI.tif");
        if (!failed && (erode == 3 || erode == 4)) {
            int cut[4] = {0, 0, 0, 0};
            IMVA_LOG(kCdcL3, kSrc, "cdcCutDarkBorder\n");
            const int r = cdcCutDarkBorder(erode == 4, info, p.shadowFlags, cut, 12, angle);
            if (r < 1) {
                status = r;
                failed = true;
            } else {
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
        }
        const float dTB = static_cast<float>(std::sqrt(float(
            long(info->nBorderPos_T_Y - info->nBorderPos_B_Y) * (info->nBorderPos_T_Y - info->nBorderPos_B_Y) +
            long(info->nBorderPos_T_X - info->nBorderPos_B_X) * (info->nBorderPos_T_X - info->nBorderPos_B_X))));
        if (!failed && static_cast<int>(dTB) >= static_cast<int>(kMinH * R)) {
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
            if (!c) {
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
        }
        const float dLR = static_cast<float>(std::sqrt(float(
            long(info->nBorderPos_L_Y - info->nBorderPos_R_Y) * (info->nBorderPos_L_Y - info->nBorderPos_R_Y) +
            long(info->nBorderPos_L_X - info->nBorderPos_R_X) * (info->nBorderPos_L_X - info->nBorderPos_R_X))));
        if (!failed && static_cast<int>(dLR) >= static_cast<int>(R * kMinW)) {
            widthOk = true;
            int &LX = info->nBorderPos_L_X, &RX = info->nBorderPos_R_X;
            if (LX >= t(0.02)) LX -= inward;
            if (RX < W - t(0.02)) RX += inward;
            if (c) {
                /* The copies take the same steps; each takes the measured
                 * shadow only away from the map's edge. */
                for (int* k : {&L_X0, &L_X1, &L_X2})
                    if (*k >= t(0.02)) *k -= inward;
                for (int* k : {&R_X0, &R_X1, &R_X2})
                    if (*k < W - t(0.02)) *k += inward;
                LX -= sL;
                RX += sR;
                for (int* k : {&L_X0, &L_X1, &L_X2}) *k -= *k > g02 ? sL : ShL;
                for (int* k : {&R_X0, &R_X1, &R_X2}) *k += W - *k > g02 ? sR : ShR;
            }
        }
        if (!failed && widthOk && !c) {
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
        if (!failed && widthOk && heightOk) {
            if (!c) {
                IMVA_LOG(kCdcL4, kSrc, "cdcFindBottomCorner\n");
                cdcFindBottomCorner(info, angle, requestLines, sourceWidth, receivedHeight);
            }
            info->nCropFailed[s] = 0;
        } else if (!failed) {
            status = kCdcTooSmall;
            IMVA_LOG(kCdcL1, kSrc, "Warning!! Too small document.\n");
            failed = true;
        }
    } else {
        failed = true;
    }
    if (backup) {
        CopyBlock(info->pEdge, backup, info->nEdgeSize);
        IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pEdgeBackup=%p\n", static_cast<void*>(backup));
        cdcFree(backup);
    }
    if (failed) info->nCropFailed[s] = 1;
    info->dAngleLast[s] = angle;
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
    if (!p.rear && info->DoCropReferFront) {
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
    IMVA_LOG(kCdcL3, kSrc, "Out: Deskewing-Angle=%f\n", info->dAngleLast[s]);
    IMVA_LOG(kCdcL3, kSrc, "Out: Cropping-Info->nBorderPos_T_Y=%d, B_Y=%d, L_X=%d, R_X=%d\n", info->nBorderPos_T_Y,
             info->nBorderPos_B_Y, info->nBorderPos_L_X, info->nBorderPos_R_X);
    IMVA_LOG(kCdcL3, kSrc, "Out: RequestHeightLast=%d\n", *requestLines);
    IMVA_LOG(kCdcL3, kSrc, "MSGOut: %d\n", status);
    return status;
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
