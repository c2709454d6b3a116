/* Exported JPEG encoding and decoding of the image library. */
#ifndef IMVARA_JPEG_H
#define IMVARA_JPEG_H

#include "Imvara.h"

#ifdef __cplusplus
extern "C" {
#endif

/* pExifInfo: two NUL-terminated texts of 256 bytes, Software then Artist. */
IMVA_API long JpegEncoder(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulJFIFSize,
                          long* pStatus);
IMVA_API long JpegEncoderEXIF(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, void* pExifInfo,
                              unsigned long* pulJFIFSize, long* pStatus);
IMVA_API long JpegDecoder(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulJpegSize,
                          long* pStatus);
IMVA_API long JpegDecoderEXIF(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, void* pExifInfo,
                              unsigned long* pulJpegSize, long* pStatus);

#ifdef __cplusplus
}
#endif

#endif
