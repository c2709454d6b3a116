/* Model defaults, record deletion and reset, and the per-strip scan
 * information of the crop-deskew engine. */
#ifndef CDC_INFO_SETTINGS_H
#define CDC_INFO_SETTINGS_H

#include <cstdint>

#include "CDCRecords.h"

namespace imva {

/* The switches and lengths the model rules may change for a page. */
struct CdcModelSwitches {
    int crop, deskew, keepShadow, switchBackground, disableBadPixels, fillBadPixels, pageMode;
    int useLum, useChr, cornerTop, cornerBottom, detectScanArea;
    double sideRange, extraT, extraB, extraL, extraR, shadowT, shadowB, shadowL, shadowR;
};

int cdcDefaultBackgroundColor(int set, int depth, int enable, int color, int userDefined, int nonuniformBlack,
                              int* outEnable, int* outUserDefined, int* outNonuniform);
int cdcDefaultBackgroundLumDiff(int set, int depth, int enable, int lumDiff);
void cdcCheckSeries(uint16_t vid, uint16_t pid, int* series);
void cdcCheckModelBg(int internal, uint16_t vid, uint16_t pid, int series, int* useLum, int* useChr);
void cdcCheckModelBgAdjust(int rear, int internal, uint16_t vid, uint16_t pid, int series, int roughCrop,
                           int roughCropForCS, CDC_BACKGROUND_INFO* bg);
void cdcCheckModel(int internal, uint16_t vid, uint16_t pid, int series, int rear, CDC_BACKGROUND_INFO* bg,
                   int resX, int resY, int roughCropForCS, CdcModelSwitches* sw);
/* Carrier-sheet defaults of a model: the sheet type and the black-background
 * pass-crop switch; the two gaps are only logged. */
void cdcCheckModelCS(int internal, uint16_t vid, uint16_t pid, int series, int* csType, double* gapMin,
                     double* gapMax, int* passCrop);

void cdcDeleteInputInfo(CDC_INPUT_INFO* in);
void cdcDeleteCDCInfo(CDC_INFO* info);
void cdcDeleteDocInfo(CDC_DOC_INFO* doc);
void cdcDeleteOutputInfo(CDC_OUTPUT_INFO* out);
void cdcResetInfo(int side, CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, CDC_DOC_INFO* doc,
                  CDC_OUTPUT_INFO* out);

/* Records the page side the carrier-sheet engine finished last, while the
 * rear refers to the front (selected record set). */
void cdcSetCSTerminateState(int state);

void cdcSetPaddingInfo(CDC_BACKGROUND_INFO* bg, int padMode, uint8_t r, uint8_t g, uint8_t b);
int cdcSetBackgroundInfo(int rear, int detectSide, int detectHorizontal, int getBackground, const int* compLine,
                         int width, int isLinePair, const int* bgLine, int lineSize, CDC_BACKGROUND_INFO* bg,
                         CDC_INPUT_INFO* in, int value, int lumDiff, int lumVDiff, int cbStep, int crStep,
                         int chrDiff, int valueL, int valueR, int padMode, uint8_t r, uint8_t g, uint8_t b);

/* What cdcSetScanInfo stores for one strip. Lengths are in inches. */
struct CdcScanInfo {
    int rear, adaptive, irOnly, crop, cropWithinImage, deskew, switchBackground, keepShadow, pageMode, hasIR;
    int useLum, useChr, bgRegionEdge, cutCorners, noOutput, cropReferFront, deskewReferFront;
    int disableBadPixels, fillBadPixels, fillCalibrationLine, darkBorder;
    const int* edges; /* four per-edge flags: top, left, right, bottom */
    int width, channels, bytesPerLine, xRes, yRes, irBytesPerLine;
    double eopGap, extraT, extraB, extraL, extraR, compensationDocMax, compensation;
    double shadowT, shadowB, shadowL, shadowR, fillT, fillB, fillL, fillR;
    int docType;
    double docLong, docShort, borderL, borderS;
};
int cdcSetScanInfo(const CdcScanInfo& s, CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info);

}  // namespace imva

#endif
