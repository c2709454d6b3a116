/* Crop engine slots: the slot table, id assignment and release, and the
 * stored images' buffers. */
#include "JPG.h"

#include <omp.h>

#include <algorithm>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "JPGCommon.h"
#include "JPGImvaJpegCropInternal.h"

namespace imva {

JPGCrop jpgCrop[kJpgCropSlots];
int32_t pnImvaJpegId[kJpgCropSlots];
int64_t lContSkipLines[2][kJpgCropSlots];

namespace {

constexpr const char* kSrc = "JPGImvaJpegCrop";
constexpr uint32_t kLogError = 0x80000001u;
constexpr uint32_t kLogTrace = 0x80000003u;
constexpr uint32_t kLogBuffer = 0x80000006u;
constexpr uint32_t kLogDetail = 0x80000007u;
constexpr int kAssignPasses = 1000;
constexpr uint32_t kSpareBytes = 1024;

JpgCropServices g_services{};

// Frees everything the slot owns: each image's memory before its node, with the link read before
// the node goes, then the raw strip. Assigning an empty slot afterwards leaves no pointer to freed
// memory, so clearing twice is harmless.
void ClearSlot(int id) {
    JPGCrop& slot = jpgCrop[id];
    pnImvaJpegId[id] = 0;
    for (JpgImage* image = slot.pFirst; image;) {
        JpgImage* next = image->pNext;
        if (image->pMemory) FreeMemoryInternal(image->pMemory);
        FreeMemoryInternal(image);
        image = next;
    }
    if (slot.pRawStrip) FreeMemoryInternal(slot.pRawStrip);
    slot = JPGCrop{};
}

}  // namespace

void jpgImvaSetServices(const JpgCropServices& services) { g_services = services; }
// Returns the live table, not a copy, so a held reference sees a later jpgImvaSetServices.
const JpgCropServices& jpgImvaServices() { return g_services; }

long jpgImvaMissingService(const char* name, long* pStatus) {
    IMVA_LOG(kLogError, kSrc, "Error!!Not supported: %s is not available.\n", name);
    if (pStatus) *pStatus = -1014;
    return -4002;
}

long jpgImvaEncode(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, unsigned long* pulSize, long* pStatus) {
    *pulSize = 0;
    if (!g_services.encoder) return jpgImvaMissingService("JpegEncoder", pStatus);
    // A null *pDes asks the encoder to allocate. This has to be noted before the call, because
    // afterwards the pointer no longer tells whose block it is.
    const bool allocate = *pDes == nullptr;
    long msg = g_services.encoder(pSrc, pDes, pNi, pulSize, pStatus);
    // Success without a stream is turned into a failure, so callers may rely on a non-negative
    // result meaning a pointer and a non-zero size. A block the encoder allocated is freed here,
    // while a buffer the caller supplied is left alone.
    if (msg >= 0 && (!*pDes || *pulSize == 0)) {
        IMVA_LOG(kLogError, kSrc, "Error!!Jpeg encoder gave no stream.\n");
        if (allocate && *pDes) {
            FreeMemoryBlock(*pDes);
            *pDes = nullptr;
        }
        if (pStatus) *pStatus = -1015;
        msg = -4000;
    }
    return msg;
}

long jpgImvaDecode(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, unsigned long ulSize, long* pStatus) {
    if (!g_services.decoder) return jpgImvaMissingService("JpegDecoder", pStatus);
    // The decoder receives the address of the local copy of the size, so a change it makes there
    // does not reach the caller.
    return g_services.decoder(pSrc, pDes, pNi, &ulSize, pStatus);
}

void jpgImvaCheckBuffer(uint8_t* buffer, uint64_t size) {
    // Runs only when the low 16 bits of the debug word exceed 8. It then writes over the whole
    // buffer, so call it before any data is stored there; a size that is too large shows up here
    // rather than in the codec.
    if ((ImvaDebugWord() & 0xFFFF) <= 8) return;
    IMVA_LOG(kLogDetail, kSrc, "Check if pDes buffer was valid.\n");
    memset(buffer, 0, size_t(size));
}

long jpgImvaConvertLines(const uint8_t* src, long srcStep, long inBits, long inSeq, uint8_t* dst, long dstStep,
                         long outBits, long outSeq, long width, long lines, long* pStatus) {
    const long inBpp = inBits / 8, outBpp = outBits / 8;
    // 8-bit input and identical layouts need no channel lookup and are copied as bytes.
    const bool sameLayout = inBits == 8 || (inBits == outBits && inSeq == outSeq);
    const long packed = width * outBpp;
    uint32_t inPos[4] = {}, outPos[4] = {};
    if (!sameLayout && (jpgGetRGBChannelSequence(int(inBpp), int(inSeq), inPos) != JPGMsg_Ok ||
                        jpgGetRGBChannelSequence(int(outBpp), int(outSeq), outPos) != JPGMsg_Ok)) {
        if (pStatus) *pStatus = -1007;
        return -4003;
    }
    // Limits the copy to the pixels of a line and to both strides, so it cannot run into the next
    // line. A packed length of 300 with strides 304 and 300 copies 300 bytes.
    const long lineBytes = sameLayout ? std::min(std::min(packed, srcStep), dstStep) : 0;
    auto convertLine = [&](const uint8_t* s, uint8_t* d) {
        if (sameLayout) {
            // Lines may overlap when converting in place with different strides, which memcpy does
            // not allow.
            memmove(d, s, size_t(lineBytes));
            return;
        }
        auto pixel = [&](long x) {
            const uint8_t* sp = s + x * inBpp;
            // All three channels are read before anything is written, since in place the output
            // pixel can cover the input pixel.
            const uint8_t r = sp[inPos[0]], g = sp[inPos[1]], b = sp[inPos[2]];
            uint8_t* dp = d + x * outBpp;
            // The fourth byte is set to 0; a fourth input byte is not carried over.
            if (outBpp == 4) dp[outPos[3]] = 0;
            dp[outPos[0]] = r;
            dp[outPos[1]] = g;
            dp[outPos[2]] = b;
        };
        // Widening in place has to run from the right. From 3 to 4 bytes, pixel 1 is written to
        // bytes 4..7, which would destroy pixel 2 at bytes 6..8 if that had not been read yet.
        if (outBpp > inBpp) {
            for (long x = width - 1; x >= 0; --x) pixel(x);
        } else {
            for (long x = 0; x < width; ++x) pixel(x);
        }
    };
    // Different start addresses are taken to mean separate buffers, as the lines are then
    // converted in parallel and in no fixed order. Buffers that partly overlap must not be passed.
    if (src != dst) {
#pragma omp parallel for
        for (long y = 0; y < lines; ++y) convertLine(src + y * srcStep, dst + y * dstStep);
        return 0;
    }
    if (sameLayout && srcStep == dstStep) return 0;
    /* In place: narrowing walks forward, widening backwards; a mix of the two
     * goes through a copy of the input. */
    if (dstStep <= srcStep && outBpp <= inBpp) {
        for (long y = 0; y < lines; ++y) convertLine(src + y * srcStep, dst + y * dstStep);
    } else if (dstStep >= srcStep && outBpp >= inBpp) {
        for (long y = lines - 1; y >= 0; --y) convertLine(src + y * srcStep, dst + y * dstStep);
    } else {
        // Reached for example when 24-bit lines of stride 500 become 32-bit lines of stride 400:
        // pixels grow while lines move closer together, so neither direction is free of
        // overwriting. If the copy cannot be allocated, the image is still unchanged.
        const uint64_t bytes = uint64_t(srcStep) * uint64_t(lines);
        auto* copy = bytes <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(bytes), 0))
                                         : nullptr;
        if (!copy) {
            if (pStatus) *pStatus = -1012;
            return -4001;
        }
        memcpy(copy, src, size_t(bytes));
        for (long y = 0; y < lines; ++y) convertLine(copy + y * srcStep, dst + y * dstStep);
        FreeMemoryInternal(copy);
    }
    return 0;
}

long jpgImvaThreadCount() {
    const int count = omp_get_num_procs();
    // The result is at least 1, so it can be used as a divisor when work is split.
    return count < 1 ? 1 : count;
}

void jpgImvaReset(uint8_t* pbyJPGImageId, long bResetAll) {
    IMVA_LOG(kLogDetail, kSrc, "In: pbyJPGImageId, Address=%p, Value=%d\n", static_cast<void*>(pbyJPGImageId),
             pbyJPGImageId ? *pbyJPGImageId : -1);
    // A full reset ignores the id, which is why it may be called with a null pointer.
    if (bResetAll) {
        for (int id = 0; id < kJpgCropSlots; ++id) ClearSlot(id);
    } else if (!pbyJPGImageId || *pbyJPGImageId > kJpgCropMaxId) {
        IMVA_LOG(kLogDetail, kSrc, "Out: pbyJPGImageId, Address=%p, Value=%d\n", static_cast<void*>(pbyJPGImageId),
                 pbyJPGImageId ? *pbyJPGImageId : -1);
        // A byte above the highest id returns unchanged here, not zeroed; jpgImvaAssignedImageId
        // builds on that.
        return;
    } else {
        ClearSlot(*pbyJPGImageId);
    }
    if (pbyJPGImageId) *pbyJPGImageId = 0;
    IMVA_LOG(kLogDetail, kSrc, "Out: pbyJPGImageId, Address=%p, Value=%d\n", static_cast<void*>(pbyJPGImageId),
             pbyJPGImageId ? 0 : -1);
}

long jpgImvaAssignedImageId(uint8_t* pbyJPGImageId, long* pStatus) {
    long msg = 0, status = 0;
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    if (!pbyJPGImageId) {
        IMVA_LOG(kLogError, kSrc, "Error!!Illegal pointer=%p\n", static_cast<void*>(pbyJPGImageId));
        status = -1013;
        msg = -4007;
    } else {
        IMVA_LOG(kLogTrace, kSrc, "In: pbyJPGImageId, Address=%p, Value=%d\n", static_cast<void*>(pbyJPGImageId),
                 *pbyJPGImageId);
        // Releases the images of the id the caller still holds, so anything needed from them must
        // be fetched before asking for a new id. The freed slot takes part in the search below.
        jpgImvaReset(pbyJPGImageId, 0);
        /* After the reset only a byte above the ids is left non-zero: with
         * every id held, such a byte ends the search at once, unchanged and
         * without an error (its next use is refused as a bad id). */
        bool found = false, keep = false;
        for (int pass = 0; pass < kAssignPasses && !found && !keep; ++pass) {
            // The search starts at 1 because 0 stands for no id.
            for (uint8_t id = 1; id <= kJpgCropMaxId; ++id) {
                if (pnImvaJpegId[id]) continue;
                // jpgImvaReset zeroes the byte it is given, so it gets a copy and the loop's id
                // survives for the lines below.
                uint8_t fresh = id;
                jpgImvaReset(&fresh, 0);
                // The flag must be set after the reset, because ClearSlot clears it.
                pnImvaJpegId[id] = 1;
                *pbyJPGImageId = id;
                found = true;
                break;
            }
            keep = !found && *pbyJPGImageId != 0;
        }
        if (!found && !keep) {
            IMVA_LOG(kLogError, kSrc, "Error!!Busy...\n");
            status = -1015;
            msg = -4000;
        }
        IMVA_LOG(kLogTrace, kSrc, "Out: pbyJPGImageId[0]=%d\n", *pbyJPGImageId);
    }
    IMVA_LOG(kLogTrace, kSrc, "Out: msg=%ld, lStatus=%ld\n", msg, status);
    if (pStatus) *pStatus = status;
    return msg;
}

JpgImage* jpgImvaCreateImage(uint8_t byJPGImageId, int nImageSize, JpgImage* pImage) {
    IMVA_LOG(kLogBuffer, kSrc, "In: byJPGImageId=%d, nImageSize=%d, pImage=%p\n", byJPGImageId, nImageSize,
             static_cast<void*>(pImage));
    if (byJPGImageId > kJpgCropMaxId || nImageSize < 1) return nullptr;
    auto* image = static_cast<JpgImage*>(AllocateMemoryInternal(nullptr, sizeof(JpgImage), 0));
    if (!image) {
        IMVA_LOG(kLogError, kSrc, "Jpeg low memory. Size = %d.\n", static_cast<int>(sizeof(JpgImage)));
        return nullptr;
    }
    IMVA_LOG(kLogDetail, kSrc, "AllocateMemory. pPtr=%p, Size=%u.\n", static_cast<void*>(image),
             static_cast<unsigned>(sizeof(JpgImage)));
    *image = JpgImage{};
    // The spare bytes are allocated on top but not recorded: a request for 5000 allocates 6024 and
    // sets nMemorySize to 5000.
    const uint64_t bytes = uint64_t(nImageSize) + kSpareBytes;
    if (bytes <= UINT32_MAX) image->pMemory = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(bytes), 0));
    if (!image->pMemory) {
        // The image is not linked into the slot yet, so freeing it is enough to undo the call.
        FreeMemoryInternal(image);
        IMVA_LOG(kLogError, kSrc, "Low memory. Size = %d.\n", static_cast<int>(bytes));
        return nullptr;
    }
    IMVA_LOG(kLogDetail, kSrc, "AllocateMemory. pPtr->pMemory=%p, Size=%u.\n", static_cast<void*>(image->pMemory),
             static_cast<unsigned>(nImageSize));
    image->nMemorySize = nImageSize;
    // pImage is the image to insert before. In a list A, B, passing B gives A, new, B; passing A
    // makes the new image the first; null appends it at the end.
    image->pNext = pImage;
    JPGCrop& slot = jpgCrop[byJPGImageId];
    if (!slot.pFirst || slot.pFirst == pImage) {
        slot.pFirst = image;
    } else {
        JpgImage* at = slot.pFirst;
        while (at->pNext && at->pNext != pImage) at = at->pNext;
        at->pNext = image;
    }
    IMVA_LOG(kLogBuffer, kSrc, "Out pPtr=%p.\n", static_cast<void*>(image));
    return image;
}

// Makes room for nAddSize more bytes behind the nImageSize bytes in use and returns 1, or 0 with
// the image unchanged. Success may replace pMemory, so pointers into the old block must be fetched
// again.
int jpgImvaDoJpegResize(JpgImage* pImage, int nAddSize) {
    IMVA_LOG(kLogBuffer, kSrc, "In: pImage=%p, nAddSize=%d\n", static_cast<void*>(pImage), nAddSize);
    int result = 0;
    if (!pImage || nAddSize < 0) {
        IMVA_LOG(kLogError, kSrc, "Wrong parameters or input.\n");
    } else if (pImage->nMemorySize < pImage->nImageSize) {
        IMVA_LOG(kLogError, kSrc, "Wrong size. nImageSize=%d, nMemorySize=%d\n", pImage->nImageSize,
                 pImage->nMemorySize);
    } else if (nAddSize > 0 && pImage->nMemorySize - pImage->nImageSize >= nAddSize) {
        result = 1;
    } else {
        // The sum is formed in 64 bits so that it can be checked against the 32-bit size field
        // before it is stored.
        const int64_t usable = int64_t(pImage->nImageSize) + nAddSize;
        uint8_t* block = nullptr;
        if (usable <= INT32_MAX)
            block = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(usable + kSpareBytes), 0));
        if (!block) {
            IMVA_LOG(kLogError, kSrc, "Memory allocated failed, use the original buffer.\n");
        } else {
            IMVA_LOG(kLogDetail, kSrc, "Allocate Memory. pImage->pMemory=%p, Size=%u.\n", static_cast<void*>(block),
                     static_cast<unsigned>(usable + kSpareBytes));
            pImage->nMemorySize = int32_t(usable);
            // Only the bytes in use are carried over, and they must be copied before the old block
            // is freed.
            if (pImage->pMemory && pImage->nImageSize > 0) memcpy(block, pImage->pMemory, size_t(pImage->nImageSize));
            if (pImage->pMemory) FreeMemoryInternal(pImage->pMemory);
            pImage->pMemory = block;
            result = 1;
        }
    }
    IMVA_LOG(kLogBuffer, kSrc, "Out=%d.\n", result);
    return result;
}

namespace {
/* The module reset clears every slot of the JPEG crop engine. */
const LifecycleSteps kLifecycle{{LifecycleStep::JpegCropEngine, [] { jpgImvaReset(nullptr, 1); }}};
}  // namespace

}  // namespace imva
