/* What the engine's page corrections (corner filling, edge cleaning,
 * bad-pixel filling) share at their entries: the checks of the caller's
 * image, the destination (the caller's, a new block, or the source itself),
 * the copy or channel conversion into it, and the status pairs of their
 * cores' results. */
#ifndef CDC_PAGE_ENTRY_H
#define CDC_PAGE_ENTRY_H

#include <cstdint>

#include "CDCEntryStatus.h"

namespace imva {

/* The entry lines of the page arguments the corrections share, from the
 * destination pointer to the resolutions. A macro, so that each line names
 * the source and function of the entry that logs it (`kEntry` is the
 * entry's own source name). */
#define CDC_LOG_PAGE_ARGUMENTS(dst, srcBits, srcSeq, dstSeq, width, height, srcBytesPerLine,                        \
                               doSetDstBytesPerLine, setDstBytesPerLine, resX, resY)                                \
    do {                                                                                                            \
        IMVA_LOG(kCdcL2, kEntry, "In: pDst=%p\n", static_cast<void*>(dst));                                         \
        IMVA_LOG(kCdcL2, kEntry, "In: lSrcBitsPerPixel=%d\n", int(srcBits));                                        \
        IMVA_LOG(kCdcL2, kEntry, "In: lSrcChannelSeq=%d\n", int(srcSeq));                                           \
        IMVA_LOG(kCdcL2, kEntry, "In: lDstChannelSeq=%d\n", int(dstSeq));                                           \
        IMVA_LOG(kCdcL2, kEntry, "In: lWidth=%d\n", int(width));                                                    \
        IMVA_LOG(kCdcL2, kEntry, "In: lHeight=%d\n", int(height));                                                  \
        IMVA_LOG(kCdcL2, kEntry, "In: lSrcBytesPerLine=%d\n", int(srcBytesPerLine));                                \
        IMVA_LOG(kCdcL2, kEntry, "In: lDoSetDstBytesPerLine=%d\n", int(doSetDstBytesPerLine));                      \
        IMVA_LOG(kCdcL2, kEntry, "In: lSetDstBytesPerLine=%d\n", int(setDstBytesPerLine));                          \
        IMVA_LOG(kCdcL2, kEntry, "In: lResolutionX=%d\n", int(resX));                                               \
        IMVA_LOG(kCdcL2, kEntry, "In: lResolutionY=%d\n", int(resY));                                               \
    } while (0)

struct CdcPageIn {
    const uint8_t* src;          /* contiguous source (srcStride apart) ... */
    const uint8_t* const* lines; /* ... or its line pointers, when given */
    uint8_t** dst;               /* *dst null: a block of the library allocator is made */
    long srcBits, srcSeq, dstSeq, width, height, srcStride, doSetStride, setStride;
    long resX = 1, resY = 1; /* checked with the size: at least 1 each */
    const uint8_t* Line(long y) const { return lines ? lines[y] : src + y * srcStride; }
};

struct CdcPageDst {
    uint8_t* image = nullptr;
    int bytesPerPixel = 0;
    long stride = 0;
    bool allocated = false; /* made here: freed again when the call fails later */
    bool inPlace = false;   /* the destination is the source */
};

/* Whether a channel sequence describes pixels of this many bytes: the
 * sequences with a fourth byte (2, 4, 5) need four, and a gray pixel only
 * has sequence 0; reading a pixel by any other would run past it. */
inline bool cdcSequenceFits(long bytesPerPixel, long sequence) {
    if (sequence < 0 || sequence > 5) return false;
    if (bytesPerPixel == 1) return sequence == 0;
    return bytesPerPixel == 4 || (sequence != 2 && sequence != 4 && sequence != 5);
}

/* The entry checks: {0, 0} when the image, its format and the strides are
 * sound, else the pair to report. */
CdcStatusPair cdcCheckPageImage(const CdcPageIn& in);
/* Makes or takes the destination and brings the image into it; {0, 0} or
 * the pair to report (then nothing is left allocated). */
CdcStatusPair cdcBringPageImage(const CdcPageIn& in, CdcPageDst* dst);
/* Frees a destination made by cdcBringPageImage and clears the caller's pointer. */
void cdcDropPageImage(const CdcPageIn& in, CdcPageDst* dst);
/* The pair of a page-correction core's result. */
CdcStatusPair cdcPageStatus(int core);

}  // namespace imva

#endif
