/* The carrier-sheet crop box made ready for the engine's output step: dark
 * border cut, size checks and extensions on the sample grid, conversion to
 * image pixels and the lines still needed below the strip. */
#include <algorithm>
#include <cmath>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskew.h"
#include "CDC/CDCDocProcess.h"
#include "CDCSCropDeskew.h"

namespace imva {

static const char* const kSrc = "CDCSCropDeskew";

namespace {

/* The eight border coordinates in the record's order. */
struct Box {
    // The order, four x values and then four y values, each as top, left, right, bottom, is also
    // that of nFrontBorderPos. The brace initialisers in Read, ToImage and the rear's mirroring
    // rely on it.
    int tx, lx, rx, bx, ty, ly, ry, by;
};

Box Read(const CDC_INFO* i) {
    return {i->nBorderPos_T_X, i->nBorderPos_L_X, i->nBorderPos_R_X, i->nBorderPos_B_X,
            i->nBorderPos_T_Y, i->nBorderPos_L_Y, i->nBorderPos_R_Y, i->nBorderPos_B_Y};
}

void Write(CDC_INFO* i, const Box& b) {
    i->nBorderPos_T_X = b.tx;
    i->nBorderPos_L_X = b.lx;
    i->nBorderPos_R_X = b.rx;
    i->nBorderPos_B_X = b.bx;
    i->nBorderPos_T_Y = b.ty;
    i->nBorderPos_L_Y = b.ly;
    i->nBorderPos_R_Y = b.ry;
    i->nBorderPos_B_Y = b.by;
}

/* (int)sqrt of the integer sum, taken in single precision. */
int Distance(int x0, int y0, int x1, int y1) {
    const int dx = x1 - x0, dy = y1 - y0;
    return int(std::sqrt(float(dx * dx + dy * dy)));
}

/* Sample pixels to image pixels. */
void ToImage(CDC_INFO* info) {
    // Adding 0.5 before the truncating cast rounds a non-negative product to the nearest pixel: x
    // = 101 at a scale of 2.5 gives 252.5 + 0.5 = 253.
    auto cx = [&](int x) { return int(double(float(x) * info->fScaleX) + 0.5); };
    // The extra rows at the top are taken off before scaling, so sample row nTopExRows becomes
    // image row 0.
    auto cy = [&](int y) { return int(double(float(y - info->nTopExRows) * info->fScaleY) + 0.5); };
    Box b = Read(info);
    b = {cx(b.tx), cx(b.lx), cx(b.rx), cx(b.bx), cy(b.ty), cy(b.ly), cy(b.ry), cy(b.by)};
    Write(info, b);
}

}  // namespace

int cdcsSetCSParameters(int nIsRearSide, int IsCarrierSheet, int IsCSInvert, int nIsMergeMode, int nErodeMode,
                        const int pnDoCutSide[4], int nImageWidth, int nImageHeight, int* pnRequestHeight,
                        double dEnlarge) {
    (void)IsCSInvert;
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    CDC_INFO* info = cdcGetCDCInfo();
    CDCS_CROP_STATE* cs = cdcsGetCropState();
    const int res = info->nResolution;
    int request = 0;
    const int g = nIsMergeMode ? int(res * dEnlarge) : 0;
    const int k = nIsRearSide ? 1 : 0;
    const double a = info->dAngleLast[k];
    // The sine is taken of the negated angle, so t is minus the tangent: at 2 degrees c is about
    // 0.999 and s and t are both about -0.035. The signs of the shifts and bounds below depend on
    // this.
    const double s = std::sin(-a * 0.01745329), c = std::cos(a * 0.01745329), t = s / c;
    // Box and rest are copied before any step changes them, because the failure paths below put
    // them back.
    const Box saved = Read(info);
    const double savedRest = info->dExtraCropCompensationPage;
    const int W = info->nWidth, H = info->nHeight;
    const float fTB = IsCarrierSheet ? 0.9f : 0.8f, fLR = IsCarrierSheet ? 1.0f : 0.8f;
    int result = 1;

    if (nIsRearSide && !cs->nRearSeparate && info->DoCropReferFront) {
        /* a rear that follows its front takes the front's box, mirrored */
        if (IsCarrierSheet) {
            const int* f = cs->nFrontBorderPos;
            const int Wi = nImageWidth;
            // Mirroring turns x into Wi - x and swaps the roles of left and right, while the y
            // values only change sides. With Wi = 1000, a front box from 100 to 700 becomes a rear
            // box from 300 to 900. The kept values are already image pixels, so ToImage must not
            // run on them again.
            Write(info, {Wi - f[0], Wi - f[2], Wi - f[1], Wi - f[3], f[4], f[6], f[5], f[7]});
            info->dExtraCropCompensationPage = cs->dFrontBottomRest;
            request = cs->nFrontRequestHeight;
            info->nCropFailed[1] = info->nCropFailed[0];
        } else {
            ToImage(info);
        }
        if (g > 0) {
            const int gc = int(c * info->fScaleX * g + 0.5), gs = int(s * info->fScaleX * g + 0.5);
            Box b = Read(info);
            b.tx += gs;
            b.ty -= gc;
            b.lx -= gc;
            b.ly -= gs;
            b.rx += gc;
            b.ry += gs;
            b.bx -= gs;
            b.by += gc;
            Write(info, b);
            // The rest is a length, pixels divided by resolution, so a margin in image pixels is
            // divided by the scale as well: 30 pixels at resolution 100 and scale 3 take off 0.1.
            info->dExtraCropCompensationPage -= gc / (float(res) * info->fScaleX);
        }
        /* Without a sheet the rear keeps its own box, mirrored from the
         * front's by the engine: it needs the lines below its own lowest
         * corner, or a skewed rear read in strips loses that corner. */
        if (!IsCarrierSheet && !info->nCropFailed[k])
            cdcFindBottomCorner(info, a, &request, nImageWidth, nImageHeight);
    } else {
        bool cutFailed = false;
        if (nErodeMode == 3 || nErodeMode == 4) {
            IMVA_LOG(kCdcL4, kSrc, "cdcCutDarkBorder\n");
            int cut[4] = {0, 0, 0, 0};
            const int r = cdcCutDarkBorder(nErodeMode == 4, info, pnDoCutSide, cut, 12, a);
            if (r <= 0) {
                info->nCropFailed[k] = 1;
                // After a failed cut the box and the rest stand as they did on entry. The size
                // checks and extensions are skipped, but the merge margin and the conversion to
                // image pixels still run.
                Write(info, saved);
                info->dExtraCropCompensationPage = savedRest;
                result = r;
                cutFailed = true;
            } else {
                // The cut amounts come in the order top, left, right, bottom, and a positive
                // amount moves its border inward.
                info->nBorderPos_T_Y += cut[0];
                info->nBorderPos_L_X += cut[1];
                info->nBorderPos_R_X -= cut[2];
                info->nBorderPos_B_Y -= cut[3];
                result = r;
            }
        }
        if (!cutFailed) {
            Box b = Read(info);
            // The minimum sizes scale with the resolution: at 200, a sheet document needs at least
            // 200 sample pixels between its left and right points.
            const int minTB = int(fTB * res), minLR = int(fLR * res);
            bool tbValid = false;
            if (Distance(b.tx, b.ty, b.bx, b.by) >= minTB) {
                const int eT = int(info->ExtraCropT * res), eB = int(info->ExtraCropB * res);
                // The extensions are applied only if the extended height still reaches the
                // minimum. Otherwise they are dropped, and the unextended pair still counts as
                // valid.
                if ((eB + b.by) - (b.ty - eT) >= minTB) {
                    // The point moves along the tilted side, not straight down: eB = 50 at 2
                    // degrees adds 50 to by and 1 to bx. What the box gains at the bottom is taken
                    // off the rest below it.
                    const int stepB = int(c * eB + 0.5);
                    b.by += stepB;
                    b.bx -= int(s * eB + 0.5);
                    info->dExtraCropCompensationPage -= double(stepB) / res;
                    b.tx += int(s * eT + 0.5);
                    b.ty -= int(c * eT + 0.5);
                }
                /* keep the box's top and bottom edges inside the image */
                const int topBound = a >= 0 ? int(b.tx * t + 0.5) : int((b.tx - (W - 1)) * t + 0.5);
                const int last = (info->nBottomToEnd ? H + info->nHeightEx : H) - 1;
                // The bottom edge is a tilted line through this point, so the limit is where that
                // line meets an image corner, not the last row itself. With W = 1000, last = 999,
                // bx = 499 and 2 degrees, the bound is 1016.
                const int bottomBound =
                    a >= 0 ? int((b.bx - (W - 1)) * t + last + 0.5) : int(b.bx * t + last + 0.5);
                if (topBound > b.ty) b.ty = topBound;
                if (bottomBound < b.by) b.by = bottomBound;
                tbValid = true;
            }
            auto restoreTB = [&] {
                b.tx = saved.tx;
                b.ty = saved.ty;
                b.bx = saved.bx;
                b.by = saved.by;
                info->dExtraCropCompensationPage = savedRest;
            };
            // The two pairs of points are judged separately. A pair that is too small goes back to
            // its entry values, which also undoes a dark-border cut, while the other pair keeps
            // its extension if it passed. Either failure sets the side's flag and the result 2;
            // the rest is restored only together with top and bottom.
            if (Distance(b.lx, b.ly, b.rx, b.ry) < minLR) {
                info->nCropFailed[k] = 1;
                result = 2;
                IMVA_LOG(kCdcL1, kSrc, "Warning!! Too small document.\n");
                b.lx = saved.lx;
                b.ly = saved.ly;
                b.rx = saved.rx;
                b.ry = saved.ry;
                if (!tbValid) restoreTB();
            } else {
                const int eL = int(info->ExtraCropL * res), eR = int(info->ExtraCropR * res);
                if ((eR + b.rx) - (b.lx - eL) >= minLR) {
                    b.rx += int(c * eR + 0.5);
                    b.ry += int(s * eR + 0.5);
                    b.lx -= int(c * eL + 0.5);
                    b.ly -= int(s * eL + 0.5);
                }
                // The side edges stand at right angles to the top edge, hence the slope -t per
                // row. At 2 degrees with H = 1000 and ly = 499 the bound is -16, so the point
                // itself may lie outside the image.
                const int leftBound = a >= 0 ? int((b.ly - (H - 1)) * (-t) + 0.5) : int(b.ly * (-t) + 0.5);
                const int rightBound =
                    a >= 0 ? int(b.ry * (-t) + (W - 1) + 0.5) : int((b.ry - (H - 1)) * (-t) + (W - 1) + 0.5);
                if (leftBound > b.lx) b.lx = leftBound;
                if (rightBound < b.rx) b.rx = rightBound;
                if (!tbValid) {
                    info->nCropFailed[k] = 1;
                    result = 2;
                    IMVA_LOG(kCdcL1, kSrc, "Warning!! Too small document.\n");
                    restoreTB();
                } else {
                    info->nCropFailed[k] = 0;
                }
            }
            Write(info, b);
        }
        if (g > 0) {
            // The margin is added after the bounds, so a merged side's box may reach past the
            // image. It is still in sample pixels here, which is why no scale is applied, unlike
            // in the branch for the following rear.
            const int gc = int(c * g + 0.5), gs = int(s * g + 0.5);
            Box b = Read(info);
            b.ty -= gc;
            b.by += gc;
            b.lx -= gc;
            b.rx += gc;
            b.tx += gs;
            b.ly -= gs;
            b.ry += gs;
            b.bx -= gs;
            Write(info, b);
            info->dExtraCropCompensationPage -= double(gc) / res;
        }
        ToImage(info);
        if (!info->nCropFailed[k]) cdcFindBottomCorner(info, a, &request, nImageWidth, nImageHeight);
        /* A bottom-corner walk cut by the strip's end asks for the lines down
         * to where the corner may lie, so that the output step can work the
         * crop out again on the strip with them (a merged side is captured
         * here and read without them). */
        if (IsCarrierSheet && !nIsMergeMode && !info->nCropFailed[k] && cs->nCornerCutRow > 0) {
            // Rounding up counts a partly covered row as needed. Cut row 420 with 20 extra top
            // rows and a scale of 3 gives 1200 rows, so a strip of 1000 lines asks for at least
            // 200 more.
            const int rows = int(std::ceil(double(cs->nCornerCutRow - info->nTopExRows) * info->fScaleY));
            request = std::max(request, rows - nImageHeight);
        }
    }

    if (pnRequestHeight) *pnRequestHeight = request;
    // The front's box is kept after its conversion to image pixels, together with its request and
    // rest. The front must therefore be processed before a rear that mirrors it.
    if (!nIsRearSide && info->DoCropReferFront) {
        const Box b = Read(info);
        const int keep[8] = {b.tx, b.lx, b.rx, b.bx, b.ty, b.ly, b.ry, b.by};
        for (int i = 0; i < 8; ++i) cs->nFrontBorderPos[i] = keep[i];
        cs->nFrontRequestHeight = request;
        cs->dFrontBottomRest = info->dExtraCropCompensationPage;
    }
    IMVA_LOG(kCdcL5, kSrc, "Out: Deskewing-Angle=%f\n", double(float(a)));
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_T_X=%d\n", info->nBorderPos_T_X);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_T_Y=%d\n", info->nBorderPos_T_Y);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_L_X=%d\n", info->nBorderPos_L_X);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_L_Y=%d\n", info->nBorderPos_L_Y);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_R_X=%d\n", info->nBorderPos_R_X);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_R_Y=%d\n", info->nBorderPos_R_Y);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_B_X=%d\n", info->nBorderPos_B_X);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_B_Y=%d\n", info->nBorderPos_B_Y);
    IMVA_LOG(kCdcL5, kSrc, "Out: nRequestHeight=%d\n", request);
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", result);
    return result;
}

}  // namespace imva
