/* The model base's stage lists: what turns the device's raster (page and
 * background lines) back into what the caller asked for. */
#include <cstring>

#include "BuildGeneration.h"
#include "CScanner.h"
#include "CScannerManagerScannerItem.h"

namespace ovrdrv {

namespace {

// Red, green and blue shares of luminance. They add up to 1, so equal components keep their level.
constexpr double kGray16Weights[3] = {0.212671, 0.71516, 0.072169};

/* The base mode of a transfer form (JPEG, JBIG; CCITT too for the device). */
uint32_t ReducedMode(uint32_t mode, bool device) {
    // JPEG modes fall back to colour (4) or gray (2).
    switch (mode) {
    case 0x3000004:
    case 0x4000004:
    case 0x5000004: return 4;
    case 0x6000002: return 2;
    default: break;
    }
    const uint32_t family = mode >> 24, base = mode & 0xFFFFFF;
    const bool known = base == 0 || base == 1 || base == 3 || base == 5;
    // A CCITT form is reduced only on the device's side: 0x0B000003 becomes 3 there but stays
    // whole for the caller's mode. A base outside the four known ones is left alone too.
    if (known && (family == 7 || (device && IsCcittVariant(family)))) return base;
    return mode;
}

}  // namespace

// Modes 0, 1, 3 and 5 get the nearest-pixel stage even in quality mode, because two-level pixels
// can't be blended. The choice rests on the device's mode, since scaling comes before any
// conversion.
uint32_t CScanner::ScaleStageId(uint32_t deviceMode) const {
    const bool bilinear = qualityMode_ && deviceMode >= 2 && deviceMode != 3 && deviceMode != 5;
    return bilinear ? kStageBilinearScale : kStageNearestScale;
}

// Describes the scaling from device lines to the caller's lines. sourcePixels is the width after
// any side cut, not the device's full width.
StageScale* CScanner::PageScaleBlock(uint32_t sourcePixels, uint8_t bitsPerPixel) {
    const SCANPARAMETER_VER200& a = ap_.v200;
    const SCANPARAMETER_VER200& d = device_.v200;
    StageScale* s = static_cast<StageScale*>(NewBlock(sizeof(StageScale)));
    if (!s) return nullptr;
    s->dwSrcWidth = sourcePixels;
    s->dwDestWidth = a.PixelNum;
    s->dwBitsPerPixel = bitsPerPixel;
    // With an unknown length there are no line counts to compare, so the vertical ratio comes from
    // the two Y resolutions. Otherwise it comes from the line counts, less the added lines.
    if (requestedLines_ == kUnknownLength) {
        s->blByResolution = 1;
        s->dwDestResolution = a.YRes;
        s->dwSrcResolution = d.YRes;
    } else {
        s->blByResolution = 0;
        s->dwSrcLength = requestedLines_ - addedLines_;
        s->dwDestLength = a.LineNum;
    }
    return s;
}

// The stage id alone selects 8-bit or 16-bit gray; the weights are the same for both. If no block
// can be had, the stage is left out.
void CScanner::AppendColorToGray(StageList& list, uint32_t id, uint32_t pixels, uint8_t colorFilter) {
    StageColorToGray* g = static_cast<StageColorToGray*>(NewBlock(sizeof(StageColorToGray)));
    if (!g) return;
    g->Pixel = pixels;
    g->CofficientR = kGray16Weights[0];
    g->CofficientG = kGray16Weights[1];
    g->CofficientB = kGray16Weights[2];
    g->ColorFilter = colorFilter;
    Append(list, id, g);
}

void CScanner::AppendHalftone(StageList& list, void* item, uint32_t pixels, uint8_t ditherIndex, bool limitCount) {
    const CScannerManagerScannerItem* it = static_cast<const CScannerManagerScannerItem*>(item);
    // Features are asked of the item's scanner when there is one, else of this object.
    CScanner* model = it && it->pScanner ? it->pScanner : this;
    const bool hostPatterns = model->GetFeature(30);
    /* The inquiry's halftone list: a count byte at the offset of bytes 66-67
     * (host order), then one pattern byte per index. */
    uint16_t offset;
    std::memcpy(&offset, inquiry_ + 66, sizeof offset);
    // The offset comes from the device, so it must be nonzero and inside the record before it is
    // used as an index.
    const bool listed = offset != 0 && offset < kInquirySize;
    uint32_t count = hostPatterns ? 5 : listed ? inquiry_[offset] : 0;
    // With the limit on, an index beyond the count adds no stage at all, rather than falling back
    // to a default pattern.
    if (limitCount && ditherIndex > count) return;
    uint8_t pattern = 0;
    if (hostPatterns) {
        pattern = uint8_t(ditherIndex - 1);  // index 0 wraps to 255, which the stage takes as table 0
    } else if (listed && uint32_t(offset) + ditherIndex < kInquirySize) {
        // With the list at offset 100, index 2 reads byte 102. Values above 15 are replaced by
        // table 0.
        pattern = inquiry_[offset + ditherIndex];
        if (pattern > 15) pattern = 0;
    }
    StageHalftone* h = static_cast<StageHalftone*>(NewBlock(sizeof(StageHalftone)));
    if (!h) return;
    h->Pixel = pixels;
    h->blCustomHalftoneTable = 0;
    h->bTableIndex = pattern;
    Append(list, kStageGray8ToHalftone, h);
}

// Adjusts the packed line to the length the caller asked for. At 2550 pixels of 24 bits a line has
// 7650 bytes; a BytesPerLine of 7652 needs the stage, 7650 does not.
void CScanner::AppendModifyWidth(StageList& list) {
    const SCANPARAMETER_VER200& a = ap_.v200;
    const uint32_t width = a.PixelNum * a.BitsPerPixel / 8;
    if (a.BytesPerLine == width) return;
    StageModifyWidth* m = static_cast<StageModifyWidth*>(NewBlock(sizeof(StageModifyWidth)));
    if (!m) return;
    m->dwSrcBytesPerLine = width;
    m->dwDstBytesPerLine = a.BytesPerLine;
    Append(list, kStageModifyWidth, m);
}

// Builds the page's list in running order: side cut, scaling, colour conversion, line length. Each
// stage is sized for the output of the one before it, so after scaling the widths are the caller's
// PixelNum.
void CScanner::InitializeImageVariables(void* item) {
    const CScannerManagerScannerItem* it = static_cast<const CScannerManagerScannerItem*>(item);
    const SCANPARAMETER_VER200& a = ap_.v200;
    const SCANPARAMETER_VER200& d = device_.v200;
    page_ = StageList();
    // With feature 65 the top byte of the device mode is ignored, so 0x03000004 is treated as
    // plain colour, 4.
    const uint32_t dm = GetFeature(65) ? d.ScanMode & 0xFFFFFF : d.ScanMode;
    const uint8_t db = d.BitsPerPixel;
    const uint32_t am = a.ScanMode;
    const uint8_t ab = a.BitsPerPixel;
    uint32_t pixels = d.PixelNum;

    if (leftCut_ || rightCut_) {
        StageCut* c = static_cast<StageCut*>(NewBlock(sizeof(StageCut)));
        if (c) {
            // Eight 1-bit pixels share a byte, so width and cuts are given in bytes: 2560 pixels
            // become 320.
            const uint32_t unit = db == 1 ? 8 : 1;
            c->blColor = dm == 4 ? 1 : 0;
            c->Pixel = d.PixelNum / unit;
            c->dwCutLeft = leftCut_ / unit;
            c->dwCutRight = rightCut_ / unit;
            Append(page_, kStageCutImage, c);
        }
        pixels = d.PixelNum - leftCut_ - rightCut_;
    }
    if (scale_) Append(page_, ScaleStageId(dm), PageScaleBlock(pixels, db));

    // Conversion needs a different mode and a different depth; if either agrees, no conversion
    // stage is added.
    if (am != dm && ab != db) {
        bool color24 = dm == 4 && db == 24;
        bool gray8 = dm == 2 && db == 8;
        // YCbCr 4:2:2 is first expanded to 24-bit colour, and setting color24 then lets the
        // following steps treat it like a colour scan.
        if (dm == 0x1000004 && db == 16) {
            StageBrakkYcc* y = static_cast<StageBrakkYcc*>(NewBlock(sizeof(StageBrakkYcc)));
            if (y) {
                y->Pixel = a.PixelNum;
                y->fYCCRPart = it ? it->fYCCComponents[0] : 0.299;
                y->fYCCGPart = it ? it->fYCCComponents[1] : 0.587;
                y->fYCCBPart = it ? it->fYCCComponents[2] : 0.114;
                Append(page_, kStageBrakkYCC422ToC24, y);
            }
            color24 = true;
        }
        bool stop = false;
        // Conversions chain through 8-bit gray: a 24-bit colour scan requested as 1-bit mode 0
        // gets the gray stage, then the lineart stage. The 16-bit gray branch leaves gray8 unset,
        // so the chain ends there.
        if (color24 && am != 4 && ab != 24) {
            if (am == 2 && ab == 16) {
                AppendColorToGray(page_, kStageColor24ToGray16, a.PixelNum, a.ColorFilter);
            } else if (a.Compression == 0x0102 && ab == 12) {
                AppendKv9Ycc(page_, item, a.PixelNum);
                stop = true;
            } else {
                AppendColorToGray(page_, kStageColor24ToGray8, a.PixelNum, a.ColorFilter);
                gray8 = true;
            }
        }
        if (!stop && gray8 && am != 2 && ab != 8) {
            if (am == 0 && ab == 1) {
                AppendLineart(page_, a.PixelNum);
            } else if (am == 1 && ab == 1) {
                AppendHalftone(page_, item, a.PixelNum, a.DitherIndex, true);
            }
        }
    }
    AppendModifyWidth(page_);
}

void CScanner::AppendLineart(StageList& list, uint32_t pixels) {
    StageLineart* l = static_cast<StageLineart*>(NewBlock(sizeof(StageLineart)));
    if (!l) return;
    l->Pixel = pixels;
    // The middle of the 8-bit range, fixed here and not taken from the caller's record.
    l->bThreshold = 128;
    Append(list, kStageGray8ToLineart, l);
}

void CScanner::AppendKv9Ycc(StageList& list, void* item, uint32_t pixels) {
    const CScannerManagerScannerItem* it = static_cast<const CScannerManagerScannerItem*>(item);
    StageYcc* y = static_cast<StageYcc*>(NewBlock(sizeof(StageYcc)));
    if (!y) return;
    y->Pixel = pixels;
    // The item's own luma weights are used when there is an item; the fallback values are the
    // usual 0.299, 0.587 and 0.114, which add up to 1.
    y->fYCCRPart = it ? it->fYCCComponents[0] : 0.299;
    y->fYCCGPart = it ? it->fYCCComponents[1] : 0.587;
    y->fYCCBPart = it ? it->fYCCComponents[2] : 0.114;
    Append(list, kStageColor24ToKv9YCC, y);
}

// Empties the background list and adds a width-only scaling stage when the device's background
// lines are not as wide as the caller's page. It must run before other background stages are
// appended.
void CScanner::StartBackgroundList(void* item) {
    const SCANPARAMETER_VER200& a = ap_.v200;
    const SCANPARAMETER_VER200& d = device_.v200;
    background_ = StageList();
    uint32_t b = GetPixelBoundaryFWSide(item, &device_);
    if (b == 0) b = 1;  // a record without a boundary aligns nothing
    const uint32_t width =
        GetFeature(19) ? d.PixelNum : uint32_t(uint64_t(InquiryMaxWidth(inquiry_)) * d.XRes / 300);
    // Rounds down to a multiple of the boundary: 1700 with a boundary of 16 gives 1696.
    const uint32_t backgroundWidth = width / b * b;
    if (backgroundWidth == a.PixelNum) return;
    StageScale* s = static_cast<StageScale*>(NewBlock(sizeof(StageScale)));
    if (!s) return;
    s->dwSrcWidth = backgroundWidth;
    s->dwSrcLength = d.byBackgroundLines;
    s->dwDestWidth = a.PixelNum;
    // The line count is the same on both sides, so the lines are only stretched or narrowed.
    s->dwDestLength = d.byBackgroundLines;
    s->dwBitsPerPixel = d.BitsPerPixel;
    Append(background_, kStageNearestScale, s);
}

// Follows the page's conversion chain, but compares reduced modes, so a JPEG colour request counts
// as plain colour here.
void CScanner::InitializeBackgroundVariables(void* item) {
    const SCANPARAMETER_VER200& a = ap_.v200;
    const SCANPARAMETER_VER200& d = device_.v200;
    StartBackgroundList(item);
    const uint32_t ra = ReducedMode(a.ScanMode, false), rd = ReducedMode(d.ScanMode, true);
    const uint8_t ab = a.BitsPerPixel, db = d.BitsPerPixel;
    if (ra != rd && ab != db) {
        bool gray8 = false, proceed = true;
        if (rd == 4 && db == 24) {
            if (ra == 2 && ab == 16) {
                AppendColorToGray(background_, kStageColor24ToGray16, a.PixelNum, a.ColorFilter);
            } else if (ra == 0x1000004 && ab == 12 && a.Compression == 0) {
                AppendKv9Ycc(background_, item, a.PixelNum);
                proceed = false;
            } else {
                AppendColorToGray(background_, kStageColor24ToGray8, a.PixelNum, a.ColorFilter);
                gray8 = true;
            }
        } else if (rd == 2 && db == 8) {
            gray8 = true;
        } else {
            proceed = false;
        }
        // A plain gray scan joins here without a gray stage of its own. The YCbCr result is final
        // and clears proceed to skip this step.
        if (proceed && gray8 && ra != 2 && ab != 8) {
            if (ra == 0 && ab == 1) {
                AppendLineart(background_, a.PixelNum);
            } else if (ra == 1 && ab == 1) {
                AppendHalftone(background_, item, a.PixelNum, a.DitherIndex, true);
            }
        }
    }
    // Comes last and doesn't depend on the conversion above: 24-bit colour output gets it even
    // when both modes were equal and nothing was converted.
    if (ra == 4 && ab == 24) {
        StagePixels* u = static_cast<StagePixels*>(NewBlock(sizeof(StagePixels)));
        if (u) {
            u->Pixel = a.PixelNum;
            Append(background_, kStageBackgroundColorUnpack, u);
        }
    }
}

}  // namespace ovrdrv
