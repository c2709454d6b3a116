/* The shadow removal's gain estimate, resize, smoothing and application as
 * they were before they ran over the threads, copied whole: the reference
 * they must match byte for byte. */
#include <cstring>

#include "bsc/BSCInternal.h"
#include "BSCShadingReference.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace bsc_reference {
namespace {

/* The line's row in column x (across) or column in row y (down). */
int64_t LineAt(const BSCLine& line, int64_t t) {
    // Solves iA*x + iB*y + iC = 0 for the other coordinate, so iB must be nonzero when bySteep is
    // 0, and iA otherwise. The division truncates toward zero: a crossing at -0.5 becomes 0 and
    // counts as inside the image.
    return line.bySteep == 0 ? (-int64_t(line.iA) * t - line.iC) / line.iB
                             : (-int64_t(line.iB) * t - line.iC) / line.iA;
}

/* Calls f(x, y) for every pixel of the frame and of the binding line that
 * lies inside the image. */
template <typename F>
void ForFrameAndLine(int32_t width, int32_t height, const BSCLine& line, F f) {
    // Corners, and pixels where the line meets the frame, are visited more than once, so f must
    // give the same result when repeated.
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

/* Sums of the gains and counts of the gain pixels (scratch bit 0x80 clear)
 * over every top-left rectangle, so that the mean of any window costs four
 * look-ups; taken before the gaps are filled. */
struct GainSums {
    int64_t* sum = nullptr;
    int64_t* count = nullptr;
    int64_t stride = 0;

    bool Build(const int32_t* gains, const uint8_t* scratch, int32_t width, int32_t height) {
        // One extra row and column lead the tables, so a window that starts at x0 = 0 or y0 = 0
        // needs no special case.
        stride = int64_t(width) + 1;
        const int64_t cells = stride * (int64_t(height) + 1);
        // Row 0 and column 0 are read but never written below, so both tables must start out as
        // zeros.
        sum = static_cast<int64_t*>(BSCAllocate(cells * 8, true));
        count = static_cast<int64_t*>(BSCAllocate(cells * 8, true));
        if (sum == nullptr || count == nullptr) return false;
        for (int32_t y = 0; y < height; ++y) {
            int64_t rowSum = 0, rowCount = 0;
            for (int32_t x = 0; x < width; ++x) {
                const int64_t i = int64_t(y) * width + x;
                if (!(scratch[i] & kBSCEdge)) rowSum += gains[i], ++rowCount;
                const int64_t at = (y + 1) * stride + x + 1;
                // The row's running total plus the cell above gives the whole rectangle: for gains
                // 1 2 / 3 4 the last cell is 3 + 7 = 10.
                sum[at] = sum[at - stride] + rowSum;
                count[at] = count[at - stride] + rowCount;
            }
        }
        return true;
    }
    // Also releases a table left over when Build fails halfway. The object owns both tables and is
    // passed by reference; a copy would release them a second time.
    ~GainSums() {
        FreeMemoryBlock(sum);
        FreeMemoryBlock(count);
    }
    /* Mean over columns x0 .. x1 and rows y0 .. y1 (inclusive). */
    int32_t Mean(int32_t x0, int32_t x1, int32_t y0, int32_t y1) const {
        auto box = [&](const int64_t* t) {
            // The big rectangle less the part above and the part to the left; their shared corner
            // was subtracted twice and is added back.
            return t[(y1 + 1) * stride + x1 + 1] - t[y0 * stride + x1 + 1] - t[(y1 + 1) * stride + x0] +
                   t[y0 * stride + x0];
        };
        const int64_t n = box(count);
        // A window without gain pixels yields 1024, the neutral gain, as BSCApplyShading shifts
        // its products right by 10.
        return n ? int32_t(box(sum) / n) : 1024;
    }
};

/* The gain of gap pixel (x, y) from the nearest gain pixels on both sides
 * along the binding line's direction. */
int32_t FillGap(const GainSums& sums, const uint8_t* scratch, int32_t width, int32_t height, uint8_t vertical,
                int32_t x, int32_t y) {
    const int32_t len = vertical ? height : width;
    const int32_t pos = vertical ? y : x;
    auto isGain = [&](int32_t t) {
        return !(scratch[vertical ? int64_t(t) * width + x : int64_t(y) * width + t] & kBSCEdge);
    };
    // The searches walk away from the pixel and end at -1 or len when that side holds no gain
    // pixel.
    int32_t lo = pos - 1, hi = pos + 1;
    while (lo >= 0 && !isGain(lo)) --lo;
    while (hi < len && !isGain(hi)) ++hi;
    auto mean = [&](int32_t from, int32_t to) {
        if (vertical) {
            // Across the search direction the window reaches 8 pixels to each side, cut at the
            // image border.
            const int32_t c0 = x - 8 < 0 ? 0 : x - 8, c1 = x + 8 > width - 1 ? width - 1 : x + 8;
            return sums.Mean(c0, c1, from, to);
        }
        const int32_t r0 = y - 8 < 0 ? 0 : y - 8, r1 = y + 8 > height - 1 ? height - 1 : y + 8;
        return sums.Mean(from, to, r0, r1);
    };
    const bool hasLo = lo >= 0, hasHi = hi < len;
    if (!hasLo && !hasHi) return 1024;
    // The window starts at the gain pixel found and extends up to 16 pixels further from the gap,
    // so it holds at least that one gain pixel.
    const int32_t meanLo = hasLo ? mean(lo - 16 < 0 ? 0 : lo - 16, lo) : 0;
    const int32_t meanHi = hasHi ? mean(hi, hi + 16 > len - 1 ? len - 1 : hi + 16) : 0;
    if (!hasHi) return meanLo;
    if (!hasLo) return meanHi;
    // Each mean is weighted by the distance to the opposite side, so the nearer one counts more.
    // With pos 10, lo 8, hi 16 and means 1000 and 1200: (1200 * 2 + 1000 * 6) / 8 = 1050.
    const int64_t dLo = pos - lo, dHi = hi - pos;
    return int32_t((int64_t(meanHi) * dLo + int64_t(meanLo) * dHi) / (dLo + dHi));
}

}  // namespace

void BSCMarkFrameAndLine(uint8_t* plane, int32_t width, int32_t height, const BSCLine& line, uint8_t value,
                         bool set) {
    ForFrameAndLine(width, height, line, [&](int32_t x, int32_t y) {
        uint8_t& p = plane[int64_t(y) * width + x];
        // Only the bits in value change; the pixel's other flags survive.
        p = set ? uint8_t(p | value) : uint8_t(p & ~value);
    });
}

void BSCSmoothHistogram(int32_t* h, int passes) {
    int32_t n[256];
    for (int pass = 0; pass < passes; ++pass) {
        // The end levels have one neighbour, hence weights 2 and 1 over 3 instead of 1, 2, 1 over
        // 4. Each pass writes to n first, so that it reads only values of the pass before.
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
            // Provisionally stores where the rise ended; a further rise overwrites it, and the
            // entry counts only once a fall follows.
            if (count < 128) peaks[count] = i;
            level = v;
            up = true;
        } else if (v < level) {
            if (up && count < 128) {
                // highest receives the first level of the plateau, while the list gets its middle:
                // a plateau over 100 .. 104 falls at i = 105, giving highest 100 and peak (105 +
                // 100 - 1) >> 1 = 102. Of equally high peaks the first stays highest.
                if (level > best) *highest = peaks[count], best = level;
                peaks[count] = (i + peaks[count] - 1) >> 1;
                ++count;
            }
            level = v;
            up = false;
        }
    }
    // A last rise with no fall after it has its peak placed at 255, even if the plateau began
    // earlier.
    if (up && count < 128) {
        if (h[255] > best) *highest = 255;
        peaks[count++] = 255;
    }
    return count;
}

// Flood-fills the areas between edge pixels, derives a paper level and gains for each large one,
// then fills the remaining gaps from their surroundings. A buffer passed in through gains must
// hold width * height entries; one allocated here stays with the caller, even when a later step
// fails. scratch is modified.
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
    int64_t* stack = static_cast<int64_t*>(BSCAllocate(total * 8, false));
    int64_t* region = static_cast<int64_t*>(BSCAllocate(total * 8, false));
    if (stack == nullptr || region == nullptr) {
        FreeMemoryBlock(stack);
        FreeMemoryBlock(region);
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    // Closing the frame and the binding line as edges keeps a region from growing across the
    // binding line, so each side gets its own paper level.
    bsc_reference::BSCMarkFrameAndLine(scratch, width, height, line, kBSCEdge, true);
    int32_t hist[256], peaks[128];
    for (int64_t start = 0; start < total; ++start) {
        // Values from 64 up mean edge or already taken. The fill relies on kBSCTaken lifting a
        // pixel to at least 64; otherwise it would be pushed again.
        if (scratch[start] >= 64) continue;
        std::memset(hist, 0, sizeof hist);
        /* A pixel is marked when it goes on the stack, so each is pushed
         * once and the stack never holds more than the image. */
        int64_t depth = 0, size = 0;
        stack[depth++] = start;
        scratch[start] |= kBSCTaken;
        while (depth > 0) {
            const int64_t i = stack[--depth];
            ++hist[work[i]];
            region[size++] = i;
            // Neighbours outside the image become -1. Without the x tests the fill would run on
            // from a row's end into the next row.
            const int64_t x = i % width, y = i / width;
            const int64_t next[4] = {y > 0 ? i - width : -1, y + 1 < height ? i + width : -1, x > 0 ? i - 1 : -1,
                                     x + 1 < width ? i + 1 : -1};
            for (int64_t j : next)
                if (j >= 0 && scratch[j] < 64) scratch[j] |= kBSCTaken, stack[depth++] = j;
        }
        // Regions under 1/64 of the image are turned into gap pixels and get their gain from
        // FillGap.
        if (size < minArea) {
            for (int64_t k = 0; k < size; ++k) scratch[region[k]] |= kBSCEdge;
            continue;
        }
        BSCSmoothHistogram(hist, 10);
        int32_t top = 0;
        const int32_t count = BSCFindHistogramPeaks(hist, peaks, &top);
        // Paper is the highest peak unless a brighter one is more than half as high; the darkest
        // such peak wins. With 900 at level 120, a peak of 500 at 210 is taken, one of 450 is not.
        int32_t paper = top;
        for (int32_t k = 0; k < count; ++k)
            if (peaks[k] > top && hist[top] < 2 * hist[peaks[k]]) {
                paper = peaks[k];
                break;
            }
        // Regions with paper at 64 or darker keep gain 1024. Otherwise the gain lifts each pixel
        // to about the paper level: paper 200 and pixel 99 give 2048. The + 1 avoids dividing by
        // zero.
        if (paper > 64)
            for (int64_t k = 0; k < size; ++k) g[region[k]] = paper * 1024 / (work[region[k]] + 1);
    }
    FreeMemoryBlock(stack);
    FreeMemoryBlock(region);
    // Frame and line become gain pixels of 1024, which must happen before the sums are built.
    // Every search in FillGap therefore stops at the frame at the latest.
    bsc_reference::BSCMarkFrameAndLine(scratch, width, height, line, kBSCEdge, false);
    ForFrameAndLine(width, height, line, [&](int32_t x, int32_t y) { g[int64_t(y) * width + x] = 1024; });
    /* Filled pixels stay gap pixels, so the scan order does not matter. */
    GainSums sums;
    if (!sums.Build(g, scratch, width, height)) {
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (scratch[int64_t(y) * width + x] & kBSCEdge)
                g[int64_t(y) * width + x] = FillGap(sums, scratch, width, height, line.bySteep, x, y);
    return 0;
}

// Bilinear resize that replaces *gains and frees the old buffer; on failure the old buffer stays
// in place.
int BSCResizeGains(int32_t** gains, int32_t workWidth, int32_t workHeight, int32_t width, int32_t height) {
    int32_t* x0 = static_cast<int32_t*>(BSCAllocate(int64_t(width) * 4, false));
    int32_t* x1 = static_cast<int32_t*>(BSCAllocate(int64_t(width) * 4, false));
    int32_t* fx = static_cast<int32_t*>(BSCAllocate(int64_t(width) * 4, false));
    int32_t* out = static_cast<int32_t*>(BSCAllocate(int64_t(width) * height * 4, false));
    if (!x0 || !x1 || !fx || !out) {
        FreeMemoryBlock(x0);
        FreeMemoryBlock(x1);
        FreeMemoryBlock(fx);
        FreeMemoryBlock(out);
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    for (int32_t i = 0; i < width; ++i) {
        // Source position with 7 fraction bits: i = 5 from width 100 to 300 gives p = 213, so
        // column 1 and fraction 85.
        const int64_t p = int64_t(i) * workWidth * 128 / width;
        x0[i] = int32_t(p >> 7);
        x1[i] = x0[i] + 1 < workWidth ? x0[i] + 1 : workWidth - 1;
        fx[i] = int32_t(p % 128);
    }
    const int32_t* g = *gains;
    for (int32_t j = 0; j < height; ++j) {
        const int64_t q = int64_t(j) * workHeight * 128 / height;
        const int64_t y0 = q >> 7, y1 = y0 + 1 < workHeight ? y0 + 1 : y0, fy = q % 128;
        const int32_t* r0 = g + y0 * workWidth;
        const int32_t* r1 = g + y1 * workWidth;
        int32_t* o = out + int64_t(j) * width;
        for (int32_t i = 0; i < width; ++i) {
            const int64_t top = (128 - fx[i]) * int64_t(r0[x0[i]]) + fx[i] * int64_t(r0[x1[i]]);
            const int64_t bottom = (128 - fx[i]) * int64_t(r1[x0[i]]) + fx[i] * int64_t(r1[x1[i]]);
            // Both weight pairs add up to 128, so the total weight is 128 * 128, removed by the
            // shift of 14.
            o[i] = int32_t((top * (128 - fy) + bottom * fy) >> 14);
        }
    }
    FreeMemoryBlock(x0);
    FreeMemoryBlock(x1);
    FreeMemoryBlock(fx);
    FreeMemoryBlock(*gains);
    *gains = out;
    return 0;
}

int BSCSmoothGains(int32_t* gains, int32_t width, int32_t height, uint8_t vertical) {
    // The weights add up to 64, matching the shift by 6, so an even area keeps its gain.
    static const int32_t kKernel[17] = {1, 1, 2, 2, 2, 4, 6, 8, 12, 8, 6, 4, 2, 2, 2, 1, 1};
    const int64_t total = int64_t(width) * height;
    int32_t* copy = static_cast<int32_t*>(BSCAllocate(total * 4, false));
    if (copy == nullptr) {
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    std::memcpy(copy, gains, size_t(total) * 4);
    const int64_t step = vertical ? width : 1;
    // The outer 8 pixels at both ends keep their gains, as the kernel would reach past the image.
    // With 16 or fewer pixels in that direction nothing changes.
    for (int32_t y = vertical ? 8 : 0; y < (vertical ? height - 8 : height); ++y)
        for (int32_t x = vertical ? 0 : 8; x < (vertical ? width : width - 8); ++x) {
            const int64_t i = int64_t(y) * width + x;
            int64_t s = 0;
            for (int t = -8; t <= 8; ++t) s += kKernel[t + 8] * int64_t(copy[i + t * step]);
            gains[i] = int32_t(s >> 6);
        }
    FreeMemoryBlock(copy);
    return 0;
}

int BSCApplyShading(uint8_t* image, int32_t width, int32_t height, int32_t mode, const int32_t* gains) {
    const int64_t total = int64_t(width) * height;
    if (mode == 2) {
        for (int64_t i = 0; i < total; ++i) {
            // For example 200 with gain 1536 gives 300, which is stored as 255.
            const int64_t v = (int64_t(image[i]) * gains[i]) >> 10;
            image[i] = v >= 256 ? 255 : uint8_t(v < 0 ? 0 : v);
        }
        return 0;
    }
    int bytes, first;
    // Modes 8 and 16 step by 4 bytes and leave the last or the first byte of each pixel alone; an
    // unlisted mode returns 0 with the image unchanged.
    if (mode == 4) bytes = 3, first = 0;
    else if (mode == 8) bytes = 4, first = 0;
    else if (mode == 16) bytes = 4, first = 1;
    else return 0;
    for (int64_t i = 0; i < total; ++i) {
        uint8_t* p = image + i * bytes + first;
        int64_t g = gains[i] < 0 ? 0 : gains[i];
        int64_t r, gr, b;
        // Lowers one shared gain until all three channels fit, which keeps their proportions where
        // clipping each would shift the colour. (200, 100, 50) at 1536 drops to 1304 and gives
        // (254, 127, 63). The loop ends because any gain up to 1024 fits.
        for (;;) {
            r = (p[0] * g) >> 10, gr = (p[1] * g) >> 10, b = (p[2] * g) >> 10;
            if (r <= 255 && gr <= 255 && b <= 255) break;
            g -= 8;
        }
        p[0] = uint8_t(r), p[1] = uint8_t(gr), p[2] = uint8_t(b);
    }
    return 0;
}

}  // namespace bsc_reference
}  // namespace imva
