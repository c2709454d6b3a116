#include "JPGDecoder.h"

#include <omp.h>

#include <algorithm>
#include <cstring>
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
    /* Dequantisation folded into the IDCT: quantisation value x AAN scale
     * (14 fraction bits), natural order, by table id. */
    int32_t quant[4][64];
};

namespace {

constexpr const char* kSrc = "JPGDecoder";
/* Fraction bits of the IDCT's working values. */
constexpr int kPass = 5;
constexpr int kDequantShift = 14 - kPass;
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

/* One block's coefficients, dequantised and scaled for the IDCT, natural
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
    coef[0] = static_cast<int32_t>((int64_t{pred} * quant[0] + (1 << (kDequantShift - 1))) >> kDequantShift);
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
            coef[n] = static_cast<int32_t>(
                (int64_t{fast >> 16} * quant[n] + (1 << (kDequantShift - 1))) >> kDequantShift);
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
        coef[n] = static_cast<int32_t>((int64_t{v} * quant[n] + (1 << (kDequantShift - 1))) >> kDequantShift);
        last = k++;
    }
    return last;
}

/* AAN fast integer IDCT. Arithmetic wraps (unsigned) so that damaged data
 * cannot overflow; results are clamped to 0..255. */
using u32 = uint32_t;
inline u32 Mul(u32 a, int32_t c) { return static_cast<u32>(static_cast<int32_t>(a * static_cast<u32>(c)) >> 8); }
constexpr u32 kBias = (128u << (kPass + 3)) + (1u << (kPass + 2));

inline uint8_t Clamp(u32 v) {
    const int32_t x = static_cast<int32_t>(v) >> (kPass + 3);
    return static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x));
}

void Idct(int32_t* coefIn, int last, uint8_t* out, long stride) {
    u32* c = reinterpret_cast<u32*>(coefIn);
    if (last == 0) {
        const uint8_t v = Clamp(c[0] + kBias);
        for (int y = 0; y < 8; ++y) memset(out + y * stride, v, 8);
        c[0] = 0;
        return;
    }
    c[0] += kBias;
    u32 ws[64];
    for (int i = 0; i < 8; ++i) {
        const u32 x0 = c[i], x1 = c[8 + i], x2 = c[16 + i], x3 = c[24 + i];
        const u32 x4 = c[32 + i], x5 = c[40 + i], x6 = c[48 + i], x7 = c[56 + i];
        const u32 t10 = x0 + x4, t11 = x0 - x4, t13 = x2 + x6;
        const u32 t12 = Mul(x2 - x6, 362) - t13;
        const u32 e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
        const u32 z13 = x5 + x3, z10 = x5 - x3, z11 = x1 + x7, z12 = x1 - x7;
        const u32 o7 = z11 + z13;
        const u32 u11 = Mul(z11 - z13, 362);
        const u32 z5 = Mul(z10 + z12, 473);
        const u32 u10 = Mul(z12, 277) - z5;
        const u32 u12 = Mul(z10, -669) + z5;
        const u32 o6 = u12 - o7, o5 = u11 - o6, o4 = u10 + o5;
        ws[i] = e0 + o7;
        ws[56 + i] = e0 - o7;
        ws[8 + i] = e1 + o6;
        ws[48 + i] = e1 - o6;
        ws[16 + i] = e2 + o5;
        ws[40 + i] = e2 - o5;
        ws[32 + i] = e3 + o4;
        ws[24 + i] = e3 - o4;
    }
    memset(coefIn, 0, 64 * sizeof(int32_t));
    for (int r = 0; r < 8; ++r) {
        const u32* w = ws + 8 * r;
        uint8_t* o = out + r * stride;
        const u32 t10 = w[0] + w[4], t11 = w[0] - w[4], t13 = w[2] + w[6];
        const u32 t12 = Mul(w[2] - w[6], 362) - t13;
        const u32 e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
        const u32 z13 = w[5] + w[3], z10 = w[5] - w[3], z11 = w[1] + w[7], z12 = w[1] - w[7];
        const u32 o7 = z11 + z13;
        const u32 u11 = Mul(z11 - z13, 362);
        const u32 z5 = Mul(z10 + z12, 473);
        const u32 u10 = Mul(z12, 277) - z5;
        const u32 u12 = Mul(z10, -669) + z5;
        const u32 o6 = u12 - o7, o5 = u11 - o6, o4 = u10 + o5;
        o[0] = Clamp(e0 + o7);
        o[7] = Clamp(e0 - o7);
        o[1] = Clamp(e1 + o6);
        o[6] = Clamp(e1 - o6);
        o[2] = Clamp(e2 + o5);
        o[5] = Clamp(e2 - o5);
        o[4] = Clamp(e3 + o4);
        o[3] = Clamp(e3 - o4);
    }
}

/* Colour tables with 12 fraction bits, built once per process. The red and
 * blue terms are stored shifted; all three round to nearest (the green pair
 * carries the half in cbG), which keeps the result within a level of an exact
 * conversion. */
struct ColourTables {
    int32_t crR[256], cbG[256], crG[256], cbB[256];
    uint8_t range[1024]; /* clamp of -512..511 */
    ColourTables() {
        for (int v = 0; v < 256; ++v) {
            crR[v] = (5743 * (v - 128) + 2048) >> 12;
            cbG[v] = -1409 * (v - 128) + 2048;
            crG[v] = -2924 * (v - 128);
            cbB[v] = (7258 * (v - 128) + 2048) >> 12;
        }
        for (int i = 0; i < 1024; ++i) range[i] = static_cast<uint8_t>(std::clamp(i - 512, 0, 255));
    }
};

const ColourTables& Colour() {
    static const ColourTables tables;
    return tables;
}

/* One line of YCbCr samples to the caller's pixels; with Half the chroma
 * lines are half as wide and each chroma sample serves two pixels. Rgb3
 * fixes the common R G B layout at compile time. */
template <bool Half, bool Rgb3>
void ConvertYcc(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, long width, uint8_t* out, int bpp,
                const uint32_t* pos) {
    const ColourTables& t = Colour();
    const uint8_t* range = t.range + 512;
    const uint32_t pr = Rgb3 ? 0 : pos[0], pg = Rgb3 ? 1 : pos[1], pb = Rgb3 ? 2 : pos[2];
    const long step = Rgb3 ? 3 : bpp;
    auto put = [&](int l, int rr, int gg, int bb, uint8_t* o) {
        o[pr] = range[l + rr];
        o[pg] = range[l + gg];
        o[pb] = range[l + bb];
    };
    long x = 0;
    if (Half) {
        for (; x + 1 < width; x += 2, out += 2 * step) {
            const int u = cb[x >> 1], v = cr[x >> 1];
            const int rr = t.crR[v], gg = (t.cbG[u] + t.crG[v]) >> 12, bb = t.cbB[u];
            put(y[x], rr, gg, bb, out);
            put(y[x + 1], rr, gg, bb, out + step);
        }
    }
    for (; x < width; ++x, out += step) {
        const int u = cb[Half ? x >> 1 : x], v = cr[Half ? x >> 1 : x];
        put(y[x], t.crR[v], (t.cbG[u] + t.crG[v]) >> 12, t.cbB[u], out);
    }
}

/* One line of decoded samples (full width, or chroma at half width when
 * half is set) to the caller's pixels. */
void ConvertLine(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, long width, uint8_t* out, int bpp,
                 const uint32_t* pos, bool transform, bool half) {
    if (!transform) {
        const uint32_t pr = pos[0], pg = pos[1], pb = pos[2];
        for (long x = 0; x < width; ++x, out += bpp) {
            const long cx = half ? x >> 1 : x;
            out[pr] = y[x], out[pg] = cb[cx], out[pb] = cr[cx];
        }
        return;
    }
    const bool rgb3 = bpp == 3 && pos[0] == 0 && pos[2] == 2;
    if (half)
        rgb3 ? ConvertYcc<true, true>(y, cb, cr, width, out, bpp, pos)
             : ConvertYcc<true, false>(y, cb, cr, width, out, bpp, pos);
    else
        rgb3 ? ConvertYcc<false, true>(y, cb, cr, width, out, bpp, pos)
             : ConvertYcc<false, false>(y, cb, cr, width, out, bpp, pos);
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
    auto* t = static_cast<JPGDecoderTables*>(jpgAllocateRetry(info->pDecoder, sizeof(JPGDecoderTables)));
    if (!t) {
        IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", JPGMsg_NoMemory,
                 static_cast<int>(sizeof(JPGDecoderTables)));
        return JPGMsg_NoMemory;
    }
    memset(t, 0, sizeof *t);
    info->pDecoder = t;
    for (int i = 0; i < 4; ++i) {
        if (info->pDCHuffTb[i]) BuildHuffDecoder(*info->pDCHuffTb[i], t->dc[i], false);
        if (info->pACHuffTb[i]) BuildHuffDecoder(*info->pACHuffTb[i], t->ac[i], true);
        if (info->pQuantTb[i])
            for (int k = 0; k < 64; ++k) t->quant[i][k] = info->pQuantTb[i]->byValue[k] * aanscales[k];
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
            o[pos[1]] = range[l + ((t.cbG[u] + t.crG[v]) >> 12)];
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
    const int bpp = info->nBufBytesPerPixel;
    uint32_t pos[4] = {0, 0, 0, 0};
    if (p.components == 1 ? bpp != 1 : (bpp != 3 && bpp != 4)) return JPGMsg_NotSupport;
    if (p.components == 3) {
        const int r = jpgGetRGBChannelSequence(bpp, info->nBufChannelSeq, pos);
        if (r < 1) return r;
    }
    const bool transform = info->nNoColorTransform != 1;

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
            if (y >= height || y < outFirstLine || y >= outFirstLine + outLines) continue;
            uint8_t* o = out + (y - outFirstLine) * bytesPerLine + x0 * bpp;
            const long count = x1 - x0;
            if (p.components == 1) {
                memcpy(o, planes[0] + ly * stride[0], count);
                continue;
            }
            const uint8_t* s[3];
            /* Chroma at half width with full-width luma converts directly;
             * other layouts widen the narrow lines first (at most two). */
            const bool half = p.up[0] == 1 && p.up[1] == 2 && p.up[2] == 2;
            uint8_t* tmp[2] = {wide1, wide2};
            int t = 0;
            for (int c = 0; c < 3; ++c) {
                const uint8_t* line = planes[c] + (ly / p.vp[c]) * stride[c];
                s[c] = (p.up[c] == 1 || half) ? line : Widen(line, count, tmp[t++ & 1]);
            }
            ConvertLine(s[0], s[1], s[2], count, o, bpp, pos, transform, half);
        }
        mcu += done;
    }
    const uint64_t consumed = br.Consumed();
    ecs->ulPos = static_cast<uint32_t>(std::min<uint64_t>(consumed >> 3, UINT32_MAX));
    ecs->nBitPos = static_cast<int32_t>(consumed & 7);
    return result;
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
#pragma omp parallel for schedule(static)
        for (long k = k0; k < k1; ++k) {
            JPGECS* e = segments[static_cast<size_t>(k + skip)];
            const long next = k * dri + e->nMCUDone;
            const long stop = std::min(m1, (k + 1) * dri);
            if (next < stop)
                results[static_cast<size_t>(k - k0)] = jpgDecodeMCURange(
                    info, e, next, stop - next, out, bytesPerLine, firstLine, lastLine - firstLine);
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
        const int r = jpgDecodeMCURange(info, e, mcu, m1 - mcu, out, bytesPerLine, firstLine, lastLine - firstLine);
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

}  // namespace imva
