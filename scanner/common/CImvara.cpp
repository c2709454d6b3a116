/*
 * Forwards JPEG decoding, encoding and cropping to a static image library and traces entry and
 * exit. The codec calls and the release of memory all take codecMutex, so threads using different
 * CImvara objects still go through one at a time. Initialize prepares the library, and Terminate,
 * also run by the destructor, shuts it down; neither takes the mutex. Results and status values
 * come back to the caller unchanged.
 */
#include "CImvara.h"

#include <mutex>

#include "ImvaraJpegOnly.h"
#include "dbg.h"

namespace ovrshared {

namespace {

/* The image library keeps its JPEG images in one process-wide id table
 * without a lock of its own, while a job's decode and encode threads code
 * at the same time: one codec call at a time. */
std::mutex codecMutex;

}  // namespace

// Runs whether or not Initialize was called or succeeded.
CImvara::~CImvara() { Terminate(); }

bool CImvara::Initialize() {
    DbgPrintf(1, "*** Use Imvara static library.");
    long lRet = InitializeLib("OvrLLD");
    // Reached only if the library started. Debug levels below 5 are passed as 0, so 4 turns into 0
    // while 5 stays 5.
    if (lRet == 0) lRet = SetDebugMode(gdwDebugLevel < 5 ? 0 : gdwDebugLevel, szSavePath);
    if (lRet == 0) return true;
    DbgPrintf(1, "*** Imvara initialize fail lRet = %d", int(lRet));
    return false;
}

long CImvara::Terminate() { return TerminateLib(); }

long CImvara::Imvr_JpegDecoder(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulJpegSize,
                               long* pStatus) {
    DbgPrintf(1, "=> Imva image - JpegDecoder");
    // Held until the function returns, so the closing trace line is also written under it.
    std::lock_guard<std::mutex> lock(codecMutex);
    const long ret = JpegDecoder(pSrc, pDes, pNi, pulJpegSize, pStatus);
    DbgPrintf(1, "<= Imva image - JpegDecoder");
    return ret;
}

// Gives the row length the decoder reports in ni, passing no output pointer. A null or empty image
// and a negative decoder result all give 0. It locks codecMutex through Imvr_JpegDecoder, so it
// must not be called with that mutex held. The decoder gets the address of the local size, so the
// caller's own value stays as it was.
uint32_t JpegRowBytes(CImvara& imvara, const uint8_t* jfif, unsigned long size) {
    if (!jfif || !size) return 0;
    NIDATA ni = {};
    long status = 0;
    return imvara.Imvr_JpegDecoder(jfif, nullptr, &ni, &size, &status) < 0 ? 0 : ni.InImage.BytesPerLine;
}

long CImvara::Imvr_JpegEncoder(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulJFIFSize,
                               long* pStatus) {
    DbgPrintf(1, "=> Imva image - JpegEncoder");
    std::lock_guard<std::mutex> lock(codecMutex);
    const long ret = JpegEncoder(pSrc, pDes, pNi, pulJFIFSize, pStatus);
    DbgPrintf(1, "<= Imva image - JpegEncoder");
    return ret;
}

long CImvara::Imvr_JpegCrop(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulDesJFIFSize,
                            long* pStatus, unsigned long ulSrcJFIFSize, long* plDesStripHeight) {
    DbgPrintf(1, "=> Imva image - JpegCrop");
    std::lock_guard<std::mutex> lock(codecMutex);
    const long ret = JpegCrop(pSrc, pDes, pNi, pulDesJFIFSize, pStatus, ulSrcJFIFSize, plDesStripHeight);
    DbgPrintf(1, "<= Imva image - JpegCrop");
    return ret;
}

long CImvara::Imvr_JpegCropCont(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulDesJFIFSize,
                                long* pStatus, unsigned long ulSrcJFIFSize, const uint8_t* pSrcRequest,
                                unsigned long ulSrcRequestJFIFSize, long lSrcRequestLines, long* plDesStripHeight) {
    DbgPrintf(1, "=> Imva image - JpegCropCont");
    std::lock_guard<std::mutex> lock(codecMutex);
    const long ret = JpegCropCont(pSrc, pDes, pNi, pulDesJFIFSize, pStatus, ulSrcJFIFSize, pSrcRequest,
                                  ulSrcRequestJFIFSize, lSrcRequestLines, plDesStripHeight);
    DbgPrintf(1, "<= Imva image - JpegCropCont");
    return ret;
}

long CImvara::Imvr_JFreeMemory(void* block) {
    DbgPrintf(1, "=> Imva image - FreeMemory");
    // Freeing takes the same mutex, so it cannot overlap a codec call on another thread.
    std::lock_guard<std::mutex> lock(codecMutex);
    const long ret = FreeMemory(block);
    DbgPrintf(1, "<= Imva image - FreeMemory");
    return ret;
}

}  // namespace ovrshared
