/*
 * Gives callers plain functions to encode, decode and inspect JPEG streams and to write or read
 * their EXIF texts, on top of a codec whose images are addressed by a small integer id. A call
 * first checks its arguments, then runs codec steps while the result is 0, and jpgGetImvaMessage
 * turns a codec code into the returned message and the finer status. Encoding and the EXIF and
 * header queries finish within one call, whereas decoding may stretch over several calls that
 * share the image id kept by the caller. Functions with an output block allocate one when the
 * caller's pointer is null, and on failure they free only a block they allocated themselves.
 */
#include "JPG.h"

#include <cstring>
#include <initializer_list>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPGCommon.h"
#include "JPGImageIds.h"
#include "JPGStripCoder.h"
#include "JPGStripDecoder.h"
#include "JPGStripStream.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGJpeg";
constexpr uint32_t kLogError = 0x80000001u;
constexpr uint32_t kLogTrace = 0x80000002u;
// Added to the needed size when a block is allocated for the caller, by the encoder and the EXIF
// writer: a stream of 100000 bytes gets a block of 4100000. The reported stream size does not
// include it.
constexpr uint64_t kOutputReserve = 4000000;

/* Sampling code of the strip coder for each sampling selector 0..3. */
constexpr long kSampling[4] = {32, 0, 16, 48};

/* A block for the caller of size bytes, or null when it does not fit 32 bits. */
uint8_t* AllocateForCaller(uint64_t size) {
    // The allocator takes a 32-bit size, so the range is tested before the cast; a request of 2^32
    // + 10 bytes would otherwise become a 10-byte block.
    if (size == 0 || size > UINT32_MAX) return nullptr;
    return static_cast<uint8_t*>(jpgAllocateRetryExt(nullptr, static_cast<uint32_t>(size)));
}

// Lets optional outputs be null, so the callers can store their values without testing each
// pointer.
void Put(long* out, long value) {
    if (out) *out = value;
}

}  // namespace

// Sets up an image under a local id, codes the pixels, and only then, with the length known,
// provides the block and fetches the stream into it. A block passed in *pJFIF must hold the whole
// stream, since its capacity is not a parameter. The size is stored even if allocating or fetching
// failed, so success is judged by the return value, not by a non-zero size.
long jpgEncoder(const uint8_t* pImage, uint8_t** pJFIF, long lCompactMode, long lQuality, long lBitsPerPixel,
                long lChannelSeq, long lWidth, long lHeight, long lBytesPerLine, long lXResolution,
                long lYResolution, unsigned long* pulJFIFSize, long* pStatus) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    IMVA_LOG(kLogTrace, kSrc, "In: pImage=%p\n", static_cast<const void*>(pImage));
    IMVA_LOG(kLogTrace, kSrc, "In: pJFIF=%p\n", static_cast<void*>(pJFIF));
    IMVA_LOG(kLogTrace, kSrc, "In: lCompactMode=%d\n", static_cast<int>(lCompactMode));
    IMVA_LOG(kLogTrace, kSrc, "In: lQuality=%d\n", static_cast<int>(lQuality));
    IMVA_LOG(kLogTrace, kSrc, "In: lBitsPerPixel=%d\n", static_cast<int>(lBitsPerPixel));
    IMVA_LOG(kLogTrace, kSrc, "In: lChannelSeq=%d\n", static_cast<int>(lChannelSeq));
    IMVA_LOG(kLogTrace, kSrc, "In: lWidth=%d\n", static_cast<int>(lWidth));
    IMVA_LOG(kLogTrace, kSrc, "In: lHeight=%d\n", static_cast<int>(lHeight));
    IMVA_LOG(kLogTrace, kSrc, "In: lBytesPerLine=%d\n", static_cast<int>(lBytesPerLine));
    IMVA_LOG(kLogTrace, kSrc, "In: lXResolution=%d\n", static_cast<int>(lXResolution));
    IMVA_LOG(kLogTrace, kSrc, "In: lYResolution=%d\n", static_cast<int>(lYResolution));
    long status = 0;
    // lQuality packs two settings: bits 0 to 3 are the quality level, bits 4 to 6 the sampling
    // selector, and higher bits are ignored. For example 42 (0x2A) gives level 10 and selector 2,
    // which kSampling maps to 16. Selectors 4 to 7 can be expressed but are refused below.
    const long sampling = (lQuality >> 4) & 7;
    const long level = lQuality & 15;
    // This check and the next return at once instead of running to the common end, which stores
    // through pulJFIFSize and so needs it non-null.
    if (lChannelSeq < 0 || lChannelSeq > 5) {
        Put(pStatus, -1006);
        return -4002;
    }
    if (!pulJFIFSize) {
        IMVA_LOG(kLogError, kSrc, "Error!!Bad value\n");
        return -4003;
    }
    // From here on a failure sets a pair: the return value gives the broad class and status the
    // detail. Null pointers give -4003 with -1013, bad sizes or selectors -4003 with -1007, an
    // unsupported depth -4002 with -1006, and a failed allocation -4001 with -1012.
    long result = 0;
    int id = 0;
    uint64_t size = 0;
    bool allocated = false;
    if (!pJFIF || !pImage) {
        IMVA_LOG(kLogError, kSrc, "Error!!Bad value: pImage=%p, pJFIF=%p\n", static_cast<const void*>(pImage),
                 static_cast<void*>(pJFIF));
        status = -1013, result = -4003;
    } else if (lHeight < 1 || lWidth < 1 || lBytesPerLine < (lBitsPerPixel * lWidth) / 8) {
        // The line step may be larger than the packed row but not smaller: 24 bits at width 101
        // need 303 bytes, so 304 passes and 300 is refused.
        IMVA_LOG(kLogError, kSrc, "Error!!Bad value: lWidth=%d, lHeight=%d, lBytesPerLine=%d\n",
                 static_cast<int>(lWidth), static_cast<int>(lHeight), static_cast<int>(lBytesPerLine));
        status = -1007, result = -4003;
    } else if (sampling > 3) {
        IMVA_LOG(kLogError, kSrc, "Error!!Bad value: lImvaJpgSampling=%d, lImvaQuality=%d\n", 255,
                 static_cast<int>(lQuality));
        status = -1007, result = -4003;
    } else if (lBitsPerPixel != 8 && lBitsPerPixel != 24 && lBitsPerPixel != 32) {
        IMVA_LOG(kLogError, kSrc, "Error!!Bad value: lBitsPerPixel=%d\n", static_cast<int>(lBitsPerPixel));
        status = -1006, result = -4002;
    } else {
        // Levels 0 to 15 are spread over qualities 20 to 98 in integer arithmetic: level 7 gives
        // 20 + 546 / 15 = 56, level 10 gives 72. The multiplication comes before the division; the
        // other way round, 78 / 15 would be cut to 5 and level 15 would reach only 95.
        int rc = ImvaJPGJpegEncoder(&id, lCompactMode != 0, kSampling[sampling], 20 + (level * 78) / 15,
                                    lBitsPerPixel, lChannelSeq, lWidth, lHeight, lXResolution, lYResolution);
        if (rc == JPGMsg_Ok) rc = ImvaJPGWriteImage(&id, pImage, lBytesPerLine, &size);
        result = jpgGetImvaMessage(rc, &status);
        // A coder that reports success but no bytes counts as a failure, so no block is allocated
        // for an empty stream.
        if (result == 0 && size == 0) status = -1007, result = -4000;
        if (result == 0 && !*pJFIF) {
            *pJFIF = AllocateForCaller(size + kOutputReserve);
            if (!*pJFIF) {
                IMVA_LOG(kLogError, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", -4001,
                         static_cast<int>(size + kOutputReserve));
                status = -1012, result = -4001;
            }
            // Remembers who owns the block: one passed in by the caller must survive a later
            // failure, one made here must not leak.
            allocated = *pJFIF != nullptr;
        }
        if (result == 0) result = jpgGetImvaMessage(ImvaJPGReadJFIF(&id, *pJFIF, size), &status);
        if (result != 0) IMVA_LOG(kLogError, kSrc, "Error!!MSGOut: %d\n", static_cast<int>(result));
        if (result != 0 && allocated) {
            // The pointer is cleared along with the free, so the caller neither uses nor frees the
            // block again, and a retry with the same variable allocates afresh.
            FreeMemoryBlock(*pJFIF);
            *pJFIF = nullptr;
        }
        IMVA_LOG(kLogTrace, kSrc, "Out: *pJFIF=%p\n", static_cast<void*>(*pJFIF));
    }
    *pulJFIFSize = size;
    IMVA_LOG(kLogTrace, kSrc, "Out: *pulJFIFSize=%ld\n", static_cast<long>(*pulJFIFSize));
    // Every path that gets past the two early returns ends here, so the image is reset after
    // success and failure alike. When the arguments were refused, id is still 0.
    ImvaJPGResetJpeg(&id);
    Put(pStatus, status);
    IMVA_LOG(kLogTrace, kSrc, "Out: *pStatus=%d\n", static_cast<int>(status));
    IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", static_cast<int>(result));
    return result;
}

// Decodes a whole image or one strip per call. The call with lPosY 0 hands the stream to the
// codec; later ones find the image through *pbyImageId, which the caller must pass back unchanged.
// A height of 100 in strips of 32 lines takes calls at 0, 32, 64 and 96. The last strip and any
// failure past the id check reset the image, so a failed sequence has to begin again at lPosY 0.
long jpgDecoder(uint8_t* pbyImageId, const uint8_t* pJFIF, uint8_t** pImage, unsigned long ulJFIFSize, long lPosY,
                long lStripLines, long lRGBChannelSeq, long* plBitsPerPixel, long* plWidth, long* plHeight,
                long* plBytesPerLine, long* plXResolution, long* plYResolution, long* pStatus) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    IMVA_LOG(kLogTrace, kSrc, "In: pbyImageId=%p\n", static_cast<void*>(pbyImageId));
    IMVA_LOG(kLogTrace, kSrc, "In: pJFIF=%p\n", static_cast<const void*>(pJFIF));
    IMVA_LOG(kLogTrace, kSrc, "In: pImage=%p\n", static_cast<void*>(pImage));
    IMVA_LOG(kLogTrace, kSrc, "In: ulJFIFSize=%ld\n", static_cast<long>(ulJFIFSize));
    IMVA_LOG(kLogTrace, kSrc, "In: lPosY=%d\n", static_cast<int>(lPosY));
    IMVA_LOG(kLogTrace, kSrc, "In: lStripLines=%d\n", static_cast<int>(lStripLines));
    IMVA_LOG(kLogTrace, kSrc, "In: lRGBChannelSeq=%d\n", static_cast<int>(lRGBChannelSeq));
    long status = 0;
    // Cleared before any check, so that a refused call leaves zeros instead of old values in the
    // outputs.
    for (long* out : {plBitsPerPixel, plWidth, plHeight, plBytesPerLine, plXResolution, plYResolution}) Put(out, 0);
    // Tested apart from the other pointers because the id is read through it next, and the common
    // end writes it back.
    if (!pbyImageId) {
        IMVA_LOG(kLogError, kSrc, "Error!!ID=%d, Bad value: pbyImageId=%p\n", 0, static_cast<void*>(pbyImageId));
        Put(pStatus, -1013);
        return -4003;
    }
    int id = *pbyImageId;
    long result = 0;
    long outBits = 0, outSeq = 0, bytesPerLine = 0;
    int64_t bits = 0, width = 0, height = 0, xRes = 0, yRes = 0;
    bool allocated = false;
    // The four layout outputs are required, since without them the caller could not interpret the
    // pixels. The two resolutions and pStatus may be null.
    if (!pImage || !pJFIF || !plWidth || !plBitsPerPixel || !plBytesPerLine || !plHeight) {
        IMVA_LOG(kLogError, kSrc, "Error!!ID=%d, Bad value: pJFIF=%p, pImage=%p\n", id,
                 static_cast<const void*>(pJFIF), static_cast<void*>(pImage));
        IMVA_LOG(kLogError, kSrc, "Error!!ID=%d, Bad value: plBitsPerPixel=%p, plWidth=%p\n", id,
                 static_cast<void*>(plBitsPerPixel), static_cast<void*>(plWidth));
        IMVA_LOG(kLogError, kSrc, "Error!!ID=%d, Bad value: plHeight=%p, plBytesPerLine=%p\n", id,
                 static_cast<void*>(plHeight), static_cast<void*>(plBytesPerLine));
        status = -1013, result = -4003;
    } else if (lPosY < 0 || ulJFIFSize == 0 || lStripLines < 0) {
        IMVA_LOG(kLogError, kSrc, "Error!!ID=%d, Bad value: ulJFIFSize=%d, lPosY=%d\n", id,
                 static_cast<int>(ulJFIFSize), static_cast<int>(lPosY));
        IMVA_LOG(kLogError, kSrc, "Error!!ID=%d, Bad value: lStripLines=%d\n", id, static_cast<int>(lStripLines));
        status = -1007, result = -4003;
    } else {
        // Only the first strip passes pJFIF and ulJFIFSize on; the others ask for the geometry of
        // the image held under id. The checks above still demand a non-null stream and a non-zero
        // size on every call.
        const int rc = lPosY == 0 ? ImvaJPGWriteJFIF(&id, pJFIF, ulJFIFSize, 0, &bits, &width, &height, &xRes, &yRes,
                                                     nullptr, nullptr, nullptr, nullptr, nullptr)
                                  : ImvaJPGGetJFIFInfo(&id, &bits, &width, &height, &xRes, &yRes, nullptr, nullptr,
                                                       nullptr, nullptr, nullptr);
        result = jpgGetImvaMessage(rc, &status);
    }
    if (result == 0) {
        // The source depth decides first: an 8-bit image stays 8-bit whatever order is asked for.
        // Otherwise orders 2, 4 and 5 give 32 bits, 3 gives 24 bits in that order, and any other
        // value falls back to 24 bits with order 1.
        if (bits == 8) {
            outBits = 8, outSeq = 0;
        } else if (lRGBChannelSeq == 2 || lRGBChannelSeq == 4 || lRGBChannelSeq == 5) {
            outBits = 32, outSeq = lRGBChannelSeq;
        } else {
            outBits = 24, outSeq = lRGBChannelSeq == 3 ? 3 : 1;
        }
        // Rows are packed to whole bytes without further alignment: width 101 at 24 bits gives
        // 303, not 304.
        bytesPerLine = static_cast<long>((width * outBits + 7) / 8);
        // Also catches geometry that stayed 0, which is why the message speaks of the calling
        // sequence.
        if ((bits != 8 && bits != 24 && bits != 32) || width < 1 || width > 65535 || height < 1 || height > 65535) {
            IMVA_LOG(kLogError, kSrc, "Error!!ID=%d, Wrong Jpeg calling sequence.\n", id);
            status = -1015, result = -4005;
        }
    }
    if (result == 0 && lPosY < height) {
        // Zero strip lines, or at least as many as the image has, mean the whole image and are
        // accepted only from row 0. A true strip must be a multiple of 16 lines or reach the
        // bottom: with height 100, 10 lines are refused at row 0 but accepted at row 96. The count
        // is not cut at the bottom, so a 32-line strip at row 96 still needs a block of 32 lines.
        long lines = static_cast<long>(height);
        bool fits = lPosY == 0;
        if (lStripLines != 0 && lStripLines < height) {
            lines = lStripLines;
            fits = lines % 16 == 0 || lPosY + lines >= height;
        }
        if (!fits) {
            IMVA_LOG(kLogError, kSrc, "Error!!ID=%d, Wrong Jpeg decoding lines: lPosY=%d, lStripLines=%d\n", id,
                     static_cast<int>(lPosY), static_cast<int>(lStripLines));
            status = -1007, result = -4003;
        }
        if (result == 0 && !*pImage) {
            // Computed in 64 bits because the accepted limits go beyond 32: 65535 lines of 262140
            // bytes are about 17 GB, which AllocateForCaller then refuses.
            const uint64_t size = uint64_t(lines) * uint64_t(bytesPerLine);
            *pImage = AllocateForCaller(size);
            if (!*pImage) {
                IMVA_LOG(kLogError, kSrc, "Error!!ID=%d, MSGOut: %d, Allocate size: %d\n", id, -4001,
                         static_cast<int>(size));
                status = -1012, result = -4001;
            }
            allocated = *pImage != nullptr;
            /* The decoder leaves the fourth byte of a pixel alone; a block of
             * ours must not hand stale heap bytes to the caller. */
            if (allocated && outBits == 32) memset(*pImage, 0, size);
        }
        if (result == 0) {
            const int rc = ImvaJPGJpegDecoderStrip(&id, *pImage, outBits, outSeq, lPosY, lines, bytesPerLine);
            result = jpgGetImvaMessage(rc, &status);
            // Reaching the bottom ends the sequence, as 96 + 32 >= 100 does for a height of 100,
            // so the caller has no closing call to make.
            if (lPosY + lines >= height) ImvaJPGResetJpeg(&id);
        }
    }
    // Stored after failures too, so a caller whose strip was refused still learns the geometry.
    // Depth and line size stay 0 if the header step itself failed.
    Put(plBitsPerPixel, outBits);
    Put(plWidth, static_cast<long>(width));
    Put(plHeight, static_cast<long>(height));
    Put(plBytesPerLine, bytesPerLine);
    Put(plXResolution, static_cast<long>(xRes));
    Put(plYResolution, static_cast<long>(yRes));
    if (result != 0) {
        IMVA_LOG(kLogError, kSrc, "Error!!ID=%d, MSGOut: %d\n", id, static_cast<int>(result));
        ImvaJPGResetJpeg(&id);
        if (allocated) {
            FreeMemoryBlock(*pImage);
            *pImage = nullptr;
        }
    }
    *pbyImageId = static_cast<uint8_t>(id);
    IMVA_LOG(kLogTrace, kSrc, "Out: *pbyImageId=%d\n", id);
    IMVA_LOG(kLogTrace, kSrc, "Out: *plBitsPerPixel=%d\n", static_cast<int>(outBits));
    IMVA_LOG(kLogTrace, kSrc, "Out: *plWidth=%d\n", static_cast<int>(width));
    IMVA_LOG(kLogTrace, kSrc, "Out: *plHeight=%d\n", static_cast<int>(height));
    IMVA_LOG(kLogTrace, kSrc, "Out: *plBytesPerLine=%d\n", static_cast<int>(bytesPerLine));
    Put(pStatus, status);
    IMVA_LOG(kLogTrace, kSrc, "Out: *pStatus=%d\n", static_cast<int>(status));
    IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", static_cast<int>(result));
    return result;
}

// Passes a null id to the codec, so there is no image for the caller to carry on or for this
// function to reset.
long jpgGetJFIFImageInfo(const uint8_t* pJFIF, unsigned long ulJFIFSize, long* plBitsPerPixel, long* plWidth,
                         long* plHeight, long* plXResolution, long* plYResolution, long* plMCUCount,
                         long* plStripCount, long* plStripMCUCount, long* plMCUWidth, long* plMCUHeight,
                         long* pStatus) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    IMVA_LOG(kLogTrace, kSrc, "In: pJFIF=%p\n", static_cast<const void*>(pJFIF));
    IMVA_LOG(kLogTrace, kSrc, "In: ulJFIFSize=%ld\n", static_cast<long>(ulJFIFSize));
    long status = 0, result = 0;
    // Starts at zero, so refused arguments deliver zeros through the same loop as real values.
    int64_t v[10] = {};
    if (!pJFIF) {
        IMVA_LOG(kLogError, kSrc, "Error!!ID=0, Bad value: pJFIF=%p\n", static_cast<const void*>(pJFIF));
        status = -1013, result = -4003;
    } else if (ulJFIFSize == 0) {
        IMVA_LOG(kLogError, kSrc, "Error!!ID=0, Bad value: ulJFIFSize=%d\n", static_cast<int>(ulJFIFSize));
        status = -1007, result = -4003;
    } else {
        const int rc = ImvaJPGWriteJFIF(nullptr, pJFIF, ulJFIFSize, 1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                                        &v[6], &v[7], &v[8], &v[9]);
        result = jpgGetImvaMessage(rc, &status);
    }
    // The order must match that of v[0] to v[9] in the call above. All entries have the same type,
    // so a swap would compile and deliver values to the wrong outputs.
    long* outs[10] = {plBitsPerPixel, plWidth,      plHeight,        plXResolution, plYResolution,
                      plMCUCount,     plStripCount, plStripMCUCount, plMCUWidth,    plMCUHeight};
    for (int i = 0; i < 10; ++i) Put(outs[i], static_cast<long>(v[i]));
    IMVA_LOG(kLogTrace, kSrc, "Out: *plBitsPerPixel=%d\n", static_cast<int>(v[0]));
    IMVA_LOG(kLogTrace, kSrc, "Out: *plWidth=%d\n", static_cast<int>(v[1]));
    IMVA_LOG(kLogTrace, kSrc, "Out: *plHeight=%d\n", static_cast<int>(v[2]));
    Put(pStatus, status);
    IMVA_LOG(kLogTrace, kSrc, "Out: *pStatus=%d\n", static_cast<int>(status));
    IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", static_cast<int>(result));
    return result;
}

// Writes a copy of the source stream with the EXIF texts to the destination and leaves the source
// as it is. Refused arguments leave *pulJFIFSizeDst unchanged, while a failure after the checks
// sets it to 0.
long jpgWriteEXIFImageInfo(const uint8_t* pJFIFSrc, unsigned long ulJFIFSizeSrc, uint8_t** pJFIFDst,
                           unsigned long* pulJFIFSizeDst, const EXIFImageInfo* pInfo, long* pStatus) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    IMVA_LOG(kLogTrace, kSrc, "In: pJFIFSrc=%p\n", static_cast<const void*>(pJFIFSrc));
    IMVA_LOG(kLogTrace, kSrc, "In: ulJFIFSizeSrc=%ld\n", static_cast<long>(ulJFIFSizeSrc));
    IMVA_LOG(kLogTrace, kSrc, "In: pJFIFDst=%p\n", static_cast<void*>(pJFIFDst));
    IMVA_LOG(kLogTrace, kSrc, "In: pInfo=%p\n", static_cast<const void*>(pInfo));
    long status = 0, result = 0;
    if (!pJFIFDst || !pJFIFSrc || !pInfo || !pulJFIFSizeDst) {
        IMVA_LOG(kLogError, kSrc, "Error!!Bad value: pJFIFSrc=%p, pJFIFDst=%p, pulJFIFSizeDst=%p\n",
                 static_cast<const void*>(pJFIFSrc), static_cast<void*>(pJFIFDst),
                 static_cast<void*>(pulJFIFSizeDst));
        status = -1013, result = -4003;
    } else if (ulJFIFSizeSrc == 0) {
        IMVA_LOG(kLogError, kSrc, "Error!!Bad value.\n");
        status = -1007, result = -4003;
    } else {
        bool allocated = false;
        // The room a caller's own block is taken to have, and the limit given to the writer: the
        // source plus 2 + 22 + 24 + 512 = 560 bytes, so 10000 bytes of source require a block of
        // 10560.
        uint64_t capacity = uint64_t{ulJFIFSizeSrc} + kJpgMaxEXIFAPP1Size;
        if (!*pJFIFDst) {
            // A block allocated here is larger than that minimum, and capacity must follow it
            // because the same variable is passed to the writer.
            capacity = uint64_t{ulJFIFSizeSrc} + kOutputReserve;
            *pJFIFDst = AllocateForCaller(capacity);
            if (!*pJFIFDst) {
                IMVA_LOG(kLogError, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", -4001, static_cast<int>(capacity));
                status = -1012, result = -4001;
            }
            allocated = *pJFIFDst != nullptr;
        }
        uint64_t written = 0;
        if (result == 0) {
            EXIFImageInfo local;
            // Zero fill plus strnlen copies each text only up to its terminator, so leftover bytes
            // behind it in the caller's record do not travel on. A field without a terminator is
            // read no further than its 256 bytes.
            memset(&local, 0, sizeof local);
            memcpy(local.Software, pInfo->Software, strnlen(pInfo->Software, sizeof local.Software));
            memcpy(local.Artist, pInfo->Artist, strnlen(pInfo->Artist, sizeof local.Artist));
            const int rc = ImvaJPGWriteEXIFImageInfo(&local, pJFIFSrc, ulJFIFSizeSrc, *pJFIFDst, &written, capacity);
            result = jpgGetImvaMessage(rc, &status);
        }
        if (result != 0 && allocated) {
            FreeMemoryBlock(*pJFIFDst);
            *pJFIFDst = nullptr;
        }
        *pulJFIFSizeDst = result == 0 ? written : 0;
        IMVA_LOG(kLogTrace, kSrc, "Out: *pulJFIFSizeDst=%ld\n", static_cast<long>(*pulJFIFSizeDst));
    }
    Put(pStatus, status);
    IMVA_LOG(kLogTrace, kSrc, "Out: *pStatus=%d\n", static_cast<int>(status));
    IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", static_cast<int>(result));
    return result;
}

// Reads into a local record and copies it out only on success, so a failed call leaves *pInfo as
// it was.
long jpgReadEXIFImageInfo(const uint8_t* pJFIF, unsigned long ulJFIFSize, EXIFImageInfo* pInfo, long* pStatus) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    IMVA_LOG(kLogTrace, kSrc, "In: pJFIF=%p\n", static_cast<const void*>(pJFIF));
    IMVA_LOG(kLogTrace, kSrc, "In: ulJFIFSize=%ld\n", static_cast<long>(ulJFIFSize));
    IMVA_LOG(kLogTrace, kSrc, "In: pInfo=%p\n", static_cast<void*>(pInfo));
    long status = 0, result = 0;
    if (!pInfo || !pJFIF) {
        IMVA_LOG(kLogError, kSrc, "Error!!Bad pointer.\n");
        status = -1013, result = -4003;
    } else if (ulJFIFSize == 0) {
        IMVA_LOG(kLogError, kSrc, "Error!!Bad value.\n");
        status = -1007, result = -4003;
    } else {
        EXIFImageInfo local;
        // Gives a text that the reader does not fill in the value of an empty string.
        memset(&local, 0, sizeof local);
        result = jpgGetImvaMessage(ImvaJPGReadEXIFImageInfo(&local, pJFIF, ulJFIFSize), &status);
        if (result == 0) {
            /* The reader leaves the last byte of each field zero. */
            memcpy(pInfo->Software, local.Software, sizeof local.Software);
            memcpy(pInfo->Artist, local.Artist, sizeof local.Artist);
            IMVA_LOG(kLogTrace, kSrc, "Out: Software=%s\n", pInfo->Software);
            IMVA_LOG(kLogTrace, kSrc, "Out: Artist=%s\n", pInfo->Artist);
        }
    }
    Put(pStatus, status);
    IMVA_LOG(kLogTrace, kSrc, "Out: *pStatus=%d\n", static_cast<int>(status));
    IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", static_cast<int>(result));
    return result;
}

}  // namespace imva
