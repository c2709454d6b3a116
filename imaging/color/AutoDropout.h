/* The automatic colour dropout's conversions: a colour page to one gray
 * channel, the document's column range on the analysis image, the lighter
 * of two gray pages, and the dropout by the distance from the lines that
 * join the background to each drop colour (DoDropColor); the choice of the
 * drop colours and the automatic dropout built on them. */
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
/* Whether the line from the background through (R, G, B) passes within
 * about 30 levels of black: the colour is the background seen darker. */
bool AutoColorDropout_OnShadeLine(int32_t R, int32_t G, int32_t B, const ACDBackground& bg);
/* No two channels of the background differ by 21 or more. */
bool AutoColorDropout_NeutralBackground(const ACDBackground& bg);
/* Two channels below 150, or one below 150 and more than 50 below both others. */
bool AutoColorDropout_DarkBackground(const ACDBackground& bg);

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

constexpr int32_t kDropoutCustom = 4, kDropoutAuto = 5;

long AutoColorDropout_Color2Gray(uint8_t* pDst, const uint8_t* pSrc, int32_t Weight_R, int32_t Weight_G,
                                 int32_t Weight_B, NIDATA* pNi);
long AutoColorDropout_SimpleCrop(const uint8_t* pImage, int32_t lWidth, int32_t lHeight, int32_t* pOutRange_XStr,
                                 int32_t* pOutRange_XEnd, const NIDATA* pNi);
long AutoColorDropout_SimpleCropGray(const uint8_t* pImage, int32_t lWidth, int32_t lHeight,
                                     int32_t* pOutRange_XStr, int32_t* pOutRange_XEnd);
/* n bytes (1 to 4 GiB - 1) of zeros from the library's allocator, or null;
 * a large buffer is cleared over the threads. */
uint8_t* AutoColorDropout_ZeroedBuffer(uint64_t n);
long AutoColorDropout_MergeLighter(const uint8_t* pA, int32_t lWidth, int32_t lHeight, const uint8_t* pB,
                                   uint8_t** ppOut);
/* 0 done, 1 nothing to drop (every colour is the background, or no colour
 * differs from the keep colour's direction), -4002 a list of other than 1 to
 * 6 colours, -4001 out of memory, or the dynamic threshold's failure. */
long DoDropColor(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, uint16_t usR, int32_t Mode,
                 const uint8_t* pLabel, int32_t KeepLabel, DropColorEntry* pColorList, int32_t lColorCount,
                 int32_t BackGround_R, int32_t BackGround_G, int32_t BackGround_B, int32_t Keep_R, int32_t Keep_G,
                 int32_t Keep_B, int32_t Darken, uint8_t** ppOut, NIDATA* pNi, long* pStatus);
/* Two gray DoDropColor passes (of the dropout mode Mode) over one page, by
 * the first and then the second colour list, joined by the lighter merge
 * into pOut, without the two drop images: the same bytes, results and
 * record. OutMode must be 2. */
long AutoColorDropout_DropTwoLighter(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, int32_t Mode,
                                     const uint8_t* pLabel, int32_t KeepLabel, DropColorEntry* pFirst, int32_t lFirstCount,
                                     DropColorEntry* pSecond, int32_t lSecondCount, int32_t BackGround_R,
                                     int32_t BackGround_G, int32_t BackGround_B, int32_t Keep_R, int32_t Keep_G,
                                     int32_t Keep_B, int32_t Darken, uint8_t* pOut, NIDATA* pNi);

/* The custom colours sorted into the red, green, blue and other groups
 * (indexed by class - kAcdRed); gray colours join no group. */
struct ACDCustomGroups {
    DropColorEntry group[4][5];
    int32_t count[4];
    bool gray;
};

/* The colours the automatic dropout removes, and how. */
struct ACDDropSet {
    DropColorEntry colours[5];
    int32_t count;
    int32_t keep[3];       /* the keep colour handed to DoDropColor */
    int32_t keepLabel;     /* 254 without one */
    uint8_t* mask;         /* colour detection's label map, or null; owned by the set */
    bool quality;          /* two drop passes, merged */
    int32_t colourClass;   /* automatic mode: the class whose colours were chosen */
    bool nothingToDrop;    /* automatic mode found no drop colour */
    ACDCustomGroups custom; /* custom mode only */
};

/* The drop threshold t of the output kind: writes the stored threshold and
 * the dynamic threshold, returns the darkening level. */
int32_t AutoColorDropout_DropThreshold(int32_t t, int32_t* pStored, int32_t* pDyThreshold);
/* The factor that brings the page's smaller side near 300 pixels. */
int32_t AutoColorDropout_ReductionFactor(int32_t iW, int32_t iH);
/* The infrared level above which a pixel lies outside the document. */
int32_t AutoColorDropout_IRLevel(const int64_t hist[256]);
/* Up to 5 colours of class cls (3 red, 4 green, 5 blue) from the classified
 * list, or the fixed set of that colour (the quality flag cleared). */
void AutoColorDropout_SelectClass(const BGPColorInfo* pList, int32_t lColorCount, int32_t cls, ACDDropSet* pSet);
/* The colour of red, green and blue whose summed share is strictly the
 * greatest; the dominant class when none is. */
int32_t AutoColorDropout_VoteClass(const int32_t sum[3], int32_t dominant);
/* The fixed set of class cls (3, 4 or 5): 5 colours. */
const uint8_t (*AutoColorDropout_FixedSet(int32_t cls))[3];
/* Modes 1, 2, 3 and 5: 0, colour detection's status (-4005 in mode 3), or
 * -4001. The set's mask is the caller's to release. */
long AutoColorDropout_ChooseDropColors(const uint8_t* pSrc, NIDATA* pNi, int32_t mode, int32_t SpeedMode,
                                       int32_t Darken, ACDBackground* pBackground, long* pStatus, ACDDropSet* pSet);
/* Mode 4: the caller's colours (R, G, B triples ended by 255, 255, 255, at
 * most 5) grayed out against the background and grouped: 0, or -4003 for
 * more than 5 colours. No colour at all gives one white colour. */
long AutoColorDropout_CustomColors(const uint8_t* pExtra, NIDATA* pNi, const ACDBackground* pBackground,
                                   ACDDropSet* pSet);
/* Gray stretch below the background level T: k = 255 / T in 10-bit fixed point. */
void AutoColorDropout_Stretch(uint8_t* pGray, int64_t n, int32_t T);

/* The automatic colour dropout of modes 1 (red), 2 (green), 3 (blue), 4
 * (the caller's colours in pExtra) and 5 (automatic) into gray or black-and-white output, optionally with an
 * infrared page marking the document. */
long AutoColorDropoutMain(const uint8_t* pSrc, int32_t iW, int32_t iH, const uint8_t* pIRImage, uint16_t usR,
                          int32_t mode, int32_t SpeedMode, const uint8_t* pExtra, uint8_t** ppOut, uint32_t* piOutWidth,
                          uint32_t* piOutHeight, NIDATA* pNi, long* pStatus);

/* The white point Max and black point min of a distance histogram of
 * `count` pixels whose distances are capped at `cap`. */
void DropColorPoints(const int32_t* hist, int64_t count, int32_t cap, int32_t* pMax, int32_t* pMin);

}  // namespace imva

#endif
