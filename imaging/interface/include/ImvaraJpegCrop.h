/* Exported JPEG cropping of the image library: a page given as a JPEG
 * stream or as raw lines, in one call or fed in pieces, delivered cropped
 * and deskewed as a JPEG stream or as raw lines. */
#ifndef IMVARA_JPEGCROP_H
#define IMVARA_JPEGCROP_H

#include "Imvara.h"

#ifdef __cplusplus
extern "C" {
#endif

IMVA_API long JpegCropEx(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, pLDOCUMENTINFO pDocInfo,
                         unsigned long* pulDesJFIFSize, long* pStatus, unsigned long ulSrcJFIFSize,
                         long* plDesStripHeight);
IMVA_API long JpegCrop(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulDesJFIFSize,
                       long* pStatus, unsigned long ulSrcJFIFSize, long* plDesStripHeight);
IMVA_API long JpegCropContEx(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, pLDOCUMENTINFO pDocInfo,
                             unsigned long* pulDesJFIFSize, long* pStatus, unsigned long ulSrcJFIFSize,
                             const uint8_t* pSrcRequest, unsigned long ulSrcRequestJFIFSize, long lSrcRequestLines,
                             long* plDesStripHeight);
IMVA_API long JpegCropCont(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulDesJFIFSize,
                           long* pStatus, unsigned long ulSrcJFIFSize, const uint8_t* pSrcRequest,
                           unsigned long ulSrcRequestJFIFSize, long lSrcRequestLines, long* plDesStripHeight);

#ifdef __cplusplus
}
#endif

#endif
