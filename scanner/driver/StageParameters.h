/* The stage lists a model hands to the scan engine: entries of a stage id and
 * the stage's parameter block, and the layouts of the blocks the model code
 * fills (the stage chain reads them at these offsets). A block laid out as
 * the shared stage chain's own record is that record under this build's
 * name; the halftone and scale blocks differ and are converted (engine/
 * StageTable.cpp). */
#ifndef OVRDRV_STAGEPARAMETERS_H
#define OVRDRV_STAGEPARAMETERS_H

#include <cstddef>
#include <cstdint>

#include "CImageProcessParameters.h"

namespace ovrdrv {

enum StageId : uint32_t {
    kStageColor24ToGray16 = 0x05,
    kStageColor24ToGray8 = 0x06,
    kStageGray8ToLineart = 0x0D,
    kStageGray8ToHalftone = 0x0E,
    kStageGray8ToErrorDiffusion = 0x0F,
    kStageColor24ToKv9YCC = 0x11,
    kStageColorPack = 0x12,
    kStageBilinearScale = 0x13,
    kStageNearestScale = 0x14,
    kStageCutImage = 0x16,
    kStageBackgroundColorUnpack = 0x1A,
    kStageBrakkYCC422ToC24 = 0x1D,
    kStageModifyWidth = 0x23,
};

/* One entry of a stage list (16 bytes). */
struct CImageProcess_InitializeParameter {
    uint32_t dwStageId;
    uint32_t dwReserved;
    void* pParameter;
};
static_assert(sizeof(CImageProcess_InitializeParameter) == 16, "a stage entry is 16 bytes");

/* Blocks with a pixel count only: error diffusion, colour pack, background
 * colour unpack. */
using StagePixels = ovrshared::CImageProcess_Parameter_Pixel;
/* Colour to gray (16 or 8 bits). */
using StageColorToGray = ovrshared::CImageProcess_Parameter_C24ToGray;
using StageLineart = ovrshared::CImageProcess_Parameter_G8ToLineart;

struct StageHalftone {
    uint32_t Pixel;
    uint8_t blCustomHalftoneTable;
    uint8_t bTableIndex;
    uint8_t bReserved[2];
    uint8_t bCustomTable[64];
};
static_assert(sizeof(StageHalftone) == 72 && offsetof(StageHalftone, bCustomTable) == 8, "halftone");

/* Colour to the Kv9 YCC form. */
using StageYcc = ovrshared::CImageProcess_Parameter_C24ToKv9YCC;

/* Bilinear or nearest scaling: by line counts (flag 0) or by the two
 * vertical resolutions (flag 1, dwDestLength = 0). */
struct StageScale {
    uint32_t dwSrcWidth;
    uint32_t dwSrcLength;
    uint32_t dwDestWidth;
    uint32_t dwDestLength;
    uint32_t dwDestResolution;
    uint32_t dwSrcResolution;
    uint32_t dwBitsPerPixel;
    uint8_t blByResolution;
};
static_assert(sizeof(StageScale) == 32, "scale");

using StageCut = ovrshared::CImageProcess_Parameter_CutImage;
/* YCbCr 4:2:2 to colour. */
using StageBrakkYcc = ovrshared::CImageProcess_Parameter_YCCToC24;
using StageModifyWidth = ovrshared::CImageProcess_Parameter_ModifyWidth;

/* A stage list: at most 8 entries. */
struct StageList {
    static constexpr uint32_t kMaxEntries = 8;
    uint32_t dwCount = 0;
    CImageProcess_InitializeParameter Entries[kMaxEntries] = {};
};

}  // namespace ovrdrv

#endif
