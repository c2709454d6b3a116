/* The encoder's RGB to YCbCr conversion of packed 3-byte pixels on 16-bit
 * pairs, for processors with AVX2: each sum of three products is taken as
 * two pair products, (R, G) by (kR, kG) and (B, 32) by (kB, c), so that
 * ((kR R + kG G + kB B + offset) >> bits) - 128 is one shift of their sum
 * when offset - 128 x 2^bits equals 32 c. */
#ifndef JPG_CONVERT_PAIRS_H
#define JPG_CONVERT_PAIRS_H

#include <cstdint>

namespace imva {

/* Per component: the (kR, kG) and (kB, c) pairs as 32-bit words, low half first. */
struct JPGPairWeights {
    int32_t rg[3];
    int32_t b[3];
    int bits;
};

/* Fills `out` for `count` components from their steps (R, G, B) and offsets;
 * false when the processor has no AVX2 or a weight does not fit 16 bits. */
bool jpgPreparePairWeights(const int32_t (*steps)[3], const int32_t* offsets, int count, int bits,
                           JPGPairWeights* out);

/* Converts the blocks of components first .. first + count - 1 of one MCU:
 * across x down blocks of 8 x 8 samples, each sample the pixel at h x its
 * column (h 1 or 2) and v x its line, in R, G, B order or, with bgr, B, G, R.
 * Reads only the bytes of the pixels it takes. */
void jpgConvertPackedPairs(const uint8_t* origin, int32_t (*blocks)[257], int first, int count, long stride,
                           int across, int down, int h, int v, bool bgr, const JPGPairWeights& weights);

}  // namespace imva

#endif
