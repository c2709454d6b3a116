/* The scalers: bilinear (fixed-point weights of 23 fraction bits, the
 * fractional position and the lines still needed carried from strip to
 * strip), nearest (column and line maps) and the plain scale-up. */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "StageFunctions.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define OVR_SCALE_EIGHT 1
#endif
/* The line blend gets an AVX2 build beside the baseline one, chosen at load
 * time by the processor (not under ThreadSanitizer, whose run-time is not
 * ready when the loader chooses); both give the same bytes. */
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define OVR_SCALE_HOT __attribute__((target_clones("avx2", "default")))
#else
#define OVR_SCALE_HOT
#endif

namespace ovrshared {
namespace stages {

namespace {

constexpr uint32_t kOne = 1u << 23;

uint32_t BytesPerPixel(const CImageProcess_Parameter_Scale& r) { return r.blColor ? 3 : 1; }

/* Source lines of the strip and output lines it yields, by length or by rate. */
struct LineCounter {
    uint64_t seen = 0;
    uint64_t produced = 0;

    uint32_t Yield(const CImageProcess_Parameter_Scale& r, uint32_t linesIn) {
        if (r.blYByRate) {
            const uint32_t den = r.dwYRateFraction[1];
            return den ? uint32_t(uint64_t(r.dwYRateFraction[0]) * linesIn / den) : 0;
        }
        if (!r.dwSrcLength) return 0;
        seen += linesIn;
        uint64_t target = seen * r.dwDestLength / r.dwSrcLength;
        if (target == 0 && linesIn) target = 1;
        const uint64_t yield = target > produced ? target - produced : 0;
        produced += yield;
        return uint32_t(yield);
    }
};

struct BilinearState : StagePrivate {
    std::vector<uint32_t> tap0, tap1, weight0, weight1;  // per output byte
    LineCounter lines;
    double position = 0;       // of the next output line, in source lines of the page
    uint64_t pageLine = 0;     // page index of the strip's first line
    std::vector<uint8_t> cache;  // the last lines of the page, oldest first
    uint32_t cacheLines = 0;
    uint32_t cacheCapacity = 0;
    std::vector<uint32_t> rowA, rowB;
    /* The first output bytes whose taps lie 4 bytes or more before the end
     * of a source line: a four-byte read at each of them stays in the line. */
    size_t wordTaps = 0;
};

#if OVR_SCALE_EIGHT
bool HasEight() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

/* Eight output bytes at a time, each tap read as the low byte of a word;
 * returns the first byte left. The products and their sum stay below 2^31
 * (two weights of at most 2^23 in all, bytes of at most 255), as one byte's. */
__attribute__((target("avx2"))) size_t HorizontalEight(const BilinearState& b, const uint8_t* line, uint32_t* row,
                                                       size_t n) {
    const __m256i low = _mm256_set1_epi32(255);
    const int* base = reinterpret_cast<const int*>(line);
    size_t i = 0;
    const __m256i* t0 = reinterpret_cast<const __m256i*>(b.tap0.data());
    const __m256i* t1 = reinterpret_cast<const __m256i*>(b.tap1.data());
    const __m256i* w0 = reinterpret_cast<const __m256i*>(b.weight0.data());
    const __m256i* w1 = reinterpret_cast<const __m256i*>(b.weight1.data());
    for (; i + 8 <= n; i += 8, ++t0, ++t1, ++w0, ++w1) {
        const __m256i a = _mm256_and_si256(_mm256_i32gather_epi32(base, _mm256_loadu_si256(t0), 1), low);
        const __m256i c = _mm256_and_si256(_mm256_i32gather_epi32(base, _mm256_loadu_si256(t1), 1), low);
        const __m256i v = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_loadu_si256(w0), a),
                                           _mm256_mullo_epi32(_mm256_loadu_si256(w1), c));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), _mm256_srli_epi32(v, 23));
    }
    return i;
}
#endif

/* Horizontal interpolation of one source line into `row` (values 0..255). */
void Horizontal(const BilinearState& b, const uint8_t* line, std::vector<uint32_t>& row) {
    const size_t n = row.size();
    size_t i = 0;
#if OVR_SCALE_EIGHT
    if (HasEight()) i = HorizontalEight(b, line, row.data(), b.wordTaps);
#endif
    for (; i < n; ++i) row[i] = (b.weight0[i] * line[b.tap0[i]] + b.weight1[i] * line[b.tap1[i]]) >> 23;
}

/* An output line from the two interpolated source lines around it: with no
 * weight on the lower line its product is 0, whatever the line holds. */
OVR_SCALE_HOT void Blend(const uint32_t* a, const uint32_t* c, uint32_t w0, uint32_t w1, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = (a[i] * w0 + c[i] * w1) >> 23;
        out[i] = uint8_t(v > 255 ? 255 : v);
    }
}

struct NearestState : StagePrivate {
    std::vector<uint32_t> columns;  // source byte (or bit) of each output byte (or bit)
    LineCounter lines;
};

}  // namespace

void InitBiLinearScale(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_Scale>();
    auto* b = new (std::nothrow) BilinearState();
    if (!b) return s.Fail(kStatusMemory, kLongMemory);
    s.pPrivateData.reset(b);
    const uint32_t bpp = BytesPerPixel(r);
    try {
        const size_t n = size_t(r.dwDestWidth) * bpp;
        b->tap0.resize(n);
        b->tap1.resize(n);
        b->weight0.resize(n);
        b->weight1.resize(n);
        b->rowA.resize(n);
        b->rowB.resize(n);
        if (r.dwSrcWidth && r.dwDestWidth) {
            const double step = double(r.dwSrcWidth) / r.dwDestWidth;
            const uint32_t last = r.dwSrcWidth - 1;
            double p = 0;
            for (uint32_t x = 0; x < r.dwDestWidth; ++x, p += step) {
                uint32_t i0 = last, i1 = last, w0 = kOne, w1 = 0;
                if (p <= last) {
                    i0 = uint32_t(std::floor(p));
                    i1 = std::min(i0 + 1, last);
                    const double f = p - i0;
                    w0 = uint32_t((1 - f) * kOne);
                    w1 = uint32_t(f * kOne);
                }
                for (uint32_t c = 0; c < bpp; ++c) {
                    const size_t k = size_t(x) * bpp + c;
                    b->tap0[k] = i0 * bpp + c;
                    b->tap1[k] = i1 * bpp + c;
                    b->weight0[k] = w0;
                    b->weight1[k] = w1;
                }
            }
        }
        const size_t lineBytes = size_t(r.dwSrcWidth) * bpp;
        while (b->wordTaps < n && size_t(std::max(b->tap0[b->wordTaps], b->tap1[b->wordTaps])) + 4 <= lineBytes)
            ++b->wordTaps;
        b->cacheCapacity = r.blYByRate || !r.dwDestLength ? 0 : r.dwSrcLength / r.dwDestLength + 2;
        b->cache.resize(size_t(b->cacheCapacity) * r.dwSrcWidth * bpp);
    } catch (const std::bad_alloc&) {
        return s.Fail(kStatusMemory, kLongMemory);
    }
}

void ResetBiLinearScale(CImageProcess_StageInformation& s) {
    BilinearState& b = s.Private<BilinearState>();
    b.lines = LineCounter{};
    b.position = 0;
    b.pageLine = 0;
    b.cacheLines = 0;
}

void DoBiLinearScale(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_Scale>();
    BilinearState& b = s.Private<BilinearState>();
    const uint32_t bpp = BytesPerPixel(r);
    const uint32_t srcLine = r.dwSrcWidth * bpp, destLine = r.dwDestWidth * bpp;
    const uint32_t linesIn = srcLine ? s.dwInputSize / srcLine : 0;
    const bool byRate = r.blYByRate;
    /* By length, the page's output lines so far; by rate, the strip's. */
    uint64_t target;
    if (byRate) {
        target = r.dwYRateFraction[1] ? uint64_t(r.dwYRateFraction[0]) * linesIn / r.dwYRateFraction[1] : 0;
    } else {
        b.lines.seen += linesIn;
        target = r.dwSrcLength ? b.lines.seen * r.dwDestLength / r.dwSrcLength : 0;
        if (target == 0 && linesIn) target = 1;
    }
    const uint64_t from = byRate ? 0 : b.lines.produced;
    if (!Output(s, uint32_t(target > from ? target - from : 0) * destLine)) return;
    s.dwOutputSize = 0;
    if (!linesIn || target <= from) return;
    double step;
    if (byRate) step = r.dwYRateFraction[0] ? double(r.dwYRateFraction[1]) / r.dwYRateFraction[0] : 0;
    else step = r.dwDestLength > 1 ? double(r.dwSrcLength - 1) / (r.dwDestLength - 1) : 0;

    /* A line by its page index: in this strip or in the cache of earlier strips. */
    const uint64_t first = byRate ? 0 : b.pageLine;
    const uint64_t oldest = first - std::min<uint64_t>(first, b.cacheLines);
    const uint64_t newest = first + linesIn - 1;
    auto line = [&](uint64_t index) -> const uint8_t* {
        index = std::min(std::max(index, oldest), newest);
        if (index >= first) return s.pInput + (index - first) * srcLine;
        return b.cache.data() + (b.cacheLines - (first - index)) * size_t(srcLine);
    };
    /* Beyond the last line of the page (of the strip, by rate) the position
     * holds. An output whose lower line has not arrived waits for the next
     * strip, so that a page scaled in strips equals the page scaled whole. */
    const bool pageSeen = byRate || b.lines.seen >= r.dwSrcLength;
    const uint64_t last = byRate || !r.dwSrcLength ? newest : uint64_t(r.dwSrcLength) - 1;
    double p = b.position;
    uint32_t made = 0;
    int64_t rowA = -1, rowB = -1;
    for (uint64_t k = from; k < target; ++k, p += step) {
        uint64_t i0 = last, i1 = last;
        uint32_t w0 = kOne, w1 = 0;
        if (p > double(last)) {
            p = double(last);
        } else {
            i0 = uint64_t(std::floor(p));
            i1 = std::min<uint64_t>(i0 + 1, last);
            const double f = p - double(i0);
            w0 = uint32_t((1 - f) * kOne);
            w1 = uint32_t(f * kOne);
        }
        if (!pageSeen && (w1 ? i1 : i0) > newest) break;
        i0 = std::min(i0, newest);
        i1 = std::min(i1, newest);
        if (int64_t(i0) != rowA) {
            if (int64_t(i0) == rowB) {
                std::swap(b.rowA, b.rowB);
                rowB = -1;
            } else {
                Horizontal(b, line(i0), b.rowA);
            }
            rowA = int64_t(i0);
        }
        if (w1 && int64_t(i1) != rowB) {
            Horizontal(b, line(i1), b.rowB);
            rowB = int64_t(i1);
        }
        Blend(b.rowA.data(), b.rowB.data(), w0, w1, s.pOutput + size_t(made++) * destLine, destLine);
    }
    s.dwOutputSize = made * destLine;
    if (byRate) {
        /* No lines are carried: the position restarts inside the next strip. */
        b.position = std::max(0.0, p - linesIn);
        return;
    }
    b.lines.produced += made;
    b.position = p;
    /* Keep the strip's last lines for the outputs of the next strip. */
    const uint32_t keep = std::min(b.cacheCapacity, linesIn + b.cacheLines);
    std::vector<uint8_t> next(size_t(keep) * srcLine);
    for (uint32_t i = 0; i < keep; ++i)
        std::memcpy(next.data() + size_t(i) * srcLine, line(newest + 1 - keep + i), srcLine);
    b.cache.swap(next);
    b.cache.resize(size_t(b.cacheCapacity) * srcLine);
    b.cacheLines = keep;
    b.pageLine += linesIn;
}

void InitNearestScale(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_Scale>();
    auto* n = new (std::nothrow) NearestState();
    if (!n) return s.Fail(kStatusMemory, kLongMemory);
    s.pPrivateData.reset(n);
    const uint32_t bpp = r.blLineart ? 1 : BytesPerPixel(r);
    try {
        n->columns.resize(size_t(r.dwDestWidth) * bpp);
    } catch (const std::bad_alloc&) {
        return s.Fail(kStatusMemory, kLongMemory);
    }
    if (!r.dwSrcWidth || !r.dwDestWidth) return;
    const float ratio = float(double(r.dwSrcWidth) / r.dwDestWidth);
    for (uint32_t i = 0; i < r.dwDestWidth; ++i) {
        const uint32_t x = std::min(uint32_t(i * ratio + 0.5f), r.dwSrcWidth - 1);
        for (uint32_t c = 0; c < bpp; ++c) n->columns[size_t(i) * bpp + c] = x * bpp + c;
    }
}

void ResetNearestScale(CImageProcess_StageInformation& s) { s.Private<NearestState>().lines = LineCounter{}; }

void DoNearestScale(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_Scale>();
    NearestState& n = s.Private<NearestState>();
    const bool bits = r.blLineart;
    const uint32_t srcLine = bits ? r.dwSrcWidth / 8 : r.dwSrcWidth * BytesPerPixel(r);
    const uint32_t destLine = bits ? (r.dwDestWidth + 7) / 8 : r.dwDestWidth * BytesPerPixel(r);
    const uint32_t linesIn = srcLine ? s.dwInputSize / srcLine : 0;
    const uint32_t yield = n.lines.Yield(r, linesIn);
    if (!Output(s, yield * destLine)) return;
    if (!yield || !linesIn) {
        s.dwOutputSize = 0;
        return;
    }
    double v = 0;
    if (r.blYByRate) v = r.dwYRateFraction[0] ? double(r.dwYRateFraction[1]) / r.dwYRateFraction[0] : 0;
    else v = r.dwDestLength ? double(r.dwSrcLength) / r.dwDestLength : 0;
    const bool enlarging = yield > linesIn;
    int64_t previous = -1;
    for (uint32_t k = 0; k < yield; ++k) {
        uint32_t source = enlarging ? uint32_t(uint64_t(k) * linesIn / yield) : uint32_t(k * v + 0.5);
        source = std::min(source, linesIn - 1);
        uint8_t* out = s.pOutput + size_t(k) * destLine;
        if (int64_t(source) == previous) {
            std::memcpy(out, out - destLine, destLine);
            continue;
        }
        previous = source;
        const uint8_t* in = s.pInput + size_t(source) * srcLine;
        if (bits) {
            std::memset(out, 0, destLine);
            for (uint32_t i = 0; i < r.dwDestWidth; ++i) {
                const uint32_t x = n.columns[i];
                if (in[x / 8] & (0x80 >> (x % 8))) out[i / 8] |= uint8_t(0x80 >> (i % 8));
            }
        } else {
            for (uint32_t i = 0; i < destLine; ++i) out[i] = in[n.columns[i]];
        }
    }
}

void InitHighQualityScaleUp(CImageProcess_StageInformation&) {}
void ResetHighQualityScaleUp(CImageProcess_StageInformation&) {}
void DoHighQualityScaleUp(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_Scale>();
    const uint32_t bpp = BytesPerPixel(r);
    const uint32_t srcLine = r.dwSrcWidth * bpp, destLine = r.dwDestWidth * bpp;
    const uint32_t linesIn = srcLine ? s.dwInputSize / srcLine : 0;
    const uint32_t yield = r.dwSrcLength ? uint32_t(uint64_t(linesIn) * r.dwDestLength / r.dwSrcLength) : 0;
    if (!Output(s, yield * destLine)) return;
    for (uint32_t k = 0; k < yield; ++k) {
        const uint32_t source = std::min(uint32_t(k * (double(r.dwSrcLength) / r.dwDestLength)), linesIn - 1);
        const uint8_t* in = s.pInput + size_t(source) * srcLine;
        uint8_t* out = s.pOutput + size_t(k) * destLine;
        for (uint32_t x = 0; x < r.dwDestWidth; ++x) {
            const uint32_t sx = std::min(uint32_t(x * (double(r.dwSrcWidth) / r.dwDestWidth)), r.dwSrcWidth - 1);
            std::memcpy(out + x * bpp, in + sx * bpp, bpp);
        }
    }
}

}  // namespace stages
}  // namespace ovrshared
