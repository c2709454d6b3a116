/* The Fourier transform on plain arrays and the band filter of integer
 * profiles built on it. */
#ifndef ZEK_BAND_FILTER_H
#define ZEK_BAND_FILTER_H

#include <cstdint>

#include "ZekRecords.h"

namespace imva {

/* ZekFFT on arrays held by pointer variables: an output, cosine, sine or
 * work holder that holds no array gets a zero-filled one (16N, 8N, 8N, 16N
 * bytes) tracked in `group`; a held array is used as it is and must be
 * large enough; a missing table or work holder means a temporary. 0; -4
 * bad arguments; -2 no memory. */
int ZekFFTArray(int module, const double* input, double** outputHolder, int32_t log2Length, int direction,
                int inputKind, double** cosHolder, double** sinHolder, double** workHolder, uint64_t group);

/* Filters the int32 profile in place, block by block of N = 2^k values:
 * forward transform, coefficients 0 .. c - 1 and b + c .. N - 1 cleared
 * (c = (N - b + 1) / 2), inverse, real parts truncated. A tail that is no
 * whole block takes the last results of a pass over the last N values (or
 * of one zero-padded pass when the profile is shorter than N); that pass
 * runs first, on the unfiltered values. The five work records (time block,
 * spectrum, cosine table, sine table, work; each optional) keep their
 * blocks for the next call. 0; -4 k or b negative or no profile; -11 an
 * empty profile or a record that must grow in another mode; -2 no memory
 * (profile unchanged). */
int ZekFFTBandFilter(int module, zek_s_Buf* profile, int32_t k, int32_t b, zek_s_Buf* timeBlock,
                     zek_s_Buf* spectrum, zek_s_Buf* cosTable, zek_s_Buf* sinTable, zek_s_Buf* work);

}  // namespace imva

#endif
