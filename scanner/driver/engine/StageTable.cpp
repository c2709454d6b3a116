/* The interface build's stage table and its chains. The stages are the
 * shared ones; the rows whose record this build lays out apart convert it
 * into the stage's own record. */
#include <cstring>
#include <new>
#include <vector>

#include "StageChains.h"
#include "StageFunctions.h"

namespace ovrdrv {

using namespace ovrshared;
using namespace ovrshared::stages;

namespace {

/* Scaling by line counts, or by the ratio of the two vertical resolutions
 * (the line-rate flag). A zero width, length, line size or ratio cannot be
 * scaled: refused. */
bool ConvertScale(const void* record, CImageProcess_AnyParameter* out) {
    // The record arrives as untyped bytes, so it is copied into a local StageScale instead of
    // being read through a cast pointer, which would rely on its alignment.
    StageScale d;
    std::memcpy(&d, record, sizeof d);
    CImageProcess_Parameter_Scale& r = out->scale;
    // Clears the shared record first, so a field that is not set below holds its default and not a
    // leftover of an earlier use.
    r = CImageProcess_Parameter_Scale();
    r.dwSrcWidth = d.dwSrcWidth;
    r.dwSrcLength = d.dwSrcLength;
    r.dwDestWidth = d.dwDestWidth;
    r.dwDestLength = d.dwDestLength;
    // The vertical ratio is destination over source: 300 dpi scaled to 200 dpi gives the fraction
    // 200/300.
    r.dwYRateFraction[0] = d.dwDestResolution;
    r.dwYRateFraction[1] = d.dwSrcResolution;
    r.blLineart = d.dwBitsPerPixel == 1;
    r.blColor = d.dwBitsPerPixel == 24;
    r.blYByRate = d.blByResolution;
    // The product is formed in 64 bits so that a large width cannot overflow before the division.
    // The division rounds down: 2480 pixels of 24 bits give 7440 bytes, while 7 pixels of 1 bit
    // give 0 and are refused below.
    const uint32_t lineBytes = uint32_t(uint64_t(d.dwSrcWidth) * d.dwBitsPerPixel / 8);
    if (!d.dwDestWidth || !lineBytes) return false;
    // Just the pair that the chosen mode uses is checked, so a job scaled by resolution may leave
    // the line counts at zero. On a refusal the output record has already been filled in.
    return d.blByResolution ? d.dwDestResolution && d.dwSrcResolution : d.dwSrcLength && d.dwDestLength;
}

// Copies field by field because the two records are laid out differently. There is nothing to
// refuse here, and a field of the output that is not named keeps its former value.
bool ConvertHalftone(const void* record, CImageProcess_AnyParameter* out) {
    StageHalftone d;
    std::memcpy(&d, record, sizeof d);
    CImageProcess_Parameter_G8ToHalftone& r = out->halftone;
    r.Pixel = d.Pixel;
    r.blCustomHalftoneTable = d.blCustomHalftoneTable;
    r.bTableIndex = d.bTableIndex;
    std::memcpy(r.bCustomTable, d.bCustomTable, sizeof r.bCustomTable);
    return true;
}

}  // namespace

// Pastes the stage name onto Init, Reset and Do, so the three functions must follow that naming.
// The two gray rows are written out by hand because they share one Init and one Reset.
#define OVR_ROW(id, record, name) {id, sizeof(record), Init##name, Reset##name, Do##name}
#define OVR_CONVERTED_ROW(id, record, name, convert) {id, sizeof(record), Init##name, Reset##name, Do##name, convert}

// The table is handed over without a length, so the kStageTableEnd row has to stay last. The size
// in a row is that of the record the caller supplies, before any conversion.
const CImageProcess_FunctionRow kInterfaceStageTable[] = {
    OVR_ROW(kStageC24ToC48, CImageProcess_Parameter_Pixel, C24ToC48),
    {kStageC24ToG16, sizeof(StageColorToGray), InitC24ToGray, ResetC24ToGray, DoC24ToG16},
    {kStageC24ToG8, sizeof(StageColorToGray), InitC24ToGray, ResetC24ToGray, DoC24ToG8},
    OVR_ROW(kStageG8ToG16, CImageProcess_Parameter_Pixel, G8ToG16),
    OVR_ROW(kStageG8ToLineart, StageLineart, G8ToLineart),
    OVR_CONVERTED_ROW(kStageG8ToHalftone, StageHalftone, G8ToHalftone, ConvertHalftone),
    OVR_ROW(kStageG8ToErrorDiffusion, StagePixels, G8ToErrorDiffusion),
    OVR_ROW(kStageKv9YCCToC24, CImageProcess_Parameter_YCCToC24, Kv9YCCToC24),
    OVR_ROW(kStageC24ToKv9YCC, StageYcc, C24ToKv9YCC),
    OVR_ROW(kStageQX771ColorPack, StagePixels, QX771ColorPack),
    OVR_CONVERTED_ROW(kStageBiLinearScale, StageScale, BiLinearScale, ConvertScale),
    OVR_CONVERTED_ROW(kStageNearestScale, StageScale, NearestScale, ConvertScale),
    OVR_CONVERTED_ROW(kStageHighQualityScaleUp, StageScale, HighQualityScaleUp, ConvertScale),
    OVR_ROW(kStageCutImage, StageCut, CutImage),
    OVR_ROW(kStageLineDifference, CImageProcess_Parameter_LineDifference, LineDifference),
    OVR_ROW(kStageBackgroundColorUnpack, StagePixels, BackgroundColorUnpack),
    OVR_ROW(kStageSWGamma, CImageProcess_Parameter_SWGamma, SWGamma),
    OVR_ROW(kStageBrakkYCC422ToC24, StageBrakkYcc, BrakkYCC422ToC24),
    OVR_ROW(kStageBrakkYCC422ToTrueGray, CImageProcess_Parameter_YCC422ToTrueGray, BrakkYCC422ToTrueGray),
    OVR_ROW(kStageBrakkCisPack, CImageProcess_Parameter_BrakkCisPack, BrakkCisPack),
    OVR_ROW(kStageWq120RgbCisPack, CImageProcess_Parameter_Wq120RgbCisPack, Wq120RgbCisPack),
    OVR_ROW(kStageHorizontalMirror, CImageProcess_Parameter_HorizontalMirror, HorizontalMirror),
    OVR_ROW(kStageLeftRightPadding, CImageProcess_Parameter_LeftRightPadding, LeftRightPadding),
    OVR_ROW(ovrshared::kStageModifyWidth, StageModifyWidth, ModifyWidth),
    OVR_ROW(kStageNoProcessing, CImageProcess_Parameter_Pixel, NoProcessing),
    {kStageTableEnd, 0, nullptr, nullptr, nullptr},
};

#undef OVR_ROW
#undef OVR_CONVERTED_ROW

// A non-zero dwStatusLong wins and is returned negated, so 2006 there reads as -2006; otherwise
// dwStatus is returned as it stands.
int32_t ChainStatus(const CImageProcess& chain) {
    return chain.dwStatusLong ? -int32_t(chain.dwStatusLong) : int32_t(chain.dwStatus);
}

// After a failed Initialize the chain is not deleted: *chain still points to it and the caller has
// to release it. When the allocation itself fails, *chain is null and the status is -2006.
bool CreateStageChain(uint32_t count, const CImageProcess_InitializeParameter* list, CImageProcess** chain,
                      int32_t* status) {
    *status = 0;
    *chain = new (std::nothrow) CImageProcess();
    if (!*chain) {
        *status = -2006;
        return false;
    }
    std::vector<ovrshared::CImageProcess_InitializeParameter> entries(count);
    // The two entry types share a name but live in different namespaces, so each entry is rebuilt.
    // The parameter records are passed by pointer, not copied, and must be alive during
    // Initialize.
    for (uint32_t i = 0; i < count; ++i) entries[i] = {list[i].dwStageId, list[i].pParameter};
    if ((*chain)->Initialize(count, entries.data(), kInterfaceStageTable)) return true;
    *status = ChainStatus(**chain);
    return false;
}

}  // namespace ovrdrv
