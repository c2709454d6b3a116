/* The bilinear scale stage as it was first written (one byte at a time),
 * kept to check the stage's later builds byte for byte. */
#include "BiLinearScaleReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "StageFunctions.h"

namespace ovrshared_test {

using namespace ovrshared;
using namespace ovrshared::stages;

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
};

/* Horizontal interpolation of one source line into `row` (values 0..255). */
void Horizontal(const BilinearState& b, const uint8_t* line, std::vector<uint32_t>& row) {
    const size_t n = row.size();
    for (size_t i = 0; i < n; ++i) row[i] = (b.weight0[i] * line[b.tap0[i]] + b.weight1[i] * line[b.tap1[i]]) >> 23;
}

}  // namespace

void InitBiLinearScaleReference(CImageProcess_StageInformation& s) {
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
        b->cacheCapacity = r.blYByRate || !r.dwDestLength ? 0 : r.dwSrcLength / r.dwDestLength + 2;
        b->cache.resize(size_t(b->cacheCapacity) * r.dwSrcWidth * bpp);
    } catch (const std::bad_alloc&) {
        return s.Fail(kStatusMemory, kLongMemory);
    }
}

void ResetBiLinearScaleReference(CImageProcess_StageInformation& s) {
    BilinearState& b = s.Private<BilinearState>();
    b.lines = LineCounter{};
    b.position = 0;
    b.pageLine = 0;
    b.cacheLines = 0;
}

void DoBiLinearScaleReference(CImageProcess_StageInformation& s) {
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
        uint8_t* out = s.pOutput + size_t(made++) * destLine;
        for (uint32_t i = 0; i < destLine; ++i) {
            const uint32_t v = (b.rowA[i] * w0 + (w1 ? b.rowB[i] * w1 : 0)) >> 23;
            out[i] = uint8_t(v > 255 ? 255 : v);
        }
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

}  // namespace ovrshared_test
