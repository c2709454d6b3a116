/* The book-scan export: argument checks, the page handed to the correction
 * with shadow removal alone, and the status of its answer. */
#include <cstring>

#include "bsc/BSCBookScanCorrection.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaMemory.h"
#include "ImvaraCorrection.h"

namespace {

constexpr uint32_t kLog = 0x80000001;
constexpr const char* kSrc = "Interface.c";
#define BS_LOG(fmt, ...) ::imva::MDBG(kLog, "", "", fmt, kSrc, __LINE__, "BookScanCorrection", ##__VA_ARGS__)

/* Runs the core on rows that are not packed: the page is packed into a copy
 * and, when it is corrected in place, spread back into the caller's rows. */
int CorrectPadded(const uint8_t* pSrc, uint8_t** pDes, const decltype(NIDATA::InImage)& in, int32_t mode, int32_t bytes,
                  int32_t* outWidth, int32_t* outHeight) {
    const size_t row = size_t(in.Pixel) * bytes;
    if (uint64_t(row) * in.Line > UINT32_MAX) return -4001;
    auto* packed = static_cast<uint8_t*>(imva::AllocateMemoryInternal(nullptr, uint32_t(row * in.Line), 0));
    if (packed == nullptr) return -4001;
    for (uint32_t y = 0; y < in.Line; ++y) std::memcpy(packed + y * row, pSrc + size_t(y) * in.BytesPerLine, row);
    const bool inPlace = *pDes == pSrc;
    uint8_t* dest = inPlace ? packed : *pDes;
    const int answer = imva::BookScanCorrectionMain(packed, int32_t(in.Pixel), int32_t(in.Line), mode, mode, in.XRes,
                                                    imva::kBSCShadowRemoval, &dest, outWidth, outHeight);
    if (answer == 0 && inPlace) {
        for (uint32_t y = 0; y < in.Line; ++y)
            std::memcpy(*pDes + size_t(y) * in.BytesPerLine, packed + y * row, row);
    } else if (answer == 0) {
        *pDes = dest;
    }
    imva::FreeMemoryInternal(packed);
    return answer;
}

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long BookScanCorrection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*reserved*/, long* pStatus) {
    BS_LOG("[%s:%d] %s In: pSrc=%p, pDes=%p, pNi=%p, pStatus=%p\n", (const void*)pSrc, (void*)pDes, (void*)pNi,
           (void*)pStatus);
    if (pStatus == nullptr) {
        BS_LOG("[%s:%d] %s Out: Error!!Bad value: pStatus=%p\n", (void*)pStatus);
        return -4003;
    }
    if (pNi == nullptr || pDes == nullptr) {
        *pStatus = -1013;
        BS_LOG("[%s:%d] %s Out: Error!!Bad value: pNi=%p, pStatus=%p\n", (void*)pNi, (void*)pStatus);
        return -4003;
    }
    auto& in = pNi->InImage;
    BS_LOG("[%s:%d] %s In: *pDes=%p, ImageWidth=%d, ImageHeight=%d, ColorMode=%d, BitsPerPixel=%d\n", (void*)*pDes,
           int(in.Pixel), int(in.Line), int(in.ScanMode), int(in.BitsPerPixel));
    if (pSrc == nullptr) {
        *pStatus = -1018;
        BS_LOG("[%s:%d] %s Out: Error!!Illegal input buffer: pSrc=%p, pDes=%p\n", (const void*)pSrc, (void*)pDes);
        return -4007;
    }
    if ((in.ScanMode & 0x7F) <= 1) {
        *pStatus = -1006;
        BS_LOG("[%s:%d] %s Out: Error!!Bad value: pNi->InImage.ScanMode=0x%d\n", int(in.ScanMode));
        return -4003;
    }
    imva::MDBG_IMG(1, pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), in.ScanMode, in.XRes,
                   in.YRes, "ImvaBookScanCorrection_pSrc.tif");
    const int32_t mode = in.ScanMode & 7;
    /* Bytes per pixel of the modes the correction takes (others it turns
     * away itself); the lines must hold the larger of it and the depth's. */
    const int32_t bytes = mode == 2 ? 1 : mode == 4 ? 3 : 0;
    const uint32_t need = uint32_t(bytes > in.BitsPerPixel / 8 ? bytes : in.BitsPerPixel / 8);
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24) {
        *pStatus = -1008;
        BS_LOG("[%s:%d] %s Out: Error!!Bad value: pNi->InImage.BitsPerPixel=0x%d\n", int(in.BitsPerPixel));
        return -4003;
    }
    if (const long refused = imva::ImvaCheckRecord(kSrc, "BookScanCorrection", pNi, pStatus, bytes ? 8 * int32_t(need) : 0))
        return refused;
    int32_t outWidth = int32_t(pNi->OutImage.ImageWidth), outHeight = int32_t(pNi->OutImage.ImageHeight);
    int answer;
    if (bytes == 0 || in.BytesPerLine == in.Pixel * uint32_t(bytes)) {
        answer = imva::BookScanCorrectionMain(const_cast<uint8_t*>(pSrc), int32_t(in.Pixel), int32_t(in.Line), mode,
                                              mode, in.XRes, imva::kBSCShadowRemoval, pDes, &outWidth, &outHeight);
    } else {
        answer = CorrectPadded(pSrc, pDes, in, mode, bytes, &outWidth, &outHeight);
    }
    pNi->OutImage.ImageWidth = uint32_t(outWidth);
    pNi->OutImage.ImageHeight = uint32_t(outHeight);
    if (answer != 0) {
        *pStatus = -1015;
        BS_LOG("[%s:%d] %s Out: Msg=%d, Status=%d, OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n", answer,
               int(*pStatus), outWidth, outHeight);
        return answer;
    }
    *pStatus = 0;
    BS_LOG("[%s:%d] %s Out: OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n", outWidth, outHeight);
    BS_LOG("[%s:%d] %s Out: *pDes=%p\n", (void*)*pDes);
    if (*pDes != nullptr)
        imva::MDBG_IMG(1, *pDes, outWidth, outHeight, int32_t((uint64_t(in.BitsPerPixel) * outWidth + 7) / 8),
                       in.ScanMode, in.XRes, in.YRes, "ImvaBookScanCorrection_pDes.tif");
    BS_LOG("[%s:%d] %s Out: Msg=%d, Status=%d\n", 0, int(*pStatus));
    return 0;
}

}  // namespace unguarded
}  // namespace

extern "C" long BookScanCorrection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus) {
    return imva::ImvaGuardExport("BookScanCorrection", pStatus,
                                 [&] { return unguarded::BookScanCorrection(pSrc, pDes, pNi, reserved, pStatus); });
}
