/*
 * Picks the target dpi from the page height, then scales and converts the page along a route
 * chosen by output mode and bytes per pixel. Black-and-white output goes through a scaled gray
 * page that is thresholded last; gray output from colour is converted first and scaled afterwards.
 * Matching depths go straight to the scaler. Temporary pages belong to this code and are released
 * before it returns, while *ppOut stays with the caller.
 */
#include "ARanalysis.h"

#include <cstring>

#include "core/ImvaConvert.h"
#include "core/ImvaMemory.h"
#include "Imva/ImvaScale.h"

namespace imva {
namespace {

constexpr int32_t kLowMemory = -4001;
constexpr int32_t kGrayToColour = -4002;
constexpr int32_t kMethod = kScaleBilinear;

/* A zero-filled gray copy of a colour page; null when memory is short. */
uint8_t* GrayCopy(const uint8_t* pIn, int32_t Pixel, int32_t Line, NIDATA* pNi, long* status) {
    uint8_t* gray = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(Pixel) * uint32_t(Line), kAllocZero));
    if (!gray) {
        *status = kLowMemory;
        return nullptr;
    }
    *status = Color2Gray(gray, pIn, pNi);
    if (*status != 0) {
        // Freed here, so a null result leaves the caller nothing to release and only the status to
        // pass on. A non-null result must be freed by the caller.
        FreeMemoryBlock(gray);
        return nullptr;
    }
    return gray;
}

}  // namespace

int32_t AutoResolutionMain(const uint8_t* pIn, int32_t Pixel, int32_t Line, uint16_t XRes, int32_t BitsPerPixel,
                           int32_t /*CurPages*/, uint8_t** ppOut, uint32_t* pImageWidth, uint32_t* pImageHeight,
                           uint16_t OutMode, NIDATA* pNi, int64_t* pResolution) {
    if (pNi->OutImage.Option != 0) pNi->OutImage.Option = 0;
    const int32_t P = BitsPerPixel / 8;
    // Compares Line * 25.4 / XRes with 157 mm without dividing. At 300 dpi the right side is
    // 47100: 1854 lines give 47091.6 and stay at 300, 1855 lines give 47117 and go to 200.
    const int32_t R = double(Line) * 25.4 >= double(int32_t(XRes) * 157) ? 200 : 300;
    // The product is taken in 64 bits and the quotient truncated: 2480 pixels at 300 dpi become
    // 1653 at 200. A resolution of 0 gives a size of 0 instead of a division by zero.
    const int32_t W = XRes ? int32_t(int64_t(Pixel) * R / XRes) : 0;
    const int32_t H = XRes ? int32_t(int64_t(Line) * R / XRes) : 0;
    /* The colour-to-gray conversion writes the page's own size: the target
     * size is stored (again) after it. */
    auto storeSize = [&] {
        *pImageWidth = uint32_t(W);
        *pImageHeight = uint32_t(H);
    };
    *pResolution = R;
    storeSize();
    const uint32_t scanMode = pNi->InImage.ScanMode;
    long status = 0;
    if (OutMode == 1) {
        uint8_t* gray = nullptr;
        if (P == 3) {
            if (!(gray = GrayCopy(pIn, Pixel, Line, pNi, &status))) return int32_t(status);
            storeSize();
        }
        uint8_t* scaled = nullptr;
        // The gray copy has one byte per pixel, so its row length is Pixel and its depth 8;
        // without it the page's own P and depth apply.
        const int32_t scaledResult =
            gray ? ImvaScaleImage(gray, uint32_t(Pixel), Line, Pixel, scanMode, &scaled, uint32_t(W), H, W, OutMode,
                                  8, kMethod)
                 : ImvaScaleImage(pIn, uint32_t(Pixel), Line, P * Pixel, scanMode, &scaled, uint32_t(W), H, P * W,
                                  OutMode, BitsPerPixel, kMethod);
        FreeMemoryBlock(gray);
        if (scaledResult != 0) {
            FreeMemoryBlock(scaled);
            return scaledResult;
        }
        // Bits are packed into whole bytes: W = 1653 needs 207 bytes per row.
        const int32_t outBytes = (W + 7) / 8;
        if (!*ppOut) {
            *ppOut = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(outBytes) * uint32_t(H), kAllocZero));
            if (!*ppOut) {
                FreeMemoryBlock(scaled);
                return kLowMemory;
            }
        }
        // Thresholding comes after scaling because bilinear interpolation needs gray levels to
        // blend.
        status = Gray2BW(*ppOut, scaled, uint32_t(H), uint32_t(W), uint32_t(outBytes), 128, 255);
        FreeMemoryBlock(scaled);
        if (status != 0) return int32_t(status);
        pNi->OutImage.BW.BytesPerLine = uint16_t(uint16_t(W + 7) / 8);
        return 0;
    }
    if (OutMode == 2 && P == 3) {
        uint8_t* gray = GrayCopy(pIn, Pixel, Line, pNi, &status);
        if (!gray) return int32_t(status);
        storeSize();
        const int32_t result = ImvaScaleImage(gray, uint32_t(Pixel), Line, Pixel, scanMode, ppOut, uint32_t(W), H,
                                              W, OutMode, 8, kMethod);
        FreeMemoryBlock(gray);
        return result;
    }
    if ((OutMode == 4 && P == 3) || (OutMode == 2 && P == 1))
        return ImvaScaleImage(pIn, uint32_t(Pixel), Line, P * Pixel, scanMode, ppOut, uint32_t(W), H, P * W, OutMode,
                              BitsPerPixel, kMethod);
    // The size and dpi stored above are replaced, since this route does not scale. The image is
    // delivered along with the non-zero code, so that code does not mean an empty output.
    if (OutMode == 4 && P == 1) {
        *pImageWidth = uint32_t(Pixel);
        *pImageHeight = uint32_t(Line);
        *pResolution = 300;
        const uint32_t bytes = uint32_t(Pixel) * uint32_t(Line);
        if (!*ppOut && !(*ppOut = static_cast<uint8_t*>(AllocateMemory(nullptr, bytes, kAllocZero))))
            return kLowMemory;
        memcpy(*ppOut, pIn, bytes);
        return kGrayToColour;
    }
    // Reached for instance with a 32-bit page and OutMode 2: *ppOut is untouched, although size
    // and dpi have already been stored.
    return 0;
}

}  // namespace imva
