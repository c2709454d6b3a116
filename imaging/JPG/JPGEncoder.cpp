#include "JPGEncoder.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/ImvaMemory.h"
#include "JPG.h"
#include "JPGCommon.h"
#include "JPGConvertPairs.h"
#include "JPGDctPairs.h"
#include "JPGEncoderRows.h"
#include "JPGJfif.h"
#include "JPGVectors.h"

namespace imva {
namespace {

constexpr int kColourBits = 12;
constexpr uint32_t kSegmentInitial = 2u << 20;
constexpr uint32_t kSegmentGrowth = 1u << 20;
/* Quantisation divisors carry the forward DCT's scale with 11 fraction bits. */
constexpr int kDivisorBits = 11;
/* Most bytes one block can code to: DC code and 11 bits, then 63 AC codes of
 * at most 16 bits with 10 bits each. */
constexpr uint32_t kBlockWorstBytes = (16 + 11 + 63 * (16 + 10) + 7) / 8;
/* Largest AC magnitude of a baseline stream (category 10). */
constexpr int32_t kMaxAC = 1023;

struct ColourTables {
    JPGColourRows jpgR;
    JPGColourRows jpgG;
    JPGColourRows jpgB;
};

/* Built once, on first use, and shared read-only by all encodings. */
const ColourTables& Colour() {
    static const ColourTables tables = [] {
        ColourTables t;
        jpgCreateRGBToYCbCr(t.jpgR[0], t.jpgR[1], t.jpgR[2], t.jpgG[0], t.jpgG[1], t.jpgG[2], t.jpgB[0],
                            t.jpgB[1], t.jpgB[2], kColourBits);
        return t;
    }();
    return tables;
}

/* Pending bits of the coder in a 64-bit register; whole 32-bit words are
 * stored as they fill. Kept by value so that it lives in registers. */
struct BitWriter {
    uint8_t* out;
    uint64_t acc;
    int bits;

    /* Appends the n low bits of value (n <= 32, value < 2^n). */
    JPG_INLINE void Put(uint32_t value, int n) {
        acc = (acc << n) | value;
        bits += n;
        if (bits >= 32) {
            bits -= 32;
            const uint32_t word = static_cast<uint32_t>(acc >> bits);
            const uint8_t bytes[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                                      static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
            std::memcpy(out, bytes, 4);
            out += 4;
        }
    }
};

/* The same pending bits, but flushed after every code without a branch: the
 * pending bits go out as eight big-endian bytes, of which the whole ones are
 * kept, and at most seven bits stay behind. Needs eight bytes of room past
 * the last whole byte; the bits above the pending ones in acc are stale. */
struct StoringBitWriter : BitWriter {
    /* Appends the n low bits of value (1 <= n <= 32, value < 2^n). */
    JPG_INLINE void Put(uint32_t value, int n) {
        acc = (acc << n) | value;
        bits += n;
        const uint64_t word = __builtin_bswap64(acc << (64 - bits));
        std::memcpy(out, &word, 8);
        out += bits >> 3;
        bits &= 7;
    }
};

/* Takes over the partial byte at the position: bitPos used bits from its top. */
JPG_INLINE BitWriter StartBits(uint8_t* data, uint32_t bytePos, int32_t bitPos) {
    return {data + bytePos, bitPos > 0 ? uint64_t{data[bytePos]} >> (8 - bitPos) : 0, bitPos};
}

/* Stores the whole bytes and leaves the partial byte, its unused bits 0, and
 * the positions as the per-byte writer would. */
JPG_INLINE void FinishBits(BitWriter w, uint8_t* data, uint32_t& bytePos, int32_t& bitPos) {
    while (w.bits >= 8) {
        w.bits -= 8;
        *w.out++ = static_cast<uint8_t>(w.acc >> w.bits);
    }
    *w.out = w.bits > 0 ? static_cast<uint8_t>(w.acc << (8 - w.bits)) : 0;
    bytePos = static_cast<uint32_t>(w.out - data);
    bitPos = w.bits;
}

inline int BitCount(uint32_t magnitude) { return magnitude ? 32 - __builtin_clz(magnitude) : 0; }

/* A Huffman table as the coder reads it: the code and length of a symbol,
 * through the table's symbol index. */
struct IndexedCodes {
    const uint16_t* codes;
    const uint8_t* lengths;
    const uint8_t* symbolIndex;
    JPG_INLINE uint32_t Code(int symbol) const { return codes[symbolIndex[symbol]]; }
    JPG_INLINE int Length(int symbol) const { return lengths[symbolIndex[symbol]]; }
};

/* The same, laid out by symbol, with room made for the category bits that
 * follow it (the symbol's low four bits): code << category << 8 | length +
 * category. */
struct SymbolCodes {
    const uint64_t* entry;
};

/* Code of `symbol` followed by the category bits of `value`. */
template <class Writer>
JPG_INLINE void PutSymbol(Writer& w, const IndexedCodes& table, int symbol, int category, uint32_t extra) {
    w.Put((table.Code(symbol) << category) | extra, table.Length(symbol) + category);
}

template <class Writer>
JPG_INLINE void PutSymbol(Writer& w, const SymbolCodes& table, int symbol, int, uint32_t extra) {
    const uint64_t e = table.entry[symbol];
    w.Put(static_cast<uint32_t>(e >> 8) | extra, static_cast<int>(e & 0xFF));
}

/* Category bits of a non-zero value: its low bits when positive, those of
 * value - 1 when negative. */
inline uint32_t ExtraBits(int32_t value, int category) {
    return static_cast<uint32_t>(value < 0 ? value - 1 : value) & ((1u << category) - 1);
}

/* byByte[b][v]: the zig-zag positions, as bits, of the natural indexes
 * 8b..8b+7 that are set in v. */
struct ZigZagMasks {
    uint64_t byByte[8][256];
};

const ZigZagMasks& ZigZag() {
    static const ZigZagMasks masks = [] {
        ZigZagMasks m{};
        int zigZagOf[64];
        for (int k = 0; k < 64; ++k) zigZagOf[pZz2Org[k]] = k;
        for (int b = 0; b < 8; ++b)
            for (int v = 0; v < 256; ++v)
                for (int i = 0; i < 8; ++i)
                    if ((v >> i) & 1) m.byByte[b][v] |= uint64_t{1} << zigZagOf[8 * b + i];
        return m;
    }();
    return masks;
}

/* Bit i set when natural index i of the block is non-zero. */
inline uint64_t NonZeroNatural(const int32_t* block) {
#if defined(__SSE2__)
    uint64_t mask = 0;
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 64; i += 16) {
        const auto* v = reinterpret_cast<const __m128i*>(block + i);
        /* Saturating packs keep non-zero values non-zero. */
        const __m128i lo = _mm_packs_epi32(_mm_loadu_si128(v), _mm_loadu_si128(v + 1));
        const __m128i hi = _mm_packs_epi32(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3));
        const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_packs_epi16(lo, hi), zero));
        mask |= uint64_t(~zeros & 0xFFFF) << i;
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= uint64_t{block[i] != 0} << i;
    return mask;
#endif
}

inline uint64_t NonZeroNatural(const int16_t* block) {
#if defined(__SSE2__)
    uint64_t mask = 0;
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 64; i += 16) {
        const auto* v = reinterpret_cast<const __m128i*>(block + i);
        const __m128i bytes = _mm_packs_epi16(_mm_loadu_si128(v), _mm_loadu_si128(v + 1));
        mask |= uint64_t(~_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)) & 0xFFFF) << i;
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= uint64_t{block[i] != 0} << i;
    return mask;
#endif
}

typedef int32_t I8 __attribute__((vector_size(32)));

/* Eight coefficients as 32-bit lanes. */
JPG_INLINE I8 Load8(const int32_t* block) {
    I8 q;
    std::memcpy(&q, block, sizeof q);
    return q;
}

#if !defined(__x86_64__) && !defined(__i386__)
/* 16-bit coefficients take this road only where the pair coder has no
 * 16-bit lane form of its own. */
JPG_INLINE I8 Load8(const int16_t* block) {
    typedef int16_t S8 __attribute__((vector_size(16)));
    S8 q;
    std::memcpy(&q, block, sizeof q);
    return __builtin_convertvector(q, I8);
}
#endif

/* Category and category bits of every coefficient (natural order), clamped
 * to the baseline range, eight at a time: the category is read from the
 * exponent of the magnitude as a float (exact up to 1023), so the serial
 * coding loop only looks them up. */
template <class Coefficient>
JPG_INLINE void CategoryBits(const Coefficient* block, int32_t* categories, uint32_t* extras) {
    typedef float F8 __attribute__((vector_size(32)));
    for (int i = 0; i < 64; i += 8) {
        I8 q = Load8(block + i);
        q = q < -kMaxAC ? I8{} - kMaxAC : q;
        q = q > kMaxAC ? I8{} + kMaxAC : q;
        const I8 m = q < 0 ? -q : q;
        const F8 f = __builtin_convertvector(m, F8);
        I8 bits;
        std::memcpy(&bits, &f, sizeof bits);
        I8 category = (bits >> 23) - 126;
        category = m == 0 ? I8{} : category;
        const I8 extra = (q + (q >> 31)) & (((I8{} + 1) << category) - 1);
        std::memcpy(categories + i, &category, sizeof category);
        std::memcpy(extras + i, &extra, sizeof extra);
    }
}

/* The zig-zag positions of a block's non-zero AC coefficients, one bit each. */
template <class Coefficient>
JPG_INLINE uint64_t NonZeroZigZag(const Coefficient* block) {
    const uint64_t natural = NonZeroNatural(block);
    const ZigZagMasks& zz = ZigZag();
    uint64_t nonZero = 0;
    for (int b = 0; b < 8; ++b) nonZero |= zz.byByte[b][(natural >> (8 * b)) & 0xFF];
    return nonZero & ~uint64_t{1};
}

/* The AC symbols of the coefficients marked in `nonZero`, in zig-zag order,
 * from their categories and extra bits (indexed in natural order). */
template <class Writer, class Codes, class Category, class Extra>
JPG_INLINE void PutACRuns(Writer& w, const Codes& codes, uint64_t nonZero, const Category* categories,
                          const Extra* extras) {
    int last = 0;
    while (nonZero) {
        const int k = __builtin_ctzll(nonZero);
        nonZero &= nonZero - 1;
        int run = k - last - 1;
        for (; run >= 16; run -= 16) PutSymbol(w, codes, 0xF0, 0, 0);
        const int n = pZz2Org[k], category = categories[n];
        PutSymbol(w, codes, (run << 4) | category, category, extras[n]);
        last = k;
    }
    if (last != 63) PutSymbol(w, codes, 0x00, 0, 0);
}

template <class Writer, class Coefficient, class Codes>
JPG_INLINE void EncodeAC(Writer& w, const Coefficient* block, const Codes& codes) {
    int32_t categories[64];
    uint32_t extras[64];
    CategoryBits(block, categories, extras);
    PutACRuns(w, codes, NonZeroZigZag(block), categories, extras);
}

#if defined(__x86_64__) || defined(__i386__)
/* The pair coder runs where the pair transform does. */
#define JPG_PAIR_CODER_TARGET "avx2"

/* CategoryBits on 16-bit lanes, sixteen at a time: the category bits' mask
 * 2^category - 1 is the magnitude with its bits smeared downwards (at most
 * ten bits), and the category the count of the mask's bits. */
__attribute__((target(JPG_PAIR_CODER_TARGET), always_inline)) inline void CategoryBits16(const int16_t* block,
                                                                                        uint16_t* categories,
                                                                                        uint16_t* extras) {
    const __m256i bitsOfNibble = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2,
                                                  2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i nibble = _mm256_set1_epi8(0x0F), bytePairs = _mm256_set1_epi16(0x0101);
    for (int i = 0; i < 64; i += 16) {
        __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i));
        q = _mm256_min_epi16(_mm256_max_epi16(q, _mm256_set1_epi16(-kMaxAC)), _mm256_set1_epi16(kMaxAC));
        __m256i mask = _mm256_abs_epi16(q);
        mask = _mm256_or_si256(mask, _mm256_srli_epi16(mask, 1));
        mask = _mm256_or_si256(mask, _mm256_srli_epi16(mask, 2));
        mask = _mm256_or_si256(mask, _mm256_srli_epi16(mask, 4));
        mask = _mm256_or_si256(mask, _mm256_srli_epi16(mask, 8));
        const __m256i low = _mm256_shuffle_epi8(bitsOfNibble, _mm256_and_si256(mask, nibble));
        const __m256i high = _mm256_shuffle_epi8(bitsOfNibble, _mm256_and_si256(_mm256_srli_epi16(mask, 4), nibble));
        const __m256i category = _mm256_maddubs_epi16(_mm256_add_epi8(low, high), bytePairs);
        const __m256i extra = _mm256_and_si256(_mm256_add_epi16(q, _mm256_srai_epi16(q, 15)), mask);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(categories + i), category);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(extras + i), extra);
    }
}

/* EncodeAC for the pair coder's 16-bit coefficients. */
template <class Writer>
__attribute__((target(JPG_PAIR_CODER_TARGET), always_inline)) inline void EncodeAC16(Writer& w,
                                                                                    const int16_t* block,
                                                                                    const SymbolCodes& codes) {
    alignas(32) uint16_t categories[64];
    alignas(32) uint16_t extras[64];
    CategoryBits16(block, categories, extras);
    PutACRuns(w, codes, NonZeroZigZag(block), categories, extras);
}
#else
template <class Writer>
JPG_INLINE void EncodeAC16(Writer& w, const int16_t* block, const SymbolCodes& codes) {
    EncodeAC(w, block, codes);
}
#endif

template <class Writer, class Codes>
JPG_INLINE void EncodeDC(Writer& w, int32_t diff, const Codes& table) {
    const int category = BitCount(static_cast<uint32_t>(diff < 0 ? -diff : diff));
    PutSymbol(w, table, category, category, category ? ExtraBits(diff, category) : 0);
}

typedef float Floats8 __attribute__((vector_size(32)));

JPG_INLINE Ints8V Scale(Ints8V x, int32_t c) { return (x * c) >> 8; }

/* The 8-point fast integer AAN forward DCT on eight lanes at once: lane j of
 * v[0..7] holds one 8-point input, and v[k] receives output k, in place. */
JPG_INLINE void ForwardDCT8(Ints8V* v) {
    const Ints8V t0 = v[0] + v[7], t7 = v[0] - v[7];
    const Ints8V t1 = v[1] + v[6], t6 = v[1] - v[6];
    const Ints8V t2 = v[2] + v[5], t5 = v[2] - v[5];
    const Ints8V t3 = v[3] + v[4], t4 = v[3] - v[4];

    const Ints8V e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
    v[0] = e10 + e11;
    v[4] = e10 - e11;
    const Ints8V z1 = Scale(e12 + e13, 181);
    v[2] = e13 + z1;
    v[6] = e13 - z1;

    const Ints8V o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
    const Ints8V z5 = Scale(o10 - o12, 98);
    const Ints8V z2 = Scale(o10, 139) + z5;
    const Ints8V z4 = Scale(o12, 334) + z5;
    const Ints8V z3 = Scale(o11, 181);
    const Ints8V z11 = t7 + z3, z13 = t7 - z3;
    v[5] = z13 + z2;
    v[3] = z13 - z2;
    v[1] = z11 + z4;
    v[7] = z11 - z4;
}

/* Fast integer AAN forward DCT, rows then columns, in place; the column pass
 * divides each coefficient by its divisor, truncating toward zero. The
 * quotient is taken as a single-precision division of x +- 0.5, exact for
 * the magnitudes a DCT of 8-bit samples produces (below 2^22). The block is
 * held as eight row vectors: transposed, one vector DCT is the row pass;
 * transposed back, another is the column pass. */
JPG_INLINE void ForwardDCTQuantise(int32_t* block, const int32_t* divisors) {
    Ints8V v[8];
    std::memcpy(v, block, sizeof v);
    Transpose8(v);
    ForwardDCT8(v);
    Transpose8(v);
    ForwardDCT8(v);
    for (int k = 0; k < 8; ++k) {
        Ints8V d;
        std::memcpy(&d, divisors + 8 * k, sizeof d);
        const Floats8 x = __builtin_convertvector(v[k], Floats8) + (v[k] < 0 ? Floats8{} - 0.5f : Floats8{} + 0.5f);
        const Ints8V q = __builtin_convertvector(x / __builtin_convertvector(d, Floats8), Ints8V);
        std::memcpy(block + 8 * k, &q, sizeof q);
    }
}

/* One 8x8 block of the channel byte at `offset`, level-shifted; pixels
 * pixelStep bytes and lines rowStep bytes apart. kStep fixes the pixel step
 * at compile time (0: the run-time value). */
template <int kStep>
JPG_INLINE void SampleBlock(const uint8_t* __restrict p, long pixelStep, long rowStep, uint32_t offset,
                            int32_t* __restrict out) {
    const long step = kStep ? kStep : pixelStep;
    for (int y = 0; y < 8; ++y, p += rowStep, out += 8)
        for (int x = 0; x < 8; ++x) out[x] = p[x * step + offset] - 128;
}

/* Blocks of one kept channel in block order: top-left, top-right,
 * bottom-left, bottom-right, as far as they exist. */
JPG_INLINE void SampleComponent(const uint8_t* origin, int32_t* blocks, int bytesPerPixel, uint32_t offset,
                                long stride, int mcuWidth, int mcuHeight, int h, int v) {
    const int across = 8 * h < mcuWidth ? 2 : 1;
    const int down = 8 * v < mcuHeight ? 2 : 1;
    const long pixelStep = long{h} * bytesPerPixel;
    const long rowStep = long{v} * stride;
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx, blocks += 64) {
            const uint8_t* p = origin + by * 8 * rowStep + bx * 8 * pixelStep;
            switch (pixelStep) {
            case 1: SampleBlock<1>(p, pixelStep, rowStep, offset, blocks); break;
            case 3: SampleBlock<3>(p, pixelStep, rowStep, offset, blocks); break;
            case 4: SampleBlock<4>(p, pixelStep, rowStep, offset, blocks); break;
            default: SampleBlock<0>(p, pixelStep, rowStep, offset, blocks); break;
            }
        }
}

/* Step and offset of one table row: entry i is offset + i x step. */
struct Linear {
    int32_t step[3];   /* R, G, B */
    int32_t offset;    /* sum of the three rows' entries 0 */
};

/* Converted samples of kCount components with the same ratios, from one
 * read of each pixel: component c goes to outs[c]. The tables are linear in
 * the index, so each sum of three entries is computed from their steps. */
template <int kCount, int kStep>
JPG_INLINE void ConvertBlock(const uint8_t* __restrict p, long pixelStep, long rowStep, const uint32_t* pos,
                  const Linear* rows, int bits, int32_t* const* outs) {
    const long step = kStep ? kStep : pixelStep;
    const uint32_t o0 = pos[0], o1 = pos[1], o2 = pos[2];
    for (int c = 0; c < kCount; ++c) {
        const int32_t kr = rows[c].step[0], kg = rows[c].step[1], kb = rows[c].step[2], off = rows[c].offset;
        int32_t* __restrict out = outs[c];
        const uint8_t* line = p;
        for (int y = 0; y < 8; ++y, line += rowStep) {
            for (int x = 0; x < 8; ++x) {
                const uint8_t* q = line + x * step;
                out[y * 8 + x] = ((kr * q[o0] + kg * q[o1] + kb * q[o2] + off) >> bits) - 128;
            }
        }
    }
}

/* Bytes ahead of the current MCU at which its lines are prefetched. */
constexpr long kPrefetchAhead = 1024;

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint8_t Bytes32 __attribute__((vector_size(32)));
typedef int32_t Ints8 __attribute__((vector_size(32)));

/* Bytes i0..i7 of (a, b) (index 16 and up: b) widened to 32 bits: each byte
 * is copied into all four bytes of its lane and the upper three masked off,
 * a form the compiler turns into byte shuffles. */
template <int i0, int i1, int i2, int i3, int i4, int i5, int i6, int i7>
JPG_INLINE Ints8 Widen8(const Bytes16& a, const Bytes16& b) {
    const Bytes32 w = __builtin_shufflevector(a, b, i0, i0, i0, i0, i1, i1, i1, i1, i2, i2, i2, i2, i3, i3, i3, i3,
                                              i4, i4, i4, i4, i5, i5, i5, i5, i6, i6, i6, i6, i7, i7, i7, i7);
    Ints8 v;
    std::memcpy(&v, &w, sizeof v);
    return v & 0xFF;
}

/* Byte kO of 8 adjacent 3-byte pixels, widened, from v: bytes 0-15 of the
 * pixels in its low half, bytes 8-23 in its high half. Pixels 0-3 lie in the
 * low half and pixels 4-7 (bytes 12 to 23, at index byte - 8 + 16) in the
 * high one, so each half is shuffled within itself. */
template <int kO>
JPG_INLINE Ints8 Channel8(const Bytes32& v) {
    const Bytes32 w = __builtin_shufflevector(v, v, kO, kO, kO, kO, kO + 3, kO + 3, kO + 3, kO + 3, kO + 6, kO + 6,
                                              kO + 6, kO + 6, kO + 9, kO + 9, kO + 9, kO + 9, kO + 20, kO + 20, kO + 20,
                                              kO + 20, kO + 23, kO + 23, kO + 23, kO + 23, kO + 26, kO + 26, kO + 26,
                                              kO + 26, kO + 29, kO + 29, kO + 29, kO + 29);
    Ints8 i;
    std::memcpy(&i, &w, sizeof i);
    return i & 0xFF;
}

/* Byte kO of 8 pixels two apart (45 bytes: a holds bytes 0-15, b 16-31,
 * c 29-44), widened. */
template <int kO>
JPG_INLINE Ints8 Channel8Of2(const Bytes16& a, const Bytes16& b, const Bytes16& c) {
    /* Pixel bytes kO, kO + 6 and kO + 12 lie in a; kO + 18 .. kO + 30 in b
     * (index - 16 + 16); kO + 36 and kO + 42 in c (index - 29 + 16). */
    const Bytes16 t = __builtin_shufflevector(a, b, kO, kO + 6, kO + 12, kO + 18, kO + 24, kO == 2 ? 0 : kO + 30, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0);
    return Widen8<0, 1, 2, 3, 4, kO == 2 ? 16 + 3 : 5, kO + 36 - 29 + 16, kO + 42 - 29 + 16>(t, c);
}

/* One block line of kCount components from 8 pixels of a 3-byte line, kH
 * pixels apart, channel bytes at kO0, kO1, kO2: the sums of ConvertBlock on
 * whole vectors. Reads only the bytes of the 8 pixels. */
template <int kCount, int kH, int kO0, int kO1, int kO2>
JPG_INLINE void ConvertLine8(const uint8_t* q, const Linear* rows, int bits, int32_t* const* outs) {
    Bytes16 a, b, c;
    Ints8 r, g, bl;
    std::memcpy(&a, q, 16);
    if (kH == 1) {
        std::memcpy(&b, q + 8, 16);
        const Bytes32 v = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                  18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        r = Channel8<kO0>(v), g = Channel8<kO1>(v), bl = Channel8<kO2>(v);
    } else {
        std::memcpy(&b, q + 16, 16);
        std::memcpy(&c, q + 29, 16);
        r = Channel8Of2<kO0>(a, b, c), g = Channel8Of2<kO1>(a, b, c), bl = Channel8Of2<kO2>(a, b, c);
    }
    for (int k = 0; k < kCount; ++k) {
        const Ints8 v = ((rows[k].step[0] * r + rows[k].step[1] * g + rows[k].step[2] * bl + rows[k].offset) >> bits) - 128;
        std::memcpy(outs[k], &v, sizeof v);
    }
}

/* The blocks of ConvertComponents for 3-byte pixels in R, G, B or B, G, R
 * order with a pixel step of kH (1 or 2) pixels, a block line at a time. */
template <int kCount, int kH, bool kBgr>
JPG_INLINE void ConvertPackedComponents(const uint8_t* origin, int32_t (*blocks)[257], int first, long stride,
                                        int across, int down, const Linear* rows, int bits, int v) {
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx)
            for (int y = 0; y < 8; ++y) {
                const uint8_t* q = origin + (long(by) * 8 + y) * v * stride + bx * 8 * kH * 3;
                /* The MCU row runs along 8 to 16 lines at once, more streams than the
                 * hardware prefetcher follows: fetch each line a few MCUs ahead. */
                if (bx == 0) __builtin_prefetch(q + kPrefetchAhead);
                int32_t* outs[kCount];
                for (int c = 0; c < kCount; ++c) outs[c] = blocks[first + c] + 64 * (by * across + bx) + 8 * y;
                if (kBgr)
                    ConvertLine8<kCount, kH, 2, 1, 0>(q, rows + first, bits, outs);
                else
                    ConvertLine8<kCount, kH, 0, 1, 2>(q, rows + first, bits, outs);
            }
}

template <int kCount>
JPG_INLINE void ConvertComponents(const uint8_t* origin, int32_t (*blocks)[257], int first, int bytesPerPixel,
                       const uint32_t* pos, long stride, int mcuWidth, int mcuHeight, const Linear* rows, int bits,
                       int h, int v, const JPGPairWeights* pairs) {
    const int across = 8 * h < mcuWidth ? 2 : 1;
    const int down = 8 * v < mcuHeight ? 2 : 1;
    if (bytesPerPixel == 3 && pos[1] == 1 && (h == 1 || h == 2)) {
        const bool rgb = pos[0] == 0 && pos[2] == 2, bgr = pos[0] == 2 && pos[2] == 0;
        if (pairs && (rgb || bgr))
            return jpgConvertPackedPairs(origin, blocks, first, kCount, stride, across, down, h, v, bgr, *pairs);
        if (rgb && h == 1) return ConvertPackedComponents<kCount, 1, false>(origin, blocks, first, stride, across, down, rows, bits, v);
        if (rgb && h == 2) return ConvertPackedComponents<kCount, 2, false>(origin, blocks, first, stride, across, down, rows, bits, v);
        if (bgr && h == 1) return ConvertPackedComponents<kCount, 1, true>(origin, blocks, first, stride, across, down, rows, bits, v);
        if (bgr && h == 2) return ConvertPackedComponents<kCount, 2, true>(origin, blocks, first, stride, across, down, rows, bits, v);
    }
    const long pixelStep = long{h} * bytesPerPixel;
    const long rowStep = long{v} * stride;
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx) {
            int32_t* outs[kCount];
            for (int c = 0; c < kCount; ++c) outs[c] = blocks[first + c] + 64 * (by * across + bx);
            const uint8_t* p = origin + by * 8 * rowStep + bx * 8 * pixelStep;
            const Linear* r = rows + first;
            switch (pixelStep) {
            case 3: ConvertBlock<kCount, 3>(p, pixelStep, rowStep, pos, r, bits, outs); break;
            case 4: ConvertBlock<kCount, 4>(p, pixelStep, rowStep, pos, r, bits, outs); break;
            case 6: ConvertBlock<kCount, 6>(p, pixelStep, rowStep, pos, r, bits, outs); break;
            case 8: ConvertBlock<kCount, 8>(p, pixelStep, rowStep, pos, r, bits, outs); break;
            default: ConvertBlock<kCount, 0>(p, pixelStep, rowStep, pos, r, bits, outs); break;
            }
        }
}

/* What the conversion needs of the tables: their steps and offsets, and the
 * pair weights where the processor and the values allow them. */
struct ColourSteps {
    Linear rows[3];
    int bits;
    bool pairs;
    JPGPairWeights weights;
};

ColourSteps StepsOf(const JPGColourRows& tablesR, const JPGColourRows& tablesG, const JPGColourRows& tablesB,
                    int components, int bits) {
    ColourSteps s{};
    int32_t steps[3][3] = {}, offsets[3] = {};
    for (int c = 0; c < components && c < 3; ++c) {
        s.rows[c].step[0] = steps[c][0] = tablesR[c][1] - tablesR[c][0];
        s.rows[c].step[1] = steps[c][1] = tablesG[c][1] - tablesG[c][0];
        s.rows[c].step[2] = steps[c][2] = tablesB[c][1] - tablesB[c][0];
        s.rows[c].offset = offsets[c] = tablesR[c][0] + tablesG[c][0] + tablesB[c][0];
    }
    s.bits = bits;
    s.pairs = jpgPreparePairWeights(steps, offsets, std::min(components, 3), bits, &s.weights);
    return s;
}

/* Converts one colour MCU (jpgSampling_C3 without `keep`). */
JPG_HOT void ConvertMCU(const uint8_t* origin, int32_t (*blocks)[257], int bytesPerPixel, const uint32_t* channelPos,
                long stride, int components, int mcuWidth, int mcuHeight, const ColourSteps& steps,
                const int8_t* hRatio, const int8_t* vRatio);

}  // namespace

void jpgCreateRGBToYCbCr(int32_t* R_Y, int32_t* R_Cb, int32_t* R_Cr, int32_t* G_Y, int32_t* G_Cb,
                         int32_t* G_Cr, int32_t* B_Y, int32_t* B_Cb, int32_t* B_Cr, int bits) {
    const double one = static_cast<double>(int64_t{1} << bits);
    int32_t* const tables[9] = {R_Y, R_Cb, R_Cr, G_Y, G_Cb, G_Cr, B_Y, B_Cb, B_Cr};
    static const double kCoefficients[9] = {0.299, -0.16876, 0.5, 0.587, -0.33124, -0.41868, 0.114, 0.5, -0.08132};
    const int32_t offset = static_cast<int32_t>(128 * (int64_t{1} << bits));
    for (int t = 0; t < 9; ++t) {
        const int32_t k = static_cast<int32_t>(kCoefficients[t] * one + 0.5);
        const int32_t add = (t == 7 || t == 8) ? offset : 0;
        for (int i = 0; i < 256; ++i) tables[t][i] = i * k + add;
    }
}

void jpgSetBuffer(const uint8_t* src, uint8_t* dst, int bitsPerSample, int channels, int width, int lines,
                  long srcStride, int paddedWidth, int paddedLines, long dstStride) {
    const size_t lineBytes = (size_t(width) * channels * bitsPerSample + 7) / 8;
    const size_t paddedBytes = (size_t(paddedWidth) * channels * bitsPerSample + 7) / 8;
    const size_t pixelBytes = size_t(channels) * bitsPerSample / 8;
    for (int y = 0; y < lines; ++y) {
        uint8_t* out = dst + y * dstStride;
        std::memcpy(out, src + y * srcStride, lineBytes);
        if (width < paddedWidth && width > 0 && pixelBytes > 0) {
            const uint8_t* lastPixel = out + lineBytes - pixelBytes;
            for (size_t b = lineBytes; b < paddedBytes; b += pixelBytes)
                std::memcpy(out + b, lastPixel, std::min(pixelBytes, paddedBytes - b));
        }
    }
    if (lines > 0)
        for (int y = lines; y < paddedLines; ++y)
            std::memcpy(dst + y * dstStride, dst + (y - 1) * dstStride, std::max(lineBytes, paddedBytes));
}

JPG_HOT void jpgSampling_C1(int, const uint8_t* origin, int32_t (*blocks)[257], int, const uint32_t*, long stride, int,
                    int mcuWidth, int mcuHeight, const JPGColourRows&, const JPGColourRows&, const JPGColourRows&,
                    int, const int8_t* hRatio, const int8_t* vRatio) {
    SampleComponent(origin, blocks[0], 1, 0, stride, mcuWidth, mcuHeight, hRatio[0], vRatio[0]);
}

JPG_HOT void jpgSampling_C3(int keep, const uint8_t* origin, int32_t (*blocks)[257], int bytesPerPixel,
                            const uint32_t* channelPos, long stride, int components, int mcuWidth, int mcuHeight,
                            const JPGColourRows& tablesR, const JPGColourRows& tablesG,
                            const JPGColourRows& tablesB, int bits, const int8_t* hRatio, const int8_t* vRatio) {
    if (keep) {
        for (int c = 0; c < components; ++c)
            SampleComponent(origin, blocks[c], bytesPerPixel, channelPos[c], stride, mcuWidth, mcuHeight, hRatio[c],
                            vRatio[c]);
        return;
    }
    const ColourSteps steps = StepsOf(tablesR, tablesG, tablesB, components, bits);
    ConvertMCU(origin, blocks, bytesPerPixel, channelPos, stride, components, mcuWidth, mcuHeight, steps, hRatio,
               vRatio);
}

namespace {

JPG_HOT void ConvertMCU(const uint8_t* origin, int32_t (*blocks)[257], int bytesPerPixel, const uint32_t* channelPos,
                        long stride, int components, int mcuWidth, int mcuHeight, const ColourSteps& steps,
                        const int8_t* hRatio, const int8_t* vRatio) {
    const Linear* rows = steps.rows;
    const int bits = steps.bits;
    const JPGPairWeights* pairs = steps.pairs ? &steps.weights : nullptr;
    /* Components with equal ratios are converted together. */
    for (int c = 0; c < components;) {
        int count = 1;
        while (c + count < components && count < 3 && hRatio[c + count] == hRatio[c] && vRatio[c + count] == vRatio[c])
            ++count;
        if (count == 3)
            ConvertComponents<3>(origin, blocks, c, bytesPerPixel, channelPos, stride, mcuWidth, mcuHeight, rows,
                                 bits, hRatio[c], vRatio[c], pairs);
        else if (count == 2)
            ConvertComponents<2>(origin, blocks, c, bytesPerPixel, channelPos, stride, mcuWidth, mcuHeight, rows,
                                 bits, hRatio[c], vRatio[c], pairs);
        else
            ConvertComponents<1>(origin, blocks, c, bytesPerPixel, channelPos, stride, mcuWidth, mcuHeight, rows,
                                 bits, hRatio[c], vRatio[c], pairs);
        c += count;
    }
}

}  // namespace

JPG_HOT void jpgEncodeMCU(JPGECS* seg, uint32_t& bytePos, int32_t& bitPos, const JFIFINFO* info,
                          int32_t (*blocks)[257], int32_t* dcPred) {
    BitWriter w = StartBits(seg->pData, bytePos, bitPos);
    for (int c = 0; c < info->nComponents; ++c) {
        const JPGQuantTb* quant = info->pQuantTb[info->byQuantTbId[c]];
        const JPGHuffTb* dc = info->pDCHuffTb[info->byDCTbId[c]];
        const JPGHuffTb* ac = info->pACHuffTb[info->byACTbId[c]];
        const int count = blocks[c][256];
        for (int b = 0; b < count; ++b) {
            int32_t* block = blocks[c] + 64 * b;
            ForwardDCTQuantise(block, quant->lMultiplier);
            EncodeDC(w, block[0] - dcPred[c], IndexedCodes{dc->wCodes, dc->byLengths, dc->bySymbolIndex});
            dcPred[c] = block[0];
            EncodeAC(w, block, IndexedCodes{ac->wCodes, ac->byLengths, ac->bySymbolIndex});
        }
    }
    FinishBits(w, seg->pData, bytePos, bitPos);
}

void jpgEncodingHuff(uint8_t* data, uint32_t& bytePos, int32_t& bitPos, const int32_t* block,
                     const uint16_t* acCodes, const uint8_t* acLengths, const uint8_t* acSymbolIndex) {
    BitWriter w = StartBits(data, bytePos, bitPos);
    EncodeAC(w, block, IndexedCodes{acCodes, acLengths, acSymbolIndex});
    FinishBits(w, data, bytePos, bitPos);
}

void jpgPutStreamWord(uint16_t code, uint32_t length, uint8_t* data, uint32_t& bytePos, int32_t& bitPos) {
    if (length == 0) return;
    BitWriter w = StartBits(data, bytePos, bitPos);
    /* Bits above the 16 of the code are zero. */
    for (uint32_t zeros = length > 16 ? length - 16 : 0; zeros > 0;) {
        const uint32_t n = std::min<uint32_t>(zeros, 32);
        w.Put(0, static_cast<int>(n));
        zeros -= n;
    }
    length = std::min<uint32_t>(length, 16);
    w.Put(code & ((1u << length) - 1), static_cast<int>(length));
    FinishBits(w, data, bytePos, bitPos);
}

int jpgEncoderSetUp(JFIFINFO* info, long compactMode, long sampling, long quality, long bitsPerPixel,
                    long channelSeq, long width, long height, long xResolution, long yResolution) {
    if (!info) return JPGMsg_WrongArg;
    if ((sampling != 0 && sampling != 16 && sampling != 32 && sampling != 48) ||
        static_cast<unsigned long>(quality) > 100)
        return JPGMsg_WrongArg;
    if ((bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) ||
        static_cast<unsigned long>(channelSeq) > 5 || width > 65535 || height > 65535)
        return JPGMsg_NotSupport;
    /* XRGB places blue in a fourth byte, which a 3-byte pixel does not have. */
    if (bitsPerPixel == 24 && channelSeq == 5) return JPGMsg_NotSupport;
    if (width < 1 || height < 1) return JPGMsg_WrongArg;

    jpgResetJpeg(info);
    info->nCompactMode = compactMode != 0;
    info->nBufBytesPerPixel = static_cast<int>(bitsPerPixel / 8);
    info->nBufChannelSeq = static_cast<int>(channelSeq);
    info->nWidth = static_cast<int>(width);
    info->nHeight = static_cast<int>(height);
    info->nResolutionX = static_cast<int>(xResolution);
    info->nResolutionY = static_cast<int>(yResolution);
    info->nPrecision = 8;
    info->nFrameType = 0xC0;

    const bool gray = bitsPerPixel == 8;
    info->nComponents = gray ? 1 : 3;
    if (gray) {
        info->byHSampling[0] = info->byVSampling[0] = 1;
    } else {
        /* Bits 5 and 4: luma H and V; bits 3 to 0: Cb H, Cb V, Cr H, Cr V. */
        for (int c = 0; c < 3; ++c) {
            info->byHSampling[c] = (sampling >> (5 - 2 * c)) & 1 ? 2 : 1;
            info->byVSampling[c] = (sampling >> (4 - 2 * c)) & 1 ? 2 : 1;
        }
        info->nNoColorTransform = channelSeq == 0 && bitsPerPixel == 24;
    }
    int maxH = 1, maxV = 1;
    for (int c = 0; c < info->nComponents; ++c) {
        const int table = c == 0 ? 0 : 1;
        info->byQuantTbId[c] = info->byDCTbId[c] = info->byACTbId[c] = static_cast<uint8_t>(table);
        maxH = std::max<int>(maxH, info->byHSampling[c]);
        maxV = std::max<int>(maxV, info->byVSampling[c]);
    }
    info->nMCUWidth = 8 * maxH;
    info->nMCUHeight = 8 * maxV;
    for (int c = 0; c < info->nComponents; ++c) {
        info->byHUpsample[c] = static_cast<int8_t>(maxH / info->byHSampling[c]);
        info->byVUpsample[c] = static_cast<int8_t>(maxV / info->byVSampling[c]);
    }

    int rc = JPGMsg_Ok;
    for (int t = 0; t < (gray ? 1 : 2) && rc == JPGMsg_Ok; ++t) {
        info->pQuantTb[t] = static_cast<JPGQuantTb*>(jpgAllocateRetry(nullptr, sizeof(JPGQuantTb)));
        info->pDCHuffTb[t] = static_cast<JPGHuffTb*>(jpgAllocateRetry(nullptr, sizeof(JPGHuffTb)));
        info->pACHuffTb[t] = static_cast<JPGHuffTb*>(jpgAllocateRetry(nullptr, sizeof(JPGHuffTb)));
        if (!info->pQuantTb[t] || !info->pDCHuffTb[t] || !info->pACHuffTb[t]) {
            rc = JPGMsg_NoMemory;
            break;
        }
        std::memset(info->pQuantTb[t], 0, sizeof(JPGQuantTb));
        std::memset(info->pDCHuffTb[t], 0, sizeof(JPGHuffTb));
        std::memset(info->pACHuffTb[t], 0, sizeof(JPGHuffTb));
    }
    if (rc == JPGMsg_Ok) rc = jpgInitBaselineDCTQuantTb(info->pQuantTb, quality);
    if (rc == JPGMsg_Ok) rc = jpgInitBaselineDCTHuffmanTb(info->pDCHuffTb, info->pACHuffTb);
    for (int t = 0; t < 4 && rc == JPGMsg_Ok; ++t) {
        if (info->pQuantTb[t]) rc = jpgBuildQuantTb(1, info->pQuantTb[t], kDivisorBits);
        if (rc == JPGMsg_Ok && info->pDCHuffTb[t]) rc = jpgBuildHuffTb(info->pDCHuffTb[t]);
        if (rc == JPGMsg_Ok && info->pACHuffTb[t]) rc = jpgBuildHuffTb(info->pACHuffTb[t]);
    }
    if (rc == JPGMsg_Ok) {
        /* The coder stores every byte it moves onto: no clearing. */
        info->pECSFirst = jpgAllocateFirstECS(&info->nECSCount, kSegmentInitial, kSegmentGrowth, false);
        info->pECSCurrent = info->pECSFirst;
        info->nDRI = 0;
        if (!info->pECSFirst) rc = JPGMsg_NoMemory;
    }
    if (rc != JPGMsg_Ok) jpgResetJpeg(info);
    return rc;
}

const uint8_t* jpgRowSource(const JPGStripRows& s, long r, uint8_t* work, long& stride) {
    const uint8_t* rows = s.buffer + (r - s.posY) * s.bytesPerLine;
    stride = s.bytesPerLine;
    const int rowLines = static_cast<int>(std::min<long>(s.mcuHeight, s.height - r));
    if (s.paddedWidth == s.width && rowLines == s.mcuHeight) return rows;
    jpgSetBuffer(rows, work, 8, s.bytesPerPixel, static_cast<int>(s.width), rowLines, s.bytesPerLine,
                 static_cast<int>(s.paddedWidth), s.mcuHeight, s.paddedBytes);
    stride = s.paddedBytes;
    return work;
}

namespace {

void SampleMCU(const JPGStripRows& s, const uint8_t* origin, long stride, int32_t (*blocks)[257]) {
    const ColourTables& colour = Colour();
    const JFIFINFO* info = s.info;
    if (info->nComponents == 1)
        jpgSampling_C1(0, origin, blocks, s.bytesPerPixel, s.channelPos, stride, 1, s.mcuWidth, s.mcuHeight,
                       colour.jpgR, colour.jpgG, colour.jpgB, kColourBits, info->byHUpsample, info->byVUpsample);
    else if (info->nNoColorTransform)
        jpgSampling_C3(1, origin, blocks, s.bytesPerPixel, s.channelPos, stride, info->nComponents, s.mcuWidth,
                       s.mcuHeight, colour.jpgR, colour.jpgG, colour.jpgB, kColourBits, info->byHUpsample,
                       info->byVUpsample);
    else {
        static const ColourSteps steps = StepsOf(colour.jpgR, colour.jpgG, colour.jpgB, 3, kColourBits);
        ConvertMCU(origin, blocks, s.bytesPerPixel, s.channelPos, stride, info->nComponents, s.mcuWidth, s.mcuHeight,
                   steps, info->byHUpsample, info->byVUpsample);
    }
}

}  // namespace

void jpgLastDCs(const JPGStripRows& s, long r, uint8_t* work, int32_t* dc) {
    long stride = 0;
    const uint8_t* rows = jpgRowSource(s, r, work, stride);
    int32_t blocks[4][257];
    for (int c = 0; c < 4; ++c)
        blocks[c][256] = c < s.info->nComponents ? s.info->byHSampling[c] * s.info->byVSampling[c] : 0;
    SampleMCU(s, rows + (s.paddedWidth - s.mcuWidth) * s.bytesPerPixel, stride, blocks);
    for (int c = 0; c < s.info->nComponents; ++c) {
        int32_t* block = blocks[c] + 64 * (blocks[c][256] - 1);
        ForwardDCTQuantise(block, s.info->pQuantTb[s.info->byQuantTbId[c]]->lMultiplier);
        dc[c] = block[0];
    }
}

namespace {

/* Most blocks one MCU holds: four components of up to 2 x 2 blocks. */
constexpr int kMaxMCUBlocks = 16;

/* The MCU coder of the pair transform: every quantisation table a component
 * uses, prepared once for a run of MCUs. */
struct PairCoder {
    bool usable;
    JPGPairDivisors divisors[4];
    uint64_t dc[4][256], ac[4][256]; /* SymbolCodes entries per component */
};

void BySymbol(const JPGHuffTb* table, uint64_t* entry) {
    for (int s = 0; s < 256; ++s) {
        const int index = table->bySymbolIndex[s], category = s & 15;
        entry[s] = uint64_t{table->wCodes[index]} << category << 8 | (table->byLengths[index] + category);
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define JPG_PAIR_CODER __attribute__((target(JPG_PAIR_CODER_TARGET)))
#else
#define JPG_PAIR_CODER
#endif

void PreparePairs(const JFIFINFO* info, PairCoder& p) {
    p.usable = jpgHasPairTransform();
    for (int c = 0; c < info->nComponents && p.usable; ++c) {
        p.usable = jpgPrepareDivisors(info->pQuantTb[info->byQuantTbId[c]]->lMultiplier, &p.divisors[c]);
        BySymbol(info->pDCHuffTb[info->byDCTbId[c]], p.dc[c]);
        BySymbol(info->pACHuffTb[info->byACTbId[c]], p.ac[c]);
    }
}

/* jpgEncodeMCU on the pair transform for `count` (1 or 2) consecutive MCUs:
 * their blocks are transformed two at a time in coding order, then coded,
 * so that MCUs of an odd number of blocks share their last pair. The blocks
 * keep their samples. */
JPG_PAIR_CODER void EncodeMCUsInPairs(JPGECS* seg, const JFIFINFO* info, int32_t (*const* mcus)[257], int count,
                               int32_t* dcPred, const PairCoder& p) {
    const int32_t* samples[2 * kMaxMCUBlocks];
    int component[2 * kMaxMCUBlocks];
    int n = 0;
    for (int m = 0; m < count; ++m)
        for (int c = 0; c < info->nComponents; ++c)
            for (int b = 0; b < mcus[m][c][256]; ++b, ++n) {
                samples[n] = mcus[m][c] + 64 * b;
                component[n] = c;
            }
    alignas(32) int16_t coefficients[2 * kMaxMCUBlocks + 1][64];
    for (int i = 0; i < n; i += 2) {
        /* A last block without a partner is transformed beside itself. */
        const int j = i + 1 < n ? i + 1 : i;
        jpgForwardDctQuantisePair(samples[i], samples[j], p.divisors[component[i]], p.divisors[component[j]],
                                  coefficients[i], coefficients[i + 1]);
    }
    StoringBitWriter w{StartBits(seg->pData, seg->ulPos, seg->nBitPos)};
    for (int i = 0; i < n; ++i) {
        const int c = component[i];
        const int16_t* block = coefficients[i];
        EncodeDC(w, block[0] - dcPred[c], SymbolCodes{p.dc[c]});
        dcPred[c] = block[0];
        EncodeAC16(w, block, SymbolCodes{p.ac[c]});
    }
    FinishBits(w, seg->pData, seg->ulPos, seg->nBitPos);
}

}  // namespace

int jpgCodeRows(const JPGStripRows& s, JPGECS* seg, long first, long last, uint8_t* work) {
    PairCoder pairs;
    PreparePairs(s.info, pairs);
    /* The MCU after the one in the segment's blocks, coded with it. */
    int32_t next[4][257];
    for (int c = 0; c < 4; ++c) next[c][256] = seg->lBlock[c][256];
    for (long r = first; r <= last; r += s.mcuHeight) {
        if (seg->ulSize - seg->ulPos < s.rowWorst) {
            uint8_t* grown = jpgAllocateECSData(seg->pData, seg->ulPos, &seg->ulSize, kSegmentInitial, s.rowGrowth, false);
            if (!grown) return JPGMsg_NoMemory;
            seg->pData = grown;
        }
        long stride = 0;
        const uint8_t* rows = jpgRowSource(s, r, work, stride);
        for (long x = 0; x < s.width; x += s.mcuWidth) {
            SampleMCU(s, rows + x * s.bytesPerPixel, stride, seg->lBlock);
            if (!pairs.usable) {
                jpgEncodeMCU(seg, seg->ulPos, seg->nBitPos, s.info, seg->lBlock, seg->lDCPred);
                continue;
            }
            int32_t (*const mcus[2])[257] = {seg->lBlock, next};
            const bool two = x + s.mcuWidth < s.width;
            if (two) {
                SampleMCU(s, rows + (x + s.mcuWidth) * s.bytesPerPixel, stride, next);
                x += s.mcuWidth;
            }
            EncodeMCUsInPairs(seg, s.info, mcus, two ? 2 : 1, seg->lDCPred, pairs);
        }
    }
    return JPGMsg_Ok;
}

int jpgEncoderWriteLines(JFIFINFO* info, const uint8_t* buffer, long posY, long lines, long bytesPerLine) {
    if (!info || !buffer) return JPGMsg_WrongArg;
    JPGECS* seg = info->pECSFirst;
    if (!seg || info->nECSCount < 1 || info->nComponents < 1) return JPGMsg_WrongSequence;
    JPGStripRows s{};
    s.info = info, s.buffer = buffer, s.posY = posY, s.bytesPerLine = bytesPerLine;
    s.width = info->nWidth, s.height = info->nHeight;
    s.bytesPerPixel = info->nBufBytesPerPixel;
    int rc = jpgGetRGBChannelSequence(s.bytesPerPixel, info->nBufChannelSeq, s.channelPos);
    if (rc != JPGMsg_Ok) return rc;
    if (posY < 0 || posY >= s.height || lines < 0 || bytesPerLine < s.width * s.bytesPerPixel)
        return JPGMsg_WrongArg;

    const long end = std::min(s.height, posY + lines);
    s.mcuWidth = info->nMCUWidth;
    s.mcuHeight = info->nMCUHeight;
    const long firstRow = (posY + s.mcuHeight - 1) / s.mcuHeight * s.mcuHeight;
    const long lastRow = end > 0 ? (end - 1) / s.mcuHeight * s.mcuHeight : -1;
    /* Each MCU row started here reads all its lines from this strip. */
    if (firstRow <= lastRow && std::min(s.height, lastRow + s.mcuHeight) > end) return JPGMsg_WrongArg;

    int blocksPerMCU = 0;
    for (int c = 0; c < 4; ++c) {
        const int count = c < info->nComponents ? info->byHSampling[c] * info->byVSampling[c] : 0;
        seg->lBlock[c][256] = count;
        blocksPerMCU += count;
    }
    s.paddedWidth = (s.width + s.mcuWidth - 1) / s.mcuWidth * s.mcuWidth;
    s.paddedBytes = s.paddedWidth * s.bytesPerPixel;
    s.rowWorst = uint64_t(s.paddedWidth / s.mcuWidth) * blocksPerMCU * kBlockWorstBytes + 8;
    if (s.rowWorst > UINT32_MAX / 2) return JPGMsg_NoMemory;
    s.rowGrowth = std::max<uint32_t>(kSegmentGrowth, (static_cast<uint32_t>(s.rowWorst) + kSegmentGrowth - 1) &
                                                         ~(kSegmentGrowth - 1));
    s.needWork = s.paddedWidth != s.width || lastRow + s.mcuHeight > s.height;

    if (firstRow <= lastRow) rc = jpgCodeRowsInBands(s, seg, firstRow, lastRow);
    if (rc == JPGMsg_Ok && end == s.height) seg->ulSize = seg->ulPos + (seg->nBitPos > 0 ? 1 : 0);
    return rc;
}

int jpgEncoderEncodeImage(JFIFINFO* info, const uint8_t* buffer, long sampling, long quality, long bitsPerPixel,
                          long channelSeq, long width, long height, long bytesPerLine, long xResolution,
                          long yResolution) {
    if (!info || !buffer) return JPGMsg_WrongArg;
    int rc = jpgEncoderSetUp(info, 0, sampling, quality, bitsPerPixel, channelSeq, width, height, xResolution,
                             yResolution);
    if (rc == JPGMsg_Ok) rc = jpgEncoderWriteLines(info, buffer, 0, height, bytesPerLine);
    if (rc == JPGMsg_Ok) rc = jpgWriteJFIFInfo(info);
    if (rc != JPGMsg_Ok) {
        jpgResetJpeg(info);
        return rc;
    }
    jpgFreeECS(info->pECSFirst);
    info->pECSFirst = info->pECSCurrent = nullptr;
    info->nECSCount = 0;
    info->nECSSkip = 0;
    return JPGMsg_Ok;
}

}  // namespace imva
