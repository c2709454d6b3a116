/* The page-level filters behind DoFilter: kernel radius from the
 * resolution, filter strength from the strength byte, the output page, and
 * the filters' results as the library's message codes and statuses. */
#include <algorithm>
#include <cstring>

#include "Filter.h"
#include "FilterLog.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "FFilter.c";

// Selects the filter called by Entry and how the strength byte becomes its amount and threshold.
enum class Kind { Blur, Sharpen, Unsharp };

// The status reaches the caller through *pStatus, the message as the return value; 0 in both means
// success.
struct Outcome {
    long status, message;
};

// Entry's own checks use the same pairs, so a null pointer gives -1013 and -4003 whether it is
// caught there or reported as -10 by a filter. Negative codes without a case fall to the default.
Outcome MapFilterResult(int32_t r) {
    if (r >= 0) return {0, 0};
    switch (r) {
        case -10: return {-1013, -4003};
        case -9: return {-1012, -4001};
        case -4: return {-1006, -4002};
        case -3: return {-1015, -4004};
        case -2: return {-1007, -4003};
        default: return {-1007, -4000};
    }
}

/* Radius 3 to 7 by the mean resolution: q = (m + 199) / 200, radius q + 2. */
int32_t RadiusOf(long xRes, long yRes) {
    // Resolutions of 200 and below, zero included, give radius 3; 201 gives 4, 300 gives (300 +
    // 199) / 200 + 2 = 4, and anything from 801 up gives 7, the largest radius the filters accept.
    const long m = (xRes + yRes) >> 1;
    const long q = (m + 199) / 200;
    return q <= 0 ? 3 : int32_t(std::min<long>(q + 2, 7));
}

// Shared body of the three public filters: checks the arguments, allocates the output page if the
// caller brought none, runs the filter and translates its result. After the pStatus test every
// path leaves through the common end, which stores the status.
long Entry(const char* fn, Kind kind, const uint8_t* pSrc, uint8_t** pDst, long bpp, long seq, long w, long h,
           long bpl, long xRes, long yRes, uint8_t strength, long* pStatus) {
    F_LOG(kFilterLogEntry, "In\n");
    // Without pStatus there is nowhere to store a status, so only the message is returned.
    if (!pStatus) return -4003;
    F_LOG(kFilterLogEntry, "In: pSrc=%p\n", static_cast<const void*>(pSrc));
    F_LOG(kFilterLogEntry, "In: pDst=%p\n", static_cast<void*>(pDst));
    F_LOG(kFilterLogEntry, "In: lBitsPerPixel=%d\n", int(bpp));
    F_LOG(kFilterLogEntry, "In: lChannelSeq=%d\n", int(seq));
    F_LOG(kFilterLogEntry, "In: lWidth=%d\n", int(w));
    F_LOG(kFilterLogEntry, "In: lHeight=%d\n", int(h));
    F_LOG(kFilterLogEntry, "In: lBytesPerLine=%d\n", int(bpl));
    F_LOG(kFilterLogEntry, "In: lXResolution=%d\n", int(xRes));
    F_LOG(kFilterLogEntry, "In: lYResolution=%d\n", int(yRes));
    if (kind == Kind::Unsharp)
        F_LOG(kFilterLogEntry, "In: bySensitivity=%d\n", strength);
    else
        F_LOG(kFilterLogEntry, "In: byFilter=%d\n", strength);
    F_LOG(kFilterLogEntry, "In: pStatus=%p\n", static_cast<void*>(pStatus));
    Outcome o{0, 0};
    bool allocated = false;
    // Records the failure but does not return; the else-if chain then skips the filtering.
    auto fail = [&](long status, long message) {
        F_LOG(kFilterLogError, "Error!!\n");
        o = {status, message};
    };
    const int32_t channels = int32_t(bpp / 8);
    if (!pSrc || !pDst) {
        fail(-1013, -4003);
    } else if (bpp != 8 && bpp != 24 && bpp != 32) {
        fail(-1006, -4002);
    } else if (h <= 0 || w <= 0 || w > INT32_MAX / 32 || h > INT32_MAX || bpl > INT32_MAX ||
               bpl < (bpp * w + 7) / 8) {
        // The width cap keeps bpp * w within 32 bits even at 32 bits per pixel. A line must hold
        // all its pixels: 100 pixels of 24 bits need at least 300 bytes.
        fail(-1007, -4003);
    } else if (strength > 15) {
        fail(-1007, -4003);
    } else if (seq < 0 || seq > 5 || (channels == 3 && (seq == 2 || seq == 4 || seq == 5))) {
        /* Sequences 2, 4 and 5 name a fourth byte that a 24-bit pixel lacks. */
        fail(-1006, -4002);
    } else {
        // Multiplied in 64 bits so that an oversized page is seen before the size is narrowed for
        // the allocator; it is then reported as a memory failure.
        const uint64_t size = uint64_t(h) * uint64_t(bpl);
        if (!*pDst) {
            *pDst = size <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(size), 0)) : nullptr;
            if (!*pDst) fail(-1012, -4001);
            // Remembers who owns the page: one allocated here is freed again if the filter fails,
            // a caller's buffer never is.
            allocated = *pDst != nullptr;
        }
        if (*pDst) {
            const int32_t radius = RadiusOf(xRes, yRes);
            const int32_t W = int32_t(w), H = int32_t(h), B = int32_t(bpl);
            uint8_t* dst = *pDst;
            int32_t r = kFilterOk;
            // Strength 0 copies whole lines, padding included. Unsharp is left out because its
            // filter handles amount 0 itself.
            if (kind != Kind::Unsharp && strength == 0) {
                if (dst != pSrc) std::memcpy(dst, pSrc, size);
            } else if (kind == Kind::Blur) {
                // Strengths 1 to 15 give 16 to 100 percent, ending exactly at the blur limit in
                // Checks.
                const int32_t amount = 6 * strength + 10;
                r = channels == 1 ? ImvaFBlur_8u_C1(pSrc, dst, int32_t(seq), 8, 1, W, H, B, B, 2, radius, amount)
                                  : ImvaFBlur_8u_C3(pSrc, dst, int32_t(seq), 8, channels, W, H, B, B, 2, radius, amount);
            } else if (kind == Kind::Sharpen) {
                // Gives 25 to 375 percent, below the limit of 400.
                const int32_t amount = 25 * strength;
                r = channels == 1
                        ? ImvaFSharpen_8u_C1(pSrc, dst, int32_t(seq), 8, 1, W, H, B, B, 2, radius, amount)
                        : ImvaFSharpen_8u_C3(pSrc, dst, int32_t(seq), 8, channels, W, H, B, B, 2, radius, amount);
            } else {
                // The strength moves the threshold, not the amount: 1 gives 28 - 1 = 27 and 15
                // gives 28 - 25 = 3, so a higher value lets smaller differences be sharpened.
                const int32_t amount = strength ? 80 : 0, thr = 28 - (5 * strength) / 3;
                r = channels == 1
                        ? ImvaFUnsharpMask_8u_C1(pSrc, dst, int32_t(seq), 8, 1, W, H, B, B, 2, radius, thr, amount)
                        : ImvaFUnsharpMask_8u_C3(pSrc, dst, int32_t(seq), 8, channels, W, H, B, B, 2, radius, thr,
                                                 amount);
            }
            o = MapFilterResult(r);
            // Clearing *pDst after the free keeps the caller from holding a dangling pointer.
            if (o.message != 0 && allocated) {
                FreeMemoryBlock(*pDst);
                *pDst = nullptr;
            }
        }
    }
    if (o.message != 0 && pDst) F_LOG(kFilterLogEntry, "Out: *pDst=%p\n", static_cast<void*>(*pDst));
    F_LOG(kFilterLogEntry, "Out: *pStatus=%d\n", int(o.status));
    F_LOG(kFilterLogEntry, "MSGOut: %d\n", int(o.message));
    *pStatus = o.status;
    return o.message;
}

}  // namespace

// If *pDst is null on entry, a successful call leaves a new page there for the caller to release;
// otherwise the caller's buffer must hold lHeight * lBytesPerLine bytes.
long fBlur(const uint8_t* pSrc, uint8_t** pDst, long lBitsPerPixel, long lChannelSeq, long lWidth, long lHeight,
           long lBytesPerLine, long lXResolution, long lYResolution, uint8_t byFilter, long* pStatus) {
    return Entry("fBlur", Kind::Blur, pSrc, pDst, lBitsPerPixel, lChannelSeq, lWidth, lHeight, lBytesPerLine,
                 lXResolution, lYResolution, byFilter, pStatus);
}

long fSharpen(const uint8_t* pSrc, uint8_t** pDst, long lBitsPerPixel, long lChannelSeq, long lWidth, long lHeight,
              long lBytesPerLine, long lXResolution, long lYResolution, uint8_t byFilter, long* pStatus) {
    return Entry("fSharpen", Kind::Sharpen, pSrc, pDst, lBitsPerPixel, lChannelSeq, lWidth, lHeight, lBytesPerLine,
                 lXResolution, lYResolution, byFilter, pStatus);
}

long fUnsharpMask(const uint8_t* pSrc, uint8_t** pDst, long lBitsPerPixel, long lChannelSeq, long lWidth,
                  long lHeight, long lBytesPerLine, long lXResolution, long lYResolution, uint8_t bySensitivity,
                  long* pStatus) {
    return Entry("fUnsharpMask", Kind::Unsharp, pSrc, pDst, lBitsPerPixel, lChannelSeq, lWidth, lHeight,
                 lBytesPerLine, lXResolution, lYResolution, bySensitivity, pStatus);
}

}  // namespace imva
