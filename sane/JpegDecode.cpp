/* Decoding a JPEG page in its transfer buffer. */
#include <cstring>

#include "OvraImageProc/ImvaCalls.h"
#include "ScanThreads.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

int DoRawJpegDecode(ScanTransferBuffer* buf, const JPEGRAWINFO& info, uint32_t jpegSize, long* detail) {
    if ((size_t)(buf->pData - buf->pBuffer) < jpegSize) return 0;
    buf->pData -= jpegSize;
    unsigned long size = jpegSize;
    uint8_t* raw = nullptr;
    long r = Imva_JpegDecoder(buf->pData, &size, &raw, info, detail);
    if (r != 0) {
        Imva_FreeMemory(raw);
        return 0;
    }
    size_t rawSize = (size_t)info.nWidth * info.nHeight * (info.nBPP == 24 ? 3 : 1);
    if (rawSize == 0) {
        DBG(1, "%sERROR: nRawSize == 0\n", ThreadPrefix());
        Imva_FreeMemory(raw);
        return 0;
    }
    if (!raw) {
        DBG(1, "%sERROR: !pRawData\n", ThreadPrefix());
        return 0;
    }
    size_t room = buf->dwBufferSize - (size_t)(buf->pData - buf->pBuffer);
    if (rawSize > room) {
        Imva_FreeMemory(raw);
        *detail = 10;
        return 0;
    }
    memcpy(buf->pData, raw, rawSize);
    buf->pData += rawSize;
    Imva_FreeMemory(raw);
    return 1;
}

}  // namespace ovrsane
