#include "PHRMain.h"

#include <cstring>

#include "ImvaDebug.h"
#include "ImvaMemory.h"
#include "PHRHoleRepair.h"

namespace imva {
namespace {

constexpr uint32_t kLog = 0x80000001;
constexpr const char* kSrc = "PHRMain.c";

#define PHR_LOG(fmt, ...) MDBG(kLog, "", "", fmt, kSrc, __LINE__, ##__VA_ARGS__)

void LogArguments(const char* start, int32_t width, int32_t height, uint16_t resolution, uint8_t mode, uint8_t r,
                  uint8_t g, uint8_t b, int32_t sensitivity) {
    PHR_LOG(start);
    PHR_LOG("[%s:%d] ImageWidth = %d\n", width);
    PHR_LOG("[%s:%d] ImageHeight = %d\n", height);
    PHR_LOG("[%s:%d] Resolution = %d\n", int(resolution));
    PHR_LOG("[%s:%d] SrcColorMode = %d\n", int(mode));
    PHR_LOG("[%s:%d] BGColorR = %d\n", int(r));
    PHR_LOG("[%s:%d] BGColorG = %d\n", int(g));
    PHR_LOG("[%s:%d] BGColorB = %d\n", int(b));
    PHR_LOG("[%s:%d] SensitiveLevel = %d\n", sensitivity);
}

/* The image's byte size, or 0 when a size is not positive or too large. */
uint64_t ImageBytes(int32_t width, int32_t height, int32_t bpp) {
    if (width <= 0 || height <= 0) return 0;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(bpp);
    return bytes > 0xFFFFFFFFull ? 0 : bytes;
}

/* Copies count (at most 384) boxes of four int32 into a working list with
 * the score 0; returns the number copied. */
int32_t CopyBoxes(const int32_t* src, int32_t count, PHRHoleBox* out) {
    int32_t n = 0;
    for (; n < count; ++n, src += 4) out[n] = {src[0], src[1], src[2], src[3], 0};
    return n;
}

}  // namespace

int PHRRepairMain(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, uint8_t mode,
                  uint8_t bgR, uint8_t bgG, uint8_t bgB, int32_t sensitivity, PHRHoleBoxList* boxes,
                  uint8_t** output) {
    LogArguments("[%s:%d] Punch Hole Detection start.\n", width, height, resolution, mode, bgR, bgG, bgB,
                 sensitivity);
    if (boxes == nullptr || boxes->pSquareHoles == nullptr || boxes->pCircleHoles == nullptr ||
        boxes->pEllipseHoles == nullptr || boxes->pDoublePunchHoles == nullptr) {
        PHR_LOG("[%s:%d] Error! Box Buffer is NULL.\n");
        return -4005;
    }
    const int32_t bpp = PHRBytesPerPixel(mode);
    if (bpp == 0) {
        PHR_LOG("[%s:%d] Error! Bad value of source image color mode.\n");
        return -4003;
    }
    /* The caller's counts and page are checked before anything is copied:
     * the arrays hold 384 entries each, and the repair divides by nothing
     * but sizes its work area from the resolution. */
    const uint64_t bytes = ImageBytes(width, height, bpp);
    if (source == nullptr || output == nullptr || bytes == 0 || resolution == 0 ||
        boxes->nSquareHoles > kPHRListRoom || boxes->nCircleHoles > kPHRListRoom ||
        boxes->nEllipseHoles > kPHRListRoom || boxes->nDoublePunchHoles > kPHRListRoom) {
        PHR_LOG("[%s:%d] Error! Bad value of input parameter.\n");
        return -4003;
    }
    const bool allocated = *output == nullptr;
    if (allocated) *output = static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(bytes), 0));
    if (*output == nullptr) {
        PHR_LOG("[%s:%d] Error! Allocate memory fail.\n");
        return -4001;
    }
    if (*output != source) memcpy(*output, source, bytes);
    PHRHoleBox squares[kPHRListRoom], circles[kPHRListRoom], ellipses[kPHRListRoom];
    PHRDoubleHoleBox doubles[kPHRListRoom];
    const int32_t nSquares = CopyBoxes(boxes->pSquareHoles, boxes->nSquareHoles, squares);
    const int32_t nCircles = CopyBoxes(boxes->pCircleHoles, boxes->nCircleHoles, circles);
    const int32_t nEllipses = CopyBoxes(boxes->pEllipseHoles, boxes->nEllipseHoles, ellipses);
    int32_t nDoubles = 0;
    const int32_t* d = boxes->pDoublePunchHoles;
    for (; nDoubles < boxes->nDoublePunchHoles; ++nDoubles, d += 8)
        doubles[nDoubles] = {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], 0};
    const int status = PHRHoleRepair(*output, width, height, resolution, mode, circles, nCircles, squares, nSquares,
                                     doubles, nDoubles, ellipses, nEllipses, PHRColor{bgR, bgG, bgB});
    if (status != 0) {
        /* An unrepaired page is no success: the caller gets the failure and
         * keeps its box arrays. */
        if (allocated) {
            FreeMemoryBlock(*output);
            *output = nullptr;
        }
        return status;
    }
    PHR_LOG("[%s:%d] Punch Hole Detection End.\n");
    FreeMemoryBlock(boxes->pSquareHoles);
    FreeMemoryBlock(boxes->pCircleHoles);
    FreeMemoryBlock(boxes->pEllipseHoles);
    FreeMemoryBlock(boxes->pDoublePunchHoles);
    return 0;
}

}  // namespace imva
