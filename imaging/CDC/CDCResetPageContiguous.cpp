/* Ends the selected set's current page without cropping, from a source in
 * one buffer: the line array over it, then the line-array form. */
#include "CDCCommon.h"
#include "CDCCropDeskewContLib.h"

namespace imva {
namespace {

// Lays a table of row pointers over a single source buffer and hands it to cdcResetCDCPage_2D,
// which does the remaining checks, the copying and the dropping of the records. The pixels
// themselves are not duplicated.
constexpr const char* kSrc = "CDCCommon.c";

}  // namespace

int cdcResetCDCPage(const uint8_t* src, uint8_t* dst, long bitsPerSample, long channels, long srcSequence,
                    long dstSequence, long width, long height, long srcBytesPerLine, long dstBytesPerLine,
                    const uint8_t* irSrc, uint8_t* irDst, long irSrcBytesPerLine, long irDstBytesPerLine) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    // The source is required here, while the line-array form accepts a null one; a refusal returns
    // before any record is dropped.
    if (height < 1 || !src || srcBytesPerLine < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    const uint64_t size = uint64_t(height) * sizeof(uint8_t*);
    auto** lines = static_cast<uint8_t**>(cdcAllocateMemoryInternal(nullptr, size));
    if (!lines) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%llu\n", (unsigned long long)size);
        return kCdcNoMemory;
    }
    // With a stride of 2560, row 3 starts at byte 7680. The cast just fits the table's type: the
    // callee reads through these pointers.
    for (long i = 0; i < height; ++i) lines[i] = const_cast<uint8_t*>(src) + i * srcBytesPerLine;
    const int result = cdcResetCDCPage_2D(lines, dst, bitsPerSample, channels, srcSequence, dstSequence, width,
                                          height, srcBytesPerLine, dstBytesPerLine, irSrc, irDst,
                                          irSrcBytesPerLine, irDstBytesPerLine);
    // The table is needed no longer than the call, so it is freed whatever the result.
    cdcFree(lines);
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", result);
    return result;
}

}  // namespace imva
