/* The contiguous forms of the engine's cores: line arrays over the caller's
 * buffers for the line-array cores. */
#include "CDCCommon.h"
#include "CDCCropDeskewContLib.h"

namespace imva {

// Lets a core that takes arrays of line pointers work on contiguous buffers:
// cdcReadContiguousImage builds one array for the image and, if there is one, another for the
// bottom image, passes them to the core in a copy of the arguments and frees both afterwards. The
// entries point into the caller's pixels, which are neither copied nor freed here.
uint8_t** cdcLineArray(const uint8_t* first, long count, long step, const char* file, const char* function) {
    const uint64_t size = uint64_t(count) * sizeof(uint8_t*);
    auto** lines = static_cast<uint8_t**>(cdcAllocateMemoryInternal(nullptr, size));
    if (!lines) {
        MDBG(kCdcL1, "", "", "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", file, __LINE__, function,
             unsigned(size));
        return nullptr;
    }
    for (long i = 0; i < count; ++i) lines[i] = const_cast<uint8_t*>(first) + i * step;
    return lines;
}

int cdcReadContiguousImage(const char* file, const char* function, const uint8_t* pSrc, const uint8_t* pSrcBottom,
                           const CdcReadArgs& a, int (*core)(const CdcReadArgs&)) {
    MDBG(kCdcL3, "", "", "[%s:%d] %s In\n", file, __LINE__, function);
    // Remains the result when either pointer array cannot be allocated, because the core is then
    // not run.
    int r = kCdcNoMemory;
    uint8_t** lines = nullptr;
    uint8_t** bottom = nullptr;
    if (a.srcHeight < 1 || a.srcBytesPerLine < 1 || !pSrc) {
        MDBG(kCdcL1, "", "", "[%s:%d] %s Error!! Wrong parameters.\n", file, __LINE__, function);
        r = kCdcWrongParams;
    } else if ((lines = cdcLineArray(pSrc, a.srcHeight, a.srcBytesPerLine, file, function))) {
        CdcReadArgs own = a;
        own.src = lines;
        own.srcReq = nullptr;
        // The bottom image needs both a pointer and a positive line count; with only one of them
        // it is dropped, and the core gets height 0 and a null array.
        const bool withBottom = pSrcBottom && a.srcHeightReq > 0;
        if (!withBottom) {
            if (pSrcBottom || a.srcHeightReq > 0)
                MDBG(kCdcL1, "", "", "[%s:%d] %s Warning!! Wrong bottom image, set null image.\n", file, __LINE__,
                     function);
            own.srcHeightReq = 0;
        }
        if (!withBottom || (bottom = cdcLineArray(pSrcBottom, a.srcHeightReq, a.srcBytesPerLine, file, function))) {
            own.srcReq = bottom;
            r = core(own);
        }
    }
    cdcFree(bottom);
    cdcFree(lines);
    MDBG(kCdcL3, "", "", "[%s:%d] %s MSGOut: %d\n", file, __LINE__, function, r);
    return r;
}

}  // namespace imva
