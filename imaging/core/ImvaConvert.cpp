/* Shared pixel conversions: colour to gray, thresholding to 1 bit, the
 * brightness-contrast-gamma table and quarter/half turns. They run on whole
 * pages, so the loops are kept tight and parallel over lines. */
#include "ImvaConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ImvaDebug.h"
#include "ImvaHot.h"
#include "ImvaMemory.h"

namespace imva {

namespace {

constexpr const char* kSrc = "Public.c";
/* Below this many bytes a parallel region costs more than it saves. */
constexpr int64_t kParallelMin = 1 << 16;

/* Channel offset of a colour filter: 2 green, 3 blue, anything else red. */
int FilterChannel(uint8_t filter) { return filter == 2 ? 1 : filter == 3 ? 2 : 0; }

/* (3R + 6G + B) / 10; the sum fits 16 bits, which lets the division by a
 * constant vectorise as a high multiply. */
inline uint8_t MixGray(const uint8_t* p) {
    const auto v = static_cast<uint16_t>(3u * p[0] + 6u * p[1] + p[2]);
    return static_cast<uint8_t>(v / 10);
}

/* The mix on its own, so that its stride-3 loads vectorise in the AVX2 build. */
IMVA_HOT void MixLine(uint8_t* __restrict dst, const uint8_t* __restrict src, size_t pixels) {
    for (size_t x = 0; x < pixels; ++x) dst[x] = MixGray(src + 3 * x);
}

void GrayFromColor(uint8_t* dst, const uint8_t* src, size_t pixels, uint8_t filter) {
    if (filter == 0) {
        MixLine(dst, src, pixels);
    } else {
        const uint8_t* s = src + FilterChannel(filter);
        for (size_t x = 0; x < pixels; ++x) dst[x] = s[3 * x];
    }
}

/* Packs 8 gray values per byte, the first in the top bit, a bit set for a
 * value at or above the threshold. The flags are formed 0/1 per byte and
 * gathered with one multiply per output byte. */
void PackBits(uint8_t* out, const uint8_t* gray, size_t bytes, uint8_t threshold) {
    constexpr size_t kChunk = 64;
    constexpr uint64_t kGather = 0x8040201008040201ull;
    uint8_t flags[kChunk * 8];
    for (size_t done = 0; done < bytes; done += kChunk) {
        const size_t n = std::min(kChunk, bytes - done);
        const uint8_t* g = gray + done * 8;
        for (size_t i = 0; i < n * 8; ++i) flags[i] = g[i] >= threshold;
        for (size_t i = 0; i < n; ++i) {
            uint64_t v;
            std::memcpy(&v, flags + 8 * i, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            v = __builtin_bswap64(v);
#endif
            out[done + i] = static_cast<uint8_t>((v * kGather) >> 56);
        }
    }
}

/* The end of an output line after its full bytes: the remaining pixels from
 * the top bit, the background's bit below them, then background bytes. */
void FinishLine(uint8_t* out, uint32_t outLeft, const uint8_t* gray, uint32_t rest, uint8_t threshold,
                uint8_t background) {
    uint8_t b = background >= threshold ? static_cast<uint8_t>(0xFF >> rest) : 0;
    for (uint32_t k = 0; k < rest; ++k)
        if (gray[k] >= threshold) b |= static_cast<uint8_t>(0x80 >> k);
    out[0] = b;
    std::memset(out + 1, background, outLeft - 1);
}

}  // namespace

long Color2Gray(uint8_t* dst, const uint8_t* src, NIDATA* ni) {
    const uint8_t filter = ni->OutImage.Gray.ColorFilter;
    const uint32_t lines = ni->InImage.Line;
    const uint32_t pixels = ni->InImage.Pixel;
    IMVA_LOG(1, kSrc, "In: filter=%d, lines=%d, pixels=%d\n", filter, static_cast<int>(lines),
             static_cast<int>(pixels));
    ni->OutImage.ImageWidth = pixels;
    ni->OutImage.ImageHeight = lines;
    if (ni->InImage.BitsPerPixel == 8) {
        if (dst && dst != src) std::memcpy(dst, src, static_cast<size_t>(pixels) * lines);
        IMVA_LOG(1, kSrc, "Out: Success - 8 bit input so bypass\n");
        return 0;
    }
    const int64_t n = lines;
/* The whole team, as every other loop of the page: a smaller one would end
 * the pool's other threads, and the next loop would start them again. */
#pragma omp parallel for schedule(static) if (n * pixels > kParallelMin)
    for (int64_t y = 0; y < n; ++y)
        GrayFromColor(dst + y * pixels, src + y * pixels * 3, pixels, filter);
    IMVA_LOG(1, kSrc, "Out: Success\n");
    return 0;
}

long Gray2BW(uint8_t* dst, const uint8_t* src, uint32_t lines, uint32_t inBytes, uint32_t outBytes,
             uint8_t threshold, uint8_t background) {
    IMVA_LOG(1, kSrc, "In: length=%d, inbytes=%d, outbytes=%d, threshold=%d, BackgroundColor=%d\n",
             static_cast<int>(lines), static_cast<int>(inBytes), static_cast<int>(outBytes), threshold, background);
    const uint32_t full = std::min(inBytes / 8, outBytes);
    const int64_t n = lines;
#pragma omp parallel for schedule(static) if (n * inBytes > kParallelMin)
    for (int64_t y = 0; y < n; ++y) {
        const uint8_t* s = src + y * inBytes;
        uint8_t* d = dst + y * outBytes;
        PackBits(d, s, full, threshold);
        if (full < outBytes) FinishLine(d + full, outBytes - full, s + 8 * full, inBytes % 8, threshold, background);
    }
    IMVA_LOG(1, kSrc, "Out: Success\n");
    MDBG_IMG(0, dst, static_cast<int32_t>(inBytes), static_cast<int32_t>(lines), static_cast<int32_t>(outBytes),
             kImgBW, 200, 200, "dropbw_out.tif");
    return 0;
}

long Color2BW(uint8_t* dst, const uint8_t* src, uint32_t lines, uint32_t inBytes, uint32_t outBytes,
              uint8_t threshold, uint8_t background, uint8_t filter) {
    IMVA_LOG(1, kSrc, "In: length=%d, inbytes=%d, outbytes=%d, threshold=%d, BackgroundColor=%d, filter=%d\n",
             static_cast<int>(lines), static_cast<int>(inBytes), static_cast<int>(outBytes), threshold, background,
             filter);
    const uint32_t full = std::min(inBytes / 24, outBytes);
    /* Pixels after the full bytes: the line's remainder in bytes, 3 per pixel. */
    const uint32_t rest = inBytes % 24 / 3;
    constexpr uint32_t kChunk = 64; /* output bytes per gray pass */
    const int64_t n = lines;
#pragma omp parallel for schedule(static) if (n * inBytes > kParallelMin)
    for (int64_t y = 0; y < n; ++y) {
        const uint8_t* s = src + y * inBytes;
        uint8_t* d = dst + y * outBytes;
        uint8_t gray[kChunk * 8];
        for (uint32_t done = 0; done < full; done += kChunk) {
            const uint32_t m = std::min(kChunk, full - done);
            GrayFromColor(gray, s + done * 24, m * 8, filter);
            PackBits(d + done, gray, m, threshold);
        }
        if (full < outBytes) {
            GrayFromColor(gray, s + full * 24, rest, filter);
            FinishLine(d + full, outBytes - full, gray, rest, threshold, background);
        }
    }
    IMVA_LOG(1, kSrc, "Out: Success\n");
    return 0;
}

void BuildBrightnessContrastTable(uint8_t* table, uint32_t brightness, uint32_t contrast, uint8_t highlight,
                                  uint8_t shadow, uint16_t gamma, int invert) {
    const int64_t c = (static_cast<int64_t>(contrast) - 100) * 127 / 100;
    int64_t lo, hi;
    int64_t map[256];
    if (c < 0) {
        lo = shadow;
        hi = highlight;
        for (int64_t j = 0; j < 256; ++j) map[j] = j * (255 + 2 * c) / 255 - c;
    } else {
        const int64_t d = (static_cast<int64_t>(highlight) - shadow) * c / 255;
        lo = shadow + d;
        hi = highlight - d;
    }

    /* Levels stretch from [lo, hi] to [0, 255]; bounds pushed outside 0..255
     * keep their ramp running to the table's ends. */
    const bool loOut = lo < 0;
    const bool hiOut = hi > 255;
    const int64_t span = hi - lo;
    int64_t value[256];
    for (int64_t i = 0; i < 256; ++i) {
        int64_t v;
        if (!loOut && !hiOut)
            v = i < lo ? 0 : i < hi ? (span ? (i - lo) * 255 / span : 0) : 255;
        else if (loOut && !hiOut)
            v = i < hi ? (span ? i * 255 / span : 0) - lo : 255;
        else if (!loOut)
            v = i < lo ? 0 : (span ? (i - lo) * 255 / span : 0);
        else
            v = (span ? i * 255 / span : 0) - lo;
        v = std::clamp<int64_t>(v, 0, 255);
        if (c < 0) v = map[v];
        value[i] = v;
    }

    const int64_t b = (static_cast<int64_t>(brightness) - 100) * 127 / 100;
    if (b != 0)
        for (int64_t& v : value) v = std::clamp<int64_t>(v + b, 0, 255);

    if (gamma == 0) {
        std::memset(table, 0, 256);
        return;
    }
    const double g = 100.0 / gamma;
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(std::floor(std::pow(value[i] / 255.0, g) * 255.0 + 0.5));
        table[i] = invert ? static_cast<uint8_t>(255 - v) : v;
    }
}

namespace {

/* Quarter turn of an 8- or 24-bit image, in square tiles so that both the
 * read and the written lines of a tile stay in cache. Threads take bands of
 * output rows. CCW: input (x, y) -> output row width-1-x, column y; else
 * output row x, column height-1-y. */
template <int BPP, bool CCW>
void QuarterTurn(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, size_t bpl) {
    constexpr int32_t kTile = BPP == 1 ? 64 : 32;
    const size_t outBpl = static_cast<size_t>(height) * BPP;
    const int32_t bands = (width + kTile - 1) / kTile;
#pragma omp parallel for schedule(static) if (static_cast<int64_t>(width) * height * BPP > kParallelMin)
    for (int32_t band = 0; band < bands; ++band) {
        const int32_t x0 = band * kTile;
        const int32_t x1 = std::min(width, x0 + kTile);
        for (int32_t y0 = 0; y0 < height; y0 += kTile) {
            const int32_t y1 = std::min(height, y0 + kTile);
            for (int32_t x = x0; x < x1; ++x) {
                const uint8_t* s = src + static_cast<size_t>(y0) * bpl + static_cast<size_t>(x) * BPP;
                uint8_t* d = dst + static_cast<size_t>(CCW ? width - 1 - x : x) * outBpl;
                for (int32_t y = y0; y < y1; ++y, s += bpl) {
                    uint8_t* p = d + static_cast<size_t>(CCW ? y : height - 1 - y) * BPP;
                    for (int k = 0; k < BPP; ++k) p[k] = s[k];
                }
            }
        }
    }
}

/* Half turn of an 8- or 24-bit image, line by line. */
template <int BPP>
void HalfTurn(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, size_t bpl) {
#pragma omp parallel for schedule(static) if (static_cast<int64_t>(height) * bpl > kParallelMin)
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * bpl;
        uint8_t* d = dst + static_cast<size_t>(height - 1 - y) * bpl + static_cast<size_t>(width - 1) * BPP;
        for (int32_t x = 0; x < width; ++x, s += BPP, d -= BPP)
            for (int k = 0; k < BPP; ++k) d[k] = s[k];
    }
}

/* Transposes an 8 x 8 bit block: byte r (from the top) is row r, the top bit
 * column 0. */
inline uint64_t Transpose8x8(uint64_t x) {
    uint64_t t;
    t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

/* Quarter turn of a 1-bit image over its full byte width, keeping whole groups
 * of 8 lines. Output byte j of a row holds 8 input lines, the first in the top
 * bit: lines 8j.. for CCW, lines from the bottom of the kept ones otherwise. */
template <bool CCW>
void QuarterTurnBits(uint8_t* dst, const uint8_t* src, int32_t height, size_t bpl) {
    const size_t outBpl = static_cast<size_t>(height / 8);
    const size_t kept = outBpl * 8;
    const int64_t columns = static_cast<int64_t>(bpl);
#pragma omp parallel for schedule(static) if (columns * height > kParallelMin)
    for (int64_t cb = 0; cb < columns; ++cb) {
        for (size_t j = 0; j < outBpl; ++j) {
            uint64_t block = 0;
            for (size_t k = 0; k < 8; ++k) {
                const size_t line = CCW ? 8 * j + k : kept - 1 - 8 * j - k;
                block = (block << 8) | src[line * bpl + static_cast<size_t>(cb)];
            }
            block = Transpose8x8(block);
            for (size_t m = 0; m < 8; ++m) {
                const size_t column = static_cast<size_t>(cb) * 8 + m;
                const size_t row = CCW ? bpl * 8 - 1 - column : column;
                dst[row * outBpl + j] = static_cast<uint8_t>(block >> (56 - 8 * m));
            }
        }
    }
}

struct BitReverseTable {
    uint8_t v[256];
    constexpr BitReverseTable() : v() {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (i & (1 << b)) r |= 0x80 >> b;
            v[i] = static_cast<uint8_t>(r);
        }
    }
};
constexpr BitReverseTable kBitReverse;

/* Half turn of a 1-bit image: bytes in reverse order, bits reversed. */
void HalfTurnBits(uint8_t* dst, const uint8_t* src, size_t size) {
    const int64_t n = static_cast<int64_t>(size);
#pragma omp parallel for schedule(static) if (n > kParallelMin)
    for (int64_t i = 0; i < n; ++i) dst[i] = kBitReverse.v[src[n - 1 - i]];
}

}  // namespace

long RotateImage(const uint8_t* src, uint8_t** dst, int32_t bits, int32_t width, int32_t height,
                 int32_t bytesPerLine, int32_t* outBytesPerLine, int32_t* outWidth, int32_t* outHeight,
                 int32_t angle) {
    const bool quarter = angle == kAngle90 || angle == kAngle270;
    if (angle != 0 && ((!quarter && angle != kAngle180) || (bits != 1 && bits != 8 && bits != 24))) return 0;
    const bool inPlace = *dst == src;
    if (angle == 0 && inPlace) {
        *outBytesPerLine = bytesPerLine;
        *outWidth = width;
        *outHeight = height;
        return 0;
    }

    const uint64_t size = bits == 1 && quarter
                              ? static_cast<uint64_t>(bytesPerLine) * 8 * static_cast<uint64_t>(height / 8)
                              : static_cast<uint64_t>(height) * static_cast<uint64_t>(bytesPerLine);
    uint8_t* out = nullptr;
    if (size <= UINT32_MAX) {
        const auto n = static_cast<uint32_t>(size);
        out = static_cast<uint8_t*>(inPlace ? AllocateMemoryInternal(nullptr, n, kAllocZero)
                                            : AllocateMemory(*dst, n, kAllocZero));
    }
    if (!out) {
        MDBG(1, "", "", "[%s:%d] Allocate %llu bytes memory fail!\n", kSrc, __LINE__,
             static_cast<unsigned long long>(size));
        return SS_LOWMEMORY;
    }
    if (!inPlace) *dst = out;

    const size_t bpl = static_cast<size_t>(bytesPerLine);
    int32_t oBpl = bytesPerLine, oWidth = width, oHeight = height;
    if (angle == 0) {
        std::memcpy(out, src, static_cast<size_t>(size));
    } else if (bits == 1) {
        if (quarter) {
            oBpl = height / 8;
            oWidth = oBpl * 8;
            oHeight = bytesPerLine * 8;
            if (angle == kAngle90)
                QuarterTurnBits<true>(out, src, height, bpl);
            else
                QuarterTurnBits<false>(out, src, height, bpl);
        } else {
            oWidth = bytesPerLine * 8;
            HalfTurnBits(out, src, static_cast<size_t>(size));
        }
    } else {
        const int bpp = bits / 8;
        if (quarter) {
            oBpl = height * bpp;
            oWidth = height;
            oHeight = width;
        }
        if (bits == 8) {
            if (angle == kAngle90) QuarterTurn<1, true>(out, src, width, height, bpl);
            else if (angle == kAngle270) QuarterTurn<1, false>(out, src, width, height, bpl);
            else HalfTurn<1>(out, src, width, height, bpl);
        } else {
            if (angle == kAngle90) QuarterTurn<3, true>(out, src, width, height, bpl);
            else if (angle == kAngle270) QuarterTurn<3, false>(out, src, width, height, bpl);
            else HalfTurn<3>(out, src, width, height, bpl);
        }
    }

    if (inPlace) {
        std::memcpy(*dst, out, static_cast<size_t>(size));
        FreeMemoryInternal(out);
    }
    *outBytesPerLine = oBpl;
    *outWidth = oWidth;
    *outHeight = oHeight;
    return 0;
}

}  // namespace imva
