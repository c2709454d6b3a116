/* The output core for a page in one contiguous buffer. */
#include "CDCCropDeskewContLib.h"

namespace imva {

int ImvaReadCDCImage(const uint8_t* pSrc, const uint8_t* pSrcReq, const CdcReadArgs& a) {
    return cdcReadContiguousImage("CDCCropDeskewContLib.c", __func__, pSrc, pSrcReq, a, ImvaReadCDCImage_2D);
}

}  // namespace imva
