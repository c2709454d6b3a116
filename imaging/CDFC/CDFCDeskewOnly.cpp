/* Rotation of a photograph into an output window in 11-bit fixed point. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "CropDeskewForCamera.h"
#include "core/ImvaDebug.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CDFC_EIGHT 1
#endif

namespace imva {

namespace {
constexpr const char* kSrc = "CropDeskewForCamera";
constexpr const char* kName = "CDFCDeskewOnly"; /* the name the log gives the rotation */
/* Windows from this many pixels on are turned on all threads: the
 * finders turn their small work images many times, where a thread team
 * would cost more than it saves. */
constexpr int64_t kThreadedPixels = 1 << 20;

/* What a rotation reads and writes. */
struct Turn {
    const uint8_t* source;
    int32_t width, height;
    uint8_t* destination;
    int32_t columns;
    int64_t C, S, x0, y0;
    int32_t sourceBytes, channelStart;
    bool grayChannels;
    int32_t outMode, outBytes;
    bool eight; /* rows may be turned eight pixels at a time */
    bool clear; /* output pixels whose source lies outside are set to 0 */
    int32_t* dark; /* with it the gray rows' dark pixels (at most 128) are counted here, not stored */
};

/* Gray planes; three-byte pixels written as three bytes; any other colour
 * form. */
enum Form { kGray, kThreeBytes, kAnyColour };

/* Rounded down and up, for a positive divisor. */
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b < 0); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

/* Narrows first..last to the steps i with 0 <= a0 + i d <= high; an empty
 * range ends up with last = first - 1. */
void Inside(int64_t a0, int64_t d, int64_t high, int32_t* first, int32_t* last) {
    int64_t lo = *first, hi = *last;
    if (d == 0) {
        if (a0 < 0 || a0 > high) hi = lo - 1;
    } else if (d > 0) {
        lo = std::max(lo, CeilDiv(-a0, d));
        hi = std::min(hi, FloorDiv(high - a0, d));
    } else {
        lo = std::max(lo, CeilDiv(a0 - high, -d));
        hi = std::min(hi, FloorDiv(a0, -d));
    }
    if (lo > hi) {
        *last = *first - 1;
        return;
    }
    *first = int32_t(lo);
    *last = int32_t(hi);
}

/* The weights of a position's four neighbours: at most 2^22 each and 2^22
 * together, so that a weighted sum of bytes fits 32 bits. */
struct Weights {
    int32_t w00, w10, w01, w11;
    bool lower; /* fy is not 0: the row below counts */
};

/* One sample of the neighbours from p, the lower two read only when they
 * count. */
inline uint8_t Sample(const uint8_t* p, int64_t right, int64_t below, const Weights& w) {
    int32_t v = w.w00 * p[0] + w.w10 * p[right];
    if (w.lower) v += w.w01 * p[below] + w.w11 * p[below + right];
    return uint8_t(v >> 22);
}

#if CDFC_EIGHT
bool HasEight() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#define CDFC_AVX2 __attribute__((target("avx2"), always_inline)) inline

/* The sample of eight positions from their two 16-bit pixel pairs (left in
 * the low half, right in the high half) of the upper and the lower row:
 * ((2048 - fy) ((2048 - fx) a + fx b) + fy ((2048 - fx) c + fx d)) >> 22,
 * the same sum as the four weights give (below 2^30). */
CDFC_AVX2 __m256i Blend(__m256i upper, __m256i lower, __m256i wx, __m256i fy) {
    const __m256i top = _mm256_madd_epi16(upper, wx), bottom = _mm256_madd_epi16(lower, wx);
    const __m256i gy = _mm256_sub_epi32(_mm256_set1_epi32(2048), fy);
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(top, gy), _mm256_mullo_epi32(bottom, fy)), 22);
}

/* Bytes k0 and k1 of each 32-bit word to the low bytes of its two 16-bit
 * lanes (a negative k gives 0). */
CDFC_AVX2 __m256i Pick(int k0, int k1) {
    auto at = [](int k, int step) { return char(k < 0 ? -128 : k + step); };
    return _mm256_setr_epi8(at(k0, 0), -128, at(k1, 0), -128, at(k0, 4), -128, at(k1, 4), -128, at(k0, 8), -128,
                            at(k1, 8), -128, at(k0, 12), -128, at(k1, 12), -128, at(k0, 0), -128, at(k1, 0), -128,
                            at(k0, 4), -128, at(k1, 4), -128, at(k0, 8), -128, at(k1, 8), -128, at(k0, 12), -128,
                            at(k1, 12), -128);
}

/* Of the two 8-byte words of each 128-bit half (two pixels' bytes), the
 * pairs of byte k and k + 3 as 16-bit lanes: the first word's pair, the
 * second's, then the same of byte k2 (none when k2 is negative). */
CDFC_AVX2 __m256i PairsOfTwo(int k, int k2) {
    auto at = [](int k, int word) { return char(k < 0 ? -128 : k + 8 * word); };
    auto three = [](int k, int word) { return char(k < 0 ? -128 : k + 3 + 8 * word); };
    return _mm256_setr_epi8(at(k, 0), -128, three(k, 0), -128, at(k, 1), -128, three(k, 1), -128, at(k2, 0), -128,
                            three(k2, 0), -128, at(k2, 1), -128, three(k2, 1), -128, at(k, 0), -128, three(k, 0), -128,
                            at(k, 1), -128, three(k, 1), -128, at(k2, 0), -128, three(k2, 0), -128, at(k2, 1), -128,
                            three(k2, 1), -128);
}

/* Bytes o and o + step (a pixel's right neighbour: 1 gray, 3 three-byte)
 * of each 32-bit lane's row to the low bytes of its two 16-bit lanes: the
 * pair a gather from the lane's pixel gives. */
template <int kStep>
CDFC_AVX2 __m256i PairControl(__m256i o) {
    return _mm256_add_epi32(_mm256_add_epi32(o, _mm256_slli_epi32(o, 16)),
                            _mm256_set1_epi32(int32_t(0x80008000u + (uint32_t(kStep) << 16))));
}

/* Sixteen bytes at p into the lower half, at q into the upper. */
CDFC_AVX2 __m256i TwoLoads(const uint8_t* p, const uint8_t* q) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), 1);
}

/* The lanes' bytes from the row they lie on: `lower` marks the lanes of
 * the second of the two rows. */
CDFC_AVX2 __m256i FromRows(__m256i first, __m256i second, __m256i control, __m256i lower) {
    return _mm256_blendv_epi8(_mm256_shuffle_epi8(first, control), _mm256_shuffle_epi8(second, control), lower);
}

/* a in the four lanes of the lower half, b in those of the upper. */
CDFC_AVX2 __m256i Halves(int32_t a, int32_t b) {
    return _mm256_inserti128_si256(_mm256_set1_epi32(a), _mm_set1_epi32(b), 1);
}

/* Eight three-byte pixels to d from their channels' 32-bit lanes. */
CDFC_AVX2 void StoreThree(uint8_t* d, __m256i r, __m256i g, __m256i b) {
    const __m256i rgb = _mm256_or_si256(r, _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(b, 16)));
    const __m256i packed = _mm256_shuffle_epi8(
        rgb, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128, 0, 1, 2, 4, 5, 6, 8, 9,
                              10, 12, 13, 14, -128, -128, -128, -128));
    const __m128i high = _mm256_extracti128_si256(packed, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 12), high);
    const int32_t tail = _mm_extract_epi32(high, 2);
    std::memcpy(d + 20, &tail, 4);
}

/* Columns i .. last of output row j, eight at a time while eight are left,
 * all of them inside; U and V belong to column i; gray rows counted
 * (t.dark) add their dark pixels to *dark instead of storing them. Gray
 * planes and three-byte pixels: every read lies within the source (the
 * lower row's pair is read from two bytes before it). Gray eights, and
 * three-byte fours, lying on two neighbouring rows within a few pixels (a
 * small turn) take their neighbours from three loads of sixteen bytes,
 * shuffled, rather than from gathers: the same bytes. Returns the first
 * column left. */
template <bool kThree>
__attribute__((target("avx2"))) int32_t TurnEight(const Turn& turn, int32_t j, int32_t i, int32_t last, int64_t U0,
                                                  int64_t V0, int32_t* dark) {
    /* A copy the stores below cannot reach: its fields stay in registers. */
    const Turn t = turn;
    int32_t darkCount = 0;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i C = _mm256_set1_epi32(int32_t(t.C)), S = _mm256_set1_epi32(int32_t(t.S));
    __m256i U = _mm256_add_epi32(_mm256_set1_epi32(int32_t(U0)), _mm256_mullo_epi32(lanes, C));
    __m256i V = _mm256_add_epi32(_mm256_set1_epi32(int32_t(V0)), _mm256_mullo_epi32(lanes, S));
    const __m256i C8 = _mm256_set1_epi32(int32_t(8 * t.C)), S8 = _mm256_set1_epi32(int32_t(8 * t.S));
    const __m256i fraction = _mm256_set1_epi32(2047), full = _mm256_set1_epi32(2048);
    const __m256i width = _mm256_set1_epi32(t.width);
    const int* base = reinterpret_cast<const int*>(t.source);
    const int64_t row = int64_t(t.columns) * j;
    /* The loads' last byte stays below this end of the source (pixels:
     * three times as many bytes for three-byte pixels). */
    const int64_t end = int64_t(t.width) * t.height;
    for (; i + 7 <= last; i += 8, U0 += 8 * t.C, V0 += 8 * t.S) {
        const __m256i ix = _mm256_srai_epi32(U, 11), iy = _mm256_srai_epi32(V, 11);
        const __m256i fx = _mm256_and_si256(U, fraction), fy = _mm256_and_si256(V, fraction);
        const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(full, fx), _mm256_slli_epi32(fx, 16));
        if constexpr (!kThree) {
            /* Positions are monotone along the eight: their ends bound them. */
            const int64_t x0 = U0 >> 11, x7 = (U0 + 7 * t.C) >> 11;
            const int64_t y0 = V0 >> 11, y7 = (V0 + 7 * t.S) >> 11, top = std::min(y0, y7);
            const int64_t left = std::min(x0, x7), from = top * t.width + left;
            __m256i up, down;
            if (std::abs(y7 - y0) <= 1 && std::abs(x7 - x0) <= 14 && from + 2 * int64_t(t.width) + 16 <= end) {
                const uint8_t* p = t.source + from;
                const __m256i a = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
                const __m256i b =
                    _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + t.width)));
                const __m256i c =
                    _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * t.width)));
                const __m256i lower = _mm256_cmpgt_epi32(iy, _mm256_set1_epi32(int32_t(top)));
                const __m256i control = PairControl<1>(_mm256_sub_epi32(ix, _mm256_set1_epi32(int32_t(left))));
                up = FromRows(a, b, control, lower);
                down = FromRows(b, c, control, lower);
            } else {
                const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(iy, width), ix);
                up = _mm256_shuffle_epi8(_mm256_i32gather_epi32(base, at, 1), Pick(0, 1));
                down = _mm256_shuffle_epi8(
                    _mm256_i32gather_epi32(base, _mm256_add_epi32(at, _mm256_set1_epi32(t.width - 2)), 1), Pick(2, 3));
            }
            const __m256i v = Blend(up, down, wx, fy);
            if (t.dark) {
                const __m256i light = _mm256_cmpgt_epi32(v, _mm256_set1_epi32(128));
                darkCount += 8 - __builtin_popcount(unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(light))));
                U = _mm256_add_epi32(U, C8);
                V = _mm256_add_epi32(V, S8);
                continue;
            }
            const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(v, v), _mm256_packus_epi32(v, v));
            const __m256i both = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 0, 4, 0, 4, 0, 4));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(t.destination + row + i), _mm256_castsi256_si128(both));
        } else {
            /* Each four pixels of a small turn lie on two neighbouring
             * rows within four pixels: their neighbours come from three
             * loads of sixteen bytes a half, shuffled, rather than from
             * gathers (the same bytes). */
            const int64_t rowBytes = 3 * int64_t(t.width);
            int64_t from[2], topRow[2], leftByte[2];
            bool near = true;
            for (int h = 0; h < 2 && near; ++h) {
                const int64_t ua = U0 + 4 * h * t.C, ub = ua + 3 * t.C, va = V0 + 4 * h * t.S, vb = va + 3 * t.S;
                const int64_t xa = ua >> 11, xb = ub >> 11, ya = va >> 11, yb = vb >> 11;
                topRow[h] = std::min(ya, yb), leftByte[h] = 3 * std::min(xa, xb);
                from[h] = topRow[h] * rowBytes + leftByte[h];
                near = std::abs(yb - ya) <= 1 && std::abs(xb - xa) <= 3 && from[h] + 2 * rowBytes + 16 <= 3 * end;
            }
            if (near) {
                const uint8_t *p0 = t.source + from[0], *p1 = t.source + from[1];
                const __m256i a = TwoLoads(p0, p1), b = TwoLoads(p0 + rowBytes, p1 + rowBytes),
                              c = TwoLoads(p0 + 2 * rowBytes, p1 + 2 * rowBytes);
                /* each lane's offset in its half's loads, and whether it lies on the half's second row */
                const __m256i start = Halves(int32_t(leftByte[0]), int32_t(leftByte[1]));
                const __m256i top = Halves(int32_t(topRow[0]), int32_t(topRow[1]));
                const __m256i lower = _mm256_cmpgt_epi32(iy, top);
                const __m256i o = _mm256_sub_epi32(_mm256_add_epi32(ix, _mm256_slli_epi32(ix, 1)), start);
                __m256i v[3];
                for (int ch = 0; ch < 3; ++ch) {
                    const __m256i control = PairControl<3>(_mm256_add_epi32(o, _mm256_set1_epi32(ch)));
                    v[ch] = Blend(FromRows(a, b, control, lower), FromRows(b, c, control, lower), wx, fy);
                }
                StoreThree(t.destination + 3 * (row + i), v[0], v[1], v[2]);
                U = _mm256_add_epi32(U, C8);
                V = _mm256_add_epi32(V, S8);
                continue;
            }
            /* Eight bytes from each pixel (R0 G0 B0 R1 G1 B1 and two more)
             * and from two bytes before the pixel below (two, then the
             * same six), four pixels a gather: the first gather takes
             * pixels 0 1 4 5, the second 2 3 6 7, so that each 128-bit
             * half of both holds the pairs of four pixels in order. */
            const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(iy, width), ix);
            const __m256i p = _mm256_permutevar8x32_epi32(_mm256_add_epi32(at, _mm256_slli_epi32(at, 1)),
                                                          _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
            const __m256i q = _mm256_add_epi32(p, _mm256_set1_epi32(3 * t.width - 2));
            const auto* words = reinterpret_cast<const long long*>(t.source);
            const __m256i ua = _mm256_i32gather_epi64(words, _mm256_castsi256_si128(p), 1);
            const __m256i ub = _mm256_i32gather_epi64(words, _mm256_extracti128_si256(p, 1), 1);
            const __m256i da = _mm256_i32gather_epi64(words, _mm256_castsi256_si128(q), 1);
            const __m256i db = _mm256_i32gather_epi64(words, _mm256_extracti128_si256(q, 1), 1);
            /* a channel's pairs of the two pixels of a half, from byte k of each */
            const __m256i redGreen = PairsOfTwo(0, 1), blue = PairsOfTwo(2, -1);
            const __m256i redGreenBelow = PairsOfTwo(2, 3), blueBelow = PairsOfTwo(4, -1);
            const __m256i rgU = _mm256_shuffle_epi8(ua, redGreen), rgV = _mm256_shuffle_epi8(ub, redGreen);
            const __m256i rgD = _mm256_shuffle_epi8(da, redGreenBelow), rgE = _mm256_shuffle_epi8(db, redGreenBelow);
            const __m256i r = Blend(_mm256_unpacklo_epi64(rgU, rgV), _mm256_unpacklo_epi64(rgD, rgE), wx, fy);
            const __m256i g = Blend(_mm256_unpackhi_epi64(rgU, rgV), _mm256_unpackhi_epi64(rgD, rgE), wx, fy);
            const __m256i b = Blend(
                _mm256_unpacklo_epi64(_mm256_shuffle_epi8(ua, blue), _mm256_shuffle_epi8(ub, blue)),
                _mm256_unpacklo_epi64(_mm256_shuffle_epi8(da, blueBelow), _mm256_shuffle_epi8(db, blueBelow)), wx, fy);
            StoreThree(t.destination + 3 * (row + i), r, g, b);
        }
        U = _mm256_add_epi32(U, C8);
        V = _mm256_add_epi32(V, S8);
    }
    *dark += darkCount;
    return i;
}
#endif

/* Output row j: the columns whose position lies inside (0 <= ix <= width
 * - 2, 0 <= iy <= height - 2) are worked out first, the others are left
 * as they are. */
template <Form kForm>
void TurnRow(const Turn& t, int32_t j) {
    const int64_t y = t.y0 + j, U0 = t.x0 * t.C - y * t.S, V0 = t.x0 * t.S + y * t.C;
    int32_t first = 0, last = t.columns - 1;
    Inside(U0, t.C, (int64_t(t.width) - 1) * 2048 - 1, &first, &last);
    Inside(V0, t.S, (int64_t(t.height) - 1) * 2048 - 1, &first, &last);
    const int64_t rowBytes = int64_t(t.sourceBytes) * t.width;
    if (t.clear) {
        const int64_t bytes = kForm == kGray ? 1 : kForm == kThreeBytes ? 3 : t.outBytes;
        uint8_t* d = t.destination + int64_t(t.columns) * j * bytes;
        std::memset(d, 0, size_t(first * bytes));
        std::memset(d + (int64_t(last) + 1) * bytes, 0, size_t((t.columns - 1 - int64_t(last)) * bytes));
    }
    int32_t dark = first + (t.columns - 1 - last); /* the pixels outside count as 0 */
#if CDFC_EIGHT
    if constexpr (kForm != kAnyColour)
        if (t.eight)
            first = TurnEight<kForm == kThreeBytes>(t, j, first, last, U0 + first * t.C, V0 + first * t.S, &dark);
#endif
    int64_t U = U0 + first * t.C, V = V0 + first * t.S;
    for (int32_t i = first; i <= last; ++i, U += t.C, V += t.S) {
        const int64_t ix = U >> 11, iy = V >> 11;
        const int32_t fx = int32_t(U - 2048 * ix), fy = int32_t(V - 2048 * iy);
        const Weights w{(2048 - fx) * (2048 - fy), fx * (2048 - fy), (2048 - fx) * fy, fx * fy, fy != 0};
        const int64_t out = int64_t(t.columns) * j + i;
        if constexpr (kForm == kGray) {
            const uint8_t v = Sample(t.source + iy * t.width + ix, 1, t.width, w);
            if (t.dark)
                dark += v <= 128;
            else
                t.destination[out] = v;
        } else if constexpr (kForm == kThreeBytes) {
            const uint8_t* p = t.source + 3 * (iy * t.width + ix);
            uint8_t* d = t.destination + 3 * out;
            for (int32_t ch = 0; ch < 3; ++ch) d[ch] = Sample(p + ch, 3, rowBytes, w);
        } else {
            const uint8_t* p = t.source + t.sourceBytes * (iy * t.width + ix) + t.channelStart;
            uint8_t value[3];
            for (int32_t ch = 0; ch < 3; ++ch)
                value[ch] = Sample(p + (t.grayChannels ? 0 : ch), t.sourceBytes, rowBytes, w);
            uint8_t* d = t.destination + out * t.outBytes;
            if (t.outMode == 4) {
                std::memcpy(d, value, 3);
            } else if (t.outMode == 8) {
                std::memcpy(d, value, 3);
                d[3] = 0;
            } else if (t.outMode == 16) {
                d[0] = 0;
                std::memcpy(d + 1, value, 3);
            }
        }
    }
    if (t.dark) t.dark[j] = dark;
}

int32_t Deskew(const uint8_t* source, int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
               int32_t bottom, double angle, uint8_t* destination, int32_t type, int32_t xOffset, int32_t yOffset,
               NIDATA* data, bool clear, int32_t* dark) {
    const double sine = std::sin(angle), cosine = std::cos(angle);
    MDBG(1, "", "", "[%s:%d] %s in: \n", kSrc, __LINE__, kName);
    const int32_t scanMode = data->InImage.ScanMode & 0x7f;
    int32_t sourceBytes = 0, channelStart = 0;
    bool grayChannels = false;
    /* Type 1 is a plane of one byte a pixel (the finders' black-and-white
     * work images), whatever the page's own mode: only the page itself is
     * read as four-byte pixels. */
    if (type == 1) {
    } else if (scanMode == 8) {
        sourceBytes = 4;
        type = 4;
    } else if (scanMode == 16) {
        sourceBytes = 4;
        channelStart = 1;
        type = 4;
    } else if (scanMode == 4) {
        sourceBytes = 3;
    }
    const bool colour = type == 3 || type == 4;
    if (colour && scanMode == 2) {
        /* A gray source turned as colour: its byte goes to every channel. */
        sourceBytes = 1;
        grayChannels = true;
    }
    if (colour && sourceBytes == 0) return kCDFCUnsupported;
    if (data->OutImage.OutMode == 0) data->OutImage.OutMode = data->InImage.ScanMode;
    const int32_t outMode = data->OutImage.OutMode & 0x7f;
    const int32_t outBytes = outMode == 4 ? 3 : (outMode == 8 || outMode == 16) ? 4 : 0;
    const int32_t columns = right - left, rows = bottom - top;
    if (columns <= 0 || rows <= 0) {
        MDBG(1, "", "", "[%s:%d] %s out(Success): \n", kSrc, __LINE__, kName);
        return 0;
    }

    /* The unturned whole image is copied; four-byte pixels only into the
     * same four-byte form, else they are sampled like any other window. */
    const bool whole = angle == 0.0 && xOffset == 0 && yOffset == 0 && columns == width && rows == height;
    if (whole && !grayChannels && (type != 4 || outMode == scanMode)) {
        const uint64_t pixels = uint64_t(width) * height;
        const uint64_t bytes = type == 1 ? 1 : type == 3 ? 3 : type == 4 ? 4 : 0;
        if (dark)
            for (int32_t j = 0; j < rows; ++j) {
                const uint8_t* row = source + int64_t(j) * width;
                int32_t n = 0;
                for (int32_t x = 0; x < width; ++x) n += row[x] <= 128;
                dark[j] = n;
            }
        else if (bytes && destination)
            std::memcpy(destination, source, bytes * pixels);
        MDBG(1, "", "", "[%s:%d] %s out(Success): \n", kSrc, __LINE__, kName);
        return 0;
    }
    const int64_t C = int64_t(cosine * 2048.0), S = int64_t(sine * 2048.0);
    /* Eight at a time the positions, indices and sums stay in 32 bits. */
    bool eight = false;
#if CDFC_EIGHT
    eight = HasEight() && width >= 2 && height >= 2 && width < (1 << 19) && height < (1 << 19) &&
            int64_t(width) * height * 3 + 8 < (int64_t(1) << 31);
#endif
    const Turn t{source, width, height, destination, columns, C, S, int64_t(xOffset) + left, int64_t(yOffset) + top,
                 sourceBytes, channelStart, grayChannels, outMode, outBytes, eight, clear, dark};
    /* Rows are independent. */
    const bool threads = int64_t(rows) * columns >= kThreadedPixels;
    const bool plain = sourceBytes == 3 && !grayChannels && outMode == 4;
#pragma omp parallel for schedule(static) if (threads)
    for (int32_t j = 0; j < rows; ++j) {
        if (!colour)
            TurnRow<kGray>(t, j);
        else if (plain)
            TurnRow<kThreeBytes>(t, j);
        else
            TurnRow<kAnyColour>(t, j);
    }
    MDBG(1, "", "", "[%s:%d] %s out(Success): \n", kSrc, __LINE__, kName);
    return 0;
}

}  // namespace

int32_t CDFCDeskewOnly(const uint8_t* source, int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                       int32_t bottom, double angle, uint8_t* destination, int32_t type, int32_t xOffset,
                       int32_t yOffset, NIDATA* data) {
    return Deskew(source, width, height, left, top, right, bottom, angle, destination, type, xOffset, yOffset, data,
                  false, nullptr);
}

int32_t CDFCDeskewCleared(const uint8_t* source, int32_t width, int32_t height, int32_t left, int32_t top,
                          int32_t right, int32_t bottom, double angle, uint8_t* destination, int32_t type,
                          int32_t xOffset, int32_t yOffset, NIDATA* data) {
    return Deskew(source, width, height, left, top, right, bottom, angle, destination, type, xOffset, yOffset, data,
                  true, nullptr);
}

int32_t CDFCDarkRowsTurned(const uint8_t* source, int32_t width, int32_t height, int32_t columns, int32_t rows,
                           double angle, int32_t xOffset, int32_t yOffset, NIDATA* data, int32_t* dark) {
    return Deskew(source, width, height, 0, 0, columns, rows, angle, nullptr, 1, xOffset, yOffset, data, false,
                  dark);
}

}  // namespace imva
