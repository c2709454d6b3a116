/* Gray conversion of a camera photograph. */
#include <cstring>
#include <initializer_list>

#include "CropDeskewForCamera.h"
#include "core/ImvaDebug.h"

namespace imva {

namespace {
constexpr const char* kSrc = "CropDeskewForCamera";
}

// Writes one gray byte a pixel, either a single channel or a weighted mean. The output size is set
// only when pixels are written.
int32_t CDFCColor2Gray(uint8_t* destination, const uint8_t* source, int32_t red, int32_t green, int32_t blue,
                       NIDATA* data) {
    const uint8_t filter = data->OutImage.Gray.ColorFilter;
    const uint32_t width = data->InImage.Pixel, height = data->InImage.Line;
    MDBG(1, "", "", "[%s:%d] %s In: filter=%d, lines=%d, pixels=%d\n", kSrc, __LINE__, __func__, filter,
         int(height), int(width));
    const uint64_t pixels = uint64_t(width) * height;
    if (data->InImage.BitsPerPixel == 8) {
        // A null destination still succeeds here, unlike on the 24-bit path.
        if (destination) {
            std::memcpy(destination, source, pixels);
            data->OutImage.ImageWidth = width;
            data->OutImage.ImageHeight = height;
        }
        MDBG(1, "", "", "[%s:%d] %s Out: Success - 8 bit input so bypass\n", kSrc, __LINE__, __func__);
        return 0;
    }
    /* Only three-byte pixels are read past this point; another depth would
     * be read past its end. */
    if (data->InImage.BitsPerPixel != 24) return kCDFCUnsupported;
    if (!destination) return kCDFCNullResult;
    const int32_t sum = red + green + blue;
    for (uint64_t i = 0; i < pixels; ++i) {
        const uint8_t* p = source + 3 * i;
        if (filter != 0) {
            // Filter 3 takes the third byte, 2 the second, and other nonzero values the first.
            destination[i] = filter == 3 ? p[2] : filter == 2 ? p[1] : p[0];
        } else {
            // Dividing by the sum lets the weights have any scale: 30, 59, 11 on bytes 100, 200,
            // 50 give 15350 / 100 = 153, rounded down.
            destination[i] = sum == 0 ? 0 : uint8_t((red * p[0] + green * p[1] + blue * p[2]) / sum);
        }
    }
    data->OutImage.ImageWidth = width;
    data->OutImage.ImageHeight = height;
    MDBG(1, "", "", "[%s:%d] %s Out: Success\n", kSrc, __LINE__, __func__);
    return 0;
}

// Moves the smallest value to the front and keeps the others in order.
int32_t CDFCMinToFront(int32_t values[4]) {
    int32_t smallest = values[0];
    for (int k = 1; k < 4; ++k)
        if (values[k] < smallest) smallest = values[k];
    int32_t pick = 0;
    // This order settles ties and so the result: {5, 3, 9, 3} picks index 3 and becomes {3, 5, 3,
    // 9}, where index 1 would give {3, 5, 9, 3}.
    for (const int k : {2, 3, 1, 0})
        if (values[k] == smallest) {
            pick = k;
            break;
        }
    // Runs downwards so that each value is copied before it is overwritten.
    for (int k = pick; k > 0; --k) values[k] = values[k - 1];
    values[0] = smallest;
    return 0;
}

}  // namespace imva
