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

}  // namespace imva

#endif
