/* Output with a switched background. The scanner background around the
 * document is told from the document by the region-of-interest map when
 * the engine built one, else on a line-pair backing by its two lines and
 * the edge map, else by the document rectangle. The maps are first extended
 * over the next rows held below the strip, where the document's foot may
 * reach. */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CDCBgSwitch.h"
#include "CDCCommon.h"
#include "CDCEdgeProcessing.h"
#include "CDCInfoSettings.h"
#include "CDCROIBorders.h"
#include "CDCReadData.h"
#include "CDCResizeImage.h"
#include "CDCSheetEngine.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCReadData.c";
constexpr const char* kFn = "cdcGetOutputImageWithBgSwitch";

#define BG_LOG(fmt, ...) MDBG(kCdcL4, "", "", "[%s:%d] %s " fmt, kSrc, __LINE__, kFn, ##__VA_ARGS__)

/* A reduction onto rows of the sample grid. */
void OntoGrid(CdcTwoInputs* t, const CDC_INFO* info, int rows) {
    t->outWidth = info->nWidth;
    t->outHeight = rows;
    t->outStride = info->nSmpStep;
    t->scaleX = info->fScaleX;
    t->scaleY = info->fScaleY;
}

/* The edge rows of the sample rows from `row` on (count of them). Returns
 * the status of the last edge operation; *complete tells whether the rows
 * are done (the visible edges gave 1 with no infrared work to follow, or
 * the infrared work gave at least 1). */
int BottomEdges(CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, const CdcRender& r, int row,
                int count, int nonuniform, bool* complete) {
    *complete = false;
    const int s = in->IsRearSide != 0;
    const int mL = info->nMarginL, w = info->nWidth - info->nMarginL - info->nMarginR;
    uint8_t* lum = info->pSmpImageLum + size_t(row) * info->nSmpStep;
    uint8_t* edge = info->pEdgeOrigin + size_t(row) * info->nEdgeStep + mL;
    const bool ir = in->nHasIRImage[s] != 0;
    int status = kCdcOk;
    int threshold = 176;
    if (!ir || !info->nDoUseIREdgeOnly) {
        if (bg->nDoDetectHorizontal[s] || bg->nDoUseBackgroundLum) {
            BG_LOG("cdcGetDocEdges\n");
            status = cdcGetDocEdges(bg->nDoUseBackgroundLum, bg->nDoDetectHorizontal[s], bg->nDoDetectSideDiff[s], 0,
                                    lum + mL, w, count, info->nSmpStep, edge, w, count, info->nEdgeStep,
                                    bg->nDoGetBackground[s], bg->backgroundVal[s], bg->backgroundLumDiff[s],
                                    bg->backgroundLumVDiff[s], bg->backgroundValL[s], bg->backgroundValR[s],
                                    bg->IsLinePair[s], info->pnSmpLineBg ? info->pnSmpLineBg + mL : nullptr,
                                    info->pnSmpLineComBg ? info->pnSmpLineComBg + mL : nullptr);
        } else {
            BG_LOG("cdcGetDocEdgesV\n");
            status = cdcGetDocEdgesV(lum + mL, w, count, info->nSmpStep, edge, w, count, info->nEdgeStep,
                                     bg->nDoGetBackground[s], bg->backgroundVal[s], bg->backgroundLumDiff[s],
                                     bg->IsLinePair[s]);
        }
        if (status != kCdcOk) return status;
        if (bg->doGetBackgroundRegionEdge) {
            const int reach = int(info->nResolution * 0.5), inner = int(info->nResolution * 0.08);
            status = cdcGetDocBGRegionEdgesOnly(reach, inner, 0.7, reach, inner, 0.7, w, count, edge, info->nEdgeStep,
                                                edge, info->nEdgeStep);
            if (status != kCdcOk) return status;
        }
        if (!ir && !nonuniform) {
            *complete = true;
            return status;
        }
        if (!ir) threshold = uint8_t(bg->backgroundVal[s] + bg->backgroundLumDiff[s]);
    }
    /* Infrared edges: of the infrared rows held, or of an infrared-like image
     * of the sample rows on a nonuniform black background. */
    uint8_t* scaled = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, uint64_t(info->nSmpStep) * count));
    if (!scaled) {
        IMVA_LOG(kCdcL1, kSrc, "%s Error!! - Memory allocated. AllocatedSize=%u\n", kFn,
                 unsigned(info->nSmpStep * count));
        return kCdcNoMemory;
    }
    BG_LOG("pScaledImageBIR=%p\n", static_cast<void*>(scaled));
    if (ir) {
        BG_LOG("cdcResizeFromTwoInputs\n");
        CdcTwoInputs irIn{};
        irIn.block = in->pTopIRImageNext[s];
        irIn.org = scaled;
        irIn.channels = 1;
        irIn.width = r.srcWidth;
        irIn.lines_ = in->nTopImageNextRows[s];
        irIn.stride = r.irSrcBytesPerLine;
        OntoGrid(&irIn, info, count);
        status = irIn.block ? cdcResizeFromTwoInputs(irIn) : kCdcWrongParams;
    } else {
        BG_LOG("cdcConvertImageIntoIRImage for nonuniform black BG\n");
        status = cdcConvertImageIntoIRImage(0, lum, nullptr, scaled, 8, info->nWidth, count, count, info->nSmpStep,
                                            info->nResolution, bg->backgroundChrDiff[s]);
    }
    if (status >= 1) {
        BG_LOG("cdcGetDocIREdges\n");
        uint8_t* irEdge = info->pIREdgeOrigin + size_t(row) * info->nEdgeStep;
        status = cdcGetDocIREdges(bg->nDoDetectSideDiff[s], 0, int(info->nResolution * 0.01 + 0.5),
                                  uint8_t(threshold), scaled + mL, w, count, info->nSmpStep, irEdge + mL, w, count,
                                  info->nEdgeStep);
        if (status == kCdcOk) {
            BG_LOG("cdcMergeIREdges\n");
            cdcMergeIREdges(irEdge, info->pEdgeOrigin + size_t(row) * info->nEdgeStep, info->nWidth, count,
                            info->nEdgeStep);
        }
    }
    BG_LOG("In: Free memory-pScaledImageBIR=%p\n", static_cast<void*>(scaled));
    cdcFree(scaled);
    *complete = status >= 1;
    return status;
}

/* Extends the sample images and the edge maps over the next rows held below
 * the strip (no more rows than still belong to the page), then the region
 * borders in region-of-interest mode. On success *rows becomes the number
 * of sample rows the maps cover. Returns the status of the last call made,
 * 1 when there is nothing to extend. */
int ExtendBottom(CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, const CdcRender& r, bool roiMode,
                 const int* comp, int* rows) {
    const int s = in->IsRearSide != 0;
    const int next = in->nTopImageNextRows[s];
    int sampleWidth = 0, sampleRows = 0;
    int status = cdcGetResizeInfo(r.srcWidth, next, 0, 0, &sampleWidth, &sampleRows, nullptr, nullptr, info->fScaleX,
                                  info->fScaleY);
    const int count = std::min(info->nHeightEx, sampleRows);
    /* Next rows too few for one sample row, or no rows left to the page. */
    if (status == kCdcEmptyOutput || (status == kCdcOk && count < 1)) return kCdcOk;
    const int row = info->nHeight;
    if (status == kCdcOk) {
        int nonuniform = 0;
        cdcDefaultBackgroundColor(0, 8, 0, 0, 0, 0, nullptr, nullptr, &nonuniform);
        CdcTwoInputs two{};
        two.block = in->pTopImageNext[s];
        two.map = in->pPOIColMap;
        two.org = info->pSmpImageOrg + size_t(row) * info->nSmpStep;
        two.lum = info->pSmpImageLum + size_t(row) * info->nSmpStep;
        two.comp = comp;
        two.linePair = 1;
        two.cbStep = bg->backgroundWBCbStep[s];
        two.crStep = bg->backgroundWBCrStep[s];
        two.channels = r.srcChannels;
        two.sequence = r.srcSequence;
        two.width = r.srcWidth;
        two.lines_ = next;
        two.stride = r.srcBytesPerLine;
        OntoGrid(&two, info, count);
        status = cdcResizeFromTwoInputs(two);
        bool complete = false;
        if (status >= 1) status = BottomEdges(bg, in, info, r, row, count, nonuniform, &complete);
        if (complete) {
            info->nHeight += count;
            info->SmpHeightExtra = 0;
            info->nHeightEx -= count;
            *rows = info->nHeight;
            MDBG_IMG(5, info->pEdgeOrigin, info->nWidth, info->nHeight, info->nEdgeStep, kImgGray, info->nResolution,
                     info->nResolution, "ImvaCDC_edge_w_Bottom.tif");
            if (in->nHasIRImage[s])
                MDBG_IMG(5, info->pIREdgeOrigin, info->nWidth, info->nHeight, info->nEdgeStep, kImgGray,
                         info->nResolution, info->nResolution, "ImvaCDC_edge_IR_w_Bottom.tif");
            if (roiMode) {
                const bool ir = r.irSrc != nullptr;
                status = cdcFillROIBorders(0xF0, 0, info->pSmpImageLum, info->nSmpStep, info->pEdgeOrigin,
                                           info->nEdgeStep, info->pROIOrigin, info->nROIStep, info->nWidth,
                                           info->nHeight, info->nResolution, ir ? 0.0 : 0.02, !ir,
                                           bg->backgroundVal[s] + 6, 0, 0, 0, 0);
            }
        }
    }
    if (status != kCdcOk) BG_LOG("Warning!! - Can't get the line pairs background info of bottom image.\n");
    return status;
}

}  // namespace

bool CdcBgSwitch::IsLinePairBackground(int c, int r, const uint8_t* row, const uint16_t* map) const {
    const int sr = smpRowOfStrip + ((r * invY) >> 11), sc = (c * invX) >> 11;
    if (sr < 0 || sc < 0 || sc >= smpWidth) return true;
    const auto matches = [&](int x) {
        if (x < 0 || x >= width) return false;
        const int p = map[x];
        const uint8_t* px = row + size_t(p) * channels;
        const int v = channels == 1 ? px[0] : (612 * px[lumPos[0]] + 1202 * px[lumPos[1]] + 233 * px[lumPos[2]]) >> 11;
        return std::abs(line1[p] - v) < lumDiff || std::abs(line2[p] - v) < lumDiff;
    };
    const bool document = sr >= edgeRows ? !matches(c) : edge[long(sr) * edgeStep + sc] != 0;
    if (document) return total <= 0 || side <= 0;
    int left = 0, right = 0;
    for (int k = step; step > 0 && k <= count * step; k += step) right += matches(c + k), left += matches(c - k);
    return left >= side || right >= side || left + right + 1 >= total;
}

int cdcGetOutputImageWithBgSwitch(CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, CDC_DOC_INFO* doc,
                                  CDC_OUTPUT_INFO* out, const CdcRender& r) {
    CdcBgSwitch sw;
    const int s = in->IsRearSide != 0;
    const bool roiMode = info->nDoSetROI && info->pROIOrigin && info->nROIStep > 0 && info->nWidth > 0 &&
                         info->nHeight > 0;
    const bool linePair = !cdcSheetRecognised() && bg->IsLinePair[s] && bg->pBgLine[s] && bg->pBgLineCopy[s] &&
                          info->pEdgeOrigin && info->nHeight >= 1 && info->nWidth >= 1 &&
                          info->nWidth <= info->nEdgeStep && bg->nBgWidth[s] >= r.srcWidth;
    /* Arguments the render refuses leave the maps below the strip as they are. */
    const char* refusal = nullptr;
    const bool accepted = cdcOutputImageRefusal(in, info, out, r, &refusal) == kCdcOk;
    /* The pixel compensation: the side's own, else zeros taken for the call
     * (released with the render's tables; without them nothing is drawn). */
    const int* comp = bg->pBgPixelComp[s];
    if (accepted && !comp) {
        const uint64_t size = uint64_t(r.srcWidth) * sizeof(int);
        sw.ownComp = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, size));
        if (sw.ownComp) {
            std::fill(sw.ownComp, sw.ownComp + r.srcWidth, 0);
            comp = sw.ownComp;
        } else {
            IMVA_LOG(kCdcL1, kSrc, "%s Error!! - Memory allocated. AllocatedSize=%u\n", kFn, unsigned(size));
            sw.status = kCdcNoMemory;
        }
    }
    /* nor do channel orders it cannot place */
    const auto placed = [&r] {
        int pos[4];
        return (r.srcChannels == 1 && r.dstChannels == 1) ||
               (cdcGetRGBChannelSequence(r.srcChannels, r.srcSequence, pos) >= 1 &&
                cdcGetRGBChannelSequence(r.dstChannels, r.dstSequence, pos) >= 1);
    };
    const bool extend = accepted && sw.status == kCdcOk && (roiMode || linePair) && in->pTopImageNext[s] &&
                        in->nTopImageNextRows[s] > 0 && info->pSmpImageOrg && info->pSmpImageLum &&
                        info->pEdgeOrigin && placed();
    int rows = info->nHeight + (in->pTopImageNext[s] && in->nTopImageNextRows[s] > 0 ? 0 : info->SmpHeightExtra);
    const int extended = extend ? ExtendBottom(bg, in, info, r, roiMode, comp, &rows) : kCdcOk;
    const float fx = info->fScaleX, fy = info->fScaleY;
    if (roiMode) {
        /* The map's rows, the last one repeated for the rows below it. */
        const uint64_t size = (uint64_t(rows) + 1) * sizeof(uint8_t*);
        if (accepted && sw.status == kCdcOk) {
            sw.roiLine = static_cast<const uint8_t**>(cdcAllocateMemoryInternal(nullptr, size));
            sw.ownRoiLine = sw.roiLine;
            if (sw.roiLine) {
                sw.roiLine[0] = info->pROIOrigin;
                for (int i = 1; i < rows; ++i) sw.roiLine[i] = sw.roiLine[i - 1] + info->nROIStep;
                sw.roiLine[rows] = sw.roiLine[rows - 1];
            } else {
                IMVA_LOG(kCdcL1, kSrc, "%s Error!! - Memory allocated. AllocatedSize=%u\n", kFn, unsigned(size));
                sw.status = kCdcNoMemory;
            }
        }
        sw.roiRows = rows;
        sw.roiCols = info->nWidth;
        sw.stepX = int(4096.0f / (fx > 0 ? fx : 1.0f));
        sw.stepY = int(4096.0f / (fy > 0 ? fy : 1.0f));
        sw.topRows = in->pTopExImage[s] ? in->nTopExImageRows[s] : 0;
    } else if (linePair) {
        sw.line1 = bg->pBgLine[s];
        sw.line2 = bg->pBgLineCopy[s];
        sw.lumDiff = bg->backgroundLumDiff[s];
        sw.width = r.srcWidth;
        sw.channels = r.srcChannels;
        if (r.srcChannels != 1) {
            int pos[4] = {0, 1, 2, 3};
            if (cdcGetRGBChannelSequence(r.srcChannels, r.srcSequence, pos) >= 1)
                sw.lumPos[0] = pos[0], sw.lumPos[1] = pos[1], sw.lumPos[2] = pos[2];
        }
        sw.edge = info->pEdgeOrigin;
        sw.edgeStep = info->nEdgeStep;
        sw.smpWidth = info->nWidth;
        sw.edgeRows = rows;
        sw.smpRowOfStrip = info->nScaleOriginPos;
        sw.invX = fx != 0.0f ? int((1 / fx) * 2048 + 0.5) : 2048;
        sw.invY = fy != 0.0f ? int((1 / fy) * 2048 + 0.5) : 2048;
        const int X = in->XResolution;
        sw.step = int(X * 0.006 + 0.5);
        sw.count = int(X * 0.05 + 0.5);
        sw.total = int((2 * sw.count + 1) * 0.85 + 0.5);
        sw.side = int(sw.count * 0.95 + 0.5);
    } else {
        const double a = doc->dDocAngle * kDegToRad;
        sw.docX = doc->nDocPosX;
        sw.docY = doc->nDocPosY;
        sw.docW = doc->nDocWidth;
        sw.docH = doc->nDocHeight;
        sw.cosD = int(std::cos(a) * 2048);
        sw.sinD = int(std::sin(-a) * 2048);
    }
    CdcRender withSwitch = r;
    withSwitch.bgSwitch = &sw;
    const int rendered = cdcGetOutputImage(bg, in, info, doc, out, withSwitch);
    /* A failed extension is reported unless rendering failed itself or the
     * page was padded with its paper (pad mode 2), which settles it. */
    if (rendered != kCdcOk || extended == kCdcOk || bg->DoPadColor == 2) return rendered;
    return extended;
}

}  // namespace imva
