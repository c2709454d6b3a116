/*
 * Changes page images in memory: it reduces colour to grey and grey to bits, inverts, mirrors,
 * turns, blurs, sharpens, adds borders and neutralises colour fringes. Most functions work inside
 * the caller's buffer, and those that change the geometry write it back to Image_Info, which the
 * next step relies on. The depth reductions take rows as tightly packed, ignoring BytesPerLine,
 * and leave them packed. Halftoning ends in the plain threshold, and the half turn ends in the
 * mirror. Failed allocations mostly come back as negative codes, but sharpening returns 0 when it
 * did nothing.
 */
#include "ImageOps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "HotLoop.h"

namespace ovrsane {

namespace {

/* Pixels of a whole-page loop handled through one stack buffer. */
constexpr size_t kChunk = 512;

/* (3R + 6G + B) / 10 with the remainder dropped; the sum fits 16 bits, so the
 * division by the constant vectorises as a high multiply. */
OVR_HOT void MixGrey(uint8_t* __restrict grey, const uint8_t* __restrict rgb, size_t n) {
    // For example 200, 100, 50 gives 1250 / 10 = 125. The largest sum is 2550.
    for (size_t x = 0; x < n; ++x)
        grey[x] = (uint8_t)((uint16_t)(3u * rgb[3 * x] + 6u * rgb[3 * x + 1] + rgb[3 * x + 2]) / 10);
}

/* 1 where a grey value is at least the threshold, else 0. */
OVR_HOT void ThresholdFlags(uint8_t* __restrict flags, const uint8_t* __restrict grey, size_t n, uint8_t threshold) {
    // A threshold of 0 flags every pixel.
    for (size_t x = 0; x < n; ++x) flags[x] = grey[x] >= threshold;
}

/* Eight 0/1 flags as one byte, the first in the top bit: one multiply moves
 * flag k to bit 7 - k of the top byte. */
inline uint8_t GatherFlags(const uint8_t* flags) {
    // Each flag must be exactly 0 or 1. The partial products then all land on different bits, so
    // no carry disturbs the top byte.
    uint64_t v;
    memcpy(&v, flags, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // The multiply expects the first flag in the lowest byte, which a big-endian load would put at
    // the top.
    v = __builtin_bswap64(v);
#endif
    // Flags 1,0,0,0,0,0,0,1 give 0x81.
    return (uint8_t)((v * 0x8040201008040201ull) >> 56);
}

inline uint8_t Clamp255(int v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); }

// Swaps the nibbles, then the pairs, then single bits: 0x12 becomes 0x21, 0x84 and finally 0x48.
inline uint8_t ReverseBits(uint8_t b) {
    b = (uint8_t)((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = (uint8_t)((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return (uint8_t)((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The leftmost pixel is the top bit: x = 10 is mask 0x20 of byte 1. SetBit can turn bits on but
// not off, so its row must start zeroed.
inline bool GetBit(const uint8_t* row, uint32_t x) { return row[x >> 3] & (0x80 >> (x & 7)); }
inline void SetBit(uint8_t* row, uint32_t x) { row[x >> 3] |= (uint8_t)(0x80 >> (x & 7)); }

/* A quarter turn into a working image; clockwise or counter-clockwise. */
long QuarterTurn(uint8_t* pData, Image_Info* pInfo, bool clockwise) {
    const uint32_t W = pInfo->Width, H = pInfo->Height, B = pInfo->BytesPerLine;
    const int bpp = pInfo->BitsPerPixel;
    /* 1-bit rows are padded to whole bytes so that no source row is lost. */
    const uint32_t newWidth = H;
    // A 1-bit page 1403 lines high gets rows of 176 bytes, the last one partly padding.
    const uint32_t newRow = bpp == 1 ? (H + 7) / 8 : bpp == 8 ? H : 3 * H;
    size_t size = (size_t)newRow * W;
    // Zeroed memory is needed because 1-bit pixels are only ever set. If the allocation fails,
    // page and info are still untouched.
    uint8_t* work = static_cast<uint8_t*>(calloc(size ? size : 1, 1));
    if (!work) return -4005;
    for (uint32_t y = 0; y < H; ++y) {
        const uint8_t* src = pData + (size_t)y * B;
        for (uint32_t x = 0; x < W; ++x) {
            uint32_t row, col;
            // On a page 3 wide and 2 high, the top left pixel goes to row 0, column 1 clockwise,
            // and to row 2, column 0 counter-clockwise.
            if (clockwise) { row = x; col = newWidth - 1 - y; }
            else { row = W - 1 - x; col = y; }
            uint8_t* dst = work + (size_t)row * newRow;
            if (bpp == 1) {
                if (GetBit(src, x)) SetBit(dst, col);
            } else if (bpp == 8) {
                dst[col] = src[x];
            } else {
                memcpy(dst + 3 * col, src + 3 * x, 3);
            }
        }
    }
    /* 1-bit pages can grow by the row padding; the caller's page buffer is
     * sized for the page plus what a turn of it adds. */
    memcpy(pData, work, size);
    free(work);
    // The width is the old height in pixels, so padding bits are not counted in it.
    pInfo->Width = newWidth;
    pInfo->Height = W;
    pInfo->BytesPerLine = newRow;
    return 0;
}

}  // namespace

void InvertImage(uint8_t* pImage, uint32_t dwImageSize) {
    uint32_t words = dwImageSize / 4;
    for (uint32_t i = 0; i < words; ++i) {
        uint32_t w;
        // Copying through memcpy lets the buffer start at any address.
        memcpy(&w, pImage + 4 * i, 4);
        w = ~w;
        memcpy(pImage + 4 * i, &w, 4);
    }
    // The last one to three bytes are done singly: 10 bytes are two words and two single bytes.
    for (uint32_t i = words * 4; i < dwImageSize; ++i) pImage[i] = (uint8_t)~pImage[i];
}

// Packs grey rows of exactly Width bytes into bits in the same buffer, a set bit meaning at or
// above the threshold. A width of 13 gives 2 bytes per row: one full byte, and one with five
// pixels and three zero bits.
long GrayToBW(uint8_t* pData, Image_Info* pInfo, uint8_t nThreshold) {
    const uint32_t W = pInfo->Width, L = (W + 7) / 8, full = W / 8;
    uint8_t flags[kChunk];
    for (uint32_t r = 0; r < pInfo->Height; ++r) {
        /* Output row r ends before input row r + 1 starts, and each chunk of
         * it is written after its pixels were read. */
        const uint8_t* in = pData + (size_t)r * W;
        uint8_t* out = pData + (size_t)r * L;
        // One round covers up to 64 output bytes, the 512 pixels that the flag buffer holds.
        for (uint32_t b = 0; b < full; b += uint32_t(kChunk / 8)) {
            const uint32_t n = std::min<uint32_t>(kChunk / 8, full - b);
            ThresholdFlags(flags, in + 8 * (size_t)b, 8 * n, nThreshold);
            for (uint32_t i = 0; i < n; ++i) out[b + i] = GatherFlags(flags + 8 * i);
        }
        if (full < L) {
            // Collected in a local first, because on a page under 8 pixels wide the output byte of
            // row 0 is also its first input pixel.
            uint8_t v = 0;
            for (uint32_t x = 8 * full; x < W; ++x)
                if (in[x] >= nThreshold) v |= (uint8_t)(0x80 >> (x & 7));
            out[full] = v;
        }
    }
    pInfo->BytesPerLine = L;
    pInfo->BitsPerPixel = 1;
    return 0;
}

// Expects packed rows of 3 * Width bytes and does not check the depth, so callers must make sure
// the page is 24-bit.
long ColorToGray(uint8_t* pData, Image_Info* pInfo) {
    const size_t n = (size_t)pInfo->Width * pInfo->Height;
    uint8_t grey[kChunk];
    /* Grey byte i lies before colour byte 3i: a chunk is read whole before
     * its grey bytes are stored. */
    for (size_t i = 0; i < n; i += kChunk) {
        const size_t m = std::min(n - i, kChunk);
        MixGrey(grey, pData + 3 * i, m);
        memcpy(pData + i, grey, m);
    }
    pInfo->BytesPerLine = pInfo->Width;
    pInfo->BitsPerPixel = 8;
    return 0;
}

long DropColorToGray(uint8_t* pData, Image_Info* pInfo, int mode) {
    // With another depth or mode the page stays as it was and 0 is still returned, so a caller has
    // to look at BitsPerPixel to see whether it became grey.
    if (pInfo->BitsPerPixel != 24 || mode < 1 || mode > 3) return 0;
    size_t n = (size_t)pInfo->Width * pInfo->Height;
    // Keeps one byte of each pixel as its grey value. Going forward in place works because byte i
    // is never behind the byte being read at 3i or later.
    for (size_t i = 0; i < n; ++i) pData[i] = pData[3 * i + (mode - 1)];
    pInfo->BytesPerLine = pInfo->Width;
    pInfo->BitsPerPixel = 8;
    return 0;
}

// The destination needs width * height bytes, as its rows carry no padding. Source rows are padded
// to whole bytes.
long BWToGray(uint8_t* pDest, const uint8_t* pSrc, uint16_t width, uint16_t height) {
    const uint32_t L = (width + 7u) / 8u;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = pSrc + (size_t)y * L;
        uint8_t* d = pDest + (size_t)y * width;
        for (uint32_t x = 0; x < width; ++x) d[x] = GetBit(s, x) ? 255 : 0;
    }
    return 0;
}

long RotateCW90Image(uint8_t* pData, Image_Info* pInfo) { return QuarterTurn(pData, pInfo, true); }
long RotateCCW90Image(uint8_t* pData, Image_Info* pInfo) { return QuarterTurn(pData, pInfo, false); }

long MirrorImage(uint8_t* pData, Image_Info* pInfo) {
    const uint32_t B = pInfo->BytesPerLine;
    for (uint32_t r = 0; r < pInfo->Height; ++r) {
        uint8_t* row = pData + (size_t)r * B;
        // Colour pixels are swapped as groups of three so that the channel order inside each
        // survives. The middle pixel of an odd width stays put.
        if (pInfo->BitsPerPixel == 24) {
            uint32_t W = pInfo->Width;
            for (uint32_t j = 0; j < W / 2; ++j) {
                uint8_t t[3];
                memcpy(t, row + 3 * j, 3);
                memcpy(row + 3 * j, row + 3 * (W - 1 - j), 3);
                memcpy(row + 3 * (W - 1 - j), t, 3);
            }
        } else {
            // For 1-bit rows, reversing the bytes is half the job and the bits in each must
            // follow: 0x01 0x00 becomes 0x00 0x80.
            std::reverse(row, row + B);
            if (pInfo->BitsPerPixel == 1)
                for (uint32_t j = 0; j < B; ++j) row[j] = ReverseBits(row[j]);
        }
    }
    return 0;
}

long Rotate180Image(uint8_t* pData, Image_Info* pInfo) {
    const uint32_t B = pInfo->BytesPerLine, H = pInfo->Height;
    uint8_t* tmp = static_cast<uint8_t*>(malloc(B ? B : 1));
    if (!tmp) return -4005;
    // Exchanging rows top to bottom and then mirroring each row makes the half turn. The middle
    // row of an odd height is just mirrored.
    for (uint32_t r = 0; r < H / 2; ++r) {
        uint8_t* a = pData + (size_t)r * B;
        uint8_t* b = pData + (size_t)(H - 1 - r) * B;
        memcpy(tmp, a, B);
        memcpy(a, b, B);
        memcpy(b, tmp, B);
    }
    free(tmp);
    return MirrorImage(pData, pInfo);
}

// Takes a packed 8-bit page. Numbers up to 15 compare each pixel with an 8 by 8 threshold tile
// repeated over the page, and higher ones diffuse the rounding error.
long DoHalftone(uint8_t* pData, Image_Info* pInfo, int number) {
    const uint32_t W = pInfo->Width, H = pInfo->Height;
    if (number < 0) number = 0;
    if (number <= 15) {
        for (uint32_t y = 0; y < H; ++y) {
            uint8_t* row = pData + (size_t)y * W;
            for (uint32_t x = 0; x < W; ++x) row[x] = row[x] > HTTABLE[number][y & 7][x & 7] ? 255 : 0;
        }
    } else {
        for (uint32_t y = 0; y < H; ++y) {
            uint8_t* row = pData + (size_t)y * W;
            uint8_t* below = y + 1 < H ? row + W : nullptr;
            for (uint32_t x = 0; x < W; ++x) {
                int p = row[x];
                int nv = p >= 128 ? 255 : 0;
                // The error goes to neighbours not yet visited, so the scan order matters. A pixel
                // of 100 turns black with e = 100 and adds 43 to the right, then 18, 31 and 6 to
                // the row below. Each sum is held within 0 to 255.
                int e = p - nv;
                if (x + 1 < W) row[x + 1] = Clamp255(row[x + 1] + e * 7 / 16);
                if (below) {
                    if (x > 0) below[x - 1] = Clamp255(below[x - 1] + e * 3 / 16);
                    below[x] = Clamp255(below[x] + e * 5 / 16);
                    if (x + 1 < W) below[x + 1] = Clamp255(below[x + 1] + e / 16);
                }
                row[x] = (uint8_t)nv;
            }
        }
    }
    // The pixels are just 0 or 255 by now, so this merely packs them into bits.
    return GrayToBW(pData, pInfo, 128);
}

namespace {

// The weights are stored row by row, and `left` says how many columns the window reaches left of
// the pixel. In each blur entry the divisor equals the sum of the weights, so a flat area keeps
// its value.
struct Kernel {
    int rows, left, cols;
    int divisor;
    int w[16];
};

const Kernel kBlur[8] = {
    {0, 0, 0, 1, {0}},
    {1, 1, 3, 3, {1, 1, 1}},
    {2, 1, 2, 4, {1, 1, 1, 1}},
    {3, 1, 3, 16, {1, 1, 1, 2, 6, 2, 1, 1, 1}},
    {3, 1, 3, 11, {1, 1, 1, 1, 3, 1, 1, 1, 1}},
    {3, 1, 3, 9, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {4, 1, 4, 28, {1, 1, 1, 1, 1, 4, 4, 1, 1, 4, 4, 1, 1, 1, 1, 1}},
    {4, 1, 4, 16, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
};

}  // namespace

long DoBlur(uint8_t* pDest, const uint8_t* pSrc, uint8_t bIntensity, const Image_Info* pInfo) {
    // Nothing is written to pDest in these cases, so the caller cannot count on a copy of the
    // source.
    if (pInfo->BitsPerPixel == 1 || bIntensity == 0) return 0;
    if (bIntensity > 7) bIntensity = 7;
    const Kernel& k = kBlur[bIntensity];
    const int ch = pInfo->BitsPerPixel == 24 ? 3 : 1;
    const int W = (int)pInfo->Width;
    const uint32_t B = pInfo->BytesPerLine;
    if (W <= 0) return 0;
    /* Padded rows: one pixel in front (pixel 0), two behind (W-2 and W-1). */
    const size_t padded = (size_t)(W + 3) * ch;
    std::vector<std::vector<uint8_t>> rows(k.rows, std::vector<uint8_t>(padded));
    auto fill = [&](std::vector<uint8_t>& buf, const uint8_t* src) {
        memcpy(buf.data() + ch, src, (size_t)W * ch);
        memcpy(buf.data(), src, ch);
        memcpy(buf.data() + (size_t)(W + 1) * ch, src + (size_t)(W >= 2 ? W - 2 : 0) * ch, ch);
        memcpy(buf.data() + (size_t)(W + 2) * ch, src + (size_t)(W - 1) * ch, ch);
    };
    for (int r = 0; r < k.rows; ++r) fill(rows[r], pSrc); /* rows above the top repeat row 0 */
    int newest = k.rows - 1;
    std::vector<int> colsum(padded);
    for (uint32_t y = 0; y < pInfo->Height; ++y) {
        if (y > 0) {
            newest = (newest + 1) % k.rows;
            fill(rows[newest], pSrc + (size_t)y * B);
        }
        const uint8_t* rp[4];
        for (int wr = 0; wr < k.rows; ++wr) rp[wr] = rows[(newest + 1 + wr) % k.rows].data();
        uint8_t* out = pDest + (size_t)y * B;
        const size_t n = (size_t)W * ch;
        if (bIntensity == 7) {
            /* All sixteen weights 1: column sums of the four rows, then a window of four columns. */
            for (size_t i = 0; i < padded; ++i) colsum[i] = rp[0][i] + rp[1][i] + rp[2][i] + rp[3][i];
            for (size_t i = 0; i < n; ++i)
                out[i] = (uint8_t)((colsum[i] + colsum[i + ch] + colsum[i + 2 * ch] + colsum[i + 3 * ch]) / 16);
            continue;
        }
        /* Byte i of the output reads padded byte i + (wc - left + 1) * ch of each window row. */
        for (size_t i = 0; i < n; ++i) {
            int sum = 0;
            for (int wr = 0; wr < k.rows; ++wr) {
                const uint8_t* row = rp[wr] + i + (size_t)(1 - k.left) * ch;
                const int* w = k.w + wr * k.cols;
                for (int wc = 0; wc < k.cols; ++wc) sum += w[wc] * row[(size_t)wc * ch];
            }
            out[i] = (uint8_t)(sum / k.divisor);
        }
    }
    return 0;
}

int DoImageSharpen(uint8_t* pSrc, uint8_t power, const Image_Info* pInfo) {
    if (power == 0 || pInfo->BitsPerPixel == 1) return 0;
    const int ch = pInfo->BitsPerPixel == 24 ? 3 : 1;
    const int W = (int)pInfo->Width;
    const uint32_t B = pInfo->BytesPerLine, H = pInfo->Height;
    const size_t padded = (size_t)(W > 0 ? W + 2 : 2) * ch;
    /* Without its three row buffers the filter does nothing. */
    std::unique_ptr<uint8_t[]> prev(new (std::nothrow) uint8_t[padded]), cur(new (std::nothrow) uint8_t[padded]),
        next(new (std::nothrow) uint8_t[padded]);
    if (!prev || !cur || !next) return 0;
    // The cap keeps the divisor 11 - p at 2 or more.
    const int p = power > 9 ? 9 : power;
    if (H < 2 || W <= 0) return 1;
    /* Padded copy: pixel 0 in front; behind, pixel W-2 in row 0 and W-1 elsewhere. */
    auto fill = [&](uint8_t* buf, const uint8_t* src, bool firstRow) {
        memcpy(buf + ch, src, (size_t)W * ch);
        memcpy(buf, src, ch);
        int right = firstRow ? (W >= 2 ? W - 2 : 0) : W - 1;
        memcpy(buf + (size_t)(W + 1) * ch, src + (size_t)right * ch, ch);
    };
    fill(cur.get(), pSrc, true);
    // The row above the top is taken to be row 0 itself.
    memcpy(prev.get(), cur.get(), padded);
    // The last row is read as a neighbour but is not sharpened.
    for (uint32_t y = 0; y + 1 < H; ++y) {
        // Row y + 1 is copied before it gets overwritten in its own turn, so the filter works on
        // original pixels throughout although it writes in place.
        fill(next.get(), pSrc + (size_t)(y + 1) * B, false);
        uint8_t* out = pSrc + (size_t)y * B;
        for (int x = 0; x < W; ++x) {
            for (int c = 0; c < ch; ++c) {
                size_t i = (size_t)(x + 1) * ch + c;
                int neighbours = prev[i - ch] + prev[i] + prev[i + ch] + cur[i - ch] + cur[i + ch] + next[i - ch] +
                                 next[i] + next[i + ch];
                // The centre weight less the eight neighbours equals the divisor, so flat areas do
                // not change. At power 9 a centre of 100 among neighbours of 90 gives (1000 - 720)
                // / 2 = 140.
                int v = ((19 - p) * cur[i] - neighbours) / (11 - p);
                out[(size_t)x * ch + c] = Clamp255(v);
            }
        }
        // The two swaps move each row up by one, and the oldest buffer becomes the one to refill.
        std::swap(prev, cur);
        std::swap(cur, next);
    }
    return 1;
}

// On success the caller owns the malloc'd result and pInfo holds the enlarged size. On failure
// neither output is touched.
long EdgeExtend(const uint8_t* pInData, uint8_t** pOutData, Image_Info* pInfo, uint8_t r, uint8_t g, uint8_t b,
                uint16_t wAddPixel) {
    const uint32_t W = pInfo->Width, H = pInfo->Height, B = pInfo->BytesPerLine;
    const int bpp = pInfo->BitsPerPixel;
    uint32_t nw = 0, nh = 0, nrow = 0, border = wAddPixel, byteOffset = 0;
    if (bpp == 8 || bpp == 24) {
        nw = W + 2u * wAddPixel;
        nh = H + 2u * wAddPixel;
        nrow = nw * bpp / 8;
        byteOffset = wAddPixel * (uint32_t)bpp / 8;
    } else if (bpp == 1) {
        // A 1-bit border is rounded up to whole bytes so that rows can be copied without shifting:
        // 10 pixels become 16 on each side, above and below too.
        uint32_t m = (wAddPixel + 7u) / 8u;
        nw = W + 16 * m;
        nh = H + 16 * m;
        nrow = B + 2 * m;
        border = 8 * m;
        byteOffset = m;
    }
    size_t size = (size_t)nrow * nh;
    uint8_t* out = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (!out) return -4001;
    if (bpp == 24) {
        // A row is a multiple of three bytes, so the colour pattern stays in step across rows.
        // Other depths use `r` alone, which in a 1-bit page is a pattern of eight pixels.
        for (size_t i = 0; i + 2 < size; i += 3) { out[i] = r; out[i + 1] = g; out[i + 2] = b; }
    } else {
        memset(out, r, size);
    }
    if (nrow) {
        // The limit keeps a source row with padding from running past the end of the output row.
        uint32_t copy = std::min(B, nrow - byteOffset);
        for (uint32_t y = 0; y < H; ++y) memcpy(out + (size_t)(y + border) * nrow + byteOffset, pInData + (size_t)y * B, copy);
    }
    *pOutData = out;
    pInfo->Width = nw;
    pInfo->Height = nh;
    pInfo->BytesPerLine = nrow;
    return 0;
}

long RegistrationProcess(uint8_t* Src, long Line, long Pixel, long BytesPerLine) {
    /* The working copy comes first: without it nothing is judged, small image or not. */
    size_t size = Line > 0 && BytesPerLine > 0 ? (size_t)Line * BytesPerLine : 0;
    uint8_t* copy = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (!copy) return -4001;
    // Pixels are judged by neighbours up to two away on each side, so a smaller image has none to
    // judge.
    if (Line < 5 || Pixel < 5) {
        free(copy);
        return 0;
    }
    // Decisions read Src while results go to the copy, so a pixel already made grey does not
    // influence the next. The outer two rows and columns keep their values.
    memcpy(copy, Src, size);
    auto px = [&](long y, long x) { return Src + y * BytesPerLine + 3 * x; };
    // Dark means a first byte below 128, neutral means channels within 25 of each other. 100, 80,
    // 60 passes without `full` but fails with it, as its first and last bytes differ by 40.
    auto darkNeutral = [](const uint8_t* q, bool full) {
        int a = q[0], b = q[1], c = q[2];
        if (a >= 128) return false;
        if (a - b < -25 || a - b > 25 || b - c < -25 || b - c > 25) return false;
        if (full && (a - c < -25 || a - c > 25)) return false;
        return true;
    };
    for (long y = 2; y < Line - 2; ++y) {
        for (long x = 2; x < Pixel - 2; ++x) {
            const uint8_t* p = px(y, x);
            // A pixel can keep its colour only if its first byte exceeds one of the others by more
            // than 25, as in 150, 130, 120. Even then a dark neighbour found below makes it grey.
            bool grey = p[0] <= p[1] + 25 && p[0] <= p[2] + 25;
            if (!grey) {
                grey = darkNeutral(px(y, x - 1), true) || darkNeutral(px(y, x - 2), true) ||
                       darkNeutral(px(y, x + 1), true) || darkNeutral(px(y, x + 2), false) ||
                       darkNeutral(px(y - 1, x), true) || darkNeutral(px(y - 2, x), true) ||
                       darkNeutral(px(y + 1, x), true) || darkNeutral(px(y + 2, x), true);
            }
            if (!grey) {
                const uint8_t* rowN[4] = {px(y, x - 1), px(y, x - 2), px(y, x + 1), px(y, x + 2)};
                const uint8_t* colN[4] = {px(y - 1, x), px(y - 2, x), px(y + 1, x), px(y + 2, x)};
                // Neighbours in the row also count when the third byte reaches the first, while
                // those in the column are compared by the second byte alone.
                for (const uint8_t* q : rowN)
                    if (q[0] < 128 && (q[0] <= q[1] || q[2] >= q[0])) grey = true;
                for (const uint8_t* q : colN)
                    if (q[0] < 128 && q[0] <= q[1]) grey = true;
            }
            if (grey) {
                uint8_t* d = copy + y * BytesPerLine + 3 * x;
                // The plain mean, rounded down: 150, 130, 121 gives 133.
                uint8_t m = (uint8_t)((p[0] + p[1] + p[2]) / 3);
                d[0] = d[1] = d[2] = m;
            }
        }
    }
    memcpy(Src, copy, size);
    free(copy);
    return 0;
}

}  // namespace ovrsane
