/* The carrier-sheet engine's module state and the store of a side. */
#include "CDCSInfoSettings.h"

#include <cstring>

#include "CDC/CDCCommon.h"
#include "core/ImvaMemory.h"

namespace imva {

CDCSInfo CDCSState;
CDCSImage CDCSFront;
CDCSImage CDCSRear;
CDCSMergeLayout CDCSLayout;

namespace {

constexpr const char* kSrc = "CDCSInfoSettings.c";
constexpr uint32_t kIn = 0x80000004u, kErr = 0x80000001u, kValue = 0x80000005u;

}  // namespace

void cdcsFreeCSImage(CDCSImage* pInImage) {
    if (!pInImage) return;
    // Only pbyBuffer is released, since the image pointers lie inside it. The blank record
    // assigned afterwards has a null buffer, so a second call frees nothing.
    if (pInImage->pbyBuffer) FreeMemoryInternal(pInImage->pbyBuffer);
    *pInImage = CDCSImage{};
}

int cdcsSetCSImage_2D(CDCSImage* pInImage, uint8_t* const* ppLines, int32_t nBytesPerPixel, int32_t nWidth,
                      int32_t nHeight, int32_t nBytesPerLine, const uint8_t* pIRImage, int32_t nIRBytesPerLine) {
    IMVA_LOG(kIn, kSrc, "In\n");
    // The old image goes before the arguments are checked, so a rejected call leaves the record
    // empty instead of keeping the previous page's side.
    cdcsFreeCSImage(pInImage);
    int result = 1;
    if (nWidth < 1 || nHeight < 1) {
        IMVA_LOG(kErr, kSrc, "Error!! No output image.\n");
        result = kCdcNoOutput;
    } else if (nBytesPerLine < 1 || !ppLines) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        result = kCdcWrongParams;
    } else if (pIRImage && nIRBytesPerLine < 1) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong IR image.\n");
        result = kCdcWrongParams;
    } else {
        const int32_t irStep = pIRImage ? nIRBytesPerLine : 0;
        // One block holds the image lines and, behind them, the infrared lines: 100 lines of 300
        // and 100 bytes take 40000 bytes, with the infrared plane starting at 30000.
        const uint64_t size = uint64_t(nHeight) * uint64_t(nBytesPerLine + irStep);
        auto* block = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
        if (!block) {
            IMVA_LOG(kErr, kSrc, "Error!! - Memory allocated. AllocatedSize=%llu\n", (unsigned long long)size);
            result = kCdcNoMemory;
        } else {
            pInImage->pbyBuffer = pInImage->pbyImage = block;
            pInImage->pbyIRImage = pIRImage ? block + size_t(nHeight) * nBytesPerLine : nullptr;
            pInImage->nWidth = nWidth;
            pInImage->nHeight = nHeight;
            pInImage->nBytesPerLine = nBytesPerLine;
            pInImage->nIRBytesPerLine = irStep;
            // This length must fit in nBytesPerLine, or a row would run into the next one. Padding
            // at the end of a line is not copied.
            const size_t n = size_t(nBytesPerPixel) * size_t(nWidth);
#pragma omp parallel for schedule(static)
            // Each row writes its own part of the block, so the rows can be copied in parallel.
            for (int32_t i = 0; i < nHeight; ++i) {
                memcpy(block + size_t(i) * nBytesPerLine, ppLines[i], n);
                if (pIRImage)
                    memcpy(pInImage->pbyIRImage + size_t(i) * irStep, pIRImage + size_t(i) * irStep, size_t(nWidth));
            }
            // The flag is set only after all rows are in place.
            pInImage->nIsReady = 1;
        }
    }
    if (result < 1) cdcsFreeCSImage(pInImage);
    IMVA_LOG(kValue, kSrc, "Out: pInImage->nIsReady=%d\n", pInImage ? pInImage->nIsReady : 0);
    IMVA_LOG(kIn, kSrc, "MSGOut: %d\n", result);
    return result;
}

// The side's record set must be selected first. The other side's pair is left alone, so each side
// needs its own call.
void cdcsGetCSParameters(int32_t nIsRearSide, CDCSInfo* pInfo) {
    const CDC_BACKGROUND_INFO* bg = cdcGetBgInfo();
    if (nIsRearSide) {
        pInfo->nRearBgDetected = bg->nDoGetBackground[1];
        pInfo->nRearBgLevel = bg->backgroundVal[1];
    } else {
        pInfo->nFrontBgDetected = bg->nDoGetBackground[0];
        pInfo->nFrontBgLevel = bg->backgroundVal[0];
    }
}

}  // namespace imva
