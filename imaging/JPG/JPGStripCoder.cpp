#include "JPGStripCoder.h"

#include <algorithm>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG.h"
#include "JPGCommon.h"
#include "JPGEncoder.h"
#include "JPGImageIds.h"
#include "JPGJfif.h"
#include "JPGStripInternal.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGJpegLib";

/* A failed encoding keeps nothing: the id is released, the size is 0. */
int Release(int* pnJPGImageId, uint64_t* pulJFIFSize, int rc) {
    ImvaJPGResetJpeg(pnJPGImageId);
    if (pulJFIFSize) *pulJFIFSize = 0;
    return rc;
}

}  // namespace

#define FAIL_ENCODING(size, rc)                                                                              \
    (IMVA_LOG(kJpgStripError, kSrc, "Error!!ID=%d, MSGOut: %d\n", pnJPGImageId ? *pnJPGImageId : 0, (rc)), \
     Release(pnJPGImageId, (size), (rc)))

JFIFINFO* jpgStripRecord(int id) { return id >= 1 && id < kJpgImageIds ? jpegId[id] : nullptr; }

int ImvaJPGJpegEncoder(int* pnJPGImageId, int64_t lCompactMode, int64_t lJpgSampling, int64_t lQuality,
                       int64_t bitsPerPixel, int64_t channelSeq, int64_t width, int64_t height,
                       int64_t xResolution, int64_t yResolution) {
    IMVA_LOG(kJpgStripTrace, kSrc, "In\n");
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pnJPGImageId=%p\n", static_cast<void*>(pnJPGImageId));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: lCompactMode=%d\n", static_cast<int>(lCompactMode));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: lJpgSampling=%d\n", static_cast<int>(lJpgSampling));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: lQuality=%d\n", static_cast<int>(lQuality));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: bitsPerPixel=%d\n", static_cast<int>(bitsPerPixel));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: channelSeq=%d\n", static_cast<int>(channelSeq));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: width=%d\n", static_cast<int>(width));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: height=%d\n", static_cast<int>(height));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: xResolution=%d\n", static_cast<int>(xResolution));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: yResolution=%d\n", static_cast<int>(yResolution));
    int rc = JPGMsg_Ok;
    if (!pnJPGImageId || (lJpgSampling != 0 && lJpgSampling != 16 && lJpgSampling != 32 && lJpgSampling != 48) ||
        static_cast<uint64_t>(lQuality) > 100)
        rc = JPGMsg_WrongArg;
    else if ((bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) ||
             static_cast<uint64_t>(channelSeq) > 5 || width > 65535 || height > 65535)
        rc = JPGMsg_NotSupport;
    else if (width < 1 || height < 0)
        rc = JPGMsg_WrongArg;
    if (rc != JPGMsg_Ok) {
        IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d\n", rc);
        ImvaJPGResetJpeg(pnJPGImageId);
        return rc;
    }
    if (height == 0) height = 65535;

    rc = jpgAssignImageId(pnJPGImageId);
    if (rc != JPGMsg_Ok) {
        IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d\n", rc);
        return rc;
    }
    const int id = *pnJPGImageId;
    auto* info = static_cast<JFIFINFO*>(jpgAllocateRetry(nullptr, sizeof(JFIFINFO)));
    if (!info) {
        IMVA_LOG(kJpgStripError, kSrc, "Error!!ID=%d, MSGOut: %d, Allocate size: %d\n", id, JPGMsg_NoMemory,
                 static_cast<int>(sizeof(JFIFINFO)));
        return Release(pnJPGImageId, nullptr, JPGMsg_NoMemory);
    }
    memset(info, 0, sizeof *info);
    jpgResetJpeg(info);
    jpegId[id] = info;
    rc = jpgEncoderSetUp(info, static_cast<long>(lCompactMode), static_cast<long>(lJpgSampling),
                         static_cast<long>(lQuality), static_cast<long>(bitsPerPixel), static_cast<long>(channelSeq),
                         static_cast<long>(width), static_cast<long>(height), static_cast<long>(xResolution),
                         static_cast<long>(yResolution));
    if (rc != JPGMsg_Ok) return FAIL_ENCODING(nullptr, rc);
    IMVA_LOG(kJpgStripTrace, kSrc, "Out: pnJPGImageId[0]=%d\n", *pnJPGImageId);
    IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", rc);
    return rc;
}

int ImvaJPGWriteStrip(int* pnJPGImageId, const uint8_t* pBuffer, int64_t lPosY, int64_t lLinesNum,
                      int64_t lBytesPerLine, uint64_t* pulJFIFSize) {
    IMVA_LOG(kJpgStripTrace, kSrc, "In\n");
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pnJPGImageId=%p\n", static_cast<void*>(pnJPGImageId));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pBuffer=%p\n", static_cast<const void*>(pBuffer));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: lPosY=%d\n", static_cast<int>(lPosY));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: lLinesNum=%d\n", static_cast<int>(lLinesNum));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: lBytesPerLine=%d\n", static_cast<int>(lBytesPerLine));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pulJFIFSize=%p\n", static_cast<void*>(pulJFIFSize));
    if (!pnJPGImageId) {
        IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        return Release(pnJPGImageId, pulJFIFSize, JPGMsg_WrongArg);
    }
    JFIFINFO* info = jpgStripRecord(*pnJPGImageId);
    if (!info) return FAIL_ENCODING(pulJFIFSize, JPGMsg_WrongSequence);
    if (pulJFIFSize && lPosY <= 0) *pulJFIFSize = 0;
    const int64_t height = info->nHeight;
    const int64_t end = std::min<int64_t>(height, lPosY + lLinesNum);
    uint32_t channelPos[4];
    int rc = JPGMsg_Ok;
    if (info->nWidth < 1 || info->nWidth > 65535 || height < 1 || height > 65535)
        rc = JPGMsg_NotSupport;
    else if (!pBuffer || lPosY < 0 || lPosY >= height || lLinesNum < 0 || lLinesNum > height ||
             (end < height && lLinesNum % 16 != 0) || !pulJFIFSize)
        rc = JPGMsg_WrongArg;
    else
        rc = jpgGetRGBChannelSequence(info->nBufBytesPerPixel, info->nBufChannelSeq, channelPos);
    if (rc == JPGMsg_Ok && (!info->pECSFirst || info->nECSCount < 1))
        rc = JPGMsg_WrongSequence;
    else if (rc == JPGMsg_Ok && lBytesPerLine < int64_t{info->nWidth} * info->nBufBytesPerPixel)
        rc = JPGMsg_WrongArg;
    if (rc == JPGMsg_Ok) rc = jpgEncoderWriteLines(info, pBuffer, static_cast<long>(lPosY),
                                                    static_cast<long>(lLinesNum), static_cast<long>(lBytesPerLine));
    if (rc == JPGMsg_Ok && end == height) {
        rc = jpgWriteJFIFInfo(info);
        if (rc == JPGMsg_Ok) {
            *pulJFIFSize = info->nJFIFSize;
            jpgFreeECS(info->pECSFirst);
            info->pECSFirst = info->pECSCurrent = nullptr;
            info->nECSCount = 0;
            info->nECSSkip = 0;
            IMVA_LOG(kJpgStripTrace, kSrc, "Out: *pulJFIFSize=%ld\n", static_cast<long>(*pulJFIFSize));
        }
    }
    if (rc != JPGMsg_Ok) return FAIL_ENCODING(pulJFIFSize, rc);
    IMVA_LOG(kJpgStripTrace, kSrc, "Out: pnJPGImageId[0]=%d\n", *pnJPGImageId);
    IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", rc);
    return rc;
}

int ImvaJPGWriteImage(int* pnJPGImageId, const uint8_t* pBuffer, int64_t lBytesPerLine, uint64_t* pulJFIFSize) {
    IMVA_LOG(kJpgStripTrace, kSrc, "In\n");
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pnJPGImageId=%p\n", static_cast<void*>(pnJPGImageId));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pBuffer=%p\n", static_cast<const void*>(pBuffer));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: lBytesPerLine=%d\n", static_cast<int>(lBytesPerLine));
    if (!pnJPGImageId) {
        IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_WrongArg;
    }
    const JFIFINFO* info = jpgStripRecord(*pnJPGImageId);
    if (!info) return FAIL_ENCODING(pulJFIFSize, JPGMsg_WrongSequence);
    const int rc = ImvaJPGWriteStrip(pnJPGImageId, pBuffer, 0, info->nHeight, lBytesPerLine, pulJFIFSize);
    IMVA_LOG(kJpgStripTrace, kSrc, "Out: pnJPGImageId[0]=%d\n", *pnJPGImageId);
    IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", rc);
    return rc;
}

int ImvaJPGJpegEncoderImage(int* pnJPGImageId, const uint8_t* pBuffer, int64_t lCompactMode,
                            int64_t lJpgSampling, int64_t lQuality, int64_t bitsPerPixel, int64_t channelSeq,
                            int64_t width, int64_t height, int64_t lBytesPerLine, int64_t xResolution,
                            int64_t yResolution, uint64_t* pulJFIFSize) {
    IMVA_LOG(kJpgStripTrace, kSrc, "In\n");
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pnJPGImageId=%p\n", static_cast<void*>(pnJPGImageId));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pBuffer=%p\n", static_cast<const void*>(pBuffer));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: width=%d\n", static_cast<int>(width));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: height=%d\n", static_cast<int>(height));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: lBytesPerLine=%d\n", static_cast<int>(lBytesPerLine));
    if (pulJFIFSize) *pulJFIFSize = 0;
    int rc = JPGMsg_Ok;
    if (!pnJPGImageId || !pBuffer ||
        (lJpgSampling != 0 && lJpgSampling != 16 && lJpgSampling != 32 && lJpgSampling != 48) ||
        static_cast<uint64_t>(lQuality) > 100)
        rc = JPGMsg_WrongArg;
    else if ((bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) ||
             static_cast<uint64_t>(channelSeq) > 5 || width > 65535 || height > 65535)
        rc = JPGMsg_NotSupport;
    else if (width < 1 || height < 1 || !pulJFIFSize)
        rc = JPGMsg_WrongArg;
    if (rc != JPGMsg_Ok) {
        IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d\n", rc);
        ImvaJPGResetJpeg(pnJPGImageId);
        return rc;
    }
    rc = ImvaJPGJpegEncoder(pnJPGImageId, lCompactMode, lJpgSampling, lQuality, bitsPerPixel, channelSeq, width,
                            height, xResolution, yResolution);
    if (rc == JPGMsg_Ok) rc = ImvaJPGWriteImage(pnJPGImageId, pBuffer, lBytesPerLine, pulJFIFSize);
    IMVA_LOG(kJpgStripTrace, kSrc, "Out: pnJPGImageId[0]=%d\n", *pnJPGImageId);
    IMVA_LOG(kJpgStripTrace, kSrc, "Out: *pulJFIFSize=%ld\n", static_cast<long>(*pulJFIFSize));
    IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", rc);
    return rc;
}

}  // namespace imva
