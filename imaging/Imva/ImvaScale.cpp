/* ImvaScaleImage: positions come from error accumulators (an integer part
 * advanced by src / dst and a remainder by src mod dst), computed once per
 * output column into a table and once per output row; bilinear weights are
 * 11-bit fractions. */
#include "ImvaScale.h"

#include <cstring>
#include <vector>

#include "ImvaBuffers.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// The weight shifts depend on this value: 2048 is 2 to the 11th, hence 11 bits for one blend and
// 22 for two.
constexpr int32_t kOne = 2048; /* weight 1.0 */
/* Output bytes from which the rows are shared out over the threads. */
constexpr int64_t kParallelBytes = int64_t(1) << 16;

/* One output column or row: the source index, the neighbour to its right
 * (or below) and that neighbour's weight. */
struct Tap {
    // BuildTaps keeps first and second within the source, so the row loops index without further
    // checks.
    int32_t first;
    int32_t second;
    int32_t weight;
};

/* Positions of dst outputs over src inputs. `rowsOfOtherWidth`: rows of an
 * image whose widths differ, which end the rounded positions one earlier. */
void BuildTaps(uint32_t src, uint32_t dst, int32_t method, bool rows, bool rowsOfOtherWidth, Tap* taps) {
    const int64_t last = int64_t(src) - 1;
    // Equal sizes map each index to itself with weight 0, so even the bilinear path returns the
    // source values unchanged.
    if (src == dst) {
        for (uint32_t k = 0; k < dst; ++k) taps[k] = {int32_t(k), int32_t(k), 0};
        return;
    }
    const bool enlarge = dst > src;
    // The output index at which an enlarged image reaches the last source line: 4 inputs to 10
    // outputs give 10 * 3 / 4 = 7.
    const int64_t limit = enlarge ? int64_t(uint64_t(dst) * (src - 1) / src) : 0; /* L */
    // Before output k is stored, q and r are the quotient and remainder of k * src / dst. For 5 to
    // 3, output 2 has q = 3 and r = 1.
    const uint64_t qStep = src / dst, rStep = src % dst;
    uint64_t q = 0, r = 0;
    for (uint32_t k = 0; k < dst; ++k) {
        int64_t first = int64_t(q);
        int32_t weight = 0;
        switch (method) {
            case kScaleNearest:
                // Shrinking rounds any remainder up, so 5 to 3 reads 0, 2 and 4; enlarging rounds
                // down.
                if (!enlarge && r > 0) ++first;
                break;
            case kScaleNearestRounded: {
                // Outputs past the cut take the last source line and the others round to the
                // nearest, with half going up: 5 to 3 reads 0, 2 and 3.
                const int64_t cut = rowsOfOtherWidth ? limit - 1 : limit;
                if (enlarge && int64_t(k) > cut)
                    first = last;
                else if (r >= (uint64_t(dst) + 1) / 2)
                    ++first;
                break;
            }
            default: {
                // At least 1, so output 0 never falls into the tail, even for a source of one
                // line.
                const int64_t tail = limit > 1 ? limit : 1;
                if (enlarge && int64_t(k) >= tail) {
                    if (rows) {
                        first = last;
                    } else {
                        // Full weight on the right neighbour gives the last column, the same value
                        // the row case reaches with first = last and weight 0.
                        first = last - 1;
                        weight = kOne;
                    }
                } else {
                    // For 4 to 10, output 6 has q = 2 and r = 4: weight 819, about 0.4 of the way
                    // from input 2 to 3.
                    weight = int32_t((uint64_t(kOne) * r) / dst);
                }
                break;
            }
        }
        // A source one column wide makes last - 1 negative in the tail; the clamp brings it back
        // to 0.
        if (first < 0) first = 0;
        if (first > last) first = last;
        const int64_t second = first < last ? first + 1 : last;
        taps[k] = {int32_t(first), int32_t(second), weight};
        q += qStep;
        r += rStep;
        // Both r and rStep are below dst, so one subtraction is enough to bring r back into range.
        if (r >= dst) {
            r -= dst;
            ++q;
        }
    }
}

// Read-only description of one scaling job, shared by the threads. Strides are in bytes, and the
// output must hold outHeight rows of outStride bytes.
struct Layout {
    const uint8_t* src;
    int64_t srcStride;
    uint8_t* out;
    int64_t outStride;
    uint32_t outWidth;
    int32_t outHeight;
    int inBytes;  /* bytes of a source pixel */
    int outBytes; /* bytes of an output pixel */
    int offset;   /* first source byte taken into an output pixel */
    /* Each output row depends only on its source rows: big outputs are
     * shared out over the threads by rows. */
    bool parallel() const { return int64_t(outWidth) * outHeight * outBytes >= kParallelBytes; }
};

void Nearest(const Layout& l, const Tap* cols, const Tap* rows, bool plainRows) {
#pragma omp parallel for schedule(static) if (l.parallel())
    for (int32_t k = 0; k < l.outHeight; ++k) {
        const uint8_t* s = l.src + rows[k].first * l.srcStride;
        uint8_t* d = l.out + k * l.outStride;
        // Whole rows can be copied only when the widths and the pixel sizes both match; the caller
        // makes sure of that.
        if (plainRows) {
            memcpy(d, s, size_t(l.outWidth) * l.inBytes);
            continue;
        }
        for (uint32_t j = 0; j < l.outWidth; ++j) {
            // The offset skips a leading unused byte. Together with an outBytes of 3, it reduces
            // 4-byte pixels to their three colour bytes.
            const uint8_t* p = s + int64_t(cols[j].first) * l.inBytes + l.offset;
            for (int c = 0; c < l.outBytes; ++c) d[c] = p[c];
            d += l.outBytes;
        }
    }
}

// kOut must equal l.outBytes. As a template argument it fixes the length of the channel loop at
// compile time.
template <int kOut>
void BilinearRow(const Layout& l, const Tap* cols, const uint8_t* s0, const uint8_t* s1, uint32_t wy, uint8_t* d) {
    const uint32_t c = kOne - wy;
    for (uint32_t j = 0; j < l.outWidth; ++j, d += kOut) {
        const uint8_t* p0 = s0 + int64_t(cols[j].first) * l.inBytes + l.offset;
        const uint8_t* p1 = s0 + int64_t(cols[j].second) * l.inBytes + l.offset;
        const uint8_t* q0 = s1 + int64_t(cols[j].first) * l.inBytes + l.offset;
        const uint8_t* q1 = s1 + int64_t(cols[j].second) * l.inBytes + l.offset;
        const uint32_t b = uint32_t(cols[j].weight), a = kOne - b;
        for (int ch = 0; ch < kOut; ++ch) {
            // With no vertical weight the lower row is not read, and the result equals that of the
            // full formula. ImvaBilinearRowsRead relies on this when it skips such rows.
            if (wy == 0) {
                d[ch] = uint8_t((p0[ch] * a + p1[ch] * b) >> 11);
            } else {
                const uint32_t right = p1[ch] * c + q1[ch] * wy;
                const uint32_t left = p0[ch] * c + q0[ch] * wy;
                // The four weights total 2048 * 2048, so the sum peaks at 255 times 2 to the 22nd
                // and still fits 32 unsigned bits.
                d[ch] = uint8_t((right * b + left * a) >> 22);
            }
        }
    }
}

void Bilinear(const Layout& l, const Tap* cols, const Tap* rows) {
#pragma omp parallel for schedule(static) if (l.parallel())
    for (int32_t k = 0; k < l.outHeight; ++k) {
        const uint8_t* s0 = l.src + rows[k].first * l.srcStride;
        const uint8_t* s1 = l.src + rows[k].second * l.srcStride;
        uint8_t* d = l.out + k * l.outStride;
        const uint32_t wy = uint32_t(rows[k].weight);
        // ImvaScaleImage admits only pixels of 1, 3 or 4 bytes, so the default case means 4.
        switch (l.outBytes) {
            case 1: BilinearRow<1>(l, cols, s0, s1, wy, d); break;
            case 3: BilinearRow<3>(l, cols, s0, s1, wy, d); break;
            default: BilinearRow<4>(l, cols, s0, s1, wy, d); break;
        }
    }
}

}  // namespace

int32_t ImvaScaleImage(const uint8_t* src, uint32_t srcWidth, int32_t srcHeight, int32_t srcBytesPerLine,
                       uint32_t srcMode, uint8_t** out, uint32_t outWidth, int32_t outHeight,
                       int32_t outBytesPerLine, uint32_t outMode, int32_t bitsPerPixel, int32_t method) {
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return -1006;
    // A 32-bit image may keep its mode or go to mode 4; other changes are refused.
    if (bitsPerPixel == 32 && outMode != 4 && outMode != srcMode) return -1007;
    const int inBytes = bitsPerPixel / 8;
    // From source mode 8 or 16 to output mode 4 the unused byte is dropped, which makes output
    // pixels 3 bytes long and lowers the smallest output stride accepted below.
    const bool drop = bitsPerPixel == 32 && outMode == 4 && (srcMode == 8 || srcMode == 16);
    const int outBytes = drop ? 3 : inBytes;
    if (!src || !out || srcWidth < 1 || srcHeight < 1 || outWidth < 1 || outHeight < 1 ||
        int64_t(srcBytesPerLine) < int64_t(srcWidth) * inBytes ||
        int64_t(outBytesPerLine) < int64_t(outWidth) * outBytes)
        return -1007;

    // Remembers who supplied the output, so that a later failure releases only a block obtained
    // here and never the caller's buffer.
    const bool ownOutput = *out == nullptr;
    if (ownOutput) {
        uint8_t* block = nullptr;
        if (!ImvaAllocArray(uint64_t(outBytesPerLine) * uint64_t(outHeight), &block)) return -1012;
        *out = block;
    }
    Layout l{src, srcBytesPerLine, *out, outBytesPerLine, outWidth, outHeight, inBytes, outBytes,
             drop && srcMode == 16 ? 1 : 0};

    // Equal sizes are copied whatever the method. A dropped byte rules this out, because the pixel
    // layout changes, and the job goes through the tap tables instead. Rows are copied singly when
    // the strides differ, leaving output padding unwritten.
    if (outWidth == srcWidth && uint32_t(outHeight) == uint32_t(srcHeight) && !drop) {
        if (srcBytesPerLine == outBytesPerLine)
            memcpy(l.out, src, size_t(outBytesPerLine) * outHeight);
        else
            for (int32_t y = 0; y < outHeight; ++y)
                memcpy(l.out + int64_t(y) * outBytesPerLine, src + int64_t(y) * srcBytesPerLine,
                       size_t(outWidth) * inBytes);
        return 0;
    }
    if (method != kScaleNearest && method != kScaleNearestRounded && method != kScaleBilinear) return 0;

    // One block holds the column taps followed by the row taps, so there is a single allocation to
    // check and release.
    Tap* taps = nullptr;
    if (!ImvaAllocArray(uint64_t(outWidth) + uint64_t(outHeight), &taps)) {
        if (ownOutput) {
            FreeMemoryBlock(*out);
            *out = nullptr;
        }
        return -1012;
    }
    Tap* cols = taps;
    Tap* rows = taps + outWidth;
    const bool sameWidth = outWidth == srcWidth;
    BuildTaps(srcWidth, outWidth, method, false, false, cols);
    BuildTaps(uint32_t(srcHeight), uint32_t(outHeight), method, true, !sameWidth, rows);
    if (method == kScaleBilinear)
        Bilinear(l, cols, rows);
    else
        Nearest(l, cols, rows, sameWidth && !drop);
    ImvaFreeArray(&taps);
    return 0;
}

// Marks with 1 the source rows that bilinear scaling to outHeight rows would read. The buffer must
// hold srcHeight bytes. Using BuildTaps itself keeps the answer in step with the scaler: 4 rows to
// 2 mark rows 0 and 2.
void ImvaBilinearRowsRead(uint32_t srcHeight, int32_t outHeight, uint8_t* rows) {
    std::memset(rows, 0, srcHeight);
    if (srcHeight < 1 || outHeight < 1) return;
    std::vector<Tap> taps(static_cast<size_t>(outHeight));
    BuildTaps(srcHeight, uint32_t(outHeight), kScaleBilinear, true, false, taps.data());
    for (const Tap& t : taps) {
        rows[t.first] = 1;
        if (t.weight != 0) rows[t.second] = 1;
    }
}

}  // namespace imva
