/* The cell rule's fill: pixels of a run whose converted gray is at most a
 * threshold turn black. */
#ifndef IMVA_LTBLACKEN_H
#define IMVA_LTBLACKEN_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace imva {
namespace lt {

/* O[i] = 0 where G[i] <= T, for i in [from, to); every other byte keeps
 * its value. Reads and writes only the run, sixteen and eight bytes a step
 * where they fit (then four, then single bytes); a byte left as it was may
 * be written back unchanged, so the run must be the caller's to write. */
inline void BlackenAtMost(uint8_t* __restrict O, const uint8_t* __restrict G, int64_t from, int64_t to, int32_t T) {
    if (T < 0 || to <= from) return;
    O += from, G += from;
    const int64_t n = to - from;
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i t = _mm_set1_epi8(char(std::min(T, 255)));
    auto dark = [&t](__m128i g) { return _mm_cmpeq_epi8(_mm_min_epu8(g, t), g); };
    for (; i + 16 <= n; i += 16) {
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(G + i));
        __m128i* o = reinterpret_cast<__m128i*>(O + i);
        _mm_storeu_si128(o, _mm_andnot_si128(dark(g), _mm_loadu_si128(o)));
    }
    if (i + 8 <= n) {
        const __m128i g = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(G + i));
        __m128i* o = reinterpret_cast<__m128i*>(O + i);
        _mm_storel_epi64(o, _mm_andnot_si128(dark(g), _mm_loadl_epi64(o)));
        i += 8;
    }
    if (i + 4 <= n) {
        uint32_t g4, o4;
        std::memcpy(&g4, G + i, 4);
        std::memcpy(&o4, O + i, 4);
        o4 = uint32_t(_mm_cvtsi128_si32(_mm_andnot_si128(dark(_mm_cvtsi32_si128(int(g4))), _mm_cvtsi32_si128(int(o4)))));
        std::memcpy(O + i, &o4, 4);
        i += 4;
    }
    /* At most three bytes are left. */
    if (i < n && G[i] <= T) O[i] = 0;
    if (i + 1 < n && G[i + 1] <= T) O[i + 1] = 0;
    if (i + 2 < n && G[i + 2] <= T) O[i + 2] = 0;
#else
    for (; i < n; ++i)
        if (G[i] <= T) O[i] = 0;
#endif
}

}  // namespace lt
}  // namespace imva

#endif
