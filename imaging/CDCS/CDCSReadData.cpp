#include "CDCSReadData.h"

#include <algorithm>
#include <cstring>

#include "CDCCommon.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCSReadData.c";
constexpr uint32_t kIn = 0x80000004u, kErr = 0x80000001u;

}  // namespace

int cdcsGetCSImage(uint8_t* pDst, int32_t nDstBytesPerLine, uint8_t* pIRDst, int32_t nIRDstBytesPerLine,
                   const CDCSInfo* pInfo, const CDCSImage* pInImage) {
    IMVA_LOG(kIn, kSrc, "In\n");
    int result = 1;
    if (!pDst || nDstBytesPerLine < 1 || (pIRDst && nIRDstBytesPerLine < 1) || !pInfo || !pInImage) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        result = kCdcWrongParams;
    } else if (!pInImage->nIsReady) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong calling sequence.\n");
        result = kCdcWrongParams;
    } else {
        const size_t n = size_t(std::min({pInImage->nWidth * pInfo->nSamplesPerPixel, pInImage->nBytesPerLine,
                                          nDstBytesPerLine}));
        const CDCSImage& s = *pInImage;
#pragma omp parallel for schedule(static)
        for (int32_t i = 0; i < s.nHeight; ++i)
            memcpy(pDst + size_t(i) * nDstBytesPerLine, s.pbyImage + size_t(i) * s.nBytesPerLine, n);
        if (pIRDst && s.pbyIRImage) {
#pragma omp parallel for schedule(static)
            for (int32_t i = 0; i < s.nHeight; ++i)
                memcpy(pIRDst + size_t(i) * nIRDstBytesPerLine, s.pbyIRImage + size_t(i) * s.nIRBytesPerLine,
                       size_t(s.nWidth));
        }
    }
    IMVA_LOG(kIn, kSrc, "MSGOut: %d\n", result);
    return result;
}

}  // namespace imva
