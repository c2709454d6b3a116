/* Whether a corner of the finished page lies outside the document: each
 * corner's triangle is read from the page's region-of-interest mask. */
#include "CDCCommon.h"
#include "CDCDocProcess.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCDocProcess.c";

/* Mask bytes below 2 (outside the document) in the triangle of one corner:
 * rows counted from the corner's horizontal edge, row r spanning
 * W - ((1024 + r * slope) >> 11) columns from its vertical edge. */
long OutsideInCorner(const uint8_t* mask, int width, int height, int step, int W, int H, int slope, bool right,
                     bool bottom) {
    long count = 0;
    for (int r = 0; r < H && r < height; ++r) {
        const uint8_t* row = mask + long(bottom ? height - 1 - r : r) * step;
        const int w = W - ((1024 + r * slope) >> 11);
        int x0, x1;
        if (right) {
            if (w <= 0) continue;
            x0 = w < width ? width - w : 0, x1 = width;
        } else {
            x0 = 0, x1 = w < 1 ? 1 : w > width ? width : w;
        }
        for (int x = x0; x < x1; ++x) count += row[x] < 2;
    }
    return count;
}

}  // namespace

int cdcDetectOutOfDocumentCorners(int* doCutCorner, const uint8_t* mask, int width, int height, int bytesPerLine,
                                  int cornerWidth, int cornerHeight, double ratio) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    if (!doCutCorner || !mask || width < 1 || height < 1 || bytesPerLine < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        if (doCutCorner) *doCutCorner = 0;
        IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", kCdcWrongParams);
        return kCdcWrongParams;
    }
    const int W = CdcRound(1.1 * cornerWidth), H = CdcRound(1.1 * cornerHeight);
    const long T = static_cast<long>(ratio * 0.97 * cornerWidth * cornerHeight + 0.5) >> 1;
    int found = 0;
    if (W >= 1 && H >= 1 && T >= 1) {
        const int slope = CdcRound(double(W) / H * 2048);
        for (int c = 0; c < 4 && !found; ++c)
            found = OutsideInCorner(mask, width, height, bytesPerLine, W, H, slope, c & 1, c >> 1) >= T;
    }
    *doCutCorner = found;
    IMVA_LOG(kCdcL4, kSrc, "DoCutCorner=%d\n", found);
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

}  // namespace imva
