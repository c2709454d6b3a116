/* Fourier routines of the toolkit: a radix-2 transform with unitary
 * scaling and the magnitudes of its coefficients. Complex arrays hold
 * interleaved (real, imaginary) doubles; their iDataNumber counts doubles. */
#ifndef ZEK_FOURIER_H
#define ZEK_FOURIER_H

#include <cstdint>

#include "ZekRecords.h"

namespace imva {

constexpr int kZekForward = 1;
constexpr int kZekInverse = 2;
constexpr int kZekRealInput = 1;
constexpr int kZekComplexInput = 2;

/* Transform of N = 2^log2Length values (direction 1 forward, 2 inverse;
 * input kind 1 real, 2 complex) into out (2N doubles, natural order, times
 * 1 / sqrt(N)). cosTable, sinTable and work may be null; the routine then
 * uses temporaries of its own and releases them. 0; -4 bad arguments
 * (including a direction other than 1 and 2); -2 no memory. */
int ZekFFT(int module, const zek_s_Buf* in, zek_s_Buf* out, int32_t log2Length, int direction, int inputKind,
           zek_s_Buf* cosTable, zek_s_Buf* sinTable, zek_s_Buf* work);
/* The same for a signal as input. */
int ZekFFT(int module, const zek_s_Signal* in, zek_s_Buf* out, int32_t log2Length, int direction, int inputKind,
           zek_s_Buf* cosTable, zek_s_Buf* sinTable, zek_s_Buf* work);
/* |X_k| for the iDataNumber / 2 complex values of in. */
int ZekMagnitudes(int module, const zek_s_Buf* in, zek_s_Buf* out);
/* target, then |X_k| x target / |X_0|; -6 when |X_0| is not positive, -11
 * when in holds no complex value. */
int ZekNormalizedMagnitudes(int module, const zek_s_Buf* in, zek_s_Buf* out, double target);

}  // namespace imva

#endif
