/* Bilinear mapping of a four-cornered area onto a fixed page. */
#include "CropDeskewForCamera.h"
#include "Imva/ImvaBuffers.h"
#include "core/ImvaDebug.h"

namespace imva {

// Fills a page of fixed size by computing, for each page pixel, the position in the source it
// comes from and blending the four source pixels around it. Working backwards from the page leaves
// no holes between mapped pixels. The page size is reported before the checks, so it is set on the
// error returns too.
int32_t CDFCWarpQuad(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, const double x[4],
                     const double y[4], uint8_t** output, uint64_t capacity, int32_t* outWidth, int32_t* outHeight,
                     NIDATA* data) {
    constexpr int32_t W = kCDFCWarpWidth, H = kCDFCWarpHeight;
    constexpr uint64_t kBytes = uint64_t(W) * H * 3;
    *outWidth = W;
    *outHeight = H;
    if (data->InImage.BitsPerPixel != 24) return kCDFCUnsupported;
    // Capacity matters only for a page passed in; a null page is allocated at the exact size.
    if (*output && capacity < kBytes) return kCDFCUnsupported;
    if (!*output && !ImvaAllocBytes(uint32_t(kBytes), output)) return kCDFCNoMemory;
    uint8_t* page = *output;
    for (int32_t i = 0; i < H; ++i) {
        for (int32_t j = 0; j < W; ++j) {
            // The last term bends the mapping for corners that form no parallelogram. Corner
            // values 0, 100, 10 and 130 give 60 at the page centre, their mean.
            const double X = x[0] + (x[1] - x[0]) * j / W + (x[2] - x[0]) * i / H +
                             (x[3] - x[1] - x[2] + x[0]) * i * j / (double(W) * H);
            const double Y = y[0] + (y[1] - y[0]) * j / W + (y[2] - y[0]) * i / H +
                             (y[3] - y[1] - y[2] + y[0]) * i * j / (double(W) * H);
            /* Only positions with all four neighbours inside the source. */
            if (!(X >= 0.0 && Y >= 0.0 && X < width - 1 && Y < height - 1)) continue;
            // X and Y are not negative here, so truncation rounds down and the fractions lie from
            // 0 to below 1.
            const int64_t ix = int64_t(X), iy = int64_t(Y);
            const double fx = X - ix, fy = Y - iy;
            const uint8_t* p = source + (iy * width + ix) * 3;
            const uint8_t* q = p + int64_t(width) * 3;
            uint8_t* d = page + (int64_t(i) * W + j) * 3;
            // The four weights add up to 1, and the blended value is truncated to a byte.
            for (int ch = 0; ch < 3; ++ch)
                d[ch] = uint8_t((1 - fx) * (1 - fy) * p[ch] + fx * (1 - fy) * p[ch + 3] + (1 - fx) * fy * q[ch] +
                                fx * fy * q[ch + 3]);
        }
    }
    MDBG_IMG(0, page, W, H, W * 3, 4, resolution, resolution, "CropDeskewForCamera_out.tif");
    return 0;
}

}  // namespace imva
