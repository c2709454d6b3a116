/* The magnification exports: argument checks, the request records, and rows
 * with padding repacked for the cores, which take packed rows. */
#include <cstring>
#include <new>
#include <vector>

#include "im/ImMagnification.h"
#include "im/ImProofread.h"
#include "im/ImReference.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "ImvaraCorrection.h"

namespace {

// Runs the magnification core over a page and the proofreading measurement over a chart, giving
// both packed rows. Each body calls CheckArguments first, then ImvaCheckRecord when the pixels
// will be read, repacks if needed, calls its core and maps the answer to status 0 or -1015. The
// request is an untyped byte record read at fixed offsets. Magnification returns its pixels in the
// caller's pDes, while proofreading leaves its results in files.
constexpr const char* kSrc = "Interface.c";
// Adds the file, the line and the function name, so a format must begin with "[%s:%d] %s". The
// name is right only because the bodies are named like their exports.
#define IM_EXPORT_LOG(fmt, ...) \
    ::imva::MDBG(0x80000001u, "", "", fmt, kSrc, __LINE__, __func__, ##__VA_ARGS__)

// Copies the bytes because a field may lie at an odd offset, such as 9 or 13 in the proofreading
// request, where a direct 16-bit load could be misaligned. The value is taken in the machine's
// byte order.
uint16_t U16(const void* record, size_t offset) {
    uint16_t v;
    memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
    return v;
}

/* The checks both exports share; 0 when the call may go on. */
long CheckArguments(const char* name, const uint8_t* pSrc, const void* pDes, NIDATA* pNi, const void* request,
                    long* pStatus) {
    ::imva::MDBG(0x80000001u, "", "", "[%s:%d] %s In: pSrc=%p, pDes=%p, pNi=%p, pStatus=%p\n", kSrc, __LINE__,
                 name, static_cast<const void*>(pSrc), pDes, static_cast<void*>(pNi), static_cast<void*>(pStatus));
    // A missing request is answered like a missing record. The status is stored whenever there is
    // a place for it.
    if (!pStatus || !pNi || !request) {
        if (pStatus) *pStatus = -1013;
        ::imva::MDBG(0x80000001u, "", "", "[%s:%d] %s Out: Error!!Bad value: pNi=%p, pStatus=%p\n", kSrc,
                     __LINE__, name, static_cast<void*>(pNi), static_cast<void*>(pStatus));
        return -4003;
    }
    if (!pDes || !pSrc) {
        *pStatus = -1018;
        ::imva::MDBG(0x80000001u, "", "", "[%s:%d] %s Out: Error!!Illegal input buffer: pSrc=%p, pDes=%p\n",
                     kSrc, __LINE__, name, static_cast<const void*>(pSrc), pDes);
        return -4007;
    }
    // With only these two depths let through, BitsPerPixel / 8 is 1 or 3 in both callers.
    if (pNi->InImage.BitsPerPixel != 8 && pNi->InImage.BitsPerPixel != 24) {
        *pStatus = -1008;
        ::imva::MDBG(0x80000001u, "", "", "[%s:%d] %s Out: Error!!Bad value: pNi->InImage.BitsPerPixel=0x%d\n",
                     kSrc, __LINE__, name, int(pNi->InImage.BitsPerPixel));
        return -4002;
    }
    return 0;
}

// Needs a valid pStatus, which CheckArguments has ensured by the time this is called.
long BadLayout(const char* name, long* pStatus) {
    *pStatus = -1008;
    ::imva::MDBG(0x80000001u, "", "", "[%s:%d] %s Out: Error!!Bad value: image layout\n", kSrc, __LINE__, name);
    return -4002;
}

/* Copies rows of rowBytes between buffers of different strides. */
void CopyRows(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride, size_t rowBytes, size_t rows) {
    // rowBytes must fit in both strides. Padding bytes in the target are left as they were.
    for (size_t y = 0; y < rows; ++y) memcpy(to + y * toStride, from + y * fromStride, rowBytes);
}

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

// The request must hold at least eight bytes: four 16-bit values at offsets 0, 2, 4 and 6. The
// core takes them in the order 4, 0, 2, 6.
long ImageMagnification(const uint8_t* pSrc, uint8_t* pDes, NIDATA* pNi, void* request, void*, long* pStatus) {
    const char* name = "ImageMagnification";
    if (long r = CheckArguments(name, pSrc, pDes, pNi, request, pStatus)) return r;
    auto& in = pNi->InImage;
    /* A scan mode whose depth disagrees with the page's would read past it. */
    const size_t depth = in.BitsPerPixel / 8;
    if ((in.ScanMode == 2 && depth != 1) || (in.ScanMode == 4 && depth != 3)) return BadLayout(name, pStatus);
    /* The module turns away other scan modes without reading the page. */
    const bool read = in.ScanMode == 2 || in.ScanMode == 4;
    if (read)
        if (const long refused = imva::ImvaCheckRecord(kSrc, name, pNi, pStatus)) return refused;
    const size_t rowBytes = size_t(in.Pixel) * depth, rows = in.Line;

    const uint8_t* src = pSrc;
    uint8_t* des = pDes;
    std::vector<uint8_t> packedIn, packedOut;
    // Example: a 24-bit page 101 pixels wide has 303 bytes of pixels per row; with BytesPerLine
    // 304 it is repacked, with 303 the caller's buffers are used directly.
    const bool padded = read && in.BytesPerLine != rowBytes && rows > 0;
    if (padded) {
        try {
            packedIn.resize(rowBytes * rows);
            packedOut.resize(rowBytes * rows);
        } catch (const std::bad_alloc&) {
            *pStatus = -1012;
            return -4001;
        }
        CopyRows(pSrc, in.BytesPerLine, packedIn.data(), rowBytes, rowBytes, rows);
        // The output copy starts with the caller's bytes, so pixels the core does not write come
        // back unchanged instead of as zeros.
        CopyRows(pDes, in.BytesPerLine, packedOut.data(), rowBytes, rowBytes, rows);
        src = packedIn.data();
        des = packedOut.data();
    }
    // The core gets these by address; the input size stands unless it changes them.
    int32_t outWidth = int32_t(in.Pixel), outHeight = int32_t(in.Line);
    const long result = imva::IM_ImageMagnification(src, int32_t(in.Pixel), int32_t(in.Line), in.ScanMode,
                                                    U16(request, 4), U16(request, 0), U16(request, 2),
                                                    U16(request, 6), des, &outWidth, &outHeight);
    // Goes back with the input's stride and line count, whatever size the core reports, so pDes
    // must be laid out like the source page. This also happens after a failure.
    if (padded) CopyRows(packedOut.data(), rowBytes, pDes, in.BytesPerLine, rowBytes, rows);
    pNi->OutImage.ImageWidth = uint32_t(outWidth);
    pNi->OutImage.ImageHeight = uint32_t(outHeight);
    // The core's code is returned as it is; the status only tells success from failure.
    if (result != 0) {
        *pStatus = -1015;
        IM_EXPORT_LOG("[%s:%d] %s IMImageMagnification failed error is %d\n", int(result));
    } else {
        *pStatus = 0;
        IM_EXPORT_LOG("[%s:%d] %s IMImageMagnification Success\n");
    }
    return result;
}

// pDes must not be null, because CheckArguments asks for it, but nothing is written to it. The
// request must hold at least 15 bytes, as its last field is the 16-bit value at offset 13.
long ImageMagnificationProofread(const uint8_t* pSrc, uint8_t* pDes, NIDATA* pNi, void* request, void*, long* pStatus) {
    const char* name = "ImageMagnificationProofread";
    if (long r = CheckArguments(name, pSrc, pDes, pNi, request, pStatus)) return r;
    const auto& in = pNi->InImage;
    uint8_t chartType;
    memcpy(&chartType, static_cast<const uint8_t*>(request) + 8, 1);
    /* The measurement turns away other chart types without reading the page. */
    const bool read = chartType == 1 || chartType == 2;
    if (read)
        if (const long refused = imva::ImvaCheckRecord(kSrc, name, pNi, pStatus)) return refused;
    /* The chart is measured on one byte per pixel in packed rows: padded
     * rows are repacked and a colour chart turned gray. */
    const size_t depth = in.BitsPerPixel / 8;
    const uint8_t* src = pSrc;
    std::vector<uint8_t> packed;
    // An 8-bit chart with BytesPerLine equal to Pixel needs no copy and is measured in place.
    if (read && (depth != 1 || in.BytesPerLine != in.Pixel) && in.Line > 0) {
        try {
            packed.resize(size_t(in.Pixel) * in.Line);
        } catch (const std::bad_alloc&) {
            *pStatus = -1012;
            return -4001;
        }
        for (size_t y = 0; y < in.Line; ++y) {
            const uint8_t* row = pSrc + y * in.BytesPerLine;
            // A colour pixel becomes the plain mean of its three bytes, rounded down: 10, 20 and
            // 31 give 61 / 3 = 20. Equal weights make the channel order irrelevant.
            for (size_t x = 0; x < in.Pixel; ++x)
                packed[y * in.Pixel + x] =
                    depth == 1 ? row[x] : uint8_t((row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3);
        }
        src = packed.data();
    }
    /* The files go to the data folder, under the names of the scan kind the
     * request names (2 flatbed, else feeder). */
    const imva::ProofreadOutput out{imva::ImDataFolder(true), U16(request, 0) == 2};
    const long result = imva::Proofread_Main(src, int32_t(in.Pixel), int32_t(in.Line), U16(request, 9),
                                             U16(request, 13), chartType, &out);
    if (result != 0) {
        *pStatus = -1015;
        IM_EXPORT_LOG("[%s:%d] %s IMImageMagnificationProofread failed error is %d\n", int(result));
    } else {
        *pStatus = 0;
        IM_EXPORT_LOG("[%s:%d] %s IMImageMagnificationProofread Success\n");
    }
    return result;
}

}  // namespace unguarded
}  // namespace

extern "C" long ImageMagnification(const uint8_t* pSrc, uint8_t* pDes, NIDATA* pNi, void* request, void* arg4,
                                   long* pStatus) {
    return imva::ImvaGuardExport("ImageMagnification", pStatus, [&] {
        return unguarded::ImageMagnification(pSrc, pDes, pNi, request, arg4, pStatus);
    });
}

// arg4 is passed along but the body ignores it, as in ImageMagnification.
extern "C" long ImageMagnificationProofread(const uint8_t* pSrc, uint8_t* pDes, NIDATA* pNi, void* request, void* arg4,
                                            long* pStatus) {
    return imva::ImvaGuardExport("ImageMagnificationProofread", pStatus, [&] {
        return unguarded::ImageMagnificationProofread(pSrc, pDes, pNi, request, arg4, pStatus);
    });
}
