/* Records of punch-hole removal: the working hole entries, the box list
 * that crosses the library's interface, and the colour modes. */
#ifndef PHR_RECORDS_H
#define PHR_RECORDS_H

#include <cstdint>

#include "core/ImvaFrame.h"

namespace imva {

/* Room of every working hole list and of every array of a PHRHoleBoxList. */
constexpr int32_t kPHRListRoom = 384;

/* Colour modes: 2 gray, 4 R G B, 8 R G B pad, 16 pad R G B; rows packed. */
inline int32_t PHRBytesPerPixel(int32_t mode) { return ImvaPackedPixelBytes(mode); }

/* Byte of the first interpolated channel (gray or R) of a pixel. */
inline int32_t PHRFirstChannel(int32_t mode) { return mode == 16 ? 1 : 0; }

/* Background gray of the paper colour: at most 70 is a dark backing. */
inline uint8_t PHRBackgroundGray(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint8_t>((19u * g + 10u * r + 3u * b) >> 5);
}
constexpr uint8_t kPHRDarkBackground = 70;

/* A hole's box (inclusive image pixels) and the detection's score. */
struct PHRHoleBox {
    int32_t x0, y0, x1, y1;
    int32_t score;
};

/* The two boxes of a double punch and the score. */
struct PHRDoubleHoleBox {
    int32_t ax0, ay0, ax1, ay1; /* first hole */
    int32_t bx0, by0, bx1, by1; /* second hole */
    int32_t score;
};

/* The detection's result for the caller: arrays of four int32 per box
 * (x0, y0, x1, y1) or eight per double punch, each with room for 384
 * entries from AllocateMemory. */
struct PHRHoleBoxList {
    int32_t* pSquareHoles;
    int32_t* pCircleHoles;
    int32_t* pEllipseHoles;
    int32_t* pDoublePunchHoles;
    int32_t nSquareHoles;
    int32_t nCircleHoles;
    int32_t nEllipseHoles;
    int32_t nDoublePunchHoles;
};

/* Fill colour of a hole pixel that sees no intact pixel around it. */
struct PHRColor {
    uint8_t r, g, b;
};

}  // namespace imva

#endif
