/* Shape block coding: background description and chain-coded contours. */
#ifndef WELKOR_SHAPE_ENCODER_H
#define WELKOR_SHAPE_ENCODER_H

#include <cstdint>
#include <vector>

#include "Context.h"

namespace welkor_enc {

struct Contour {
    int x = 0, y = 0;                /* start point */
    std::vector<uint8_t> codes;      /* absolute directions 0 to 7 */
};

struct Shape {
    bool corners = false;            /* four corner points instead of one colour */
    uint8_t background[3] = {};
    welkor::color_point points[4];
    std::vector<Contour> contours;
    int flag = 0;                    /* the one-bit flag after the contours */
};

/* The shape block, "o" first. */
std::vector<uint8_t> EncodeShape(const Shape& shape);
/* The 0/1 mask the decoder fills from the shape's contours (W x H, 1
 * everywhere when there are none). */
std::vector<uint8_t> ShapeMask(const Shape& shape, int width, int height);

}  // namespace welkor_enc

#endif
