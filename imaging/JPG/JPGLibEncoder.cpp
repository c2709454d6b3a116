/*
 * Compresses raw pixel rows into one JPEG stream held in memory, driving libjpeg through entry
 * points loaded at run time. State lives in arrays indexed by the slot id: the libjpeg object, its
 * error manager, the output buffer, the row layout and the count of rows written. Initialize must
 * come first and hands out the id, WriteStrip may then run many times, and Finish completes the
 * stream, copies it out and gives up the slot. The libjpeg calls run inside jpgLibJPEGGuard, and
 * jpgLibJPEGAfterCall turns an interrupted call into result and status words. A failure in any of
 * the three sends the slot to jpgReset.
 */
#include "JPG.h"

#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPGCommon.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGJpeg";
// Lower bound of the first output block in bytes, so small images do not start with a tiny buffer.
constexpr unsigned long kMinOutputBlock = 4000000;

/* Bytes per pixel of the caller's rows and the positions of R, G and B in a pixel. */
struct Layout {
    int bytes;
    int r, g, b;
};
// Indexed by the channel sequence 0 to 5, so the order of entries is part of the interface. Entry
// 4 is {4, 2, 1, 0}: four bytes per pixel with blue first, red at offset 2 and the last byte
// ignored.
constexpr Layout kLayouts[6] = {{1, 0, 0, 0}, {3, 0, 1, 2}, {4, 0, 1, 2}, {3, 2, 1, 0}, {4, 2, 1, 0}, {4, 1, 2, 3}};

/* The caller's id names an open compression coder. */
bool IsOpenCompressor(uint8_t id) { return jpgLibJPEGIsOpenCoder(id, kJpgCoderCompress); }

}  // namespace

// Arguments are checked before a slot is opened, so a refused call takes no slot. After that the
// setup is a chain on ok: the first failing step skips the rest, and result and status keep what
// that step reported.
long jpgLibJPEGEncoderInitialize(uint8_t* pbyId, long lQuality, long lChannelSeq, long lBitsPerPixel,
                                 long lWidth, long lHeight, long lResolutionX, long lResolutionY, long* pStatus) {
    IMVA_LOG(kLjLogEntry, kSrc, "In\n");
    IMVA_LOG(kLjLogEntry, kSrc, "In: pbyId=%p\n", static_cast<void*>(pbyId));
    IMVA_LOG(kLjLogEntry, kSrc, "In: lQuality=%d\n", static_cast<int>(lQuality));
    IMVA_LOG(kLjLogEntry, kSrc, "In: lChannelSeq=%d\n", static_cast<int>(lChannelSeq));
    IMVA_LOG(kLjLogEntry, kSrc, "In: lBitsPerPixel=%d\n", static_cast<int>(lBitsPerPixel));
    IMVA_LOG(kLjLogEntry, kSrc, "In: lWidth=%d, lHeight=%d\n", static_cast<int>(lWidth), static_cast<int>(lHeight));
    IMVA_LOG(kLjLogEntry, kSrc, "In: lResolutionX=%d, lResolutionY=%d\n", static_cast<int>(lResolutionX),
             static_cast<int>(lResolutionY));

    // Maps level 0 to 15 linearly onto libjpeg quality 20 to 98 with integer division. Level 10
    // gives 20 + 780 / 15 = 72.
    const int quality = 20 + static_cast<int>(lQuality & 0x0F) * 78 / 15;
    // Bit 32 doubles the horizontal and bit 16 the vertical sampling factor of the first
    // component; 255 marks an index that is refused below. With lQuality 0x3A the index is 3, the
    // code 48, and luma is sampled 2x2 against the chroma.
    static constexpr int kSamplingCodes[8] = {32, 0, 16, 48, 255, 255, 255, 255};
    const int sampling = kSamplingCodes[(lQuality >> 4) & 7];

    if (!jpgImvaIsLibJPEGLoaded()) return jpgLibJPEGRefuseNotLoaded(__func__, pbyId, pStatus);
    // The unsigned cast also catches negative values, which become very large. The check keeps the
    // later index into kLayouts within its six entries.
    if (static_cast<unsigned long>(lChannelSeq) > 5) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Bad value: lChannelSeq=%d\n", static_cast<int>(lChannelSeq));
        return jpgLibJPEGRefuse(__func__, pbyId, -4003, -1007, pStatus);
    }
    if ((lBitsPerPixel != 8 && lBitsPerPixel != 24 && lBitsPerPixel != 32) ||
        (lBitsPerPixel == 8 && lChannelSeq != 0)) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Unsupported image: lBitsPerPixel=%d\n", static_cast<int>(lBitsPerPixel));
        return jpgLibJPEGRefuse(__func__, pbyId, -4002, -1006, pStatus);
    }
    if (lWidth < 1 || lHeight < 1) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Bad value: lWidth=%d, lHeight=%d\n", static_cast<int>(lWidth),
                 static_cast<int>(lHeight));
        return jpgLibJPEGRefuse(__func__, pbyId, -4003, -1007, pStatus);
    }
    if (sampling == 255) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Bad value: lImvaJpgSampling=%d, lImvaQuality=%d\n", sampling, quality);
        return jpgLibJPEGRefuse(__func__, pbyId, -4003, -1007, pStatus);
    }
    if (!pbyId) return jpgLibJPEGRefuseNoIdAddress(__func__, pStatus);
    if (*pbyId > kJpgLibStageMaxId) return jpgLibJPEGRefuseIdRange(__func__, pbyId, pStatus);

    long status = 0;
    uint8_t id = 0;
    long result = jpgLibJPEGOpenSlot(pbyId, kJpgCoderCompress, &id, &status);
    if (result != 0) return jpgLibJPEGOut(__func__, result, status, pStatus);

    IMVA_LOG(kLjLogSlot, kSrc, "nDoGetID=%d, byId=%d\n", 1, id);
    IMVA_LOG(kLjLogSlot, kSrc, "Set variables: Id=%d\n", id);
    // A 32-bit pixel still counts as three components, because WriteStrip leaves out the fourth
    // byte when it repacks such rows.
    const int components = lBitsPerPixel == 8 ? 1 : 3;
    jpeg_compress_struct* cinfo = &ljJCS[id];
    JpgErrorManager& err = ljJCSErr[id];
    // The error manager has to be attached before the object is created, since libjpeg reports
    // errors through it even during creation.
    cinfo->err = jpgLibJPEGInitErrorManager(&err);

    // Taken outside the lambda because __func__ inside it would name the lambda's call operator,
    // not this method.
    const char* const func = __func__;
    const auto step = [&](bool completed) {
        return jpgLibJPEGAfterCall(func, id, id, completed, false, &result, &status);
    };
    bool ok = step(jpgLibJPEGGuard(err, [&] {
        LibJPEG_jpeg_CreateCompress(cinfo, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
    }));
    if (ok) {
        const uint64_t raw = (static_cast<uint64_t>(lBitsPerPixel) * static_cast<uint64_t>(lWidth) *
                                  static_cast<uint64_t>(lHeight) + 7) >> 3;
        // Starts with 35 percent of the raw size. A 4000x3000 image at 24 bits has 36000000 raw
        // bytes and gets 12600000; a 1000x1000 one would get 1050000 and is raised to
        // kMinOutputBlock.
        uint64_t capacity = static_cast<uint64_t>(static_cast<double>(raw) * 0.35);
        if (capacity < kMinOutputBlock) capacity = kMinOutputBlock;
        ulljBufferSize[id] = capacity;
        uint8_t* block = jpgLibJPEGAllocate(__func__, jpgAllocateRetry, capacity);
        if (!block) {
            result = -4001;
            status = -1012;
            ok = false;
        } else {
            pbyljBuffer[id] = block;
            // The block is remembered twice because libjpeg may move on to a larger block of its
            // own and then replace pbyljBuffer. This second pointer still names the block
            // allocated here.
            pbyljAllocatedBuffer[id] = block;
        }
    }
    // libjpeg keeps these two addresses and writes through them when compression finishes, so they
    // must outlive this call. Array elements of the slot do; local variables would not.
    ok = ok && step(jpgLibJPEGGuard(err, [&] { LibJPEG_jpeg_mem_dest(cinfo, &pbyljBuffer[id], &ulljBufferSize[id]); }));
    if (ok) {
        cinfo->image_width = static_cast<JDIMENSION>(lWidth);
        cinfo->image_height = static_cast<JDIMENSION>(lHeight);
        cinfo->input_components = components;
        lljChannelSeq[id] = 0;
        if (lChannelSeq >= 1 && lChannelSeq <= 5) {
            lljChannelSeq[id] = lChannelSeq;
            // All five colour layouts are declared as plain RGB, since WriteStrip reorders the
            // others before libjpeg sees them.
            cinfo->in_color_space = JCS_RGB;
        } else {
            cinfo->in_color_space = JCS_GRAYSCALE;
        }
    }
    // Needs the input colour space set above, and allocates comp_info. It also overwrites density,
    // sampling and quality, so those must be set after it.
    ok = ok && step(jpgLibJPEGGuard(err, [&] { LibJPEG_jpeg_set_defaults(cinfo); }));
    if (ok) {
        // Unit 1 means the densities are dots per inch.
        cinfo->density_unit = 1;
        cinfo->X_density = static_cast<UINT16>(lResolutionX);
        cinfo->Y_density = static_cast<UINT16>(lResolutionY);
        cinfo->comp_info[0].h_samp_factor = (sampling & 32) ? 2 : 1;
        cinfo->comp_info[0].v_samp_factor = (sampling & 16) ? 2 : 1;
        for (int c = 1; c < 3; ++c) {
            cinfo->comp_info[c].h_samp_factor = 1;
            cinfo->comp_info[c].v_samp_factor = 1;
        }
    }
    // TRUE limits the quantization tables to 8-bit values, which a baseline stream requires.
    ok = ok && step(jpgLibJPEGGuard(err, [&] { LibJPEG_jpeg_set_quality(cinfo, quality, TRUE); }));
    if (ok) IMVA_LOG(kLjLogSlot, kSrc, "LibJPEG_jpeg_start_compress: Id=%d\n", id);
    ok = ok && step(jpgLibJPEGGuard(err, [&] { LibJPEG_jpeg_start_compress(cinfo, TRUE); }));

    IMVA_LOG(kLjLogEntry, kSrc, "Out: pbyId[0]=%d\n", ok ? id : 0);
    // The caller's id is stored only once the whole chain has succeeded; a half-built slot is
    // reset through the local id.
    if (result != 0) {
        jpgReset(&id, 0);
    } else {
        *pbyId = id;
    }
    return jpgLibJPEGOut(__func__, result, status, pStatus);
}

// Continues at the row where the previous strip stopped, so an image may arrive in strips of
// different heights. Layout and width come from the slot, not from the caller.
long jpgLibJPEGEncoderWriteStrip(uint8_t* pbyId, const uint8_t* pbyBuffer, long lLinesNum, long lBytesPerLine,
                                 long* pStatus) {
    IMVA_LOG(kLjLogEntry, kSrc, "In\n");
    IMVA_LOG(kLjLogEntry, kSrc, "In: pbyId=%p, pbyBuffer=%p\n", static_cast<void*>(pbyId),
             static_cast<const void*>(pbyBuffer));
    IMVA_LOG(kLjLogEntry, kSrc, "In: lLinesNum=%d, lBytesPerLine=%d\n", static_cast<int>(lLinesNum),
             static_cast<int>(lBytesPerLine));
    long result = 0;
    long status = 0;
    if (!jpgImvaIsLibJPEGLoaded()) return jpgLibJPEGRefuseNotLoaded(__func__, pbyId, pStatus);
    /* Nothing to write: a no-op that keeps the coder open for the next strip. */
    if (lLinesNum < 1) return jpgLibJPEGOut(__func__, 0, 0, pStatus);
    if (!pbyBuffer || lBytesPerLine < 1) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Bad value: pbyBuffer=%p, lLinesNum=%d, lBytesPerLine=%d\n",
                 static_cast<const void*>(pbyBuffer), static_cast<int>(lLinesNum), static_cast<int>(lBytesPerLine));
        return jpgLibJPEGRefuse(__func__, pbyId, -4003, -1007, pStatus);
    }
    if (!pbyId) return jpgLibJPEGRefuseNoIdAddress(__func__, pStatus);
    /* Only an open compressor may be written: any other slot has no usable object. */
    if (!IsOpenCompressor(*pbyId)) return jpgLibJPEGRefuseSequence(__func__, pbyId, pStatus);
    const uint8_t id = *pbyId;
    jpeg_compress_struct* cinfo = &ljJCS[id];
    const Layout& layout = kLayouts[lljChannelSeq[id]];
    const JDIMENSION width = cinfo->image_width;
    /* Each row must hold the image width in the slot's layout, or the last
     * rows would be read past the caller's buffer. */
    if (static_cast<uint64_t>(lBytesPerLine) < static_cast<uint64_t>(width) * layout.bytes) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Bad value: pbyBuffer=%p, lLinesNum=%d, lBytesPerLine=%d\n",
                 static_cast<const void*>(pbyBuffer), static_cast<int>(lLinesNum), static_cast<int>(lBytesPerLine));
        return jpgLibJPEGRefuse(__func__, pbyId, -4003, -1007, pStatus);
    }

    IMVA_LOG(kLjLogSlot, kSrc, "Set variables: Id=%d\n", id);
    uint8_t* row = nullptr;
    // Gray and RGB rows already have the order libjpeg expects and are passed without a copy; the
    // other layouts need a scratch row.
    if (lljChannelSeq[id] >= 2) {
        // Rounds up to a multiple of 16 above the row size: width 5 needs 15 bytes and gets 16,
        // width 16 needs 48 and gets 64.
        const uint32_t size = ((3u * width) | 15u) + 1u;
        row = static_cast<uint8_t*>(jpgAllocateRetry(nullptr, size));
        if (!row) {
            IMVA_LOG(kLjLogError, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", -4001, static_cast<int>(size));
            result = -4001;
            status = -1012;
        }
    }
    if (result == 0) {
        IMVA_LOG(kLjLogSlot, kSrc, "EncoderWriteStrip: Id=%d\n", id);
        JpgErrorManager& err = ljJCSErr[id];
        // Stops at the image height without an error. With 90 of 100 rows written, a strip of 16
        // delivers 10 and the other 6 are ignored.
        for (long k = 0; k < lLinesNum && lljImagePosY[id] < static_cast<long>(cinfo->image_height); ++k) {
            const uint8_t* source = pbyBuffer + k * lBytesPerLine;
            JSAMPROW line = const_cast<JSAMPROW>(source);
            if (row) {
                for (JDIMENSION x = 0; x < width; ++x) {
                    const uint8_t* pixel = source + x * layout.bytes;
                    row[3 * x] = pixel[layout.r];
                    row[3 * x + 1] = pixel[layout.g];
                    row[3 * x + 2] = pixel[layout.b];
                }
                line = row;
            }
            const bool completed = jpgLibJPEGGuard(err, [&] { LibJPEG_jpeg_write_scanlines(cinfo, &line, 1); });
            // This count survives between strips, and Finish uses it to tell a complete image from
            // a short one.
            lljImagePosY[id]++;
            if (!jpgLibJPEGAfterCall(__func__, id, *pbyId, completed, false, &result, &status)) break;
        }
    }
    FreeMemoryInternal(row);
    IMVA_LOG(kLjLogEntry, kSrc, "Out: pbyId[0]=%d\n", result != 0 ? 0 : id);
    // Only a failure ends the coder here; after a good strip the id stays valid for the next one.
    if (result != 0) jpgReset(pbyId, 0);
    return jpgLibJPEGOut(__func__, result, status, pStatus);
}

// Once past the argument checks, the slot is given up whether or not the stream could be
// completed, so a failed finish cannot be retried.
long jpgLibJPEGEncoderFinish(uint8_t* pbyId, uint8_t** pbyJFIF, unsigned long* pulJFIFBufferSize, long* pStatus) {
    IMVA_LOG(kLjLogEntry, kSrc, "In\n");
    IMVA_LOG(kLjLogEntry, kSrc, "In: pbyId=%p, pbyJFIF=%p, pulJFIFBufferSize=%p\n", static_cast<void*>(pbyId),
             static_cast<void*>(pbyJFIF), static_cast<void*>(pulJFIFBufferSize));
    if (!jpgImvaIsLibJPEGLoaded()) return jpgLibJPEGRefuseNotLoaded(__func__, pbyId, pStatus);
    if (!pbyJFIF || !pulJFIFBufferSize) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Bad value: pbyJFIF=%p, pulJFIFBufferSize=%p\n",
                 static_cast<void*>(pbyJFIF), static_cast<void*>(pulJFIFBufferSize));
        return jpgLibJPEGRefuse(__func__, pbyId, -4003, -1013, pStatus);
    }
    if (!pbyId) return jpgLibJPEGRefuseNoIdAddress(__func__, pStatus);
    if (*pbyId > kJpgLibStageMaxId) return jpgLibJPEGRefuseIdRange(__func__, pbyId, pStatus);
    // Id 0 means there is no coder to finish: the call succeeds and leaves both output values
    // untouched.
    if (*pbyId == 0) return jpgLibJPEGOut(__func__, 0, 0, pStatus);
    if (!IsOpenCompressor(*pbyId)) return jpgLibJPEGRefuseSequence(__func__, pbyId, pStatus);

    const uint8_t id = *pbyId;
    jpeg_compress_struct* cinfo = &ljJCS[id];
    JpgErrorManager& err = ljJCSErr[id];
    long result = 0;
    long status = 0;
    IMVA_LOG(kLjLogSlot, kSrc, "Finish compression: Id=%d\n", id);
    bool ok = true;
    // Without a single row there is no image to complete, so libjpeg's finish is skipped and only
    // the reset below runs.
    if (lljImagePosY[id] == 0 || cinfo->image_height == 0) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Bad value: ljJCS[byId].image_height=%d\n",
                 static_cast<int>(cinfo->image_height));
        result = -4003;
        status = -1007;
        ok = false;
    } else if (lljImagePosY[id] < static_cast<long>(cinfo->image_height)) {
        /* Cut short: libjpeg accepts the finish only for the rows it has. */
        cinfo->image_height = static_cast<JDIMENSION>(lljImagePosY[id]);
        // The result stays 0 at this point, so a short image is still delivered and the status
        // word carries the warning.
        status = -1007;
        IMVA_LOG(kLjLogError, kSrc,
                 "Warning!!Wrong jpeg length. byId=%d, lljImagePosY[byId]=%d, ljJCS[byId].image_height=%d\n", id,
                 static_cast<int>(lljImagePosY[id]), static_cast<int>(cinfo->image_height));
    }
    /* An interrupted finish leaves the stream incomplete; an interrupted
     * destroy has nothing left to lose. */
    ok = ok && jpgLibJPEGAfterCall(__func__, id, id, jpgLibJPEGGuard(err, [&] { LibJPEG_jpeg_finish_compress(cinfo); }),
                                   false, &result, &status);
    ok = ok && jpgLibJPEGAfterCall(__func__, id, id, jpgLibJPEGGuard(err, [&] { LibJPEG_jpeg_destroy_compress(cinfo); }),
                                   true, &result, &status);
    if (ok) {
        memset(cinfo, 0, sizeof *cinfo);
        memset(&err, 0, sizeof err);
        IMVA_LOG(kLjLogSlot, kSrc, "Output image buffer: Id=%d\n", id);
        // Must be read after the finish: until then the entry holds the buffer's capacity,
        // afterwards the length of the stream.
        const unsigned long length = ulljBufferSize[id];
        if (pbyljBuffer[id] && length != 0) {
            uint8_t* target = *pbyJFIF;
            if (!target) {
                // This block passes to the caller, who has to free it; the slot's own buffer stays
                // internal.
                target = jpgLibJPEGAllocate(__func__, jpgAllocateRetryExt, length);
                if (!target) {
                    result = -4001;
                    status = -1012;
                }
            }
            if (target) {
                memcpy(target, pbyljBuffer[id], length);
                *pbyJFIF = target;
                *pulJFIFBufferSize = length;
            }
            // Runs even when no target could be allocated, so the slot does not hold on to its
            // buffer.
            jpgFreeSlotBuffer(id);
            lljImagePosY[id] = 0;
        }
        // The libjpeg object is already destroyed and cleared, so the slot is marked free before
        // jpgReset sees it.
        nljCoderType[id] = kJpgCoderFree;
    }
    IMVA_LOG(kLjLogEntry, kSrc, "Out: pbyId[0]=%d\n", 0);
    jpgReset(pbyId, 0);
    return jpgLibJPEGOut(__func__, result, status, pStatus);
}

}  // namespace imva
