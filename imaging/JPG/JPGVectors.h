/* Vector types of the codec's transforms (the compiler's generic vectors,
 * lowered to whatever the target has) and their 8x8 transpose. */
#ifndef JPG_VECTORS_H
#define JPG_VECTORS_H

#include <cstdint>

#include "JPGCommon.h"

/* The vector helpers are always inlined, so no call passes a 32-byte vector;
 * a target without AVX (i386) would warn that such a call's convention
 * changes with AVX. */
#pragma GCC diagnostic ignored "-Wpsabi"

namespace imva {

typedef int32_t Ints8V __attribute__((vector_size(32)));
typedef uint32_t Words8V __attribute__((vector_size(32)));

/* 8x8 transpose of the vectors a[0..7] (a[i] lane j becomes a[j] lane i). */
template <class V>
JPG_INLINE void Transpose8(V* a) {
    V t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = __builtin_shufflevector(a[i], a[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = __builtin_shufflevector(a[i], a[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < 8; i += 4)
        for (int j = 0; j < 2; ++j) {
            u[i + j] = __builtin_shufflevector(t[i + j], t[i + j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[i + j + 2] = __builtin_shufflevector(t[i + j], t[i + j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    /* u[0..3] hold columns (0,4), (1,5), (2,6), (3,7) of rows 0-3; u[4..7] those of rows 4-7. */
    const int column[4] = {0, 2, 1, 3};
    for (int k = 0; k < 4; ++k) {
        const int c = column[k];
        a[c] = __builtin_shufflevector(u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        a[c + 4] = __builtin_shufflevector(u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

}  // namespace imva

#endif
