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
    int flag = 0;                    /* the one-bit flag after the contours (the class bit) */
    /* With flag 1, a class flag follows: 1 makes the object the second class
     * (label 2) where the decoder knows two classes; -1 writes none. */
    int class_flag = -1;
};

/* The shape block, "o" first. */
std::vector<uint8_t> EncodeShape(const Shape& shape);
/* The 0/1 mask the decoder fills from the shape's contours (W x H, 1
 * everywhere when there are none). */
std::vector<uint8_t> ShapeMask(const Shape& shape, int width, int height);
/* The labels a decoder with a second class gives: the mask, with 2 inside
 * when the shape names the second class. */
std::vector<uint8_t> ShapeLabels(const Shape& shape, int width, int height);
/* Whether a decoder with a second class decodes two labels of this shape. */
inline bool TwoClasses(const Shape& shape) { return !shape.contours.empty() && shape.flag == 1 && shape.class_flag >= 0; }

}  // namespace welkor_enc

#endif
