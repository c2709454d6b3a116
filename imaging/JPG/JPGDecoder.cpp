#include "JPGDecoder.h"

#include <omp.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG.h"
#include "JPGCommon.h"
#include "JPGVectors.h"

namespace imva {

/* Lookahead Huffman decoding: codes of up to kLook bits resolve in one
 * lookup; AC codes whose size bits also fit resolve to the coefficient. */
constexpr int kLook = 10;

struct JPGHuffDecoder {
    uint16_t look[1 << kLook];    /* (length << 8) | symbol; 0 = longer code */
    int32_t acFast[1 << kLook];   /* value * 65536 + run * 256 + bits; 0 = none */
    int32_t maxCode[18];          /* largest code of each length, -1 if none */
    int32_t valOffset[17];        /* symbol index = code + valOffset[length] */
    uint8_t values[256];
};

struct JPGDecoderTables {
    JPGHuffDecoder dc[4];
    JPGHuffDecoder ac[4];
    /* Dequantisation multipliers of the fast IDCT in zig-zag order, by table
     * id: the quantisation tables' own (12 fraction bits, AAN-scaled), read
     * by the coefficient's index in the stream. */
    int32_t mult[4][64];
};

namespace {

constexpr const char* kSrc = "JPGDecoder";
constexpr int kMaxChunk = 64; /* MCUs decoded before they are converted */

void LogDamaged(const char* function) {
    MDBG(0x80000001, "", "", "[%s:%d] %s Error!!Damaged Jpeg data. MSGOut: %d\n", kSrc, __LINE__, function,
         JPGMsg_DamagedData);
}

void BuildHuffDecoder(const JPGHuffTb& table, JPGHuffDecoder& d, bool ac) {
    memset(&d, 0, sizeof d);
    memcpy(d.values, table.byValues, sizeof d.values);
    int index = 0;
    int32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
        const int count = table.byBits[length - 1];
        d.valOffset[length] = index - code;
        d.maxCode[length] = count ? code + count - 1 : -1;
        for (int i = 0; i < count && index < 256; ++i, ++index, ++code) {
            if (length > kLook) continue;
            const int shift = kLook - length;
            const uint8_t symbol = table.byValues[index];
            for (int fill = 0; fill < (1 << shift); ++fill) {
                const int peek = (code << shift) | fill;
                d.look[peek] = static_cast<uint16_t>((length << 8) | symbol);
                const int size = symbol & 15;
                if (!ac || size == 0 || length + size > kLook) continue;
                int value = (peek >> (shift - size)) & ((1 << size) - 1);
                if (value < (1 << (size - 1))) value -= (1 << size) - 1;
                d.acFast[peek] = value * 65536 + ((symbol >> 4) << 8) + length + size;
            }
        }
        code <<= 1;
    }
    d.maxCode[17] = 0x7FFFFFFF;
}

/* 64-bit bit buffer over a segment's data (stuffing already removed). Bits
 * past the end read as 0, as the zeroed slack of the data blocks does. */
struct BitReader {
    const uint8_t* data;
    uint32_t size;
    uint32_t next;   /* bytes loaded so far (may pass size) */
    int bits;        /* valid bits at the top of buf */
    uint64_t buf;

    void Init(const uint8_t* d, uint32_t s, uint32_t bytePos, int bitPos) {
        data = d;
        size = s;
        next = bytePos;
        bits = 0;
        buf = 0;
        Refill();
        Skip(bitPos);
    }
    void Refill() {
        if (next + 8u <= size && next + 8u > next) {
            uint64_t v;
            memcpy(&v, data + next, 8);
            v = __builtin_bswap64(v);
            buf |= v >> bits;
            next += (63 - bits) >> 3;
            bits |= 56;
            return;
        }
        while (bits <= 56) {
            const uint64_t byte = next < size ? data[next] : 0;
            ++next;
            buf |= byte << (56 - bits);
            bits += 8;
        }
    }
    void Skip(int n) {
        buf <<= n;
        bits -= n;
    }
    uint32_t Peek(int n) const { return static_cast<uint32_t>(buf >> (64 - n)); }
    uint64_t Consumed() const { return uint64_t{next} * 8 - static_cast<uint64_t>(bits); }
    /* Byte index of the read position. */
    uint64_t BytePos() const { return Consumed() >> 3; }
};

/* Decodes one Huffman symbol; -1 when no code matches. Needs 16 bits. */
inline int DecodeSymbol(BitReader& br, const JPGHuffDecoder& h) {
    const uint16_t e = h.look[br.Peek(kLook)];
    if (e) {
        br.Skip(e >> 8);
        return e & 255;
    }
    for (int length = kLook + 1; length <= 16; ++length) {
        const int32_t code = static_cast<int32_t>(br.Peek(length));
        if (code <= h.maxCode[length]) {
            const int32_t index = code + h.valOffset[length];
            if (index < 0 || index > 255) return -1;
            br.Skip(length);
            return h.values[index];
        }
    }
    return -1;
}

inline int32_t Extend(uint32_t v, int s) {
    int32_t t = static_cast<int32_t>(v);
    if (t < (1 << (s - 1))) t -= (1 << s) - 1;
    return t;
}

/* Coefficient times its multiplier; wraps on damaged data. */
inline int32_t Dequant(int32_t v, int32_t q) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(q));
}

/* One block's coefficients times their multipliers (zig-zag order) into
 * coef (natural order); returns the highest zig-zag index set (0: DC only)
 * or a code < 0. Checked: the data end is near, so the end-of-data rules
 * apply. */
template <bool Checked>
int DecodeBlock(BitReader& br, const JPGHuffDecoder& dc, const JPGHuffDecoder& ac, const int32_t* mult,
                int32_t& pred, int32_t* coef) {
    if (Checked && br.BytePos() >= br.size) {
        LogDamaged("jpgDecodingDCFirst");
        return JPGMsg_DamagedData;
    }
    if (br.bits < 32) br.Refill();
    const int s = DecodeSymbol(br, dc);
    if (s < 0 || s > 15) {
        LogDamaged("jpgDecodingDCFirst");
        return JPGMsg_DamagedData;
    }
    if (s) {
        const int32_t v = Extend(br.Peek(s), s);
        br.Skip(s);
        pred = static_cast<int32_t>(static_cast<uint32_t>(pred) + static_cast<uint32_t>(v));
    }
    coef[0] = Dequant(pred, mult[0]);
    int last = 0;
    for (int k = 1; k < 64;) {
        if (Checked && br.BytePos() >= br.size) break;
        if (br.bits < 32) br.Refill();
        const int32_t fast = ac.acFast[br.Peek(kLook)];
        if (fast) {
            k += (fast >> 8) & 15;
            br.Skip(fast & 255);
            if (k > 63) break;
            const int n = pZz2Org[k];
            coef[n] = Dequant(fast >> 16, mult[k]);
            last = k++;
            continue;
        }
        const int rs = DecodeSymbol(br, ac);
        if (rs < 0) {
            LogDamaged("jpgDecodingHuff");
            return JPGMsg_DamagedData;
        }
        const int size = rs & 15;
        if (size == 0) {
            if (rs != 0xF0) break;
            k += 16;
            continue;
        }
        k += rs >> 4;
        /* A run past the last coefficient is damaged data. */
        if (k > 63) {
            LogDamaged("jpgDecodingHuff");
            return JPGMsg_DamagedData;
        }
        const int32_t v = Extend(br.Peek(size), size);
        br.Skip(size);
        const int n = pZz2Org[k];
        coef[n] = Dequant(v, mult[k]);
        last = k++;
    }
    return last;
}

/* The fast integer inverse DCT of Arai, Agui and Nakajima. The multipliers
 * carry the AAN scale factors with 2 spare fraction bits, the butterfly
 * constants have 8 fraction bits and every product is shifted right by 8
 * without rounding; the row pass drops the spare bits and 3 more (shift by
 * 5). Columns whose (or rows whose) AC terms are all zero come out of the
 * butterflies as their DC term, so the passes need no short cuts to give
 * the same values. Arithmetic wraps (unsigned) so that damaged data cannot
 * overflow; samples are clamped to 0..255. */
using u32 = uint32_t;
constexpr int32_t kFix1_414 = 362; /* sqrt(2) */
constexpr int32_t kFix1_848 = 473; /* 2 cos(pi / 8) */
constexpr int32_t kFix1_082 = 277; /* 2 (cos(pi / 8) - cos(3 pi / 8)) */
constexpr int32_t kFix2_613 = 669; /* 2 (cos(pi / 8) + cos(3 pi / 8)) */
constexpr int kRowShift = 5;

inline int32_t Sar(u32 v, int n) { return static_cast<int32_t>(v) >> n; }

/* (a * c) >> 8 in 32-bit two's complement, lane by lane. */
JPG_INLINE Words8V Mul(Words8V a, int32_t c) { return (Words8V)((Ints8V)(a * static_cast<u32>(c)) >> 8); }

/* Eight 8-point transforms side by side: lane l of x[k] is input k of
 * transform l, lane l of y[k] its output k; x and y may be the same. */
template <class V>
JPG_INLINE void Aan8(const V* x, Words8V* y) {
    /* Even part. */
    const Words8V t10 = x[0] + x[4], t11 = x[0] - x[4];
    const Words8V t13 = x[2] + x[6];
    const Words8V t12 = Mul(x[2] - x[6], kFix1_414) - t13;
    const Words8V e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
    /* Odd part. */
    const Words8V z13 = x[5] + x[3], z10 = x[5] - x[3], z11 = x[1] + x[7], z12 = x[1] - x[7];
    const Words8V o7 = z11 + z13;
    const Words8V u11 = Mul(z11 - z13, kFix1_414);
    const Words8V z5 = Mul(z10 + z12, kFix1_848);
    const Words8V u10 = Mul(z12, kFix1_082) - z5;
    const Words8V u12 = Mul(z10, -kFix2_613) + z5;
    const Words8V o6 = u12 - o7, o5 = u11 - o6, o4 = u10 + o5;
    y[0] = e0 + o7, y[7] = e0 - o7;
    y[1] = e1 + o6, y[6] = e1 - o6;
    y[2] = e2 + o5, y[5] = e2 - o5;
    y[4] = e3 + o4, y[3] = e3 - o4;
}

inline uint8_t Clamp(int32_t x) { return static_cast<uint8_t>(std::min(std::max(x, 0), 255)); }

/* The level shift of 128, added to the DC input of every row: it reaches
 * each output of the row pass unscaled, ahead of its shift by 5. */
constexpr u32 kRowBias = 128u << kRowShift;

typedef uint8_t Bytes8V __attribute__((vector_size(8)));
typedef uint8_t Bytes16V __attribute__((vector_size(16)));

/* A row of the row pass: shifted, clamped to 0..255 and narrowed to the
 * low byte of each lane. */
JPG_INLINE Bytes8V RowSamples(Words8V v) {
    typedef uint8_t Bytes32V __attribute__((vector_size(32)));
    Ints8V s = (Ints8V)v >> kRowShift;
    s &= s > 0;
    const Ints8V high = s > 255;
    s = (s & ~high) | (high & 255);
    return __builtin_shufflevector((Bytes32V)s, (Bytes32V)s, 0, 4, 8, 12, 16, 20, 24, 28);
}

/* kRowsUpTo[k]: the rows of the natural-order block that the zig-zag
 * coefficients 0..k reach. */
const std::array<uint8_t, 64> kRowsUpTo = [] {
    std::array<uint8_t, 64> rows{};
    int most = 0;
    for (int k = 0; k < 64; ++k) {
        most = std::max(most, pZz2Org[k] / 8 + 1);
        rows[k] = static_cast<uint8_t>(most);
    }
    return rows;
}();

/* The first `rows` rows of a block set to 0. The compiler would turn plain
 * zero stores into a string store, slow at this size; the zero held in a
 * register it cannot see into keeps them vector stores. */
JPG_INLINE void ClearRows(int32_t* coef, int rows) {
#if defined(__SSE2__)
    __m128i zero = _mm_setzero_si128();
    __asm__("" : "+x"(zero));
    for (int i = 0; i < rows * 8; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(coef + i), zero);
#else
    memset(coef, 0, static_cast<size_t>(rows) * 8 * sizeof(int32_t));
#endif
}

/* Columns first, then rows, on the block held as eight row vectors: one
 * transform of all lanes is a pass, and a transpose between the passes and
 * after them turns columns into lanes and back. The 8x8 samples go to `out`
 * with the given stride, each doubled in width when `widen` is set. `coef`
 * (dequantised, natural order, 32-byte aligned) is cleared for the next
 * block. */
JPG_HOT void Idct(int32_t* coef, int last, uint8_t* out, long stride, bool widen) {
    if (last == 0) {
        /* DC only: both passes give the DC term everywhere. */
        const uint8_t v = Clamp(Sar(static_cast<u32>(coef[0]) + kRowBias, kRowShift));
        for (int y = 0; y < 8; ++y) memset(out + y * stride, v, widen ? 16 : 8);
        coef[0] = 0;
        return;
    }
    /* The column pass reads the rows straight from the block: a copy of it
     * would go through the stack in halves, which the whole-vector reads
     * then wait for. */
    typedef uint32_t RowV __attribute__((vector_size(32), may_alias));
    Words8V v[8];
    Aan8(static_cast<const RowV*>(__builtin_assume_aligned(coef, 32)), v);
    ClearRows(coef, kRowsUpTo[last]);
    /* v[k] lane c: row k of the block, frequency c. */
    Transpose8(v);
    v[0] += kRowBias;
    Aan8(v, v);
    /* v[k] lane r: row r, column k. */
    Transpose8(v);
    for (int r = 0; r < 8; ++r) {
        const Bytes8V row = RowSamples(v[r]);
        if (widen) {
            const Bytes16V wide = __builtin_shufflevector(row, row, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
            memcpy(out + r * stride, &wide, 16);
        } else {
            memcpy(out + r * stride, &row, 8);
        }
    }
}

/* YCbCr to RGB with integer coefficients of `bits` fraction bits: each is
 * the coefficient times 2^bits plus one half, truncated toward zero, and
 * every channel takes one arithmetic shift. */
struct ColourCoefficients {
    int32_t crR, cbG, crG, cbB;
    int bits;
};

constexpr int kMaxColourBits = 20; /* C x (v - 128) stays inside 32 bits */
constexpr int kColourBits = 12;    /* what every caller in the codec uses */

ColourCoefficients MakeColourCoefficients(int bits) {
    const double one = static_cast<double>(int64_t{1} << bits);
    return {static_cast<int32_t>(1.402 * one + 0.5), static_cast<int32_t>(-0.34414 * one + 0.5),
            static_cast<int32_t>(-0.71414 * one + 0.5), static_cast<int32_t>(1.772 * one + 0.5), bits};
}

/* The four colour tables of each fraction-bit count: entry v = C x (v - 128). */
struct ColourTables {
    int32_t crR[256], cbG[256], crG[256], cbB[256];
    explicit ColourTables(const ColourCoefficients& k) {
        for (int v = 0; v < 256; ++v) {
            crR[v] = k.crR * (v - 128);
            cbG[v] = k.cbG * (v - 128);
            crG[v] = k.crG * (v - 128);
            cbB[v] = k.cbB * (v - 128);
        }
    }
};

/* Built on first use for each fraction-bit count, never rebuilt. */
const ColourTables& Colour(int bits) {
    static const ColourTables* tables[kMaxColourBits + 1];
    static std::once_flag once[kMaxColourBits + 1];
    std::call_once(once[bits], [bits] { tables[bits] = new ColourTables(MakeColourCoefficients(bits)); });
    return *tables[bits];
}

#if defined(__SSE2__)
/* The colour tables' arithmetic in 16-bit lanes. A product C x v shifted
 * right by 12 is the high half of (v << 4) x C; the green channel's sum of
 * two products is formed whole in 32 bits and shifted. */
struct Chroma16 {
    __m128i r[2], g[2], b[2]; /* the chroma terms of 16 pixels, 8 a half */
};

JPG_INLINE Chroma16 ChromaTerms16(const uint8_t* cb, const uint8_t* cr, const ColourCoefficients& k) {
    static_assert(kColourBits == 12, "the products' high halves assume 12 fraction bits");
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const __m128i kr = _mm_set1_epi16(static_cast<int16_t>(k.crR)), kb = _mm_set1_epi16(static_cast<int16_t>(k.cbB));
    const __m128i kg = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(k.crG)) << 16 |
                                                           static_cast<uint16_t>(k.cbG)));
    const __m128i us = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb));
    const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr));
    Chroma16 c;
    for (int h = 0; h < 2; ++h) {
        const __m128i u = _mm_sub_epi16(h ? _mm_unpackhi_epi8(us, zero) : _mm_unpacklo_epi8(us, zero), half);
        const __m128i v = _mm_sub_epi16(h ? _mm_unpackhi_epi8(vs, zero) : _mm_unpacklo_epi8(vs, zero), half);
        c.r[h] = _mm_mulhi_epi16(_mm_slli_epi16(v, 16 - kColourBits), kr);
        c.b[h] = _mm_mulhi_epi16(_mm_slli_epi16(u, 16 - kColourBits), kb);
        const __m128i g0 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(u, v), kg), kColourBits);
        const __m128i g1 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(u, v), kg), kColourBits);
        c.g[h] = _mm_packs_epi32(g0, g1);
    }
    return c;
}

/* 16 luma samples plus their chroma terms; the saturating pack is the clamp
 * to 0..255. */
JPG_INLINE void Rgb16(const uint8_t* y, const Chroma16& c, Bytes16V& r, Bytes16V& g, Bytes16V& b) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
    const __m128i l[2] = {_mm_unpacklo_epi8(ys, zero), _mm_unpackhi_epi8(ys, zero)};
    r = (Bytes16V)_mm_packus_epi16(_mm_add_epi16(l[0], c.r[0]), _mm_add_epi16(l[1], c.r[1]));
    g = (Bytes16V)_mm_packus_epi16(_mm_add_epi16(l[0], c.g[0]), _mm_add_epi16(l[1], c.g[1]));
    b = (Bytes16V)_mm_packus_epi16(_mm_add_epi16(l[0], c.b[0]), _mm_add_epi16(l[1], c.b[1]));
}

/* 16 pixels' R G B as 48 bytes R G B R G B ... */
JPG_INLINE void StoreRgb16(Bytes16V r, Bytes16V g, Bytes16V b, uint8_t* o) {
    /* Byte j is channel j % 3 of pixel j / 3; each channel is spread to its
     * bytes with zeros between (index 16) and the three are joined. */
    const Bytes16V z = {};
    const Bytes16V o0 = __builtin_shufflevector(r, z, 0, 16, 16, 1, 16, 16, 2, 16, 16, 3, 16, 16, 4, 16, 16, 5) |
                         __builtin_shufflevector(g, z, 16, 0, 16, 16, 1, 16, 16, 2, 16, 16, 3, 16, 16, 4, 16, 16) |
                         __builtin_shufflevector(b, z, 16, 16, 0, 16, 16, 1, 16, 16, 2, 16, 16, 3, 16, 16, 4, 16);
    const Bytes16V o1 = __builtin_shufflevector(r, z, 16, 16, 6, 16, 16, 7, 16, 16, 8, 16, 16, 9, 16, 16, 10, 16) |
                         __builtin_shufflevector(g, z, 5, 16, 16, 6, 16, 16, 7, 16, 16, 8, 16, 16, 9, 16, 16, 10) |
                         __builtin_shufflevector(b, z, 16, 5, 16, 16, 6, 16, 16, 7, 16, 16, 8, 16, 16, 9, 16, 16);
    const Bytes16V o2 = __builtin_shufflevector(r, z, 16, 11, 16, 16, 12, 16, 16, 13, 16, 16, 14, 16, 16, 15, 16, 16) |
                         __builtin_shufflevector(g, z, 16, 16, 11, 16, 16, 12, 16, 16, 13, 16, 16, 14, 16, 16, 15, 16) |
                         __builtin_shufflevector(b, z, 10, 16, 16, 11, 16, 16, 12, 16, 16, 13, 16, 16, 14, 16, 16, 15);
    memcpy(o, &o0, 16);
    memcpy(o + 16, &o1, 16);
    memcpy(o + 32, &o2, 16);
}
#endif

/* Full-width YCbCr samples to R G B: the luma line y[0] into out[0] and,
 * when y[1] is set, the luma line y[1] into out[1] with the same chroma
 * lines. The arithmetic of the colour tables runs 16 pixels at a time where
 * the target has the vectors for it, and in lane loops over chunks of
 * pixels for the rest. */
JPG_HOT void ConvertFullRgb(const uint8_t* const* y, const uint8_t* cb, const uint8_t* cr, long width,
                            uint8_t* const* out, int bpp, const uint32_t* pos) {
    static const ColourCoefficients k = MakeColourCoefficients(kColourBits);
    constexpr long kChunk = 64;
    const uint32_t pr = pos[0], pg = pos[1], pb = pos[2];
    const int lines = y[1] ? 2 : 1;
    long start = 0;
#if defined(__SSE2__)
    const bool rgb = bpp == 3 && pr == 0 && pg == 1 && pb == 2;
    for (; start + 16 <= width; start += 16) {
        const Chroma16 c = ChromaTerms16(cb + start, cr + start, k);
        for (int line = 0; line < lines; ++line) {
            Bytes16V r, g, b;
            Rgb16(y[line] + start, c, r, g, b);
            uint8_t* o = out[line] + start * bpp;
            if (rgb) {
                StoreRgb16(r, g, b, o);
            } else {
                for (int i = 0; i < 16; ++i, o += bpp) o[pr] = r[i], o[pg] = g[i], o[pb] = b[i];
            }
        }
    }
#endif
    for (int line = 0; line < lines; ++line) {
        const uint8_t* luma = y[line];
        for (long x0 = start; x0 < width; x0 += kChunk) {
            const long n = std::min(kChunk, width - x0);
            uint8_t r[kChunk], g[kChunk], b[kChunk];
            for (long i = 0; i < n; ++i) {
                const int l = luma[x0 + i], u = cb[x0 + i] - 128, v = cr[x0 + i] - 128;
                const int rr = l + ((k.crR * v) >> kColourBits);
                const int gg = l + ((k.cbG * u + k.crG * v) >> kColourBits);
                const int bb = l + ((k.cbB * u) >> kColourBits);
                r[i] = static_cast<uint8_t>(std::clamp(rr, 0, 255));
                g[i] = static_cast<uint8_t>(std::clamp(gg, 0, 255));
                b[i] = static_cast<uint8_t>(std::clamp(bb, 0, 255));
            }
            uint8_t* o = out[line] + x0 * bpp;
            if (bpp == 3 && pr == 0 && pg == 1 && pb == 2) {
                for (long i = 0; i < n; ++i, o += 3) o[0] = r[i], o[1] = g[i], o[2] = b[i];
            } else {
                for (long i = 0; i < n; ++i, o += bpp) o[pr] = r[i], o[pg] = g[i], o[pb] = b[i];
            }
        }
    }
}

/* One line of full-width decoded samples to the caller's pixels. */
void ConvertLine(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, long width, uint8_t* out, int bpp,
                 const uint32_t* pos, bool transform) {
    if (transform) {
        const uint8_t* lumaLines[2] = {y, nullptr};
        uint8_t* outLines[2] = {out, nullptr};
        ConvertFullRgb(lumaLines, cb, cr, width, outLines, bpp, pos);
        return;
    }
    for (long x = 0; x < width; ++x, out += bpp) out[pos[0]] = y[x], out[pos[1]] = cb[x], out[pos[2]] = cr[x];
}

struct Plan {
    int components;
    int mcuW, mcuH;
    long mcusPerRow, totalMCUs;
    int h[3], v[3], up[3], vp[3];
    const JPGHuffDecoder* dc[3];
    const JPGHuffDecoder* ac[3];
    const int32_t* mult[3];
};

int MakePlan(const JFIFINFO* info, Plan& p) {
    const JPGDecoderTables* t = info->pDecoder;
    if (!t) return JPGMsg_WrongSequence;
    p.components = info->nComponents;
    p.mcuW = info->nMCUWidth;
    p.mcuH = info->nMCUHeight;
    p.mcusPerRow = (info->nWidth + p.mcuW - 1) / p.mcuW;
    p.totalMCUs = p.mcusPerRow * ((info->nHeight + p.mcuH - 1) / p.mcuH);
    for (int c = 0; c < p.components; ++c) {
        p.h[c] = info->byHSampling[c];
        p.v[c] = info->byVSampling[c];
        p.up[c] = info->byHUpsample[c];
        p.vp[c] = info->byVUpsample[c];
        p.dc[c] = &t->dc[info->byDCTbId[c] & 3];
        p.ac[c] = &t->ac[info->byACTbId[c] & 3];
        p.mult[c] = t->mult[info->byQuantTbId[c] & 3];
    }
    return JPGMsg_Ok;
}

/* Decodes one MCU into per-component planes; planes[c] is the MCU's
 * top-left sample of component c. Components at half the MCU's width are
 * replicated to its full width as they are stored. */
int DecodeOneMCU(BitReader& br, const Plan& p, int32_t* pred, int32_t* coef, uint8_t* const* planes,
                 const long* stride) {
    /* A whole MCU of the worst kind stays well inside this many bytes. */
    const bool nearEnd = br.next + 4096u > br.size || br.next + 4096u < br.next;
    for (int c = 0; c < p.components; ++c) {
        for (int by = 0; by < p.v[c]; ++by) {
            for (int bx = 0; bx < p.h[c]; ++bx) {
                const int last = nearEnd ? DecodeBlock<true>(br, *p.dc[c], *p.ac[c], p.mult[c], pred[c], coef)
                                         : DecodeBlock<false>(br, *p.dc[c], *p.ac[c], p.mult[c], pred[c], coef);
                if (last < 0) {
                    memset(coef, 0, 64 * sizeof(int32_t));
                    return last;
                }
                const bool widen = p.up[c] == 2;
                Idct(coef, last, planes[c] + by * 8 * stride[c] + bx * 8 * p.up[c], stride[c], widen);
            }
        }
    }
    return JPGMsg_Ok;
}

/* Where decoded MCUs go: converted into the caller's lines [outFirst,
 * outFirst + outLines) of `out`. */
struct Target {
    uint8_t* out = nullptr;
    long bytesPerLine = 0, outFirst = 0, outLines = 0;
    int bpp = 0;
    uint32_t pos[4] = {0, 0, 0, 0};
    bool transform = true;
};

/* The target for the record's output format. */
int MakeTarget(const JFIFINFO* info, const Plan& p, uint8_t* out, long bytesPerLine, long outFirst, long outLines,
               Target& t) {
    t.bpp = info->nBufBytesPerPixel;
    if (p.components == 1 ? t.bpp != 1 : (t.bpp != 3 && t.bpp != 4)) return JPGMsg_NotSupport;
    if (p.components == 3) {
        const int r = jpgGetRGBChannelSequence(t.bpp, info->nBufChannelSeq, t.pos);
        if (r < 1) return r;
    }
    t.transform = info->nNoColorTransform != 1;
    t.out = out;
    t.bytesPerLine = bytesPerLine;
    t.outFirst = outFirst;
    t.outLines = outLines;
    return JPGMsg_Ok;
}

void SavePosition(const BitReader& br, JPGECS* ecs) {
    const uint64_t consumed = br.Consumed();
    ecs->ulPos = static_cast<uint32_t>(std::min<uint64_t>(consumed >> 3, UINT32_MAX));
    ecs->nBitPos = static_cast<int32_t>(consumed & 7);
}

/* Decodes mcuCount MCUs of segment `ecs` from MCU firstMCU into the target:
 * up to kMaxChunk MCUs of one MCU row into planes of the MCU row's full
 * width, then their visible pixels line by line, chroma lines of half the
 * height read twice. */
int DecodeRange(const JFIFINFO* info, const Plan& p, JPGECS* ecs, long firstMCU, long mcuCount, const Target& t) {
    long stride[3];
    alignas(16) uint8_t scratch[kMaxChunk * 16 * 16 * 3];
    uint8_t* planes[3];
    uint8_t* cursor = scratch;
    for (int c = 0; c < p.components; ++c) {
        stride[c] = kMaxChunk * p.h[c] * 8 * p.up[c];
        planes[c] = cursor;
        cursor += static_cast<size_t>(stride[c]) * p.v[c] * 8;
    }

    BitReader br;
    br.Init(ecs->pData, ecs->ulSize, ecs->ulPos, ecs->nBitPos & 7);
    alignas(32) int32_t coef[64] = {};
    int result = JPGMsg_Ok;
    long mcu = firstMCU;
    const long end = firstMCU + mcuCount;
    const long width = info->nWidth, height = info->nHeight;
    while (mcu < end && result >= 1) {
        const long row = mcu / p.mcusPerRow;
        const long col0 = mcu % p.mcusPerRow;
        const long n = std::min({end - mcu, p.mcusPerRow - col0, static_cast<long>(kMaxChunk)});
        long done = 0;
        for (; done < n; ++done) {
            uint8_t* at[3];
            for (int c = 0; c < p.components; ++c) at[c] = planes[c] + done * p.h[c] * 8 * p.up[c];
            result = DecodeOneMCU(br, p, ecs->lDCPred, coef, at, stride);
            if (result < 1) break;
            ++ecs->nMCUDone;
        }
        /* Convert the decoded MCUs' visible pixels of the output window. */
        const long x0 = col0 * p.mcuW;
        const long x1 = std::min(width, (col0 + done) * p.mcuW);
        for (int ly = 0; ly < p.mcuH && x1 > x0; ++ly) {
            const long y = row * p.mcuH + ly;
            if (y >= height || y < t.outFirst || y >= t.outFirst + t.outLines) continue;
            uint8_t* o = t.out + (y - t.outFirst) * t.bytesPerLine + x0 * t.bpp;
            const long count = x1 - x0;
            if (p.components == 1) {
                memcpy(o, planes[0] + ly * stride[0], count);
                continue;
            }
            const uint8_t* s[3];
            for (int c = 0; c < 3; ++c) s[c] = planes[c] + (ly / p.vp[c]) * stride[c];
            /* A luma line pair over one pair of chroma lines goes through the
             * colour arithmetic together, its chroma terms formed once. */
            if (t.transform && p.vp[0] == 1 && p.vp[1] == 2 && p.vp[2] == 2 && ly % 2 == 0 && ly + 1 < p.mcuH &&
                y + 1 < height && y + 1 < t.outFirst + t.outLines) {
                const uint8_t* lumaLines[2] = {s[0], s[0] + stride[0]};
                uint8_t* outLines[2] = {o, o + t.bytesPerLine};
                ConvertFullRgb(lumaLines, s[1], s[2], count, outLines, t.bpp, t.pos);
                ++ly;
                continue;
            }
            ConvertLine(s[0], s[1], s[2], count, o, t.bpp, t.pos, t.transform);
        }
        mcu += done;
    }
    SavePosition(br, ecs);
    return result;
}

/* Decodes MCUs [m0, m1) into the target, continuing every segment where it
 * stopped. With a restart interval the segments run in parallel; the first
 * failure in image order is the result. */
int DecodeSpan(JFIFINFO* info, const Plan& p, long m0, long m1, const Target& t) {
    std::vector<JPGECS*> segments;
    for (JPGECS* e = info->pECSFirst; e; e = e->pNext) segments.push_back(e);
    const long skip = info->nECSSkip;

    if (info->nDRI > 0) {
        const long dri = info->nDRI;
        const long k0 = m0 / dri;
        const long kEnd = (m1 - 1) / dri + 1;
        const long available = static_cast<long>(segments.size()) - skip;
        const long k1 = std::min(kEnd, available);
        std::vector<int> results(static_cast<size_t>(std::max(0L, k1 - k0)), JPGMsg_Ok);
#pragma omp parallel for schedule(static) if (k1 - k0 > 1)
        for (long k = k0; k < k1; ++k) {
            JPGECS* e = segments[static_cast<size_t>(k + skip)];
            const long next = k * dri + e->nMCUDone;
            const long stop = std::min(m1, (k + 1) * dri);
            if (next < stop) results[static_cast<size_t>(k - k0)] = DecodeRange(info, p, e, next, stop - next, t);
        }
        for (int r : results)
            if (r < 1) return r;
        /* Fewer segments than the lines need: the data ends early. */
        return kEnd > available ? JPGMsg_DamagedData : JPGMsg_Ok;
    }

    long mcu = m0;
    while (mcu < m1) {
        if (info->nECSSkip >= static_cast<int>(segments.size())) return JPGMsg_DamagedData;
        JPGECS* e = segments[static_cast<size_t>(info->nECSSkip)];
        const int32_t before = e->nMCUDone;
        const int r = DecodeRange(info, p, e, mcu, m1 - mcu, t);
        mcu += e->nMCUDone - before;
        if (r >= 1) break;
        /* Data that ran dry continues in the next segment record. */
        if (e->ulPos >= e->ulSize && info->nECSSkip + 1 < static_cast<int>(segments.size())) {
            ++info->nECSSkip;
            continue;
        }
        return r;
    }
    return JPGMsg_Ok;
}

}  // namespace

int jpgBuildDecoderTables(JFIFINFO* info) {
    if (!info) return JPGMsg_WrongArg;
    for (int c = 0; c < info->nComponents; ++c) {
        if (info->byQuantTbId[c] > 3 || !info->pQuantTb[info->byQuantTbId[c]] || info->byDCTbId[c] > 3 ||
            !info->pDCHuffTb[info->byDCTbId[c]] || info->byACTbId[c] > 3 || !info->pACHuffTb[info->byACTbId[c]]) {
            IMVA_LOG(0x80000001, kSrc, "Error!!Damaged Jpeg header data. MSGOut: %d\n", JPGMsg_DamagedStream);
            return JPGMsg_DamagedStream;
        }
    }
    const uint32_t size = static_cast<uint32_t>(sizeof(JPGDecoderTables));
    auto* t = static_cast<JPGDecoderTables*>(jpgAllocateRetry(info->pDecoder, size));
    if (!t) {
        IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", JPGMsg_NoMemory, static_cast<int>(size));
        return JPGMsg_NoMemory;
    }
    memset(t, 0, size);
    info->pDecoder = t;
    for (int i = 0; i < 4; ++i) {
        if (info->pDCHuffTb[i]) BuildHuffDecoder(*info->pDCHuffTb[i], t->dc[i], false);
        if (info->pACHuffTb[i]) BuildHuffDecoder(*info->pACHuffTb[i], t->ac[i], true);
        if (info->pQuantTb[i])
            for (int k = 0; k < 64; ++k) t->mult[i][k] = info->pQuantTb[i]->lMultiplier[pZz2Org[k]];
    }
    return JPGMsg_Ok;
}

int jpgDecodeMCU(const JPGECS* block, uint32_t* bytePos, int32_t* bitPos, const JFIFINFO* info,
                 uint8_t* origin, long bytesPerLine, long mcuWidth, long mcuHeight, int32_t* dcPred) {
    Plan p;
    if (!block || !bytePos || !bitPos || !info || !origin || !dcPred || MakePlan(info, p) < 1)
        return JPGMsg_WrongArg;
    /* Every component's blocks, upsampled, must fit the caller's MCU area. */
    for (int c = 0; c < p.components; ++c)
        if (long(p.h[c]) * 8 * p.up[c] > mcuWidth || long(p.v[c]) * 8 * p.vp[c] > mcuHeight) return JPGMsg_WrongArg;
    BitReader br;
    br.Init(block->pData, block->ulSize, *bytePos, *bitPos & 7);
    alignas(32) int32_t coef[64] = {};
    uint8_t samples[64];
    int result = JPGMsg_Ok;
    const int n = p.components;
    for (int c = 0; c < n && result >= 1; ++c) {
        for (int j = 0; j < p.h[c] * p.v[c]; ++j) {
            const int last = DecodeBlock<true>(br, *p.dc[c], *p.ac[c], p.mult[c], dcPred[c], coef);
            if (last < 0) {
                result = last;
                break;
            }
            Idct(coef, last, samples, 8, false);
            const int u = p.up[c], w = p.vp[c];
            uint8_t* dst = origin + (j % p.h[c]) * 8 * n * u + (j / p.h[c]) * 8 * w * bytesPerLine + c;
            for (int y = 0; y < 8; ++y, dst += w * bytesPerLine) {
                for (int x = 0; x < 8; ++x)
                    for (int r = 0; r < u; ++r) dst[(x * u + r) * n] = samples[y * 8 + x];
                for (int r = 1; r < w; ++r)
                    for (long x = 0; x < 8L * u; ++x) dst[r * bytesPerLine + x * n] = dst[x * n];
            }
        }
    }
    const uint64_t consumed = br.Consumed();
    *bytePos = static_cast<uint32_t>(std::min<uint64_t>(consumed >> 3, UINT32_MAX));
    *bitPos = static_cast<int32_t>(consumed & 7);
    return result;
}

int jpgConvertYCbCrToRGB(int noColorTransform, const uint8_t* src, uint8_t* dst, int precision,
                         int components, int outBytesPerPixel, int channelSeq, long srcWidth,
                         long srcLines, long srcBytesPerLine, long width, long lines, long dstBytesPerLine,
                         int fractionBits) {
    IMVA_LOG(0x80000004, kSrc, "In\n");
    if (!src || !dst) {
        IMVA_LOG(0x80000001, kSrc, "Error (!pSrc || !pDst)!!MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_WrongArg;
    }
    if (fractionBits < 0 || fractionBits > kMaxColourBits) {
        IMVA_LOG(0x80000001, kSrc, "Error!!fractionBits=%d, MSGOut: %d\n", fractionBits, JPGMsg_WrongArg);
        return JPGMsg_WrongArg;
    }
    const bool plainRgb = components == 3 && noColorTransform == 1 && (channelSeq == 0 || channelSeq == 1) &&
                          outBytesPerPixel == 3;
    if (components == 1 || plainRgb) {
        if (components == 1 && outBytesPerPixel != 1) {
            IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d\n", JPGMsg_NotSupport);
            return JPGMsg_NotSupport;
        }
        if (src != dst) {
            const long rows = std::min(srcLines, lines);
            const long bytes = std::min(srcBytesPerLine, dstBytesPerLine);
            for (long r = 0; r < rows; ++r) memcpy(dst + r * dstBytesPerLine, src + r * srcBytesPerLine, bytes);
        }
        IMVA_LOG(0x80000004, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
        return JPGMsg_Ok;
    }
    if (components != 3 || (outBytesPerPixel != 3 && outBytesPerPixel != 4) || precision != 8) {
        IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d\n", JPGMsg_NotSupport);
        return JPGMsg_NotSupport;
    }
    if (srcWidth <= 0 || width <= 0 || srcLines <= 0 || lines <= 0) return JPGMsg_Ok;
    uint32_t pos[4] = {0, 0, 0, 0};
    const int r = jpgGetRGBChannelSequence(outBytesPerPixel, channelSeq, pos);
    if (r < 1) return r;
    const long w = std::min(srcWidth, width);
    const long rows = std::min(srcLines, lines);
    /* A stream without colour transform asked for another layout keeps its
     * samples and only reorders them. */
    const bool transform = noColorTransform != 1;
    const ColourTables& t = Colour(fractionBits);
    const int bits = fractionBits;
    auto pixel = [&](const uint8_t* s, uint8_t* o) {
        const int l = s[0], u = s[1], v = s[2];
        if (transform) {
            o[pos[0]] = Clamp(l + (t.crR[v] >> bits));
            o[pos[1]] = Clamp(l + ((t.cbG[u] + t.crG[v]) >> bits));
            o[pos[2]] = Clamp(l + (t.cbB[u] >> bits));
        } else {
            o[pos[0]] = static_cast<uint8_t>(l), o[pos[1]] = static_cast<uint8_t>(u), o[pos[2]] = static_cast<uint8_t>(v);
        }
    };
    if (src == dst && outBytesPerPixel == 4) {
        /* Widening in place: walk backwards so no unread input is overwritten. */
        for (long y = rows - 1; y >= 0; --y)
            for (long x = w - 1; x >= 0; --x) {
                uint8_t s[3];
                memcpy(s, src + y * srcBytesPerLine + 3 * x, 3);
                pixel(s, dst + y * dstBytesPerLine + 4 * x);
            }
    } else {
#pragma omp parallel for schedule(static)
        for (long y = 0; y < rows; ++y)
            for (long x = 0; x < w; ++x) {
                uint8_t s[3];
                memcpy(s, src + y * srcBytesPerLine + 3 * x, 3);
                pixel(s, dst + y * dstBytesPerLine + outBytesPerPixel * x);
            }
    }
    IMVA_LOG(0x80000004, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

int jpgDecodeMCURange(const JFIFINFO* info, JPGECS* ecs, long firstMCU, long mcuCount, uint8_t* out,
                      long bytesPerLine, long outFirstLine, long outLines) {
    Plan p;
    if (!info || !ecs || !out) return JPGMsg_WrongArg;
    const int planRes = MakePlan(info, p);
    if (planRes < 1) return planRes;
    if (firstMCU < 0 || mcuCount < 0 || firstMCU > p.totalMCUs - mcuCount) return JPGMsg_WrongArg;
    Target t;
    const int r = MakeTarget(info, p, out, bytesPerLine, outFirstLine, outLines, t);
    return r < 1 ? r : DecodeRange(info, p, ecs, firstMCU, mcuCount, t);
}

uint64_t jpgEntropyBytesLeft(const JFIFINFO* info) {
    Plan p;
    if (!info || MakePlan(info, p) < 1) return 0;
    /* The segment the last MCU came from: without an interval the current
     * record, with one the last segment the image needs. */
    const long last = info->nDRI > 0 ? info->nECSSkip + (p.totalMCUs + info->nDRI - 1) / info->nDRI - 1
                                     : info->nECSSkip;
    uint64_t left = 0;
    long index = 0;
    for (const JPGECS* e = info->pECSFirst; e; e = e->pNext, ++index) {
        if (index == last) {
            const uint64_t used = uint64_t{e->ulPos} + (e->nBitPos ? 1 : 0);
            left += e->ulSize > used ? e->ulSize - used : 0;
        } else if (index > last) {
            left += e->ulSize;
        }
    }
    return left;
}

int jpgDecodeRows(JFIFINFO* info, uint8_t* out, long bytesPerLine, long firstLine, long lineCount) {
    Plan p;
    if (!info || !out) return JPGMsg_WrongArg;
    const int planRes = MakePlan(info, p);
    if (planRes < 1) return planRes;
    const int bpp = info->nBufBytesPerPixel;
    if (p.components == 1 ? bpp != 1 : (bpp != 3 && bpp != 4)) return JPGMsg_NotSupport;
    if (static_cast<unsigned>(info->nBufChannelSeq) > 5) return JPGMsg_WrongArg;
    if (bytesPerLine < static_cast<long>(info->nWidth) * bpp) return JPGMsg_WrongArg;
    if (firstLine < 0 || firstLine >= info->nHeight || firstLine % p.mcuH != 0 || lineCount < 0)
        return JPGMsg_WrongArg;
    if (!info->pECSFirst || info->nECSCount < 1) return JPGMsg_WrongSequence;
    const long lastLine = std::min<long>(info->nHeight, firstLine + lineCount);
    const long m0 = (firstLine / p.mcuH) * p.mcusPerRow;
    const long m1 = std::min(p.totalMCUs, ((lastLine + p.mcuH - 1) / p.mcuH) * p.mcusPerRow);
    if (m1 <= m0) return JPGMsg_Ok;
    Target t;
    const int r = MakeTarget(info, p, out, bytesPerLine, firstLine, lastLine - firstLine, t);
    if (r < 1) return r;
    return DecodeSpan(info, p, m0, m1, t);
}

}  // namespace imva
