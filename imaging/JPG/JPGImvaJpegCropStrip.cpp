/* Stored page crop: the page a slot has gathered is cropped as a whole when
 * it is small enough, else handed out one strip per call, passed on as
 * stored or through the strip-wise content crop. */
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG.h"
#include "JPGImvaJpegCropInternal.h"
#include "JPGOvrJpegCropStrip.h"

namespace imva {
namespace {

// Delivers a slot's page through repeated calls of jpgImvaJpegCropStrip. If cropping or rotation
// is asked for, CropWhole first tries the page in one piece; if it declines or fails, HandOut
// gives out the next strip. nNowPosOfImage in the slot carries the position between calls, and the
// caller goes on while the status is -1036. A long fixed-size crop takes both steps: Refeed puts
// the cropped page back into a slot, and HandOut then serves it. The id can change on that way and
// returns in pNi->OutImage.InternalUse, so the same record should be passed to the next call.
constexpr const char* kSrc = "JPGImvaJpegCrop";
// Separates two cases: a single stored image must be shorter than this to be cropped whole, and a
// fixed-size output at least this long goes through Refeed.
constexpr double kLongPageInches = 42.0;
// 32768 lines; a higher page of several images is not decoded into one buffer.
constexpr int32_t kWholePageMaxLines = 0x8000;
// Added to the stored stream's size when a JPEG output buffer is allocated here.
constexpr uint64_t kJpegStripReserve = 4001024;
// 65520 lines, the strip height passed to the content crop for JPEG output; it stays within the
// 16-bit height of a JPEG frame.
constexpr long kJpegStripHeight = 0xFFF0;

// An unknown resolution gives 0 inches, which looks like a short page. The single-image test
// therefore also asks for a positive resolution.
double Inches(uint64_t lines, long resolution) { return resolution > 0 ? double(lines) / double(resolution) : 0.0; }

/* JPEG output and quality as the page's depth and the compressions ask. */
bool JpegOutput(const NIDATA& ni, long bits, uint8_t* quality) {
    // Just the compression setting that belongs to the page's depth counts; the other one may hold
    // anything.
    if (bits == 8 && ni.OutImage.Gray.Compression == 2) {
        *quality = ni.OutImage.Gray.JPEGQuality;
        return true;
    }
    if (bits != 8 && ni.OutImage.Color.Compression == 2) {
        *quality = ni.OutImage.Color.JPEGQuality;
        return true;
    }
    *quality = 0;
    return false;
}

/* A buffer that a failed whole-page crop left in a caller's null *pDes. */
void DropOutput(uint8_t** pDes, bool wasNull) {
    // A buffer the caller supplied is left alone. One allocated by the failed crop has to go,
    // because HandOut would otherwise take it for the caller's and write a strip of another size
    // into it.
    if (wasNull && *pDes) {
        FreeMemoryBlock(*pDes);
        *pDes = nullptr;
    }
}

/* Replaces the slot's page by the cropped raw page in `image` (described by
 * `page`) and sets pNi up for its fixed-size hand-out. */
long Refeed(NIDATA* pNi, const NIDATA& page, const uint8_t* image, uint8_t* id, long* status) {
    auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    // The low seven bits of the output mode tell gray (2) from colour, and the cropped colour page
    // is taken as 24-bit.
    const long bits = (page.OutImage.OutMode & 0x7F) == 2 ? 8 : 24;
    const long width = page.OutImage.ImageWidth, height = page.OutImage.ImageHeight;
    in.ScanMode = uint8_t(bits == 8 ? 2 : 4);
    in.BitsPerPixel = uint8_t(bits);
    in.SamplePerPixel = uint8_t(bits / 8);
    in.XRes = page.InImage.XRes;
    in.YRes = page.InImage.YRes;
    in.x = in.y = 0;
    // These steps belong to the crop that has just been done; leaving them set would apply them a
    // second time to the cropped page.
    out.Rotate = out.Merge2Side = out.EdgeCleanup = out.BadPixelRemoval = 0;
    in.Pixel = uint32_t(width);
    in.Line = uint32_t(height);
    in.BytesPerLine = uint32_t((bits * width + 7) / 8);
    // Replaces all crop bits, so the content crop is not repeated. The output size in pNi is still
    // the one the caller fixed, and HandOut reads it from there.
    out.AutoCrop = kFixedSizeCrop;
    const long rear = in.ScanType == 3 || (in.ScanType == 2 && in.CurPages % 2 == 0);
    uint8_t quality = 0;
    const bool jpegOut = JpegOutput(*pNi, bits, &quality);
    // Drops the source page. This is possible because the cropped image lies in a buffer of its
    // own.
    jpgImvaReset(id, 0);
    long msg = jpgImvaAssignedImageId(id, status);
    if (msg < 0) return msg;
    // The whole cropped page goes in as one raw strip, with stream size 0 because its extent
    // follows from the stride and height. If it is 32 inches or longer, the input side encodes it
    // strip by strip.
    msg = jpgImvaSetInput(id, rear, 0, 0, 0, jpegOut, quality, image, 0, bits, bits == 8 ? 0 : 1, width, height,
                          in.BytesPerLine, in.XRes, in.YRes, status);
    // Needed because a page taken over as JPEG can have its last lines still unencoded.
    if (msg >= 0) msg = jpgImvaFinishInput(id, rear, jpegOut, quality, status);
    // The specific codes of the input calls are replaced by the pair for a bad image id.
    if (msg < 0) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!\n");
        *status = -1015;
        return -4000;
    }
    IMVA_LOG(kImvaCropTrace, kSrc, "byId=%d\n", *id);
    if (*id > kJpgCropMaxId) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal image Id: byId=%d\n", *id);
        *status = -1015;
        return -4000;
    }
    return 0;
}

enum class Whole { Done, Refed, HandOut };

/* Crops the slot's page in one piece. Done: the page is delivered (or the
 * re-feed failed, with msg); Refed: the slot holds the cropped page for a
 * fixed-size hand-out; HandOut: hand the page out uncropped. */
Whole CropWhole(long longPageFlag, long contScan, const uint8_t* pReq, unsigned long reqSize, long reqLines,
                uint8_t** pDes, unsigned long* pulDesSize, int64_t* plStripHeight, NIDATA* pNi,
                LDOCUMENTINFO* pExtra, uint8_t* id, long* msg, long* status) {
    JPGCrop& slot = jpgCrop[*id];
    auto& out = pNi->OutImage;
    // At 200 lines per inch the limit is 8400 lines of requested output height.
    const bool longFixed =
        (out.AutoCrop & kFixedSizeCrop) && Inches(out.ImageHeight, slot.nResolutionY) >= kLongPageInches;
    // Several stored images can be cropped whole only by decoding them into one buffer, which is
    // done for JPEG storage. Several raw images go to the strip-wise route.
    const bool several = slot.nImageStripNum >= 2 && slot.nIsJpeg && slot.nImageHeight <= kWholePageMaxLines;
    // The position must still be 0: once a strip has been handed out, the rest of a one-image page
    // has to follow strip-wise.
    const bool single = slot.nImageStripNum == 1 && slot.nNowPosOfImage == 0 &&
                        Inches(slot.nImageHeight, slot.nResolutionY) < kLongPageInches && slot.nResolutionY > 0;
    if (!several && !single) return Whole::HandOut;

    // The crop works on a copy, so that after a failure HandOut finds the caller's settings
    // unchanged.
    NIDATA page = *pNi;
    auto& pin = page.InImage;
    auto& pout = page.OutImage;
    LDOCUMENTINFO doc{};
    uint8_t* raw = nullptr;       /* the decoded page of several images */
    uint8_t* local = nullptr;     /* the cropped page of a long fixed crop */
    const bool wasNull = *pDes == nullptr;
    long cropMsg = 0;
    const uint8_t* src;
    unsigned long srcSize = 0;
    if (several) {
        const uint64_t bytes = uint64_t(slot.nImageHeight) * uint64_t(slot.nImageWidthStep);
        // Too large a page or a failed allocation is no error: the page can still go out in
        // strips.
        if (bytes <= UINT32_MAX) raw = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint32_t(bytes), 0));
        if (!raw) return Whole::HandOut;
        IMVA_LOG(kImvaCropDetail, kSrc, "AllocateMemory. pSrcImageMem=%p, Size=%u.\n", static_cast<void*>(raw),
                 unsigned(bytes));
        int decoded = 0;
        int64_t line = 0;
        for (JpgImage* image = slot.pFirst; image; image = image->pNext, ++decoded) {
            NIDATA dec{};
            uint8_t* at = raw + line * slot.nImageWidthStep;
            long decStatus = 0;
            // The order matters: the bounds test comes first and keeps the decoder from writing
            // past the page buffer. The height test then catches a stream that yields another
            // number of lines than the slot recorded.
            if (line + image->nImageLines > slot.nImageHeight ||
                jpgImvaDecode(image->pMemory, &at, &dec, static_cast<unsigned long>(image->nImageSize), &decStatus) < 0 ||
                int64_t(dec.OutImage.ImageHeight) != image->nImageLines) {
                IMVA_LOG(kImvaCropError, kSrc, "Jpeg failed! Don't support single cropping and deskewing.\n");
                break;
            }
            line += image->nImageLines;
        }
        // One image that could not be decoded leaves a gap, so the partial page is discarded and
        // the stored strips are used.
        if (decoded < slot.nImageStripNum) {
            IMVA_LOG(kImvaCropError, kSrc, "Don't support single cropping and deskewing.\n");
            FreeMemoryInternal(raw);
            return Whole::HandOut;
        }
        const uint8_t kind = slot.nChannels == 1 ? 2 : 4;
        // Clears bit 0x80, which marks a JPEG source in the branch below; the source here is
        // decoded lines.
        pin.ScanMode = uint8_t((pin.ScanMode & 0x78) | kind);
        pin.BitsPerPixel = uint8_t(slot.nChannels == 1 ? 8 : 24);
        pin.SamplePerPixel = uint8_t(slot.nChannels == 1 ? 1 : 3);
        pin.Pixel = uint32_t(slot.nImageWidth);
        pin.Line = uint32_t(slot.nImageHeight);
        pin.BytesPerLine = uint32_t(slot.nImageWidthStep);
        src = raw;
    } else {
        const JpgImage& image = *slot.pFirst;
        const uint8_t kind = slot.nChannels == 1   ? 2
                             : slot.nChannelSeq == 2 ? 0x08
                             : slot.nChannelSeq == 5 ? 0x10
                                                     : 0x04;
        pin.ScanMode = uint8_t(kind | (slot.nIsJpeg ? 0x80 : 0));
        pin.SamplePerPixel = uint8_t(slot.nChannels);
        pin.BitsPerPixel = uint8_t(slot.nChannels * slot.nDepth);
        pin.BytesPerLine = uint32_t(slot.nImageWidthStep);
        /* The slot knows its raw page; the caller's record describes only the last strip fed. */
        pin.Pixel = uint32_t(slot.nImageWidth);
        pin.Line = uint32_t(slot.nImageHeight);
        src = image.pMemory;
        // Size 0 goes with raw lines, whose extent is given by the stride and the height.
        srcSize = slot.nIsJpeg ? static_cast<unsigned long>(image.nImageSize) : 0;
    }
    pin.x = pin.y = 0;
    pin.XRes = uint16_t(slot.nResolutionX);
    pin.YRes = uint16_t(slot.nResolutionY);
    if (longFixed) {
        // First step of a long fixed crop: crop by content into uncompressed lines. The fixed size
        // is applied later, when the re-fed page is handed out.
        pout.AutoCrop &= uint8_t(~kFixedSizeCrop);
        pout.Gray.Compression = pout.Color.Compression = 0;
        pout.OutMode = uint16_t((pout.OutMode & ~0xFF) | (slot.nChannels == 1 ? 2 : 4));
        if (!several) slot.nDoDirectJpegOut = 0;
        // The null local pointer makes the crop allocate the buffer, and no stream size is asked
        // for since the result is raw.
        cropMsg = jpgImvaJpegCrop(longPageFlag, contScan, 0, src, srcSize, pReq, reqSize, reqLines, &local, nullptr,
                                  &page, &doc, status);
    } else {
        cropMsg = jpgImvaJpegCrop(longPageFlag, contScan, slot.nDoDirectJpegOut != 0, src, srcSize, pReq, reqSize,
                                  reqLines, pDes, pulDesSize, &page, &doc, status);
    }
    // Not needed after the crop, whatever its result.
    if (raw) FreeMemoryInternal(raw);
    // A failed whole-page crop is not reported to the caller. Its buffers and status are cleared,
    // and the page goes out strip by strip.
    if (cropMsg < 0) {
        if (several)
            IMVA_LOG(kImvaCropError, kSrc, "Don't support single cropping and deskewing.\n");
        else
            IMVA_LOG(kImvaCropError, kSrc, "Don't support long page cropping on single strip.\n");
        if (local) FreeMemoryBlock(local);
        DropOutput(pDes, wasNull);
        *status = 0;
        return Whole::HandOut;
    }
    if (pExtra) pExtra->fSkewedAngle = doc.fSkewedAngle;
    if (longFixed) {
        *msg = Refeed(pNi, page, local, id, status);
        // Refeed has copied the lines into the slot. The slot reference taken at the top is not
        // used after this, since the page may now be under another id.
        FreeMemoryBlock(local);
        return *msg < 0 ? Whole::Done : Whole::Refed;
    }
    auto& in = pNi->InImage;
    in.x = in.y = 0;
    if (!several) {
        // Takes over the pixel format without bit 0x80.
        in.ScanMode |= uint8_t(pin.ScanMode & 0x7F);
        in.BitsPerPixel = pin.BitsPerPixel;
        in.SamplePerPixel = pin.SamplePerPixel;
        in.Pixel = uint32_t(slot.nImageWidth);
        in.Line = uint32_t(slot.nImageHeight);
        in.BytesPerLine = uint32_t(slot.nImageWidthStep);
        in.XRes = uint16_t(slot.nResolutionX);
        in.YRes = uint16_t(slot.nResolutionY);
    }
    // From the working copy, the output mode and the size found go back to the caller; the strip
    // height then equals the page height.
    out.OutMode = pout.OutMode;
    out.ImageWidth = pout.ImageWidth;
    out.ImageHeight = pout.ImageHeight;
    *plStripHeight = out.ImageHeight;
    *msg = 0;
    return Whole::Done;
}

/* The next strip of the slot's page, stored or through the content crop. */
long HandOut(uint8_t** pDes, unsigned long* pulDesSize, int64_t* plStripHeight, NIDATA* pNi, LDOCUMENTINFO* pExtra,
             uint8_t id, long* status) {
    JPGCrop& slot = jpgCrop[id];
    auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    // The input side of the record is rewritten from the slot on each call, so it describes the
    // stored page and not the last strip fed.
    in.BitsPerPixel = uint8_t(slot.nChannels * slot.nDepth);
    in.SamplePerPixel = uint8_t(slot.nChannels);
    in.x = in.y = 0;
    in.Pixel = uint32_t(slot.nImageWidth);
    in.Line = uint32_t(slot.nImageHeight);
    in.BytesPerLine = uint32_t(slot.nImageWidthStep);
    in.XRes = uint16_t(slot.nResolutionX);
    in.YRes = uint16_t(slot.nResolutionY);
    uint8_t quality = 0;
    bool jpegOut;
    long outSeq, outBits;
    // A gray page gives 8-bit gray output whatever mode was asked for. For colour, mode 0x08 gives
    // sequence 2 and 0x10 sequence 5, both at 32 bits; any other mode is set to 4 with 24 bits.
    if (slot.nChannels == 1) {
        jpegOut = out.Gray.Compression == 2;
        quality = out.Gray.JPEGQuality;
        outSeq = 0, outBits = 8;
        out.OutMode = uint16_t((out.OutMode & ~0x7F) | 2);
    } else {
        jpegOut = out.Color.Compression == 2;
        quality = out.Color.JPEGQuality;
        const int mode = out.OutMode & 0x7F;
        if (mode == 0x08) {
            outSeq = 2, outBits = 32;
        } else if (mode == 0x10) {
            outSeq = 5, outBits = 32;
        } else {
            out.OutMode = uint16_t((out.OutMode & ~0x7F) | 4);
            outSeq = 1, outBits = 24;
        }
    }
    // A JPEG result is useless without its length, so this is refused before the position moves.
    if (jpegOut && !pulDesSize) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Bad value: pulDesJFIFSize=%p\n", static_cast<void*>(pulDesSize));
        *status = -1013;
        return -4003;
    }
    // The flag marks the output as JPEG; left set on raw output it would misdescribe the lines.
    if (!jpegOut && (out.OutMode & kJpegAccess)) {
        IMVA_LOG(kImvaCropError, kSrc,
                 "Warning!! nDoOutputJpeg=%d, but pNi->OutImage.OutMode=%d has set with JPEGACCESS. Remove "
                 "JPEGACCESS setting.\n",
                 0, out.OutMode);
        out.OutMode &= uint16_t(~kJpegAccess);
    }
    const bool fixed = out.AutoCrop & kFixedSizeCrop;
    long stripHeight = 0, width = 0, height = 0, step = 0;
    unsigned long jpegSize = 0;
    // A stored image is passed on as it is when its kind matches the wanted output and no content
    // or fixed-size crop is asked. JPEG also needs the slot's direct flag, since the requested
    // quality is not applied on this route. All else goes through JPGOvrJpegCropStrip.
    if (jpegOut == (slot.nIsJpeg != 0) && !fixed && !(out.AutoCrop & kAutoCropOn) &&
        (!slot.nIsJpeg || slot.nDoDirectJpegOut)) {
        int64_t start = 0;
        JpgImage* image = slot.pFirst;
        // Finds the image that begins at the current position. With images of 1000, 1000 and 500
        // lines and position 2000, two are skipped and the third is taken. At position 2500 none
        // is left, and the call fails.
        while (image && start + image->nImageLines <= slot.nNowPosOfImage) {
            start += image->nImageLines;
            image = image->pNext;
        }
        if (!image || !image->pMemory) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!! Out=%d, Status=%d\n", -4003, -1007);
            *status = -1007;
            return -4003;
        }
        // On the first strip the crop window is set to the full page, because this route cuts
        // nothing off.
        if (slot.nNowPosOfImage < 1) {
            slot.nCropTop = 0;
            slot.nCropLeft = 0;
            slot.nCropRight = slot.nImageWidth;
            slot.nCropBottom = slot.nImageHeight;
            slot.nDesWidth = slot.nImageWidth;
            slot.nDesHeight = slot.nImageHeight;
            slot.nDesWidthStep = slot.nImageWidthStep;
        }
        if (slot.nIsJpeg) {
            if (!*pDes) {
                const uint64_t bytes = uint64_t(image->nImageSize) + kJpegStripReserve;
                *pDes = bytes <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(bytes), 0))
                                            : nullptr;
                if (!*pDes) {
                    IMVA_LOG(kImvaCropError, kSrc, "Low memory!! Size=%u\n", unsigned(bytes));
                    *status = -1012;
                    return -4001;
                }
                IMVA_LOG(kImvaCropDetail, kSrc, "AllocateMemory. pDes[0]=%p, Size=%u.\n", static_cast<void*>(*pDes),
                         unsigned(bytes));
                jpgImvaCheckBuffer(*pDes, bytes);
            }
            // A buffer passed in by the caller must hold the whole stored stream; its capacity is
            // not known here.
            memcpy(*pDes, image->pMemory, size_t(image->nImageSize));
            jpegSize = static_cast<unsigned long>(image->nImageSize);
        } else {
            // Output lines are packed: 2480 pixels at 24 bits take 7440 bytes, whatever the stored
            // stride.
            const long outStep = (outBits * slot.nImageWidth + 7) / 8;
            if (!*pDes) {
                const uint64_t bytes = uint64_t(image->nImageLines + 1) * uint64_t(outStep);
                *pDes = bytes <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(bytes), 0))
                                            : nullptr;
                if (!*pDes) {
                    IMVA_LOG(kImvaCropError, kSrc, "Low memory!! Size=%u\n", unsigned(bytes));
                    *status = -1012;
                    return -4001;
                }
                jpgImvaCheckBuffer(*pDes, bytes);
            }
            const long msg = jpgImvaConvertLines(image->pMemory, slot.nImageWidthStep, slot.nChannels * 8,
                                                 slot.nChannelSeq, *pDes, outStep, outBits, outSeq, slot.nImageWidth,
                                                 image->nImageLines, status);
            if (msg < 0) return msg;
            step = outStep;
        }
        // Advances after the strip has been copied, so a failure above leaves the position where
        // it was.
        slot.nNowPosOfImage += image->nImageLines;
        // The last strip brings the position to the page height and the status to 0. With 2500
        // lines, the calls ending at 1000 and 2000 report more strips.
        if (slot.nNowPosOfImage < slot.nDesHeight) {
            *status = kJpgCropMoreStrips;
        } else {
            slot.nNowPosOfImage = slot.nDesHeight;
            *status = 0;
        }
        stripHeight = image->nImageLines;
        width = slot.nDesWidth;
        height = slot.nDesHeight;
    } else {
        // Colour for output areas the page does not cover; a gray page uses its one value three
        // times.
        long fill[3];
        if (in.BitsPerPixel == 8) {
            fill[0] = fill[1] = fill[2] = out.Gray.BackgroundColor;
        } else {
            fill[0] = out.Color.BackgroundColorR;
            fill[1] = out.Color.BackgroundColorG;
            fill[2] = out.Color.BackgroundColorB;
        }
        // For a fixed size, width, height and stride go in as demands. Otherwise they go in as 0
        // and the content crop fills them.
        if (fixed) {
            width = out.ImageWidth;
            height = out.ImageHeight;
            step = (outBits * width + 7) / 8;
        }
        // The coders are started around this one call and stopped before its result is looked at,
        // so the error return cannot leave them running.
        jpgEncoderRun();
        jpgDecoderRun();
        const long msg = JPGOvrJpegCropStrip(jpgImvaThreadCount(), out.AutoCrop & kAutoCropOn, fixed ? 1 : 0,
                                             slot.nIsJpeg, &slot, jpegOut ? 1 : 0, jpegOut ? kJpegStripHeight : 0,
                                             quality, pDes, &jpegSize, outSeq, fill, &stripHeight, &width, &height,
                                             &step, status);
        jpgEncoderStop();
        jpgDecoderStop();
        if (msg < 0) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!! Out=%ld, Status=%ld\n", msg, *status);
            return msg;
        }
    }
    // The flag and the size are set together, so the caller can tell from the record that *pDes
    // holds a stream.
    if (jpegOut) {
        out.OutMode |= kJpegAccess;
        *pulDesSize = jpegSize;
    }
    *plStripHeight = stripHeight;
    // The record gets the size of the whole output page, while *plStripHeight gives the lines of
    // this strip.
    out.ImageWidth = uint32_t(width);
    out.ImageHeight = uint32_t(height);
    // Strips are handed out without deskewing, so no angle is reported.
    if (pExtra) pExtra->fSkewedAngle = 0;
    // The cleanup works on pixel lines and is skipped for a JPEG stream.
    if (jpegOut || out.EdgeCleanup == 0) return 0;
    if (fixed) {
        IMVA_LOG(kImvaCropError, kSrc,
                 "Warning!!Disable EdgeCleanup. EdgeCleanup doesn't work with FIXEDSIZECROP mode.\n");
        return 0;
    }
    // Edges can be treated only with the entire page in the buffer, so a page delivered in several
    // strips gets no cleanup.
    if (stripHeight != height || height <= 0) return 0;
    uint8_t edge = out.EdgeCleanup;
    if (edge & kEdgeTaiwanIdCardBorder) {
        IMVA_LOG(kImvaCropError, kSrc,
                 "Warning!! When JpegCrop works on long page: nDoLongPageOnMultiStrip=%d, don't support "
                 "EDGE_TAIWANIDCARD and EDGE_TAIWANIDCARDBORDER mode.\n",
                 1);
        // Both card bits are removed and the others kept: 0x0D becomes 0x01, while 0x0C becomes 0
        // and ends the work here.
        edge &= uint8_t(~kEdgeTaiwanIdCardBorder);
    }
    if (edge == 0) return 0;
    // The cleanup writes its own status; the strip's status is put back on success, since the
    // caller's loop depends on it.
    const long done = *status;
    const long msg = jpgImvaEdgeCleanup(pDes, pNi, outBits, outSeq, width, height, step, edge, status);
    if (msg >= 0) *status = done;
    return msg;
}

}  // namespace

// Call again with the same record while the status is -1036. When *pDes is null a buffer is
// allocated, and a non-null *pDes is written to as it is, so a caller that wants a new buffer per
// strip must clear it between calls.
long jpgImvaJpegCropStrip(long lDoSetLongPage, long lIsContScan, const uint8_t* pSrcRequest,
                          unsigned long ulSrcRequestJFIFSize, long lSrcRequestLines, uint8_t** pDes,
                          unsigned long* pulDesJFIFSize, int64_t* plDesStripHeight, NIDATA* pNi,
                          LDOCUMENTINFO* pExtra, long* pStatus) {
    IMVA_LOG(kImvaCropTrace, kSrc, "In: lDoSetLongPage=%ld, lIsContScan=%ld\n", lDoSetLongPage, lIsContScan);
    IMVA_LOG(kImvaCropTrace, kSrc, "In: pSrcRequest=%p, ulSrcRequestJFIFSize=%u, lSrcRequestLines=%ld\n",
             static_cast<const void*>(pSrcRequest), unsigned(ulSrcRequestJFIFSize), lSrcRequestLines);
    IMVA_LOG(kImvaCropTrace, kSrc, "In: pDes=%p, pNi=%p, pulDesJFIFSize=%p, plDesStripHeight=%p\n",
             static_cast<void*>(pDes), static_cast<void*>(pNi), static_cast<void*>(pulDesJFIFSize),
             static_cast<void*>(plDesStripHeight));
    if (pDes) IMVA_LOG(kImvaCropTrace, kSrc, "In: pDes[0]=%p\n", static_cast<void*>(*pDes));
    IMVA_LOG(kImvaCropTrace, kSrc, "In: pStatus=%p\n", static_cast<void*>(pStatus));
    // Checked before anything else because the id and all settings come from this record.
    if (!pNi) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Bad value: pNi=%p\n", static_cast<void*>(pNi));
        if (pStatus) *pStatus = -1013;
        return -4003;
    }
    auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    uint8_t id = out.InternalUse;
    IMVA_LOG(kImvaCropTrace, kSrc, "byId=%d\n", id);
    IMVA_LOG(kImvaCropTrace, kSrc, "In: AutoCrop=%d, Rotate=%d, EdgeCleanup=%d\n", out.AutoCrop, out.Rotate,
             out.EdgeCleanup);
    if (out.AutoCrop & kFixedSizeCrop)
        IMVA_LOG(kImvaCropTrace, kSrc, "In: FixedSizeCrop mode: ImageWidth=%u, ImageHeight=%u\n", out.ImageWidth,
                 out.ImageHeight);
    if (id > kJpgCropMaxId) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal image Id: byId=%d\n", id);
        if (pStatus) *pStatus = -1015;
        return -4000;
    }
    long msg = 0, status = 0;
    // Runs once; break leads to the common end, where the id and status are stored and the results
    // logged for failures too.
    do {
        // Cropping several documents at once is accepted for scan types 1 to 3 only.
        if ((in.ScanType < 1 || in.ScanType > 3) && (out.AutoCrop & kAutoCropMultiple)) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!!Wrong parameters. Not support multiple FB cropping.\n");
            status = -1007, msg = -4002;
            break;
        }
        if (!pDes || !plDesStripHeight) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal input buffer: nImageStripNum=%d, pDes=%p\n",
                     jpgCrop[id].nImageStripNum, static_cast<void*>(pDes));
            status = -1018, msg = -4007;
            break;
        }
        // Without a crop bit or rotation there is nothing to do to the page as a whole, so its
        // strips are handed out directly.
        if ((out.AutoCrop & kAutoCropAsked) || out.Rotate) {
            const Whole whole = CropWhole(lDoSetLongPage, lIsContScan, pSrcRequest, ulSrcRequestJFIFSize,
                                          lSrcRequestLines, pDes, pulDesJFIFSize, plDesStripHeight, pNi, pExtra, &id,
                                          &msg, &status);
            // After Refed, id names the slot with the cropped page and pNi asks for a fixed size,
            // so the same HandOut call serves both remaining results.
            if (whole == Whole::Done) break;
        }
        msg = HandOut(pDes, pulDesJFIFSize, plDesStripHeight, pNi, pExtra, id, &status);
    } while (false);
    if (pDes) IMVA_LOG(kImvaCropTrace, kSrc, "Out: *pDes=%p\n", static_cast<void*>(*pDes));
    if (pulDesJFIFSize) IMVA_LOG(kImvaCropTrace, kSrc, "Out: *pulDesJFIFSize=%u\n", unsigned(*pulDesJFIFSize));
    if (plDesStripHeight)
        IMVA_LOG(kImvaCropTrace, kSrc, "Out: *plDesStripHeight=%ld\n", static_cast<long>(*plDesStripHeight));
    // Tells the caller which slot to continue with; after a re-feed it can differ from the id that
    // came in.
    out.InternalUse = id;
    IMVA_LOG(kImvaCropTrace, kSrc, "Out: msg=%ld, lStatus=%ld\n", msg, status);
    if (pStatus) *pStatus = status;
    return msg;
}

}  // namespace imva
