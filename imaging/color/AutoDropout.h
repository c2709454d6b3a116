/* The automatic colour dropout's conversions: a colour page to one gray
 * channel, the document's column range on the analysis image, the lighter
 * of two gray pages, and the dropout by the distance from the lines that
 * join the background to each drop colour (DoDropColor). The dropout's
 * detection, classification and choice of colours are not built yet; the
 * exports answer "not supported" for the automatic modes. */
#ifndef IMVA_AUTO_DROPOUT_H
#define IMVA_AUTO_DROPOUT_H

#include <cstdint>

#include "ImvaColorRecords.h"
#include "ImvaRecords.h"

namespace imva {

/* One drop colour handed to DoDropColor (which reads R, G, B only). */
struct DropColorEntry {
    uint8_t R, G, B, C1, C2;
    int32_t lC1C2Ratio;
    int32_t lClass;
};

/* The estimated background colour and its class (0 none, 1 red, 2 green,
 * 3 blue, 4 dark or strongly coloured). */
struct ACDBackground {
    int32_t R, G, B, C1, C2;
    double Slope;
    int32_t Class;
};
ACDBackground AutoColorDropout_Background(int32_t r, int32_t g, int32_t b);

/* Classes written into lFeatureType. */
enum ACDClass : int32_t { kAcdNeutral = 0, kAcdChromatic = 1, kAcdGray = 2, kAcdRed = 3, kAcdGreen = 4,
                          kAcdBlue = 5, kAcdOther = 6 };

struct ACDClassification {
    int32_t dominant;              /* 0 none, else 3 to 6 */
    int32_t sum[3];                /* summed shares of classes 3, 4, 5 */
    int32_t keepLabel;             /* lIndex of the first light gray colour, 254 without one */
};
/* Shades of the background become gray entries; the rest are classed red,
 * green, blue or other. Returns the dominant class. */
int32_t AutoColorDropout_ClassifyColors(BGPColorInfo* pList, int32_t lColorCount, ACDBackground* pBackground,
                                        ACDClassification* pOut);

constexpr int32_t kDropoutAuto = 5;

long AutoColorDropout_Color2Gray(uint8_t* pDst, const uint8_t* pSrc, int32_t Weight_R, int32_t Weight_G,
                                 int32_t Weight_B, NIDATA* pNi);
long AutoColorDropout_SimpleCrop(const uint8_t* pImage, int32_t lWidth, int32_t lHeight, int32_t* pOutRange_XStr,
                                 int32_t* pOutRange_XEnd, const NIDATA* pNi);
long AutoColorDropout_SimpleCropGray(const uint8_t* pImage, int32_t lWidth, int32_t lHeight,
                                     int32_t* pOutRange_XStr, int32_t* pOutRange_XEnd);
long AutoColorDropout_MergeLighter(const uint8_t* pA, int32_t lWidth, int32_t lHeight, const uint8_t* pB,
                                   uint8_t** ppOut);
/* 0 done, 1 nothing to drop (every colour is the background, or no colour
 * differs from the keep colour's direction), -4002 a list of other than 1 to
 * 6 colours, -4001 out of memory, or the dynamic threshold's failure. */
long DoDropColor(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, uint16_t usR, int32_t Mode,
                 const uint8_t* pLabel, int32_t KeepLabel, DropColorEntry* pColorList, int32_t lColorCount,
                 int32_t BackGround_R, int32_t BackGround_G, int32_t BackGround_B, int32_t Keep_R, int32_t Keep_G,
                 int32_t Keep_B, int32_t Darken, uint8_t** ppOut, NIDATA* pNi, long* pStatus);

/* The white point Max and black point min of a distance histogram of
 * `count` pixels whose distances are capped at `cap`. */
void DropColorPoints(const int32_t* hist, int64_t count, int32_t cap, int32_t* pMax, int32_t* pMin);

}  // namespace imva

#endif
