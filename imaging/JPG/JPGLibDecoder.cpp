/*
 * Decodes a JPEG stream held in memory through the run-time bound libjpeg, strip by strip.
 * jpgLibJPEGDecoderInitialize opens a coder slot, reads the header, starts decompression and hands
 * out the slot number as the id; jpgLibJPEGDecoderReadStrip then delivers the next rows, and
 * jpgLibJPEGDecoderFinish destroys the object and frees the slot. Between calls the state lives in
 * global arrays indexed by the id: the libjpeg object, its error manager, the output layout and
 * the next row. After a guarded libjpeg call, a check turns recorded errors into result and
 * status.
 */
#include "JPG.h"

#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPGCommon.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGJpeg";

/* Bytes per pixel of the output layout and the positions of R, G, B and the
 * pad byte (-1: none) in a pixel. */
struct Layout {
    int bytes;
    int r, g, b, pad;
};
// Indexed by the slot's channel sequence, 0 to 5. A pixel with R 10, G 20, B 30 is stored as 30 20
// 10 under sequence 3, as 30 20 10 0 under 4 and as 0 10 20 30 under 5. The positions in entries 0
// and 1 aren't used for conversion, because libjpeg's own row already has that form.
constexpr Layout kLayouts[6] = {{1, 0, 0, 0, -1}, {3, 0, 1, 2, -1}, {4, 0, 1, 2, 3},
                                {3, 2, 1, 0, -1}, {4, 2, 1, 0, 3},  {4, 1, 2, 3, 0}};

bool IsOpenDecompressor(uint8_t id) { return jpgLibJPEGIsOpenCoder(id, kJpgCoderDecompress); }

/* Bits per pixel of the slot's output layout. */
long BitsOf(uint8_t id) {
    // With 8-bit samples this gives 8 for gray, 24 for sequences 1 and 3, and 32 for 2, 4 and 5.
    // The slot's sequence must be set before the call.
    return static_cast<long>(ljJDS[id].data_precision) * kLayouts[lljChannelSeq[id]].bytes;
}

/* Writes bits, size and resolution of the open slot into the given out-values. */
void ReportImage(const char* func, uint8_t id, long* plBitsPerPixel, long* plWidth, long* plHeight,
                 long* plResolutionX, long* plResolutionY, long* result, long* status) {
    // Values are written in the order bits, width, height, resolution. The first unsupported one
    // ends the report, so the earlier outputs are already filled and the later ones keep what the
    // caller had in them.
    const jpeg_decompress_struct& d = ljJDS[id];
    const auto fail = [&](const char* format, long value) {
        MDBG(kLjLogError, "", "", format, kSrc, __LINE__, func, static_cast<int>(value));
        *result = -4002;
        *status = -1006;
    };
    if (plBitsPerPixel) {
        *plBitsPerPixel = BitsOf(id);
        MDBG(kLjLogEntry, "", "", "[%s:%d] %s Out: plBitsPerPixel[0]=%d\n", kSrc, __LINE__, func,
             static_cast<int>(*plBitsPerPixel));
        if (*plBitsPerPixel != 8 && *plBitsPerPixel != 24 && *plBitsPerPixel != 32) {
            fail("[%s:%d] %s Error!!Unsupported image: plBitsPerPixel[0]=%d\n", *plBitsPerPixel);
            return;
        }
    }
    if (plWidth) {
        *plWidth = d.output_width;
        MDBG(kLjLogEntry, "", "", "[%s:%d] %s Out: plWidth[0]=%d\n", kSrc, __LINE__, func, static_cast<int>(*plWidth));
        if (*plWidth < 1) {
            fail("[%s:%d] %s Error!!Unsupported image: plWidth[0]=%d\n", *plWidth);
            return;
        }
    }
    if (plHeight) {
        *plHeight = d.output_height;
        MDBG(kLjLogEntry, "", "", "[%s:%d] %s Out: plHeight[0]=%d\n", kSrc, __LINE__, func,
             static_cast<int>(*plHeight));
        if (*plHeight < 1) {
            fail("[%s:%d] %s Error!!Unsupported image: plHeight[0]=%d\n", *plHeight);
            return;
        }
    }
    // Resolution is reported when both pointers are given. Unit 1 is dots per inch and is copied;
    // unit 2 is dots per centimetre and is converted with rounding: 118 x 2.54 + 0.5 = 300.22,
    // giving 300. For another unit both values stay as the caller set them, so the caller should
    // preset them.
    if (plResolutionX && plResolutionY) {
        if (d.density_unit == 1) {
            *plResolutionX = d.X_density;
            *plResolutionY = d.Y_density;
        } else if (d.density_unit == 2) {
            *plResolutionX = static_cast<long>(d.X_density * 2.54 + 0.5);
            *plResolutionY = static_cast<long>(d.Y_density * 2.54 + 0.5);
        }
        MDBG(kLjLogEntry, "", "", "[%s:%d] %s Out: plResolutionX[0]=%d\n", kSrc, __LINE__, func,
             static_cast<int>(*plResolutionX));
        MDBG(kLjLogEntry, "", "", "[%s:%d] %s Out: plResolutionY[0]=%d\n", kSrc, __LINE__, func,
             static_cast<int>(*plResolutionY));
    }
}

}  // namespace

// Arguments are checked before a slot is opened, so a bad call takes none. After that the steps
// form a chain on ok: the first failure skips the rest and the slot is given back at the end.
// Result 0 can come with status -1007 when libjpeg merely warned about the data.
long jpgLibJPEGDecoderInitialize(uint8_t* pbyId, const uint8_t* pbyJFIF, unsigned long ulJFIFSize,
                                 long lChannelSeq, long* plBitsPerPixel, long* plWidth, long* plHeight,
                                 long* plResolutionX, long* plResolutionY, long* pStatus) {
    IMVA_LOG(kLjLogEntry, kSrc, "In\n");
    IMVA_LOG(kLjLogEntry, kSrc, "In: pbyId=%p\n", static_cast<void*>(pbyId));
    IMVA_LOG(kLjLogEntry, kSrc, "In: pbyJFIF=%p, ulJFIFSize=%u\n", static_cast<const void*>(pbyJFIF),
             static_cast<unsigned>(ulJFIFSize));
    IMVA_LOG(kLjLogEntry, kSrc, "In: lChannelSeq=%d\n", static_cast<int>(lChannelSeq));
    if (!jpgImvaIsLibJPEGLoaded()) return jpgLibJPEGRefuseNotLoaded(__func__, pbyId, pStatus);
    if (!pbyJFIF || ulJFIFSize == 0) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Bad value: pbyJFIF=%p, ulJFIFSize=%u\n",
                 static_cast<const void*>(pbyJFIF), static_cast<unsigned>(ulJFIFSize));
        return jpgLibJPEGRefuse(__func__, pbyId, -4003, -1007, pStatus);
    }
    // The unsigned cast lets one comparison refuse both ends: -1 becomes a huge number and fails
    // just as 6 does. The value later indexes kLayouts, so it must stay within 0 to 5.
    if (static_cast<unsigned long>(lChannelSeq) > 5) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Bad value: lChannelSeq=%d\n", static_cast<int>(lChannelSeq));
        return jpgLibJPEGRefuse(__func__, pbyId, -4003, -1007, pStatus);
    }
    if (!pbyId) return jpgLibJPEGRefuseNoIdAddress(__func__, pStatus);
    if (*pbyId > kJpgLibStageMaxId) return jpgLibJPEGRefuseIdRange(__func__, pbyId, pStatus);

    long status = 0;
    uint8_t id = 0;
    long result = jpgLibJPEGOpenSlot(pbyId, kJpgCoderDecompress, &id, &status);
    if (result != 0) return jpgLibJPEGOut(__func__, result, status, pStatus);

    IMVA_LOG(kLjLogSlot, kSrc, "Set variables: Id=%d\n", id);
    // A valid layout index until the real one is known after the start of decompression.
    lljChannelSeq[id] = 0;
    jpeg_decompress_struct* cinfo = &ljJDS[id];
    JpgErrorManager& err = ljJDSErr[id];

    IMVA_LOG(kLjLogSetUp, kSrc, "Set LibJPEG_jpeg_std_error()\n");
    // Must come before jpeg_CreateDecompress, which can already raise errors through cinfo->err
    // and keeps this pointer when it clears the object.
    cinfo->err = jpgLibJPEGInitErrorManager(&err);
    const char* const func = __func__;
    // Nothing here is resumable: an interrupted call ends the initialisation even if the error
    // recorded a status alone. The lambda works on result and status of the enclosing function.
    const auto step = [&](bool completed) {
        return jpgLibJPEGAfterCall(func, id, id, completed, false, &result, &status);
    };
    /* The step of a call that tells its success: one that completed without
     * success fails the stream as malformed before the slot check. */
    const auto formatStep = [&](bool completed, bool succeeded) {
        // An interrupted call gave no return value, so succeeded is ignored for it and the
        // recorded error decides.
        if (!completed || succeeded) return step(completed);
        MDBG(kLjLogError, "", "", "[%s:%d] %s Error!!Wrong jpeg format.\n", kSrc, __LINE__, func);
        result = -4005;
        status = -1007;
        // Called for its effect on the slot: it takes out a pending record, which would otherwise
        // be charged to a later call. Its answer isn't needed.
        step(completed);
        return false;
    };
    IMVA_LOG(kLjLogSetUp, kSrc, "Set LibJPEG_jpeg_CreateDecompress()\n");
    bool ok = step(jpgLibJPEGGuard(err, [&] {
        // libjpeg compares the version and the structure size with its own and raises an error on
        // a mismatch, so a library built with another layout is refused before it touches the
        // fields.
        LibJPEG_jpeg_CreateDecompress(cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    }));
    if (ok) {
        ulljBufferSize[id] = ulJFIFSize;
        IMVA_LOG(kLjLogSetUp, kSrc, "Set LibJPEG_jpeg_mem_src()\n");
        // jpeg_mem_src keeps the pointer and doesn't copy the data, so the caller's stream must
        // stay in place and unchanged until the decoder is finished.
        ok = step(jpgLibJPEGGuard(err, [&] { LibJPEG_jpeg_mem_src(cinfo, pbyJFIF, ulJFIFSize); }));
    }
    if (ok) {
        IMVA_LOG(kLjLogSetUp, kSrc, "Set LibJPEG_jpeg_read_header()\n");
        int header = 0;
        // TRUE demands an image: a stream holding tables alone raises an error instead of
        // returning a separate code.
        const bool completed = jpgLibJPEGGuard(err, [&] { header = LibJPEG_jpeg_read_header(cinfo, TRUE); });
        ok = formatStep(completed, header == JPEG_HEADER_OK);
    }
    if (ok) {
        // The output colour space must be chosen between reading the header, which sets a default,
        // and starting decompression, which builds the conversion from it. Streams of 2
        // components, or of more than 4, end with -4002 / -1006.
        if (cinfo->num_components == 1) {
            cinfo->out_color_space = JCS_GRAYSCALE;
        } else if (cinfo->num_components == 3 || cinfo->num_components == 4) {
            cinfo->out_color_space = JCS_RGB;
        } else {
            IMVA_LOG(kLjLogError, kSrc, "Error!!Unsupported jpeg format.\n");
            result = -4002;
            status = -1006;
            ok = false;
        }
    }
    if (ok) {
        IMVA_LOG(kLjLogSlot, kSrc, "LibJPEG_jpeg_start_decompress: Id=%d\n", id);
        boolean started = FALSE;
        // This call settles output_width, output_height and output_components, so the checks and
        // the report below can't move ahead of it.
        const bool completed = jpgLibJPEGGuard(err, [&] { started = LibJPEG_jpeg_start_decompress(cinfo); });
        ok = formatStep(completed, started != FALSE);
    }
    if (ok) {
        IMVA_LOG(kLjLogSlot, kSrc, "Check image info: Id=%d\n", id);
        // The layouts count one byte per sample, so another precision can't be stored in them.
        if (cinfo->data_precision != 8) {
            IMVA_LOG(kLjLogError, kSrc, "Error!!Unsupported jpeg format.\n");
            result = -4002;
            status = -1006;
            ok = false;
        } else if (cinfo->output_width == 0 || cinfo->output_height == 0) {
            IMVA_LOG(kLjLogError, kSrc, "Error!!Wrong jpeg image size.\n");
            result = -4003;
            status = -1007;
            ok = false;
        }
    }
    if (ok) {
        IMVA_LOG(kLjLogSlot, kSrc, "Output information: Id=%d\n", id);
        // A gray stream gets sequence 0 whatever the caller asked for: a request for 4 still
        // yields 8 bits per pixel. For colour, 0 is replaced by 1, which gives R G B in 24 bits.
        if (cinfo->output_components == 1)
            lljChannelSeq[id] = 0;
        else
            lljChannelSeq[id] = lChannelSeq == 0 ? 1 : lChannelSeq;
        // Runs after the sequence is stored, because the bits per pixel are taken from it. It can
        // still set a failure, so the result is tested again below.
        ReportImage(__func__, id, plBitsPerPixel, plWidth, plHeight, plResolutionX, plResolutionY, &result,
                    &status);
    }
    IMVA_LOG(kLjLogEntry, kSrc, "Out: pbyId[0]=%d\n", result != 0 ? 0 : id);
    if (result != 0) {
        jpgReset(&id, 0);
    } else {
        *pbyId = id;
    }
    return jpgLibJPEGOut(__func__, result, status, pStatus);
}

// Delivers the rows that follow the last strip; the position is kept in the slot, so strips come
// in order and can't be reread. With *pbyBuffer null a block is allocated and passes to the caller
// on success. A failure gives up the id, and decoding must start again with
// jpgLibJPEGDecoderInitialize.
long jpgLibJPEGDecoderReadStrip(uint8_t* pbyId, uint8_t** pbyBuffer, long lLinesNum, long lBytesPerLine,
                                long* pStatus) {
    IMVA_LOG(kLjLogEntry, kSrc, "In\n");
    IMVA_LOG(kLjLogEntry, kSrc, "In: pbyId=%p, pbyBuffer=%p\n", static_cast<void*>(pbyId),
             static_cast<void*>(pbyBuffer));
    IMVA_LOG(kLjLogEntry, kSrc, "In: lLinesNum=%d, lBytesPerLine=%d\n", static_cast<int>(lLinesNum),
             static_cast<int>(lBytesPerLine));
    if (!jpgImvaIsLibJPEGLoaded()) return jpgLibJPEGRefuseNotLoaded(__func__, pbyId, pStatus);
    if (!pbyBuffer || lBytesPerLine < 1) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Bad value: pbyBuffer=%p, lLinesNum=%d, lBytesPerLine=%d\n",
                 static_cast<void*>(pbyBuffer), static_cast<int>(lLinesNum), static_cast<int>(lBytesPerLine));
        return jpgLibJPEGRefuse(__func__, pbyId, -4003, -1007, pStatus);
    }
    if (!pbyId) return jpgLibJPEGRefuseNoIdAddress(__func__, pStatus);
    /* Only an open decompressor may be read: any other slot has no usable object. */
    if (!IsOpenDecompressor(*pbyId)) return jpgLibJPEGRefuseSequence(__func__, pbyId, pStatus);

    const uint8_t id = *pbyId;
    jpeg_decompress_struct* cinfo = &ljJDS[id];
    JpgErrorManager& err = ljJDSErr[id];
    IMVA_LOG(kLjLogSlot, kSrc, "Set variables: Id=%d\n", id);
    const long height = cinfo->output_height;
    const long done = lljImagePosY[id];
    long n = lLinesNum;
    // On the first strip a count below 1 means the whole image; later it reads nothing. The next
    // line cuts the count at the bottom: with height 100 and 96 rows done, a request for 16
    // becomes 4.
    if (done == 0 && lLinesNum < 1) n = height;
    if (done + n > height) n = height - done;

    long result = 0;
    long status = 0;
    const Layout& layout = kLayouts[lljChannelSeq[id]];
    // Held in 64 bits so that the products with it don't overflow. A width of 101 needs 404 bytes
    // per line in sequence 2 but 303 in sequence 1.
    const uint64_t width = cinfo->output_width;
    /* The guard uses the layout's own bytes per pixel: the padded layouts
     * write four bytes per pixel, not the three that libjpeg delivers. */
    if (width * layout.bytes > static_cast<uint64_t>(lBytesPerLine)) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Bad value: lBytesPerLine=%d\n", static_cast<int>(lBytesPerLine));
        jpgReset(pbyId, 0);
        return jpgLibJPEGOut(__func__, -4003, -1007, pStatus);
    }
    /* Nothing left to read: no block is allocated either. */
    if (n < 1 || done >= height) {
        // This is a success: the id stays open for jpgLibJPEGDecoderFinish, and a null *pbyBuffer
        // stays null, so a caller must not take result 0 as proof of a block.
        IMVA_LOG(kLjLogSlot, kSrc, "DecoderReadStrip: Id=%d\n", id);
        IMVA_LOG(kLjLogEntry, kSrc, "Out: pbyId[0]=%d\n", id);
        return jpgLibJPEGOut(__func__, 0, 0, pStatus);
    }

    uint8_t* allocated = nullptr;
    if (!*pbyBuffer) {
        // The block covers the clamped row count, not the requested one, at the full line
        // distance. Bytes between the end of the pixels and lBytesPerLine aren't written here.
        const uint64_t size = static_cast<uint64_t>(n) * static_cast<uint64_t>(lBytesPerLine);
        allocated = jpgLibJPEGAllocate(__func__, jpgAllocateRetryExt, size);
        if (!allocated) {
            jpgReset(pbyId, 0);
            return jpgLibJPEGOut(__func__, -4001, -1012, pStatus);
        }
        *pbyBuffer = allocated;
    }
    uint8_t* row = nullptr;
    // libjpeg delivers three bytes R G B per pixel. Sequences 2 to 5 need another order or a pad
    // byte, so a row is read here first and then spread out; 0 and 1 are read straight into the
    // target.
    if (lljChannelSeq[id] >= 2) {
        const uint32_t size = static_cast<uint32_t>(cinfo->output_components * width);
        row = static_cast<uint8_t*>(jpgAllocateRetry(nullptr, size));
        if (!row) {
            IMVA_LOG(kLjLogError, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", -4001, static_cast<int>(size));
            // Recorded instead of returned, so that the common clean-up below also frees a block
            // allocated for the caller.
            result = -4001;
            status = -1012;
        }
    }
    if (result == 0) {
        IMVA_LOG(kLjLogSlot, kSrc, "DecoderReadStrip: Id=%d\n", id);
        uint8_t* const buffer = *pbyBuffer;
        // k places the row within this strip, while the slot's position counts through the whole
        // image; both limits must hold.
        for (long k = 0; k < n && lljImagePosY[id] < height; ++k) {
            uint8_t* target = buffer + k * lBytesPerLine;
            JSAMPROW line = row ? row : target;
            JDIMENSION delivered = 0;
            const bool completed =
                jpgLibJPEGGuard(err, [&] { delivered = LibJPEG_jpeg_read_scanlines(cinfo, &line, 1); });
            // libjpeg completed the call but gave no row. The slot's record is taken out first and
            // the status set afterwards, since the check could overwrite it. Unless a result was
            // recorded, the strip ends early with result 0 and status -1007.
            if (completed && delivered != 1) {
                IMVA_LOG(kLjLogError, kSrc, "Warning!!Wrong jpeg length.\n");
                jpgLibJPEGCheckSlot(__func__, id, id, &result, &status);
                status = -1007;
                break;
            }
            // Advanced before the check, so the position moves on even for a row whose read was
            // interrupted. A row with a mere warning is kept and the loop goes on.
            lljImagePosY[id]++;
            if (!jpgLibJPEGAfterCall(__func__, id, id, completed, false, &result, &status)) break;
            if (row) {
                for (uint64_t x = 0; x < width; ++x) {
                    uint8_t* pixel = target + x * layout.bytes;
                    // Pad position 0 is valid (sequence 5), so -1 alone marks a layout without a
                    // pad byte.
                    if (layout.pad >= 0) pixel[layout.pad] = 0;
                    pixel[layout.r] = row[3 * x];
                    pixel[layout.g] = row[3 * x + 1];
                    pixel[layout.b] = row[3 * x + 2];
                }
            }
        }
    }
    FreeMemoryInternal(row);
    IMVA_LOG(kLjLogEntry, kSrc, "Out: pbyId[0]=%d\n", result != 0 ? 0 : id);
    // A buffer supplied by the caller isn't freed; it may hold the rows read before the failure.
    // Status -1007 with result 0 doesn't come here, so the decoder stays open for the next strip.
    if (result != 0) {
        /* A failed call leaves the caller nothing to free. */
        if (allocated) {
            FreeMemoryBlock(allocated);
            *pbyBuffer = nullptr;
        }
        jpgReset(pbyId, 0);
    }
    return jpgLibJPEGOut(__func__, result, status, pStatus);
}

long jpgLibJPEGDecoderFinish(uint8_t* pbyId, long* pStatus) {
    IMVA_LOG(kLjLogEntry, kSrc, "In\n");
    IMVA_LOG(kLjLogEntry, kSrc, "In: pbyId=%p\n", static_cast<void*>(pbyId));
    if (!jpgImvaIsLibJPEGLoaded()) return jpgLibJPEGRefuseNotLoaded(__func__, pbyId, pStatus);
    if (!pbyId) return jpgLibJPEGRefuseNoIdAddress(__func__, pStatus);
    // Id 0 means nothing is open, so this counts as success and clean-up code may call it without
    // a test.
    if (*pbyId == 0) return jpgLibJPEGOut(__func__, 0, 0, pStatus);
    if (*pbyId > kJpgLibStageMaxId) return jpgLibJPEGRefuseIdRange(__func__, pbyId, pStatus);
    if (!IsOpenDecompressor(*pbyId)) return jpgLibJPEGRefuseSequence(__func__, pbyId, pStatus);

    const uint8_t id = *pbyId;
    jpeg_decompress_struct* cinfo = &ljJDS[id];
    JpgErrorManager& err = ljJDSErr[id];
    long result = 0;
    long status = 0;
    IMVA_LOG(kLjLogSlot, kSrc, "Finish decompression: Id=%d\n", id);
    /* A finish before the last row is normal: libjpeg's "too little data"
     * error records status -1007 only, and the object is destroyed next. */
    boolean finished = FALSE;
    const bool completed = jpgLibJPEGGuard(err, [&] { finished = LibJPEG_jpeg_finish_decompress(cinfo); });
    bool ok = true;
    if (completed && !finished) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Illegal image Id address: pbyId=%p\n", static_cast<void*>(pbyId));
        result = -4000;
        status = -1015;
        ok = false;
    }
    // The check stands to the left of && so that it runs and clears the slot's record even when ok
    // is already false.
    ok = jpgLibJPEGAfterCall(__func__, id, id, completed, true, &result, &status) && ok;
    if (ok) {
        // Destroying is a separate guarded step because an interrupted finish leaves libjpeg's
        // memory in place.
        ok = jpgLibJPEGAfterCall(__func__, id, id,
                                 jpgLibJPEGGuard(err, [&] { LibJPEG_jpeg_destroy_decompress(cinfo); }), true,
                                 &result, &status);
    }
    if (ok) {
        // Clearing has to follow the destroy call, which needs the pointers in the object to free
        // its memory. The slot is marked free last, after its buffer and position are reset.
        memset(cinfo, 0, sizeof *cinfo);
        memset(&err, 0, sizeof err);
        jpgFreeSlotBuffer(id);
        lljImagePosY[id] = 0;
        nljCoderType[id] = kJpgCoderFree;
    }
    IMVA_LOG(kLjLogEntry, kSrc, "Out: pbyId[0]=%d\n", 0);
    jpgReset(pbyId, 0);
    return jpgLibJPEGOut(__func__, result, status, pStatus);
}

// Works in two ways. With id 0 a temporary decoder is opened on the stream and finished again;
// with an id the values come from that slot, and the stream arguments are ignored. The bits per
// pixel can differ: a colour stream gives 24 with id 0, but 32 from a slot opened with sequence 4.
long jpgLibJPEGDecoderGetImageInfo(uint8_t* pbyId, const uint8_t* pbyJFIF, unsigned long ulJFIFSize,
                                   long* plBitsPerPixel, long* plWidth, long* plHeight, long* plResolutionX,
                                   long* plResolutionY, long* pStatus) {
    IMVA_LOG(kLjLogEntry, kSrc, "In\n");
    IMVA_LOG(kLjLogEntry, kSrc, "In: pbyId=%p, pbyJFIF=%p, ulJFIFSize=%u\n", static_cast<void*>(pbyId),
             static_cast<const void*>(pbyJFIF), static_cast<unsigned>(ulJFIFSize));
    /* An enquiry: a refusal leaves the caller's id as it is. */
    if (!jpgImvaIsLibJPEGLoaded()) return jpgLibJPEGRefuseNotLoaded(__func__, nullptr, pStatus);
    if (!pbyId) return jpgLibJPEGRefuseNoIdAddress(__func__, pStatus);
    if (*pbyId > kJpgLibStageMaxId) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Illegal image Id: byId=%d\n", *pbyId);
        return jpgLibJPEGOut(__func__, -4000, -1015, pStatus);
    }
    long result = 0;
    long status = 0;
    if (*pbyId == 0) {
        if (!pbyJFIF || ulJFIFSize == 0) {
            IMVA_LOG(kLjLogError, kSrc, "Error!!Bad value: pbyJFIF=%p, ulJFIFSize=%u\n",
                     static_cast<const void*>(pbyJFIF), static_cast<unsigned>(ulJFIFSize));
            return jpgLibJPEGOut(__func__, -4003, -1007, pStatus);
        }
        uint8_t temporary = 0;
        result = jpgLibJPEGDecoderInitialize(&temporary, pbyJFIF, ulJFIFSize, 0, plBitsPerPixel, plWidth, plHeight,
                                             plResolutionX, plResolutionY, &status);
        if (temporary != 0) {
            // Finishing before the last row normally yields status -1007. Passing null for the
            // status keeps that out of the answer, so the caller sees the status of the
            // initialisation.
            jpgLibJPEGDecoderFinish(&temporary, nullptr);
            jpgReset(&temporary, 0);
        }
        return jpgLibJPEGOut(__func__, result, status, pStatus);
    }
    const uint8_t id = *pbyId;
    IMVA_LOG(kLjLogSlot, kSrc, "Output information: Id=%d\n", id);
    ReportImage(__func__, id, plBitsPerPixel, plWidth, plHeight, plResolutionX, plResolutionY, &result, &status);
    return jpgLibJPEGOut(__func__, result, status, pStatus);
}

}  // namespace imva
