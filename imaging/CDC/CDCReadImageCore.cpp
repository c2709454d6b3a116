/* The output core: renders the page the strip core decided, keeps the lines
 * below it as the top of the side's next page, trims the pending margin and
 * clears the page's state. */
#include <algorithm>
#include <cstring>

#include "CDCBgSwitch.h"
#include "CDCCommon.h"
#include "CDCCropDeskewContLib.h"
#include "CDCDocProcess.h"
#include "CDCFindBoundary.h"
#include "CDCInfoSettings.h"
#include "CDCPageFix.h"
#include "CDCReadData.h"
#include "core/ImvaDebug.h"

namespace imva {
namespace {

// Produces one side's finished page from the shared background, input, settings, document and
// output records. The arguments are checked first, then the lines below the page are stored for
// the next one, and only then is the page rendered. Cutting, trimming, erosion and corner
// detection follow in that order, each working on the box the step before it left at the buffer's
// origin. The side's records are cleared after their last use, and the results are reported from
// local values on every path.
constexpr const char* kSrc = "CDCCropDeskewContLib.c";

/* Moves the part (x, y, w, h) of an image to its top-left corner, in place. */
void MoveToOrigin(uint8_t* image, long step, int bytesPerPixel, int x, int y, int w, int h) {
    // A page already at the origin needs no work. The line length stays as it was, so the caller
    // has to go on using the old step with the smaller width.
    if (!image || (x == 0 && y == 0)) return;
    // Rows go from top to bottom because row i is read from y + i, which has not been overwritten
    // yet; memmove handles the overlap within a row when y is 0.
    for (int i = 0; i < h; ++i)
        memmove(image + size_t(i) * step, image + size_t(y + i) * step + size_t(x) * bytesPerPixel,
                size_t(w) * bytesPerPixel);
}

/* The dark-border erosion of the finished page (at the buffer's origin, W x
 * H): all four sides, or with mode 2 the record's per-side enables; the
 * threshold from a mid-gray document background; the fill from the pad
 * colour; the out-of-image mask at the finished box, or else the infrared
 * output. Returns the erosion's result. */
int ErodeFinishedPage(const CdcReadArgs& a, const CDC_BACKGROUND_INFO* bg, const CDC_INPUT_INFO* in,
                      const CDC_INFO* info, const CDC_OUTPUT_INFO* out, int dstChannels, int side, const uint8_t* irDst,
                      long irDstStep, int W, int H, const int box[2]) {
    int threshold = 0;
    // When the document colour gives no threshold, given is 0 and the erosion is told so along
    // with a threshold of 0.
    const int given = cdcDocColourThreshold(bg, &threshold);
    if (given) IMVA_LOG(kCdcL5, kSrc, "Set background threshold of cdcErodeDarkBorder, BGThreshold=%d.\n", threshold);
    int edges[4] = {1, 1, 1, 1};
    if (info->DoErodeDarkBorder == 2)
        for (int i = 0; i < 4; ++i) edges[i] = info->nErodeEdges[i];
    int fill[3] = {bg->PaddedColorR, bg->PaddedColorG, bg->PaddedColorB};
    // Gray output uses only fill[0], the rounded luminance of the pad colour; 255, 255, 255 gives
    // 255.5 and so 255.
    if (dstChannels == 1)
        fill[0] = std::min(std::max(static_cast<int>(0.299 * bg->PaddedColorR + 0.587 * bg->PaddedColorG +
                                                     0.114 * bg->PaddedColorB + 0.5),
                                    0),
                           255);
    int infrared = 0;
    const uint8_t* mask = irDst;
    long maskStep = irDst ? irDstStep : 0;
    if (out->pbyOutMaskROI) {
        IMVA_LOG(kCdcL4, kSrc, "cdcErodeDarkBorder\n");
        // The mask is still in coordinates of the uncut page, while the page itself was moved to
        // the origin. A box at (12, 8) with a step of 1000 starts 8012 bytes into the mask.
        mask = out->pbyOutMaskROI + long(box[1]) * out->nOutMaskROIStep + box[0];
        maskStep = out->nOutMaskROIStep;
    } else {
        IMVA_LOG(kCdcL4, kSrc, "cdcErodeDarkBorder wo pbyOutMaskROI\n");
        // The flag tells the erosion that the mask it receives is the infrared plane, which needs
        // no offset because it was moved together with the page.
        infrared = irDst ? 1 : 0;
    }
    return cdcErodeDarkBorder(info->AdaptiveMode, info->DoErodeDarkBorder == 5, edges, bg->DoPadColor == 2, 0, fill,
                              a.dst, 8, dstChannels, int(a.dstSequence), W, H, long(a.dstBytesPerLine),
                              int(in->XResolution), int(in->YResolution), infrared, mask, maskStep,
                              bg->nDoGetBackground[side], bg->backgroundVal[side], given, threshold, info->EdgeFillT,
                              info->EdgeFillL, info->EdgeFillR, info->EdgeFillB);
}

/* The rear side's box of the front's recorded size, centred on the box
 * (x, y, w, h) of a page of pageW by pageH, when it fits the page; else the
 * box stays. */
void ReferFrontBox(const CDC_OUTPUT_INFO* out, long pageW, long pageH, long* x, long* y, long* w, long* h) {
    const long Wf = out->nFrontOutWidth, Hf = out->nFrontOutHeight;
    // A recorded size of 0 means there is no front page to follow.
    if (Wf < 1 || Hf < 1) return;
    // Half the difference goes to each side: a box 1000 wide at x = 30 and a front of 1040 give x
    // = 10. A smaller front gives a negative difference and moves x to the right.
    const long nx = std::max(0L, *x - (Wf - *w) / 2);
    long up = (Hf - *h) / 2;
    // Near the top edge the box is pushed down to start at 0: with y = 5 and up = 15, up becomes
    // 5.
    if (*y - up < 0) up = *y;
    // The box is replaced as a whole or not at all; a front size reaching past the page on either
    // axis leaves it untouched.
    if (nx + Wf <= pageW && *y - up + Hf <= pageH) *x = nx, *y -= up, *w = Wf, *h = Hf;
}

/* The fixed-size document cut of a rendered page: the document's box from
 * the laminator core, within the page less what of a pending compensation
 * exceeds 0.04 inch; with a box found the page is cut to it (moved to the
 * buffer's origin). Returns the core's result; *box is the finished box in
 * page coordinates. */
int FixedSizeCut(const CdcReadArgs& a, CDC_INFO* info, const CDC_INPUT_INFO* in, CDC_OUTPUT_INFO* out,
                 int dstChannels, int side, uint8_t* irDst, long irDstStep, int* W, int* H, int* docType, int box[2]) {
    // This refers to the side's own record, so setting it to 0 below also keeps
    // ImvaReadCDCImage_2D from trimming the page a second time.
    double& pending = info->dCropCompensation[side];
    int dx = 0, dy = 0;
    if (pending > 0.04) {
        // A pending 0.10 inch at 300 dpi leaves 0.06 inch, or 18 pixels, outside the search on
        // each side.
        dx = std::max(static_cast<int>((pending - 0.04) * in->XResolution + 0.5), 0);
        dy = static_cast<int>((pending - 0.04) * in->YResolution + 0.5);
        if (dy < 0) dy = 0;
    }
    // The search area loses the margin on both sides but keeps at least one pixel each way.
    const int rw = std::max(*W - 2 * dx, 1), rh = std::max(*H - 2 * dy, 1);
    long found = 0, type = 0, x = 0, y = 0, w = *W, h = *H;
    /* The rendered page has the output's channels, whatever the source's. */
    const int r = ImvaLaminatorFixedSize(a.dst + size_t(dy) * a.dstBytesPerLine + size_t(dx) * dstChannels, 8,
                                         dstChannels, a.dstSequence, rw, rh, a.dstBytesPerLine, in->XResolution,
                                         in->YResolution, 0, &found, &type, &x, &y, &w, &h, 0, info->DetectDocType,
                                         info->DetectDocLong, info->DetectDocShort,
                                         info->DetectDocBorderL, info->DetectDocBorderS);
    const bool referFront = info->DoCropReferFront != 0;
    // A positive result without a box leaves the page and the pending margin alone, so the caller
    // still trims it.
    if (r > 0 && found) {
        *docType = int(type);
        // The core searched from (dx, dy), so its box is shifted back into page coordinates before
        // it is clipped.
        x += dx, y += dy;
        // A box starting left of the page loses the part outside: x = -3 with w = 500 becomes x =
        // 0 with w = 497.
        if (x < 0) w += x, x = 0;
        if (y < 0) h += y, y = 0;
        w = std::min(w, long(*W) - x), h = std::min(h, long(*H) - y);
        pending = 0;
        // The rear takes the front's size after clipping and before the move, because the new box
        // must be tested against the uncut page.
        if (side && referFront) ReferFrontBox(out, *W, *H, &x, &y, &w, &h);
        MoveToOrigin(a.dst, a.dstBytesPerLine, dstChannels, int(x), int(y), int(w), int(h));
        if (irDst) MoveToOrigin(irDst, irDstStep, 1, int(x), int(y), int(w), int(h));
        *W = int(w), *H = int(h);
        box[0] = int(x), box[1] = int(y);
    }
    // Only a front page with DoCropReferFront on sets this. A rear page clears it, so the margin
    // trim that may follow this cut does not apply the front's size.
    out->nFrontSizeValid = !side && referFront;
    return r;
}

}  // namespace

// Derives the border threshold from the document's colour. It returns 1 with a threshold from 63
// to 104, or 0 with a threshold of 0 when the colour is not valid or not mid-gray.
int cdcDocColourThreshold(const CDC_BACKGROUND_INFO* bg, int* threshold) {
    *threshold = 0;
    if (!bg->nDocColorValid) return 0;
    // The weights add up to 1024, so the shift by 10 yields a luminance of 0 to 255; a gray of 128
    // stays 128 and leads to 0.65 * 128 + 0.5 = 83.7, so 83.
    const int l = (306 * bg->byDocColor[0] + 601 * bg->byDocColor[1] + 117 * bg->byDocColor[2]) >> 10;
    if (l < 97 || l > 160) return 0;
    *threshold = uint8_t(static_cast<int>(0.65 * l + 0.5));
    return 1;
}

// Returns kCdcOk for a complete page, a larger value for a page that was only rendered and
// trimmed, and other codes for failures or a page without output. The dst buffer must hold the
// untrimmed OutWidth x OutHeight page at dstBytesPerLine.
int ImvaReadCDCImage_2D(const CdcReadArgs& a) {
    IMVA_LOG(kCdcL3, kSrc, "In\n");
    CDC_BACKGROUND_INFO* bg = cdcGetBgInfo();
    CDC_INPUT_INFO* in = cdcGetInputInfo();
    CDC_INFO* info = cdcGetCDCInfo();
    CDC_DOC_INFO* doc = cdcGetDocInfo();
    CDC_OUTPUT_INFO* out = cdcGetOutputInfo();
    const int s = in->IsRearSide != 0;
    int W = out->OutWidth, H = out->OutHeight;
    uint8_t pad[3] = {0, 0, 0};
    uint8_t irPad = 255;
    int padDoc = 0, docType = 0, haveCorners = 0;
    int result = kCdcOk;
    // Set once the next page's top is stored. An earlier exit leaves the records as they are.
    bool clearPage = false;
    const int dstChannels = a.dstSequence == 0 ? 1 : (a.dstSequence == 2 || a.dstSequence >= 4) ? 4 : 3;
    do {
        if (a.depth != 8 || (a.channels != 1 && a.channels != 3 && a.channels != 4) || a.srcSequence > 5 ||
            a.dstSequence > 5 || a.srcSequence < 0 || a.dstSequence < 0) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            result = kCdcUnsupported;
            break;
        }
        // With IsNoOutput set nothing is rendered, so a missing buffer is accepted.
        if (!info->IsNoOutput && (a.dstBytesPerLine < 1 || !a.dst)) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            result = kCdcWrongParams;
            break;
        }
        uint8_t* const* src = a.src;
        long srcHeight = a.srcHeight;
        // An empty source is no error at this point: the render gets a null source with height 0,
        // and the background compensation at the end is skipped.
        if (a.srcWidth < 1 || !src || a.srcBytesPerLine < 1 || srcHeight < 1) src = nullptr, srcHeight = 0;
        uint8_t* const* req = a.srcReq;
        long reqLines = a.srcHeightReq;
        const uint8_t* irReq = a.irSrcReq;
        if (reqLines < 1 || !req) req = nullptr, irReq = nullptr, reqLines = 0;
        const bool irUsed = a.irSrcBytesPerLine >= 1 && a.irSrc;
        uint8_t* irDst = a.irDst;
        long irDstStep = a.irDstBytesPerLine;
        if (irDstStep < 1 || !irDst) {
            IMVA_LOG(kCdcL1, kSrc, "Warning!! Wrong parameters. Disable ouput IR image.\n");
            irDst = nullptr, irDstStep = 0;
        }
        // At most half the source width is kept in lines, for example 1240 for a source 2480 wide.
        long keep = reqLines;
        if (keep > a.srcWidth / 2) {
            IMVA_LOG(kCdcL1, kSrc, "Warning!!Set the maximum srcBottomHeight to 0.5*srcWidth.\n");
            keep = a.srcWidth / 2;
        }
        if (a.channels == 1) {
            const int g = static_cast<int>(0.299 * bg->PaddedColorR + 0.587 * bg->PaddedColorG +
                                           0.114 * bg->PaddedColorB + 0.5);
            pad[0] = pad[1] = pad[2] = uint8_t(std::min(std::max(g, 0), 255));
        } else {
            pad[0] = bg->PaddedColorR, pad[1] = bg->PaddedColorG, pad[2] = bg->PaddedColorB;
        }
        // Infrared input has to match what was recorded for this side; having it on only one of
        // the two fails the page.
        if ((in->nHasIRImage[s] != 0) != irUsed) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            result = kCdcWrongParams;
            info->nCropFailed[s] = 1;
            break;
        }
        // Gray sources go only to gray output and colour sources only to colour output.
        if ((a.channels == 1 && a.dstSequence != 0) || (a.channels != 1 && a.dstSequence < 1)) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            result = kCdcUnsupported;
            info->nCropFailed[s] = 1;
            break;
        }
        if (out->pbyOutMaskROI) {
            IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pCDCOut->pbyOutMaskROI=%p\n", static_cast<void*>(out->pbyOutMaskROI));
            cdcFree(out->pbyOutMaskROI);
            out->nOutMaskROIStep = 0;
        }
        // The size goes out below 1 with this code, which makes ReadStatus in the entry report a
        // failure.
        if (W < 1 || H < 1) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! No output image.\n");
            result = kCdcNoOutput;
            info->nCropFailed[s] = 1;
            break;
        }
        IMVA_LOG(kCdcL4, kSrc, "cdcSetTopImageNext\n");
        // This has to come before the records are cleared, as it works on the input record. If it
        // fails the page is not rendered.
        result = cdcSetTopImageNext(in, req, int(keep), int(a.srcBytesPerLine), irUsed ? irReq : nullptr,
                                    irUsed ? int(a.irSrcBytesPerLine) : 0);
        if (result <= 0) {
            info->nCropFailed[s] = 1;
            break;
        }
        // From here on every way out clears the page's records, including a failed render.
        clearPage = true;
        if (info->IsNoOutput) {
            IMVA_LOG(kCdcL1, kSrc, "Set with no output image buffer.\n");
        } else {
            if (info->DoSwitchBackground)
                IMVA_LOG(kCdcL4, kSrc, "cdcGetOutputImageWithBgSwitch\n");
            else
                IMVA_LOG(kCdcL4, kSrc, "cdcGetOutputImage\n");
            // The pad colour, padDoc and irPad go in by address. Whatever the render leaves there
            // is what the entry later pads with.
            CdcRender r{src, a.dst, int(a.channels), int(a.srcSequence), dstChannels, int(a.dstSequence),
                        int(a.srcWidth), int(srcHeight), int(a.srcBytesPerLine), int(a.dstBytesPerLine), pad,
                        &padDoc, irUsed ? a.irSrc : nullptr, irUsed ? irDst : nullptr,
                        irUsed ? int(a.irSrcBytesPerLine) : 0, irUsed && irDst ? int(irDstStep) : 0, &irPad};
            /* The caller's window holds while nothing below reads or moves
             * the whole page: no fixed-size cut, pending trim, erosion, cut
             * corners, switched background, infrared plane or debug image. */
            const bool fixedSize = info->DetectDocType || (info->DetectDocLong > 0 && info->DetectDocShort > 0);
            const bool eroded =
                info->DoErodeDarkBorder == 1 || info->DoErodeDarkBorder == 2 || info->DoErodeDarkBorder == 5;
            if (a.window && !info->DoSwitchBackground && !fixedSize && !(info->dCropCompensation[s] > 0) &&
                !eroded && !info->doDetectDocCutCorners && !irUsed && !(ImvaDebugWord() & kDebugImages))
                r.window = a.window;
            // Both renders get the same request, and a result of 0 or less ends the page.
            result = info->DoSwitchBackground ? cdcGetOutputImageWithBgSwitch(bg, in, info, doc, out, r)
                                              : cdcGetOutputImage(bg, in, info, doc, out, r);
            if (result <= 0) {
                info->nCropFailed[s] = 1;
                break;
            }
            /* A render result above 1 only trims the pending margin. */
            const bool rendered = result == kCdcOk;
            double& pending = info->dCropCompensation[s];
            int box[2] = {0, 0};
            int& boxX = box[0];
            int& boxY = box[1];
            if (rendered && (info->DetectDocType || (info->DetectDocLong > 0 && info->DetectDocShort > 0))) {
                IMVA_LOG(kCdcL4, kSrc, "ImvaLaminatorFixedSize\n");
                result = FixedSizeCut(a, info, in, out, dstChannels, s, irUsed ? irDst : nullptr, irDstStep, &W, &H,
                                      &docType, box);
                if (result <= 0) {
                    // After a failed cut the decided size is reported again, with no document
                    // type.
                    W = out->OutWidth, H = out->OutHeight, docType = 0;
                    info->nCropFailed[s] = 1;
                    break;
                }
            }
            if (pending > 0) {
                // The margin comes off on both sides: 0.05 inch at 200 dpi is 10 pixels, so a
                // width of 1000 becomes 980 starting at x = 10.
                const int tx = static_cast<int>(pending * in->XResolution + 0.5);
                const int ty = static_cast<int>(pending * in->YResolution + 0.5);
                // Tiny pages keep at least one pixel inside the page: a width of 15 with a margin
                // of 10 gives x = 10 and w = 1.
                long x = std::min(tx, W - 1), y = std::min(ty, H - 1);
                long w = std::max(W - 2 * tx, 1), h = std::max(H - 2 * ty, 1);
                /* the rear takes the front's size around the trimmed box;
                 * a render result above 1 trims only */
                if (rendered && s && info->DoCropReferFront && out->nFrontSizeValid)
                    ReferFrontBox(out, W, H, &x, &y, &w, &h);
                MoveToOrigin(a.dst, a.dstBytesPerLine, dstChannels, int(x), int(y), int(w), int(h));
                if (irDst && irUsed) MoveToOrigin(irDst, irDstStep, 1, int(x), int(y), int(w), int(h));
                W = int(w), H = int(h);
                // The mask is not moved with the page, so the box is kept for the erosion and the
                // corner detection to find the right part of it.
                boxX = int(x), boxY = int(y);
                // The margin is used up; left in place it would be trimmed again.
                pending = 0;
            }
            // A trim-only page ends here with its result above 1, skipping the front size,
            // erosion, corners and background compensation.
            if (!rendered) break;
            // The front's finished size is recorded for the rear that follows. Any other page
            // clears it, so one front size serves at most one rear page.
            if (!s && info->DoCropReferFront) {
                out->nFrontOutWidth = W;
                out->nFrontOutHeight = H;
            } else {
                out->nFrontOutWidth = out->nFrontOutHeight = 0;
            }
            if (info->DoErodeDarkBorder == 1 || info->DoErodeDarkBorder == 2 || info->DoErodeDarkBorder == 5) {
                result = ErodeFinishedPage(a, bg, in, info, out, dstChannels, s, irUsed ? irDst : nullptr, irDstStep,
                                           W, H, box);
                if (result <= 0) {
                    info->nCropFailed[s] = 1;
                    break;
                }
            } else {
                // Runs only when no erosion was requested, with the same window the render was
                // given.
                cdcPaintEdgeSlivers(cdcEdgeSliversOf(bg, in, info), a.dst, W, H, a.dstBytesPerLine, dstChannels,
                                    int(a.dstSequence), r.window);
            }
            // Corners are looked for in the mask at the finished box, in areas of 0.57 inch, which
            // is 114 pixels at 200 dpi. Without a mask haveCorners stays 0.
            if (info->doDetectDocCutCorners && W > 0 && H > 0 && out->pbyOutMaskROI) {
                const long step = out->nOutMaskROIStep;
                cdcDetectOutOfDocumentCorners(&haveCorners, out->pbyOutMaskROI + boxY * step + boxX, W, H, int(step),
                                              CdcRound(0.57 * in->XResolution), CdcRound(0.57 * in->YResolution),
                                              0.8);
            }
        }
        // Works on the source, so it also runs when no output was wanted. Its result replaces the
        // page's, and a failure here fails a page that was rendered.
        if (result == kCdcOk && src) {
            IMVA_LOG(kCdcL4, kSrc, "cdcBgCompensation\n");
            result = cdcBgCompensation(bg, in, info, src, int(a.channels), int(a.srcSequence), int(a.srcWidth),
                                       int(srcHeight), int(a.srcBytesPerLine));
        }
    } while (false);
    // Comes after the last use of the records and the mask; the values reported below are local
    // copies. The background record is not among those cleared.
    if (clearPage) {
        cdcDeleteInputInfo(in);
        cdcDeleteCDCInfo(info);
        cdcDeleteDocInfo(doc);
        cdcDeleteOutputInfo(out);
    }
    // The results are written on failures too, each only if its pointer is set. If no render ran,
    // padDoc is 0 and irPad is 255.
    if (a.padDocColour) {
        IMVA_LOG(kCdcL4, kSrc, "Out: Do OutImage Pad document background color plDoPadDocBGColor[0]=%ld\n",
                 *a.padDocColour);
        *a.padDocColour = padDoc;
        IMVA_LOG(kCdcL4, kSrc, "Out: Do OutImage Pad document background color plDoPadDocBGColor[0]=%ld\n",
                 *a.padDocColour);
    } else {
        IMVA_LOG(kCdcL4, kSrc, "Out: Do OutImage Pad document background color plDoPadDocBGColor: Invalid pointer\n");
    }
    if (a.padValue) {
        a.padValue[0] = pad[0], a.padValue[1] = pad[1], a.padValue[2] = pad[2];
        IMVA_LOG(kCdcL4, kSrc, "Out: OutImage Pad color plDstImagePadVal-[0]=%ld, [1]=%ld, [2]=%ld\n", a.padValue[0],
                 a.padValue[1], a.padValue[2]);
    } else {
        IMVA_LOG(kCdcL4, kSrc, "Out: OutImage Pad color plDstImagePadVal: Invalid pointer\n");
    }
    if (a.irPad) {
        *a.irPad = irPad;
        IMVA_LOG(kCdcL4, kSrc, "Out: OutImage Pad IR color pbyIRDstImagePadVal-%d\n", *a.irPad);
    } else {
        IMVA_LOG(kCdcL4, kSrc, "Out: OutImage Pad IR color pbyIRDstImagePadVal: Invalid pointer\n");
    }
    if (a.docType) *a.docType = docType;
    IMVA_LOG(kCdcL4, kSrc, "DetectedDocType=%d\n", docType);
    // After a failure this may still be the decided size; the entry settles whether to keep it or
    // report 0.
    if (a.dstWidth) *a.dstWidth = W;
    if (a.dstHeight) *a.dstHeight = H;
    if (a.haveCorners) *a.haveCorners = haveCorners;
    IMVA_LOG(kCdcL4, kSrc, "DstWidth=%d\n", W);
    IMVA_LOG(kCdcL4, kSrc, "nDstHeight=%d\n", H);
    IMVA_LOG(kCdcL4, kSrc, "nHaveCutCorners=%d\n", haveCorners);
    IMVA_LOG(kCdcL3, kSrc, "MSGOut: %d\n", result);
    return result;
}

}  // namespace imva
