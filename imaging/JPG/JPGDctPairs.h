/* The encoder's forward DCT and quantisation on 16-bit lanes, two blocks at
 * a time (one in each half of a 256-bit register), for processors with AVX2.
 *
 * It gives exactly the coefficients of the 32-bit transform: every value the
 * AAN steps produce from level-shifted 8-bit samples stays below 2^15 (at
 * most 21914 in magnitude), each (x * c) >> 8 is taken as x, or 0, plus the
 * high half of x times a 16-bit constant, and the truncated quotient x / d
 * comes from a reciprocal and one correction. */
#ifndef JPG_DCT_PAIRS_H
#define JPG_DCT_PAIRS_H

#include <cstdint>

namespace imva {

/* One quantisation table's divisors d (natural order) as the pair transform
 * takes them: d, d - 1 and floor(65536 / d) (65535 for 1). */
struct JPGPairDivisors {
    alignas(32) int16_t divisor[64];
    alignas(32) int16_t divisorLess1[64];
    alignas(32) uint16_t reciprocal[64];
};

/* True when the processor runs the pair transform. */
bool jpgHasPairTransform();

/* Fills `out` from 64 divisors; false when one lies outside 1 .. 32767,
 * which the pair transform does not take. */
bool jpgPrepareDivisors(const int32_t* divisors, JPGPairDivisors* out);

/* Transforms and quantises the level-shifted samples a and b (64 each, in
 * -128 .. 127, row-major) with their divisors into outA and outB (natural
 * order). Only where jpgHasPairTransform(). */
void jpgForwardDctQuantisePair(const int32_t* a, const int32_t* b, const JPGPairDivisors& da,
                               const JPGPairDivisors& db, int16_t* outA, int16_t* outB);

}  // namespace imva

#endif
