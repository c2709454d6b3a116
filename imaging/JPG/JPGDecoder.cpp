#include "JPGDecoder.h"

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "ImvaDebug.h"
#include "ImvaMemory.h"
#include "JPGCommon.h"
#include "JPGMessages.h"

namespace imva {

/* Lookahead Huffman decoding: codes of up to kLook bits resolve in one
 * lookup; AC codes whose size bits also fit resolve to the coefficient. */
constexpr int kLook = 9;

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
    /* Quantisation values in natural order, by table id. */
    int32_t quant[4][64];
    /* The last Cb and Cr lines of MCU row contextRow (-1: none), kept for the
     * vertical upsampling of the next call; they follow this record in its
     * block, contextStride bytes each. */
    long contextRow;
    long contextStride;
};

namespace {

constexpr const char* kSrc = "JPGDecoder";
constexpr int kMaxChunk = 64; /* MCUs decoded before they are converted */
constexpr long kParallelLines = 128; /* fewest lines converted in parallel */
constexpr long kBandRows = 64;       /* MCU rows decoded into planes at a time */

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

/* Coefficient times quantisation value; wraps on damaged data. */
inline int32_t Dequant(int32_t v, int32_t q) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(q));
}

/* One block's coefficients, dequantised for the IDCT, natural
 * order; returns the highest zig-zag index set (0: DC only) or a code < 0.
 * Checked: the data end is near, so the end-of-data rules apply. */
template <bool Checked>
int DecodeBlock(BitReader& br, const JPGHuffDecoder& dc, const JPGHuffDecoder& ac, const int32_t* quant,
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
    coef[0] = Dequant(pred, quant[0]);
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
            coef[n] = Dequant(fast >> 16, quant[n]);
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
        coef[n] = Dequant(v, quant[n]);
        last = k++;
    }
    return last;
}

/* Separable integer IDCT after Loeffler, Ligtenberg and Moschytz: constants
 * with 13 fraction bits, 2 extra fraction bits between the passes, and every
 * descale rounded to nearest. Arithmetic wraps (unsigned) so that damaged
 * data cannot overflow; results are clamped to 0..255. */
using u32 = uint32_t;
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr int kPass1Shift = kConstBits - kPass1Bits;
constexpr int kPass2Shift = kConstBits + kPass1Bits + 3;
/* Round-to-nearest and the level shift of 128, folded into one bias. */
constexpr u32 kPass2Bias = (128u << kPass2Shift) + (1u << (kPass2Shift - 1));

/* sqrt(2) times sums of cos(k pi / 16), 13 fraction bits. */
constexpr u32 kC0298 = 2446;   /* sqrt2 (-c1 + c3 + c5 - c7) */
constexpr u32 kC0390 = 3196;   /* sqrt2 (c3 - c5) */
constexpr u32 kC0541 = 4433;   /* sqrt2 c6 */
constexpr u32 kC0765 = 6270;   /* sqrt2 (c2 - c6) */
constexpr u32 kC0899 = 7373;   /* sqrt2 (c3 - c7) */
constexpr u32 kC1175 = 9633;   /* sqrt2 c3 */
constexpr u32 kC1501 = 12299;  /* sqrt2 (c1 + c3 - c5 - c7) */
constexpr u32 kC1847 = 15137;  /* sqrt2 (c2 + c6) */
constexpr u32 kC1961 = 16069;  /* sqrt2 (c3 + c5) */
constexpr u32 kC2053 = 16819;  /* sqrt2 (c1 + c3 - c5 + c7) */
constexpr u32 kC2562 = 20995;  /* sqrt2 (c1 + c3) */
constexpr u32 kC3072 = 25172;  /* sqrt2 (c1 + c3 + c5 - c7) */

inline int32_t Sar(u32 v, int n) { return static_cast<int32_t>(v) >> n; }

/* Eight 8-point transforms side by side: x[k * 8 + lane] is input k of
 * transform `lane`, y[k * 8 + lane] its output k (times 2^kConstBits) plus
 * `bias`. Plain lane loops, so that the compiler can vectorise them. */
JPG_INLINE void Idct8x8(const u32* x, u32* y, u32 bias) {
    for (int l = 0; l < 8; ++l) {
        const u32 x0 = x[l], x1 = x[8 + l], x2 = x[16 + l], x3 = x[24 + l];
        const u32 x4 = x[32 + l], x5 = x[40 + l], x6 = x[48 + l], x7 = x[56 + l];
        const u32 z1 = (x2 + x6) * kC0541;
        const u32 e2 = z1 - x6 * kC1847;
        const u32 e3 = z1 + x2 * kC0765;
        const u32 e0 = ((x0 + x4) << kConstBits) + bias;
        const u32 e1 = ((x0 - x4) << kConstBits) + bias;
        const u32 t10 = e0 + e3, t13 = e0 - e3, t11 = e1 + e2, t12 = e1 - e2;

        const u32 z5 = (x7 + x3 + x5 + x1) * kC1175;
        const u32 za = (x7 + x1) * (0u - kC0899);
        const u32 zb = (x5 + x3) * (0u - kC2562);
        const u32 zc = (x7 + x3) * (0u - kC1961) + z5;
        const u32 zd = (x5 + x1) * (0u - kC0390) + z5;
        const u32 o0 = x7 * kC0298 + za + zc;
        const u32 o1 = x5 * kC2053 + zb + zd;
        const u32 o2 = x3 * kC3072 + zb + zc;
        const u32 o3 = x1 * kC1501 + za + zd;

        y[l] = t10 + o3, y[56 + l] = t10 - o3;
        y[8 + l] = t11 + o2, y[48 + l] = t11 - o2;
        y[16 + l] = t12 + o1, y[40 + l] = t12 - o1;
        y[24 + l] = t13 + o0, y[32 + l] = t13 - o0;
    }
}

inline uint8_t Clamp(int32_t x) { return static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x)); }

/* Columns first, then rows; the working block is transposed between the
 * passes so that both run as lane loops. */
JPG_HOT void Idct(int32_t* coefIn, int last, uint8_t* out, long stride) {
    u32* c = reinterpret_cast<u32*>(coefIn);
    if (last == 0) {
        const uint8_t v = Clamp(Sar(c[0] * 8u + (128u << 6) + 32u, 6));
        for (int y = 0; y < 8; ++y) memset(out + y * stride, v, 8);
        c[0] = 0;
        return;
    }
    alignas(32) u32 ws[64];
    alignas(32) u32 wt[64];
    Idct8x8(c, ws, 1u << (kPass1Shift - 1));
    memset(coefIn, 0, 64 * sizeof(int32_t));
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 8; ++i) wt[8 * i + r] = static_cast<u32>(Sar(ws[8 * r + i], kPass1Shift));
    Idct8x8(wt, ws, kPass2Bias);
    /* ws[k * 8 + r]: row r, column k. */
    for (int r = 0; r < 8; ++r) {
        uint8_t* o = out + r * stride;
        for (int k = 0; k < 8; ++k) o[k] = Clamp(Sar(ws[8 * k + r], kPass2Shift));
    }
}

/* Colour tables with kColourBits fraction bits, built once per process; every
 * term rounds to nearest (the green pair carries the half in cbG). */
constexpr int kColourBits = 16;
struct ColourTables {
    int32_t crR[256], cbG[256], crG[256], cbB[256];
    uint8_t range[1024]; /* clamp of -512..511 */
    ColourTables() {
        for (int v = 0; v < 256; ++v) {
            crR[v] = (91881 * (v - 128) + 32768) >> 16;
            cbG[v] = -22554 * (v - 128) + 32768;
            crG[v] = -46802 * (v - 128);
            cbB[v] = (116130 * (v - 128) + 32768) >> 16;
        }
        for (int i = 0; i < 1024; ++i) range[i] = static_cast<uint8_t>(std::clamp(i - 512, 0, 255));
    }
};

const ColourTables& Colour() {
    static const ColourTables tables;
    return tables;
}

/* A line of full-width YCbCr samples to R G B, the arithmetic of the colour
 * tables in lane loops over chunks of pixels. */
JPG_HOT void ConvertFullRgb(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, long width, uint8_t* out,
                            int bpp, const uint32_t* pos) {
    constexpr long kChunk = 64;
    const uint32_t pr = pos[0], pg = pos[1], pb = pos[2];
    for (long x0 = 0; x0 < width; x0 += kChunk) {
        const long n = std::min(kChunk, width - x0);
        uint8_t r[kChunk], g[kChunk], b[kChunk];
        for (long i = 0; i < n; ++i) {
            const int l = y[x0 + i], u = cb[x0 + i] - 128, v = cr[x0 + i] - 128;
            const int rr = l + ((91881 * v + 32768) >> kColourBits);
            const int gg = l + ((-22554 * u - 46802 * v + 32768) >> kColourBits);
            const int bb = l + ((116130 * u + 32768) >> kColourBits);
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
    const int32_t* quant[3];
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
        p.quant[c] = t->quant[info->byQuantTbId[c] & 3];
    }
    return JPGMsg_Ok;
}

/* Decodes one MCU into per-component planes; planes[c] + offset[c] is the
 * MCU's top-left sample of component c. */
int DecodeOneMCU(BitReader& br, const Plan& p, int32_t* pred, int32_t* coef, uint8_t* const* planes,
                 const long* stride) {
    /* A whole MCU of the worst kind stays well inside this many bytes. */
    const bool nearEnd = br.next + 4096u > br.size || br.next + 4096u < br.next;
    for (int c = 0; c < p.components; ++c) {
        for (int by = 0; by < p.v[c]; ++by) {
            for (int bx = 0; bx < p.h[c]; ++bx) {
                const int last = nearEnd ? DecodeBlock<true>(br, *p.dc[c], *p.ac[c], p.quant[c], pred[c], coef)
                                         : DecodeBlock<false>(br, *p.dc[c], *p.ac[c], p.quant[c], pred[c], coef);
                if (last < 0) {
                    memset(coef, 0, 64 * sizeof(int32_t));
                    return last;
                }
                Idct(coef, last, planes[c] + by * 8 * stride[c] + bx * 8, stride[c]);
            }
        }
    }
    return JPGMsg_Ok;
}

/* A plane line of half width doubled by replication. */
const uint8_t* Widen(const uint8_t* src, long count, uint8_t* tmp) {
    for (long x = 0; x < count; ++x) tmp[x] = src[x >> 1];
    return tmp;
}

/* Where decoded MCUs go. Direct (no planes): converted into the caller's
 * lines [outFirst, outFirst + outLines) of `out`. Planes: the samples of MCU
 * rows [planeRow, planeRow + planeRows) into one plane per component; MCUs
 * of other rows are decoded and dropped. */
struct Target {
    uint8_t* out = nullptr;
    long bytesPerLine = 0, outFirst = 0, outLines = 0;
    int bpp = 0;
    uint32_t pos[4] = {0, 0, 0, 0};
    bool transform = true;
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    long stride[3] = {0, 0, 0};
    long planeRow = 0, planeRows = 0;
};

/* The direct target for the record's output format. */
int DirectTarget(const JFIFINFO* info, const Plan& p, uint8_t* out, long bytesPerLine, long outFirst, long outLines,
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

int DecodeToPlanes(const Plan& p, JPGECS* ecs, long firstMCU, long mcuCount, const Target& t) {
    BitReader br;
    br.Init(ecs->pData, ecs->ulSize, ecs->ulPos, ecs->nBitPos & 7);
    alignas(16) int32_t coef[64] = {};
    alignas(16) uint8_t drop[3][16 * 16];
    uint8_t* dropAt[3] = {drop[0], drop[1], drop[2]};
    const long dropStride[3] = {16, 16, 16};
    int result = JPGMsg_Ok;
    for (long mcu = firstMCU; mcu < firstMCU + mcuCount; ++mcu) {
        const long row = mcu / p.mcusPerRow - t.planeRow, col = mcu % p.mcusPerRow;
        uint8_t* at[3];
        const bool keep = row >= 0 && row < t.planeRows;
        for (int c = 0; c < p.components; ++c)
            at[c] = keep ? t.planes[c] + row * p.v[c] * 8 * t.stride[c] + col * p.h[c] * 8 : dropAt[c];
        result = DecodeOneMCU(br, p, ecs->lDCPred, coef, at, keep ? t.stride : dropStride);
        if (result < 1) break;
        ++ecs->nMCUDone;
    }
    SavePosition(br, ecs);
    return result;
}

/* Decodes mcuCount MCUs of segment `ecs` from MCU firstMCU into the target. */
int DecodeRange(const JFIFINFO* info, const Plan& p, JPGECS* ecs, long firstMCU, long mcuCount, const Target& t) {
    if (t.planes[0]) return DecodeToPlanes(p, ecs, firstMCU, mcuCount, t);
    /* Planes of up to kMaxChunk MCUs of one MCU row, then two widened lines. */
    long stride[3];
    size_t planeSize[3];
    size_t total = 0;
    for (int c = 0; c < p.components; ++c) {
        stride[c] = kMaxChunk * p.h[c] * 8;
        planeSize[c] = static_cast<size_t>(stride[c]) * p.v[c] * 8;
        total += planeSize[c];
    }
    const long lineTmp = kMaxChunk * p.mcuW;
    alignas(16) uint8_t scratch[kMaxChunk * 16 * 16 * 3 + 2 * kMaxChunk * 16];
    uint8_t* planes[3];
    uint8_t* cursor = scratch;
    for (int c = 0; c < p.components; ++c) planes[c] = cursor, cursor += planeSize[c];
    uint8_t* wide1 = scratch + total;
    uint8_t* wide2 = wide1 + lineTmp;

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
            for (int c = 0; c < p.components; ++c) at[c] = planes[c] + done * p.h[c] * 8;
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
            /* Narrow lines are widened first (at most two). */
            const uint8_t* s[3];
            uint8_t* tmp[2] = {wide1, wide2};
            int k = 0;
            for (int c = 0; c < 3; ++c) {
                const uint8_t* line = planes[c] + (ly / p.vp[c]) * stride[c];
                s[c] = p.up[c] == 1 ? line : Widen(line, count, tmp[k++ & 1]);
            }
            ConvertLine(s[0], s[1], s[2], count, o, t.bpp, t.pos, t.transform);
        }
        mcu += done;
    }
    SavePosition(br, ecs);
    return result;
}

/* Decodes MCUs [m0, m1) into the target, continuing every segment where it
 * stopped. With a restart interval and `parallel` the segments run in
 * parallel; the first failure in image order is the result. */
int DecodeSpan(JFIFINFO* info, const Plan& p, long m0, long m1, const Target& t, bool parallel) {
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
#pragma omp parallel for schedule(static) if (parallel && k1 - k0 > 1)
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

/* Chroma planes that are half as wide and/or half as high as the luma plane
 * are upsampled with the triangle filter (weights 3/4 and 1/4 towards the
 * nearer and the farther chroma sample); other layouts replicate samples. */
bool Smooth(const Plan& p) {
    return p.components == 3 && p.up[0] == 1 && p.vp[0] == 1 && p.up[1] == p.up[2] && p.vp[1] == p.vp[2] &&
           p.up[1] <= 2 && p.vp[1] <= 2 && (p.up[1] == 2 || p.vp[1] == 2);
}

/* A line of n samples doubled in width with the triangle filter, the
 * neighbours clamped at the ends; the rounding alternates between the two
 * outputs so that no direction is favoured. */
template <typename T, int Shift, int EvenBias, int OddBias>
JPG_INLINE void Triangle(const T* in, long n, uint8_t* out) {
    auto put = [&](long i, int left, int right) {
        const int c = 3 * in[i];
        out[2 * i] = static_cast<uint8_t>((c + left + EvenBias) >> Shift);
        out[2 * i + 1] = static_cast<uint8_t>((c + right + OddBias) >> Shift);
    };
    if (n == 1) {
        put(0, in[0], in[0]);
        return;
    }
    put(0, in[0], in[1]);
    for (long i = 1; i + 1 < n; ++i) put(i, in[i - 1], in[i + 1]);
    put(n - 1, in[n - 2], in[n - 1]);
}

JPG_HOT void UpsampleH(const uint8_t* in, long n, uint8_t* out) { Triangle<uint8_t, 2, 1, 2>(in, n, out); }

/* One output line between the nearer chroma line and the farther one. */
JPG_HOT void UpsampleV(const uint8_t* nearLine, const uint8_t* farLine, long n, int bias, uint8_t* out) {
    for (long i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((3 * nearLine[i] + farLine[i] + bias) >> 2);
}

/* Both directions: vertical sums first (4 times the sample), then across. */
JPG_HOT void UpsampleHV(const uint8_t* nearLine, const uint8_t* farLine, long n, uint16_t* sums, uint8_t* out) {
    for (long i = 0; i < n; ++i) sums[i] = static_cast<uint16_t>(3 * nearLine[i] + farLine[i]);
    Triangle<uint16_t, 4, 8, 7>(sums, n, out);
}

/* Zeroed planes for `rows` MCU rows from firstRow, `extra` bytes behind
 * them, as the target; returns the planes' size. */
size_t PlaneTarget(const Plan& p, long firstRow, long rows, size_t extra, std::vector<uint8_t>& buf, Target& t) {
    size_t size[3], total = 0;
    for (int c = 0; c < 3; ++c) {
        t.stride[c] = p.mcusPerRow * p.h[c] * 8;
        size[c] = static_cast<size_t>(t.stride[c]) * p.v[c] * 8 * static_cast<size_t>(rows);
        total += size[c];
    }
    buf.assign(total + extra, 0);
    t.planes[0] = buf.data();
    t.planes[1] = t.planes[0] + size[0];
    t.planes[2] = t.planes[1] + size[1];
    t.planeRow = firstRow;
    t.planeRows = rows;
    return total;
}

struct SegmentState {
    uint32_t pos;
    int32_t bit, done;
    int32_t pred[4];
};

/* Decodes MCU row `row` aside and copies chroma line `line` of it into
 * dst[0] (Cb) and dst[1] (Cr); every read position is restored afterwards.
 * A damaged row leaves zero samples. */
void DecodeContextLine(JFIFINFO* info, const Plan& p, long row, long line, uint8_t* const* dst) {
    std::vector<SegmentState> saved;
    for (const JPGECS* e = info->pECSFirst; e; e = e->pNext)
        saved.push_back(
            {e->ulPos, e->nBitPos, e->nMCUDone, {e->lDCPred[0], e->lDCPred[1], e->lDCPred[2], e->lDCPred[3]}});
    const int skip = info->nECSSkip;
    Target t;
    std::vector<uint8_t> buf;
    PlaneTarget(p, row, 1, 0, buf, t);
    DecodeSpan(info, p, row * p.mcusPerRow, std::min(p.totalMCUs, (row + 1) * p.mcusPerRow), t, false);
    for (int k = 0; k < 2; ++k)
        memcpy(dst[k], t.planes[1 + k] + line * t.stride[1 + k], static_cast<size_t>(t.stride[1 + k]));
    size_t i = 0;
    for (JPGECS* e = info->pECSFirst; e; e = e->pNext, ++i) {
        const SegmentState& s = saved[i];
        e->ulPos = s.pos, e->nBitPos = s.bit, e->nMCUDone = s.done;
        memcpy(e->lDCPred, s.pred, sizeof s.pred);
    }
    info->nECSSkip = skip;
}

/* Lines [firstLine, lastLine) of a subsampled colour image: the MCU rows
 * meeting them are decoded into planes, the chroma lines just above and
 * below come from the neighbouring rows, then every line is upsampled and
 * converted. The last chroma lines of each call are kept for the next. */
int DecodeSmooth(JFIFINFO* info, const Plan& p, const Target& direct, long firstLine, long lastLine) {
    const long height = info->nHeight, width = info->nWidth;
    const long mcuRows = (height + p.mcuH - 1) / p.mcuH;
    const long r0 = firstLine / p.mcuH, r1 = (lastLine + p.mcuH - 1) / p.mcuH;
    const bool vertical = p.vp[1] == 2, horizontal = p.up[1] == 2;
    const long chromaW = (width + p.up[1] - 1) / p.up[1];
    const long chromaH = (height + p.vp[1] - 1) / p.vp[1];
    const long chromaRows = p.v[1] * 8; /* chroma lines per MCU row */
    const long contextStride = p.mcusPerRow * 8 * std::max(p.h[1], p.h[2]);
    Target t;
    std::vector<uint8_t> buf;
    const size_t total = PlaneTarget(p, r0, r1 - r0, 4 * static_cast<size_t>(contextStride), buf, t);
    uint8_t* above[2] = {buf.data() + total, buf.data() + total + contextStride};
    uint8_t* below[2] = {above[1] + contextStride, above[1] + 2 * contextStride};
    JPGDecoderTables* tables = info->pDecoder;
    uint8_t* kept = reinterpret_cast<uint8_t*>(tables + 1);
    const bool keep = vertical && tables->contextStride >= contextStride;
    bool haveAbove = false;
    if (vertical && r0 > 0) {
        if (keep && tables->contextRow == r0 - 1) {
            for (int k = 0; k < 2; ++k)
                memcpy(above[k], kept + k * tables->contextStride, static_cast<size_t>(contextStride));
            haveAbove = true;
        } else if (info->nDRI > 0) {
            DecodeContextLine(info, p, r0 - 1, chromaRows - 1, above);
            haveAbove = true;
        }
    }
    const int result = DecodeSpan(info, p, r0 * p.mcusPerRow, std::min(p.totalMCUs, r1 * p.mcusPerRow), t, true);
    const bool haveBelow = vertical && r1 < mcuRows && result >= 1;
    if (haveBelow) DecodeContextLine(info, p, r1, 0, below);
    if (keep) {
        const long last = (r1 - r0) * chromaRows - 1;
        for (int k = 0; k < 2; ++k)
            memcpy(kept + k * tables->contextStride, t.planes[1 + k] + last * t.stride[1 + k],
                   static_cast<size_t>(t.stride[1 + k]));
        tables->contextRow = r1 - 1;
    }
    /* Chroma line cy of component 1 + k, clamped to the image's lines. */
    const long top = r0 * chromaRows, bottom = r1 * chromaRows;
    auto chroma = [&](int k, long cy) -> const uint8_t* {
        cy = std::clamp(cy, 0L, chromaH - 1);
        if (cy < top) return haveAbove ? above[k] : t.planes[1 + k];
        if (cy >= bottom) return haveBelow ? below[k] : t.planes[1 + k] + (bottom - top - 1) * t.stride[1 + k];
        return t.planes[1 + k] + (cy - top) * t.stride[1 + k];
    };
    const long lineBytes = 2 * chromaW + 16;
    /* Lines convert in parallel where the segments decode in parallel (with
     * a restart interval) and the strip pays for starting the team. */
#pragma omp parallel if (info->nDRI > 0 && lastLine - firstLine >= kParallelLines)
    {
        std::vector<uint8_t> lines(2 * static_cast<size_t>(lineBytes));
        std::vector<uint16_t> sums(static_cast<size_t>(chromaW));
        uint8_t* up[2] = {lines.data(), lines.data() + lineBytes};
#pragma omp for schedule(static)
        for (long y = firstLine; y < lastLine; ++y) {
            for (int k = 0; k < 2; ++k) {
                if (!vertical) {
                    UpsampleH(chroma(k, y), chromaW, up[k]);
                    continue;
                }
                const long cy = y >> 1;
                const uint8_t* nearLine = chroma(k, cy);
                const uint8_t* farLine = chroma(k, (y & 1) ? cy + 1 : cy - 1);
                if (horizontal)
                    UpsampleHV(nearLine, farLine, chromaW, sums.data(), up[k]);
                else
                    UpsampleV(nearLine, farLine, chromaW, (y & 1) ? 2 : 1, up[k]);
            }
            ConvertLine(t.planes[0] + (y - r0 * p.mcuH) * t.stride[0], up[0], up[1], width,
                        direct.out + (y - firstLine) * direct.bytesPerLine, direct.bpp, direct.pos, direct.transform);
        }
    }
    return result;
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
    long contextStride = 0;
    if (info->nComponents == 3 && info->nMCUWidth > 0 && info->nWidth > 0) {
        const long mcusPerRow = (long{info->nWidth} + info->nMCUWidth - 1) / info->nMCUWidth;
        contextStride = mcusPerRow * 8 * std::max(info->byHSampling[1], info->byHSampling[2]);
    }
    const uint32_t size = static_cast<uint32_t>(sizeof(JPGDecoderTables) + 2 * contextStride);
    auto* t = static_cast<JPGDecoderTables*>(jpgAllocateRetry(info->pDecoder, size));
    if (!t) {
        IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", JPGMsg_NoMemory, static_cast<int>(size));
        return JPGMsg_NoMemory;
    }
    memset(t, 0, size);
    t->contextRow = -1;
    t->contextStride = contextStride;
    info->pDecoder = t;
    for (int i = 0; i < 4; ++i) {
        if (info->pDCHuffTb[i]) BuildHuffDecoder(*info->pDCHuffTb[i], t->dc[i], false);
        if (info->pACHuffTb[i]) BuildHuffDecoder(*info->pACHuffTb[i], t->ac[i], true);
        if (info->pQuantTb[i])
            for (int k = 0; k < 64; ++k) t->quant[i][k] = info->pQuantTb[i]->byValue[k];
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
    alignas(16) int32_t coef[64] = {};
    uint8_t samples[64];
    int result = JPGMsg_Ok;
    const int n = p.components;
    for (int c = 0; c < n && result >= 1; ++c) {
        for (int j = 0; j < p.h[c] * p.v[c]; ++j) {
            const int last = DecodeBlock<true>(br, *p.dc[c], *p.ac[c], p.quant[c], dcPred[c], coef);
            if (last < 0) {
                result = last;
                break;
            }
            Idct(coef, last, samples, 8);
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
    (void)fractionBits;
    IMVA_LOG(0x80000004, kSrc, "In\n");
    if (!src || !dst) {
        IMVA_LOG(0x80000001, kSrc, "Error (!pSrc || !pDst)!!MSGOut: %d\n", JPGMsg_WrongArg);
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
    const bool transform = noColorTransform != 1;
    const ColourTables& t = Colour();
    const uint8_t* range = t.range + 512;
    auto pixel = [&](const uint8_t* s, uint8_t* o) {
        const int l = s[0], u = s[1], v = s[2];
        if (transform) {
            o[pos[0]] = range[l + t.crR[v]];
            o[pos[1]] = range[l + ((t.cbG[u] + t.crG[v]) >> kColourBits)];
            o[pos[2]] = range[l + t.cbB[u]];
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
    const int r = DirectTarget(info, p, out, bytesPerLine, outFirstLine, outLines, t);
    return r < 1 ? r : DecodeRange(info, p, ecs, firstMCU, mcuCount, t);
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
    const int r = DirectTarget(info, p, out, bytesPerLine, firstLine, lastLine - firstLine, t);
    if (r < 1) return r;
    if (!Smooth(p)) return DecodeSpan(info, p, m0, m1, t, true);
    /* Bands of MCU rows bound the planes' memory; with a restart interval
     * every band is decoded, without one the data ends at a failure. */
    int result = JPGMsg_Ok;
    const long band = kBandRows * p.mcuH;
    try {
        for (long y = firstLine; y < lastLine; y += band) {
            Target part = t;
            part.out = out + (y - firstLine) * bytesPerLine;
            const int rc = DecodeSmooth(info, p, part, y, std::min(lastLine, y + band));
            if (rc < 1 && result >= 1) result = rc;
            if (rc < 1 && info->nDRI <= 0) break;
        }
    } catch (const std::bad_alloc&) {
        IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d\n", JPGMsg_NoMemory);
        return JPGMsg_NoMemory;
    }
    return result;
}

}  // namespace imva
