/* The first version of the camera module's rotation, which the row-wise
 * threaded one is held to. */
#include <cmath>
#include <cstring>

#include "DeskewOnlyReference.h"

namespace imva_reference {

int32_t CDFCDeskewOnly(const uint8_t* source, int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                       int32_t bottom, double angle, uint8_t* destination, int32_t type, int32_t xOffset,
                       int32_t yOffset, NIDATA* data) {
    const double sine = std::sin(angle), cosine = std::cos(angle);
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
    if (colour && sourceBytes == 0) return imva::kCDFCUnsupported;
    if (data->OutImage.OutMode == 0) data->OutImage.OutMode = data->InImage.ScanMode;
    const int32_t outMode = data->OutImage.OutMode & 0x7f;
    const int32_t outBytes = outMode == 4 ? 3 : (outMode == 8 || outMode == 16) ? 4 : 0;
    const int32_t columns = right - left, rows = bottom - top;
    if (columns <= 0 || rows <= 0) {
        return 0;
    }

    /* The unturned whole image is copied; four-byte pixels only into the
     * same four-byte form, else they are sampled like any other window. */
    const bool whole = angle == 0.0 && xOffset == 0 && yOffset == 0 && columns == width && rows == height;
    if (whole && !grayChannels && (type != 4 || outMode == scanMode)) {
        const uint64_t pixels = uint64_t(width) * height;
        const uint64_t bytes = type == 1 ? 1 : type == 3 ? 3 : type == 4 ? 4 : 0;
        if (bytes) std::memcpy(destination, source, bytes * pixels);
        return 0;
    }
    const int64_t C = int64_t(cosine * 2048.0), S = int64_t(sine * 2048.0);
    const int64_t rowBytes = int64_t(sourceBytes) * width;
    for (int32_t j = 0; j < rows; ++j) {
        const int64_t y = int64_t(yOffset) + top + j;
        const int64_t x0 = int64_t(xOffset) + left;
        int64_t U = x0 * C - y * S, V = x0 * S + y * C;
        for (int32_t i = 0; i < columns; ++i, U += C, V += S) {
            const int64_t ix = U >> 11, iy = V >> 11;
            if (ix < 0 || iy < 0 || ix > width - 2 || iy > height - 2) continue;
            const int64_t fx = U - 2048 * ix, fy = V - 2048 * iy;
            const int64_t w00 = (2048 - fx) * (2048 - fy), w10 = fx * (2048 - fy);
            const int64_t w01 = (2048 - fx) * fy, w11 = fx * fy;
            const int64_t out = int64_t(columns) * j + i;
            if (!colour) {
                const uint8_t* p = source + iy * width + ix;
                int64_t v = w00 * p[0] + w10 * p[1];
                if (fy != 0) v += w01 * p[width] + w11 * p[width + 1];
                destination[out] = uint8_t(v >> 22);
                continue;
            }
            uint8_t value[3];
            const uint8_t* p = source + sourceBytes * (iy * width + ix) + channelStart;
            for (int32_t ch = 0; ch < 3; ++ch) {
                const int32_t c = grayChannels ? 0 : ch;
                int64_t v = w00 * p[c] + w10 * p[c + sourceBytes];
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
    return 0;
}

}  // namespace imva_reference
