#include "JPGStripDecoder.h"

#include <algorithm>

#include "core/ImvaDebug.h"
#include "JPG.h"
#include "JPGDecoder.h"
#include "JPGImageIds.h"
#include "JPGStripInternal.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGJpegLib";
/* Bytes an encoder may leave after the last MCU without lines in them. */
constexpr uint64_t kEntropySlack = 8;

}  // namespace

int ImvaJPGJpegDecoderStrip(int* pnJPGImageId, uint8_t* pBuffer, int64_t lImgBitsPerPixel, int64_t lImgChannelSeq,
                            int64_t lPosY, int64_t lLinesNum, int64_t lBytesPerLine) {
    IMVA_LOG(kJpgStripTrace, kSrc, "In\n");
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pnJPGImageId=%p\n", static_cast<void*>(pnJPGImageId));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pBuffer=%p\n", static_cast<void*>(pBuffer));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: lImgBitsPerPixel=%d\n", static_cast<int>(lImgBitsPerPixel));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: lImgChannelSeq=%d\n", static_cast<int>(lImgChannelSeq));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: lPosY=%d\n", static_cast<int>(lPosY));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: lLinesNum=%d\n", static_cast<int>(lLinesNum));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: lBytesPerLine=%d\n", static_cast<int>(lBytesPerLine));
    JFIFINFO* info = nullptr;
    int rc = JPGMsg_Ok;
    if (!pnJPGImageId || (lImgBitsPerPixel != 8 && lImgBitsPerPixel != 24 && lImgBitsPerPixel != 32) ||
        static_cast<uint64_t>(lImgChannelSeq) > 5)
        rc = JPGMsg_WrongArg;
    else if (!(info = jpgStripRecord(*pnJPGImageId)) || !info->pECSFirst || info->nECSCount < 1)
        rc = JPGMsg_WrongSequence;
    int64_t end = 0;
    if (rc == JPGMsg_Ok) {
        const int bytesPerPixel = static_cast<int>(lImgBitsPerPixel / 8);
        info->nBufBytesPerPixel = bytesPerPixel;
        info->nBufChannelSeq = bytesPerPixel > 1 && lImgChannelSeq == 0 ? 1 : static_cast<int>(lImgChannelSeq);
        const int64_t height = info->nHeight;
        const int64_t mcusPerRow =
            info->nMCUWidth > 0 ? (int64_t{info->nWidth} + info->nMCUWidth - 1) / info->nMCUWidth : 0;
        end = std::min(height, lPosY + lLinesNum);
        /* A strip must begin on an MCU row: rows are decoded whole into the
         * strip, so a row begun inside it would run past its last line. */
        if (!pBuffer || lBytesPerLine < int64_t{info->nWidth} * std::max(bytesPerPixel, info->nComponents) ||
            lPosY < 0 || lPosY >= height || info->nMCUHeight < 1 || lPosY % info->nMCUHeight != 0 || lLinesNum < 0 ||
            lLinesNum > height || (end < height && lLinesNum % 16 != 0) || (info->nDRI > 0 && mcusPerRow < 1))
            rc = JPGMsg_WrongArg;
    }
    if (rc == JPGMsg_Ok)
        rc = jpgDecodeRows(info, pBuffer, static_cast<long>(lBytesPerLine), static_cast<long>(lPosY),
                           static_cast<long>(end - lPosY));
    /* The image is done: data that go on hold lines its header does not
     * count (a page cut short by the size it was given). */
    if (rc == JPGMsg_Ok && end == info->nHeight) {
        const uint64_t left = jpgEntropyBytesLeft(info);
        if (left > kEntropySlack) {
            IMVA_LOG(kJpgStripError, kSrc, "Error!!%llu bytes of data past the image's last line\n",
                     static_cast<unsigned long long>(left));
            rc = JPGMsg_DamagedData;
        }
    }
    if (rc != JPGMsg_Ok)
        IMVA_LOG(kJpgStripError, kSrc, "Error!!ID=%d, MSGOut: %d\n", pnJPGImageId ? *pnJPGImageId : 0, rc);
    if (pnJPGImageId && (rc != JPGMsg_Ok || (info && end == info->nHeight))) ImvaJPGResetJpeg(pnJPGImageId);
    if (pnJPGImageId) IMVA_LOG(kJpgStripTrace, kSrc, "Out: pnJPGImageId[0]=%d\n", *pnJPGImageId);
    IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", rc);
    return rc;
}

int ImvaJPGJpegDecoder(int* pnJPGImageId, uint8_t* pBuffer, int64_t lImgBitsPerPixel, int64_t lImgChannelSeq,
                       int64_t lBytesPerLine) {
    IMVA_LOG(kJpgStripTrace, kSrc, "In\n");
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pnJPGImageId=%p\n", static_cast<void*>(pnJPGImageId));
    const JFIFINFO* info = pnJPGImageId ? jpgStripRecord(*pnJPGImageId) : nullptr;
    if (!info) {
        const int rc = pnJPGImageId ? JPGMsg_WrongSequence : JPGMsg_WrongArg;
        IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d\n", rc);
        return rc;
    }
    const int rc = ImvaJPGJpegDecoderStrip(pnJPGImageId, pBuffer, lImgBitsPerPixel, lImgChannelSeq, 0,
                                           info->nHeight, lBytesPerLine);
    IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", rc);
    return rc;
}

}  // namespace imva
