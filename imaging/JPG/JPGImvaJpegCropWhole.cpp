/* Whole-image crop: one JPEG or raw image copied unchanged, copied or
 * converted, cropped through the library's crop-deskew cores on the decoded
 * page, or cropped by content strip by strip for long pages and on memory
 * shortage. */
#include <algorithm>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG.h"
#include "JPGImvaJpegCropInternal.h"
#include "JPGOvrJpegCrop.h"

namespace imva {
namespace {

// The entry point checks the request, settles the source and output layouts in one CropCall and
// picks one of four routes. Uncropped input whose JPEG or raw kind matches the output is copied or
// converted directly. Other work goes to PixelRoute, and pages of 42 inches or more go to
// StripWiseRoute. PixelRoute can also hand its page over by setting a flag while returning no
// error, and the final status then tells the caller about it. Continuous scans carry state between
// calls in lContSkipLines, indexed by side and image id, so pages of one side must arrive in
// order.
constexpr const char* kSrc = "JPGImvaJpegCrop";
// Compared with lines divided by YRes: at 300 dpi a page of 12600 lines gives exactly 42.0 and
// already counts as long, while 12599 lines does not.
constexpr double kLongPageInches = 42.0;
// Bytes added to the source size when route A allocates the output itself, so a 1,000,000 byte
// stream gets a 5,000,000 byte buffer.
constexpr uint64_t kJpegCopyReserve = 4000000;

// Bytes in one line, rounded up to whole bytes with no further padding: 24 bits by 2550 pixels
// gives 7650. The product is formed in 64 bits so that a wide line cannot overflow a 32-bit long.
uint64_t StepOf(long bits, long width) { return (uint64_t(bits) * uint64_t(width) + 7) / 8; }

// Returns null for size zero and for sizes that do not fit the allocator's 32-bit argument, so
// callers treat both as low memory. The flag picks the allocator and thereby the matching release:
// PixelRoute frees internal blocks with FreeMemoryInternal and the others with FreeMemoryBlock.
uint8_t* AllocateOutput(uint64_t size, bool forCaller) {
    if (size == 0 || size > UINT32_MAX) return nullptr;
    return static_cast<uint8_t*>(forCaller ? AllocateMemory(nullptr, uint32_t(size), 0)
                                           : AllocateMemoryInternal(nullptr, uint32_t(size), 0));
}

// Chooses the first index into lContSkipLines. ScanType 3 is fixed to side 1, and ScanType 2
// alternates by page number, so page 1 gives 0 and page 2 gives 1. Other types share side 0.
int SideOf(const NIDATA& ni) {
    const auto& in = ni.InImage;
    if (in.ScanType == 3) return 1;
    if (in.ScanType == 2) return in.CurPages % 2 == 0 ? 1 : 0;
    return 0;
}

/* The record INT_EdgeCleanup works with. */
NIDATA CleanupRecord(const NIDATA& ni, long bits, long outSeq, long width, long height, long step, uint8_t edge) {
    // The record starts zeroed, so a setting not copied below reaches the cleanup as zero. The
    // finished output plays the part of the input image here, which is why InImage takes its mode
    // from OutMode and its size from the output.
    NIDATA rec{};
    memcpy(rec.Model, ni.Model, sizeof rec.Model);
    rec.InImage.ScanType = ni.InImage.ScanType;
    rec.InImage.ScanMode = uint8_t(ni.OutImage.OutMode & 0x7F);
    // These sequences use four bytes per pixel whatever depth was passed in, so 24 becomes 32 and
    // SamplePerPixel below becomes 4 instead of 3.
    if (outSeq == 2 || outSeq == 4 || outSeq == 5) bits = 32;
    rec.InImage.BitsPerPixel = uint8_t(bits);
    rec.InImage.SamplePerPixel = uint8_t((bits + 7) / 8);
    rec.InImage.Pixel = uint32_t(width);
    rec.InImage.Line = uint32_t(height);
    rec.InImage.CurPages = ni.InImage.CurPages;
    rec.InImage.ScanTypeMaxWidth = ni.InImage.ScanTypeMaxWidth;
    rec.InImage.XRes = ni.InImage.XRes;
    rec.InImage.YRes = ni.InImage.YRes;
    rec.InImage.BytesPerLine = uint32_t(step);
    rec.InImage.BackgroundColor = ni.InImage.BackgroundColor;
    rec.OutImage.BW.BackgroundColor = ni.OutImage.BW.BackgroundColor;
    rec.OutImage.Gray.BackgroundColor = ni.OutImage.Gray.BackgroundColor;
    rec.OutImage.Color.BackgroundColorR = ni.OutImage.Color.BackgroundColorR;
    rec.OutImage.Color.BackgroundColorG = ni.OutImage.Color.BackgroundColorG;
    rec.OutImage.Color.BackgroundColorB = ni.OutImage.Color.BackgroundColorB;
    rec.OutImage.AutoCrop = ni.OutImage.AutoCrop;
    rec.OutImage.ImageWidth = uint32_t(width);
    rec.OutImage.ImageHeight = uint32_t(height);
    rec.OutImage.EdgeCleanup = edge;
    rec.OutImage.Edge = ni.OutImage.Edge;
    return rec;
}

}  // namespace

/* Cleans the margins of a raw output in place; shared with the strip hand-out. */
long jpgImvaEdgeCleanup(uint8_t** pDes, NIDATA* pNi, long bits, long outSeq, long width, long height, long step,
                        uint8_t edge, long* status) {
    IMVA_LOG(kImvaCropProgress, kSrc, "Call EdgeCleanup().\n");
    const JpgCropServices& services = jpgImvaServices();
    if (!services.edgeCleanup) return jpgImvaMissingService("INT_EdgeCleanup", status);
    NIDATA rec = CleanupRecord(*pNi, bits, outSeq, width, height, step, edge);
    const long msg = services.edgeCleanup(*pDes, pDes, &rec, nullptr, status);
    if (msg < 0) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!! Out=%ld, Status=%ld\n", msg, *status);
        return msg;
    }
    // A zero width or height means no usable new size, so the size already stored in the caller's
    // record is kept.
    if (rec.OutImage.ImageWidth && rec.OutImage.ImageHeight) {
        pNi->OutImage.ImageWidth = rec.OutImage.ImageWidth;
        pNi->OutImage.ImageHeight = rec.OutImage.ImageHeight;
    }
    return msg;
}

namespace {

/* What the routes share about one call. */
struct CropCall {
    NIDATA* ni;
    uint8_t id;
    bool jpegIn, jpegOut, cropAsked, fixed;
    long bits, inSeq, inStep;
    long outBits, outSeq;
    long quality;
};

/* Route D: the content crop, strip by strip. */
long StripWiseRoute(const CropCall& c, const uint8_t* pSrc, unsigned long srcSize, uint8_t** pDes,
                    unsigned long* pulDesSize, LDOCUMENTINFO* pExtra, bool* memFallback, long* status) {
    NIDATA& ni = *c.ni;
    auto& in = ni.InImage;
    auto& out = ni.OutImage;
    long fill[3];
    // The fill has three entries in either case; for 8-bit pages the one gray value is repeated so
    // the crop call can take the same array.
    if (c.bits == 8) {
        fill[0] = fill[1] = fill[2] = out.Gray.BackgroundColor;
    } else {
        fill[0] = out.Color.BackgroundColorR;
        fill[1] = out.Color.BackgroundColorG;
        fill[2] = out.Color.BackgroundColorB;
    }
    long width = 0, height = 0, step = 0;
    // With a fixed size the caller's width and height go in as the wanted output, with a step
    // derived from them. Otherwise all three start at zero. They are passed by address, and the
    // values found after the call are what gets stored in the record.
    if (c.fixed) {
        width = out.ImageWidth;
        height = out.ImageHeight;
        step = long(StepOf(c.outBits, width));
    }
    unsigned long outSize = 0;
    // The encoder and decoder are started around this one call and stopped before its result is
    // looked at, so the error return cannot leave them running.
    jpgEncoderRun();
    jpgDecoderRun();
    const long msg = JPGOvrJpegCrop(jpgImvaThreadCount(), out.AutoCrop & kAutoCropOn, c.fixed ? 1 : 0,
                                    c.jpegIn ? 1 : 0, pSrc, srcSize, c.bits, c.inSeq, in.Pixel, in.Line, c.inStep,
                                    in.XRes, in.YRes, c.jpegOut ? 1 : 0, c.quality, pDes, &outSize, c.outSeq, fill,
                                    &width, &height, &step, status);
    jpgEncoderStop();
    jpgDecoderStop();
    if (msg < 0) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!! Out=%ld, Status=%ld\n", msg, *status);
        return msg;
    }
    // The crop can report through status that it used its strip-wise fallback. This is remembered
    // in a flag because a later cleanup call receives the same status variable and may overwrite
    // it.
    if (*status == kJpgCropStripWise) *memFallback = true;
    out.ImageWidth = uint32_t(width);
    out.ImageHeight = uint32_t(height);
    // This route yields no skew angle, so the field is cleared to keep a value from an earlier
    // page from being read as this one's.
    if (pExtra) pExtra->fSkewedAngle = 0;
    // Compressed output ends here, since the margin cleanup below works on raw pixels only.
    if (c.jpegOut) {
        out.OutMode |= kJpegAccess;
        *pulDesSize = outSize;
        return msg;
    }
    if (out.EdgeCleanup == 0) return msg;
    if (c.fixed) {
        IMVA_LOG(kImvaCropError, kSrc,
                 "Warning!!Disable EdgeCleanup. EdgeCleanup doesn't work with FIXEDSIZECROP mode.\n");
        return msg;
    }
    uint8_t edge = out.EdgeCleanup;
    // The warning does not stop the cleanup: the unsupported bits are removed and the remaining
    // ones still run. If nothing is left, the crop result is returned as it is.
    if (edge & kEdgeTaiwanIdCardBorder) {
        IMVA_LOG(kImvaCropError, kSrc,
                 "Warning!! When JpegCrop works on long page: nDoLongPage=%d, don't support EDGE_TAIWANIDCARD and "
                 "EDGE_TAIWANIDCARDBORDER mode.\n",
                 1);
        edge &= uint8_t(~kEdgeTaiwanIdCardBorder);
    }
    if (edge == 0) return msg;
    return jpgImvaEdgeCleanup(pDes, &ni, c.bits, c.outSeq, width, height, step, edge, status);
}

/* Route C: the decoded page through the crop-deskew cores. Sets *toStripWise
 * when the page must go through route D instead. */
long PixelRoute(const CropCall& c, long longPageFlag, long contScan, const uint8_t* pSrc, unsigned long srcSize,
                const uint8_t* pReq, unsigned long reqSize, long reqLines, uint8_t** pDes, unsigned long* pulDesSize,
                LDOCUMENTINFO* pExtra, bool* memFallback, bool* toStripWise, long* status) {
    NIDATA& ni = *c.ni;
    auto& in = ni.InImage;
    auto& out = ni.OutImage;
    const JpgCropServices& services = jpgImvaServices();
    // The caller's long-page request skips the decoding altogether. Returning 0 with the flag set
    // is the signal that makes jpgImvaJpegCrop continue with StripWiseRoute, and memFallback stays
    // untouched because memory was not the reason.
    if (longPageFlag) {
        *toStripWise = true;
        return 0;
    }
    uint8_t* work = nullptr; /* the decoded page, when decoded here */
    uint8_t* temp = nullptr; /* raw crop result before JPEG encoding */
    uint8_t* head = nullptr; /* decoded head of the next page */
    long msg = 0;
    // Marks the page for the strip-wise route. Code that calls this must also leave msg
    // non-negative, because the caller gives up on a negative msg before it looks at the flag.
    auto lowMemory = [&]() {
        IMVA_LOG(kImvaCropError, kSrc, "Low memory.\n");
        *memFallback = true;
        *toStripWise = true;
    };
    // The loop body runs once; break is used to leave from any depth and still reach the frees at
    // the end.
    do {
        const uint8_t* page = pSrc;
        long bits = c.bits;
        if (c.jpegIn) {
            // The size relies on inStep and Line having been taken from the JPEG header by the
            // caller, so it matches the page about to be decoded.
            const uint64_t bytes = uint64_t(c.inStep) * in.Line;
            work = AllocateOutput(bytes, false);
            if (!work) {
                IMVA_LOG(kImvaCropError, kSrc, "Low memory. Size=%u\n", unsigned(bytes));
                *memFallback = true;
                *toStripWise = true;
                break;
            }
            IMVA_LOG(kImvaCropDetail, kSrc, "AllocateMemory. pSrcMem=%p, Size=%u.\n", static_cast<void*>(work),
                     unsigned(bytes));
            // Decoding works on a copy so that its id, mode and line settings do not replace the
            // output request in the caller's record.
            NIDATA dec = ni;
            dec.OutImage.InternalUse = 0;
            dec.OutImage.OutMode = c.bits == 8 ? 2 : 4;
            dec.OutImage.Jpeg.JPEGDecodePosY = 0;
            dec.OutImage.Jpeg.JPEGDecodeLines = 0;
            msg = jpgImvaDecode(pSrc, &work, &dec, srcSize, status);
            if (msg == -4001) {
                // Shortage during decoding is not an error here. The page buffer is given back
                // before the strip-wise route starts, and the pointer is cleared so the common
                // cleanup does not free it twice.
                FreeMemoryInternal(work);
                work = nullptr;
                msg = 0;
                lowMemory();
                break;
            }
            if (msg < 0) {
                IMVA_LOG(kImvaCropError, kSrc, "Error!! Out=%ld, Status=%ld\n", msg, *status);
                break;
            }
            // The cores read the page layout from this record, so it must describe the decoded
            // pixels and not the stream. The line step matters most, since the skip offset below
            // is computed from it.
            in.BitsPerPixel = dec.InImage.BitsPerPixel;
            in.SamplePerPixel = dec.InImage.SamplePerPixel;
            in.Pixel = dec.OutImage.ImageWidth;
            in.Line = dec.OutImage.ImageHeight;
            in.BytesPerLine = dec.InImage.BytesPerLine;
            in.XRes = dec.InImage.XRes;
            in.YRes = dec.InImage.YRes;
            // A fixed crop keeps the size the caller asked for; overwriting it here would turn the
            // request into the full page size.
            if (!c.fixed) {
                out.ImageWidth = dec.OutImage.ImageWidth;
                out.ImageHeight = dec.OutImage.ImageHeight;
            }
            page = work;
            bits = in.BitsPerPixel;
        }
        // JPEG output needs the raw result only as a stage before encoding, so it goes to temp.
        // Raw output is written straight to the caller's pointer.
        uint8_t** target = c.jpegOut ? &temp : pDes;
        // Pages without a crop arrive here when the input and output kinds differ, or when JPEG to
        // JPEG was asked without direct output. Only the pixel layout is converted, and the size
        // stays that of the input.
        if (!c.cropAsked) {
            out.ImageWidth = in.Pixel;
            out.ImageHeight = in.Line;
            const uint64_t outStep = StepOf(c.outBits, in.Pixel);
            // A buffer supplied by the caller is used as it is. For JPEG output temp is still null
            // here, so a buffer is made. It comes from the caller-side allocator in both cases,
            // which is why temp is released with FreeMemoryBlock.
            if (!*target) {
                const uint64_t bytes = outStep * in.Line;
                *target = AllocateOutput(bytes, true);
                if (!*target) {
                    IMVA_LOG(kImvaCropError, kSrc, "Low memory. Size=%u\n", unsigned(bytes));
                    lowMemory();
                    break;
                }
                IMVA_LOG(kImvaCropDetail, kSrc, "AllocateMemory. pDesPtr[0]=%p, Size=%u.\n",
                         static_cast<void*>(*target), unsigned(bytes));
                jpgImvaCheckBuffer(*target, bytes);
            }
            msg = jpgImvaConvertLines(page, in.BytesPerLine, bits, c.inSeq, *target, long(outStep), c.outBits,
                                      c.outSeq, in.Pixel, in.Line, status);
            if (msg < 0) break;
        } else {
            // The cores get the caller's own record, so the id and scan mode are saved now and put
            // back after the calls, including when the page moves on to the strip-wise route.
            const uint8_t savedId = out.InternalUse;
            const uint8_t savedMode = in.ScanMode;
            in.ScanMode &= 0x7F; /* the cores see the decoded page */
            const int side = SideOf(ni);
            if (!contScan) {
                msg = services.deskewCrop ? services.deskewCrop(page, target, &ni, pExtra, status)
                                          : jpgImvaMissingService("INT_DeskewCrop", status);
            } else {
                int64_t skip = lContSkipLines[side][c.id];
                if (skip < 0 || skip >= int64_t(in.Line)) skip = 0;
                const uint8_t* shortened = page + size_t(skip) * in.BytesPerLine;
                in.Line -= uint32_t(skip);
                if (in.ScanType == 0) {
                    msg = services.deskewCrop ? services.deskewCrop(shortened, target, &ni, pExtra, status)
                                              : jpgImvaMissingService("INT_DeskewCrop", status);
                    // This scan type takes no lines from a following page, so the next page must
                    // start at its first line.
                    if (msg >= 0) lContSkipLines[side][c.id] = 0;
                } else {
                    // The continuous crop runs in two steps. This call analyses the page and
                    // reports how many lines of the next page it wants, and getDeskewCropContImage
                    // then produces the output with those lines supplied.
                    long requested = 0;
                    msg = services.deskewCropCont
                              ? services.deskewCropCont(shortened, target, &ni, pExtra, status, &requested)
                              : jpgImvaMissingService("INT_DeskewCropCont", status);
                    const uint8_t* headLines = nullptr;
                    if (msg >= 0 && requested > 0 && c.jpegIn) {
                        if (pReq && reqSize > 0) {
                            NIDATA hd{};
                            hd.OutImage.OutMode = c.bits == 8 ? 2 : 4;
                            // The count is rounded up to a multiple of 16, so a request for 100
                            // lines decodes 112. The cap 0xFFF0 is the largest multiple of 16 that
                            // fits the 16-bit field.
                            hd.OutImage.Jpeg.JPEGDecodeLines = uint16_t(std::min<long>((requested + 15) / 16 * 16,
                                                                                       0xFFF0));
                            // A separate status keeps trouble with the next page's head out of the
                            // status of this page.
                            long headStatus = 0;
                            const long got = jpgImvaDecode(pReq, &head, &hd, reqSize, &headStatus);
                            jpgImvaDecode(nullptr, nullptr, &hd, 0, &headStatus);
                            // Shortage sends the whole page to the strip-wise route. Other
                            // decoding failures are only logged, and the page is then finished
                            // with no lines from the next one.
                            if (got == -4001) {
                                lowMemory();
                            } else if (got < 0) {
                                IMVA_LOG(kImvaCropError, kSrc, "Error!! Out=%ld, Status=%ld\n", got, headStatus);
                            }
                            if (got >= 0 && head) {
                                headLines = head;
                                // The decoded head can be shorter than asked, and the output step
                                // must not read beyond it.
                                requested = std::min<long>(requested, hd.OutImage.ImageHeight);
                            } else {
                                requested = 0;
                            }
                        } else {
                            requested = 0;
                        }
                    } else if (msg >= 0) {
                        // Raw input needs no decoding, so the caller's lines are handed on
                        // directly, limited to the number supplied: a request for 200 with 150
                        // available becomes 150.
                        if (!pReq || reqLines < 1) {
                            requested = 0;
                        } else {
                            headLines = pReq;
                            requested = std::min(requested, reqLines);
                        }
                    }
                    if (msg >= 0 && !*toStripWise) {
                        msg = services.getDeskewCropContImage
                                  ? services.getDeskewCropContImage(shortened, target, &ni, headLines, status,
                                                                    requested)
                                  : jpgImvaMissingService("INT_GetDeskewCropContImage", status);
                        // Records how many lines this page borrowed, so the next page on the same
                        // side leaves them out. Without it those lines would appear in both
                        // outputs.
                        if (msg >= 0) lContSkipLines[side][c.id] = requested;
                    } else if (*toStripWise) {
                        /* The strip-wise route takes no lines of the next page. The output
                         * side is not run: the page it would write into the output is
                         * written again by that route, into a buffer sized for this one. */
                        lContSkipLines[side][c.id] = 0;
                    }
                }
                // Gives the record its full line count again, undoing the subtraction made for the
                // cores.
                in.Line += uint32_t(skip);
            }
            in.ScanMode = savedMode;
            out.InternalUse = savedId;
            if (*toStripWise) break;
            // A core that runs out of memory leads to the strip-wise route. The code is cleared
            // first, as a negative msg would end the whole call.
            if (msg == -4001) {
                msg = 0;
                lowMemory();
                break;
            }
            if (msg < 0) {
                IMVA_LOG(kImvaCropError, kSrc, "Error!! Out=%ld, Status=%ld\n", msg, *status);
                break;
            }
        }
        if (c.jpegOut) {
            // The raw result now becomes the encoder's input, so a copy of the record is rewritten
            // to describe it. The caller's InImage still describes the source page.
            NIDATA enc = ni;
            auto& ei = enc.InImage;
            enc.OutImage.InternalUse = 0;
            ei.x = ei.y = 0;
            ei.Pixel = out.ImageWidth;
            ei.Line = out.ImageHeight;
            ei.BitsPerPixel = uint8_t(c.outBits);
            ei.SamplePerPixel = uint8_t((c.outBits + 7) / 8);
            // The step is derived from the final width with no padding, so the lines in temp must
            // be packed this way: 1000 pixels at 24 bits are 3000 bytes apart.
            ei.BytesPerLine = uint32_t(StepOf(c.outBits, out.ImageWidth));
            if (c.outBits == 8) {
                enc.OutImage.OutMode = uint16_t((enc.OutImage.OutMode & ~0x7F) | 2);
                ei.ScanMode = 2;
            } else {
                ei.ScanMode = c.outSeq == 2 ? 0x08 : c.outSeq == 5 ? 0x10 : 0x04;
                enc.OutImage.OutMode = uint16_t((enc.OutImage.OutMode & ~0x7F) | 4);
            }
            // The size is kept locally first, so the caller's value changes only when encoding
            // succeeded.
            unsigned long size = 0;
            msg = jpgImvaEncode(temp, pDes, &enc, &size, status);
            if (msg < 0) {
                IMVA_LOG(kImvaCropError, kSrc, "Error!! Out=%ld, Status=%ld\n", msg, *status);
                break;
            }
            out.OutMode = enc.OutImage.OutMode | kJpegAccess;
            *pulDesSize = size;
        }
        // Positive results from the cores or the encoder are folded into plain success. The break
        // paths skip this line and keep their own value.
        msg = 0;
    } while (false);
    // Shared by success, error and fallback. For a fallback it also matters that the full-page
    // buffers are gone before the strip-wise route begins.
    if (work) FreeMemoryInternal(work);
    if (temp) FreeMemoryBlock(temp);
    if (head) FreeMemoryBlock(head);
    return msg;
}

}  // namespace

// Negative results are failures, with the detail in *pStatus, which may be null. pNi is both
// request and result: its input fields are rewritten from the JPEG header and its output fields
// receive the final size and mode. If *pDes is null the routes provide the buffer, otherwise the
// caller's buffer must be large enough.
long jpgImvaJpegCrop(long lDoSetLongPage, long lIsContScan, long lDoDirectJpegOutput, const uint8_t* pSrc,
                     unsigned long ulSrcJFIFSize, const uint8_t* pSrcRequest, unsigned long ulSrcRequestJFIFSize,
                     long lSrcRequestLines, uint8_t** pDes, unsigned long* pulDesJFIFSize, NIDATA* pNi,
                     LDOCUMENTINFO* pExtra, long* pStatus) {
    IMVA_LOG(kImvaCropTrace, kSrc, "In: lDoSetLongPage=%ld, lIsContScan=%ld, lDoDirectJpegOutput=%ld\n",
             lDoSetLongPage, lIsContScan, lDoDirectJpegOutput);
    IMVA_LOG(kImvaCropTrace, kSrc, "In: pSrc=%p, ulSrcJFIFSize=%u\n", static_cast<const void*>(pSrc),
             unsigned(ulSrcJFIFSize));
    IMVA_LOG(kImvaCropTrace, kSrc, "In: pSrcRequest=%p, ulSrcRequestJFIFSize=%u, lSrcRequestLines=%ld\n",
             static_cast<const void*>(pSrcRequest), unsigned(ulSrcRequestJFIFSize), lSrcRequestLines);
    IMVA_LOG(kImvaCropTrace, kSrc, "In: pDes=%p, pNi=%p, pulDesJFIFSize=%p\n", static_cast<void*>(pDes),
             static_cast<void*>(pNi), static_cast<void*>(pulDesJFIFSize));
    if (pDes) IMVA_LOG(kImvaCropTrace, kSrc, "In: pDes[0]=%p\n", static_cast<void*>(*pDes));
    IMVA_LOG(kImvaCropTrace, kSrc, "In: pStatus=%p\n", static_cast<void*>(pStatus));
    long status = 0, msg = 0;
    if (!pNi) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Bad value: pNi=%p\n", static_cast<void*>(pNi));
        if (pStatus) *pStatus = -1013;
        return -4003;
    }
    auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    // Kept so that the same id can be written back at the end, whatever the services did to the
    // field.
    const uint8_t id = out.InternalUse;
    IMVA_LOG(kImvaCropTrace, kSrc, "In: byId=%d\n", id);
    IMVA_LOG(kImvaCropTrace, kSrc, "In: AutoCrop=0x%X, Rotate=%d, EdgeCleanup=0x%X\n", out.AutoCrop, out.Rotate,
             out.EdgeCleanup);
    const bool fixed = out.AutoCrop & kFixedSizeCrop;
    if (fixed)
        IMVA_LOG(kImvaCropTrace, kSrc, "In: FixedSizeCrop mode: ImageWidth=%u, ImageHeight=%u\n", out.ImageWidth,
                 out.ImageHeight);
    // The id indexes lContSkipLines, so it has to be checked before the first use of that table.
    if (id > kJpgCropMaxId) {
        IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal image Id: byId=%d\n", id);
        if (pStatus) *pStatus = -1015;
        return -4000;
    }
    bool memFallback = false;
    do {
        if (!pSrc || !pDes) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal input buffer: pSrc=%p, pDes=%p\n",
                     static_cast<const void*>(pSrc), static_cast<void*>(pDes));
            status = -1018, msg = -4007;
            break;
        }
        CropCall c{};
        c.ni = pNi;
        c.id = id;
        c.jpegIn = in.ScanMode & 0x80;
        c.fixed = fixed;
        // A rotation alone counts as a crop request, because only the cores can carry it out and
        // the copy routes would ignore it.
        c.cropAsked = (out.AutoCrop & kAutoCropAsked) || out.Rotate;
        // The first page starts a new run, so lines borrowed during an earlier one must not be cut
        // from it. Both sides are cleared, but only for this id.
        if (in.CurPages < 2) lContSkipLines[0][id] = lContSkipLines[1][id] = 0;
        if (c.jpegIn) {
            // A next page is optional in a continuous scan, but if its pointer is given its size
            // must be given too.
            if (ulSrcJFIFSize == 0 || (lIsContScan && pSrcRequest && ulSrcRequestJFIFSize == 0)) {
                IMVA_LOG(kImvaCropError, kSrc, "Error!!Bad value: ulSrcJFIFSize=%u\n", unsigned(ulSrcJFIFSize));
                status = -1007, msg = -4003;
                break;
            }
            if (!pSrcRequest) ulSrcRequestJFIFSize = 0;
            long bits = 0, width = 0, height = 0, xRes = 0, yRes = 0;
            // The stream's own header decides depth and size, replacing what the caller put in the
            // record, because the buffers are sized from these values.
            msg = jpgGetJFIFImageInfo(pSrc, ulSrcJFIFSize, &bits, &width, &height, &xRes, &yRes, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, &status);
            if (msg < 0) {
                IMVA_LOG(kImvaCropError, kSrc, "Error!! Out=%ld, Status=%ld\n", msg, status);
                break;
            }
            if (bits != 8 && bits != 24 && bits != 32) {
                IMVA_LOG(kImvaCropError, kSrc, "Error!!Unsupport: ScanMode=%d\n", in.ScanMode);
                status = -1014, msg = -4002;
                break;
            }
            in.BitsPerPixel = uint8_t(bits);
            in.ScanMode = uint8_t((in.ScanMode & 0x80) | (bits == 8 ? 2 : 4));
            in.x = in.y = 0;
            in.Pixel = uint32_t(width);
            in.Line = uint32_t(height);
            // A header without a usable resolution leaves the caller's value in place; YRes is
            // needed below to measure the page in inches.
            if (xRes > 0) in.XRes = uint16_t(xRes);
            if (yRes > 0) in.YRes = uint16_t(yRes);
            in.SamplePerPixel = uint8_t(bits == 8 ? 1 : bits / 8);
            c.inStep = long(StepOf(bits, width));
            c.inSeq = bits == 8 ? 0 : 1;
        } else {
            const long bits = in.BitsPerPixel;
            if ((in.ScanMode & 7) == 1 || (bits != 8 && bits != 24 && bits != 32)) {
                IMVA_LOG(kImvaCropError, kSrc, "Error!!Unsupport: ScanMode=%d\n", in.ScanMode);
                status = -1014, msg = -4002;
                break;
            }
            c.inStep = in.BytesPerLine;
            const int mode = in.ScanMode & 0x7F;
            // Raw color modes 0x08 and 0x10 select sequences 2 and 5, and other modes are read as
            // sequence 1. Depth is tested first, so an 8-bit page gets 0 whatever its mode says.
            c.inSeq = bits == 8 ? 0 : mode == 0x08 ? 2 : mode == 0x10 ? 5 : 1;
        }
        c.bits = in.BitsPerPixel;
        // A line step shorter than the pixels need would make the routes read past the lines: 100
        // pixels at 24 bits require at least 300 bytes. Longer steps with padding are accepted.
        if (in.Pixel < 1 || in.Line < 1 || uint64_t(c.inStep) < StepOf(c.bits, in.Pixel)) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!!Illegal input parameters.\n");
            status = -1007, msg = -4003;
            break;
        }
        // The source depth decides which compression setting counts, so a gray page ignores the
        // color setting and the reverse. Color JPEG is written from 24 bits even when the source
        // has 32.
        if (c.bits == 8 && out.Gray.Compression == 2) {
            c.jpegOut = true;
            out.OutMode = uint16_t((out.OutMode & 0xFF00) | 0x82);
            c.quality = out.Gray.JPEGQuality;
            c.outSeq = 0;
            c.outBits = 8;
        } else if (c.bits != 8 && out.Color.Compression == 2) {
            c.jpegOut = true;
            out.OutMode = uint16_t((out.OutMode & 0xFF00) | 0x84);
            c.quality = out.Color.JPEGQuality;
            c.outSeq = 1;
            c.outBits = 24;
        }
        if (c.jpegOut && !pulDesJFIFSize) {
            IMVA_LOG(kImvaCropError, kSrc, "Error!!Bad pointer: pulDesJFIFSize=%p\n",
                     static_cast<void*>(pulDesJFIFSize));
            status = -1013, msg = -4003;
            break;
        }
        if (!c.jpegOut) {
            // The flag must agree with what is really written, so a leftover JPEG mark is removed
            // with a warning and the call goes on.
            if (out.OutMode & kJpegAccess) {
                IMVA_LOG(kImvaCropError, kSrc,
                         "Warning!! nDoOutputJpeg=%d, but pNi->OutImage.OutMode=%d has set with JPEGACCESS. Remove "
                         "JPEGACCESS setting.\n",
                         0, out.OutMode);
                out.OutMode &= uint16_t(~kJpegAccess);
            }
            const int mode = out.OutMode & 0x7F;
            if (c.bits == 8) {
                out.OutMode = uint16_t((out.OutMode & ~0x7F) | 2);
                c.outSeq = 0, c.outBits = 8;
            } else if (mode == 0x08) {
                c.outSeq = 2, c.outBits = 32;
            } else if (mode == 0x10) {
                c.outSeq = 5, c.outBits = 32;
            } else if (mode == 0x04) {
                c.outSeq = 1, c.outBits = 24;
            } else {
                // A mode that names no known color layout falls back to the sequence and depth of
                // the input, so the pixels keep their arrangement.
                out.OutMode = uint16_t((out.OutMode & ~0x7F) | 4);
                c.outSeq = c.inSeq, c.outBits = c.bits;
            }
        }
        const bool longPage = double(in.Line) / double(in.YRes) >= kLongPageInches;
        const bool kindsEqual = c.jpegOut == c.jpegIn;
        // The long-page result is only a starting value. The two copy routes below are tried
        // first, so a long page without a crop is still copied in one piece.
        bool stripWise = longPage;
        // Without the direct-output request, JPEG to JPEG does not stop here but is decoded and
        // encoded again, which applies the requested quality.
        if (!c.cropAsked && kindsEqual && c.jpegIn && lDoDirectJpegOutput) {
            /* Route A: the stream unchanged. */
            in.BytesPerLine = uint32_t(c.inStep);
            if (!*pDes) {
                const uint64_t bytes = uint64_t(ulSrcJFIFSize) + kJpegCopyReserve;
                *pDes = AllocateOutput(bytes, true);
                if (!*pDes) {
                    IMVA_LOG(kImvaCropError, kSrc, "Low memory. Size=%u\n", unsigned(bytes));
                    status = -1012, msg = -4001;
                    break;
                }
                IMVA_LOG(kImvaCropDetail, kSrc, "AllocateMemory. pDes[0]=%p, Size=%u.\n", static_cast<void*>(*pDes),
                         unsigned(bytes));
            }
            // Source and destination may be the same buffer. The stream is then already in place,
            // and memcpy must not be given overlapping ranges.
            if (*pDes != pSrc) {
                jpgImvaCheckBuffer(*pDes, ulSrcJFIFSize);
                memcpy(*pDes, pSrc, ulSrcJFIFSize);
            }
            out.OutMode |= kJpegAccess;
            *pulDesJFIFSize = ulSrcJFIFSize;
            out.ImageWidth = in.Pixel;
            out.ImageHeight = in.Line;
            msg = 0;
            break;
        }
        if (!c.cropAsked && kindsEqual && !c.jpegIn) {
            /* Route B: raw lines copied or converted. */
            in.BytesPerLine = uint32_t(c.inStep);
            // The output step comes from the output depth and can differ from the input step: 1000
            // pixels of 32-bit input take 4000 bytes per line and become 3000 at 24 bits.
            const uint64_t outStep = StepOf(c.outBits, in.Pixel);
            if (!*pDes) {
                const uint64_t bytes = outStep * in.Line;
                *pDes = AllocateOutput(bytes, true);
                if (!*pDes) {
                    IMVA_LOG(kImvaCropError, kSrc, "Low memory. Size=%u\n", unsigned(bytes));
                    status = -1012, msg = -4001;
                    break;
                }
                IMVA_LOG(kImvaCropDetail, kSrc, "AllocateMemory. pDes[0]=%p, Size=%u.\n", static_cast<void*>(*pDes),
                         unsigned(bytes));
                jpgImvaCheckBuffer(*pDes, bytes);
            }
            msg = jpgImvaConvertLines(pSrc, c.inStep, c.bits, c.inSeq, *pDes, long(outStep), c.outBits, c.outSeq,
                                      in.Pixel, in.Line, &status);
            if (msg < 0) break;
            out.ImageWidth = in.Pixel;
            out.ImageHeight = in.Line;
            if (out.EdgeCleanup) {
                uint8_t edge = out.EdgeCleanup;
                // All border bits have to be set for this change. They are removed before the
                // plain card bit is added, so the rest of the cleanup request stays as it was.
                if ((edge & kEdgeTaiwanIdCardBorder) == kEdgeTaiwanIdCardBorder) {
                    IMVA_LOG(kImvaCropError, kSrc,
                             "Warning!! When JpegCrop works with fixed size scanning, don't support "
                             "EDGE_TAIWANIDCARDBORDER mode. Change to EDGE_TAIWANIDCARD.\n");
                    edge = uint8_t((edge & ~kEdgeTaiwanIdCardBorder) | kEdgeTaiwanIdCard);
                }
                msg = jpgImvaEdgeCleanup(pDes, pNi, c.outBits, c.outSeq, in.Pixel, in.Line, long(outStep), edge,
                                         &status);
            }
            break;
        }
        if (!stripWise) {
            msg = PixelRoute(c, lDoSetLongPage, lIsContScan, pSrc, ulSrcJFIFSize, pSrcRequest, ulSrcRequestJFIFSize,
                             lSrcRequestLines, pDes, pulDesJFIFSize, pExtra, &memFallback, &stripWise, &status);
            // Leaves on an error or when the page is done. The only way on to the strip-wise route
            // is a non-negative result with the flag set.
            if (msg < 0 || !stripWise) break;
        }
        msg = StripWiseRoute(c, pSrc, ulSrcJFIFSize, pDes, pulDesJFIFSize, pExtra, &memFallback, &status);
    } while (false);
    // The fallback is reported only when the call succeeded, so a real error keeps its own status.
    // A page that went strip-wise because of its length alone does not set it here.
    if (memFallback && msg >= 0) status = kJpgCropStripWise;
    if (pDes) IMVA_LOG(kImvaCropTrace, kSrc, "Out: *pDes=%p\n", static_cast<void*>(*pDes));
    if (pulDesJFIFSize) IMVA_LOG(kImvaCropTrace, kSrc, "Out: *pulDesJFIFSize=%u\n", unsigned(*pulDesJFIFSize));
    // Runs for every exit from the loop, so the caller gets its image id back on errors as well.
    out.InternalUse = id;
    IMVA_LOG(kImvaCropTrace, kSrc, "Out: msg=%ld, lStatus=%ld\n", msg, status);
    if (pStatus) *pStatus = status;
    return msg;
}

}  // namespace imva
