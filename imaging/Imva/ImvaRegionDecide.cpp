/*
 * Works on images whose pixels are meant to be 0 or 255. One routine produces such an image and
 * reports its black to white ratio; the other counts both values in a rectangle and then paints it
 * a single colour.
 */
#include "ImvaRegionDecide.h"

namespace imva {

namespace {

void Fill(uint8_t* image, int32_t bpl, int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t value) {
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) image[int64_t(y) * bpl + x] = value;
}

}  // namespace

int ImvaBinarizeRatio(const uint8_t* image, int32_t width, int32_t height, uint8_t* out, int32_t, int32_t,
                      int32_t threshold, int32_t invert, double* ratio) {
    int64_t zeros = 0, whites = 0;
    const int64_t n = int64_t(width) * (height > 0 ? height : 0);
    for (int64_t i = 0; i < n; ++i) {
        const bool below = image[i] < threshold;
        // Without invert a pixel below the threshold gives 0. Inverting flips the test, so a pixel
        // equal to the threshold then gives 0.
        out[i] = below != (invert != 0) ? 0 : 255;
        ++(out[i] == 0 ? zeros : whites);
    }
    *ratio = whites == 0 || height < 1 ? 1.0 : double(zeros) / double(whites);
    return 0;
}

int ImvaRegionDecide(uint8_t* image, int32_t bytesPerLine, int32_t, int32_t left, int32_t top, int32_t right,
                     int32_t bottom, int32_t* flag, int32_t* mode) {
    *flag = 0;
    if (*mode == 8) {
        Fill(image, bytesPerLine, left, top, right, bottom, 128);
        return 0;
    }
    int64_t w = 0, z = 0;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            const uint8_t v = image[int64_t(y) * bytesPerLine + x];
            w += v == 255;
            z += v == 0;
        }
    // Values other than 0 and 255 are not counted. With 3 black and 97 white the region turns
    // white and the mode becomes 1; with 4 and 96 it turns black. No white at all, as in an empty
    // region, takes the black branch and sets the flag.
    if (w > 0 && double(z) / double(z + w) <= 0.03) {
        if (z > 0) *mode = 1;
        Fill(image, bytesPerLine, left, top, right, bottom, 255);
    } else {
        Fill(image, bytesPerLine, left, top, right, bottom, 0);
        *flag = 1;
    }
    return 0;
}

}  // namespace imva
