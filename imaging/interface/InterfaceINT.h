/* Cores of the library's crop-deskew and edge cleanup exports, also called
 * by the JPEG crop engine. */
#ifndef IMVA_INTERFACE_INT_H
#define IMVA_INTERFACE_INT_H

#include <stdint.h>

#include "ImvaRecords.h"

namespace imva {

/* Crops and deskews the raw page of pNi->InImage; allocates *pDes when null,
 * writes OutImage.ImageWidth and ImageHeight and the skew angle. */
long INT_DeskewCrop(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus);
/* Input side of the continuous crop: *plRequestLines receives the lines of
 * the next page needed to finish this one (0 for none). */
long INT_DeskewCropCont(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus,
                        long* plRequestLines);
/* Output side of the continuous crop, with lHeadLines raw lines of the next page (or null). */
long INT_GetDeskewCropContImage(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* pHead,
                                long* pStatus, long lHeadLines);
/* Merges the front pSrc and the rear pSrc2 of one sheet into a new *pDes. */
long INT_Merge2Side(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* pSrc2, long* pStatus);
/* Fills the margins of OutImage.Edge as OutImage.EdgeCleanup asks into a new *pDes. */
long INT_EdgeCleanup(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* pReserved, long* pStatus);

}  // namespace imva

#endif
