/* Rotation of a photograph into an output window in 11-bit fixed point. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "CropDeskewForCamera.h"
#include "ImvaDebug.h"

namespace imva {

namespace {
constexpr const char* kSrc = "CropDeskewForCamera";
/* Windows from this many pixels on are turned on all threads: the
 * finders turn their small work images many times, where a thread team
 * would cost more than it saves. */
constexpr int64_t kThreadedPixels = 1 << 20;

/* Rounded down and up, for a positive divisor. */
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b < 0); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

/* Narrows first..last to the steps i with 0 <= a0 + i d <= high; an empty
 * range ends up with last = first - 1. */
void Inside(int64_t a0, int64_t d, int64_t high, int32_t* first, int32_t* last) {
    int64_t lo = *first, hi = *last;
    if (d == 0) {
        if (a0 < 0 || a0 > high) hi = lo - 1;
    } else if (d > 0) {
        lo = std::max(lo, CeilDiv(-a0, d));
        hi = std::min(hi, FloorDiv(high - a0, d));
    } else {
        lo = std::max(lo, CeilDiv(a0 - high, -d));
        hi = std::min(hi, FloorDiv(a0, -d));
    }
    if (lo > hi) {
        *last = *first - 1;
        return;
    }
    *first = int32_t(lo);
    *last = int32_t(hi);
}
}

int32_t CDFCDeskewOnly(const uint8_t* source, int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                       int32_t bottom, double angle, uint8_t* destination, int32_t type, int32_t xOffset,
                       int32_t yOffset, NIDATA* data) {
    const double sine = std::sin(angle), cosine = std::cos(angle);
    MDBG(1, "", "", "[%s:%d] %s in: \n", kSrc, __LINE__, __func__);
    const int32_t scanMode = data->InImage.ScanMode & 0x7f;
    int32_t sourceBytes = 0, channelStart = 0;
    bool grayChannels = false;
    /* Type 1 is a plane of one byte a pixel (the finders' black-and-white
     * work images), whatever the page's own mode: only the page itself is
     * read as four-byte pixels. */
    if (type == 1) {
    } else if (scanMode == 8) {
        sourceBytes = 4;
        type = 4;
    } else if (scanMode == 16) {
        sourceBytes = 4;
        channelStart = 1;
        type = 4;
    } else if (scanMode == 4) {
        sourceBytes = 3;
    }
    const bool colour = type == 3 || type == 4;
    if (colour && scanMode == 2) {
        /* A gray source turned as colour: its byte goes to every channel. */
        sourceBytes = 1;
        grayChannels = true;
    }
    if (colour && sourceBytes == 0) return kCDFCUnsupported;
    if (data->OutImage.OutMode == 0) data->OutImage.OutMode = data->InImage.ScanMode;
    const int32_t outMode = data->OutImage.OutMode & 0x7f;
    const int32_t outBytes = outMode == 4 ? 3 : (outMode == 8 || outMode == 16) ? 4 : 0;
    const int32_t columns = right - left, rows = bottom - top;
    if (columns <= 0 || rows <= 0) {
        MDBG(1, "", "", "[%s:%d] %s out(Success): \n", kSrc, __LINE__, __func__);
        return 0;
    }

    /* The unturned whole image is copied; four-byte pixels only into the
     * same four-byte form, else they are sampled like any other window. */
    const bool whole = angle == 0.0 && xOffset == 0 && yOffset == 0 && columns == width && rows == height;
    if (whole && !grayChannels && (type != 4 || outMode == scanMode)) {
        const uint64_t pixels = uint64_t(width) * height;
        const uint64_t bytes = type == 1 ? 1 : type == 3 ? 3 : type == 4 ? 4 : 0;
        if (bytes) std::memcpy(destination, source, bytes * pixels);
        MDBG(1, "", "", "[%s:%d] %s out(Success): \n", kSrc, __LINE__, __func__);
        return 0;
    }
    const int64_t C = int64_t(cosine * 2048.0), S = int64_t(sine * 2048.0);
    const int64_t rowBytes = int64_t(sourceBytes) * width;
    const int64_t highU = (int64_t(width) - 1) * 2048 - 1, highV = (int64_t(height) - 1) * 2048 - 1;
    /* Rows are independent. The weights are at most 2^22 and sum to it,
     * so a weighted sum of bytes fits 32 bits. */
    const bool threads = int64_t(rows) * columns >= kThreadedPixels;
#pragma omp parallel for schedule(static) if (threads)
    for (int32_t j = 0; j < rows; ++j) {
        const int64_t y = int64_t(yOffset) + top + j, x0 = int64_t(xOffset) + left;
        const int64_t U0 = x0 * C - y * S, V0 = x0 * S + y * C;
        /* The columns whose position lies inside: 0 <= ix <= width - 2 and
         * 0 <= iy <= height - 2. */
        int32_t first = 0, last = columns - 1;
        Inside(U0, C, highU, &first, &last);
        Inside(V0, S, highV, &first, &last);
        int64_t U = U0 + first * C, V = V0 + first * S;
        for (int32_t i = first; i <= last; ++i, U += C, V += S) {
            const int64_t ix = U >> 11, iy = V >> 11;
            const int32_t fx = int32_t(U - 2048 * ix), fy = int32_t(V - 2048 * iy);
            const int32_t w00 = (2048 - fx) * (2048 - fy), w10 = fx * (2048 - fy);
            const int32_t w01 = (2048 - fx) * fy, w11 = fx * fy;
            const int64_t out = int64_t(columns) * j + i;
            if (!colour) {
                const uint8_t* p = source + iy * width + ix;
                int32_t v = w00 * p[0] + w10 * p[1];
                if (fy != 0) v += w01 * p[width] + w11 * p[width + 1];
                destination[out] = uint8_t(v >> 22);
                continue;
            }
            uint8_t value[3];
            const uint8_t* p = source + sourceBytes * (iy * width + ix) + channelStart;
            for (int32_t ch = 0; ch < 3; ++ch) {
                const int32_t c = grayChannels ? 0 : ch;
                int32_t v = w00 * p[c] + w10 * p[c + sourceBytes];
                if (fy != 0) v += w01 * p[c + rowBytes] + w11 * p[c + rowBytes + sourceBytes];
                value[ch] = uint8_t(v >> 22);
            }
            uint8_t* d = destination + out * outBytes;
            if (outMode == 4) {
                std::memcpy(d, value, 3);
            } else if (outMode == 8) {
                std::memcpy(d, value, 3);
                d[3] = 0;
            } else if (outMode == 16) {
                d[0] = 0;
                std::memcpy(d + 1, value, 3);
            }
        }
    }
    MDBG(1, "", "", "[%s:%d] %s out(Success): \n", kSrc, __LINE__, __func__);
    return 0;
}

}  // namespace imva
