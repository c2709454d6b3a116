/* Copies a captured side of the carrier-sheet engine out. */
#ifndef CDCS_READ_DATA_H
#define CDCS_READ_DATA_H

#include <cstdint>

#include "CDCSInfoSettings.h"

namespace imva {

/* nHeight lines of the side into pDst (and its infrared lines into pIRDst
 * when both are there); 1, or -2 for a missing destination or an empty side. */
int cdcsGetCSImage(uint8_t* pDst, int32_t nDstBytesPerLine, uint8_t* pIRDst, int32_t nIRDstBytesPerLine,
                   const CDCSInfo* pInfo, const CDCSImage* pInImage);

/* The merged size and the placements of both sides (first-placed side
 * first): 1, 104 while a side is still to come, -7 for an empty side, -102
 * for no output (a wrong orientation angle included). */
int cdcsGetCSSize(const CDCSInfo* pInfo, const CDCSImage* pFirst, const CDCSImage* pSecond,
                  CDCSMergeLayout* pLayout, int32_t nIsVerticalMerge);
/* Draws both stored sides into the merged image as the layout says, every
 * uncovered pixel filled: 1, -2 or -4. */
int cdcsGetCSMergeImage(uint8_t* pDst, int32_t nDstChannels, int32_t nDstChannelSeq, int32_t nDstBytesPerLine,
                        uint8_t* pIRDst, int32_t nIRDstBytesPerLine, const CDCSInfo* pInfo, const CDCSImage* pFirst,
                        const CDCSImage* pSecond, const CDCSMergeLayout* pLayout);

}  // namespace imva

#endif
