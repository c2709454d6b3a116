/* The log lines of a stage list: the name of each stage and its parameters. */
#include "ScanJob.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

/* This driver's table of stage names ends before the Modify Width stage of
 * the interface build. */
const char* StageName(uint32_t id) { return id == kStageModifyWidth ? "?" : ImageProcessStageName(id); }

}  // namespace

// Logs a heading for each stage in list order, then the fields of its parameter block. The block
// is an untyped pointer, and dwStageId alone decides which structure it is read as, so an id must
// be paired with the structure its case names. Nothing in the list is changed, and a count of 0
// logs nothing.
void DumpImageProcessVariables(uint32_t level, uint32_t count, const CImageProcess_InitializeParameter* list) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = list[i].dwStageId;
        const void* p = list[i].pParameter;
        DbgPrintf(level, "ImageProcess Stage %d : %s", int(i), StageName(id));
        // A stage without a parameter block still gets its heading; the casts below rely on the
        // pointer not being null.
        if (!p) continue;
        switch (id) {
        // For these stages only the pixel count is logged, read through the one structure they
        // share here.
        case 1: case 4: case 7: case 8: case 9: case 10: case 11: case 12: case 15: case 18: case 26:
        case kStageNoProcessing:
            // Counts are cast to int to match %d; this holds for the other cases too. A value
            // above the int range would show up as negative.
            DbgPrintf(level, " -> Pixel : %d", int(static_cast<const CImageProcess_Parameter_Pixel*>(p)->Pixel));
            break;
        // These four ids share one block: the pixel count, a weight for each colour and the
        // filter.
        case 2: case 3: case 5: case 6: {
            const auto& r = *static_cast<const CImageProcess_Parameter_C24ToGray*>(p);
            DbgPrintf(level, " -> Pixel : %d", int(r.Pixel));
            // The weights are printed with three decimals, so 0.2994 shows as 0.299 and small
            // differences between two jobs can be hidden.
            DbgPrintf(level, " -> CofficientR : %.3f", r.CofficientR);
            DbgPrintf(level, " -> CofficientG : %.3f", r.CofficientG);
            DbgPrintf(level, " -> CofficientB : %.3f", r.CofficientB);
            DbgPrintf(level, " -> ColorFilter : %d", r.ColorFilter);
            break;
        }
        case 13: {
            const auto& r = *static_cast<const CImageProcess_Parameter_G8ToLineart*>(p);
            DbgPrintf(level, " -> Pixel : %d", int(r.Pixel));
            DbgPrintf(level, " -> bThreshold : %d", r.bThreshold);
            break;
        }
        case 14: {
            const auto& r = *static_cast<const CImageProcess_Parameter_G8ToHalftone*>(p);
            DbgPrintf(level, " -> Pixel : %d", int(r.Pixel));
            DbgPrintf(level, " -> blCustomHalftoneTable : %d", r.blCustomHalftoneTable);
            DbgPrintf(level, " -> bTableIndex : %d", r.bTableIndex);
            break;
        }
        // The three ids have the pixel count and the YCC parts in common, so these are read
        // through one structure.
        case 16: case 29: case 17: {
            const auto& r = *static_cast<const CImageProcess_Parameter_C24ToKv9YCC*>(p);
            DbgPrintf(level, " -> Pixel : %d", int(r.Pixel));
            DbgPrintf(level, " -> fYCCRPart : %.3f", r.fYCCRPart);
            DbgPrintf(level, " -> fYCCGPart : %.3f", r.fYCCGPart);
            DbgPrintf(level, " -> fYCCBPart : %.3f", r.fYCCBPart);
            // The gamma flag is read through a second structure at the same address, and only for
            // 16 and 29. Stage 17 is kept out, so the flag is not read from its block. The two
            // structures must agree in the fields they share.
            if (id != 17)
                DbgPrintf(level, " -> blApplyGamma : %d",
                          static_cast<const CImageProcess_Parameter_YCCToC24*>(p)->blApplyGamma);
            break;
        }
        case 19: case 20: case 21: {
            const auto& r = *static_cast<const CImageProcess_Parameter_Scale*>(p);
            DbgPrintf(level, " -> dwSrcWidth : %d", int(r.dwSrcWidth));
            DbgPrintf(level, " -> dwSrcLength : %d", int(r.dwSrcLength));
            DbgPrintf(level, " -> dwDestWidth : %d", int(r.dwDestWidth));
            DbgPrintf(level, " -> dwDestLength : %d", int(r.dwDestLength));
            // The rate is logged as its two stored numbers and not divided, so a rate of 2 to 3
            // shows as 2/3 and a second number of 0 does no harm here.
            DbgPrintf(level, " -> dwYRateFraction : %d/%d", int(r.dwYRateFraction[0]), int(r.dwYRateFraction[1]));
            DbgPrintf(level, " -> blLineart : %d", r.blLineart);
            DbgPrintf(level, " -> blColor : %d", r.blColor);
            DbgPrintf(level, " -> blYByRate : %d", r.blYByRate);
            break;
        }
        case 22: {
            const auto& r = *static_cast<const CImageProcess_Parameter_CutImage*>(p);
            DbgPrintf(level, " -> Pixel : %d", int(r.Pixel));
            DbgPrintf(level, " -> blColor : %d", r.blColor);
            DbgPrintf(level, " -> blDelayCutTop : %d", r.blDelayCutTop);
            DbgPrintf(level, " -> dwCutLeft : %d", int(r.dwCutLeft));
            DbgPrintf(level, " -> dwCutRight : %d", int(r.dwCutRight));
            DbgPrintf(level, " -> dwCutTop : %d", int(r.dwCutTop));
            break;
        }
        case 23: {
            const auto& r = *static_cast<const CImageProcess_Parameter_LineDifference*>(p);
            DbgPrintf(level, " -> Pixel : %d", int(r.Pixel));
            // The three entries are logged with their index, in stored order.
            for (int k = 0; k < 3; ++k) DbgPrintf(level, " -> dwSkipLines[%d] : %d", k, int(r.dwSkipLines[k]));
            break;
        }
        case 24: case 25: case 27: {
            /* These stages take a pixel count and a colour flag. */
            struct PixelColour {
                uint32_t Pixel;
                uint8_t blColor;
            };
            const auto& r = *static_cast<const PixelColour*>(p);
            DbgPrintf(level, " -> Pixel : %d", int(r.Pixel));
            // The one-byte flag is promoted to int when passed to a variadic function, so it needs
            // no cast.
            DbgPrintf(level, " -> blColor : %d", r.blColor);
            break;
        }
        case 30: {
            const auto& r = *static_cast<const CImageProcess_Parameter_YCC422ToTrueGray*>(p);
            DbgPrintf(level, " -> Pixel : %d", int(r.Pixel));
            DbgPrintf(level, " -> blApplyGamma : %d", r.blApplyGamma);
            break;
        }
        case 31: {
            const auto& r = *static_cast<const CImageProcess_Parameter_BrakkCisPack*>(p);
            DbgPrintf(level, " -> dwLeft : %d", int(r.dwLeft));
            DbgPrintf(level, " -> dwPixels : %d", int(r.dwPixels));
            DbgPrintf(level, " -> dwPixelSize : %d", int(r.dwPixelSize));
            DbgPrintf(level, " -> dwResolution : %d", int(r.dwResolution));
            DbgPrintf(level, " -> blReverse : %d", r.blReverse);
            break;
        }
        // The section fields are logged as stored; the two flags whose names begin with blNot are
        // not turned round, so 1 is printed where the flag is set.
        case 32: {
            const auto& r = *static_cast<const CImageProcess_Parameter_Wq120RgbCisPack*>(p);
            DbgPrintf(level, " -> dwPixelsPerSection : %d", int(r.dwPixelsPerSection));
            DbgPrintf(level, " -> dwBytesPerPixel : %d", int(r.dwBytesPerPixel));
            DbgPrintf(level, " -> dwLeft : %d", int(r.dwLeft));
            DbgPrintf(level, " -> dwPixels : %d", int(r.dwPixels));
            DbgPrintf(level, " -> blReverse : %d", r.blReverse);
            DbgPrintf(level, " -> blNotReorderSection : %d", r.blNotReorderSection);
            DbgPrintf(level, " -> blNotCutUnUsedPixels : %d", r.blNotCutUnUsedPixels);
            // The order table has one entry for each of four sections, logged by position.
            for (int k = 0; k < 4; ++k) DbgPrintf(level, " -> bSectionOrder[%d] : %d", k, r.bSectionOrder[k]);
            for (int k = 0; k < 4; ++k) {
                // The cut table holds a left and a right value per section, side by side: section
                // 0 uses entries 0 and 1, section 3 entries 6 and 7. It therefore needs eight
                // entries, and the section number goes into the label.
                DbgPrintf(level, " -> bCutSection%dLeft : %d", k, r.bCutSection[2 * k]);
                DbgPrintf(level, " -> bCutSection%dRight : %d", k, r.bCutSection[2 * k + 1]);
            }
            break;
        }
        case 33: {
            const auto& r = *static_cast<const CImageProcess_Parameter_HorizontalMirror*>(p);
            DbgPrintf(level, " -> dwPixelPerLine : %d", int(r.dwPixelPerLine));
            // The line width is logged in pixels, so the bytes of a line are the product of both
            // values; the padding stage that follows logs bytes directly.
            DbgPrintf(level, " -> dwBytePerPixel : %d", int(r.dwBytePerPixel));
            break;
        }
        case 34: {
            const auto& r = *static_cast<const CImageProcess_Parameter_LeftRightPadding*>(p);
            DbgPrintf(level, " -> dwSourceBytesPerLine : %d", int(r.dwSourceBytesPerLine));
            DbgPrintf(level, " -> dwLeftPaddingBytes : %d", int(r.dwLeftPaddingBytes));
            DbgPrintf(level, " -> dwRightPaddingBytes : %d", int(r.dwRightPaddingBytes));
            DbgPrintf(level, " -> bPaddingValue : %d", r.bPaddingValue);
            break;
        }
        // An id without a case has its heading logged and nothing more, as the layout of its block
        // is not known here. A new stage needs a case of its own, or a place in a group with the
        // same layout, for its parameters to show up.
        default:
            break;
        }
    }
}

}  // namespace ovrlld
