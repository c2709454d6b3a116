/* Patch codes: reading the bar pattern of a separator sheet from a page and
 * drawing such a sheet. A bar pattern is four bits, bit 3 the first bar met
 * from the top edge, 1 a wide bar; ten patterns are the types Patch 1 to
 * Patch 10, which cross the library's interface as -1024 - N. */
#ifndef IMVA_PCR_H
#define IMVA_PCR_H

#include <cstdint>

namespace imva {

/* Bar patterns of Patch 1 .. Patch 10. */
constexpr uint32_t kPCRPatterns[10] = {12, 9, 10, 6, 5, 3, 14, 13, 11, 7};
/* The patterns that are types, as bits of one mask. */
constexpr uint32_t kPCRValidMask = 0x7EE8;
constexpr int32_t kPCRRunEntries = 920;

inline bool PCRIsType(uint32_t pattern) { return pattern < 16 && ((kPCRValidMask >> pattern) & 1); }
/* The type number (-1025 .. -1034) of a pattern, 0 when it is no type. */
int32_t PCRTypeNumber(uint32_t pattern);
/* The bar pattern of a type number, 0 when the number is no type. */
uint32_t PCRPatternOfType(int32_t typeNumber);

/* The vote over the readings of one page: a type is accepted when two
 * readings in a row give it, or four readings in all. */
struct PCRVote {
    int32_t counters[16] = {};
    uint32_t lastPattern = 0;
    int32_t runCount = 0;
    uint32_t found = 0;
};
/* Enters one reading (a type pattern); true when it decides the page. */
bool PCRVoteReading(PCRVote* vote, uint32_t pattern);

/* The message code of the reading wrapper; *pStatus gets the type number,
 * 0 or a failure status. */
int32_t pcrPatchCodeReader(const uint8_t* pSrc, int32_t lBitsPerPixel, int32_t lChannelSeq, int32_t lWidth,
                           int32_t lHeight, int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution,
                           int32_t* pStatus);
int32_t ImvaPCRPatchCodeReader(uint32_t* pPattern, const uint8_t* pSrc, int32_t lBitsPerSample, int32_t lChannels,
                               int32_t lChannelSeq, int32_t lWidth, int32_t lHeight, int32_t lBytesPerLine,
                               int32_t lXResolution, int32_t lYResolution);
/* One vertical strip resampled to the target resolution as a run list:
 * +n dark, -n light samples, ended by 0. 1, 601 (no edge), -2 or -4. */
int32_t pcrGetLineProjectData(int32_t x, int32_t* pRuns, int32_t lEntries, int32_t lLookBack, const uint8_t* pSrc,
                              int32_t lBitsPerSample, int32_t lChannels, int32_t lChannelSeq, int32_t lWidth,
                              int32_t lHeight, int32_t lBytesPerLine, int32_t lYResolution, int32_t lTargetResolution,
                              int32_t lEdgeThreshold, int32_t lBGThreshold);
/* Four bars of patch-code proportions in a run list: 1 (pattern written, 0
 * when none), 2 (too few data) or -10 (no output). */
int32_t pcrCheckPatchCode(uint32_t* pPattern, const int32_t* pRuns, int32_t lEntries, int32_t lTargetResolution,
                          int32_t lShortest, int32_t lWidestNarrow, int32_t lPeriodTolerance, int32_t lWidthTolerance);

/* The creating wrapper: draws the sheet of type lType into *pDst
 * (allocated when null), rows packed; message code as the reader's. */
int32_t pcrPatchCodeCreator(int32_t lType, uint8_t** pDst, int32_t* plBytesPerLine, int32_t lBitsPerPixel,
                            int32_t lChannelSeq, int32_t lWidth, int32_t lHeight, int32_t lXResolution,
                            int32_t lYResolution, int32_t* pStatus);
int32_t ImvaPCRPatchCodeCreator(uint32_t pattern, uint8_t* pDst, int32_t lBitsPerSample, int32_t lChannels,
                                int32_t lChannelSeq, int32_t lWidth, int32_t lHeight, int32_t lBytesPerLine,
                                int32_t lXResolution, int32_t lYResolution);

/* Module hooks around every call of the export (the library's
 * initialisation and termination run the stop hook too); they hold nothing. */
void pcrRun();
void pcrStop();

}  // namespace imva

#endif
