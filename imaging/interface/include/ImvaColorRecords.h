/* Records of the background and colour module that cross module or library
 * boundaries: the background module's settings, colour lists and colours of
 * interest (read by the crop-deskew engine), the HSV range of the custom
 * dropout and the custom colour list of AdvColorDrop3. All are packed; their
 * sizes and offsets are part of the interface. */
#ifndef IMVA_COLOR_RECORDS_H
#define IMVA_COLOR_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

/* Settings of background processing and colour detection. A user zeroes the
 * record and sets the fields it uses. */
typedef struct tagBGPParam {
    int32_t Mode;
    int32_t DoRemoveAll;
    int32_t DisableHatchRemoval;
    int32_t PerformanceMode;
    uint8_t byThreshold;
    int32_t HasColorCorrection;
    int32_t PadWithBG;
    int32_t FillR, FillG, FillB;
    int32_t RegionSize100In2;
    uint8_t byForegroundSensitivity;
    uint8_t byBackgroundSensitivity;
    int32_t ColorDetectRange;
    int32_t ErosionIterations;
    uint8_t Reserved[77];
} BGPParam;

/* One colour of a working colour list (colour n in entry n). */
typedef struct tagBGPColorEntry {
    int32_t lUsed;
    int32_t lIndex;
    int32_t lColorIndex;
    int32_t lFeatureType;
    int32_t lRegionSizeRatio;
    int32_t lC1C2Ratio;
    int32_t RGB[4];
    int32_t LCC[4];
    int32_t LCCRangeL[4];
    int32_t LCCRangeH[4];
    int32_t Reserved[42];
} BGPColorEntry;

/* One colour of the list handed to the library's modules. Packed: the
 * colour's R, G, B bytes lie at offsets 40 to 42 and the record is 115
 * bytes; callers size it with sizeof. */
typedef struct tagBGPColorInfo {
    int64_t lIndex;
    int64_t lColorIndex;
    int64_t lFeatureType;
    int64_t lRegionSizeRatio;
    int64_t lC1C2Ratio;
    uint8_t RGB[3];
    int64_t LCC[3];
    int64_t lLCCRangeL[3];
    int64_t lLCCRangeH[3];
} BGPColorInfo;

/* One colour of interest: per channel a centre and its reach below and above. */
typedef struct tagBGPCOIRange {
    int32_t SelectChannel;
    int32_t Val[4];
    int32_t RangeL[4];
    int32_t RangeH[4];
    int32_t JoinedPeaks;
    int32_t SecondChannel[2];
    int32_t SecondVal[2];
    int32_t SecondRangeL[2];
    int32_t SecondRangeH[2];
} BGPCOIRange;

/* A colour's range in hue (1536 steps a turn; wHueEnd below wHueStart wraps
 * through 0), saturation and value. */
typedef struct tagHSVRange {
    uint16_t wHueStart;
    uint16_t wHueEnd;
    uint8_t bySatStart;
    uint8_t bySatEnd;
    uint8_t byValueStart;
    uint8_t byValueEnd;
} HSVRange;

/* One listed colour of the custom dropout; R = G = B = 0 is an empty entry. */
typedef struct tagCustomDropColor {
    uint8_t Drop_R;
    uint8_t Drop_G;
    uint8_t Drop_B;
    uint8_t Tolerance;
    uint8_t BackgroundLevel;
    uint8_t Reserved[64];
} CustomDropColor;

/* The custom colour list: DropNum (0 to 3) entries of DropColor. */
typedef struct tagCustomColorStructure {
    CustomDropColor* DropColor;
    uint8_t DropNum;
    uint8_t Reserved[512];
} CustomColorStructure;

#pragma pack(pop)

#ifdef __cplusplus
#define IMVA_COLOR_OFFSET_IS(type, member, off) static_assert(offsetof(type, member) == (off), #type "." #member)
static_assert(sizeof(BGPParam) == 128, "BGPParam size");
IMVA_COLOR_OFFSET_IS(BGPParam, byThreshold, 16);
IMVA_COLOR_OFFSET_IS(BGPParam, HasColorCorrection, 17);
IMVA_COLOR_OFFSET_IS(BGPParam, FillR, 25);
IMVA_COLOR_OFFSET_IS(BGPParam, RegionSize100In2, 37);
IMVA_COLOR_OFFSET_IS(BGPParam, byForegroundSensitivity, 41);
IMVA_COLOR_OFFSET_IS(BGPParam, byBackgroundSensitivity, 42);
IMVA_COLOR_OFFSET_IS(BGPParam, ColorDetectRange, 43);
IMVA_COLOR_OFFSET_IS(BGPParam, ErosionIterations, 47);
IMVA_COLOR_OFFSET_IS(BGPParam, Reserved, 51);
static_assert(sizeof(BGPColorEntry) == 256, "BGPColorEntry size");
IMVA_COLOR_OFFSET_IS(BGPColorEntry, RGB, 24);
IMVA_COLOR_OFFSET_IS(BGPColorEntry, LCC, 40);
IMVA_COLOR_OFFSET_IS(BGPColorEntry, LCCRangeL, 56);
IMVA_COLOR_OFFSET_IS(BGPColorEntry, LCCRangeH, 72);
IMVA_COLOR_OFFSET_IS(BGPColorEntry, Reserved, 88);
static_assert(sizeof(BGPColorInfo) == 115, "BGPColorInfo size");
IMVA_COLOR_OFFSET_IS(BGPColorInfo, RGB, 40);
IMVA_COLOR_OFFSET_IS(BGPColorInfo, LCC, 43);
IMVA_COLOR_OFFSET_IS(BGPColorInfo, lLCCRangeL, 67);
IMVA_COLOR_OFFSET_IS(BGPColorInfo, lLCCRangeH, 91);
static_assert(sizeof(BGPCOIRange) == 88, "BGPCOIRange size");
IMVA_COLOR_OFFSET_IS(BGPCOIRange, JoinedPeaks, 52);
IMVA_COLOR_OFFSET_IS(BGPCOIRange, SecondRangeH, 80);
static_assert(sizeof(HSVRange) == 8, "HSVRange size");
IMVA_COLOR_OFFSET_IS(HSVRange, bySatStart, 4);
IMVA_COLOR_OFFSET_IS(HSVRange, byValueEnd, 7);
static_assert(sizeof(CustomDropColor) == 69, "CustomDropColor size");
IMVA_COLOR_OFFSET_IS(CustomDropColor, BackgroundLevel, 4);
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(CustomColorStructure) == 521, "CustomColorStructure size");
IMVA_COLOR_OFFSET_IS(CustomColorStructure, DropNum, 8);
#else
static_assert(sizeof(CustomColorStructure) == 517, "CustomColorStructure size (32-bit)");
IMVA_COLOR_OFFSET_IS(CustomColorStructure, DropNum, 4);
#endif
#undef IMVA_COLOR_OFFSET_IS
#endif

#endif
