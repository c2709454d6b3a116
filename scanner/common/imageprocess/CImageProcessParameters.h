/* The stage ids of the raster stage chain and the parameter record of each
 * stage. The chain copies a record by the size its stage table gives, so the
 * layouts (natural alignment, fixed sizes) are part of the interface between
 * the model code that fills them and the stages that read them. */
#ifndef OVRLLD_CIMAGEPROCESSPARAMETERS_H
#define OVRLLD_CIMAGEPROCESSPARAMETERS_H

#include <cstddef>
#include <cstdint>

namespace ovrshared {

enum ImageProcessStage : uint32_t {
    kStageC48ToC24 = 1,
    kStageC48ToG16 = 2,
    kStageC48ToG8 = 3,
    kStageC24ToC48 = 4,
    kStageC24ToG16 = 5,
    kStageC24ToG8 = 6,
    kStageG16ToC48 = 7,
    kStageG16ToC24 = 8,
    kStageG16ToG8 = 9,
    kStageG8ToC48 = 10,
    kStageG8ToC24 = 11,
    kStageG8ToG16 = 12,
    kStageG8ToLineart = 13,
    kStageG8ToHalftone = 14,
    kStageG8ToErrorDiffusion = 15,
    kStageKv9YCCToC24 = 16,
    kStageC24ToKv9YCC = 17,
    kStageQX771ColorPack = 18,
    kStageBiLinearScale = 19,
    kStageNearestScale = 20,
    kStageHighQualityScaleUp = 21,
    kStageCutImage = 22,
    kStageLineDifference = 23,
    kStageKt120DuplexFaceDown = 24,
    kStageKt120DuplexFaceUp = 25,
    kStageBackgroundColorUnpack = 26,
    kStageKv9ShiftBug = 27,
    kStageSWGamma = 28,
    kStageBrakkYCC422ToC24 = 29,
    kStageBrakkYCC422ToTrueGray = 30,
    kStageBrakkCisPack = 31,
    kStageWq120RgbCisPack = 32,
    kStageHorizontalMirror = 33,
    kStageLeftRightPadding = 34,
    kStageModifyWidth = 35,
    kStageNoProcessing = 0xFFFE,
    kStageTableEnd = 0xFFFF,
};

/* One entry of a chain: the stage and the caller's record for it. */
struct CImageProcess_InitializeParameter {
    uint32_t dwStageId;
    const void* pParameter;
};

/* Stages 4, 12, 15, 18, 26 and 0xFFFE. */
struct CImageProcess_Parameter_Pixel {
    uint32_t Pixel;
};

/* Stages 5 and 6. */
struct CImageProcess_Parameter_C24ToGray {
    uint32_t Pixel;
    double CofficientR;
    double CofficientG;
    double CofficientB;
    uint8_t ColorFilter;
};

/* Stage 13. */
struct CImageProcess_Parameter_G8ToLineart {
    uint32_t Pixel;
    uint8_t bThreshold;
};

/* Stage 14: a built-in matrix by index, or the record's own 8 x 8 thresholds. */
struct CImageProcess_Parameter_G8ToHalftone {
    uint32_t Pixel;
    uint8_t blCustomHalftoneTable;
    uint8_t bTableIndex;
    uint8_t bCustomTable[64];
};

/* Stages 16 and 29: four 256-byte tables, the last three for R, G and B. */
struct CImageProcess_Parameter_YCCToC24 {
    uint32_t Pixel;
    double fYCCRPart;
    double fYCCGPart;
    double fYCCBPart;
    uint8_t blApplyGamma;
    uint8_t bGammaTable[4][256];
};

/* Stage 17. */
struct CImageProcess_Parameter_C24ToKv9YCC {
    uint32_t Pixel;
    double fYCCRPart;
    double fYCCGPart;
    double fYCCBPart;
};

/* Stages 19, 20 and 21. */
struct CImageProcess_Parameter_Scale {
    uint32_t dwSrcWidth;
    uint32_t dwSrcLength;
    uint32_t dwDestWidth;
    uint32_t dwDestLength;
    uint32_t dwYRateFraction[2];  // numerator, denominator
    uint8_t blLineart;
    uint8_t blColor;
    uint8_t blYByRate;
};

/* Stage 22. */
struct CImageProcess_Parameter_CutImage {
    uint8_t blColor;
    uint8_t blDelayCutTop;
    uint32_t Pixel;
    uint32_t dwCutLeft;
    uint32_t dwCutRight;
    uint32_t dwCutTop;
};

/* Stage 23: lines each channel (R, G, B) is late by. */
struct CImageProcess_Parameter_LineDifference {
    uint32_t Pixel;
    uint32_t dwSkipLines[3];
};

/* Stage 28: one table per byte of a pixel. */
struct CImageProcess_Parameter_SWGamma {
    uint32_t dwBytesPerPixel;
    uint32_t dwPixels;
    uint8_t bTable[3][256];
};

/* Stage 30. */
struct CImageProcess_Parameter_YCC422ToTrueGray {
    uint32_t Pixel;
    uint8_t blApplyGamma;
    uint8_t bTable[256];
};

/* Stage 31; the record keeps the stage table's size of 28 bytes. */
struct CImageProcess_Parameter_BrakkCisPack {
    uint32_t dwResolution;
    uint32_t dwPixelSize;
    uint32_t dwLeft;
    uint32_t dwPixels;
    uint8_t blReverse;
    uint8_t bReserved[11];
};

/* Stage 32. */
struct CImageProcess_Parameter_Wq120RgbCisPack {
    uint32_t dwPixelsPerSection;
    uint32_t dwBytesPerPixel;
    uint32_t dwLeft;
    uint32_t dwPixels;
    uint8_t blReverse;
    uint8_t blNotReorderSection;
    uint8_t blNotCutUnUsedPixels;
    uint8_t bCutSection[8];  // section 0 left, section 0 right, ... section 3 right
    uint8_t bSectionOrder[4];
};

/* Stage 33. */
struct CImageProcess_Parameter_HorizontalMirror {
    uint32_t dwPixelPerLine;
    uint32_t dwBytePerPixel;
};

/* Stage 34. */
struct CImageProcess_Parameter_LeftRightPadding {
    uint32_t dwSourceBytesPerLine;
    uint32_t dwLeftPaddingBytes;
    uint32_t dwRightPaddingBytes;
    uint8_t bPaddingValue;
};

/* Stage 35: each line cut or padded to the destination width. */
struct CImageProcess_Parameter_ModifyWidth {
    uint32_t dwSrcBytesPerLine;
    uint32_t dwDstBytesPerLine;
    uint8_t bPaddingValue;
};

static_assert(sizeof(CImageProcess_Parameter_C24ToGray) == 40, "stage 5/6 record");
static_assert(sizeof(CImageProcess_Parameter_G8ToLineart) == 8, "stage 13 record");
static_assert(sizeof(CImageProcess_Parameter_G8ToHalftone) == 72, "stage 14 record");
static_assert(sizeof(CImageProcess_Parameter_YCCToC24) == 1064, "stage 16/29 record");
static_assert(sizeof(CImageProcess_Parameter_C24ToKv9YCC) == 32, "stage 17 record");
static_assert(sizeof(CImageProcess_Parameter_Scale) == 28, "stage 19/20 record");
static_assert(sizeof(CImageProcess_Parameter_SWGamma) == 776, "stage 28 record");
static_assert(sizeof(CImageProcess_Parameter_BrakkCisPack) == 28, "stage 31 record");
static_assert(sizeof(CImageProcess_Parameter_ModifyWidth) == 12, "stage 35 record");

/* Room for any one record. */
union CImageProcess_AnyParameter {
    CImageProcess_Parameter_Pixel pixel;
    CImageProcess_Parameter_C24ToGray toGray;
    CImageProcess_Parameter_G8ToLineart lineart;
    CImageProcess_Parameter_G8ToHalftone halftone;
    CImageProcess_Parameter_YCCToC24 yccToColor;
    CImageProcess_Parameter_C24ToKv9YCC colorToYcc;
    CImageProcess_Parameter_Scale scale;
    CImageProcess_Parameter_CutImage cut;
    CImageProcess_Parameter_LineDifference lineDifference;
    CImageProcess_Parameter_SWGamma gamma;
    CImageProcess_Parameter_YCC422ToTrueGray trueGray;
    CImageProcess_Parameter_BrakkCisPack brakkPack;
    CImageProcess_Parameter_Wq120RgbCisPack wq120Pack;
    CImageProcess_Parameter_HorizontalMirror mirror;
    CImageProcess_Parameter_LeftRightPadding padding;
    CImageProcess_Parameter_ModifyWidth modifyWidth;
};

/* The display name of a stage ("?" for an unknown id). */
const char* ImageProcessStageName(uint32_t id);

}  // namespace ovrshared

#endif
