/* Cores of the flatbed exports over the multi-document engine: the page
 * crop-deskew that hands out the first document, the hand-out of the others,
 * and the detect-only records. */
#ifndef IMVA_INTERFACE_MULTI_DOC_H
#define IMVA_INTERFACE_MULTI_DOC_H

#include <stdint.h>

#include "Imvara.h"

namespace imva {

/* The last checks of a flatbed path before the multi-document engine reads
 * the page: the engine's own refusals of the page and its settings (answered
 * -1006 / -4002 with the export's line), then the record check (under the
 * export's name fn) at the depth of the pixels the engine reads. 0 when the
 * engine may go on; else the result, with *status set. */
long FlatbedPageRefused(const char* fn, const uint8_t* image, NIDATA* ni, int option, long bandCount, long* status);
/* The flatbed path of DeskewCrop on the tightly packed page image; the
 * caller has checked pSrc, pNi and the kind, and the page's lines unless
 * checkLines asks for it. A page the caller made for the engine alone is
 * handed over in *ownedImage: it is released (and nulled) as soon as the
 * engine has run. */
long INT_DeskewCropFlatbed(const uint8_t* image, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* status,
                           bool checkLines, uint8_t** ownedImage = nullptr);
long INT_DeskewCrop_FB_NoUpperCover(const uint8_t* pSrc, const uint8_t* pSrcLightOff, uint8_t** pDes, NIDATA* pNi,
                                    LDOCUMENTINFO* pDocInfo, long* pStatus);
long INT_GetMultipleImage(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus);
/* Detect-only exports (entry checks and both paths): the plain form with the
 * image, the band-list form with the bands. */
long DeskewCropOnlyDetectAngle(bool banded, const uint8_t* pSrc, const MULTIBANDIMAGE* bands, long bandCount,
                               DETECTANGLEINFO** pDes, NIDATA* pNi, long* plMaxPagesBufferIn, long* pStatus);
/* The flatbed path of the detect-only exports, after the entry checks. */
long DetectAngleFlatbed(const uint8_t* pSrc, const MULTIBANDIMAGE* bands, long bandCount, DETECTANGLEINFO** pDes,
                        NIDATA* pNi, long* plMaxPagesBufferIn, long* pStatus);
/* The sheet-feeder path of the same exports: one record from the strip-wise
 * engine's measurement of the page. */
long DetectAngleSheet(bool banded, const uint8_t* pSrc, const MULTIBANDIMAGE* bands, long bandCount,
                      DETECTANGLEINFO** pDes, NIDATA* pNi, long* pStatus);
/* The flatbed path of SwitchBackground, after the export's entry checks. */
long SwitchBackgroundFlatbed(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, long* pStatus);
/* Releases the documents of the last flatbed crop that were not fetched. */
void ReleaseMultiDocResult();

}  // namespace imva

#endif
