/* Crop engine input: JPEG strips joined into restart-marker streams, raw
 * strips kept as lines or, for long pages and in compact mode, encoded strip
 * by strip and joined the same way. */
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG.h"
#include "JPGImvaJpegCropInternal.h"

namespace imva {
namespace {

// Builds a slot's page as a linked list of stored images. JPEG strips of matching height are
// merged into one stream, while raw strips append lines to a raw image. Once a raw page gets long,
// or in compact mode, lines collect in pRawStrip, and each full buffer is encoded and sent back
// through jpgImvaSetInput as a JPEG strip. jpgImvaFinishInput must follow the last strip, because
// lines still waiting in pRawStrip are not part of the page until then. A failure in either call
// resets the slot, so the page has to be fed again from its first strip.
constexpr const char* kSrc = "JPGImvaJpegCrop";
// Smaller JPEG input is refused before any of it is parsed.
constexpr long kMinJpegSize = 256;
constexpr unsigned long kHeaderWindow = 2048;
// 65520 lines, the most one stored image may reach by joining. It fits the 16-bit height field of
// the JPEG frame header and is a multiple of both 8 and 16.
constexpr long kMaxImageLines = 0xFFF0;
// The restart interval of a JPEG stream is a 16-bit field, so a strip with more MCUs than this
// cannot be one interval.
constexpr long kMaxRestartInterval = 65535;
// Quality of strips encoded for storage while the caller has not asked for JPEG output; otherwise
// the caller's quality is used.
constexpr long kRawQuality = 30;
// Spare bytes per JPEG strip, covering what storing it can add: a six-byte restart interval
// segment and a two-byte end marker.
constexpr long kJpegRoom = 64;
// A raw page that would reach this length is moved to JPEG storage.
constexpr double kRawPageInches = 32.0;

// Sets the status and returns the message code, so that a failing path is one return statement.
// The status pointer must not be null here.
long Fail(long* status, long s, long msg) {
    *status = s;
    return msg;
}

bool ValidBits(long bits) { return bits == 8 || bits == 24 || bits == 32; }

/* Encoder settings of a strip the engine encodes itself. */
NIDATA StripSettings(long bits, long seq, long width, long lines, long step, long xRes, long yRes, long jpegOut,
                     uint8_t quality) {
    // Starting from a zeroed record leaves every setting not assigned below at 0. The pixel order
    // picks the mode: sequence 2 gives 0x08, 5 gives 0x10 and other colour gives 0x04. Input and
    // output modes are equal.
    NIDATA ni{};
    auto& in = ni.InImage;
    auto& out = ni.OutImage;
    const uint8_t q = jpegOut ? quality : uint8_t(kRawQuality);
    if (bits == 8) {
        in.ScanMode = 2;
        in.SamplePerPixel = 1;
        out.OutMode = 2;
        out.Gray.Compression = 2;
        out.Gray.JPEGQuality = q;
    } else {
        const uint8_t mode = seq == 2 ? 0x08 : seq == 5 ? 0x10 : 0x04;
        in.ScanMode = mode;
        in.SamplePerPixel = mode == 0x04 ? 3 : 4;
        out.OutMode = mode;
        out.Color.Compression = 2;
        out.Color.JPEGQuality = q;
    }
    in.BitsPerPixel = uint8_t(bits);
    in.Pixel = uint32_t(width);
    in.Line = uint32_t(lines);
    in.BytesPerLine = uint32_t(step);
    in.XRes = uint16_t(xRes);
    in.YRes = uint16_t(yRes);
    return ni;
}

// JPEG stores its 16-bit fields high byte first: the bytes 01 2C read as 300.
uint16_t ReadBE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void WriteBE16(uint8_t* p, long v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

/* Where the parts of a JFIF strip lie. */
struct StripLayout {
    // Stays -1 when the header has no baseline frame segment. The strip is then stored by itself,
    // since its height could not be raised when more lines are joined.
    long heightPos = -1;  /* the SOF0 height */
    long intervalPos = -1; /* the DRI interval */
    long sosOffset = -1;
    // Scan data occupies dataStart up to but not including dataEnd.
    long dataStart = 0;
    long dataEnd = 0;
};

/* Walks the segments up to the first SOS, which must begin in the first 2048
 * bytes. The data end is the final EOI (the stream's size without one), less
 * a restart marker right before it. */
bool LocateParts(const uint8_t* p, unsigned long size, StripLayout* layout) {
    IMVA_LOG(kImvaCropDetail, kSrc, "Detect tag of JFIF\n");
    unsigned long at = 2; /* after SOI */
    // Needs four readable bytes, the marker and its length, before a segment is looked at.
    while (at + 3 < size && at < kHeaderWindow) {
        if (p[at] != 0xFF) return false;
        const uint8_t marker = p[at + 1];
        // A marker may be preceded by extra 0xFF fill bytes; step over one and look again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // The length counts its own two bytes but not the marker, so less than 2 is malformed and
        // the next segment starts at 2 + length.
        const unsigned long length = ReadBE16(p + at + 2);
        if (length < 2 || at + 2 + length > size) return false;
        // After the marker (2), length (2) and precision (1) comes the height, hence offset 5. The
        // interval of a DRI segment follows its length directly, hence offset 4.
        if (marker == 0xC0 && length >= 7) layout->heightPos = long(at + 5);
        if (marker == 0xDD && length >= 4) layout->intervalPos = long(at + 4);
        if (marker == 0xDA) {
            layout->sosOffset = long(at);
            layout->dataStart = long(at + 2 + length);
            break;
        }
        at += 2 + length;
    }
    if (layout->sosOffset < 0) return false;
    long end = long(size);
    // Searching backwards drops anything that trails the end marker. Scan data cannot imitate the
    // marker, because an 0xFF data byte is followed by a stuffed 0.
    for (long i = long(size) - 2; i >= layout->dataStart; --i) {
        if (p[i] == 0xFF && p[i + 1] == 0xD9) {
            end = i;
            break;
        }
    }
    // Joining writes its own restart marker between strips, so one left at the end would make two
    // in a row. With FF D3 FF D9 at the end, the data stops before FF D3.
    if (end - 2 >= layout->dataStart && p[end - 2] == 0xFF && (p[end - 1] & 0xF8) == 0xD0) end -= 2;
    layout->dataEnd = end;
    return true;
}

// Returns null for an empty list; otherwise the tail, the one image that can still grow.
JpgImage* LastImage(JPGCrop& slot) {
    JpgImage* image = slot.pFirst;
    while (image && image->pNext) image = image->pNext;
    return image;
}

void FreeImages(JpgImage* image) {
    while (image) {
        // The link is read before the node that holds it is freed.
        JpgImage* next = image->pNext;
        if (image->pMemory) FreeMemoryInternal(image->pMemory);
        FreeMemoryInternal(image);
        image = next;
    }
}

/* Encodes the lines gathered in pRawStrip and feeds them back as a JPEG strip. */
long FlushRawStrip(uint8_t* pbyId, long rear, long compact, long jpegOut, uint8_t quality, long* status) {
    // Recurses once into jpgImvaSetInput. The strip goes in as JPEG, a route that does not gather
    // lines, so no second flush can start from inside the first.
    JPGCrop& slot = jpgCrop[*pbyId];
    NIDATA ni = StripSettings(slot.nRawStripBits, slot.nRawStripSeq, slot.nImageWidth, slot.nRawStripLines,
                              slot.nRawStripStep, slot.nResolutionX, slot.nResolutionY, jpegOut, quality);
    uint8_t* jfif = nullptr;
    unsigned long size = 0;
    long msg = jpgImvaEncode(slot.pRawStrip, &jfif, &ni, &size, status);
    if (msg < 0) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Jpeg encoder failed: Out=%ld, Status=%ld\n", msg, *status);
        return msg;
    }
    // The lines now live in the encoded stream. The buffer itself is kept for the next strip, and
    // jpgImvaFinishInput frees it.
    slot.nRawStripLines = 0;
    const long bits = slot.nRawStripBits;
    // Depth, sequence, width, height and resolution passed here are replaced by what SetInput
    // reads from the stream itself.
    msg = jpgImvaSetInput(pbyId, rear, 1, jpegOut != 0, compact, jpegOut, quality, jfif, size, bits,
                          bits == 8 ? 0 : 1, slot.nImageWidth, ni.InImage.Line, slot.nRawStripStep,
                          slot.nResolutionX, slot.nResolutionY, status);
    if (msg < 0) IMVA_LOG(kImvaCropError, kSrc, "Error!!Jpeg encoder failed: Out=%ld, Status=%ld\n", msg, *status);
    // SetInput has copied the bytes into the stored image, so the encoder's buffer is released on
    // success and failure alike.
    FreeMemoryBlock(jfif);
    return msg;
}

/* Gathers raw lines into pRawStrip and encodes each full strip. */
long GatherRawLines(uint8_t* pbyId, long rear, long compact, long jpegOut, uint8_t quality, const uint8_t* src,
                    long lines, long srcStep, long bits, long seq, long width, long xRes, long yRes, long* status) {
    JPGCrop& slot = jpgCrop[*pbyId];
    // Bytes of one line without padding; pRawStrip holds its lines at this stride.
    const long packed = (bits * width + 7) / 8;
    // The first lines fix the format of the page and the size of the buffer, which then serves all
    // later strips.
    if (!slot.pRawStrip) {
        slot.nResolutionX = int32_t(xRes);
        slot.nResolutionY = int32_t(yRes);
        slot.nImageWidth = int32_t(width);
        // The highest strip whose 8x8 blocks still fit a 16-bit restart interval. Width 2480 gives
        // 310 blocks per row, 65535 / 310 = 211 rows and so 1688 lines, with 310 * 211 = 65410
        // blocks.
        slot.nRawStripMaxLines = int32_t(8 * (65535 / ((width + 7) / 8)));
        slot.nChannels = bits == 8 ? 1 : 3;
        slot.nDepth = 8;
        slot.nChannelSeq = bits == 8 ? 0 : 1;
        slot.nRawStripLines = 0;
        slot.nRawStripStep = int32_t(packed);
        slot.nRawStripBits = int32_t(bits);
        slot.nRawStripSeq = int32_t(seq);
        // Computed in 64 bits; a size beyond 32 bits leaves the pointer null and is reported as
        // low memory.
        const uint64_t bytes = uint64_t(slot.nRawStripMaxLines + 16) * uint64_t(packed);
        if (bytes <= UINT32_MAX) slot.pRawStrip = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(bytes), 0));
        if (!slot.pRawStrip) {
            IMVA_LOG(kImvaCropError, kSrc, "Low memory. Size = %d.\n", int(bytes));
            return Fail(status, -1012, -4001);
        }
        IMVA_LOG(kImvaCropProgress, kSrc, "AllocateMemory. pPtr=%p, Size=%u.\n", static_cast<void*>(slot.pRawStrip),
                 unsigned(bytes));
    } else if (slot.nRawStripBits != bits || slot.nImageWidth != width || slot.nRawStripSeq != seq) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal input parameters.\n");
        return Fail(status, -1007, -4003);
    }
    for (long line = 0; line < lines; ++line) {
        JPGCrop& s = jpgCrop[*pbyId];
        // Padding at the end of source lines is left behind, because just the packed bytes are
        // copied.
        memcpy(s.pRawStrip + size_t(s.nRawStripLines) * size_t(s.nRawStripStep), src + size_t(line) * size_t(srcStep),
               size_t(packed));
        // A strip is flushed the moment it is full, so there is room for the next line on entry to
        // the loop. A remainder waits for the next call or for jpgImvaFinishInput.
        if (++s.nRawStripLines < s.nRawStripMaxLines) continue;
        const long msg = FlushRawStrip(pbyId, rear, compact, jpegOut, quality, status);
        if (msg < 0) return msg;
    }
    return 0;
}

/* Moves the stored raw images of the slot into JPEG storage under a fresh id. */
long ConvertRawImages(uint8_t* pbyId, long rear, long compact, long jpegOut, uint8_t quality, long* status) {
    // The images are unhooked before the reset so that it cannot reach them; from here on this
    // function owns them and must free them on every path.
    JPGCrop& old = jpgCrop[*pbyId];
    JpgImage* detached = old.pFirst;
    old.pFirst = nullptr;
    // Copied out before the reset, after which the slot no longer describes these images.
    const long bits = long(old.nChannels) * 8, seq = old.nChannelSeq, width = old.nImageWidth,
               step = old.nImageWidthStep, xRes = old.nResolutionX, yRes = old.nResolutionY;
    jpgImvaReset(pbyId, 0);
    // May store a different id in *pbyId. Callers must look the slot up again and not go on with a
    // pointer taken earlier.
    long msg = jpgImvaAssignedImageId(pbyId, status);
    if (msg < 0) {
        FreeImages(detached);
        return msg;
    }
    while (detached) {
        JpgImage* image = detached;
        // Each image is cut from the list, encoded and freed before the next one, so the raw page
        // shrinks while the JPEG page grows.
        detached = image->pNext;
        image->pNext = nullptr;
        if (!image->pMemory || step < 1 || image->nImageLines < 1) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal input parameters.\n");
            msg = Fail(status, -1009, -4005);
        } else {
            msg = GatherRawLines(pbyId, rear, compact, jpegOut, quality, image->pMemory, image->nImageLines, step,
                                 bits, seq, width, xRes, yRes, status);
        }
        FreeImages(image);
        if (msg < 0) {
            // The remaining images belong to no slot any more, so a reset by the caller would not
            // release them.
            FreeImages(detached);
            return msg;
        }
    }
    return 0;
}

// For raw input the fields stay 0, which keeps the MCU tests in SetInput from acting on raw
// strips.
struct JpegStrip {
    long bits = 0, width = 0, height = 0, xRes = 0, yRes = 0;
    long mcuCount = 0, stripCount = 0, stripMcuCount = 0, mcuWidth = 0, mcuHeight = 0;
    StripLayout layout;
};

/* The work of jpgImvaSetInput after the id checks; the caller resets the slot on failure. */
long SetInput(uint8_t* pbyId, long rear, long isJpeg, long directOut, long compact, long jpegOut, uint8_t quality,
              const uint8_t* pSrc, unsigned long size, long bits, long seq, long width, long height, long step,
              long xRes, long yRes, long* status) {
    // Three outcomes: a JPEG strip is joined or stored, a raw strip is appended as lines, or a raw
    // strip is passed to GatherRawLines, which returns here later with JPEG strips. The pointer is
    // valid until ConvertRawImages runs.
    JPGCrop* slot = &jpgCrop[*pbyId];
    // Taken before an image is created; it still means "first strip of the page" further down.
    const bool listEmpty = slot->pFirst == nullptr;
    JpegStrip strip;
    if (isJpeg) {
        // Sizes are kept in 32-bit signed fields, and the upper limit leaves headroom for the
        // bytes that are added around the stream.
        if (size < kMinJpegSize || size > static_cast<unsigned long>(INT32_MAX - 2048)) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal input buffer: pSrc=%p, ulSrcJFIFSize=%u\n",
                     static_cast<const void*>(pSrc), unsigned(size));
            return Fail(status, -1007, -4003);
        }
        const long msg = jpgGetJFIFImageInfo(pSrc, size, &strip.bits, &strip.width, &strip.height, &strip.xRes,
                                             &strip.yRes, &strip.mcuCount, &strip.stripCount, &strip.stripMcuCount,
                                             &strip.mcuWidth, &strip.mcuHeight, status);
        if (msg < 0) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!! Out=%ld, Status=%ld\n", msg, *status);
            return msg;
        }
        if (!ValidBits(strip.bits)) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!!Bad value: BitsPerPixel=%ld\n", strip.bits);
            return Fail(status, -1014, -4002);
        }
        // The stream is the authority on its format; whatever the caller passed for these values
        // is ignored.
        bits = strip.bits;
        width = strip.width;
        height = strip.height;
        xRes = strip.xRes;
        yRes = strip.yRes;
        step = bits * width / 8;
        seq = bits == 8 ? 0 : 1;
    } else {
        if (!ValidBits(bits)) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!!Bad value: BitsPerPixel=0x%ld\n", bits);
            return Fail(status, -1014, -4002);
        }
        // The stride may exceed the packed line, as with padded lines, but must not be shorter.
        // The resolution has to be positive because it divides below.
        if (width < 1 || height < 1 || step < bits * width / 8 || xRes < 1 || yRes < 1) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal input parameters.\n");
            return Fail(status, -1007, -4003);
        }
        /* Pending raw lines mean JPEG storage as well: they are encoded later. */
        if (slot->nIsJpeg || slot->pRawStrip)
            return GatherRawLines(pbyId, rear, compact, jpegOut, quality, pSrc, height, step, bits, seq, width, xRes,
                                  yRes, status);
        // At 300 lines per inch the limit is 9600 lines. With 9000 stored, a strip of 500 gives
        // 31.7 inches and stays raw; a strip of 600 gives exactly 32 and leaves this branch.
        if (!compact && double(slot->nImageHeight + height) / double(yRes) < kRawPageInches) {
            /* kept raw */
        } else if (listEmpty) {
            return GatherRawLines(pbyId, rear, compact, jpegOut, quality, pSrc, height, step, bits, seq, width, xRes,
                                  yRes, status);
        } else {
            // Checked before the conversion, which would otherwise re-encode the whole stored page
            // just to reject this strip afterwards.
            if (slot->nImageWidth != width || long(slot->nChannels) * 8 != bits) {
                IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal input parameters.\n");
                return Fail(status, -1007, -4003);
            }
            const long msg = ConvertRawImages(pbyId, rear, compact, jpegOut, quality, status);
            if (msg < 0) return msg;
            // The id may have changed in the conversion, so the local slot pointer is no longer
            // used; GatherRawLines finds the slot through pbyId.
            return GatherRawLines(pbyId, rear, compact, jpegOut, quality, pSrc, height, step, bits, seq, width, xRes,
                                  yRes, status);
        }
    }

    if (width < 1 || height < 1 || xRes < 1 || yRes < 1) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal input parameters.\n");
        return Fail(status, -1007, -4003);
    }
    // A page keeps one storage kind, width and depth. Pixel order is compared for raw strips
    // alone, since for JPEG it is derived from the depth.
    if (!listEmpty && (slot->nIsJpeg != (isJpeg != 0) || slot->nImageWidth != width ||
                       long(slot->nChannels) * 8 != bits || (!isJpeg && slot->nChannelSeq != seq))) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal input parameters.\n");
        return Fail(status, -1007, -4003);
    }
    if (isJpeg && !LocateParts(pSrc, size, &strip.layout)) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Unsupport Jpeg image format.\n");
        return Fail(status, -1007, -4002);
    }
    const StripLayout& layout = strip.layout;
    // A strip that already contains restart intervals cannot be joined: a stream has one interval
    // length, and here that length must equal a whole strip.
    const bool ownRestarts = isJpeg && (strip.stripCount > 1 || strip.stripMcuCount != 0);
    const bool standsAlone = isJpeg && (layout.heightPos < 0 || ownRestarts);

    IMVA_LOG(kImvaCropDetail, kSrc, "Check if need to create a new image...\n");
    JpgImage* image = listEmpty ? nullptr : LastImage(*slot);
    // Such a strip opens an image of its own even if the last one is still open.
    bool needNew = listEmpty || strip.mcuCount > kMaxRestartInterval || standsAlone;
    if (!needNew) {
        if (image->nIsClosed) {
            needNew = true;
        } else if (image->nStripNum >= 1 && image->nImageLines / image->nStripNum < height) {
            image->nIsClosed = 1;
            needNew = true;
        } else if (image->nImageLines + height > kMaxImageLines) {
            image->nIsClosed = 1;
            needNew = true;
        }
    }
    // The first strip sets the page's format and clears the crop window and hand-out position left
    // in the slot.
    if (listEmpty) {
        slot->nIsJpeg = isJpeg != 0;
        // Direct output also applies to JPEG strips in compact mode. jpgImvaFinishInput flushes
        // with that mode set, so a page whose first stored strip comes from that flush gets it
        // too.
        slot->nDoDirectJpegOut = directOut ? 1 : (isJpeg && compact) ? 1 : 0;
        slot->nChannelSeq = int32_t(seq);
        slot->nImageHeight = 0;
        slot->nImageWidthStep = int32_t(step);
        slot->nImageStripNum = 0;
        slot->nCropTop = slot->nCropLeft = slot->nCropRight = slot->nCropBottom = 0;
        slot->nDesWidth = slot->nDesHeight = slot->nDesWidthStep = 0;
        slot->nNowPosOfImage = 0;
        slot->nChannels = int32_t(bits / 8);
        slot->nDepth = 8;
        slot->nImageWidth = int32_t(width);
        slot->nResolutionX = int32_t(xRes);
        slot->nResolutionY = int32_t(yRes);
    }
    // Raw lines are stored at the stride of the page's first strip, so the room is counted with
    // that stride and not with the caller's.
    const int64_t room = isJpeg ? int64_t(size) + kJpegRoom : int64_t(height) * slot->nImageWidthStep;
    // Both checks run in 64 bits before the narrowing to int below.
    if (room > INT32_MAX - 2048 || (!needNew && int64_t(image->nImageSize) + room > INT32_MAX - 2048)) {
        IMVA_LOG(kImvaCropError, kSrc, "Low memory. Size = %d.\n", int(room));
        return Fail(status, -1012, -4001);
    }
    if (needNew) {
        image = jpgImvaCreateImage(*pbyId, int(room), nullptr);
        if (!image) {
            IMVA_LOG(kImvaCropError, kSrc, "Low memory. Size = %d.\n", int(room));
            return Fail(status, -1012, -4001);
        }
    } else {
        if (!jpgImvaDoJpegResize(image, int(room))) {
            IMVA_LOG(kImvaCropError, kSrc, "Low memory. Size = %d.\n", int(room));
            return Fail(status, -1012, -4001);
        }
        // A strip of a different height may still be joined, but as the last one: the next would
        // begin in the middle of a restart interval. After strips of 128 lines, one of 100 closes
        // the image. This must run before the line count is updated.
        if (image->nStripNum >= 1 && image->nImageLines / image->nStripNum != height) image->nIsClosed = 1;
    }
    /* Only the last strip of a joined stream may end inside an MCU row. */
    if (isJpeg && (strip.mcuCount == 0 || strip.mcuCount > kMaxRestartInterval || standsAlone ||
                   (strip.mcuHeight > 0 && height % strip.mcuHeight != 0)))
        image->nIsClosed = 1;

    // Read after creating or resizing, which determine where the image's memory lies.
    uint8_t* mem = image->pMemory;
    if (!slot->nIsJpeg) {
        // Strides may differ between raw strips. If the first had 7440 bytes per line and this one
        // has 7680, the last 240 are dropped.
        const long lineBytes = step < slot->nImageWidthStep ? step : slot->nImageWidthStep;
        for (long line = 0; line < height; ++line)
            memcpy(mem + image->nImageSize + size_t(line) * slot->nImageWidthStep, pSrc + size_t(line) * size_t(step),
                   size_t(lineBytes));
        image->nImageSize += int32_t(height * slot->nImageWidthStep);
        if (image->nImageLines == 0) image->nStripLines = int32_t(height);
        image->nImageLines += int32_t(height);
    } else {
        // When this is false the image has been closed above, so no second strip will need the
        // interval.
        const bool setInterval = strip.mcuCount >= 1 && strip.mcuCount <= kMaxRestartInterval;
        if (image->nImageSize == 0) {
            // Without an interval in the header, one is inserted just before the scan header. A
            // strip of 4960 MCUs gives FF DD 00 04 13 60. The decoder then restarts its prediction
            // where each joined strip begins, as the strip's own encoder did.
            if (layout.intervalPos < 0) {
                memcpy(mem, pSrc, size_t(layout.sosOffset));
                image->nImageSize = int32_t(layout.sosOffset);
                if (setInterval) {
                    const uint8_t dri[6] = {0xFF, 0xDD, 0x00, 0x04, uint8_t(strip.mcuCount >> 8),
                                            uint8_t(strip.mcuCount)};
                    memcpy(mem + image->nImageSize, dri, sizeof dri);
                    image->nImageSize += 6;
                }
                memcpy(mem + image->nImageSize, pSrc + layout.sosOffset, size_t(layout.dataStart - layout.sosOffset));
                image->nImageSize += int32_t(layout.dataStart - layout.sosOffset);
            } else {
                memcpy(mem, pSrc, size_t(layout.dataStart));
                image->nImageSize = int32_t(layout.dataStart);
                // An existing segment with interval 0 is filled in; a strip with real intervals of
                // its own keeps them.
                if (setInterval && strip.stripMcuCount == 0) WriteBE16(mem + layout.intervalPos, strip.mcuCount);
            }
            // The offset holds in the stored copy as well, because the inserted segment lies
            // behind the frame header.
            image->nSOFHeightPos = int32_t(layout.heightPos);
        } else {
            // The image ends in FF D9; overwriting the last byte turns this end marker into a
            // restart marker. The second strip writes D0, the ninth D7 and the tenth D0 again, the
            // cycle of eight that JPEG prescribes.
            mem[image->nImageSize - 1] = uint8_t(0xD0 + (image->nStripNum - 1) % 8);
        }
        const long data = layout.dataEnd - layout.dataStart;
        if (data > 0) memcpy(mem + image->nImageSize, pSrc + layout.dataStart, size_t(data));
        image->nImageSize += int32_t(data);
        // Written after every strip, so the stored image is a complete stream between calls.
        mem[image->nImageSize] = 0xFF;
        mem[image->nImageSize + 1] = 0xD9;
        image->nImageSize += 2;
        if (image->nImageLines == 0) image->nStripLines = int32_t(height);
        image->nImageLines += int32_t(height);
        // Raises the height in the frame header to the lines joined so far: after two strips of
        // 128 lines it holds 256, the bytes 01 00.
        if (image->nSOFHeightPos >= 0) WriteBE16(mem + image->nSOFHeightPos, image->nImageLines);
        ++image->nStripNum;
    }
    // Counts stored images and not input strips: ten strips joined into one stream count as 1. The
    // hand-out decides by this number whether the page is in one piece.
    if (needNew) ++slot->nImageStripNum;
    slot->nImageHeight += int32_t(height);
    return 0;
}

/* Checks the caller's image id: a bad one is logged and gives the pair
 * -1015/-4000. The two input calls word a null address differently. */
bool CheckId(const uint8_t* pbyId, bool sayAddress, long* status, long* msg) {
    // An accepted id is at most 8 and therefore a valid index into the nine entries of jpgCrop.
    if (!pbyId && sayAddress) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal image Id address: pbyId=%p\n", static_cast<const void*>(pbyId));
    } else if (!pbyId) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal image Id: pbyId=%p\n", static_cast<const void*>(pbyId));
    } else if (*pbyId > kJpgCropMaxId) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal image Id: byId=%d\n", *pbyId);
    } else {
        return true;
    }
    *status = -1015, *msg = -4000;
    return false;
}

/* Ends an input call: a failure resets the slot of a valid id; the status
 * pair goes to the caller. */
long EndInput(uint8_t* pbyId, bool validId, long rear, long msg, long status, long* pStatus) {
    // The reset drops the strips stored earlier as well, so no half-filled page stays behind. An
    // invalid id must not reach it.
    if (msg < 0) {
        IMVA_LOG(kImvaCropError, kSrc, "Reset JpegCrop: IsRearSide=%ld, msg=%ld, lStatus=%ld\n", rear, msg, status);
        if (validId) jpgImvaReset(pbyId, 0);
    }
    IMVA_LOG(kImvaCropTrace, kSrc, "Out: msg=%ld, lStatus=%ld\n", msg, status);
    if (pStatus) *pStatus = status;
    return msg;
}

}  // namespace

// Feeds one strip. *pbyId is input and output: when a raw page turns into JPEG storage the page
// can move to another slot, so the caller must use the id it finds there afterwards. The source is
// copied and may be released after the call.
long jpgImvaSetInput(uint8_t* pbyId, long lIsRearSide, long lIsJpeg, long lDoDirectJpegOut, long lIsCompactMode,
                     long lIsJpegOut, uint8_t byJpegQuality, const uint8_t* pSrc, unsigned long ulSrcJFIFSize,
                     long lBitsPerPixel, long lChannelSeq, long lWidth, long lHeight, long lWidthStep,
                     long lResolutionX, long lResolutionY, long* pStatus) {
    IMVA_LOG(kImvaCropTrace, kSrc, "In: pbyId=%p, lIsRearSide=%ld, lIsJpeg=%ld\n", static_cast<void*>(pbyId),
             lIsRearSide, lIsJpeg);
    IMVA_LOG(kImvaCropTrace, kSrc, "In: lDoDirectJpegOut=%ld, lIsCompactMode=%ld\n", lDoDirectJpegOut, lIsCompactMode);
    IMVA_LOG(kImvaCropTrace, kSrc, "In: lIsJpegOut=%ld, byJpegQuality=%d\n", lIsJpegOut, byJpegQuality);
    IMVA_LOG(kImvaCropTrace, kSrc, "In: pSrc=%p, ulSrcJFIFSize=%u\n", static_cast<const void*>(pSrc),
             unsigned(ulSrcJFIFSize));
    IMVA_LOG(kImvaCropTrace, kSrc, "In: lBitsPerPixel=%ld, lWidth=%ld, lHeight=%ld, lWidthStep=%ld\n", lBitsPerPixel,
             lWidth, lHeight, lWidthStep);
    IMVA_LOG(kImvaCropTrace, kSrc, "In: lResolutionX=%ld, lResolutionY=%ld\n", lResolutionX, lResolutionY);
    IMVA_LOG(kImvaCropTrace, kSrc, "In: pStatus=%p\n", static_cast<void*>(pStatus));
    long status = 0, msg = 0;
    const bool validId = CheckId(pbyId, true, &status, &msg);
    if (validId) {
        // A null source fails like any other bad strip and also costs the page gathered so far.
        if (!pSrc) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal input buffer: pSrc=%p, ulSrcJFIFSize=%u\n",
                     static_cast<const void*>(pSrc), unsigned(ulSrcJFIFSize));
            status = -1018, msg = -4007;
        } else {
            msg = SetInput(pbyId, lIsRearSide, lIsJpeg, lDoDirectJpegOut, lIsCompactMode, lIsJpegOut, byJpegQuality,
                           pSrc, ulSrcJFIFSize, lBitsPerPixel, lChannelSeq, lWidth, lHeight, lWidthStep,
                           lResolutionX, lResolutionY, &status);
        }
    }
    return EndInput(pbyId, validId, lIsRearSide, msg, status, pStatus);
}

// Ends the page: encodes the lines still waiting and releases the gathering buffer. For a page
// without such lines it changes nothing in the stored images.
long jpgImvaFinishInput(uint8_t* pbyId, long lIsRearSide, long lIsJpegOut, uint8_t byJpegQuality, long* pStatus) {
    IMVA_LOG(kImvaCropTrace, kSrc, "In: pbyId=%p, lIsRearSide=%ld\n", static_cast<void*>(pbyId), lIsRearSide);
    IMVA_LOG(kImvaCropTrace, kSrc, "In: lIsJpegOut=%ld, byJpegQuality=%d\n", lIsJpegOut, byJpegQuality);
    IMVA_LOG(kImvaCropTrace, kSrc, "In: pStatus=%p\n", static_cast<void*>(pStatus));
    long status = 0, msg = 0;
    const bool validId = CheckId(pbyId, false, &status, &msg);
    if (validId) {
        if (jpgCrop[*pbyId].pRawStrip && jpgCrop[*pbyId].nRawStripLines >= 1) {
            // The remainder is usually lower than a full strip; SetInput then joins it as the last
            // strip and closes the image.
            msg = FlushRawStrip(pbyId, lIsRearSide, 1, lIsJpegOut, byJpegQuality, &status);
            if (msg < 0) IMVA_LOG(kImvaCropError, kSrc, "Error!!Input failed: Out=%ld, Status=%ld\n", msg, status);
        }
        // Runs after a failed flush too, so the slot is looked up again and the buffer is freed if
        // it is still there. Nulling the pointer lets the next raw page allocate a buffer for its
        // own width.
        JPGCrop& slot = jpgCrop[*pbyId];
        if (slot.pRawStrip) FreeMemoryInternal(slot.pRawStrip);
        slot.pRawStrip = nullptr;
        slot.nRawStripLines = slot.nRawStripMaxLines = 0;
    }
    return EndInput(pbyId, validId, lIsRearSide, msg, status, pStatus);
}

}  // namespace imva
