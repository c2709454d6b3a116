/* Continuous tractor-feed form paper: the per-side row buffer, the paper
 * edge, sprocket-hole and quiet-row analysis and the page hand-out, with the
 * profile routines it is built from. */
#ifndef CFP_CONT_FORM_PAPER_LIB_H
#define CFP_CONT_FORM_PAPER_LIB_H

#include <cstdint>

namespace imva {

/* Paper parameters of one engine call (lengths in rows). */
struct CFPInfo {
    int32_t nSide;
    int32_t nIsFinished;
    int32_t nPaperLength;
    int32_t nHolesNum;
    int32_t nOverlappedT;
    int32_t nOverlappedB;
    int32_t nDoCrop;
    int32_t nDisableCutting;
};

/* What one side keeps between strips. Rows are addressed from the origin
 * pImage; nTopRoom rows of the buffer lie above it. */
struct CFPSideState {
    int32_t nImageStatus;
    int32_t nTopFound;
    uint8_t* pBuffer;
    uint8_t* pImage;
    int32_t nChannels;
    int32_t nColorSeq;
    int32_t nWidth;
    int32_t nWidthStep;
    int32_t nRowsAbove;
    int32_t nRows;
    int32_t nCapacity;
    int32_t nTopRoom;     /* rows of the buffer above the origin, fixed by the first strip */
    int32_t nKeepAbove;   /* most rows kept above the origin (the first strip's top overlap) */
};

/* Adds the paper pixels (brightness 64 or more) of a region to a column
 * and/or a row profile. */
int cfpPositionHistogram(const uint8_t* image, int depth, int channels, int order, int width, int height, int stride,
                         int32_t* colProfile, int32_t* rowProfile);
/* First and one past the last index whose windowed sum (2n + 1 entries, n
 * guard entries on each side filled by the caller) reaches threshold. */
int cfpGetPosition(const int32_t* profile, int count, int n, int threshold, int minSpan, int* found, int* start,
                   int* end);
/* Per row, the longest dark neutral run (minRun <= length < maxRun) within
 * scanDepth pixels from the paper edge, scanning in direction +1 or -1. */
int cfpHolesHistogram(const uint8_t* image, int depth, int channels, int order, int width, int height, int stride,
                      int direction, int scanDepth, int paperThreshold, int darkThreshold, int neutralTolerance,
                      int minRun, int maxRun, int32_t* rowProfile);
/* Looks for N + 1 evenly spaced runs of entries >= threshold; writes the
 * midpoint of the last two and their mean length when found. */
int cfpSeekHolePos(const int32_t* profile, int count, int holes, int threshold, int minRun, int maxRun, int* found,
                   int* position, int* size);
/* Line filters: each entry becomes the largest (erode) or smallest (dilate)
 * of itself and its neighbours, iterations times, in place on dst after the
 * first. 1; -2 for an iteration without lines or entries. Nothing in the
 * library calls them. */
int cfpErodeLine(const int32_t* src, int32_t* dst, int count, int iterations);
int cfpDilateLine(const int32_t* src, int32_t* dst, int count, int iterations);
/* Per row, the number of print edge pixels between the paper edges. */
int cfpEdgeHistogram(const uint8_t* image, int depth, int channels, int order, int width, int height, int stride,
                     int paperThreshold, int margin, int gap, int brightnessThreshold, int channelThreshold,
                     int32_t* rowProfile);

/* Moves the side's rows up (shift > 0) or down (shift < 0). */
int cfpImageShift(CFPSideState* state, const CFPInfo* info, int shift);

/* One strip of one side; hands out at most one page. 1, or -2, -4, -9. */
int ImvaCFPContFormPaper(CFPInfo* pInfo, const uint8_t* pSrc, int nDepth, int nChannels, int nColorSeq, int nWidth,
                         int nHeight, int nWidthStep, int nResolutionX, int nResolutionY, int nColorSeqDes,
                         int* pnDoGetDesImage, uint8_t** pDes, int* pnDesWidth, int* pnDesHeight,
                         int* pnDesWidthStep);
/* Drops a side's buffered rows. 1, or -2 for a bad side. */
int ImvaCFPReset(int nSide);
/* 1 when the side holds a started document. */
int ImvaCFPCheckImage(int nSide);

}  // namespace imva

#endif
