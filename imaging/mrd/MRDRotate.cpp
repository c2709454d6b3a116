/*
 * Turns an image by sizing a new buffer from the turned corners and then looking back from each
 * target pixel to its place in the source. Working backwards leaves no holes in the result. The
 * outputs are written only after the whole image is filled, so a failed allocation leaves them as
 * they were.
 */
#include <algorithm>
#include <cmath>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "MRDRotate.h"

namespace imva {

int32_t MRDRotateImage(const uint8_t* src, uint8_t** dst, int32_t w, int32_t h, int32_t* newW, int32_t* newH,
                       double angle) {
    // The angle is in degrees, and taking it from 360 reverses its direction before the conversion
    // to radians.
    const double theta = (360 - angle) * 0.01745329252;
    const double c = std::cos(theta), s = std::sin(theta);
    const double px[4] = {1, double(w), 1, double(w)}, py[4] = {1, 1, double(h), double(h)};
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int k = 0; k < 4; ++k) {
        const int x = int(c * px[k] - s * py[k]), y = int(s * px[k] + c * py[k]);
        if (k == 0 || x < minX) minX = x;
        if (k == 0 || x > maxX) maxX = x;
        if (k == 0 || y < minY) minY = y;
        if (k == 0 || y > maxY) maxY = y;
    }
    const int32_t nw = maxX - minX + 1, nh = maxY - minY + 1;
    // The product is taken in 64 bits so that a size beyond the allocator's 32-bit argument is
    // refused and not cut short.
    const uint64_t bytes = uint64_t(nw) * uint64_t(nh);
    uint8_t* out = bytes <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(bytes), 0)) : nullptr;
    if (!out) {
        MDBG(0x80000001, "", "", "[%s:%d] Error! Allocate %d bytes memory fail!\n", "MRDMain", __LINE__, int(bytes));
        return -4001;
    }
    const int hw = (nw - 1) / 2, hh = (nh - 1) / 2, cx = (w - 1) / 2, cy = (h - 1) / 2;
    // These offsets send the target's centre (hw, hh) to the source's centre (cx, cy), to within
    // the truncation to whole pixels.
    const int tx = int(-c * hw - s * hh + cx), ty = int(s * hw - c * hh + cy);
    for (int32_t y = 0; y < nh; ++y)
        for (int32_t x = 0; x < nw; ++x) {
            const double sx = c * x + s * y + tx, sy = -s * x + c * y + ty;
            uint8_t v = 0;
            if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
                const int x0 = int(sx), y0 = int(sy);
                // In the last column or row the pixel serves as its own neighbour, so the sampling
                // stays inside the source.
                const int x1 = x0 + 1 < w ? x0 + 1 : x0, y1 = y0 + 1 < h ? y0 + 1 : y0;
                const double dx = sx - x0, dy = sy - y0;
                const uint8_t* r0 = src + size_t(y0) * w;
                const uint8_t* r1 = src + size_t(y1) * w;
                v = uint8_t(std::clamp(int((1 - dx) * (1 - dy) * r0[x0] + dx * (1 - dy) * r0[x1] +
                                           (1 - dx) * dy * r1[x0] + dx * dy * r1[x1]),
                                       0, 255));
            }
            out[size_t(y) * nw + x] = v;
        }
    *dst = out;
    *newW = nw;
    *newH = nh;
    MDBG(0x80000001, "", "", "[%s:%d] MRD rotate image finish.\n", "MRDMain", __LINE__);
    return 0;
}

}  // namespace imva
