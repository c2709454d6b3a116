/* Bad-column filling: columns the bad-pixel detector flags take, line by
 * line, the pixel of the good column it names. */
#include <algorithm>
#include <cstring>
#include <vector>

#include "CDCCommon.h"
#include "CDCPageEntry.h"
#include "CDCPageFix.h"
#include "CDCResizeImage.h"

namespace imva {
namespace {

// Finds bad columns in a page image and overwrites their pixels, line by line, from the column the
// detector's map names. The two Imva functions do the work on 8-bit pixels and return one code.
// The two cdc functions wrap them: they check the arguments, bring the image into the
// destination's format, run the core there and turn its code into a result and a status. In both
// pairs the variant taking one contiguous image only builds a table of line pointers and calls its
// _2D counterpart.
constexpr const char* kCore = "CDCCropDeskewContLib.c";
constexpr const char* kEntry = "CDCCropDeskewCont.c";

}  // namespace

int ImvaFillBadPixel_2D(int adaptive, uint8_t regionThreshold, const uint8_t* const* lines, uint8_t* dst,
                        int bitsPerChannel, int bytesPerPixel, int sequence, int width, int height, long srcStride,
                        long dstStride, int resX, int resY, long* count) {
    IMVA_LOG(kCdcL3, kCore, "In\n");
    int result = kCdcOk, found = 0;
    uint8_t* block = nullptr;
    if (!lines || !dst || width < 1 || height < 1 || srcStride < 1 || dstStride < 1) {
        IMVA_LOG(kCdcL1, kCore, "Error!! Wrong parameters.\n");
        result = kCdcWrongParams;
    } else if (bitsPerChannel != 8 || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) ||
               !cdcSequenceFits(bytesPerPixel, sequence) || resX < 50 || resY < 50) {
        IMVA_LOG(kCdcL1, kCore, "Error!! Wrong parameters.\n");
        result = kCdcUnsupported;
    } else {
        // The margin of m entries on both sides gives the detector room to look past the first and
        // last column.
        const int m = std::max(resX, 8), span = width + 2 * m;
        block = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, uint64_t(span) * 3));
        if (!block) {
            IMVA_LOG(kCdcL1, kCore, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(span * 3));
            result = kCdcNoMemory;
        }
        if (block) {
            /* The map first, so that its entries are aligned, then the mask. */
            uint16_t* map = reinterpret_cast<uint16_t*>(block) + m;
            // With width 2000 and resX 200 the span is 2400: the map fills bytes 0 to 4799 with
            // map[0] at 400, and the mask follows with mask[0] at 5000.
            uint8_t* mask = block + 2 * size_t(span) + m;
            memset(mask - m, 0, size_t(span));
            memset(mask, 255, size_t(width));
            // Every column starts out mapped to itself and the margins to the nearest edge column.
            // The mask starts at 255 inside the image and 0 in the margins; a column whose mask is
            // 0 after the detector ran is filled.
            for (int x = -m; x < width + m; ++x) map[x] = uint16_t(std::min(std::max(x, 0), width - 1));
            IMVA_LOG(kCdcL4, kCore, "cdcGetBadPixels_8u\n");
            cdcGetBadPixels_8u(adaptive != 0, regionThreshold, &found, 1, 1, 0, lines, mask, map, 8, bytesPerPixel,
                               sequence, width, 0, 0, height, int(srcStride), resX, resY, 12, m);
            // Only the first line is compared, so a caller working in place must have all its
            // lines at dst + y * dstStride. The copy takes the shortest of both strides and the
            // pixel bytes, so it stays within the rows.
            if (dst != lines[0]) {
                const size_t n = size_t(std::min({srcStride, dstStride, long(bytesPerPixel) * width}));
                for (int y = 0; y < height; ++y) memcpy(dst + y * dstStride, lines[y], n);
            }
            IMVA_LOG(kCdcL4, kCore, "Fill bad pixels\n");
#pragma omp parallel for schedule(static)
            for (int y = 0; y < height; ++y) {
                const uint8_t* s = lines[y];
                uint8_t* o = dst + y * dstStride;
                // Pixels come from the source line, which in place is the same row as the output.
                // memmove is needed because a column mapped to itself would copy a pixel onto
                // itself, which memcpy does not allow.
                for (int x = 0; x < width; ++x)
                    if (!mask[x]) memmove(o + x * bytesPerPixel, s + map[x] * bytesPerPixel, size_t(bytesPerPixel));
            }
        }
    }
    cdcFree(block);
    // Written on failure too, as 0 when the detector was not reached.
    if (count) {
        *count = found;
        IMVA_LOG(kCdcL4, kCore, "Out: plBadPixelsCount[0]=%d\n", found);
    }
    IMVA_LOG(kCdcL3, kCore, "MSGOut: %d\n", result);
    return result;
}

int ImvaFillBadPixel(int adaptive, uint8_t regionThreshold, const uint8_t* src, uint8_t* dst, int bitsPerChannel,
                     int bytesPerPixel, int sequence, int width, int height, long srcStride, long dstStride, int resX,
                     int resY, long* count) {
    // Checks only what the line table needs; the _2D call checks the rest. A failure here or in
    // the allocation leaves count untouched.
    if (height < 1 || srcStride < 1 || !src) {
        IMVA_LOG(kCdcL1, kCore, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    const uint8_t** lines =
        static_cast<const uint8_t**>(cdcAllocateMemoryInternal(nullptr, uint64_t(height) * sizeof(uint8_t*)));
    if (!lines) {
        IMVA_LOG(kCdcL1, kCore, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(height * sizeof(void*)));
        return kCdcNoMemory;
    }
    // The table only points into the caller's image, so freeing it later leaves the pixels alone.
    for (int y = 0; y < height; ++y) lines[y] = src + y * srcStride;
    const int r = ImvaFillBadPixel_2D(adaptive, regionThreshold, lines, dst, bitsPerChannel, bytesPerPixel, sequence,
                                      width, height, srcStride, dstStride, resX, resY, count);
    cdcFree(lines);
    return r;
}

long cdcFillBadPixel_2D(long adaptive, uint8_t regionThreshold, const uint8_t* const* src, uint8_t** dst,
                        long srcBitsPerPixel, long srcSeq, long dstSeq, long width, long height, long srcBytesPerLine,
                        long doSetDstBytesPerLine, long setDstBytesPerLine, long resX, long resY, long* count,
                        long* status) {
    IMVA_LOG(kCdcL2, kEntry, "In: lAdaptiveMode=%d\n", int(adaptive));
    IMVA_LOG(kCdcL2, kEntry, "In: pSrc2D=%p\n", static_cast<const void*>(src));
    CDC_LOG_PAGE_ARGUMENTS(dst, srcBitsPerPixel, srcSeq, dstSeq, width, height, srcBytesPerLine, doSetDstBytesPerLine,
                           setDstBytesPerLine, resX, resY);
    IMVA_LOG(kCdcL2, kEntry, "In: plBadPixelsCount=%p\n", static_cast<void*>(count));
    IMVA_LOG(kCdcL2, kEntry, "In: plStatus=%p\n", static_cast<void*>(status));
    // The status pointer is mandatory here, and without it not even count is written.
    if (!status) return -4003;
    long found = 0;
    CdcPageIn in{nullptr, src, dst, srcBitsPerPixel, srcSeq, dstSeq, width, height, srcBytesPerLine,
                 doSetDstBytesPerLine, setDstBytesPerLine};
    CdcStatusPair pair = src ? cdcCheckPageImage(in) : CdcStatusPair{-1013, -4003};
    if (!src) IMVA_LOG(kCdcL1, kEntry, "Error!! Wrong parameters.\n");
    CdcPageDst d;
    // Runs only after the arguments passed the check, and the core runs only if this succeeded;
    // the first failure is what gets reported.
    if (pair.result == 0) pair = cdcBringPageImage(in, &d);
    if (pair.result == 0) {
        /* Copied or converted: the destination's own rows are the source. */
        std::vector<const uint8_t*> rows;
        const uint8_t* const* lines = src;
        if (!d.inPlace) {
            rows.resize(size_t(height));
            for (long y = 0; y < height; ++y) rows[size_t(y)] = d.image + y * d.stride;
            lines = rows.data();
        }
        // When the rows are the destination's own, lines[0] equals d.image, so the core skips its
        // copy and fills in place. That is also why d.stride serves as both strides.
        const int core = ImvaFillBadPixel_2D(int(adaptive), regionThreshold, lines, d.image, 8, d.bytesPerPixel,
                                             int(dstSeq), int(width), int(height), d.stride, d.stride, int(resX),
                                             int(resY), &found);
        pair = cdcPageStatus(core);
        // A failed core gives up the destination image that was brought in, so the caller gets no
        // half-finished page.
        if (pair.result != 0) cdcDropPageImage(in, &d);
    }
    if (count) {
        *count = found;
        IMVA_LOG(kCdcL2, kEntry, "Out: plBadPixelsCount[0]=%d\n", int(found));
    }
    *status = pair.status;
    IMVA_LOG(kCdcL2, kEntry, "Out: *plStatus=%d\n", int(pair.status));
    IMVA_LOG(kCdcL2, kEntry, "MSGOut: %d\n", int(pair.result));
    return pair.result;
}

long cdcFillBadPixel(long adaptive, uint8_t regionThreshold, const uint8_t* src, uint8_t** dst, long srcBitsPerPixel,
                     long srcSeq, long dstSeq, long width, long height, long srcBytesPerLine,
                     long doSetDstBytesPerLine, long setDstBytesPerLine, long resX, long resY, long* count,
                     long* status) {
    IMVA_LOG(kCdcL2, kEntry, "In\n");
    // Collects the status locally, so that status may be null here although the _2D function
    // insists on it.
    long own = 0, result;
    if (height < 1 || srcBytesPerLine < 1 || !src) {
        IMVA_LOG(kCdcL1, kEntry, "Error!! Wrong parameters.\n");
        // Parameter errors give -4003 with status -1013, a failed allocation -4001 with -1012.
        // Neither path writes count.
        result = -4003, own = -1013;
    } else {
        const uint8_t** lines =
            static_cast<const uint8_t**>(cdcAllocateMemoryInternal(nullptr, uint64_t(height) * sizeof(uint8_t*)));
        if (!lines) {
            IMVA_LOG(kCdcL1, kEntry, "Error!! - Memory allocated. AllocatedSize=%u\n",
                     unsigned(height * sizeof(void*)));
            result = -4001, own = -1012;
        } else {
            for (long y = 0; y < height; ++y) lines[y] = src + y * srcBytesPerLine;
            result = cdcFillBadPixel_2D(adaptive, regionThreshold, lines, dst, srcBitsPerPixel, srcSeq, dstSeq, width,
                                        height, srcBytesPerLine, doSetDstBytesPerLine, setDstBytesPerLine, resX, resY,
                                        count, &own);
            // The _2D call has finished with the line pointers by now, whatever its result, so the
            // table is freed on success and failure alike.
            cdcFree(lines);
        }
    }
    if (status) {
        *status = own;
        IMVA_LOG(kCdcL2, kEntry, "Out: *plStatus=%d\n", int(own));
    }
    IMVA_LOG(kCdcL2, kEntry, "MSGOut: %d\n", int(result));
    return result;
}

}  // namespace imva
