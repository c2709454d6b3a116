/* JPEG cropping exports: hold a crop-engine slot per page in
 * OutImage.InternalUse, feed the input to it and ask it for the output. */
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaMemory.h"
#include "ImvaraJpegCrop.h"
#include "JPG/JPG.h"

namespace {

// Routes the four crop exports through one function, Crop, which either cuts a whole page in one
// call or collects a page's input over several calls and returns its output in strips. The slot id
// kept in the caller's NIDATA ties those calls together, and a per-slot count of input calls
// decides which of the two ways applies. Calls for one page must therefore pass the same record,
// with its InternalUse untouched in between. A null record resets everything, and a call with
// neither source nor destination drops the page. An error or a finished page gives the slot back.
constexpr const char* kSrc = "Interface.c";

/* Input calls of the page held under each slot id, one table per export family. */
long g_cropInputs[imva::kJpgCropSlots];
// Kept apart from g_cropInputs so that input calls of the continuation exports are not counted as
// inputs of the plain ones, even under an equal slot id.
long g_contInputs[imva::kJpgCropSlots];

// Arguments of one export call. The exports fill it by position, so the order of the members must
// match their initializer lists.
struct Request {
    const uint8_t* pSrc;
    uint8_t** pDes;
    NIDATA* pNi;
    LDOCUMENTINFO* pDocInfo;
    unsigned long* pulDesJFIFSize;
    unsigned long ulSrcJFIFSize;
    // The three request members are null or 0 from the plain exports, and Crop reads them only
    // when cont is set, apart from logging.
    const uint8_t* pSrcRequest;
    unsigned long ulSrcRequestJFIFSize;
    long lSrcRequestLines;
    long* plDesStripHeight;
};

/* Releases the page's slot and its input counter. */
void Release(const char* function, long* counters, NIDATA* ni) {
    // A reference, because the reset gets the address of the id in the caller's record. The
    // counter is cleared first, while the id still names the slot; ids above kJpgCropMaxId have no
    // counter.
    uint8_t& id = ni->OutImage.InternalUse;
    imva::MDBG(1, "", "", "[%s:%d] %s Function resets. ImvaJPGImageId=%d\n", kSrc, __LINE__, function, id);
    if (id <= imva::kJpgCropMaxId) counters[id] = 0;
    imva::jpgImvaReset(&id, 0);
}

// Runs the input probe on the request image. It works on a copy of the record, so the caller's
// Line keeps the height of the main source; a negative line count is probed as 0.
long ProbeRequest(const Request& r, long* status) {
    NIDATA head = *r.pNi;
    head.InImage.Line = uint32_t(r.lSrcRequestLines > 0 ? r.lSrcRequestLines : 0);
    return imva::ImvaProbeInput(r.pSrcRequest, &head,
                                uint32_t(r.ulSrcRequestJFIFSize > UINT32_MAX ? UINT32_MAX : r.ulSrcRequestJFIFSize),
                                status);
}

long Crop(const char* function, bool cont, const Request& r, long* pStatus) {
    // Everything below counts in the table of the calling family only.
    long* counters = cont ? g_contInputs : g_cropInputs;
    long msg = 0, status = 0;
    imva::MDBG(1, "", "", "[%s:%d] %s In\n", kSrc, __LINE__, function);
    NIDATA* ni = r.pNi;
    // Called from two places: before a reset of everything, and after the probes have passed. A
    // call refused by a probe leaves no argument line in the log.
    auto logArguments = [&] {
        if (cont)
            imva::MDBG(1, "", "",
                       "[%s:%d] %s In: pSrc=%p, pSrcRequest=%p, pDes=%p, pNi=%p, pulDesJFIFSize=%p, "
                       "plDesStripHeight=%p\n",
                       kSrc, __LINE__, function, static_cast<const void*>(r.pSrc),
                       static_cast<const void*>(r.pSrcRequest), static_cast<void*>(r.pDes), static_cast<void*>(ni),
                       static_cast<void*>(r.pulDesJFIFSize), static_cast<void*>(r.plDesStripHeight));
        else
            imva::MDBG(1, "", "", "[%s:%d] %s In: pSrc=%p, pDes=%p, pNi=%p, pulDesJFIFSize=%p, plDesStripHeight=%p\n",
                       kSrc, __LINE__, function, static_cast<const void*>(r.pSrc), static_cast<void*>(r.pDes),
                       static_cast<void*>(ni), static_cast<void*>(r.pulDesJFIFSize),
                       static_cast<void*>(r.plDesStripHeight));
    };
    do {
        if (!ni) {
            logArguments();
            imva::MDBG(1, "", "", "[%s:%d] %s Reset all.\n", kSrc, __LINE__, function);
            // The size is spelled out because counters is a pointer here, and its own sizeof would
            // cover just the pointer.
            memset(counters, 0, sizeof(long) * imva::kJpgCropSlots);
            imva::jpgImvaReset(nullptr, 1);
            break;
        }
        auto& in = ni->InImage;
        auto& out = ni->OutImage;
        const bool jpegIn = in.ScanMode & 0x80;
        // Where long has 64 bits, a plain cast would wrap a large size: 0x100000001 would become
        // 1. Clamping keeps it at the 32-bit maximum.
        const uint32_t srcSize = uint32_t(r.ulSrcJFIFSize > UINT32_MAX ? UINT32_MAX : r.ulSrcJFIFSize);
        if ((msg = imva::ImvaProbeInput(r.pSrc, ni, srcSize, &status)) < 0 ||
            (cont && (msg = ProbeRequest(r, &status)) < 0)) {
            Release(function, counters, ni);
            break;
        }
        logArguments();
        imva::ImvaLogInput(kSrc, __LINE__, function, ni);
        imva::MDBG(1, "", "", "[%s:%d] %s In: pNi->OutImage.AutoCrop=0x%X, pNi->OutImage.Rotate=%d\n", kSrc, __LINE__,
                   function, out.AutoCrop, out.Rotate);
        imva::MDBG(1, "", "", "[%s:%d] %s In: pNi->OutImage.Merge2Side=0x%X, pNi->OutImage.EdgeCleanup=0x%X\n", kSrc,
                   __LINE__, function, out.Merge2Side, out.EdgeCleanup);
        long rear = 0;
        const bool sideKnown = in.ScanType >= 1 && in.ScanType <= 3;
        if (in.ScanType == 3) rear = 1;
        // Duplex pages alternate: CurPages 1 is a front (rear = 0), CurPages 2 a rear (rear = 1).
        if (in.ScanType == 2) rear = (in.CurPages & 1) ? 0 : 1;
        // Cropping starts at the origin only, and multiple cropping needs a scan type that tells
        // the side.
        if (in.x || in.y || (!sideKnown && (out.AutoCrop & imva::kAutoCropMultiple))) {
            status = -1007, msg = -4002;
            imva::MDBG(1, "", "", "[%s:%d] %s Error!! Out=%d, Status=%d\n", kSrc, __LINE__, function, -4002, -1007);
            Release(function, counters, ni);
            break;
        }
        if (!jpegIn && r.pSrc && (msg = imva::ImvaCheckRecord(kSrc, function, ni, &status)) < 0) {
            Release(function, counters, ni);
            break;
        }
        // A JPEG source may leave BitsPerPixel at 0; the depth then comes from its header and is
        // written to the caller's record. A header that can't be read is no error here: its status
        // goes to a separate variable, the depth stays 0 and the output is then not JPEG.
        if (jpegIn && r.pSrc && in.BitsPerPixel == 0 && r.ulSrcJFIFSize != 0) {
            long bits = 0, headerStatus = 0;
            if (imva::jpgGetJFIFImageInfo(r.pSrc, r.ulSrcJFIFSize, &bits, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, &headerStatus) >= 0)
                in.BitsPerPixel = uint8_t(bits);
        }
        long jpegOut = 0;
        uint8_t quality = 0;
        // JPEG output depends on the compression setting matching the depth: Gray for 8 bits,
        // Color for 24 or 32. For other combinations the JPEGACCESS bit is taken out of the
        // caller's OutMode.
        if (in.BitsPerPixel == 8 && out.Gray.Compression == 2) {
            jpegOut = 1;
            quality = out.Gray.JPEGQuality;
        } else if ((in.BitsPerPixel == 24 || in.BitsPerPixel == 32) && out.Color.Compression == 2) {
            jpegOut = 1;
            quality = out.Color.JPEGQuality;
        } else if (out.OutMode & imva::kJpegAccess) {
            imva::MDBG(1, "", "",
                       "[%s:%d] %s Warning!! lIsJpegOutput=%d, but pNi->OutImage.OutMode=%d has set with JPEGACCESS. "
                       "Remove JPEGACCESS setting.\n",
                       kSrc, __LINE__, function, 0, out.OutMode);
            out.OutMode &= uint16_t(~imva::kJpegAccess);
        }
        // From here on, a call that yields no output reports zero size and height. The error exits
        // above leave both values as the caller had them.
        if (r.pulDesJFIFSize) *r.pulDesJFIFSize = 0;
        if (r.plDesStripHeight) *r.plDesStripHeight = 0;
        uint8_t& id = out.InternalUse;
        if (!r.pSrc && !r.pDes) {
            Release(function, counters, ni);
            break;
        }
        // An id that is already set is kept, which is how later calls find the page's slot. The
        // plain exports also replace an id above the valid range.
        if (id == 0 || (!cont && id > imva::kJpgCropMaxId)) {
            if ((msg = imva::jpgImvaAssignedImageId(&id, &status)) < 0) {
                Release(function, counters, ni);
                break;
            }
        }
        imva::MDBG(1, "", "", "[%s:%d] %s ImvaJPGImageId, ptr=%p, Id=%d\n", kSrc, __LINE__, function,
                   static_cast<void*>(&id), id);
        const bool validId = id <= imva::kJpgCropMaxId;
        const long compact = (out.OutMode & imva::kCompactMode) ? 1 : 0;
        const bool fixed = out.AutoCrop & imva::kFixedSizeCrop;
        // Only calls with a source count. Source and destination together in call 1 give a count
        // of 1 and the whole-page crop; a source alone in call 1 and both in call 2 give 2 and the
        // strip path.
        if (r.pSrc && validId) ++counters[id];
        const bool firstInput = validId && counters[id] == 1;
        // The slot is not fed when a first input already asks for output, since the whole-page
        // crop below reads the source directly. Fixed-size cropping is fed to the slot in any
        // case.
        if (r.pSrc && (!r.pDes || !firstInput || fixed)) {
            const int mode = in.ScanMode & 0x7F;
            const long seq = in.BitsPerPixel == 8 ? 0 : jpegIn ? 1 : mode == 0x08 ? 2 : mode == 0x10 ? 5 : 1;
            msg = imva::jpgImvaSetInput(&id, rear, jpegIn ? 1 : 0, 0, compact, jpegOut, quality, r.pSrc,
                                        r.ulSrcJFIFSize, in.BitsPerPixel, seq, in.Pixel, in.Line, in.BytesPerLine,
                                        in.XRes, in.YRes, &status);
            if (msg < 0) {
                Release(function, counters, ni);
                break;
            }
            // An input-only call ends here without a release, so the slot and its count wait for
            // the next call.
            if (!r.pDes) break;
        }
        // Ends the page's input before any output is asked for, so it must stay ahead of both crop
        // calls.
        if (validId && id >= 1 && (msg = imva::jpgImvaFinishInput(&id, rear, jpegOut, quality, &status)) < 0) {
            Release(function, counters, ni);
            break;
        }
        if (firstInput && r.pSrc && !fixed) {
            // Set only when input and output are both JPEG and compact mode is on.
            const long direct = jpegOut && jpegIn && compact;
            msg = imva::jpgImvaJpegCrop(0, cont ? 1 : 0, direct, r.pSrc, r.ulSrcJFIFSize,
                                        cont ? r.pSrcRequest : nullptr, cont ? r.ulSrcRequestJFIFSize : 0,
                                        cont ? r.lSrcRequestLines : 0, r.pDes, r.pulDesJFIFSize, ni, r.pDocInfo,
                                        &status);
            if (r.plDesStripHeight) *r.plDesStripHeight = out.ImageHeight;
            // Released on success and on failure alike, as the whole page was handled in this one
            // call. The height is read from the record before that.
            Release(function, counters, ni);
            break;
        }
        // A local 64-bit value takes the height because the caller's long may be narrower; without
        // a height pointer the engine gets null.
        int64_t stripHeight = 0;
        msg = imva::jpgImvaJpegCropStrip(0, cont ? 1 : 0, cont ? r.pSrcRequest : nullptr,
                                         cont ? r.ulSrcRequestJFIFSize : 0, cont ? r.lSrcRequestLines : 0, r.pDes,
                                         r.pulDesJFIFSize, r.plDesStripHeight ? &stripHeight : nullptr, ni,
                                         r.pDocInfo, &status);
        if (r.plDesStripHeight) *r.plDesStripHeight = long(stripHeight);
        /* The page is complete, or failed: the slot goes. */
        if (msg < 0 || status != imva::kJpgCropMoreStrips) Release(function, counters, ni);
    } while (false);
    // Reached from every exit of the loop above, which runs once so that break can serve as the
    // common way out.
    if (pStatus) *pStatus = status;
    imva::MDBG(1, "", "", "[%s:%d] %s Out: Msg=%ld, Status=%ld\n", kSrc, __LINE__, function, msg, status);
    return msg;
}

}  // namespace

extern "C" {

long JpegCropEx(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, pLDOCUMENTINFO pDocInfo,
                unsigned long* pulDesJFIFSize, long* pStatus, unsigned long ulSrcJFIFSize, long* plDesStripHeight) {
    // The body runs inside the guard, which also gets pStatus.
    return imva::ImvaGuardExport("JpegCropEx", pStatus, [&] {
        return Crop("JpegCropEx", false,
                    {pSrc, pDes, pNi, pDocInfo, pulDesJFIFSize, ulSrcJFIFSize, nullptr, 0, 0, plDesStripHeight},
                    pStatus);
    });
}

long JpegCrop(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulDesJFIFSize, long* pStatus,
              unsigned long ulSrcJFIFSize, long* plDesStripHeight) {
    return imva::ImvaGuardExport("JpegCrop", pStatus, [&] {
        // Goes through the Ex export with no document info, so Crop logs the call under the name
        // JpegCropEx.
        return JpegCropEx(pSrc, pDes, pNi, nullptr, pulDesJFIFSize, pStatus, ulSrcJFIFSize, plDesStripHeight);
    });
}

long JpegCropContEx(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, pLDOCUMENTINFO pDocInfo,
                    unsigned long* pulDesJFIFSize, long* pStatus, unsigned long ulSrcJFIFSize,
                    const uint8_t* pSrcRequest, unsigned long ulSrcRequestJFIFSize, long lSrcRequestLines,
                    long* plDesStripHeight) {
    return imva::ImvaGuardExport("JpegCropContEx", pStatus, [&] {
        // Passing true selects the continuation counters and lets the request image reach the crop
        // calls.
        return Crop("JpegCropContEx", true,
                    {pSrc, pDes, pNi, pDocInfo, pulDesJFIFSize, ulSrcJFIFSize, pSrcRequest, ulSrcRequestJFIFSize,
                     lSrcRequestLines, plDesStripHeight},
                    pStatus);
    });
}

long JpegCropCont(const uint8_t* pSrc, uint8_t** pDes, pLNIDATA pNi, unsigned long* pulDesJFIFSize, long* pStatus,
                  unsigned long ulSrcJFIFSize, const uint8_t* pSrcRequest, unsigned long ulSrcRequestJFIFSize,
                  long lSrcRequestLines, long* plDesStripHeight) {
    return imva::ImvaGuardExport("JpegCropCont", pStatus, [&] {
        return JpegCropContEx(pSrc, pDes, pNi, nullptr, pulDesJFIFSize, pStatus, ulSrcJFIFSize, pSrcRequest,
                              ulSrcRequestJFIFSize, lSrcRequestLines, plDesStripHeight);
    });
}

}  // extern "C"
