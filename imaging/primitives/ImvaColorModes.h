/* Conversions between the library's colour modes: 2 gray (1 byte), 4 R, G, B
 * (3 bytes), 8 R, G, B, pad (4 bytes), 16 pad, R, G, B (4 bytes); rows
 * packed without gaps. Gray is (10 R + 19 G + 3 B) >> 5.
 *
 * Output slot, the last argument: none writes in place; a slot holding no
 * buffer gets one allocated for the caller (released with FreeMemory); a slot
 * holding a buffer is the destination (large enough, not tested; the source
 * buffer itself means in place). 0, or -4001 when the destination cannot be
 * allocated (the slot then holds null and nothing is written).
 *
 * Narrowing and reordering walk first to last pixel, widening last to first,
 * so each works in place; in place the widening needs width x height x 4
 * bytes with the 3-byte image at the start and writes every pad byte 0, and
 * a narrowing leaves the bytes past its result as they were. Into a separate
 * buffer the widening does not write the pad byte (an allocated destination
 * is zero-filled). The reorderings carry the pad byte along. */
#ifndef IMVA_COLOR_MODES_H
#define IMVA_COLOR_MODES_H

#include <cstdint>

namespace imva {

constexpr int32_t kImvaModeGray = 2;
constexpr int32_t kImvaModeRGB = 4;
constexpr int32_t kImvaModeRGBX = 8;
constexpr int32_t kImvaModeXRGB = 16;

inline uint8_t ImvaGrayOf(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint8_t>((10 * r + 19 * g + 3 * b) >> 5);
}

/* Bytes per pixel of an accepted mode (2, 4, or any mode with bit 8 or 16
 * set), or 0 for a mode that is not accepted. */
inline int32_t ImvaModeBytes(int32_t mode) {
    if (mode == kImvaModeGray) return 1;
    if (mode == kImvaModeRGB) return 3;
    return (mode & 24) ? 4 : 0;
}

int ImvaRGBXToXRGB(uint8_t* image, int32_t width, int32_t height, uint8_t** output);
int ImvaRGBXToRGB(uint8_t* image, int32_t width, int32_t height, uint8_t** output);
int ImvaRGBXToGray(uint8_t* image, int32_t width, int32_t height, uint8_t** output);
int ImvaXRGBToRGBX(uint8_t* image, int32_t width, int32_t height, uint8_t** output);
int ImvaXRGBToRGB(uint8_t* image, int32_t width, int32_t height, uint8_t** output);
int ImvaXRGBToGray(uint8_t* image, int32_t width, int32_t height, uint8_t** output);
int ImvaRGBToRGBX(uint8_t* image, int32_t width, int32_t height, uint8_t** output);
int ImvaRGBToXRGB(uint8_t* image, int32_t width, int32_t height, uint8_t** output);
int ImvaRGBToGray(uint8_t* image, int32_t width, int32_t height, uint8_t** output);

}  // namespace imva

#endif
