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

/* One call's working state. */
struct Crop {
    CDC_INFO* info;
    CDC_BACKGROUND_INFO* bg;
    CDCS_CROP_STATE* cs;
    int k, res, W, H;
    double a, s, c, t;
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
};

}  // namespace

int cdcsCSCropDeskew(double* pdSheetTail, int nIsRearSide, int bIsDuplex, int bHasIRImage, double dDetectSideRange,
                     int DoBlackBGPassCrop, int bDarkBackground, int bIsA5, int nIsMergeMode, int IsCarrierSheet,
                     int bBlackBgSheet, int nIsNotTopAlignedDoc, int CSLeftX, int CSLeftY, int CSRightX,
                     int CSRightY, int CSRearOffsetX, double CSPtnHeight) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    Crop cr;
    cr.info = cdcGetCDCInfo();
    cr.bg = cdcGetBgInfo();
    cr.cs = cdcsGetCropState();
    CDC_INFO* info = cr.info;
    CDC_BACKGROUND_INFO* bg = cr.bg;
    CDCS_CROP_STATE* cs = cr.cs;
    const int k = cr.k = nIsRearSide ? 1 : 0;
    const int res = cr.res = info->nResolution;
    const int W = cr.W = info->nWidth, H = cr.H = info->nHeight;
    auto d = [&](double inches) { return cr.d(inches); };
    double tail = 0;
    if (pdSheetTail) *pdSheetTail = 0;
    const double inMargin = cdcGetInputInfo()->dEOPGap;
    Saved saved = Save(info);
    cs->nCornerCutRow = 0;
    const int type = IsCarrierSheet;
    const bool getBg = bg->nDoGetBackground[k] != 0;
    const int bgVal = bg->backgroundVal[k], lumDiff = bg->backgroundLumDiff[k];

    int redo, cropTop;
    if ((type & 0x20) && !(bBlackBgSheet && nIsNotTopAlignedDoc)) {
        redo = 0;
        cropTop = nIsNotTopAlignedDoc;
    } else {
        redo = bBlackBgSheet;
        cropTop = bBlackBgSheet || nIsNotTopAlignedDoc;
    }
    cr.SetAngle(info->dAngleLast[k]);

    int result = 1;
    bool completed = false;
    uint8_t* backup = nullptr;
    int* comp = nullptr;
    const int erode = info->DoErodeDarkBorder;
    const bool erodeMode = erode == 1 || erode == 2 || erode == 5;

    do {
        if (type) {
            info->nBorderPos_L_X = cs->nStartLeftX;
            info->nBorderPos_R_X = cs->nStartRightX;
        } else if (nIsMergeMode) {
            goto end;
        }
        if (nIsRearSide && !cs->nRearSeparate && info->DoCropReferFront) {
            tail = cs->dFrontSheetTail;
            info->nCropFailed[1] = info->nCropFailed[0];
            goto end;
        }
        if (bBlackBgSheet && !(type & 0x20) && getBg && bgVal <= 24) goto end;
        if (!info->pEdge) {
            info->nCropFailed[k] = 1;
            IMVA_LOG(kCdcL1, kSrc, "Error!! - No CDCInfo.pEdge.\n");
            result = kCdcWrongProcedure;
            goto end;
        }
        backup = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, info->nEdgeSize));
        if (!backup) {
            info->nCropFailed[k] = 1;
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", info->nEdgeSize);
            result = kCdcNoMemory;
            goto end;
        }
        std::memcpy(backup, info->pEdge, info->nEdgeSize);
    } while (false);

    {
        uint8_t* const edge = info->pEdgeOrigin;
        const int es = info->nEdgeStep;
#pragma omp parallel for schedule(static)
        for (int y = 0; y < H; ++y) {
            uint8_t* row = edge + ptrdiff_t(y) * es;
            for (int x = 0; x < W; ++x) row[x] &= 0xF0;
        }
        const uint32_t compBytes = uint32_t(W + H) * 8u;
        comp = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, compBytes));
        if (!comp) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", compBytes);
            info->nCropFailed[k] = 1;
            result = kCdcNoMemory;
            goto cleanup;
        }
        std::memset(comp, 0, compBytes);
        int* const compTop = comp;
        int* const compLeft = comp + W;
        int* const compRight = comp + W + H;
        int* const compBottom = comp + W + 2 * H;

        uint8_t mA = bHasIRImage ? 0xE0 : 0x40, mS = bHasIRImage ? 0xF0 : 0x50;
        int found[4] = {0, 0, 0, 0}, shadow[4] = {0, 0, 0, 0};
        int cropL = 1, cropR = 1, atEnd = 0;
        int check = 0, black = 0, level = 0, tol = 0, rmTol = 0, mean = 0;
        bool bothFell = false;
        const bool noBgCompare = cs->nNoBgCompare[k] != 0;
        const bool rear = bIsDuplex && nIsRearSide;
        const Pt leftRef = rear ? Pt{W - CSRightX + CSRearOffsetX, CSRightY} : Pt{CSLeftX, CSLeftY};
        const Pt rightRef = rear ? Pt{W - CSLeftX + CSRearOffsetX, CSLeftY} : Pt{CSRightX, CSRightY};
        const int searchLen = double(info->nDocPos_Bottom - info->nDocPos_Top) / res >= 6.0
                                  ? int(res * 1.4400000214576723)
                                  : int(res * 0.9600000143051147);

        /* black-background edge marking */
        auto markBlack = [&](int lvl, int tl, int margin) {
            const int r = cdcGetBlackBackgroundEdge(0xFF, 0, 1, margin, info->pSmpImageLum, info->pROIOrigin, edge, W,
                                                    H, info->nSmpStep, info->nROIStep, es, lvl, tl, 1);
            if (r <= 0) {
                result = r;
                info->nCropFailed[k] = 1;
                return false;
            }
            mA |= 0x01;
            mS |= 0x01;
            cr.DumpEdges("ImvaCDC_CDCS_edge_BlackCS.tif");
            return true;
        };

        if (!type) {
            atEnd = 1;
            if (redo && !markBlack(0x40, 6, d(0.06))) goto cleanup;
        } else {
            /* the top below the pattern */
            const int h = d(CSPtnHeight);
            const Pt T = cr.Down({info->nBorderPos_T_X, info->nBorderPos_T_Y}, h);
            info->nBorderPos_T_X = T.x;
            info->nBorderPos_T_Y = T.y;
            const Pt B{info->nBorderPos_B_X, info->nBorderPos_B_Y};
            if (Distance(T, B) < int(1.2000000476837158 * res)) {
                info->nCropFailed[k] = 1;
                IMVA_LOG(kCdcL1, kSrc, "Warning!! Too small document.\n");
                result = kCdcTooSmall;
                goto cleanup;
            }
            saved.tx = T.x;
            saved.ty = T.y;

            /* where the sheet ends */
            const int Ls = ((type & 0x20) && !(type & 0x0B)) ? d(4.07) : d(12.59), Lh = d(6.2);
            auto Yof = [&](int len) { return cr.RowAt(cr.Down(T, len), B.x); };
            int length = Ls;
            if (Yof(Ls) > Yof(Lh)) {
                const int yh = Yof(Lh);
                const int band = int(d(0.2) / std::fabs(cr.c) + 0.5);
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
            const Pt P = cr.Down(T, length - d(0.2));

            /* side points on the sheet, or their fallbacks */
            const int h2 = h / 2;
            auto onSheet = [&](int& px, int& py, int& inner, int altX, int altY) {
                const int topY = T.y - int(cr.t * (T.x - px) + 0.5);
                const int botY = P.y + int(cr.t * (px - P.x) + 0.5);
                if (topY <= py && py < botY) {
                    if (py < topY + h2) {
                        const int dist = int(std::abs(py - topY) * cr.c + 0.5) + h2;
                        const int dx = int(cr.s * dist + 0.5);
                        px -= dx;
                        py += int(cr.c * dist + 0.5);
                        inner -= dx;
                    }
                    return true;
                }
                px = altX;
                py = altY;
                return false;
            };
            const bool leftOn = onSheet(info->nBorderPos_L_X, info->nBorderPos_L_Y, cs->nInnerLeftX, cs->nAltLeftX,
                                        cs->nAltLeftY);
            const bool rightOn = onSheet(info->nBorderPos_R_X, info->nBorderPos_R_Y, cs->nInnerRightX,
                                         cs->nAltRightX, cs->nAltRightY);
            bothFell = !leftOn && !rightOn;
            if (!bothFell) {
                if (DoBlackBGPassCrop && bDarkBackground) {
                    if (leftOn) {
                        cropL = 0;
                        found[1] = 1;
                    }
                    if (rightOn) {
                        cropR = 0;
                        found[2] = 1;
                    }
                } else {
                    const int m = d(0.3);
                    if (leftOn) {
                        const Pt in{leftRef.x + int(cr.c * m + 0.5), leftRef.y + int(cr.s * m + 0.5)};
                        const int xl = in.x - int(cr.t * (info->nBorderPos_L_Y - in.y) + 0.5);
                        cropL = xl > info->nBorderPos_L_X;
                        found[1] = !cropL;
                    }
                    if (rightOn) {
                        const Pt in{rightRef.x - int(cr.c * m + 0.5), rightRef.y - int(cr.s * m + 0.5)};
                        const int xr = in.x - int(cr.t * (info->nBorderPos_R_Y - in.y) + 0.5);
                        cropR = xr <= info->nBorderPos_R_X;
                        found[2] = !cropR;
                    }
                }
            }

            /* the sheet's end line against the bottom point */
            const int Yend = cr.RowAt(P, info->nBorderPos_B_X);
            if (Yend > info->nBorderPos_B_Y) {
                tail = double(Yend - info->nBorderPos_B_Y) / res;
                atEnd = 0;
            } else {
                info->dExtraCropCompensationPage += double(info->nBorderPos_B_Y - Yend) / res;
                info->nBorderPos_B_Y = Yend;
                atEnd = 1;
            }

            bool measured = false;
            if (noBgCompare) {
                if (bg->nDoUseBackgroundLum) {
                    found[3] = 0;
                    atEnd = 1;
                } else {
                    found[3] = !atEnd;
                }
            } else {
                if (bg->nDoUseBackgroundLum && getBg && bgVal > 64 && info->nBorderPos_B_Y > H - (d(0.05) + d(0.08))) {
                    found[3] = 0;
                    atEnd = 1;
                } else {
                    found[3] = !atEnd;
                }
                /* the background band beside the middle of the bottom */
                const int b10 = d(0.1), b20 = d(0.2);
                if (W > 2 * (b20 + b10)) {
                    const int half = W >> 1;
                    const int Ymid = info->nBorderPos_B_Y + int(cr.t * (half - info->nBorderPos_B_X) + 0.5);
                    const int rows = d(0.05);
                    auto bandMean = [&](int y0, int y1, double* out) {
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
                    };
                    const int start1 = atEnd ? Ymid - (d(0.05) + d(0.08)) : Ymid + d(0.08);
                    double m1 = 0;
                    if (bandMean(start1, start1 + rows, &m1)) {
                        measured = true;
                        mean = int(m1 + 0.5);
                        if (atEnd) {
                            int s2 = Ymid + d(0.08), e2 = std::min(s2 + rows, H);
                            bool band2 = s2 < H && e2 > s2;
                            if (!band2 && H - Ymid > d(0.02)) {
                                s2 = H - d(0.02);
                                e2 = H;
                                band2 = true;
                            }
                            double m2 = 0;
                            if (band2 && bandMean(s2, e2, &m2) &&
                                ((getBg && mean >= bgVal + lumDiff) || mean > 192))
                                mean = int(m2 + 0.5);
                        }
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
                            cdcsCheckCSBackground(info, check, level, tol, &cropL, &cropR, nullptr, nullptr,
                                                  d(0.06), d(0.05));
                            if (!leftOn) cropL = 1;
                            if (!rightOn) cropR = 1;
                            found[1] = leftOn ? !cropL : 0;
                            found[2] = rightOn ? !cropR : 0;
                        }
                        IMVA_LOG(kCdcL5, kSrc, "Out: nDoCropLeft=%d\n", cropL);
                        IMVA_LOG(kCdcL5, kSrc, "Out: nDoCropRight=%d\n", cropR);
                    }
                }
            }
            if (!measured) check = black = level = tol = rmTol = mean = 0;
            if (bothFell) found[1] = found[2] = 0;
            const bool measuredBlack = black && mean <= 90;
            if (redo) {
                if (!(measuredBlack ? markBlack(level, tol, d(0.06)) : markBlack(0x40, 6, d(0.06)))) goto cleanup;
            } else if (measuredBlack) {
                if (!markBlack(level, tol, d(std::max(dDetectSideRange, 0.06)))) goto cleanup;
            }
        }

        /* the sheet's own edges */
        {
            const int X[4] = {info->nBorderPos_T_X, info->nBorderPos_L_X, info->nBorderPos_R_X, info->nBorderPos_B_X};
            const int Y[4] = {info->nBorderPos_T_Y, info->nBorderPos_L_Y, info->nBorderPos_R_Y, info->nBorderPos_B_Y};
            cdcsCSRemoveEdge(info->pSmpImageLum, edge, W, H, info->nSmpStep, es, res, cropL, cropR, atEnd, cr.a, X, Y,
                             leftRef.x, leftRef.y, rightRef.x, rightRef.y, check, level, rmTol);
            cr.DumpEdges("ImvaCDC_CDCS_edge.tif");
        }
        if (redo || nIsNotTopAlignedDoc) {
            double angle = 0;
            if (cdcGetSkewedAngle(mA, info, int(0.05 * res), &angle, 0.1f, 2, 3, searchLen)) cr.SetAngle(angle);
        }

        /* the border searches inside the sheet */
        int sL = info->nBorderPos_L_X, sR = info->nBorderPos_R_X;
        if (atEnd) {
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
        const bool noShadowTB = erodeMode || (getBg && bgVal > 96);
        const int modeTB = noShadowTB ? 1 : cs->nShadowMode;
        const int modeLR = (erodeMode || getBg) ? 1 : cs->nShadowMode;
        const int d08 = d(0.08), d04 = d(0.04);
        const int margin2 = 2 * int((inMargin + 0.3) * res);
        const int gapTB = W + margin2, gapLR = H + margin2;
        const double fh = bg->nDoDetectHorizontal[k] ? 0.4 : 0.25;
        const int bigTB = int(0.4 * d08 * res + 0.5);
        const int bigLR = int(fh * d08 * 1.2000000476837158 * res + 0.5);
        const int small = int(0.15 * bigTB + 0.5);
        const int mid = int(0.7 * bigTB * d(0.24) / d08 + 0.5);
        const int span = int(2.1600000858306885 * res);
        int rL = 1, rR = 1;
        {
            CdcCropLR lr{mS, 0x80, modeLR, cr.a, cr.t, compLeft, 12, 0.1f, inMargin, 0.3, gapLR, 0.6, 2, span, 3, d08,
                         d08, 0, bigLR, 2 * d08, 1, d04, d04, 18, 16, 40};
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
        IMVA_LOG(kCdcL5, kSrc, "Ing: Cropping-Info->nBorderPos_L_X=%d\n", info->nBorderPos_L_X);
        IMVA_LOG(kCdcL5, kSrc, "Ing: Cropping-Info->nBorderPos_L_Y=%d\n", info->nBorderPos_L_Y);
        IMVA_LOG(kCdcL5, kSrc, "Ing: Cropping-Info->nBorderPos_R_X=%d\n", info->nBorderPos_R_X);
        IMVA_LOG(kCdcL5, kSrc, "Ing: Cropping-Info->nBorderPos_R_Y=%d\n", info->nBorderPos_R_Y);

        const uint8_t mTB = uint8_t(mA | 0xC0);
        CdcCropTB tb{mTB, 0, cs->nShadowMode, modeTB, 1, 0, 0, 0, 0, 0, cr.c, cr.t, 0, 0, compTop, 12, gapTB, 3, 0,
                     d08, d08, 0, bigTB, d(0.2), small, d(0.24), mid, 2 * d08, 2 * d08, 1, 5, d04, d04, d(0.05),
                     d(0.2), d04, d(0.06), d04, 10, 18, 16, 40, 3};
        if (cropTop) {
            const int r = cdcCroppingTop(tb, info, found, shadow);
            if (r <= 0) result = r;
        }
        if (atEnd) {
            const int bright = !getBg || bgVal <= 96;
            CdcCropTB bt{mTB, 0, cs->nShadowMode, modeTB, 1, 0, 0, 0, bright, d04, cr.c, cr.t, inMargin, 0.3,
                         compBottom, 12, gapTB, 3, 0, d08, d08, 0, bigTB, d(0.2), small, d(0.24), mid, 2 * d08,
                         2 * d08, 1, 5, d04, d04, d(0.05), d(0.2), d04, d(0.06), d04, 10, 18, 16, 40, 3};
            const int r = cdcCroppingBottom(bt, info, found, shadow);
            if (r <= 0) result = r;
        } else {
            int cut[2] = {0, 0};
            result = cdcDetectBottomCorner(mTB, info, found, edge, W, H, es, cr.t, 12, d08, d(0.2), cut);
            /* Cut by the strip's end, the walk may have stopped short of the
             * lowest corner, which can lie as far out as the sheet's side:
             * a strip holding three rows below the bottom line there lets
             * the walk reach it. */
            const int bx = info->nBorderPos_B_X, by = info->nBorderPos_B_Y;
            for (int e = 0; e < 2; ++e) {
                if (!cut[e]) continue;
                const int row = by + int(std::ceil(((e ? sR : sL) - bx) * cr.t)) + 3;
                cs->nCornerCutRow = std::max(cs->nCornerCutRow, row);
            }
        }

        /* sides that moved only a little must lie on background outside */
        if (!noBgCompare) {
            int chkL = std::abs(sL - info->nBorderPos_L_X) < d(0.05) + d(0.12) && info->nBorderPos_L_X > sL;
            int chkR = std::abs(sR - info->nBorderPos_R_X) < d(0.05) + d(0.12) && info->nBorderPos_R_X < sR;
            int outL = 1, outR = 1;
            if (check) {
                cdcsCheckCSBackground(info, 1, level, tol, &chkL, &chkR, &outL, &outR, d(0.06), d(0.05));
                IMVA_LOG(kCdcL5, kSrc, "Out: nDoCheckLeft=%d\n", chkL);
                IMVA_LOG(kCdcL5, kSrc, "Out: nDoCheckOutLeft=%d\n", outL);
                IMVA_LOG(kCdcL5, kSrc, "Out: nDoCheckRight=%d\n", chkR);
                IMVA_LOG(kCdcL5, kSrc, "Out: nDoCheckOutRight=%d\n", outR);
                if (!outL) info->nBorderPos_L_X = sL;
                if (!outR) info->nBorderPos_R_X = sR;
            }
        }

        /* adjustments and shadow widths */
        IMVA_LOG(kCdcL5, kSrc, "Ing: Cropping-Info->nBorderPos_T_X=%d\n", info->nBorderPos_T_X);
        IMVA_LOG(kCdcL5, kSrc, "Ing: Cropping-Info->nBorderPos_T_Y=%d\n", info->nBorderPos_T_Y);
        IMVA_LOG(kCdcL5, kSrc, "Ing: Cropping-Info->nBorderPos_B_X=%d\n", info->nBorderPos_B_X);
        IMVA_LOG(kCdcL5, kSrc, "Ing: Cropping-Info->nBorderPos_B_Y=%d\n", info->nBorderPos_B_Y);
        const int aT = int(info->ShadowT * res), aL = int(info->ShadowL * res), aR = int(info->ShadowR * res),
                  aB = int(info->ShadowB * res);
        int vT = 0, vL = 0, vR = 0, vB = 0;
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
        if (result <= 0 && result != kCdcWrongParams) {
            info->nCropFailed[k] = 1;
            goto cleanup;
        }

        /* the region outside the borders */
        if (info->nDoSetROI && info->pEdgeOrigin && info->pROIOrigin && es > 0 && info->nROIStep > 0) {
            const double roiMargin = bHasIRImage ? 0 : 0.02;
            const int X[4] = {info->nBorderPos_T_X, info->nBorderPos_L_X, info->nBorderPos_R_X, info->nBorderPos_B_X};
            const int Y[4] = {info->nBorderPos_T_Y, info->nBorderPos_L_Y, info->nBorderPos_R_Y, info->nBorderPos_B_Y};
            const int sidesLR[4] = {0, found[1], found[2], 0};
            const int r1 = cdcSetROIBorders(mS, 0, edge, es, info->pROIOrigin, info->nROIStep, W, H, res, sidesLR, X,
                                            Y, cr.t, roiMargin);
            if (r1 <= 0) {
                result = r1;
                info->nCropFailed[k] = 1;
                goto cleanup;
            }
            if (r1 != 1) IMVA_LOG(kCdcL1, kSrc, "Warning!! - Reset LR warning. Continue...\n");
            const int sidesTB[4] = {found[0], 0, 0, found[3]};
            const int r2 = cdcSetROIBorders(mTB, 0, edge, es, info->pROIOrigin, info->nROIStep, W, H, res, sidesTB,
                                            X, Y, cr.t, roiMargin);
            if (r2 <= 0) {
                result = r2;
                info->nCropFailed[k] = 1;
                goto cleanup;
            }
            if (r2 != 1) IMVA_LOG(kCdcL1, kSrc, "Warning!! - Reset TB warning. Continue...\n");
            if (r1 == 1 || r2 == 1) {
                const int rf = cdcFillROIBorders(0xF1, 0, info->pSmpImageLum, info->nSmpStep, edge, es,
                                                 info->pROIOrigin, info->nROIStep, W, H, res, roiMargin,
                                                 bHasIRImage ? 0 : 1, bgVal + 6, cropTop ? vT : 0, 0, 0,
                                                 atEnd ? vB : 0);
                if (rf <= 0) {
                    result = rf;
                    info->nCropFailed[k] = 1;
                    goto cleanup;
                }
                result = rf;
            } else {
                IMVA_LOG(kCdcL1, kSrc, "Warning!! - Reset warning. Continue...\n");
                result = r2;
            }
            MDBG_IMG(5, info->pROIOrigin, W, H + info->SmpHeightExtra, info->nROIStep, 2, res, res,
                     "ImvaCDC_BorderROI_CDCS.tif");
        }

        /* final size checks */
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
        if (cropL || cropR) {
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
        completed = true;
    }

cleanup:
    if (backup) {
        std::memcpy(info->pEdge, backup, info->nEdgeSize);
        IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pEdgeBackup=%p\n", static_cast<void*>(backup));
        FreeMemoryInternal(backup);
    }
    if (comp) {
        IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pCompBorder=%p\n", static_cast<void*>(comp));
        FreeMemoryInternal(comp);
    }

end:
    if (redo && !info->nCropFailed[k])
        info->dAngleLast[k] = cr.a;
    else if (info->nCropFailed[k] && !completed)
        Restore(info, saved);
    if (pdSheetTail) *pdSheetTail = tail;
    if (!nIsRearSide && info->DoCropReferFront) cs->dFrontSheetTail = tail;
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_T_X=%d\n", info->nBorderPos_T_X);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_T_Y=%d\n", info->nBorderPos_T_Y);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_L_X=%d\n", info->nBorderPos_L_X);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_L_Y=%d\n", info->nBorderPos_L_Y);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_R_X=%d\n", info->nBorderPos_R_X);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_R_Y=%d\n", info->nBorderPos_R_Y);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_B_X=%d\n", info->nBorderPos_B_X);
    IMVA_LOG(kCdcL5, kSrc, "Out: Cropping-Info->nBorderPos_B_Y=%d\n", info->nBorderPos_B_Y);
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", result);
    return result;
}

}  // namespace imva
