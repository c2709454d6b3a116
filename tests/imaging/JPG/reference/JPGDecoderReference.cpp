/* The baseline decoder as it was before its colour conversion, inverse DCT
 * and Huffman decoding were vectorised, copied whole: the reference the
 * decoder must match byte for byte. */
#include "JPGDecoderReference.h"

#include <omp.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG/JPG.h"
#include "JPG/JPGCommon.h"

namespace imva {
namespace jpgdecoder_reference {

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

struct ReferenceTables {
    JPGHuffDecoder dc[4];
    JPGHuffDecoder ac[4];
    /* Dequantisation multipliers of the fast IDCT in natural order, by table
     * id: the quantisation tables' own (12 fraction bits, AAN-scaled). */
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

/* One block's coefficients times their multipliers, natural order; returns the highest zig-zag index set (0: DC only) or a code < 0.
 * Checked: the data end is near, so the end-of-data rules apply. */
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
            coef[n] = Dequant(fast >> 16, mult[n]);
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
        coef[n] = Dequant(v, mult[n]);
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

/* (a * c) >> 8 in 32-bit two's complement. */
JPG_INLINE u32 Mul(u32 a, int32_t c) { return static_cast<u32>(Sar(a * static_cast<u32>(c), 8)); }

/* Eight 8-point transforms side by side: x[k * 8 + lane] is input k of
 * transform `lane`, y[k * 8 + lane] its output k. Plain lane loops, so that
 * the compiler can vectorise them. */
JPG_INLINE void Aan8x8(const u32* x, u32* y) {
    for (int l = 0; l < 8; ++l) {
        const u32 x0 = x[l], x1 = x[8 + l], x2 = x[16 + l], x3 = x[24 + l];
        const u32 x4 = x[32 + l], x5 = x[40 + l], x6 = x[48 + l], x7 = x[56 + l];
        /* Even part. */
        const u32 t10 = x0 + x4, t11 = x0 - x4;
        const u32 t13 = x2 + x6;
        const u32 t12 = Mul(x2 - x6, kFix1_414) - t13;
        const u32 e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
        /* Odd part. */
        const u32 z13 = x5 + x3, z10 = x5 - x3, z11 = x1 + x7, z12 = x1 - x7;
        const u32 o7 = z11 + z13;
        const u32 u11 = Mul(z11 - z13, kFix1_414);
        const u32 z5 = Mul(z10 + z12, kFix1_848);
        const u32 u10 = Mul(z12, kFix1_082) - z5;
        const u32 u12 = Mul(z10, -kFix2_613) + z5;
        const u32 o6 = u12 - o7, o5 = u11 - o6, o4 = u10 + o5;
        y[l] = e0 + o7, y[56 + l] = e0 - o7;
        y[8 + l] = e1 + o6, y[48 + l] = e1 - o6;
        y[16 + l] = e2 + o5, y[40 + l] = e2 - o5;
        y[32 + l] = e3 + o4, y[24 + l] = e3 - o4;
    }
}

inline uint8_t Clamp(int32_t x) { return static_cast<uint8_t>(std::min(std::max(x, 0), 255)); }

/* The level shift of 128, added to the DC input of every row: it reaches
 * each output of the row pass unscaled, ahead of its shift by 5. */
constexpr u32 kRowBias = 128u << kRowShift;

/* An 8-sample row doubled in width by replication. */
JPG_INLINE void WidenRow(const uint8_t* in, uint8_t* out) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, v));
#else
    for (int k = 0; k < 8; ++k) out[2 * k] = out[2 * k + 1] = in[k];
#endif
}

/* Columns first, then rows; the working block is transposed between the
 * passes and after them so that every step runs as a lane loop. The 8x8
 * samples go to `out` with the given stride, each doubled in width when
 * `widen` is set. `coef` (dequantised, natural order) is cleared for the
 * next block. */
JPG_HOT void Idct(int32_t* coef, int last, uint8_t* out, long stride, bool widen) {
    u32* c = reinterpret_cast<u32*>(coef);
    if (last == 0) {
        /* DC only: both passes give the DC term everywhere. */
        const uint8_t v = Clamp(Sar(c[0] + kRowBias, kRowShift));
        for (int y = 0; y < 8; ++y) memset(out + y * stride, v, widen ? 16 : 8);
        c[0] = 0;
        return;
    }
    alignas(32) u32 ws[64];
    alignas(32) u32 wt[64];
    alignas(16) uint8_t samples[64];
    Aan8x8(c, ws);
    memset(coef, 0, 64 * sizeof(int32_t));
    /* ws[k * 8 + col]: output k of column col, i.e. row k of the block. */
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 8; ++i) wt[8 * i + r] = ws[8 * r + i];
    for (int r = 0; r < 8; ++r) wt[r] += kRowBias;
    Aan8x8(wt, ws);
    /* ws[k * 8 + r]: row r, column k. */
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) wt[8 * r + k] = ws[8 * k + r];
    for (int i = 0; i < 64; ++i) samples[i] = Clamp(Sar(wt[i], kRowShift));
    for (int r = 0; r < 8; ++r) {
        if (widen)
            WidenRow(samples + 8 * r, out + r * stride);
        else
            memcpy(out + r * stride, samples + 8 * r, 8);
    }
}

/* YCbCr to RGB with integer coefficients of `bits` fraction bits: each is
 * the coefficient times 2^bits plus one half, truncated toward zero, and
 * every channel takes one arithmetic shift. */
struct ColourCoefficients {
    int32_t crR, cbG, crG, cbB;
    int bits;
};

constexpr int kColourBits = 12;    /* what every caller in the codec uses */

ColourCoefficients MakeColourCoefficients(int bits) {
    const double one = static_cast<double>(int64_t{1} << bits);
    return {static_cast<int32_t>(1.402 * one + 0.5), static_cast<int32_t>(-0.34414 * one + 0.5),
            static_cast<int32_t>(-0.71414 * one + 0.5), static_cast<int32_t>(1.772 * one + 0.5), bits};
}

/* A line of full-width YCbCr samples to R G B, the arithmetic of the colour
 * tables in lane loops over chunks of pixels. */
JPG_HOT void ConvertFullRgb(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, long width, uint8_t* out,
                            int bpp, const uint32_t* pos) {
    static const ColourCoefficients k = MakeColourCoefficients(kColourBits);
    constexpr long kChunk = 64;
    const uint32_t pr = pos[0], pg = pos[1], pb = pos[2];
    for (long x0 = 0; x0 < width; x0 += kChunk) {
        const long n = std::min(kChunk, width - x0);
        uint8_t r[kChunk], g[kChunk], b[kChunk];
        for (long i = 0; i < n; ++i) {
            const int l = y[x0 + i], u = cb[x0 + i] - 128, v = cr[x0 + i] - 128;
            const int rr = l + ((k.crR * v) >> kColourBits);
            const int gg = l + ((k.cbG * u + k.crG * v) >> kColourBits);
            const int bb = l + ((k.cbB * u) >> kColourBits);
            r[i] = static_cast<uint8_t>(std::clamp(rr, 0, 255));
            g[i] = static_cast<uint8_t>(std::clamp(gg, 0, 255));
            b[i] = static_cast<uint8_t>(std::clamp(bb, 0, 255));
        }
        uint8_t* o = out + x0 * bpp;
        if (bpp == 3 && pr == 0 && pg == 1 && pb == 2) {
            for (long i = 0; i < n; ++i, o += 3) o[0] = r[i], o[1] = g[i], o[2] = b[i];
        } else {
            for (long i = 0; i < n; ++i, o += bpp) o[pr] = r[i], o[pg] = g[i], o[pb] = b[i];
        }
    }
}

/* One line of full-width decoded samples to the caller's pixels. */
void ConvertLine(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, long width, uint8_t* out, int bpp,
                 const uint32_t* pos, bool transform) {
    if (transform) {
        ConvertFullRgb(y, cb, cr, width, out, bpp, pos);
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
    const auto* t = reinterpret_cast<const ReferenceTables*>(info->pDecoder);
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
    alignas(16) int32_t coef[64] = {};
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
    const uint32_t size = static_cast<uint32_t>(sizeof(ReferenceTables));
    auto* t = static_cast<ReferenceTables*>(jpgAllocateRetry(info->pDecoder, size));
    if (!t) {
        IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", JPGMsg_NoMemory, static_cast<int>(size));
        return JPGMsg_NoMemory;
    }
    memset(t, 0, size);
    info->pDecoder = reinterpret_cast<JPGDecoderTables*>(t);
    for (int i = 0; i < 4; ++i) {
        if (info->pDCHuffTb[i]) BuildHuffDecoder(*info->pDCHuffTb[i], t->dc[i], false);
        if (info->pACHuffTb[i]) BuildHuffDecoder(*info->pACHuffTb[i], t->ac[i], true);
        if (info->pQuantTb[i]) memcpy(t->mult[i], info->pQuantTb[i]->lMultiplier, sizeof t->mult[i]);
    }
    return JPGMsg_Ok;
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

}  // namespace jpgdecoder_reference
}  // namespace imva
