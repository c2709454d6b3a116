/* Embedded zerotree coding of one coefficient plane: the mirror of the
 * decoder's passes, deciding every symbol from the true coefficients. */
#ifndef WELKOR_ZEROTREE_ENCODER_H
#define WELKOR_ZEROTREE_ENCODER_H

#include <cstdint>
#include <vector>

#include "ShapeWavelet.h"

namespace welkor_enc {

struct PlaneCode {
    uint8_t exponent = 0;         /* the top bit-plane */
    std::vector<uint8_t> block;   /* the arithmetic-coded block, "o" first */
};

/* Codes every bit-plane of coefficients (W' x H'); only positions where the
 * decomposed labels equal label carry values. */
PlaneCode EncodePlane(const welkor::matrix_t& coefficients, const welkor::matrix_t& decomposed_labels, int levels,
                      int label = 1);

}  // namespace welkor_enc

#endif
