/* The driver's door to the JPEG-only build of the image library: start and
 * end of the build and logged forwarders of its JPEG functions. */
#ifndef OVRLLD_CIMVARA_H
#define OVRLLD_CIMVARA_H

#include <cstdint>

#include "ImvaRecords.h"

namespace ovrshared {

class CImvara {
public:
    CImvara() {}
    ~CImvara();

    /* InitializeLib, then SetDebugMode with the driver's level (0 below 5) and save path. */
    bool Initialize();
    long Terminate();

    long Imvr_JpegDecoder(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulJpegSize,
                          long* pStatus);
    long Imvr_JpegEncoder(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulJFIFSize,
                          long* pStatus);
    long Imvr_JpegCrop(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulDesJFIFSize,
                       long* pStatus, unsigned long ulSrcJFIFSize, long* plDesStripHeight);
    long Imvr_JpegCropCont(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulDesJFIFSize,
                           long* pStatus, unsigned long ulSrcJFIFSize, const uint8_t* pSrcRequest,
                           unsigned long ulSrcRequestJFIFSize, long lSrcRequestLines, long* plDesStripHeight);
    long Imvr_JFreeMemory(void* block);
};

/* The bytes one row of a JPEG stream decodes to, read from the stream's
 * header; 0 when there is none to read. The codec writes rows of that
 * length: a stream whose rows are longer than the caller's lines (pages a
 * scanner sends for another window) would run past the caller's buffer. */
uint32_t JpegRowBytes(CImvara& imvara, const uint8_t* jfif, unsigned long size);

}  // namespace ovrshared

#endif
