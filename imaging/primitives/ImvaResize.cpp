#include "ImvaResize.h"

#include <cstring>
#include <vector>

#include "ImvaColorModes.h"
#include "core/ImvaHot.h"
#include "core/ImvaMemory.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define IMVA_RESIZE_EIGHT 1
#endif

namespace imva {
namespace {

/* Planes of fewer pixels are worked on one thread: there a thread team
 * costs more than it saves, the more so on a busy machine, where each team
 * waits for its slowest thread. */
constexpr int64_t kThreadedPixels = 1 << 20;

bool Known(int32_t mode) {
    return mode == kImvaModeGray || mode == kImvaModeRGB || mode == kImvaModeRGBX || mode == kImvaModeXRGB;
}

/* Byte of R in a colour pixel of the mode (G and B follow). */
int RedByte(int32_t mode) { return mode == kImvaModeXRGB ? 1 : 0; }

/* A table of n 32-bit entries, or null. */
int32_t* Table(int32_t n) {
    return static_cast<int32_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(n > 0 ? n : 1) * 4u, 0));
}

/* The output buffer: kept when given, else allocated zero-filled. */
bool Output(uint8_t** output, int32_t width, int32_t height, int32_t bytes) {
    if (*output != nullptr) return true;
    const uint64_t size = uint64_t(width) * uint64_t(height) * uint64_t(bytes);
    if (size > 0xFFFFFFFFull) return false;
    *output = static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(size ? size : 1), kAllocZero));
    return *output != nullptr;
}

/* Writes one output pixel from the channel values: gray for a gray output
 * (weighted from R, G, B when the source is colour), else R, G, B at the
 * output mode's places. */
inline void Store(uint8_t* out, int32_t outMode, bool grayIn, const uint32_t* c) {
    if (outMode == kImvaModeGray) {
        out[0] = grayIn ? static_cast<uint8_t>(c[0]) : ImvaGrayOf(c[0], c[1], c[2]);
        return;
    }
    const int r = RedByte(outMode);
    out[r] = static_cast<uint8_t>(c[0]);
    out[r + 1] = static_cast<uint8_t>(c[1]);
    out[r + 2] = static_cast<uint8_t>(c[2]);
}

/* Two source rows blended byte by byte: (128 - fy) up + fy down. */
IMVA_HOT void BlendRows(const uint8_t* up, const uint8_t* down, uint32_t fy, int64_t n, uint16_t* out) {
    const uint32_t fu = 128 - fy;
    for (int64_t x = 0; x < n; ++x) out[x] = uint16_t(fu * up[x] + fy * down[x]);
}

/* Blended values past a row's last that the eight-pixel reads may take
 * (each reads two values from where it starts). */
constexpr int64_t kBlendSlack = 2;

#if IMVA_RESIZE_EIGHT
bool HasEight() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

/* Eight gray output pixels at a time: each weighted pair of blended values
 * (left, right) side by side in a 32-bit lane for one multiply-add (the
 * values are below 2^15, the weights at most 128). Returns the first pixel
 * left. */
template <int kChannels>
__attribute__((target("avx2"))) int32_t AcrossToGrayEight(const uint16_t* b, const int32_t* left,
                                                          const int32_t* right, const int32_t* frac, int32_t n,
                                                          uint8_t* out) {
    const int* base = reinterpret_cast<const int*>(b);
    const __m256i low = _mm256_set1_epi32(0xFFFF), whole = _mm256_set1_epi32(128), two = _mm256_set1_epi32(2);
    const __m256i grayWeights = _mm256_set1_epi32(10 | 19 << 16);
    const __m256i pick = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    int32_t j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left + j));
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(right + j));
        const __m256i fx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frac + j));
        const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(whole, fx), _mm256_slli_epi32(fx, 16));
        const __m256i a = _mm256_i32gather_epi32(base, l, 2), c = _mm256_i32gather_epi32(base, r, 2);
        __m256i gray;
        if constexpr (kChannels == 1) {
            const __m256i pair = _mm256_or_si256(_mm256_and_si256(a, low), _mm256_slli_epi32(c, 16));
            gray = _mm256_srli_epi32(_mm256_madd_epi16(pair, weights), 14);
        } else {
            const __m256i a2 = _mm256_i32gather_epi32(base, _mm256_add_epi32(l, two), 2);
            const __m256i c2 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r, two), 2);
            const __m256i p0 = _mm256_or_si256(_mm256_and_si256(a, low), _mm256_slli_epi32(c, 16));
            const __m256i p1 = _mm256_or_si256(_mm256_srli_epi32(a, 16), _mm256_andnot_si256(low, c));
            const __m256i p2 = _mm256_or_si256(_mm256_and_si256(a2, low), _mm256_slli_epi32(c2, 16));
            const __m256i v0 = _mm256_srli_epi32(_mm256_madd_epi16(p0, weights), 14);
            const __m256i v1 = _mm256_srli_epi32(_mm256_madd_epi16(p1, weights), 14);
            const __m256i v2 = _mm256_srli_epi32(_mm256_madd_epi16(p2, weights), 14);
            const __m256i sum = _mm256_madd_epi16(_mm256_or_si256(v0, _mm256_slli_epi32(v1, 16)), grayWeights);
            gray = _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_add_epi32(v2, _mm256_slli_epi32(v2, 1))), 5);
        }
        const __m256i bytes = _mm256_shuffle_epi8(gray, pick);
        const uint32_t lo = uint32_t(_mm256_extract_epi32(bytes, 0)), hi = uint32_t(_mm256_extract_epi32(bytes, 4));
        const uint64_t eight = uint64_t(lo) | uint64_t(hi) << 32;
        std::memcpy(out + j, &eight, 8);
    }
    return j;
}
#endif

/* A gray output row read across the blended rows: one channel, or three
 * weighted to gray. */
template <int kChannels>
void AcrossToGray(const uint16_t* b, const int32_t* left, const int32_t* right, const int32_t* frac, int32_t n,
                  uint8_t* out) {
    int32_t j = 0;
#if IMVA_RESIZE_EIGHT
    if (HasEight()) j = AcrossToGrayEight<kChannels>(b, left, right, frac, n, out);
#endif
    for (; j < n; ++j) {
        const uint32_t fx = static_cast<uint32_t>(frac[j]), gx = 128 - fx;
        const uint16_t *l = b + left[j], *r = b + right[j];
        if constexpr (kChannels == 1) {
            out[j] = static_cast<uint8_t>((gx * l[0] + fx * r[0]) >> 14);
        } else {
            out[j] = ImvaGrayOf((gx * l[0] + fx * r[0]) >> 14, (gx * l[1] + fx * r[1]) >> 14,
                                (gx * l[2] + fx * r[2]) >> 14);
        }
    }
}

/* Whether a pair has a rule: 2 -> 2 and each colour mode to each mode. */
bool Produces(int32_t in, int32_t out) {
    if (!Known(in) || !Known(out)) return false;
    return in != kImvaModeGray || out == kImvaModeGray;
}

}  // namespace

int ImvaResizeNearest(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceMode,
                      int32_t outputWidth, int32_t outputHeight, int32_t outputMode, uint8_t** output) {
    const int32_t inBytes = ImvaModeBytes(sourceMode), outBytes = ImvaModeBytes(outputMode);
    if (output == nullptr || inBytes == 0 || outBytes == 0) return -4003;
    if (sourceWidth < 0 || sourceHeight < 0 || outputWidth < 0 || outputHeight < 0) return -4003;
    int32_t* column = Table(outputWidth);
    if (column == nullptr) return -4001;
    if (!Output(output, outputWidth, outputHeight, outBytes)) {
        FreeMemoryBlock(column);
        return -4001;
    }
    for (int32_t i = 0; i < outputWidth; ++i)
        column[i] = static_cast<int32_t>(int64_t(i) * sourceWidth / outputWidth) * inBytes;
    if (Produces(sourceMode, outputMode) && sourceWidth > 0 && sourceHeight > 0) {
        const bool grayIn = sourceMode == kImvaModeGray;
        const int red = RedByte(sourceMode);
        const size_t inStride = size_t(sourceWidth) * inBytes;
        uint8_t* out = *output;
        for (int32_t j = 0; j < outputHeight; ++j) {
            const uint8_t* row = source + size_t(int64_t(j) * sourceHeight / outputHeight) * inStride;
            for (int32_t i = 0; i < outputWidth; ++i, out += outBytes) {
                const uint8_t* p = row + column[i];
                const uint32_t c[3] = {grayIn ? p[0] : p[red], grayIn ? 0u : p[red + 1], grayIn ? 0u : p[red + 2]};
                Store(out, outputMode, grayIn, c);
            }
        }
    }
    FreeMemoryBlock(column);
    return 0;
}

int ImvaBilinearResize(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceMode,
                       int32_t destWidth, int32_t destHeight, int32_t destMode, uint8_t** output) {
    const int32_t inBytes = ImvaModeBytes(sourceMode), outBytes = ImvaModeBytes(destMode);
    if (output == nullptr || inBytes == 0 || outBytes == 0) return -4003;
    if (sourceWidth < 0 || sourceHeight < 0 || destWidth < 0 || destHeight < 0) return -4003;
    int32_t* left = Table(destWidth);
    int32_t* right = Table(destWidth);
    int32_t* frac = Table(destWidth);
    if (left == nullptr || right == nullptr || frac == nullptr || !Output(output, destWidth, destHeight, outBytes)) {
        FreeMemoryBlock(left);
        FreeMemoryBlock(right);
        FreeMemoryBlock(frac);
        return -4001;
    }
    const int64_t inStride = int64_t(sourceWidth) * inBytes;
    for (int32_t j = 0; j < destWidth; ++j) {
        const int64_t t = int64_t(j) * sourceWidth * 128 / destWidth;
        left[j] = static_cast<int32_t>((t >> 7) * inBytes);
        right[j] = left[j] + inBytes < inStride ? left[j] + inBytes : static_cast<int32_t>(inStride - inBytes);
        frac[j] = static_cast<int32_t>(t & 127);
    }
    /* The four weighted samples are added before the one shift, so the two
     * source rows are blended first, byte by byte (at most 128 x 255), and
     * the blend is then read across. */
    if (Produces(sourceMode, destMode) && sourceWidth > 0 && sourceHeight > 0) {
        const bool grayIn = sourceMode == kImvaModeGray;
        const int red = RedByte(sourceMode);
        const int channels = grayIn ? 1 : 3;
#pragma omp parallel if (int64_t(destWidth) * destHeight >= kThreadedPixels)
        {
            std::vector<uint16_t> blend(static_cast<size_t>(inStride + kBlendSlack));
#pragma omp for schedule(dynamic, 8)
            for (int32_t i = 0; i < destHeight; ++i) {
                uint8_t* out = *output + size_t(i) * destWidth * outBytes;
                const int64_t t = int64_t(i) * sourceHeight * 128 / destHeight;
                const int64_t y0 = t >> 7, fy = t & 127;
                const int64_t y1 = y0 + 1 < sourceHeight ? y0 + 1 : sourceHeight - 1;
                BlendRows(source + y0 * inStride, source + y1 * inStride, uint32_t(fy), inStride, blend.data());
                const uint16_t* b = blend.data() + (grayIn ? 0 : red);
                if (destMode == kImvaModeGray && grayIn) {
                    AcrossToGray<1>(b, left, right, frac, destWidth, out);
                } else if (destMode == kImvaModeGray) {
                    AcrossToGray<3>(b, left, right, frac, destWidth, out);
                } else {
                    for (int32_t j = 0; j < destWidth; ++j, out += outBytes) {
                        const uint32_t fx = static_cast<uint32_t>(frac[j]);
                        uint32_t c[3] = {0, 0, 0};
                        for (int k = 0; k < channels; ++k)
                            c[k] = ((128 - fx) * b[left[j] + k] + fx * b[right[j] + k]) >> 14;
                        Store(out, destMode, grayIn, c);
                    }
                }
            }
        }
    }
    FreeMemoryBlock(left);
    FreeMemoryBlock(right);
    FreeMemoryBlock(frac);
    return 0;
}

}  // namespace imva
