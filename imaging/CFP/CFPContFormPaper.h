/* The library side of continuous form paper: argument checks, inches made
 * rows, the engine's answer made the library's message code and status. */
#ifndef CFP_CONT_FORM_PAPER_H
#define CFP_CONT_FORM_PAPER_H

#include <cstdint>

namespace imva {

/* One strip of one side. A page, when one is ready, is left in *pDst (a new
 * block released with FreeMemory when *pDst was null) with its size in the
 * page outputs. Returns the message code; *pStatus the status. */
long cfpContFormPaper(long lSide, long lDoFinished, long lDoCrop, long lDisableCutting, const uint8_t* pSrc,
                      uint8_t** pDst, long lBitsPerPixel, long lChannelSeq, long lDstChannelSeq, long lWidth,
                      long lHeight, long lBytesPerLine, long lXResolution, long lYResolution, long* plDoGetDstImage,
                      long* plDstWidth, long* plDstHeight, long* plDstBytesPerLine, float fPaperLength,
                      long lHolesNum, float fOverlappedT, float fOverlappedB, long* pStatus);
/* Drops one side's buffered rows; pStatus may be null. */
long cfpReset(long lSide, long* pStatus);
/* 1 when the side holds a started document. */
long cfpCheckImage(long lSide);

}  // namespace imva

#endif
