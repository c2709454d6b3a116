/* Colour conversions of single pixels: LCC bytes back to RGB and RGB to
 * hue, saturation and value in whole numbers. */
#ifndef BGP_PIXEL_COLOR_H
#define BGP_PIXEL_COLOR_H

#include <cstdint>

namespace imva {

/* src holds L, C1, C2; dst receives R, G, B, each the low 8 bits of the
 * unclamped result of bgpLCCToRGB. src and dst may be the same pixel. */
void bgpLCCToRGB(const uint8_t* src, uint8_t* dst);

/* R, G, B in 0..255: hue in whole degrees (0..359), saturation and value in
 * percent, all divisions truncating. Gray gives hue and saturation 0. */
void ImvaRGBToHSV(int r, int g, int b, int* hue, int* saturation, int* value);

}  // namespace imva

#endif
