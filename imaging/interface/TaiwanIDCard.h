/* Cropping the two sides of a Taiwan ID card scanned in one pass through
 * the single-page crop-deskew, which tells which side it saw (-1038 front,
 * -1039 rear); the crop routine is a parameter so that the routing can be
 * exercised on its own. */
#ifndef IMVA_TAIWAN_ID_CARD_H
#define IMVA_TAIWAN_ID_CARD_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

using CropPage = long (*)(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus);

long TaiwanIDCardCrop(CropPage crop, const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t** pDes1, uint8_t** pDes2,
                      NIDATA* pNi, long* pStatus);

}  // namespace imva

#endif
