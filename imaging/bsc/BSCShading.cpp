/* Shadow removal: the paper level of every large blank region of a page
 * gives its pixels a gain that lifts them to that level; edges, print and
 * small regions take a gain interpolated along the binding line. Gains are
 * in 1/1024. */
#include <omp.h>

#include <algorithm>
#include <initializer_list>
#include <cstring>

#include "BSCInternal.h"
#include "core/ImvaHot.h"
#include "core/ImvaMemory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace imva {
namespace {

/* The line's row in column x (across) or column in row y (down). */
int64_t LineAt(const BSCLine& line, int64_t t) {
    return line.bySteep == 0 ? (-int64_t(line.iA) * t - line.iC) / line.iB
                             : (-int64_t(line.iB) * t - line.iC) / line.iA;
}

/* Calls f(x, y) for every pixel of the frame and of the binding line that
 * lies inside the image. */
template <typename F>
void ForFrameAndLine(int32_t width, int32_t height, const BSCLine& line, F f) {
    for (int32_t x = 0; x < width; ++x) f(x, 0), f(x, height - 1);
    for (int32_t y = 0; y < height; ++y) f(0, y), f(width - 1, y);
    if (line.bySteep == 0) {
        for (int32_t x = 0; x < width; ++x) {
            const int64_t y = LineAt(line, x);
            if (y >= 0 && y < height) f(x, int32_t(y));
        }
    } else {
        for (int32_t y = 0; y < height; ++y) {
            const int64_t x = LineAt(line, y);
            if (x >= 0 && x < width) f(int32_t(x), y);
        }
    }
}

/* The gains of the gap pixels from .. to of one line along the binding
 * line's direction (a row or a column of `len` pixels): all of them have
 * the same nearest gain pixels, lo = from - 1 and hi = to + 1 (either may
 * lie outside), so the means beside them are taken once. mean(a, b) is the
 * mean over positions a .. b of the line's band; put(pos, gain) stores. */
template <typename Mean, typename Put>
void FillRun(int32_t from, int32_t to, int32_t len, Mean mean, Put put) {
    const int32_t lo = from - 1, hi = to + 1;
    const bool hasLo = lo >= 0, hasHi = hi < len;
    if (!hasLo && !hasHi) {
        for (int32_t pos = from; pos <= to; ++pos) put(pos, 1024);
        return;
    }
    const int32_t meanLo = hasLo ? mean(lo - 16 < 0 ? 0 : lo - 16, lo) : 0;
    const int32_t meanHi = hasHi ? mean(hi, hi + 16 > len - 1 ? len - 1 : hi + 16) : 0;
    for (int32_t pos = from; pos <= to; ++pos) {
        if (!hasHi) {
            put(pos, meanLo);
        } else if (!hasLo) {
            put(pos, meanHi);
        } else {
            const int64_t dLo = pos - lo, dHi = hi - pos;
            put(pos, int32_t((int64_t(meanHi) * dLo + int64_t(meanLo) * dHi) / (dLo + dHi)));
        }
    }
}

/* Adds the gains and counts of the gain pixels (scratch bit 0x80 clear) of
 * plane positions at .. at + n - 1 to sum[0 ..] and count[0 ..]. Gap
 * pixels' gains are read and masked out: no thread writes them meanwhile
 * (see FillGaps). */
IMVA_HOT void AddGainPixels(const int32_t* g, const uint8_t* scratch, int64_t at, int32_t n, uint32_t* sum,
                            uint32_t* count) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t one = uint32_t((scratch[at + i] >> 7) ^ 1);
        sum[i] += uint32_t(g[at + i]) & (0u - one), count[i] += one;
    }
}

/* The same taken away. */
IMVA_HOT void TakeGainPixels(const int32_t* g, const uint8_t* scratch, int64_t at, int32_t n, uint32_t* sum,
                             uint32_t* count) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t one = uint32_t((scratch[at + i] >> 7) ^ 1);
        sum[i] -= uint32_t(g[at + i]) & (0u - one), count[i] -= one;
    }
}

/* The gains of the gain pixels of positions at .. at + n - 1 (gap pixels
 * 0) and the pixels' counts (1 or 0). */
IMVA_HOT void GainPixels(const int32_t* g, const uint8_t* scratch, int64_t at, int32_t n, uint32_t* gain,
                         uint32_t* count) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t one = uint32_t((scratch[at + i] >> 7) ^ 1);
        gain[i] = uint32_t(g[at + i]) & (0u - one), count[i] = one;
    }
}

/* below[i] = above[i] + in[i] + .. + in[i + 16] for i < n (in holds n + 16
 * values), the window sums by doubling spans in t (n + 14 values). */
IMVA_HOT void AddWindows(const uint32_t* in, int32_t n, uint32_t* t, const uint32_t* above, uint32_t* below) {
    for (int32_t j = 0; j < n + 14; ++j) t[j] = in[j] + in[j + 1];
    for (int32_t j = 0; j < n + 12; ++j) t[j] += t[j + 2];
    for (int32_t j = 0; j < n + 8; ++j) t[j] += t[j + 4];
    for (int32_t j = 0; j < n; ++j) below[j] = above[j] + (t[j] + t[j + 8] + in[j + 16]);
}

/* The gap bits (0x80) of n <= 64 bytes, bit i for byte i. */
uint64_t GapBits(const uint8_t* p, int32_t n) {
#if defined(__SSE2__)
    if (n == 64) {
        uint64_t bits = 0;
        for (int q = 0; q < 4; ++q)
            bits |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q)))))
                    << (16 * q);
        return bits;
    }
#endif
    uint64_t bits = 0;
    for (int32_t i = 0; i < n; ++i) bits |= uint64_t(p[i] >> 7) << i;
    return bits;
}

/* The region fill's scans, 16 pixels at a time where SSE2 is there. A
 * pixel is vacant while its scratch value is below 64 (neither a gap nor
 * taken). */
#if defined(__SSE2__)
/* Bit i for each vacant pixel of the 16 at p. */
inline uint32_t VacantBits(__m128i v) {
    return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xC0))), _mm_setzero_si128())));
}
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
/* kBSCTaken in the first 16 bytes, then 0: the taken bits of the first n
 * pixels of 16 read from kTakenFirst + 16 - n. */
alignas(16) constexpr uint8_t kTakenFirst[32] = {kBSCTaken, kBSCTaken, kBSCTaken, kBSCTaken, kBSCTaken, kBSCTaken,
                                                 kBSCTaken, kBSCTaken, kBSCTaken, kBSCTaken, kBSCTaken, kBSCTaken,
                                                 kBSCTaken, kBSCTaken, kBSCTaken, kBSCTaken};
#endif

/* The first vacant pixel from `at` on (before `total`), or total. */
int64_t NextVacant(const uint8_t* scratch, int64_t at, int64_t total) {
#if defined(__SSE2__)
    for (; at + 16 <= total; at += 16)
        if (const uint32_t v = VacantBits(Load16(scratch + at))) return at + __builtin_ctz(v);
#endif
    while (at < total && scratch[at] >= 64) ++at;
    return at;
}

/* The run grown right from `last` over the vacant pixels, each marked
 * taken; a pixel that is not vacant comes before the plane ends (the
 * frame is marked). Returns the run's last pixel. */
int32_t GrowRight(uint8_t* scratch, int32_t last, int64_t total) {
#if defined(__SSE2__)
    while (last + 17 <= total) {
        uint8_t* p = scratch + last + 1;
        const __m128i v = Load16(p);
        const int32_t n = __builtin_ctz(~VacantBits(v)); /* vacant pixels ahead, at most 16 */
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(v, Load16(kTakenFirst + 16 - n)));
        last += n;
        if (n < 16) return last;
    }
#endif
    while (scratch[last + 1] < 64) scratch[++last] |= kBSCTaken;
    return last;
}

/* The first vacant pixel of every stretch of vacant pixels in j .. end
 * marked taken and pushed, from the left. */
int32_t* PushStretches(uint8_t* scratch, int32_t j, int32_t end, int32_t* stack) {
    uint32_t before = 0; /* the pixel before j is vacant */
#if defined(__SSE2__)
    for (; j + 16 <= end + 1; j += 16) {
        const uint32_t vacant = VacantBits(Load16(scratch + j));
        for (uint32_t starts = vacant & ~(vacant << 1 | before); starts != 0; starts &= starts - 1) {
            const int32_t at = j + __builtin_ctz(starts);
            scratch[at] |= kBSCTaken, *--stack = at;
        }
        before = vacant >> 15;
    }
#endif
    for (bool stretch = before != 0; j <= end; ++j) {
        const bool vacant = scratch[j] < 64;
        if (vacant && !stretch) scratch[j] |= kBSCTaken, *--stack = j;
        stretch = vacant;
    }
    return stack;
}

/* The mean gain of a window from its sum and count: the count's 1024 when
 * it holds no gain pixel. The windows span at most 17 x 17 pixels of gains
 * below 2^18, so their sums fit 32 bits, and sums of windows taken as the
 * difference of two running sums in 32 bits come out exact: the running
 * sums may wrap. */
int32_t WindowMean(uint32_t sum, uint32_t count) { return count ? int32_t(sum / count) : 1024; }

/* Every gap pixel (scratch bit 0x80) gets the gain interpolated from the
 * nearest gain pixels on both sides along the binding line's direction,
 * the means beside them taken over the gain pixels only, as the gains were
 * before any gap was filled (filled pixels stay gap pixels, so the order of
 * the fill does not matter). Along the rows, 64 rows at a time: the gains
 * of the rows y - 8 .. y + 8 summed down each column as y moves on, and
 * those sums run along the row. Down the columns, 64 columns at a time:
 * the gains of the columns x - 8 .. x + 8 summed across each row and run
 * down the strip. The row chunks or strips go over the threads, the even
 * ones first and then the odd ones, so that the gains a chunk reads beside
 * its own (8 rows or columns each side) are never written meanwhile. */
int FillGaps(const uint8_t* scratch, int32_t width, int32_t height, uint8_t vertical, int32_t* g) {
    constexpr int32_t kChunk = 64, kHalf = 8, kSpan = kChunk + 2 * kHalf;
    const int threads = int64_t(width) * height >= kBSCThreadedPixels ? omp_get_max_threads() : 1;
    /* per thread: along the rows, the column sums and their run (4 x (width
     * + 1)); down the columns, the strip's runs ((height + 1) x 64, twice),
     * a row's gains and counts across the strip and its reach, and the
     * window sums' spans */
    const int64_t cells = vertical ? 2 * (int64_t(height) + 1) * kChunk + 3 * kSpan : 4 * (int64_t(width) + 1);
    uint32_t* area = static_cast<uint32_t*>(BSCAllocate(cells * threads * 4, false));
    if (area == nullptr) return -4001;
    if (!vertical) {
        const int32_t chunks = (height + kChunk - 1) / kChunk;
#pragma omp parallel num_threads(threads)
        {
            uint32_t* colSum = area + cells * omp_get_thread_num();
            uint32_t* colCount = colSum + (width + 1);
            uint32_t* sum = colCount + (width + 1);
            uint32_t* count = sum + (width + 1);
            for (int32_t phase = 0; phase < 2; ++phase) {
#pragma omp for schedule(dynamic, 1)
                for (int32_t k = phase; k < chunks; k += 2) {
                    const int32_t y0 = k * kChunk, y1 = std::min(height, y0 + kChunk);
                    std::fill(colSum, colSum + width, 0u);
                    std::fill(colCount, colCount + width, 0u);
                    int32_t top = std::max(0, y0 - kHalf), next = top; /* rows top .. next - 1 are summed */
                    for (int32_t y = y0; y < y1; ++y) {
                        const int32_t r0 = std::max(0, y - kHalf), r1 = std::min(height - 1, y + kHalf);
                        for (; next <= r1; ++next)
                            AddGainPixels(g, scratch, int64_t(next) * width, width, colSum, colCount);
                        for (; top < r0; ++top)
                            TakeGainPixels(g, scratch, int64_t(top) * width, width, colSum, colCount);
                        const uint8_t* row = scratch + int64_t(y) * width;
                        int32_t x = 0;
                        while (x < width && !(row[x] & kBSCEdge)) ++x;
                        if (x == width) continue;
                        sum[0] = count[0] = 0;
                        for (int32_t c = 0; c < width; ++c)
                            sum[c + 1] = sum[c] + colSum[c], count[c + 1] = count[c] + colCount[c];
                        int32_t* out = g + int64_t(y) * width;
                        for (; x < width; ++x) {
                            if (!(row[x] & kBSCEdge)) continue;
                            int32_t end = x;
                            while (end + 1 < width && (row[end + 1] & kBSCEdge)) ++end;
                            FillRun(
                                x, end, width,
                                [&](int32_t a, int32_t b) {
                                    return WindowMean(sum[b + 1] - sum[a], count[b + 1] - count[a]);
                                },
                                [&](int32_t pos, int32_t v) { out[pos] = v; });
                            x = end;
                        }
                    }
                }
            }
        }
        FreeMemoryBlock(area);
        return 0;
    }
    const int32_t strips = (width + kChunk - 1) / kChunk;
#pragma omp parallel num_threads(threads)
    {
        uint32_t* down = area + cells * omp_get_thread_num();
        uint32_t* downCount = down + (int64_t(height) + 1) * kChunk;
        uint32_t* across = downCount + (int64_t(height) + 1) * kChunk;
        uint32_t* acrossCount = across + kSpan;
        uint32_t* spans = acrossCount + kSpan;
        for (int32_t phase = 0; phase < 2; ++phase) {
#pragma omp for schedule(dynamic, 1)
            for (int32_t k = phase; k < strips; k += 2) {
                const int32_t x0 = k * kChunk, n = std::min(kChunk, width - x0);
                /* across[j] and acrossCount[j]: column x0 - 8 + j, 0 outside the plane (xa .. xb) */
                const int32_t xa = std::max(0, x0 - kHalf), xb = std::min(width - 1, x0 + n - 1 + kHalf);
                std::fill(across, across + kSpan, 0u);
                std::fill(acrossCount, acrossCount + kSpan, 0u);
                std::fill(down, down + n, 0u);
                std::fill(downCount, downCount + n, 0u);
                for (int32_t y = 0; y < height; ++y) {
                    const int64_t at = int64_t(y) * width + xa;
                    GainPixels(g, scratch, at, xb - xa + 1, across + (xa - x0 + kHalf),
                               acrossCount + (xa - x0 + kHalf));
                    const int64_t above = int64_t(y) * kChunk, below = above + kChunk;
                    AddWindows(across, n, spans, down + above, down + below);
                    AddWindows(acrossCount, n, spans, downCount + above, downCount + below);
                }
                int32_t start[kChunk];
                auto fill = [&](int32_t i, int32_t from, int32_t to) {
                    FillRun(
                        from, to, height,
                        [&](int32_t a, int32_t b) {
                            const int64_t lo = int64_t(a) * kChunk + i, hi = int64_t(b + 1) * kChunk + i;
                            return WindowMean(down[hi] - down[lo], downCount[hi] - downCount[lo]);
                        },
                        [&](int32_t pos, int32_t v) { g[int64_t(pos) * width + x0 + i] = v; });
                };
                /* the columns' gap runs from the rows' gap bits: a run starts
                 * where a bit turns on and ends where it turns off */
                uint64_t open = 0;
                for (int32_t y = 0; y < height; ++y) {
                    const uint64_t bits = GapBits(scratch + int64_t(y) * width + x0, n);
                    for (uint64_t turned = bits ^ open; turned != 0; turned &= turned - 1) {
                        const int32_t i = __builtin_ctzll(turned);
                        if (bits >> i & 1)
                            start[i] = y;
                        else
                            fill(i, start[i], y - 1);
                    }
                    open = bits;
                }
                for (; open != 0; open &= open - 1) {
                    const int32_t i = __builtin_ctzll(open);
                    fill(i, start[i], height - 1);
                }
            }
        }
    }
    FreeMemoryBlock(area);
    return 0;
}

constexpr int32_t kSmoothing[17] = {1, 1, 2, 2, 2, 4, 6, 8, 12, 8, 6, 4, 2, 2, 2, 1, 1};

/* Gains x0 .. x1 - 1 of one row smoothed along `step` (1: the row, the
 * width: the column) in 64 bits. */
void SmoothRowWide(const int32_t* in, int64_t step, int32_t* out, int32_t x0, int32_t x1) {
    for (int32_t x = x0; x < x1; ++x) {
        int64_t s = 0;
        for (int t = -8; t <= 8; ++t) s += kSmoothing[t + 8] * int64_t(in[x + t * step]);
        out[x] = int32_t(s >> 6);
    }
}

/* The same in 32 bits, for gains whose weighted sums fit them: the kernel's
 * symmetric taps added in pairs and weighted by powers of two, on whole
 * vectors. */
void SmoothRowNarrow(const int32_t* in, int64_t step, int32_t* out, int32_t x0, int32_t x1) {
    const int32_t* p[17];
    for (int t = 0; t < 17; ++t) p[t] = in + (t - 8) * step;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC ivdep
#endif
    for (int32_t x = x0; x < x1; ++x) {
        const int32_t twos = p[2][x] + p[14][x] + p[3][x] + p[13][x] + p[4][x] + p[12][x];
        const int32_t sixes = p[6][x] + p[10][x];
        out[x] = (p[0][x] + p[16][x] + p[1][x] + p[15][x] + 2 * twos + 4 * (p[5][x] + p[11][x]) + 4 * sixes +
                  2 * sixes + 8 * (p[7][x] + p[9][x]) + 8 * p[8][x] + 4 * p[8][x]) >>
                 6;
    }
}

}  // namespace

void BSCMarkFrameAndLine(uint8_t* plane, int32_t width, int32_t height, const BSCLine& line, uint8_t value,
                         bool set) {
    ForFrameAndLine(width, height, line, [&](int32_t x, int32_t y) {
        uint8_t& p = plane[int64_t(y) * width + x];
        p = set ? uint8_t(p | value) : uint8_t(p & ~value);
    });
}

void BSCSmoothHistogram(int32_t* h, int passes) {
    int32_t n[256];
    for (int pass = 0; pass < passes; ++pass) {
        n[0] = (2 * h[0] + h[1]) / 3;
        n[255] = (h[254] + 2 * h[255]) / 3;
        for (int i = 1; i < 255; ++i) n[i] = (h[i - 1] + 2 * h[i] + h[i + 1]) >> 2;
        std::memcpy(h, n, sizeof n);
    }
}

int BSCFindHistogramPeaks(const int32_t* h, int32_t* peaks, int32_t* highest) {
    int32_t level = 0, best = 0, count = 0;
    bool up = false;
    *highest = 0;
    for (int i = 0; i < 256; ++i) {
        const int32_t v = h[i];
        if (v > level) {
            if (count < 128) peaks[count] = i;
            level = v;
            up = true;
        } else if (v < level) {
            if (up && count < 128) {
                if (level > best) *highest = peaks[count], best = level;
                peaks[count] = (i + peaks[count] - 1) >> 1;
                ++count;
            }
            level = v;
            up = false;
        }
    }
    if (up && count < 128) {
        if (h[255] > best) *highest = 255;
        peaks[count++] = 255;
    }
    return count;
}

int BSCEstimateShading(const uint8_t* work, int32_t width, int32_t height, uint8_t* scratch, const BSCLine& line,
                       int32_t** gains) {
    const int64_t total = int64_t(width) * height;
    const int64_t minArea = total / 64;
    if (*gains == nullptr) {
        *gains = static_cast<int32_t*>(BSCAllocate(total * 4, false));
        if (*gains == nullptr) {
            BSC_LOG(1, "Error! Allocate memory fail.");
            return -4001;
        }
    }
    int32_t* g = *gains;
    for (int64_t i = 0; i < total; ++i) g[i] = 1024;
    /* Each region is found as runs along the rows: a seed taken from the
     * stack grows left and right over the free pixels, and the first free
     * pixel of every stretch above and below the run goes on the stack.
     * A pixel is marked when it goes on the stack or into a run, so it is
     * pushed at most once and every run holds one pushed pixel: the runs
     * (two positions each, from the front of one buffer) and the stack
     * (from its back) never hold more than twice the image together.
     * Positions fit 32 bits (the gain map's bytes do). */
    int32_t* list = static_cast<int32_t*>(BSCAllocate(total * 8, false));
    if (list == nullptr) {
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    int32_t* stack = list + 2 * total; /* grows down */
    BSCMarkFrameAndLine(scratch, width, height, line, kBSCEdge, true);
    int32_t hist[256], peaks[128];
    for (int64_t start = NextVacant(scratch, 0, total); start < total;
         start = NextVacant(scratch, start + 1, total)) {
        std::memset(hist, 0, sizeof hist);
        int32_t* runs = list;
        int64_t size = 0;
        *--stack = int32_t(start);
        scratch[start] |= kBSCTaken;
        /* The frame is marked, so no run reaches it and the rows above and
         * below every run lie inside the image. */
        while (stack != list + 2 * total) {
            const int32_t seed = *stack++;
            int32_t first = seed, last = seed;
            while (scratch[first - 1] < 64) scratch[--first] |= kBSCTaken;
            last = GrowRight(scratch, last, total);
            *runs++ = first, *runs++ = last;
            size += last - first + 1;
            for (int32_t i = first; i <= last; ++i) ++hist[work[i]];
            for (const int32_t beside : {first - width, first + width})
                stack = PushStretches(scratch, beside, beside + (last - first), stack);
        }
        if (size < minArea) {
            for (const int32_t* r = list; r != runs; r += 2)
                for (int32_t i = r[0]; i <= r[1]; ++i) scratch[i] |= kBSCEdge;
            continue;
        }
        BSCSmoothHistogram(hist, 10);
        int32_t top = 0;
        const int32_t count = BSCFindHistogramPeaks(hist, peaks, &top);
        int32_t paper = top;
        for (int32_t k = 0; k < count; ++k)
            if (peaks[k] > top && hist[top] < 2 * hist[peaks[k]]) {
                paper = peaks[k];
                break;
            }
        if (paper > 64) {
            /* the region's gain of each gray value, one division each */
            int32_t gainOf[256];
            for (int32_t v = 0; v < 256; ++v) gainOf[v] = paper * 1024 / (v + 1);
            for (const int32_t* r = list; r != runs; r += 2)
                for (int32_t i = r[0]; i <= r[1]; ++i) g[i] = gainOf[work[i]];
        }
    }
    FreeMemoryBlock(list);
    BSCMarkFrameAndLine(scratch, width, height, line, kBSCEdge, false);
    ForFrameAndLine(width, height, line, [&](int32_t x, int32_t y) { g[int64_t(y) * width + x] = 1024; });
    if (FillGaps(scratch, width, height, line.bySteep, g) != 0) {
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    return 0;
}

namespace {

constexpr int32_t kBandRows = 64;
constexpr int32_t kReach = 8; /* the smoothing kernel's half width */
constexpr int32_t kNarrowGain = (1 << 18) - 1;

/* The least and the greatest of the gains and 0. */
IMVA_HOT void GainRange(const int32_t* gains, int64_t n, int32_t* low, int32_t* high) {
    int32_t lo = 0, hi = 0;
    for (int64_t i = 0; i < n; ++i) {
        lo = gains[i] < lo ? gains[i] : lo;
        hi = gains[i] > hi ? gains[i] : hi;
    }
    *low = lo, *high = hi;
}

int32_t PixelBytes(int32_t mode) { return mode == 2 ? 1 : mode == 4 ? 3 : (mode == 8 || mode == 16) ? 4 : 0; }

/* Gains applied to pixels begin .. end - 1: gray scaled and clipped; colour
 * pixels scaled by a gain lowered in steps of 8 until no channel passes 255. */
void ApplyRun(uint8_t* image, int64_t begin, int64_t end, int32_t mode, const int32_t* gains) {
    if (mode == 2) {
        for (int64_t i = begin; i < end; ++i) {
            const int64_t v = (int64_t(image[i]) * gains[i]) >> 10;
            image[i] = v >= 256 ? 255 : uint8_t(v < 0 ? 0 : v);
        }
        return;
    }
    const int bytes = PixelBytes(mode), first = mode == 16 ? 1 : 0;
    for (int64_t i = begin; i < end; ++i) {
        uint8_t* p = image + i * bytes + first;
        int64_t g = gains[i] < 0 ? 0 : gains[i];
        int64_t r, gr, b;
        for (;;) {
            r = (p[0] * g) >> 10, gr = (p[1] * g) >> 10, b = (p[2] * g) >> 10;
            if (r <= 255 && gr <= 255 && b <= 255) break;
            g -= 8;
        }
        p[0] = uint8_t(r), p[1] = uint8_t(gr), p[2] = uint8_t(b);
    }
}

/* Rows of the page-size gain map: the work-size map read bilinearly with
 * 7-bit fractions (columns through the tables), or as it is when it already
 * has the page's size. Nothing is rounded before the final shift, so the two
 * work rows are blended first, once per work column (in `blend`), and the
 * blend is then read across. */
struct PageGains {
    const int32_t* gains;
    int32_t workWidth, workHeight, width, height;
    const int32_t *x0, *x1, *fx; /* null: no resize */

    void Row(int32_t j, int32_t* o, int64_t* blend) const {
        if (x0 == nullptr) {
            std::memcpy(o, gains + int64_t(j) * width, size_t(width) * 4);
            return;
        }
        const int64_t q = int64_t(j) * workHeight * 128 / height;
        const int64_t y0 = q >> 7, y1 = y0 + 1 < workHeight ? y0 + 1 : y0, fy = q % 128;
        const int32_t* r0 = gains + y0 * workWidth;
        const int32_t* r1 = gains + y1 * workWidth;
        for (int32_t c = 0; c < workWidth; ++c) blend[c] = (128 - fy) * int64_t(r0[c]) + fy * int64_t(r1[c]);
        for (int32_t i = 0; i < width; ++i)
            o[i] = int32_t(((128 - fx[i]) * blend[x0[i]] + fx[i] * blend[x1[i]]) >> 14);
    }
};

}  // namespace

int BSCShadeImage(const int32_t* gains, int32_t workWidth, int32_t workHeight, int32_t width, int32_t height,
                  uint8_t vertical, uint8_t* image, int32_t mode) {
    const int32_t bytes = PixelBytes(mode);
    if (bytes == 0 || width < 1 || height < 1) return 0;
    /* The page's gains lie between the work map's least and greatest: the
     * shading's own (0 .. 255 x 1024) take the 32-bit route; the others sum
     * in 32 bits within +-2^24 (the kernel's weights add up to 64), else in
     * 64. */
    int32_t low = 0, high = 0;
    GainRange(gains, int64_t(workWidth) * workHeight, &low, &high);
    if (low >= 0 && high <= kNarrowGain)
        return BSCShadeImageNarrow(gains, workWidth, workHeight, width, height, vertical, image, mode);
    const bool resized = workWidth != width || workHeight != height;
    const int threads = omp_get_max_threads();
    /* per thread, in 32-bit cells (an even count, so that each thread's
     * blend of two work rows, in 64 bits, comes first aligned): the blend,
     * the band's gain rows with the smoothing's reach, a smoothed row */
    const int64_t bandCells = 2 * int64_t(workWidth) + (int64_t(kBandRows + 2 * kReach + 1) * width + 1) / 2 * 2;
    int32_t* x0 = resized ? static_cast<int32_t*>(BSCAllocate(int64_t(width) * 12, false)) : nullptr;
    int32_t* rows = static_cast<int32_t*>(BSCAllocate(bandCells * threads * 4, false));
    if ((resized && x0 == nullptr) || rows == nullptr) {
        FreeMemoryBlock(x0);
        FreeMemoryBlock(rows);
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    PageGains page{gains, workWidth, workHeight, width, height, nullptr, nullptr, nullptr};
    if (resized) {
        int32_t* x1 = x0 + width;
        int32_t* fx = x1 + width;
        for (int32_t i = 0; i < width; ++i) {
            const int64_t p = int64_t(i) * workWidth * 128 / width;
            x0[i] = int32_t(p >> 7);
            x1[i] = x0[i] + 1 < workWidth ? x0[i] + 1 : workWidth - 1;
            fx[i] = int32_t(p % 128);
        }
        page.x0 = x0, page.x1 = x1, page.fx = fx;
    }
    const auto smooth = low >= -(1 << 24) && high < (1 << 24) ? SmoothRowNarrow : SmoothRowWide;
    const int32_t bands = (height + kBandRows - 1) / kBandRows;
#pragma omp parallel num_threads(threads)
    {
        int32_t* area = rows + bandCells * omp_get_thread_num();
        int64_t* blend = reinterpret_cast<int64_t*>(area);
        int32_t* band = area + 2 * int64_t(workWidth);
        int32_t* smoothed = band + int64_t(kBandRows + 2 * kReach) * width;
#pragma omp for schedule(dynamic, 1)
        for (int32_t k = 0; k < bands; ++k) {
            const int32_t y0 = k * kBandRows, y1 = std::min(height, y0 + kBandRows);
            const int32_t r0 = vertical ? std::max(0, y0 - kReach) : y0;
            const int32_t r1 = vertical ? std::min(height, y1 + kReach) : y1;
            for (int32_t j = r0; j < r1; ++j) page.Row(j, band + int64_t(j - r0) * width, blend);
            for (int32_t y = y0; y < y1; ++y) {
                const int32_t* row = band + int64_t(y - r0) * width;
                const int32_t* g = row;
                if (vertical && y >= kReach && y < height - kReach) {
                    smooth(row, width, smoothed, 0, width);
                    g = smoothed;
                } else if (!vertical && width > 2 * kReach) {
                    std::memcpy(smoothed, row, size_t(width) * 4);
                    smooth(row, 1, smoothed, kReach, width - kReach);
                    g = smoothed;
                }
                ApplyRun(image + int64_t(y) * width * bytes, 0, width, mode, g);
            }
        }
    }
    FreeMemoryBlock(x0);
    FreeMemoryBlock(rows);
    return 0;
}

int BSCApplyShading(uint8_t* image, int32_t width, int32_t height, int32_t mode, const int32_t* gains) {
    if (PixelBytes(mode) == 0) return 0;
    const int64_t total = int64_t(width) * height;
    constexpr int64_t kRun = 16384;
#pragma omp parallel for schedule(dynamic, 1)
    for (int64_t begin = 0; begin < total; begin += kRun)
        ApplyRun(image, begin, std::min(total, begin + kRun), mode, gains);
    return 0;
}

}  // namespace imva
