/* JPEG encoding and decoding exports: the system libjpeg when it is in use,
 * the library's own codec otherwise or when libjpeg fails. */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaMemory.h"
#include "ImvaraJpeg.h"
#include "JPG/JPG.h"

namespace {

constexpr const char* kSrc = "Interface.c";

// Rounds up to whole bytes: 8 bits give 1, 9 bits give 2, 0 bits give 0.
uint64_t CeilBytes(uint64_t bits) { return (bits + 7) / 8; }

/* Probes the raw input rectangle up to its last byte. */
long ProbeRaw(const uint8_t* src, const NIDATA* ni, long* status) {
    // The count is 64 bits wide while the probe is handed 32, so a larger image is probed up to
    // the limit instead of up to a wrapped, much smaller length.
    const uint64_t count = imva::ImvaImageByteCount(ni);
    return imva::MemoryAllocationTest(src, 1, count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count),
                                      status);
}

std::string DumpName(const char* prefix, unsigned page, const char* suffix) {
    char name[64];
    // The remainder keeps the number at four digits, so page 7 gives 0007 and page 12345 gives
    // 2345; dumps of pages 10000 apart share a name.
    snprintf(name, sizeof name, "%s%04u%s", prefix, page % 10000, suffix);
    return name;
}

/* Encodes through the system libjpeg; false when the own codec must take
 * over. A libjpeg error exit turns libjpeg off for the rest of the process. */
bool EncodeWithLibJpeg(const uint8_t* first, uint8_t** pDes, NIDATA* ni, long quality, long channel, long lineBytes,
                       unsigned long* size, long* status) {
    const auto& in = ni->InImage;
    // Taken before libjpeg can store a block of its own in *pDes; it later decides whether that
    // block may be freed here or belongs to the caller.
    uint8_t* const given = *pDes;
    // The coder id is local: the page is opened, written and finished within this call, and the id
    // in the caller's record is not involved.
    uint8_t id = 0;
    long stage = imva::jpgLibJPEGEncoderInitialize(&id, quality, channel, in.BitsPerPixel, in.Pixel, in.Line,
                                                   in.XRes, in.YRes, status);
    // The whole page goes in as a single strip of in.Line rows. Each stage runs only if the one
    // before answered 0, so stage ends up holding the first failure.
    if (stage == 0) stage = imva::jpgLibJPEGEncoderWriteStrip(&id, first, in.Line, lineBytes, status);
    if (stage == 0) {
        long finishStatus = 0;
        stage = imva::jpgLibJPEGEncoderFinish(&id, pDes, size, &finishStatus);
        if (stage == 0) {
            // The finish step reports into its own variable, so a zero from it does not wipe out a
            // status left by an earlier stage.
            if (finishStatus != 0) *status = finishStatus;
            imva::jpgReset(&id, 0);
            // An empty stream counts as a failure even though every stage answered 0, and the own
            // codec then encodes the page.
            return *size != 0;
        }
        /* A stream whose finish failed is broken: never hand it out. */
        if (!given && *pDes) {
            // Only a block that appeared during this call is released. A buffer the caller passed
            // in stays in *pDes for the own codec to write to.
            imva::FreeMemoryBlock(*pDes);
            *pDes = nullptr;
        }
        *size = 0;
        IMVA_LOG(1, kSrc, "Warning!! LibJpeg Finish stage throws exception. Ignore!! Msg=%ld, Status=%ld\n", stage,
                 finishStatus);
    }
    imva::jpgReset(&id, 0);
    // Only -4004 switches libjpeg off, by the argument 1; with 0 the same function is used as the
    // question whether libjpeg is in use. After any other failure the next page tries libjpeg
    // again.
    if (stage == -4004) {
        imva::jpgDoRunLibJPEG(1);
        IMVA_LOG(1, kSrc, "LibJpeg throws exception. Turn to use OvrJpeg. Msg=%ld, Status=%ld\n", stage, *status);
    }
    *status = 0;
    // The status was cleared just before, so the own codec does not inherit a code from the failed
    // attempt.
    return false;
}

// Writes the decoded picture's layout into InImage as well as OutImage. Later strips depend on
// this: they read Line and BytesPerLine back from InImage instead of parsing the header again.
void FillDecodedImage(NIDATA* ni, long bits, long width, long height, long lineBytes, long xRes, long yRes) {
    auto& in = ni->InImage;
    in.Pixel = static_cast<uint32_t>(width);
    in.Line = static_cast<uint32_t>(height);
    ni->OutImage.ImageWidth = in.Pixel;
    ni->OutImage.ImageHeight = in.Line;
    in.BitsPerPixel = static_cast<uint8_t>(bits);
    in.BytesPerLine = static_cast<uint32_t>(lineBytes);
    // A stream without a usable resolution leaves the values the caller put in the record.
    if (xRes > 0) in.XRes = static_cast<uint16_t>(xRes);
    if (yRes > 0) in.YRes = static_cast<uint16_t>(yRes);
    // The top bit of ScanMode survives while the mode below it is replaced: 0x84 with an 8-bit
    // picture becomes 0x82.
    const uint8_t jpegBit = in.ScanMode & 0x80;
    if (bits == 8) {
        in.ScanMode = jpegBit | 0x02;
        in.SamplePerPixel = 1;
    } else if (bits == 24) {
        in.ScanMode = jpegBit | 0x04;
        in.SamplePerPixel = 3;
    } else if (bits == 32) {
        // For 32 bits the mode is taken from the output mode the caller asked for, not from the
        // depth alone. Depths other than 8, 24 and 32 leave ScanMode and SamplePerPixel unchanged.
        in.ScanMode = jpegBit | (ni->OutImage.OutMode & 0x7F);
        in.SamplePerPixel = 4;
    }
}

// Kept across calls and used only to name the dumps of incoming streams; decoding does not depend
// on it.
unsigned g_decodeDumpCounter = 0;

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long JpegEncoder(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulJFIFSize, long* pStatus) {
    long result = 0, status = 0;
    IMVA_LOG(1, kSrc, "In\n");
    // Paired with jpgEncoderStop after the loop. Inside the loop, failures must leave by break,
    // not by return, or the stop call and the writing of pStatus would be skipped.
    imva::jpgEncoderRun();
    do {
        if (!pNi) {
            IMVA_LOG(1, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p, pulJFIFSize=%p\n", pSrc, pDes, nullptr, pulJFIFSize);
            IMVA_LOG(1, kSrc, "Error!!Bad value: pNi=%p, pulJFIFSize=%p\n", pNi, pulJFIFSize);
            status = -1013;
            result = -4003;
            break;
        }
        auto& in = pNi->InImage;
        // Comes before the image dump, which already reads the pixels of the whole rectangle.
        if ((result = ProbeRaw(pSrc, pNi, &status)) < 0) break;
        IMVA_LOG(1, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p, pulJFIFSize=%p\n", pSrc, pDes, pNi, pulJFIFSize);
        // The size is required even for a reset, since the check and the log line after the
        // branches read it.
        if (!pulJFIFSize) {
            IMVA_LOG(1, kSrc, "Error!!Bad value: pNi=%p, pulJFIFSize=%p\n", pNi, pulJFIFSize);
            status = -1013;
            result = -4003;
            break;
        }
        // The dump starts at pSrc, not at the rectangle, so its width and height include the
        // offsets x and y.
        if (pSrc)
            imva::MDBG_IMG(1, pSrc, in.x + in.Pixel, in.y + in.Line, in.BytesPerLine, in.ScanMode & 0x7F, in.XRes,
                           in.YRes, DumpName("ImvaJpegEN_", in.CurPages, "_pSrc.tif").c_str());
        if (pSrc || pDes) imva::ImvaLogInput(kSrc, __LINE__, __func__, pNi);

        // Two null pointers together ask for a reset: the coder named in the record is given up.
        // One null pointer alone is an error.
        if (!pSrc && !pDes) {
            IMVA_LOG(0x80000002, kSrc, "Reset Jpeg Encoder.\n");
            imva::jpgReset(&pNi->OutImage.InternalUse, 0);
        } else if (!pSrc || !pDes) {
            IMVA_LOG(1, kSrc, "Error!!Illegal input buffer: pSrc=%p, pDes=%p\n", pSrc, pDes);
            status = -1018;
            result = -4007;
            break;
        } else if ((in.ScanMode & 0x7F) < 2) {
            IMVA_LOG(1, kSrc, "Error!!Bad value: pNi->InImage.ScanMode=%d\n", in.ScanMode);
            status = -1006;
            result = -4003;
            break;
        } else {
            *pulJFIFSize = 0;
            // Both are set in each branch that goes on: 8-bit pages take their quality from the
            // Gray settings, 24-bit and 32-bit pages from the Color settings. Either group must
            // have Compression 2, otherwise the call ends with -1006.
            long quality, channel;
            if (in.BitsPerPixel == 8) {
                if (pNi->OutImage.Gray.Compression != 2) {
                    status = -1006;
                    result = -4003;
                    break;
                }
                quality = pNi->OutImage.Gray.JPEGQuality;
                channel = 0;
            } else if (in.BitsPerPixel == 24 || in.BitsPerPixel == 32) {
                if (pNi->OutImage.Color.Compression != 2) {
                    status = -1006;
                    result = -4003;
                    break;
                }
                quality = pNi->OutImage.Color.JPEGQuality;
                // Sequence 0 is turned into 1 because channel 0 is what the gray branch passes; a
                // colour page must not arrive at the codecs with it.
                const int sequence = imva::ImvaChannelSequence(in.ScanMode);
                channel = sequence == 0 ? 1 : sequence;
            } else {
                IMVA_LOG(1, kSrc, "Error!!Not supported: pNi->InImage.BitsPerPixel=%d\n", in.BitsPerPixel);
                status = -1014;
                result = -4002;
                break;
            }
            // Must stay ahead of the next two lines, which derive the row length and the address
            // of the first pixel from the record's fields.
            if ((result = imva::ImvaCheckRecord(kSrc, __func__, pNi, &status)) < 0) break;
            const uint64_t lineBytes = imva::ImvaLineLength(pNi);
            const uint8_t* first = imva::ImvaImageStart(pSrc, pNi);
            unsigned long size = 0;
            // The own codec runs when libjpeg is off or when the helper answers false. After a
            // libjpeg success, result keeps the answer of the record check. The 0x2000 bit of
            // OutMode is passed to the own codec only.
            if (!(imva::jpgDoRunLibJPEG(0) &&
                  EncodeWithLibJpeg(first, pDes, pNi, quality, channel, static_cast<long>(lineBytes), &size, &status)))
                result = imva::jpgEncoder(first, pDes, (pNi->OutImage.OutMode & 0x2000) ? 1 : 0, quality,
                                          in.BitsPerPixel, channel, in.Pixel, in.Line, static_cast<long>(lineBytes),
                                          in.XRes, in.YRes, &size, &status);
            *pulJFIFSize = size;
            pNi->OutImage.ImageWidth = in.Pixel;
            pNi->OutImage.ImageHeight = in.Line;
            // Bits are added and none are cleared: OutMode 0x2000 with ScanMode 0x04 becomes
            // 0x2084.
            pNi->OutImage.OutMode |= in.ScanMode | 0x80;
        }
        // A codec that answered 0 but produced no bytes is reported as a failure, so a result of 0
        // comes with a stream that is not empty.
        if (result == 0 && *pulJFIFSize == 0) {
            IMVA_LOG(1, kSrc, "Error!!Wrong Jpeg size: pulJFIFSize[0]=0x%d", 0);
            status = -1015;
            result = -4000;
        }
        IMVA_LOG(1, kSrc, "Out: OutImage.ImageWidth=%d, OutImage.ImageHeight=%d, ulJFIFSize=%ld\n",
                 pNi->OutImage.ImageWidth, pNi->OutImage.ImageHeight, static_cast<long>(*pulJFIFSize));
        if (pDes) {
            IMVA_LOG(1, kSrc, "Out: *pDes=%p\n", *pDes);
            if (*pDes && result >= 0 && *pulJFIFSize)
                imva::MDBG_RAWLv(1, *pDes, static_cast<uint32_t>(*pulJFIFSize),
                                 DumpName("ImvaJpegEN_", in.CurPages, "_pDes.jpg").c_str());
        }
    } while (false);
    // All steps work on the local status, so pStatus may be null and is written once, on failures
    // as well.
    if (pStatus) *pStatus = status;
    imva::jpgEncoderStop();
    IMVA_LOG(1, kSrc, "Out: Msg=%ld, Status=%ld\n", result, status);
    return result;
}

// Works in three ways: without pDes it only reads the header into the record; with JPEGDecodeLines
// 0 it decodes the whole page; otherwise it decodes one strip starting at JPEGDecodePosY. For
// strips the caller must pass the same record each time, because it carries the decoder id and the
// page's layout.
long JpegDecoder(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulJpegSize, long* pStatus) {
    long result = 0, status = 0;
    IMVA_LOG(1, kSrc, "In\n");
    imva::jpgDecoderRun();
    do {
        /* The size is read before anything else, so it is required with the record. */
        if (!pNi || !pulJpegSize) {
            IMVA_LOG(1, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p, pulJpegSize=%p\n", pSrc, pDes, pNi, pulJpegSize);
            IMVA_LOG(1, kSrc, "Error!!Bad value: pNi=%p, pulJpegSize=%p\n", pNi, pulJpegSize);
            status = -1013;
            result = -4003;
            break;
        }
        auto& in = pNi->InImage;
        auto& jpeg = pNi->OutImage.Jpeg;
        const unsigned long size = *pulJpegSize;
        if ((result = imva::MemoryAllocationTest(pSrc, 1, size > UINT32_MAX ? UINT32_MAX : uint32_t(size),
                                                 &status)) < 0)
            break;
        IMVA_LOG(1, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p, pulJpegSize=%p\n", pSrc, pDes, pNi, pulJpegSize);
        // Only the call for the top of the page dumps the stream; later strips bring the same page
        // again.
        if (pSrc && size && jpeg.JPEGDecodePosY == 0) {
            const uint32_t word = imva::ImvaDebugWord();
            if ((word & imva::kDebugLevelMask) > 4) {
                // At a debug level above 4 the image flag is set for this one dump and the
                // previous word is put back right after, so other dumps keep the configured
                // behaviour.
                imva::SetDebugWord(word | imva::kDebugImages);
                imva::MDBG_RAWLv(1, pSrc, uint32_t(size), "ImvaJpegDE_Current_pSrc.jpg");
                imva::SetDebugWord(word);
            }
            /* Pages without a number take the next number after the last dump. */
            if (in.CurPages) g_decodeDumpCounter = in.CurPages;
            imva::MDBG_RAWLv(1, pSrc, uint32_t(size),
                             DumpName("ImvaJpegDE_", g_decodeDumpCounter, "_pSrc.jpg").c_str());
            // After a page numbered 7, a page with CurPages 0 is dumped as 0008.
            ++g_decodeDumpCounter;
        }
        // The reset is handled before the line counts are judged, so leftover strip values in the
        // record cannot refuse it.
        if (!pSrc && !pDes) {
            IMVA_LOG(0x80000002, kSrc, "Reset Jpeg Decoder.\n");
            imva::jpgReset(&pNi->OutImage.InternalUse, 0);
            status = 0;
            result = 0;
            break;
        }
        // A strip below the top needs a line count, and counts must be multiples of 16: 64 passes,
        // 40 is refused, and 0 passes only at position 0, where it means the whole page.
        if ((jpeg.JPEGDecodePosY != 0 && jpeg.JPEGDecodeLines == 0) || jpeg.JPEGDecodeLines % 16 != 0) {
            IMVA_LOG(1, kSrc, "Error!!Wrong Jpeg decoding lines: Jpeg.JPEGDecodeLines=0x%d\n", jpeg.JPEGDecodeLines);
            status = -1007;
            result = -4003;
            break;
        }
        if (!pSrc || size == 0) {
            IMVA_LOG(1, kSrc, "Error!!Parameters: pSrc=%p, pulJpegSize=%p\n", pSrc, pulJpegSize);
            status = -1018;
            result = -4007;
            break;
        }
        // The channel order comes from the wanted output mode; the encoder takes it from the mode
        // of its input instead.
        const long channel = imva::ImvaChannelSequence(pNi->OutImage.OutMode);
        long bits = 0, width = 0, height = 0, lineBytes = 0, xRes = 0, yRes = 0;
        if (!pDes) {
            result = imva::jpgGetJFIFImageInfo(pSrc, size, &bits, &width, &height, &xRes, &yRes, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, &status);
            if (result < 0) break;
            // Rows are reported as packed: a picture 1001 pixels wide with 24 bits gets 3003 bytes
            // per line.
            lineBytes = static_cast<long>(CeilBytes(uint64_t(width) * bits));
            FillDecodedImage(pNi, bits, width, height, lineBytes, xRes, yRes);
        } else {
            uint8_t* const given = *pDes;
            bool decoded = false;
            // A reference into the record, not a copy: a decoder opened for the first strip must
            // still be found under this id when the next strip is asked for.
            uint8_t& id = pNi->OutImage.InternalUse;
            const bool later = jpeg.JPEGDecodePosY != 0;
            /* A strip-wise decode stays on the codec that opened its first
             * strip: a later strip goes to libjpeg only when its id names an
             * open libjpeg decoder. */
            const bool libjpeg =
                later ? imva::jpgLibJPEGIsOpenCoder(id, imva::kJpgCoderDecompress) : imva::jpgDoRunLibJPEG(0) != 0;
            if (libjpeg) {
                long stage = 0;
                if (!later) {
                    stage = imva::jpgLibJPEGDecoderInitialize(&id, pSrc, size, channel, &bits, &width, &height, &xRes,
                                                              &yRes, &status);
                    // The record is filled before any rows are read, because the strip length and
                    // the row pitch below are taken from it.
                    if (stage == 0) {
                        lineBytes = static_cast<long>(CeilBytes(uint64_t(width) * bits));
                        FillDecodedImage(pNi, bits, width, height, lineBytes, xRes, yRes);
                    }
                }
                if (stage == 0 && id != 0) {
                    // The last strip is cut to what is left. With 100 lines in strips of 64, the
                    // first call reads 64 lines and the second, at position 64, reads min(64, 36)
                    // = 36.
                    const long lines = jpeg.JPEGDecodeLines == 0
                                           ? long(in.Line)
                                           : std::min<long>(jpeg.JPEGDecodeLines, long(in.Line) - jpeg.JPEGDecodePosY);
                    stage = imva::jpgLibJPEGDecoderReadStrip(&id, pDes, lines, in.BytesPerLine, &status);
                    // In the same example the first call compares 100 with 64 and keeps the
                    // decoder open; the second compares 100 with 128 and closes it. Without this
                    // the decoder would stay open after the page.
                    const bool last = jpeg.JPEGDecodeLines == 0 ||
                                      in.Line <= uint32_t(jpeg.JPEGDecodePosY) + jpeg.JPEGDecodeLines;
                    if (stage == 0 && last) {
                        long finishStatus = 0;
                        stage = imva::jpgLibJPEGDecoderFinish(&id, &finishStatus);
                        if (stage == 0 && finishStatus != 0) status = finishStatus;
                    }
                    decoded = stage == 0;
                }
                if (!decoded) {
                    long finishStatus = 0;
                    // A decoder that is still open is closed before the own codec can use the same
                    // id field. The outcome of this finish is dropped, since the attempt has
                    // already failed.
                    if (id) imva::jpgLibJPEGDecoderFinish(&id, &finishStatus);
                    if (stage == -4004) {
                        // After an error exit in a later strip there is no restart: the rows above
                        // came from libjpeg, and its decoder is now closed. The status it set is
                        // passed on.
                        if (later) {
                            result = -4004;
                            break;
                        }
                        // At the top of the page nothing has been handed out yet, so libjpeg is
                        // switched off and the own codec decodes the same data from the start.
                        imva::jpgDoRunLibJPEG(1);
                        IMVA_LOG(1, kSrc, "LibJpeg throws exception. Turn to use OvrJpeg. Msg=%ld, Status=%ld\n",
                                 stage, status);
                    }
                    status = 0;
                }
            }
            if (!decoded) {
                // The own codec receives the strip position and length itself, and keeps its id in
                // the same record field libjpeg would use.
                result = imva::jpgDecoder(&pNi->OutImage.InternalUse, pSrc, pDes, size, jpeg.JPEGDecodePosY,
                                          jpeg.JPEGDecodeLines, channel, &bits, &width, &height, &lineBytes, &xRes,
                                          &yRes, &status);
                if (result < 0) break;
                FillDecodedImage(pNi, bits, width, height, lineBytes, xRes, yRes);
            }
            if (result == 0 && status == -1007) {
                /* Damaged data left the page undecoded from some line on: the
                 * decode failed, and what it wrote is not handed out. */
                IMVA_LOG(1, kSrc, "Error!!Damaged Jpeg data: pNi->InImage.Pixel=%d, pNi->InImage.Line=%d\n",
                         int(in.Pixel), int(in.Line));
                // The coder is given up with the page, so a following strip cannot continue from
                // the damaged data.
                imva::jpgReset(&id, 0);
                // Frees only a block created during this call; a buffer the caller supplied is
                // left in place, though its content is not valid.
                if (!given && *pDes) {
                    imva::FreeMemoryBlock(*pDes);
                    *pDes = nullptr;
                }
                result = -4005;
                break;
            }
        }
        IMVA_LOG(1, kSrc, "Out: pNi->InImage.BitsPerPixel=%d, pNi->InImage.Pixel=%d, pNi->InImage.Line=%d\n",
                 in.BitsPerPixel, in.Pixel, in.Line);
        if (pDes) {
            IMVA_LOG(1, kSrc, "Out: *pDes=%p\n", *pDes);
            const auto& out = pNi->OutImage;
            // Strips are not dumped: their buffer holds only part of the page, while the size used
            // here is that of the full page.
            if (jpeg.JPEGDecodeLines == 0 && result >= 0 && out.ImageWidth && out.ImageHeight)
                imva::MDBG_IMG(1, *pDes, out.ImageWidth, out.ImageHeight,
                               int32_t(CeilBytes(uint64_t(out.ImageWidth) * in.BitsPerPixel)), in.ScanMode & 0x7F,
                               in.XRes, in.YRes, DumpName("ImvaJpegDE_", in.CurPages, "_pDes.tif").c_str());
        }
    } while (false);
    if (pStatus) *pStatus = status;
    imva::jpgDecoderStop();
    IMVA_LOG(1, kSrc, "Out: Msg=%ld, Status=%ld\n", result, status);
    return result;
}

long JpegEncoderEXIF(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, void* pExifInfo, unsigned long* pulJFIFSize,
                     long* pStatus) {
    // With a null record the probe is skipped and the encoder itself reports the error.
    if (pNi) {
        long status = 0;
        const long probe = ProbeRaw(pSrc, pNi, &status);
        if (probe < 0) {
            if (pStatus) *pStatus = status;
            return probe;
        }
    }
    // Must be read before encoding, which may store a new block in *pDes; afterwards the two cases
    // could not be told apart.
    uint8_t* const given = pDes ? *pDes : nullptr;
    // The leading :: selects the guarded export. Without it the name would mean the neighbouring
    // body in this namespace.
    long result = ::JpegEncoder(pSrc, pDes, pNi, pulJFIFSize, pStatus);
    // Without EXIF data the plain stream is returned as it is.
    if (result >= 0 && pDes && *pDes && pulJFIFSize && pExifInfo) {
        uint8_t* tagged = nullptr;
        unsigned long taggedSize = 0;
        result = imva::jpgWriteEXIFImageInfo(*pDes, *pulJFIFSize, &tagged, &taggedSize,
                                             static_cast<const imva::EXIFImageInfo*>(pExifInfo), pStatus);
        // If tagging fails, *pDes and the size still describe the untagged stream, but the caller
        // gets the negative result.
        if (result >= 0) {
            if (given) {
                /* The caller's buffer keeps its owner: it receives the tagged
                 * stream (it must hold the stream and its EXIF segment, as
                 * for the EXIF writer itself). */
                memcpy(given, tagged, taggedSize);
                // The tagged stream has been copied to the caller, so the writer's block is no
                // longer needed.
                imva::FreeMemoryBlock(tagged);
            } else {
                // Here the plain stream's block was created by the encoder for this call. It is
                // released and the tagged block takes its place, which the caller then owns.
                imva::FreeMemoryBlock(*pDes);
                *pDes = tagged;
            }
            *pulJFIFSize = taggedSize;
        }
    }
    return result;
}

long JpegDecoderEXIF(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, void* pExifInfo, unsigned long* pulJpegSize,
                     long* pStatus) {
    if (pNi && pulJpegSize) {
        long status = 0;
        const unsigned long size = *pulJpegSize;
        const long probe = imva::MemoryAllocationTest(pSrc, 1, size > UINT32_MAX ? UINT32_MAX : uint32_t(size), &status);
        if (probe < 0) {
            if (pStatus) *pStatus = status;
            return probe;
        }
    }
    long result = ::JpegDecoder(pSrc, pDes, pNi, pulJpegSize, pStatus);
    // The EXIF data is read from the source stream, not from the decoded pixels. It is therefore
    // also delivered when pDes is null, and is read again for each strip. The reader's answer
    // replaces that of the decoder.
    if (result >= 0 && pSrc && pulJpegSize && pExifInfo)
        result = imva::jpgReadEXIFImageInfo(pSrc, *pulJpegSize, static_cast<imva::EXIFImageInfo*>(pExifInfo), pStatus);
    return result;
}

}  // namespace unguarded
}  // namespace

extern "C" {

long JpegEncoder(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulJFIFSize, long* pStatus) {
    // The qualifier is needed: a plain JpegEncoder here would name this export and call itself.
    return imva::ImvaGuardExport("JpegEncoder", pStatus,
                                 [&] { return unguarded::JpegEncoder(pSrc, pDes, pNi, pulJFIFSize, pStatus); });
}

long JpegDecoder(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulJpegSize, long* pStatus) {
    return imva::ImvaGuardExport("JpegDecoder", pStatus,
                                 [&] { return unguarded::JpegDecoder(pSrc, pDes, pNi, pulJpegSize, pStatus); });
}

long JpegEncoderEXIF(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, void* pExifInfo, unsigned long* pulJFIFSize,
                     long* pStatus) {
    return imva::ImvaGuardExport("JpegEncoderEXIF", pStatus, [&] {
        // The body calls the JpegEncoder export in turn, so its encoding step passes through a
        // guard of its own inside this one.
        return unguarded::JpegEncoderEXIF(pSrc, pDes, pNi, pExifInfo, pulJFIFSize, pStatus);
    });
}

long JpegDecoderEXIF(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, void* pExifInfo, unsigned long* pulJpegSize,
                     long* pStatus) {
    return imva::ImvaGuardExport("JpegDecoderEXIF", pStatus, [&] {
        return unguarded::JpegDecoderEXIF(pSrc, pDes, pNi, pExifInfo, pulJpegSize, pStatus);
    });
}

}  // extern "C"
