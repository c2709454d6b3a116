/*
 * Converts single pixels: the byte form of bgpLCCToRGB widens, calls the integer overload and
 * narrows, while ImvaRGBToHSV picks the hue sector by the largest channel.
 */
#include "BGPPixelColor.h"

#include <algorithm>

#include "BGP.h"

namespace imva {

void bgpLCCToRGB(const uint8_t* src, uint8_t* dst) {
    const int32_t lcc[3] = {src[0], src[1], src[2]};
    int32_t rgb[3];
    bgpLCCToRGB(lcc, rgb);
    for (int i = 0; i < 3; ++i) dst[i] = uint8_t(rgb[i]);
}

void ImvaRGBToHSV(int r, int g, int b, int* hue, int* saturation, int* value) {
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    *value = mx * 100 / 255;
    // Gray must leave here: the divisions below would have zero divisors.
    if (mx == mn) {
        *hue = 0;
        *saturation = 0;
        return;
    }
    *saturation = (mx - mn) * 100 / mx;
    if (r > g && r >= b) {
        *hue = 60 * (g - b) / (r - mn);
        if (g < b) *hue += 360;
    } else if (g >= r && g > b) {
        *hue = 120 + 60 * (b - r) / (g - mn);
    } else {
        *hue = 240 + 60 * (r - g) / (b - mn);
    }
}

}  // namespace imva
