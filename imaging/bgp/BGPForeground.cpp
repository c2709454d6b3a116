/* The foreground mask of a gray or colour page made with the library's
 * dynamic threshold: the page is binarised at its own size and the 1-bit
 * result is mapped to a one-byte-a-pixel mask of another size and
 * resolution. */
#include <algorithm>
#include <cstring>

#include "BGP.h"
#include "BGPLog.h"
#include "core/ImvaMemory.h"
#include "ImvaRecords.h"
#include "lThreshold/lThreshold.h"

namespace imva {
namespace {

constexpr const char* kSrc = "BGPInfoSettings.c";

}  // namespace

int32_t bgpExtractForegroundDT(const uint8_t* pSrc, uint8_t* pDst, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                               int32_t lChannelSeq, int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcBytesPerLine,
                               int32_t lSrcXResolution, int32_t lSrcYResolution, int32_t lDstWidth,
                               int32_t lDstHeight, int32_t lDstBytesPerLine, int32_t lDstResolution,
                               uint8_t byHighValue, uint8_t byLowValue, uint8_t byDyThreshold, uint8_t byThreshold) {
    BGP_LOG(kBgpLogResult, "In\n");
    auto out = [&](int32_t r) {
        BGP_LOG(kBgpLogResult, "MSGOut: %d\n", r);
        return r;
    };
    /* The threshold's line length is a 16-bit field: wider pages cannot be
     * described to it. */
    if (!pSrc || !pDst || lBitsPerSample != 8 ||
        (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) || lChannelSeq < 0 ||
        lChannelSeq > 5 || lSrcWidth < 1 || lSrcHeight < 1 || lSrcBytesPerLine < 1 || lSrcXResolution < 50 ||
        lSrcYResolution < 50 || lDstWidth < 1 || lDstHeight < 1 || lDstBytesPerLine < 1 || lDstResolution < 50 ||
        lSrcWidth > 8 * 65535) {
        BGP_WRONG_PARAM();
        return out(kBgpWrongParam);
    }
    if (lSrcXResolution != lSrcYResolution) {
        BGP_WRONG_PARAM();
        return out(kBgpNotSupported);
    }
    if (int64_t(lSrcBytesPerLine) != int64_t(lSrcWidth) * lSamplesPerPixel) {
        BGP_LOG(kBgpLogError,
                "Error!! Wrong parameters. Dynamice Threshold must run on BytesPerLine = Width x nChannels.\n");
        return out(kBgpNotSupported);
    }
    /* One byte for every started group of eight pixels: the right-edge
     * pixels of a width that is not a multiple of 8 keep their own result. */
    const int32_t w8 = (lSrcWidth + 7) / 8;
    const uint64_t bytes = uint64_t(w8) * uint64_t(lSrcHeight);
    auto* bits = bytes <= UINT32_MAX ? static_cast<uint8_t*>(bgpAllocateMemoryInternal(nullptr, uint32_t(bytes)))
                                     : nullptr;
    if (!bits) {
        BGP_LOG(kBgpLogError, "Error!! Allocate memory failed.\n");
        return out(kBgpNoMemory);
    }
    uint8_t scanMode = 2;
    if (lSamplesPerPixel > 1) {
        scanMode = lChannelSeq == 1 ? 4 : lChannelSeq == 2 ? 8 : lChannelSeq == 5 ? 16 : 0;
        if (!scanMode) {
            FreeMemoryInternal(bits);
            BGP_LOG(kBgpLogError, "Error!! Not support image format.\n");
            return out(kBgpNotSupported);
        }
    }
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.InImage.ScanMode = scanMode;
    ni.InImage.BitsPerPixel = uint8_t(8 * lSamplesPerPixel);
    ni.InImage.SamplePerPixel = uint8_t(lSamplesPerPixel);
    ni.InImage.Pixel = uint32_t(lSrcWidth);
    ni.InImage.ScanTypeMaxWidth = uint16_t(lSrcWidth);
    ni.InImage.Line = uint32_t(lSrcHeight);
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(lSrcXResolution);
    ni.InImage.BytesPerLine = uint32_t(lSrcWidth * lSamplesPerPixel);
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.BytesPerLine = uint16_t(w8);
    ni.OutImage.BW.DyThreshold = byDyThreshold;
    int64_t status = 0;
    const int64_t r = DoScanEye(bits, pSrc, &ni, lSrcHeight, &status, 0);
    if (r < 0 || status < 0) {
        FreeMemoryInternal(bits);
        BGP_LOG(kBgpLogError, "Error!! Unknown.\n");
        return out(-7);
    }
    /* Re-lay lines the threshold wrote at another stride, last line first so
     * that no move overwrites bytes not yet moved; new bytes take the light
     * or dark fill of byHighValue. */
    const int32_t s = ni.OutImage.BW.BytesPerLine;
    if ((uint32_t(lSrcWidth) != ni.OutImage.ImageWidth || s != w8) && s > 0 && s <= w8) {
        const int32_t lines = std::min<int32_t>(int32_t(ni.OutImage.ImageHeight), lSrcHeight);
        for (int32_t y = lines - 1; y >= 0; --y) {
            uint8_t* to = bits + int64_t(y) * w8;
            if (y > 0) std::memmove(to, bits + int64_t(y) * s, size_t(s));
            std::memset(to + s, byHighValue, size_t(w8 - s));
        }
    }
    const int32_t result =
        bgpThreshold(bits, pDst, 1, 1, 0, lSrcWidth, lSrcHeight, w8, lSrcXResolution, lSrcXResolution, lDstWidth,
                     lDstHeight, lDstBytesPerLine, lDstResolution, byHighValue, byLowValue, byThreshold);
    FreeMemoryInternal(bits);
    return out(result);
}

}  // namespace imva
