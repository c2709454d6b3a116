/* The document inside a carrier sheet: the engine's border points describe
 * the sheet; they are moved below the sheet's pattern and inside its sides,
 * the sheet's own edges are erased from the edge map, the engine's border
 * searches run inside the sheet and the edge map is written back. All of
 * it on the engine's sample image. */
#include "CDCSCropDeskew.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CDC/CDCBlackBackgroundEdge.h"
#include "CDC/CDCBottomCorner.h"
#include "CDC/CDCCommon.h"
#include "CDC/CDCCropping.h"
#include "CDC/CDCGetSkewedAngle.h"
#include "CDC/CDCROIBorders.h"

namespace imva {

static const char* const kSrc = "CDCSCropDeskew";
static const char* const kFn = "cdcsCSCropDeskew";

namespace {

struct Pt {
    int x, y;
};

int Distance(Pt a, Pt b) {
    const int dx = b.x - a.x, dy = b.y - a.y;
    return int(std::sqrt(float(dx * dx + dy * dy)));
}

/* Shadow width or adjustment of one border, whichever the pair calls for. */
int ChooseAdjustment(int q, int w, int e) {
    if (q > 0 && std::abs(w) < std::abs(q) && w >= e) return q;
    if (std::abs(w) >= std::abs(q)) return w;
    if (w <= -e && q < 0) return q;
    return w;
}

/* The eight border coordinates and the rest below the bottom border. */
struct Saved {
    int tx, lx, rx, bx, ty, ly, ry, by;
    double rest;
};

Saved Save(const CDC_INFO* i) {
    return {i->nBorderPos_T_X, i->nBorderPos_L_X, i->nBorderPos_R_X, i->nBorderPos_B_X,  i->nBorderPos_T_Y,
            i->nBorderPos_L_Y, i->nBorderPos_R_Y, i->nBorderPos_B_Y, i->dExtraCropCompensationPage};
}

void Restore(CDC_INFO* i, const Saved& s) {
    i->nBorderPos_T_X = s.tx;
    i->nBorderPos_L_X = s.lx;
    i->nBorderPos_R_X = s.rx;
    i->nBorderPos_B_X = s.bx;
    i->nBorderPos_T_Y = s.ty;
    i->nBorderPos_L_Y = s.ly;
    i->nBorderPos_R_Y = s.ry;
    i->nBorderPos_B_Y = s.by;
    i->dExtraCropCompensationPage = s.rest;
}

/* The sizes of the border searches inside the sheet. */
struct SearchSizes {
    int modeTB, modeLR, d08, d04, gapTB, gapLR, bigTB, bigLR, small, mid, span;
};

/* One call: its arguments, the selected record set and what each step hands
 * on to the next, one member function a step. */
struct Crop {
    /* the call's arguments */
    double* pdSheetTail;
    int nIsRearSide, bIsDuplex, bHasIRImage;
    double dDetectSideRange;
    int DoBlackBGPassCrop, bDarkBackground, bIsA5, nIsMergeMode, type, bBlackBgSheet, nIsNotTopAlignedDoc;
    int CSLeftX, CSLeftY, CSRightX, CSRightY, CSRearOffsetX;
    double CSPtnHeight;

    CDC_INFO* info = nullptr;
    CDC_BACKGROUND_INFO* bg = nullptr;
    CDCS_CROP_STATE* cs = nullptr;
    int k = 0, res = 0, W = 0, H = 0;
    double a = 0, s = 0, c = 0, t = 0;
    double tail = 0, inMargin = 0;
    Saved saved{};
    bool getBg = false, erodeMode = false;
    int bgVal = 0, lumDiff = 0, redo = 0, cropTop = 0;
    int result = 1;
    bool completed = false;
    uint8_t* backup = nullptr;
    int* comp = nullptr;
    uint8_t* edge = nullptr;
    int es = 0;
    int *compTop = nullptr, *compLeft = nullptr, *compRight = nullptr, *compBottom = nullptr;
    /* edge bits of the angle and side searches */
    uint8_t mA = 0, mS = 0;
    int found[4] = {0, 0, 0, 0}, shadow[4] = {0, 0, 0, 0};
    int cropL = 1, cropR = 1, atEnd = 0;
    /* the background band below the bottom: whether it clears background
     * edges, its level and tolerances, and its mean */
    int check = 0, black = 0, level = 0, tol = 0, rmTol = 0, mean = 0;
    bool bothFell = false, leftOn = false, rightOn = false, noBgCompare = false;
    Pt leftRef{}, rightRef{};
    int searchLen = 0;
    /* the top point below the pattern, the bottom point before the sheet
     * end moved it, and the pattern's height */
    Pt T{}, B{};
    int h = 0;
    int sL = 0, sR = 0;
    int vT = 0, vL = 0, vR = 0, vB = 0;

    int d(double inches) const { return int(inches * res + 0.5); }
    void SetAngle(double angle) {
        a = angle;
        s = std::sin(-a * 0.01745329);
        c = std::cos(a * 0.01745329);
        t = s / c;
    }
    /* p moved down the sheet by `len` sample pixels. */
    Pt Down(Pt p, int len) const { return {p.x - int(s * len + 0.5), p.y + int(c * len + 0.5)}; }
    /* Row where the line of slope t through p crosses column x. */
    int RowAt(Pt p, int x) const { return p.y + int(t * (x - p.x) + 0.5); }
    void DumpEdges(const char* name) const {
        MDBG_IMG(5, info->pEdgeOrigin, W, H + info->SmpHeightExtra, info->nEdgeStep, 2, res, res, name);
    }
    uint8_t MaskTB() const { return uint8_t(mA | 0xC0); }

    /* The records, the saved borders and the two switches: redo enables the
     * black-background marking of the plain path and the write-back of a
     * re-estimated angle. */
    void Begin() {
        info = cdcGetCDCInfo();
        bg = cdcGetBgInfo();
        cs = cdcsGetCropState();
        k = nIsRearSide ? 1 : 0;
        res = info->nResolution;
        W = info->nWidth, H = info->nHeight;
        tail = 0;
        if (pdSheetTail) *pdSheetTail = 0;
        inMargin = cdcGetInputInfo()->dEOPGap;
        saved = Save(info);
        cs->nCornerCutRow = 0;
        getBg = bg->nDoGetBackground[k] != 0;
        bgVal = bg->backgroundVal[k], lumDiff = bg->backgroundLumDiff[k];
        if ((type & 0x20) && !(bBlackBgSheet && nIsNotTopAlignedDoc)) {
            redo = 0;
            cropTop = nIsNotTopAlignedDoc;
        } else {
            redo = bBlackBgSheet;
            cropTop = bBlackBgSheet || nIsNotTopAlignedDoc;
        }
        SetAngle(info->dAngleLast[k]);
        const int erode = info->DoErodeDarkBorder;
        erodeMode = erode == 1 || erode == 2 || erode == 5;
    }

    /* The sheet's start sides; false when the call has nothing to do: no
     * sheet in merge mode, a rear that takes the front's result, or a
     * black-backed sheet on a very dark background. */
    bool SheetCropApplies() {
        if (type) {
            info->nBorderPos_L_X = cs->nStartLeftX;
            info->nBorderPos_R_X = cs->nStartRightX;
        } else if (nIsMergeMode) {
            return false;
        }
        if (nIsRearSide && !cs->nRearSeparate && info->DoCropReferFront) {
            tail = cs->dFrontSheetTail;
            info->nCropFailed[1] = info->nCropFailed[0];
            return false;
        }
        return !(bBlackBgSheet && !(type & 0x20) && getBg && bgVal <= 24);
    }

    /* The edge map is written back at the end: a copy of it. */
    bool SaveEdgeMap() {
        if (!info->pEdge) {
            info->nCropFailed[k] = 1;
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! - No CDCInfo.pEdge.\n");
            result = kCdcWrongProcedure;
            return false;
        }
        backup = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, info->nEdgeSize));
        if (!backup) {
            info->nCropFailed[k] = 1;
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! - Memory allocated. AllocatedSize=%u\n", info->nEdgeSize);
            result = kCdcNoMemory;
            return false;
        }
        std::memcpy(backup, info->pEdge, info->nEdgeSize);
        return true;
    }

    /* The edge map without its low bits, the searches' compensation rows and
     * the sheet's reference points. */
    bool PrepareSearch() {
        edge = info->pEdgeOrigin;
        es = info->nEdgeStep;
#pragma omp parallel for schedule(static)
        for (int y = 0; y < H; ++y) {
            uint8_t* row = edge + ptrdiff_t(y) * es;
            for (int x = 0; x < W; ++x) row[x] &= 0xF0;
        }
        const uint32_t compBytes = uint32_t(W + H) * 8u;
        comp = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, compBytes));
        if (!comp) {
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! - Memory allocated. AllocatedSize=%u\n", compBytes);
            info->nCropFailed[k] = 1;
            result = kCdcNoMemory;
            return false;
        }
        std::memset(comp, 0, compBytes);
        compTop = comp;
        compLeft = comp + W;
        compRight = comp + W + H;
        compBottom = comp + W + 2 * H;
        mA = bHasIRImage ? 0xE0 : 0x40, mS = bHasIRImage ? 0xF0 : 0x50;
        noBgCompare = cs->nNoBgCompare[k] != 0;
        const bool rear = bIsDuplex && nIsRearSide;
        leftRef = rear ? Pt{W - CSRightX + CSRearOffsetX, CSRightY} : Pt{CSLeftX, CSLeftY};
        rightRef = rear ? Pt{W - CSLeftX + CSRearOffsetX, CSLeftY} : Pt{CSRightX, CSRightY};
        searchLen = double(info->nDocPos_Bottom - info->nDocPos_Top) / res >= 6.0 ? int(res * 1.4400000214576723)
                                                                                   : int(res * 0.9600000143051147);
        return true;
    }

    /* black-background edge marking */
    bool MarkBlack(int lvl, int tl, int margin) {
        const int r = cdcGetBlackBackgroundEdge(0xFF, 0, 1, margin, info->pSmpImageLum, info->pROIOrigin, edge, W, H,
                                                info->nSmpStep, info->nROIStep, es, lvl, tl, 1);
        if (r <= 0) {
            result = r;
            info->nCropFailed[k] = 1;
            return false;
        }
        mA |= 0x01;
        mS |= 0x01;
        DumpEdges("ImvaCDC_CDCS_edge_BlackCS.tif");
        return true;
    }

    /* the top below the pattern */
    bool MoveTopBelowPattern() {
        h = d(CSPtnHeight);
        T = Down({info->nBorderPos_T_X, info->nBorderPos_T_Y}, h);
        info->nBorderPos_T_X = T.x;
        info->nBorderPos_T_Y = T.y;
        B = {info->nBorderPos_B_X, info->nBorderPos_B_Y};
        if (Distance(T, B) < int(1.2000000476837158 * res)) {
            info->nCropFailed[k] = 1;
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Warning!! Too small document.\n");
            result = kCdcTooSmall;
            return false;
        }
        saved.tx = T.x;
        saved.ty = T.y;
        return true;
    }

    /* where the sheet ends: a point of its end line */
    Pt SheetEndPoint() const {
        const int Ls = ((type & 0x20) && !(type & 0x0B)) ? d(4.07) : d(12.59), Lh = d(6.2);
        auto Yof = [&](int len) { return RowAt(Down(T, len), B.x); };
        int length = Ls;
        if (Yof(Ls) > Yof(Lh)) {
            const int yh = Yof(Lh);
            const int band = int(d(0.2) / std::fabs(c) + 0.5);
            const double rest = yh < H ? double(H - yh) / res : 0;
            if (rest >= 4.0)
                length = Ls;
            else if (B.y < yh - band)
                length = Lh;
            else if (B.y < yh + band)
                length = bIsA5 ? Lh : Ls;
            else
                length = Ls;
        }
        return Down(T, length - d(0.2));
    }

    /* A side point on the sheet, moved below the pattern when it lies in
     * it; else its fallback. */
    bool OnSheet(Pt P, int& px, int& py, int& inner, int altX, int altY) const {
        const int h2 = h / 2;
        const int topY = T.y - int(t * (T.x - px) + 0.5);
        const int botY = P.y + int(t * (px - P.x) + 0.5);
        if (topY <= py && py < botY) {
            if (py < topY + h2) {
                const int dist = int(std::abs(py - topY) * c + 0.5) + h2;
                const int dx = int(s * dist + 0.5);
                px -= dx;
                py += int(c * dist + 0.5);
                inner -= dx;
            }
            return true;
        }
        px = altX;
        py = altY;
        return false;
    }

    /* side points on the sheet, or their fallbacks */
    void PlaceSidePoints(Pt P) {
        leftOn = OnSheet(P, info->nBorderPos_L_X, info->nBorderPos_L_Y, cs->nInnerLeftX, cs->nAltLeftX,
                         cs->nAltLeftY);
        rightOn = OnSheet(P, info->nBorderPos_R_X, info->nBorderPos_R_Y, cs->nInnerRightX, cs->nAltRightX,
                          cs->nAltRightY);
        bothFell = !leftOn && !rightOn;
    }

    /* which sides are still searched */
    void DecideSideSearches() {
        if (bothFell) return;
        if (DoBlackBGPassCrop && bDarkBackground) {
            if (leftOn) {
                cropL = 0;
                found[1] = 1;
            }
            if (rightOn) {
                cropR = 0;
                found[2] = 1;
            }
            return;
        }
        const int m = d(0.3);
        if (leftOn) {
            const Pt in{leftRef.x + int(c * m + 0.5), leftRef.y + int(s * m + 0.5)};
            const int xl = in.x - int(t * (info->nBorderPos_L_Y - in.y) + 0.5);
            cropL = xl > info->nBorderPos_L_X;
            found[1] = !cropL;
        }
        if (rightOn) {
            const Pt in{rightRef.x - int(c * m + 0.5), rightRef.y - int(s * m + 0.5)};
            const int xr = in.x - int(t * (info->nBorderPos_R_Y - in.y) + 0.5);
            cropR = xr <= info->nBorderPos_R_X;
            found[2] = !cropR;
        }
    }

    /* the sheet's end line against the bottom point */
    void MeetSheetEnd(Pt P) {
        const int Yend = RowAt(P, info->nBorderPos_B_X);
        if (Yend > info->nBorderPos_B_Y) {
            tail = double(Yend - info->nBorderPos_B_Y) / res;
            atEnd = 0;
        } else {
            info->dExtraCropCompensationPage += double(info->nBorderPos_B_Y - Yend) / res;
            info->nBorderPos_B_Y = Yend;
            atEnd = 1;
        }
    }

    /* whether the bottom counts as found */
    void SetBottomFound() {
        const bool lumBottom = noBgCompare ? bg->nDoUseBackgroundLum != 0
                                           : bg->nDoUseBackgroundLum && getBg && bgVal > 64 &&
                                                 info->nBorderPos_B_Y > H - (d(0.05) + d(0.08));
        if (lumBottom) {
            found[3] = 0;
            atEnd = 1;
        } else {
            found[3] = !atEnd;
        }
    }

    /* The mean of rows [y0, y1) of the band beside the middle of the
     * bottom, 0.1 inch on either side of the middle 0.4 inch; false when no
     * row of it lies on the image. */
    bool BandMean(int y0, int y1, double* out) const {
        const int b10 = d(0.1), b20 = d(0.2), half = W >> 1;
        if (y0 < 0) y0 = 0;
        if (y1 > H) y1 = H;
        if (y1 <= y0) return false;
        long sum = 0;
        for (int y = y0; y < y1; ++y) {
            const uint8_t* l = info->pSmpImageLum + ptrdiff_t(y) * info->nSmpStep;
            for (int x = half - b20 - b10; x < half - b20; ++x) sum += l[x];
            for (int x = half + b20; x < half + b20 + b10; ++x) sum += l[x];
        }
        *out = double(sum) / (double(y1 - y0) * 2 * b10);
        return true;
    }

    /* the background band beside the middle of the bottom: its mean, below
     * the sheet's end when the bottom lies there and it looks like the
     * document's; false when no band was measured */
    bool MeasureBottomBand() {
        if (W <= 2 * (d(0.2) + d(0.1))) return false;
        const int Ymid = info->nBorderPos_B_Y + int(t * ((W >> 1) - info->nBorderPos_B_X) + 0.5);
        const int rows = d(0.05);
        const int start1 = atEnd ? Ymid - (d(0.05) + d(0.08)) : Ymid + d(0.08);
        double m1 = 0;
        if (!BandMean(start1, start1 + rows, &m1)) return false;
        mean = int(m1 + 0.5);
        if (!atEnd) return true;
        int s2 = Ymid + d(0.08), e2 = std::min(s2 + rows, H);
        bool band2 = s2 < H && e2 > s2;
        if (!band2 && H - Ymid > d(0.02)) {
            s2 = H - d(0.02);
            e2 = H;
            band2 = true;
        }
        double m2 = 0;
        if (band2 && BandMean(s2, e2, &m2) && ((getBg && mean >= bgVal + lumDiff) || mean > 192))
            mean = int(m2 + 0.5);
        return true;
    }

    /* the background checks the band's mean sets, and the sides whose
     * strip inside does not look like the background are left as found */
    void CheckSidesAgainstBand() {
        check = black = 1;
        if (getBg) {
            if (std::abs(bgVal - mean) >= 64)
                check = black = bBlackBgSheet;
            else if (mean <= 29 && bgVal <= 23)
                mS |= 0x20;
        }
        level = mean;
        tol = lumDiff + 20;
        rmTol = lumDiff + 32;
        if (!bothFell) {
            cdcsCheckCSBackground(info, check, level, tol, &cropL, &cropR, nullptr, nullptr, d(0.06), d(0.05));
            if (!leftOn) cropL = 1;
            if (!rightOn) cropR = 1;
            found[1] = leftOn ? !cropL : 0;
            found[2] = rightOn ? !cropR : 0;
        }
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: nDoCropLeft=%d\n", cropL);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: nDoCropRight=%d\n", cropR);
    }

    /* the black-background marking after the band */
    bool MarkBlackBesideSheet(bool measured) {
        if (!measured) check = black = level = tol = rmTol = mean = 0;
        if (bothFell) found[1] = found[2] = 0;
        const bool measuredBlack = black && mean <= 90;
        if (redo) return measuredBlack ? MarkBlack(level, tol, d(0.06)) : MarkBlack(0x40, 6, d(0.06));
        if (measuredBlack) return MarkBlack(level, tol, d(std::max(dDetectSideRange, 0.06)));
        return true;
    }

    /* The sheet's geometry: the document's top, its bottom at the sheet's
     * end, the sides still to search and the background beside the bottom. */
    bool SheetGeometry() {
        if (!MoveTopBelowPattern()) return false;
        const Pt P = SheetEndPoint();
        PlaceSidePoints(P);
        DecideSideSearches();
        MeetSheetEnd(P);
        SetBottomFound();
        const bool measured = !noBgCompare && MeasureBottomBand();
        if (measured) CheckSidesAgainstBand();
        return MarkBlackBesideSheet(measured);
    }

    /* the sheet's own edges */
    void RemoveSheetEdges() {
        const int X[4] = {info->nBorderPos_T_X, info->nBorderPos_L_X, info->nBorderPos_R_X, info->nBorderPos_B_X};
        const int Y[4] = {info->nBorderPos_T_Y, info->nBorderPos_L_Y, info->nBorderPos_R_Y, info->nBorderPos_B_Y};
        cdcsCSRemoveEdge(info->pSmpImageLum, edge, W, H, info->nSmpStep, es, res, cropL, cropR, atEnd, a, X, Y,
                         leftRef.x, leftRef.y, rightRef.x, rightRef.y, check, level, rmTol);
        DumpEdges("ImvaCDC_CDCS_edge.tif");
    }

    void ReestimateAngle() {
        if (!(redo || nIsNotTopAlignedDoc)) return;
        double angle = 0;
        if (cdcGetSkewedAngle(mA, info, int(0.05 * res), &angle, 0.1f, 2, 3, searchLen)) SetAngle(angle);
    }

    /* where the side searches start: inside the sheet when the bottom lies
     * at its end */
    void SetSearchStarts() {
        sL = info->nBorderPos_L_X, sR = info->nBorderPos_R_X;
        if (!atEnd) return;
        if (cropL) {
            sL = cs->nInnerLeftX;
        } else if (cs->nInnerLeftX - info->nBorderPos_L_X >= d(0.12)) {
            sL = cs->nInnerLeftX;
            cropL = 1;
        }
        if (cropR) {
            sR = cs->nInnerRightX;
        } else if (info->nBorderPos_R_X - cs->nInnerRightX >= d(0.12)) {
            sR = cs->nInnerRightX;
            cropR = 1;
        }
    }

    SearchSizes Sizes() const {
        const bool noShadowTB = erodeMode || (getBg && bgVal > 96);
        SearchSizes z;
        z.modeTB = noShadowTB ? 1 : cs->nShadowMode;
        z.modeLR = (erodeMode || getBg) ? 1 : cs->nShadowMode;
        z.d08 = d(0.08), z.d04 = d(0.04);
        const int margin2 = 2 * int((inMargin + 0.3) * res);
        z.gapTB = W + margin2, z.gapLR = H + margin2;
        const double fh = bg->nDoDetectHorizontal[k] ? 0.4 : 0.25;
        z.bigTB = int(0.4 * z.d08 * res + 0.5);
        z.bigLR = int(fh * z.d08 * 1.2000000476837158 * res + 0.5);
        z.small = int(0.15 * z.bigTB + 0.5);
        z.mid = int(0.7 * z.bigTB * d(0.24) / z.d08 + 0.5);
        z.span = int(2.1600000858306885 * res);
        return z;
    }

    /* the border searches inside the sheet: left and right side by side */
    void SearchSides(const SearchSizes& z) {
        int rL = 1, rR = 1;
        {
            CdcCropLR lr{mS, 0x80, z.modeLR, a, t, compLeft, 12, 0.1f, inMargin, 0.3, z.gapLR, 0.6, 2, z.span, 3,
                         z.d08, z.d08, 0, z.bigLR, 2 * z.d08, 1, z.d04, z.d04, 18, 16, 40};
            CdcCropLR rr = lr;
            /* the left border as both searches find it */
            const int leftX = info->nBorderPos_L_X, leftY = info->nBorderPos_L_Y;
            rr.comp = compRight;
#pragma omp parallel sections
            {
#pragma omp section
                {
                    if (cropL) rL = cdcCroppingLeft(lr, info, &found[1], &shadow[1]);
                }
#pragma omp section
                {
                    if (cropR) rR = cdcCroppingRight(rr, info, &found[2], &shadow[2], false);
                }
            }
            /* The right search's check against the left border reads it as
             * it stood before the searches, whichever section ends first. */
            if (cropR && rR > 0) cdcCheckRightAgainstLeft(info, leftX, leftY, &found[2], &shadow[2]);
        }
        if (rL <= 0) result = rL;
        if (rR <= 0) result = rR;
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_L_X=%d\n", info->nBorderPos_L_X);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_L_Y=%d\n", info->nBorderPos_L_Y);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_R_X=%d\n", info->nBorderPos_R_X);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_R_Y=%d\n", info->nBorderPos_R_Y);
    }

    /* then the top and the bottom, or the bottom corner when the sheet ends
     * below the document */
    void SearchTopAndBottom(const SearchSizes& z) {
        const uint8_t mTB = MaskTB();
        const int d08 = z.d08, d04 = z.d04;
        CdcCropTB tb{mTB, 0, cs->nShadowMode, z.modeTB, 1, 0, 0, 0, 0, 0, c, t, 0, 0, compTop, 12, z.gapTB, 3, 0,
                     d08, d08, 0, z.bigTB, d(0.2), z.small, d(0.24), z.mid, 2 * d08, 2 * d08, 1, 5, d04, d04, d(0.05),
                     d(0.2), d04, d(0.06), d04, 10, 18, 16, 40, 3};
        if (cropTop) {
            const int r = cdcCroppingTop(tb, info, found, shadow);
            if (r <= 0) result = r;
        }
        if (atEnd) {
            const int bright = !getBg || bgVal <= 96;
            CdcCropTB bt{mTB, 0, cs->nShadowMode, z.modeTB, 1, 0, 0, 0, bright, d04, c, t, inMargin, 0.3,
                         compBottom, 12, z.gapTB, 3, 0, d08, d08, 0, z.bigTB, d(0.2), z.small, d(0.24), z.mid,
                         2 * d08, 2 * d08, 1, 5, d04, d04, d(0.05), d(0.2), d04, d(0.06), d04, 10, 18, 16, 40, 3};
            const int r = cdcCroppingBottom(bt, info, found, shadow);
            if (r <= 0) result = r;
            return;
        }
        int cut[2] = {0, 0};
        result = cdcDetectBottomCorner(mTB, info, found, edge, W, H, es, t, 12, d08, d(0.2), cut);
        /* Cut by the strip's end, the walk may have stopped short of the
         * lowest corner, which can lie as far out as the sheet's side: a
         * strip holding three rows below the bottom line there lets the walk
         * reach it. */
        const int bx = info->nBorderPos_B_X, by = info->nBorderPos_B_Y;
        for (int e = 0; e < 2; ++e) {
            if (!cut[e]) continue;
            const int row = by + int(std::ceil(((e ? sR : sL) - bx) * t)) + 3;
            cs->nCornerCutRow = std::max(cs->nCornerCutRow, row);
        }
    }

    /* sides that moved only a little must lie on background outside */
    void CheckSidesOutside() {
        if (noBgCompare) return;
        int chkL = std::abs(sL - info->nBorderPos_L_X) < d(0.05) + d(0.12) && info->nBorderPos_L_X > sL;
        int chkR = std::abs(sR - info->nBorderPos_R_X) < d(0.05) + d(0.12) && info->nBorderPos_R_X < sR;
        int outL = 1, outR = 1;
        if (!check) return;
        cdcsCheckCSBackground(info, 1, level, tol, &chkL, &chkR, &outL, &outR, d(0.06), d(0.05));
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: nDoCheckLeft=%d\n", chkL);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: nDoCheckOutLeft=%d\n", outL);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: nDoCheckRight=%d\n", chkR);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: nDoCheckOutRight=%d\n", outR);
        if (!outL) info->nBorderPos_L_X = sL;
        if (!outR) info->nBorderPos_R_X = sR;
    }

    /* adjustments and shadow widths */
    void ChooseAdjustments() {
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_T_X=%d\n", info->nBorderPos_T_X);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_T_Y=%d\n", info->nBorderPos_T_Y);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_B_X=%d\n", info->nBorderPos_B_X);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Ing: Cropping-Info->nBorderPos_B_Y=%d\n", info->nBorderPos_B_Y);
        const int aT = int(info->ShadowT * res), aL = int(info->ShadowL * res), aR = int(info->ShadowR * res),
                  aB = int(info->ShadowB * res);
        if (cs->nShadowMode == 0) {
            const int e = getBg && bgVal <= 64 ? d(0.01) : 0;
            if (cropTop) vT = ChooseAdjustment(aT, shadow[0], e);
            if (atEnd) vB = ChooseAdjustment(aB, shadow[3], e);
            if (cropL) vL = info->nBorderPos_L_X > d(0.02) ? ChooseAdjustment(aL, shadow[1], e) : aL;
            if (cropR) vR = W - info->nBorderPos_R_X > d(0.02) ? ChooseAdjustment(aR, shadow[2], e) : aR;
        } else {
            vT = cropTop ? aT : 0;
            vB = atEnd ? aB : 0;
            vL = cropL ? aL : 0;
            vR = cropR ? aR : 0;
        }
    }

    /* One ROI step's result: false (and the call failed) at 0 or below. */
    bool RoiStepDone(int r) {
        if (r > 0) return true;
        result = r;
        info->nCropFailed[k] = 1;
        return false;
    }

    /* the region outside the borders */
    bool SetRegionOutside() {
        if (!(info->nDoSetROI && info->pEdgeOrigin && info->pROIOrigin && es > 0 && info->nROIStep > 0)) return true;
        const double roiMargin = bHasIRImage ? 0 : 0.02;
        const int X[4] = {info->nBorderPos_T_X, info->nBorderPos_L_X, info->nBorderPos_R_X, info->nBorderPos_B_X};
        const int Y[4] = {info->nBorderPos_T_Y, info->nBorderPos_L_Y, info->nBorderPos_R_Y, info->nBorderPos_B_Y};
        const int sidesLR[4] = {0, found[1], found[2], 0};
        const int r1 = cdcSetROIBorders(mS, 0, edge, es, info->pROIOrigin, info->nROIStep, W, H, res, sidesLR, X, Y,
                                        t, roiMargin);
        if (!RoiStepDone(r1)) return false;
        if (r1 != 1) IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Warning!! - Reset LR warning. Continue...\n");
        const int sidesTB[4] = {found[0], 0, 0, found[3]};
        const int r2 = cdcSetROIBorders(MaskTB(), 0, edge, es, info->pROIOrigin, info->nROIStep, W, H, res, sidesTB,
                                        X, Y, t, roiMargin);
        if (!RoiStepDone(r2)) return false;
        if (r2 != 1) IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Warning!! - Reset TB warning. Continue...\n");
        if (r1 == 1 || r2 == 1) {
            const int rf = cdcFillROIBorders(0xF1, 0, info->pSmpImageLum, info->nSmpStep, edge, es, info->pROIOrigin,
                                             info->nROIStep, W, H, res, roiMargin, bHasIRImage ? 0 : 1, bgVal + 6,
                                             cropTop ? vT : 0, 0, 0, atEnd ? vB : 0);
            if (!RoiStepDone(rf)) return false;
            result = rf;
        } else {
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Warning!! - Reset warning. Continue...\n");
            result = r2;
        }
        MDBG_IMG(5, info->pROIOrigin, W, H + info->SmpHeightExtra, info->nROIStep, 2, res, res,
                 "ImvaCDC_BorderROI_CDCS.tif");
        return true;
    }

    /* final size checks */
    void ApplySizeChecks() {
        const int z2 = int(-0.02 * res), z4 = int(-0.04 * res);
        if (Distance({info->nBorderPos_T_X, info->nBorderPos_T_Y}, {info->nBorderPos_B_X, info->nBorderPos_B_Y}) <
            int(1.2000000476837158 * res)) {
            info->nBorderPos_T_X = saved.tx;
            info->nBorderPos_T_Y = saved.ty;
            info->nBorderPos_B_X = saved.bx;
            info->nBorderPos_B_Y = saved.by;
            info->dExtraCropCompensationPage = saved.rest;
        } else {
            info->nBorderPos_T_Y = info->nBorderPos_T_Y - z4 - (cropTop ? vT : 0);
            if (atEnd) {
                info->nBorderPos_B_Y = info->nBorderPos_B_Y + z2 + vB;
                info->dExtraCropCompensationPage -= double(z2) / res + double(vB) / res;
            }
        }
        if (!(cropL || cropR)) return;
        if (Distance({info->nBorderPos_L_X, info->nBorderPos_L_Y}, {info->nBorderPos_R_X, info->nBorderPos_R_Y}) <
            res) {
            info->nBorderPos_L_X = saved.lx;
            info->nBorderPos_L_Y = saved.ly;
            info->nBorderPos_R_X = saved.rx;
            info->nBorderPos_R_Y = saved.ry;
        } else {
            if (cropL) info->nBorderPos_L_X = info->nBorderPos_L_X - z2 - vL;
            if (cropR) info->nBorderPos_R_X = info->nBorderPos_R_X + z2 + vR;
        }
    }

    /* The document's borders inside the sheet, on the edge map without its
     * low bits; a failing step ends the search. */
    void FindBorders() {
        if (!PrepareSearch()) return;
        if (!type) {
            atEnd = 1;
            if (redo && !MarkBlack(0x40, 6, d(0.06))) return;
        } else if (!SheetGeometry()) {
            return;
        }
        RemoveSheetEdges();
        ReestimateAngle();
        SetSearchStarts();
        const SearchSizes z = Sizes();
        SearchSides(z);
        SearchTopAndBottom(z);
        CheckSidesOutside();
        ChooseAdjustments();
        if (result <= 0 && result != kCdcWrongParams) {
            info->nCropFailed[k] = 1;
            return;
        }
        if (!SetRegionOutside()) return;
        ApplySizeChecks();
        completed = true;
    }

    /* the edge map back as it was, the scratch rows released */
    void Release() {
        if (backup) {
            std::memcpy(info->pEdge, backup, info->nEdgeSize);
            IMVA_LOG_AS(kCdcL9, kSrc, kFn, "In: Free memory-pEdgeBackup=%p\n", static_cast<void*>(backup));
            FreeMemoryInternal(backup);
        }
        if (comp) {
            IMVA_LOG_AS(kCdcL9, kSrc, kFn, "In: Free memory-pCompBorder=%p\n", static_cast<void*>(comp));
            FreeMemoryInternal(comp);
        }
    }

    /* The angle kept (redo) or the borders put back after a failure, the
     * sheet tail handed out and kept for the rear. */
    int Finish() {
        if (redo && !info->nCropFailed[k])
            info->dAngleLast[k] = a;
        else if (info->nCropFailed[k] && !completed)
            Restore(info, saved);
        if (pdSheetTail) *pdSheetTail = tail;
        if (!nIsRearSide && info->DoCropReferFront) cs->dFrontSheetTail = tail;
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: Cropping-Info->nBorderPos_T_X=%d\n", info->nBorderPos_T_X);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: Cropping-Info->nBorderPos_T_Y=%d\n", info->nBorderPos_T_Y);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: Cropping-Info->nBorderPos_L_X=%d\n", info->nBorderPos_L_X);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: Cropping-Info->nBorderPos_L_Y=%d\n", info->nBorderPos_L_Y);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: Cropping-Info->nBorderPos_R_X=%d\n", info->nBorderPos_R_X);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: Cropping-Info->nBorderPos_R_Y=%d\n", info->nBorderPos_R_Y);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: Cropping-Info->nBorderPos_B_X=%d\n", info->nBorderPos_B_X);
        IMVA_LOG_AS(kCdcL5, kSrc, kFn, "Out: Cropping-Info->nBorderPos_B_Y=%d\n", info->nBorderPos_B_Y);
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "MSGOut: %d\n", result);
        return result;
    }
};

}  // namespace

int cdcsCSCropDeskew(double* pdSheetTail, int nIsRearSide, int bIsDuplex, int bHasIRImage, double dDetectSideRange,
                     int DoBlackBGPassCrop, int bDarkBackground, int bIsA5, int nIsMergeMode, int IsCarrierSheet,
                     int bBlackBgSheet, int nIsNotTopAlignedDoc, int CSLeftX, int CSLeftY, int CSRightX,
                     int CSRightY, int CSRearOffsetX, double CSPtnHeight) {
    IMVA_LOG_AS(kCdcL4, kSrc, kFn, "In\n");
    Crop cr{pdSheetTail, nIsRearSide, bIsDuplex, bHasIRImage, dDetectSideRange, DoBlackBGPassCrop, bDarkBackground,
            bIsA5, nIsMergeMode, IsCarrierSheet, bBlackBgSheet, nIsNotTopAlignedDoc, CSLeftX, CSLeftY, CSRightX,
            CSRightY, CSRearOffsetX, CSPtnHeight};
    cr.Begin();
    if (cr.SheetCropApplies() && cr.SaveEdgeMap()) cr.FindBorders();
    cr.Release();
    return cr.Finish();
}

}  // namespace imva
