/* The output size of a page: the crop box in the deskewed plane, the
 * document rectangle and where the next strip's search starts. */
#include <cmath>

#include "CDCCommon.h"
#include "CDCReadData.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCReadData.c";

// Each 45-degree sector of 0 to 359 picks its nearest quarter turn: 44 gives 0, 45 to 134 give 90,
// and -90 becomes 270, sector 6, and gives 270.
int QuarterTurn(int angle) {
    int r = angle % 360;
    if (r < 0) r += 360;
    static const int kTurns[8] = {0, 90, 90, 180, 180, 270, 270, 0};
    return kTurns[r / 45];
}

// w and h are the output's sides after the quarter turn. Each needs at least 0.8 inch, 240 pixels
// at 300 dpi, and at most 65535 pixels.
bool SizeFails(int w, int h, const CDC_INPUT_INFO* in) {
    const int minW = static_cast<int>(float(in->XResolution) * 0.8f);
    const int minH = static_cast<int>(float(in->YResolution) * 0.8f);
    return w < minW || w > 65535 || h < minH || h > 65535;
}

}  // namespace

// The border points give a box in the deskewed plane; DoDeskew and DoCrop then choose the box and
// angle that go out, and the crop margin is added last. Returns kCdcNoEdge, with the whole strip
// as the box, when the crop has already failed or the document's size is out of range.
int cdcGetOutputImageSize(int rear, CDC_INPUT_INFO* in, CDC_INFO* info, CDC_DOC_INFO* doc, CDC_OUTPUT_INFO* out,
                          int orientation, int srcWidth, int srcHeight, int* dstWidth, int* dstHeight) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    const int s = rear != 0;
    out->nOutRotate = QuarterTurn(orientation);
    const bool turned = out->nOutRotate == 90 || out->nOutRotate == 270;
    int mx = 0, my = 0;
    if (info->dCropCompensation[s] > 0) {
        mx = static_cast<int>(info->dCropCompensation[s] * in->XResolution + 0.5);
        my = static_cast<int>(info->dCropCompensation[s] * in->YResolution + 0.5);
    }
    // Must run before the angle is read below; the zero is stored, so later readers see it too.
    if (!info->DoDeskew && info->dAngleLast[s] > -0.04 && info->dAngleLast[s] < 0.04) info->dAngleLast[s] = 0;
    // Appended rows have negative Y, so the whole strip runs from -f to srcHeight.
    const int f = in->nTopRowsAppended > 0 ? in->nTopRowsAppended : 0;
    auto output = [&](int w, int h) {
        out->OutWidth = turned ? h : w;
        out->OutHeight = turned ? w : h;
        *dstWidth = out->OutWidth;
        *dstHeight = out->OutHeight;
    };
    auto wholeStrip = [&] {
        out->dOutAngle[s] = 0;
        out->CropPosY_Beg = -f;
        out->CropPosY_End = srcHeight;
        out->CropPosX_Beg = 0;
        out->CropPosX_End = srcWidth;
        output(srcWidth, srcHeight + f);
    };
    int result = kCdcOk;
    const double a = info->dAngleLast[s];
    // sn is the sine of the negated angle. A scan point (x, y) lies at (c * x + sn * y, c * y - sn
    // * x) in the deskewed plane, and a deskewed point goes back as (c * x - sn * y, c * y + sn *
    // x); the formulas below are these two maps.
    const double sn = std::sin(-a * kDegToRad), c = std::cos(a * kDegToRad);
    const int TX = info->nBorderPos_T_X, TY = info->nBorderPos_T_Y, LX = info->nBorderPos_L_X;
    const int LY = info->nBorderPos_L_Y, RX = info->nBorderPos_R_X, RY = info->nBorderPos_R_Y;
    const int BX = info->nBorderPos_B_X, BY = info->nBorderPos_B_Y;
    bool noEdge = info->nCropFailed[s] != 0;
    if (!noEdge) {
        doc->dDocAngle = a;
        // One point per border is enough, since the points of a straight edge share one coordinate
        // once deskewed.
        const int yb = static_cast<int>(c * TY - sn * TX), ye = static_cast<int>(c * BY - sn * BX);
        const int xb = static_cast<int>(sn * LY + c * LX), xe = static_cast<int>(sn * RY + c * RX);
        doc->nDocWidth = xe - xb;
        doc->nDocHeight = ye - yb;
        const int w = turned ? doc->nDocHeight : doc->nDocWidth, h = turned ? doc->nDocWidth : doc->nDocHeight;
        // Stored in the side's record, so the failure outlasts this call.
        if (SizeFails(w, h, in)) info->nCropFailed[s] = 1;
        // The crossing of the left and top edges, turned back into the scan.
        doc->nDocPosX = static_cast<int>(c * c * LX + sn * sn * TX + sn * c * (LY - TY));
        doc->nDocPosY = static_cast<int>(sn * sn * LY + c * c * TY + sn * c * (LX - TX));
        noEdge = info->nCropFailed[s] != 0;
        if (!noEdge) {
            out->dOutAngle[s] = a;
            out->CropPosY_Beg = yb;
            out->CropPosY_End = ye;
            out->CropPosX_Beg = xb;
            out->CropPosX_End = xe;
            output(doc->nDocWidth, doc->nDocHeight);
            const int by = static_cast<int>(c * ye + sn * xe), bx = static_cast<int>(c * xe - sn * ye);
            // Follows the bottom edge from the bottom-right corner to column 0.
            int leftPos = static_cast<int>(std::tan(a * kDegToRad) * bx + by + 0.5);
            // At a positive angle the bottom-left corner is the lower one.
            int bottomPos = a > 0 ? static_cast<int>(by - sn * doc->nDocWidth + 0.5) : by;
            // Counts rows from this strip's end: with no page compensation, row 900 of a 1000-row
            // strip is stored as -100.
            const int shift = static_cast<int>(in->YResolution * info->dExtraCropCompensationPage) - srcHeight;
            info->nLastImageBottomLeftPos[s] = leftPos + shift;
            info->nLastImageBottomPos[s] = bottomPos + shift;
            if (info->DoDeskew && info->DoCrop) {
                // A turned output has its width along the scan's Y axis, so the resolutions change
                // places.
                const bool wide = out->OutWidth > out->OutHeight;
                const double longSide = !turned ? (wide ? double(out->OutWidth) / in->XResolution
                                                        : double(out->OutHeight) / in->YResolution)
                                                : (wide ? double(out->OutWidth) / in->YResolution
                                                        : double(out->OutHeight) / in->XResolution);
                if (longSide < info->dExtraCropCompensationDocMax) {
                    const int ex = static_cast<int>(in->XResolution * info->dExtraCropCompensation / c + 0.5);
                    const int ey = static_cast<int>(in->YResolution * info->dExtraCropCompensation / c + 0.5);
                    out->CropPosX_Beg -= ex;
                    out->CropPosX_End += ex;
                    out->CropPosY_Beg -= ey;
                    out->CropPosY_End += ey;
                    out->OutWidth += 2 * ex;
                    out->OutHeight += 2 * ey;
                    *dstWidth = out->OutWidth;
                    *dstHeight = out->OutHeight;
                }
            } else if (info->DoDeskew) {
                out->dOutAngle[s] = a;
                // The box around the whole deskewed strip; the angle's sign decides which corners
                // reach furthest. A 2000 x 1000 strip at 1 degree gives rows 0 to 1034 and columns
                // -17 to 1999.
                if (a >= 0) {
                    out->CropPosY_Beg = 0;
                    out->CropPosY_End = static_cast<int>(c * srcHeight - sn * srcWidth);
                    out->CropPosX_Beg = static_cast<int>(sn * srcHeight);
                    out->CropPosX_End = static_cast<int>(c * srcWidth);
                } else {
                    out->CropPosY_Beg = static_cast<int>(-sn * srcWidth);
                    out->CropPosY_End = static_cast<int>(c * srcHeight);
                    out->CropPosX_Beg = 0;
                    out->CropPosX_End = static_cast<int>(c * srcWidth + sn * srcHeight);
                }
                const int w = out->CropPosX_End - out->CropPosX_Beg, h = out->CropPosY_End - out->CropPosY_Beg;
                output(w, h);
                if (SizeFails(turned ? h : w, turned ? w : h, in)) wholeStrip();
            } else if (info->DoCrop) {
                out->dOutAngle[s] = 0;
                const int YT = yb, YB = ye, XL = xb, XR = xe;
                // Nothing is deskewed here, so this is the upright box around the tilted document,
                // each side set by the corner that reaches furthest that way.
                if (a > 0) {
                    out->CropPosY_Beg = static_cast<int>(sn * XR + c * YT);
                    out->CropPosY_End = static_cast<int>(sn * XL + c * YB);
                    out->CropPosX_Beg = static_cast<int>(c * XL - sn * YT);
                    out->CropPosX_End = static_cast<int>(c * XR - sn * YB);
                } else {
                    out->CropPosY_Beg = static_cast<int>(sn * XL + c * YT);
                    out->CropPosY_End = static_cast<int>(sn * XR + c * YB);
                    out->CropPosX_Beg = static_cast<int>(c * XL - sn * YB);
                    out->CropPosX_End = static_cast<int>(c * XR - sn * YT);
                }
                if (info->nDoCropWithinImage) {
                    if (out->CropPosX_Beg < 0) out->CropPosX_Beg = 0;
                    if (out->CropPosX_End > srcWidth) out->CropPosX_End = srcWidth;
                    if (out->CropPosY_Beg < -f) out->CropPosY_Beg = -f;
                    if (out->CropPosY_End > srcHeight) out->CropPosY_End = srcHeight;
                }
                if (in->nIsFirstStrip && out->CropPosY_Beg < 0) out->CropPosY_Beg = 0;
                const int w = out->CropPosX_End - out->CropPosX_Beg, h = out->CropPosY_End - out->CropPosY_Beg;
                output(w, h);
                if (SizeFails(turned ? h : w, turned ? w : h, in)) wholeStrip();
            } else {
                wholeStrip();
            }
        }
    }
    // Also reached after the size check above, so what that path has set, such as dDocAngle, is
    // taken back.
    if (noEdge) {
        info->dAngleLast[s] = 0;
        doc->dDocAngle = 0;
        out->dOutAngle[s] = 0;
        doc->nDocPosX = doc->nDocPosY = 0;
        info->nLastImageBottomLeftPos[s] = info->nLastImageBottomPos[s] = 0;
        info->dExtraCropCompensationPage = 0;
        wholeStrip();
        doc->nDocWidth = srcWidth;
        doc->nDocHeight = srcHeight + f;
        IMVA_LOG(kCdcL1, kSrc, "Warning!! No edge.\n");
        result = kCdcNoEdge;
    }
    // Comes after the limits, so the box can reach past the strip by the margin: 0.02 inch at 300
    // dpi adds 6 pixels per side, 12 to the width.
    out->CropPosY_Beg -= my;
    out->CropPosY_End += my;
    out->CropPosX_Beg -= mx;
    out->CropPosX_End += mx;
    out->OutWidth += 2 * mx;
    out->OutHeight += 2 * my;
    *dstWidth = out->OutWidth;
    *dstHeight = out->OutHeight;
    IMVA_LOG(kCdcL4, kSrc, "Out: CropPosY_Beg=%d\n", out->CropPosY_Beg);
    IMVA_LOG(kCdcL4, kSrc, "Out: CropPosY_End=%d\n", out->CropPosY_End);
    IMVA_LOG(kCdcL4, kSrc, "Out: CropPosX_Beg=%d\n", out->CropPosX_Beg);
    IMVA_LOG(kCdcL4, kSrc, "Out: CropPosX_End=%d\n", out->CropPosX_End);
    IMVA_LOG(kCdcL4, kSrc, "Out: OutWidth=%d\n", out->OutWidth);
    IMVA_LOG(kCdcL4, kSrc, "Out: OutHeight=%d\n", out->OutHeight);
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", result);
    return result;
}

// The front must be sized before the rear: with DoCropReferFront its size is kept in the output
// record, and the rear, while nCSTerminateState is 0, takes it instead of its own. A merge ignores
// the orientation, so no quarter turn is made.
int cdcGetCSOutputImageSize(int merge, int srcWidth, int srcHeight, int cropWithin, int orientation, long* dstWidth,
                            long* dstHeight) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    CDC_INPUT_INFO* in = cdcGetInputInfo();
    CDC_INFO* info = cdcGetCDCInfo();
    CDC_OUTPUT_INFO* out = cdcGetOutputInfo();
    const int saved = info->nDoCropWithinImage;
    // Lent to the call below only; the saved value is put back right after.
    info->nDoCropWithinImage = cropWithin;
    int w = 0, h = 0;
    const int r = cdcGetOutputImageSize(in->IsRearSide, in, info, cdcGetDocInfo(), out, merge ? 0 : orientation,
                                        srcWidth, srcHeight, &w, &h);
    info->nDoCropWithinImage = saved;
    const int upright = out->nOutRotate % 180 == 0;
    if (!in->IsRearSide && info->DoCropReferFront) {
        out->nCSFrontWidth = out->OutWidth;
        out->nCSFrontHeight = out->OutHeight;
        out->nCSFrontUpright = upright;
    } else if (in->IsRearSide && info->DoCropReferFront && info->nCSTerminateState == 0) {
        // If just one of the two sides is turned a quarter, the front's width is the rear's
        // height.
        const bool same = upright == out->nCSFrontUpright;
        const int fw = same ? out->nCSFrontWidth : out->nCSFrontHeight;
        const int fh = same ? out->nCSFrontHeight : out->nCSFrontWidth;
        // Moves the ends while OutWidth and OutHeight still hold the rear's own size; the box's
        // beginning stays.
        out->CropPosX_End += fw - out->OutWidth;
        out->CropPosY_End += fh - out->OutHeight;
        out->OutWidth = w = fw;
        out->OutHeight = h = fh;
    }
    *dstWidth = w;
    *dstHeight = h;
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", r);
    return r;
}

}  // namespace imva
