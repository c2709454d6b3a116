/* Preprocessing of a page's first strip: the 100-dpi sample grid (with the
 * lines that precede and follow the strip), the scanner artefacts cleaned out
 * of it, the edge maps and the initial document box. */
#include "CDCFindBoundary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "CDCCommon.h"
#include "CDCEdgeProcessing.h"
#include "CDCGetBackground.h"
#include "CDCResizeImage.h"
#include "core/ImvaHot.h"

namespace imva {
namespace {

// Reduces a page's first strip to a 100-dpi sample grid and prepares everything the document
// search starts from. cdcPreprocessing runs the steps of Preprocess in a fixed order: column maps,
// calibration line, bad columns, grid planes, edge planes, removal of the previous document's
// bottom edge, and the first box. The steps pass data on through the struct's members, and what
// must outlive the call is stored in the input record and in CDC_INFO. A status below 1 marks
// failure; after the size checks it also flags the side as failed and leaves no grid behind.
constexpr const char* kSrc = "CDCFindBoundary.c";
constexpr const char* kFn = "cdcPreprocessing";

/* trunc(x + 0.999999) in single precision. */
int CeilF(float x) { return static_cast<int>(x + 0.999999f); }

/* A column block: flags (255 usable, 0 pad) and the column map, pad entries
 * on both sides of the width. */
struct Columns {
    std::vector<uint8_t> flags;
    // Column numbers are kept in 16 bits, which is why strips wider than 65535 are refused.
    std::vector<uint16_t> map;
    int pad = 0;
    void Init(int width, int padding) {
        pad = padding;
        flags.assign(size_t(width + 2 * pad), 0);
        map.assign(size_t(width + 2 * pad), 0);
        // Pad entries are flagged 0 but still map to the nearest edge column. With a width of 100,
        // column -3 reads column 0 and column 105 reads column 99, so a lookup in the padding
        // stays within the line.
        for (int i = 0; i < width + 2 * pad; ++i) {
            const int x = i - pad;
            flags[size_t(i)] = x >= 0 && x < width ? 255 : 0;
            map[size_t(i)] = uint16_t(x < 0 ? 0 : x >= width ? width - 1 : x);
        }
    }
    // Both pointers refer to column 0 and may be indexed from -pad up to width + pad - 1.
    uint8_t* Flags() { return flags.data() + pad; }
    uint16_t* Map() { return map.data() + pad; }
};

// The origin pointers point into pEdge and pROI and own nothing, so they are cleared and not
// freed. The sizes go to 0 with them, so the record does not describe planes that are gone.
void ReleaseGrid(CDC_INFO* info) {
    cdcFree(info->pnSmpLineBg);
    cdcFree(info->pnSmpLineComBg);
    cdcFree(info->pSmpImageOrg);
    cdcFree(info->pSmpImageLum);
    cdcFree(info->pEdge);
    cdcFree(info->pROI);
    info->pEdgeOrigin = info->pIREdgeOrigin = info->pROIOrigin = nullptr;
    info->nWidth = info->nHeight = info->nHeightEx = info->SmpHeightExtra = 0;
}

template <typename T>
T* Allocate(uint32_t count, int* status) {
    // *status is written only on failure, so several allocations can follow one another and be
    // checked once.
    const uint32_t size = count * uint32_t(sizeof(T));
    auto* p = static_cast<T*>(cdcAllocateMemoryInternal(nullptr, size));
    if (!p) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", size);
        *status = kCdcNoMemory;
    }
    return p;
}

/* One page's preprocessing: the records, the strip and what each step
 * hands on to the next, one member function a step. */
struct Preprocess {
    CDC_BAD_PIXEL_INFO* bad;
    CDC_BACKGROUND_INFO* bg;
    CDC_INPUT_INFO* in;
    CDC_INFO* info;
    int nonuniformBlack, badAdaptive;
    uint8_t badRegion;
    const CdcStrip& st;
    double sideMargin;

    // s picks the side's entry in the records' per-side arrays, 1 for the rear and 0 for the
    // front. The constructor reads it and both resolutions from the input record, which must
    // therefore not be null.
    const int s, rx, ry;
    int status = kCdcOk;
    int pad = 0;
    std::vector<int> localComp;
    const int* comp = nullptr;
    /* the lines kept from before the strip, and those of them the grid uses */
    int kept = 0, extra = 0;
    const uint8_t* prior = nullptr;
    Columns bgPoi;
    bool linePair = false;
    /* the sample grid: steps, size, the rows below the region (ar) and the
     * extra rows of the planes (at), the first row of the region (aq) */
    float sx = 1, sy = 1;
    int Ws = 0, Hs = 0, H2 = 0, origin = 0, aq = 0, ar = 0, at = 0;
    uint32_t planeSize = 0;
    bool colourWork = false, irPlane = false;
    // These two planes live only as long as the struct, while the original and luminance planes
    // belong to CDC_INFO and stay for later steps.
    std::vector<uint8_t> chr, ir;

    Preprocess(CDC_BAD_PIXEL_INFO* b, CDC_BACKGROUND_INFO* g, CDC_INPUT_INFO* i, CDC_INFO* c, int black, int adaptive,
               uint8_t region, const CdcStrip& strip, double margin)
        : bad(b), bg(g), in(i), info(c), nonuniformBlack(black), badAdaptive(adaptive), badRegion(region), st(strip),
          sideMargin(margin), s(i->IsRearSide != 0), rx(i->XResolution), ry(i->YResolution) {}

    /* What the previous page left. */
    void ReleasePrevious() {
        // Row, column and map pointers that lead into the freed blocks are cleared along with
        // them. Because this runs before the strip is checked, a refused strip leaves an empty
        // record and not the previous page's grid.
        cdcFree(in->pCalLLOI);
        in->pCalRows = in->pCalCols = nullptr;
        cdcFree(in->pPOI);
        in->pPOIColFlags = nullptr;
        in->pPOIColMap = nullptr;
        ReleaseGrid(info);
        info->fScaleX = info->fScaleY = 1.0f;
    }

    int CheckStrip() const {
        // Each side of the strip needs at least 0.8 inch, 240 pixels at 300 dpi. The height
        // counted is that of the region from first to end, not of all the lines.
        if (!st.lines || float(st.width) / float(rx) < 0.8f || float(st.end - st.first) / float(ry) < 0.8f) {
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Warning!! Too small document.\n");
            return kCdcTooSmall;
        }
        if (st.width > 65535 || st.end - st.first > 65535) {
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! Wrong parameters.\n");
            return kCdcUnsupported;
        }
        if (in->nHasIRImage[s] && (!st.ir || st.irStride < 1)) {
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! Wrong parameters.\n");
            return kCdcWrongParams;
        }
        return kCdcOk;
    }

    /* Column arrays: the engine's own (kept for the output) and a local one;
     * the lines kept from before the strip that the grid uses. */
    bool ColumnArrays() {
        // The padding is one inch of columns, or 8 at very low resolutions.
        pad = std::max(8, rx);
        comp = bg->pBgPixelComp[s];
        if (!comp) {
            localComp.assign(size_t(st.width + 2 * pad), 0);
            comp = localComp.data();
        }
        kept = in->nTopExImageRows[s];
        // The share of kept lines used grows with the tilt of the last document: 60 percent at 0
        // degrees and all of them at 45. Of 100 kept lines an upright page uses 60.
        const double angle = info->dAngleLast[s] * kDegToRad;
        const double f = 0.6 + 0.4 * std::fabs(std::tan(angle));
        extra = in->pTopExImage[s] && kept > 0 ? std::min(kept, CdcRound(kept * f)) : 0;
        in->nExtraLinesUsed = extra;
        prior = extra > 0 ? in->pTopExImage[s] + size_t(kept - extra) * st.stride : nullptr;
        // The flag bytes are rounded up to an even count so that the 16-bit map behind them is
        // aligned: 2001 flags take 2002 bytes, and 2000 stay 2000.
        const uint32_t flagBytes = uint32_t(st.width + 2 * pad + 1) & ~1u;
        in->pPOI = Allocate<uint8_t>(flagBytes + uint32_t(st.width + 2 * pad) * 2u, &status);
        if (!in->pPOI) return false;
        in->nPOIWidth = st.width;
        Columns c;
        c.Init(st.width, pad);
        memcpy(in->pPOI, c.flags.data(), c.flags.size());
        memcpy(in->pPOI + flagBytes, c.map.data(), c.map.size() * 2);
        in->pPOIColFlags = in->pPOI + pad;
        in->pPOIColMap = reinterpret_cast<uint16_t*>(in->pPOI + flagBytes) + pad;
        // The record's column arrays and this second set start out equal. The bad-column search
        // writes to the record's set, and FindBadColumns then carries its finds over to this one,
        // which the reductions read.
        bgPoi.Init(st.width, pad);
        return true;
    }

    /* A line-pair background that no longer matches its stored line. */
    void CompensateLinePairs() {
        // Both stored lines must exist as well as the flag. If one is missing the page is handled
        // without line pairs, although FindBadColumns still respects the flag.
        linePair = bg->IsLinePair[s] && bg->pBgLine[s] && bg->pBgLineCopy[s];
        if (!linePair) return;
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcCompensateLinePairBackground\n");
        // The colour limit has a floor of 11: a vertical difference of 5 gives 11, and one of 10
        // gives 14. A failure here is logged and does not stop the run.
        const int r = cdcCompensateLinePairsBg(bg->pBgLine[s], bg->pBgLineCopy[s], st.lines + st.first, 8,
                                               st.channels, st.sequence, st.width, st.end - st.first, st.stride, rx,
                                               ry, CdcRound(0.08 * ry), std::max(bg->backgroundLumVDiff[s] + 4, 11));
        if (r < 1 || r == kCdcNoBackground)
            IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Do calibration failed!! But still continue following.\n");
    }

    /* Calibration-line work block: per-line marks from -extra, then the
     * per-column levels; the calibration line of a dark background. */
    bool DetectCalibrationLine() {
        // The block holds extra marks for the lines before the strip, then marks for the strip and
        // at least 20 inches more, then the padded column levels. pCalRows can therefore be
        // indexed from -extra, and pCalCols from -pad.
        const int rowArea = std::max(st.width, CdcRound(20.0 * ry));
        const uint32_t calSize = uint32_t(st.total + extra + rowArea + st.width + 2 * pad);
        in->pCalLLOI = Allocate<uint8_t>(calSize, &status);
        if (!in->pCalLLOI) return false;
        memset(in->pCalLLOI, 0, calSize);
        in->pCalRows = in->pCalLLOI + extra;
        in->pCalCols = in->pCalLLOI + rowArea + st.total + extra + pad;
        in->nCalRowsBefore = extra;
        in->nCalRowsAfter = rowArea + st.total;
        // The search needs a known background darker than 64, without line pairs and with
        // horizontal detection. Any other page returns true with zeroed marks, since having no
        // calibration line is not an error.
        if (!(bg->nDoGetBackground[s] && bg->backgroundVal[s] < 64 && !bg->IsLinePair[s] &&
              bg->nDoDetectHorizontal[s]))
            return true;
        int found = 0;
        // The top is tried first, and the bottom only if nothing was found there.
        for (int fromTop = 1; fromTop >= 0 && !found; --fromTop) {
            IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcDetectBGCalibrationLine\n");
            cdcDetectBGCalibrationLine(fromTop, info->DoFillCalibrationLine, prior, st.lines, bgPoi.Flags(),
                                       bgPoi.Map(), in->pCalRows, in->pCalCols, 8, st.channels, st.sequence,
                                       st.width, st.end, extra, st.stride, rx, ry, bg->backgroundVal[s],
                                       bg->backgroundLumDiff[s], &found);
        }
        return true;
    }

    /* Defective sensor columns, which every reduction then reads from a
     * good neighbour. */
    void FindBadColumns() {
        if (!linePair && !bg->IsLinePair[s] && !info->DisableDetectBadPixels) {
            // The threshold falls with what is known of the background, but not below 4. A
            // difference of 10 gives 7 with no known background, 5 with a known value of 50, and 4
            // with one of 200, where 10 - 8 = 2 is raised.
            int t = std::min(bg->backgroundLumVDiff[s], 12) -
                    (!bg->nDoGetBackground[s] ? 3 : bg->backgroundVal[s] < 97 ? 5 : 8);
            t = std::max(t, 4);
            int count = 0;
            IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcGetBadPixels_8u\n");
            cdcGetBadPixels_8u(badAdaptive, badRegion, &count, in->IsPageMode, bg->nDoDetectSideDiff[s],
                               CdcRound(sideMargin * rx), st.lines + st.first, in->pPOIColFlags, in->pPOIColMap, 8,
                               st.channels, st.sequence, st.width, st.marginL, st.marginR, st.end - st.first,
                               st.stride, rx, ry, t, rx);
            if (bad) bad->nBadPixelsCount = std::max(count, 0);
        }
        // Only columns newly found bad are copied, so the rest of the second set stays as it is.
        // From here on its map sends each of them to the column chosen by the search.
        for (int x = 0; x < st.width; ++x)
            if (in->pPOIColFlags[x] == 0 && bgPoi.Flags()[x] != 0) {
                bgPoi.Flags()[x] = 0;
                bgPoi.Map()[x] = in->pPOIColMap[x];
            }
    }

    /* The sample grid's size and its planes. */
    bool AllocateGrid() {
        // A scale is the number of source pixels per grid cell, 3 at 300 dpi.
        sx = rx / 100.0f, sy = ry / 100.0f;
        status = cdcGetResizeInfo(st.width, st.end + extra, st.total + extra, extra, &Ws, &Hs, &H2, &origin, sx, sy);
        if (status < 1) return false;
        if (in->IsPageMode) {
            aq = st.first >= 1 ? CeilF(st.first / sy) : 0;
            ar = std::max(H2 - Hs, 0);
        }
        // These further rows are part of the original and luminance planes, but no reduction
        // writes to them, so they keep the 0 filled in below.
        at = Ws / 2;
        planeSize = uint32_t(Ws) * uint32_t(Hs + ar + at);
        if (linePair) {
            info->pnSmpLineBg = Allocate<int>(uint32_t(Ws), &status);
            info->pnSmpLineComBg = Allocate<int>(uint32_t(Ws), &status);
        }
        info->pSmpImageOrg = Allocate<uint8_t>(planeSize, &status);
        info->pSmpImageLum = Allocate<uint8_t>(planeSize, &status);
        // Chrominance is reduced only for colour images whose background uses it, and not when
        // edges are to come from an infrared image alone. Otherwise the plane stays empty, and its
        // data must not be used.
        colourWork = bg->nDoUseBackgroundChr && (!info->nDoUseIREdgeOnly || !in->nHasIRImage[s]) && st.channels != 1;
        chr.assign(colourWork ? planeSize : 0, 0);
        irPlane = in->nHasIRImage[s] || nonuniformBlack;
        ir.assign(irPlane ? planeSize : 0, 0);
        // All the planes are requested before this one check. A failure releases those that did
        // succeed.
        if (status < 1) {
            ReleaseGrid(info);
            return false;
        }
        FillBlock(info->pSmpImageOrg, 0, planeSize);
        FillBlock(info->pSmpImageLum, 0, planeSize);
        return true;
    }

    /* The strip (with the lines kept before it) reduced into the planes,
     * then the lines that follow the region below it. */
    void Reduce() {
        CdcTwoInputs two{};
        two.chrominance = colourWork;
        two.prior = prior;
        two.lines = st.lines;
        // The second column set is used because it carries the bad columns' replacements, so
        // defects do not reach the grid.
        two.map = bgPoi.Map();
        two.org = info->pSmpImageOrg;
        two.lum = info->pSmpImageLum;
        two.chr = colourWork ? chr.data() : nullptr;
        two.comp = comp;
        two.linePair = linePair;
        two.lineA = linePair ? bg->pBgLine[s] : nullptr;
        two.outA = info->pnSmpLineBg;
        two.lineB = linePair ? bg->pBgLineCopy[s] : nullptr;
        two.outB = info->pnSmpLineComBg;
        two.cbStep = bg->backgroundWBCbStep[s];
        two.crStep = bg->backgroundWBCrStep[s];
        two.channels = st.channels;
        two.sequence = st.sequence;
        two.width = st.width;
        two.priorLines = extra;
        two.lines_ = st.end;
        two.stride = st.stride;
        two.outWidth = Ws;
        two.outHeight = Hs;
        two.outStride = Ws;
        two.scaleX = sx;
        two.scaleY = sy;
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcResizeFromTwoInputs_2D\n");
        status = cdcResizeFromTwoInputs(two);
        if (status >= 1 && ar > 0) {
            // The lines after the region form a second reduction that writes directly below the
            // first. It has no prior lines, and its line outputs are cleared so that those of the
            // first pass are not written again.
            CdcTwoInputs below = two;
            below.prior = nullptr;
            below.priorLines = 0;
            below.lines = st.lines + st.end;
            below.lines_ = st.total - st.end;
            below.org += size_t(Hs) * Ws;
            below.lum += size_t(Hs) * Ws;
            if (below.chr) below.chr += size_t(Hs) * Ws;
            below.outA = below.outB = nullptr;
            below.outHeight = ar;
            // If no lines follow, the rows below keep their zeros.
            if (below.lines_ > 0) status = cdcResizeFromTwoInputs(below);
        }
    }

    /* The infrared plane: the infrared image reduced, or for a nonuniform
     * black background the luminance turned into one. */
    void ReduceInfrared() {
        if (!(status >= 1 && irPlane)) return;
        // Without an infrared image this is reached only for a nonuniform black background, and
        // the plane is then made from the reduced luminance, plus chrominance where that exists.
        if (!in->nHasIRImage[s]) {
            IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcConvertImageIntoIRImage for nonuniform black BG\n");
            status = cdcConvertImageIntoIRImage(colourWork, info->pSmpImageLum, colourWork ? chr.data() : nullptr,
                                                ir.data(), 8, Ws, Hs, Hs + ar, Ws, 100, bg->backgroundChrDiff[s]);
            return;
        }
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcResizeFromTwoInputs from IR image\n");
        CdcTwoInputs irIn{};
        irIn.prior =
            extra > 0 && in->pTopExIRImage[s] ? in->pTopExIRImage[s] + size_t(kept - extra) * st.irStride : nullptr;
        // Infrared data comes as one block and not as a table of lines. All its lines are reduced
        // in one pass, covering the same Hs + ar rows that the visible planes fill in two.
        irIn.block = st.ir;
        irIn.map = bgPoi.Map();
        irIn.org = ir.data();
        irIn.channels = 1;
        irIn.width = st.width;
        irIn.priorLines = extra;
        irIn.lines_ = st.total;
        irIn.stride = st.irStride;
        irIn.outWidth = Ws;
        irIn.outHeight = Hs + ar;
        irIn.outStride = Ws;
        irIn.scaleX = sx;
        irIn.scaleY = sy;
        status = cdcResizeFromTwoInputs(irIn);
    }

    /* A failed step: the grid released, the side failed. */
    bool Failed() {
        // Both reductions stop at a status below 1, so one check after them covers either.
        if (status >= 1) return false;
        ReleaseGrid(info);
        info->nCropFailed[s] = 1;
        return true;
    }

    /* The grid's planes dumped and its geometry stored in the record. */
    void StoreGrid() {
        const int dumped = Hs + ar;
        MDBG_IMG(5, info->pSmpImageOrg, Ws, dumped, Ws, kImgGray, 100, 100, "ImvaCDC_ScaledImage_Org.tif");
        MDBG_IMG(5, info->pSmpImageLum, Ws, dumped, Ws, kImgGray, 100, 100, "ImvaCDC_ScaledImage_Lum.tif");
        if (colourWork) MDBG_IMG(5, chr.data(), Ws, dumped, Ws, kImgGray, 100, 100, "ImvaCDC_ScaledImage_Chr.tif");
        if (irPlane) MDBG_IMG(5, ir.data(), Ws, dumped, Ws, kImgGray, 100, 100, "ImvaCDC_ScaledImage_IR.tif");
        info->fScaleX = sx;
        info->fScaleY = sy;
        // nHeight counts the region's rows alone; the rows below it and the spare ones are stored
        // in fields of their own.
        info->nWidth = Ws;
        info->nHeight = Hs;
        info->nHeightEx = ar;
        info->SmpHeightExtra = at;
        info->nScaleOriginPos = origin;
        info->nResolution = 100;
        info->nSmpStep = Ws;
        // Margins are rounded up, so a cell that is partly margin counts as margin: 10 columns at
        // scale 3 become 4 cells.
        info->nMarginL = CeilF(st.marginL / sx);
        info->nMarginR = CeilF(st.marginR / sx);
        info->nTopExRows = CdcRound(extra / sy);
        info->nHasTopEx = in->nIsFirstStrip == 0;
        // The edge planes have a frame of 16 cells on every side. With Ws = 850 the step is 882,
        // and cell (0, 0) lies at 16 * 882 + 16 = 14128.
        info->nEdgeStep = Ws + 32;
        info->nEdgeOriginOffset = 16 * info->nEdgeStep + 16;
        info->nEdgeSize = uint32_t(info->nEdgeStep) * uint32_t(ar + Hs + at + 32);
    }

    /* The visible and infrared edge planes, and the region of interest of
     * a switched background or a page. */
    bool AllocateEdgePlanes() {
        // Both planes share one block, the visible one first and the infrared one nEdgeSize bytes
        // later, so a single free releases both.
        info->pEdge = Allocate<uint8_t>(info->nEdgeSize * 2u, &status);
        if (!info->pEdge) return false;
        FillBlock(info->pEdge, 0, size_t(info->nEdgeSize) * 2);
        info->pEdgeOrigin = info->pEdge + info->nEdgeOriginOffset;
        info->pIREdgeOrigin = info->pEdge + info->nEdgeSize + info->nEdgeOriginOffset;
        if (!(info->nDoSetROI || in->IsPageMode)) return true;
        info->pROI = Allocate<uint8_t>(info->nEdgeSize, &status);
        if (!info->pROI) return false;
        memset(info->pROI, 0, info->nEdgeSize);
        info->nROIStep = info->nEdgeStep;
        info->pROIOrigin = info->pROI + info->nEdgeOriginOffset;
        /* The margins are read once: a byte store could otherwise change them. */
        const int from = info->nMarginL, to = Ws - info->nMarginR;
        // Margins that meet or overlap leave the region empty. Without this test the negative
        // width would turn into a huge unsigned length for memset.
        if (to > from)
            for (int y = aq; y < Hs; ++y)
                memset(info->pROIOrigin + size_t(y) * info->nROIStep + from, 255, size_t(to - from));
        return true;
    }

    /* Edge maps over the window of the grid. */
    void FindEdges() {
        // The window leaves out both margins and the rows above aq. The grid and the edge planes
        // have different steps, so its start is worked out separately for each.
        const int x0 = info->nMarginL, ww = Ws - info->nMarginL - info->nMarginR, wh = Hs - aq;
        const int m = CdcRound(sideMargin * 100);
        const size_t off = size_t(aq) * Ws + x0;
        uint8_t* edge = info->pEdgeOrigin + size_t(aq) * info->nEdgeStep + x0;
        const uint8_t* lum = info->pSmpImageLum + off;
        // An empty window, or edges wanted from infrared alone, leaves the visible plane at 0 and
        // the status good. In the second case its edges arrive with the merge.
        if (ww >= 1 && wh >= 1 && !(info->nDoUseIREdgeOnly && in->nHasIRImage[s])) {
            if (!bg->nDoDetectHorizontal[s] && !bg->nDoUseBackgroundLum) {
                IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcGetDocEdgesV\n");
                status = cdcGetDocEdgesV(lum, ww, wh, Ws, edge, ww, wh, info->nEdgeStep, bg->nDoGetBackground[s],
                                         bg->backgroundVal[s], bg->backgroundLumDiff[s], bg->IsLinePair[s]);
            } else {
                IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcGetDocEdges\n");
                status = cdcGetDocEdges(bg->nDoUseBackgroundLum, bg->nDoDetectHorizontal[s], bg->nDoDetectSideDiff[s],
                                        m, lum, ww, wh, Ws, edge, ww, wh, info->nEdgeStep, bg->nDoGetBackground[s],
                                        bg->backgroundVal[s], bg->backgroundLumDiff[s], bg->backgroundLumVDiff[s],
                                        bg->backgroundValL[s], bg->backgroundValR[s], linePair,
                                        linePair ? info->pnSmpLineBg + x0 : nullptr,
                                        linePair ? info->pnSmpLineComBg + x0 : nullptr);
            }
            // This works in place and comes before the chrominance step, so it sees the luminance
            // edges alone.
            if (status >= 1 && bg->doGetBackgroundRegionEdge)
                status = cdcGetDocBGRegionEdgesOnly(50, 8, 0.7, 50, 8, 0.7, ww, wh, edge, info->nEdgeStep, edge,
                                                    info->nEdgeStep);
            if (status >= 1 && colourWork) {
                IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcGetDocEdgesChrominance\n");
                status = cdcGetDocEdgesChrominance(chr.data() + off, ww, wh, Ws, edge, ww, wh, info->nEdgeStep,
                                                   bg->backgroundChrDiff[s]);
            }
        }
        if (status >= 1 && irPlane && ww >= 1 && wh >= 1) {
            // Without an infrared image the limit follows from the background: a value of 20 with
            // a difference of 30 gives max(30, 205) = 205. It is clamped because it is passed on
            // as a byte.
            const int t = in->nHasIRImage[s] ? 176
                                             : std::max(bg->backgroundLumDiff[s],
                                                        255 - bg->backgroundVal[s] - bg->backgroundLumDiff[s]);
            IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcGetDocIREdges\n");
            status = cdcGetDocIREdges(bg->nDoDetectSideDiff[s], m, 1, uint8_t(std::min(std::max(t, 0), 255)),
                                      ir.data() + off, ww, wh, Ws,
                                      info->pIREdgeOrigin + size_t(aq) * info->nEdgeStep + x0, ww, wh,
                                      info->nEdgeStep);
        }
    }

    /* The previous document's bottom edge, at the top of this grid; then
     * the infrared edges merged into the visible ones. */
    void RemovePreviousBottom() {
        // The first strip has no document before it, and outside page mode the old edge can show
        // only if earlier lines are part of the grid.
        if (!in->nIsFirstStrip && (in->IsPageMode || extra >= 1)) {
            auto row = [&](int pos) {
                int p = static_cast<int>(float(pos) / sy + 0.5f) + info->nTopExRows;
                if (in->IsPageMode) p -= CdcRound(0.6 * info->nResolution);
                return p;
            };
            const double b = in->IsPageMode ? 0.15 : 0.33;
            // A page tilted by less than 1 degree gets no extra distance; a page tilted more gets
            // 0.15, and strips outside page mode 0.33.
            const double extraDistance = in->IsPageMode && std::fabs(info->dAngleLast[s]) < 1 ? 0.0 : b;
            const int leftRow = row(info->nLastImageBottomLeftPos[s]), bottomRow = row(info->nLastImageBottomPos[s]);
            IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcRemoveLastEdgeBottom\n");
            cdcRemoveLastEdgeBottom(info->pEdgeOrigin, Ws, Hs, info->nEdgeStep, info->nResolution,
                                    info->dAngleLast[s], leftRow, bottomRow, extraDistance);
            if (irPlane)
                cdcRemoveLastEdgeBottom(info->pIREdgeOrigin, Ws, Hs, info->nEdgeStep, info->nResolution,
                                        info->dAngleLast[s], leftRow, bottomRow, extraDistance);
        }
        // The merge has to follow the removal in both planes, or the old bottom edge would return
        // from the infrared one.
        if (irPlane) {
            IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcMergeIREdges\n");
            cdcMergeIREdges(info->pIREdgeOrigin, info->pEdgeOrigin, Ws, Hs + ar, info->nEdgeStep);
        }
    }

    /* The initial document box, the whole grid on a side under 0.8 inch. */
    void FindInitialBox() {
        // The box starts as the whole grid, so the search has valid limits to begin with.
        info->nDocPos_Top = 0;
        info->nDocPos_Left = 0;
        info->nDocPos_Right = Ws;
        info->nDocPos_Bottom = Hs;
        IMVA_LOG_AS(kCdcL4, kSrc, kFn, "cdcFindInitPositions\n");
        status = cdcFindInitPositions(info);
        // The limit is 0.8f widened to double, slightly more than 0.8. A box of exactly 80 rows at
        // 100 dpi is therefore replaced too, while one of 81 is kept.
        if (double((info->nDocPos_Bottom - info->nDocPos_Top) / double(info->nResolution)) < double(0.8f)) {
            info->nDocPos_Top = 1;
            info->nDocPos_Bottom = Hs - 1;
        }
        if (double((info->nDocPos_Right - info->nDocPos_Left) / double(info->nResolution)) < double(0.8f)) {
            info->nDocPos_Left = 1;
            info->nDocPos_Right = Ws - 1;
        }
        if (info->pEdgeOrigin) {
            MDBG_IMG(5, info->pEdgeOrigin, Ws, Hs + ar, info->nEdgeStep, kImgGray, 100, 100, "ImvaCDC_edge.tif");
            if (irPlane)
                MDBG_IMG(5, info->pIREdgeOrigin, Ws, Hs + ar, info->nEdgeStep, kImgGray, 100, 100,
                         "ImvaCDC_edge_IR.tif");
        }
        // The release comes after the dumps, which still read the edge planes.
        if (status < 1) {
            ReleaseGrid(info);
            info->nCropFailed[s] = 1;
        }
    }
};

}  // namespace

// Returns the status of the last step that ran. The order of the calls matters, because each step
// reads members filled by those before it.
int cdcPreprocessing(CDC_BAD_PIXEL_INFO* bad, CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info,
                     int nonuniformBlack, int badAdaptive, uint8_t badRegion, const CdcStrip& st,
                     double sideMargin) {
    IMVA_LOG(kCdcL3, kSrc, "In\n");
    Preprocess pp(bad, bg, in, info, nonuniformBlack, badAdaptive, badRegion, st, sideMargin);
    pp.ReleasePrevious();
    const int checked = pp.CheckStrip();
    // A strip refused for its size or arguments does not mark the side as failed.
    if (checked != kCdcOk) return checked;
    /* past the size checks every failure marks the side failed */
    auto failed = [&] {
        info->nCropFailed[pp.s] = 1;
        return pp.status;
    };
    if (!pp.ColumnArrays()) return failed();
    pp.CompensateLinePairs();
    if (!pp.DetectCalibrationLine()) return failed();
    pp.FindBadColumns();
    // AllocateGrid releases its own planes when it fails, and the steps before it own no grid, so
    // these exits only have to set the flag.
    if (!pp.AllocateGrid()) return failed();
    pp.Reduce();
    pp.ReduceInfrared();
    if (pp.Failed()) return pp.status;
    pp.StoreGrid();
    // The grid is already stored in the record at this point, so a failed allocation has to
    // release it as well as flag the side.
    if (!pp.AllocateEdgePlanes()) {
        ReleaseGrid(info);
        info->nCropFailed[pp.s] = 1;
        return pp.status;
    }
    pp.FindEdges();
    if (pp.Failed()) return pp.status;
    pp.RemovePreviousBottom();
    // The box search handles its own failure. The grid is then already released, and the width
    // logged below is 0.
    pp.FindInitialBox();
    IMVA_LOG(kCdcL3, kSrc, "Out: SampleWidth=%d\n", info->nWidth);
    IMVA_LOG(kCdcL3, kSrc, "MSGOut: %d\n", pp.status);
    return pp.status;
}

}  // namespace imva
