/* The binding line and the edge map as they were before the edge map ran
 * over the threads, copied whole: the reference it must match byte for
 * byte. */
#include <cmath>
#include <cstdlib>

#include "bsc/BSCInternal.h"
#include "BSCBindingLineReference.h"

namespace imva {
namespace bsc_reference {
namespace {

// Tied to the shift by 7 that spreads the samples over the image: 128 is 2^7, so the two must
// change together.
constexpr int kSamples = 128;

/* Position along one sample line. at(i) reads pixel i of the line. */
template <typename At>
int32_t SampleForward(At at, int32_t length) {
    // Finds the longest strictly falling run and returns its last, darkest pixel. After 200, the
    // values 190, 180, 180, 170 give a run of 2 ending at the first 180; the equal value resets
    // the count. Of equally long runs the first met wins, and a line shorter than 17 pixels gives
    // -1.
    int32_t run = 0, best = 0, pos = -1;
    for (int32_t i = 8; i <= length - 9; ++i) {
        if (at(i) < at(i - 1)) {
            if (++run > best) best = run, pos = i;
        } else {
            run = 0;
        }
    }
    return pos;
}

template <typename At>
int32_t SampleBackward(At at, int32_t length) {
    // The same search from the far end, for values that fall towards lower indices. Its range is 9
    // to length - 8, one pixel off the forward one.
    int32_t run = 0, best = 0, pos = -1;
    for (int32_t i = length - 8; i >= 9; --i) {
        if (i + 1 >= length) continue;
        if (at(i) < at(i + 1)) {
            if (++run > best) best = run, pos = i;
        } else {
            run = 0;
        }
    }
    return pos;
}

template <typename At>
int32_t SampleDarkest(At at, int32_t length) {
    // Zero pixels are passed over, so a line of zeros gives -1. Starting at 256 lets even a 255
    // count, and the first of equal minima stays.
    int32_t pos = -1, low = 256;
    for (int32_t i = 8; i <= length - 9; ++i) {
        const int32_t v = at(i);
        if (v != 0 && v < low) low = v, pos = i;
    }
    return pos;
}

template <typename At>
int32_t Sample(int k, At at, int32_t length) {
    // Neighbouring samples use different searches, so a line has to gather its votes from all
    // three kinds of evidence.
    switch (k % 3) {
        case 0: return SampleForward(at, length);
        case 1: return SampleBackward(at, length);
        default: return SampleDarkest(at, length);
    }
}

/* The best line through two samples. along[k] is the fixed coordinate of
 * sample k, found[k] the one the search filled (-1 for none); the line's
 * values at both image edges across must lie in 0 .. span - 1. With
 * rows set the samples are rows (x found), else columns (y found). */
int32_t BestLine(const int32_t* along, const int32_t* found, bool rows, int32_t extent, int32_t span,
                 BSCLine* best) {
    int32_t kept = 0;
    for (int gap = 1; gap < kSamples; ++gap) {
        for (int m = 0; m + gap < kSamples; ++m) {
            const int n = m + gap;
            // In images under 128 pixels several samples share a coordinate; a line through two of
            // those would make the divisor d below zero.
            if (found[m] < 0 || found[n] < 0 || along[m] == along[n]) continue;
            BSCLine l;
            if (rows)
                ImvaLineThroughPoints(found[m], along[m], found[n], along[n], &l);
            else
                ImvaLineThroughPoints(along[m], found[m], along[n], found[n], &l);
            const int64_t a = l.iA, b = l.iB, c = l.iC;
            const int64_t d = rows ? a : b, e = rows ? b : a;
            const int64_t first = -c / d, last = (-e * (extent - 1) - c) / d;
            if (first < 0 || first > span - 1 || last < 0 || last > span - 1) continue;
            // Votes go to samples less than about 3 pixels from the line. The root is cut to an
            // integer first: a = b = 1 gives a limit of 3, not 4.
            const int64_t limit = 3 * int64_t(std::sqrt(double(a * a + b * b)));
            int32_t votes = 0;
            for (int k = 0; k < kSamples; ++k) {
                const int64_t x = rows ? found[k] : along[k], y = rows ? along[k] : found[k];
                if (std::llabs(a * x + b * y + c) < limit) ++votes;
            }
            // Only a strictly better count replaces the line, so ties keep the pair with the
            // smallest gap; the loop order is part of the result. With no line kept, best stays
            // unwritten.
            if (votes > kept) kept = votes, *best = l;
        }
    }
    return kept;
}

}  // namespace

int BSCDetectBindingLine(const uint8_t* work, int32_t width, int32_t height, BSCLine* line) {
    int32_t colX[kSamples], colY[kSamples], rowY[kSamples], rowX[kSamples];
    for (int k = 0; k < kSamples; ++k) {
        // A width of 640 gives columns 0, 5, 10 up to 635.
        colX[k] = int32_t((int64_t(k) * width) >> 7);
        rowY[k] = int32_t((int64_t(k) * height) >> 7);
        const int32_t x = colX[k], y = rowY[k];
        colY[k] = Sample(k, [&](int32_t i) { return int32_t(work[int64_t(i) * width + x]); }, height);
        rowX[k] = Sample(k, [&](int32_t i) { return int32_t(work[int64_t(y) * width + i]); }, width);
    }
    BSCLine across{}, down{};
    const int32_t acrossVotes = BestLine(colX, colY, false, width, height, &across);
    const int32_t downVotes = BestLine(rowY, rowX, true, height, width, &down);
    if (acrossVotes < 8 && downVotes < 8) return -1;
    // Equal votes go to the steep line.
    if (acrossVotes > downVotes) {
        *line = across;
        line->bySteep = 0;
    } else {
        *line = down;
        line->bySteep = 1;
    }
    return 0;
}

// Flags are only ORed in, so the caller must pass a zeroed plane. The outermost pixels never get
// kBSCEdge.
void BSCBuildEdgeMap(const uint8_t* work, int32_t width, int32_t height, const BSCLine& line, uint8_t* edges) {
    for (int32_t y = 1; y + 1 < height; ++y) {
        const uint8_t* up = work + int64_t(y - 1) * width;
        const uint8_t* mid = up + width;
        const uint8_t* down = mid + width;
        uint8_t* out = edges + int64_t(y) * width;
        for (int32_t x = 1; x + 1 < width; ++x) {
            const int32_t gx = up[x + 1] + 2 * mid[x + 1] + down[x + 1] - up[x - 1] - 2 * mid[x - 1] - down[x - 1];
            const int32_t gy = down[x - 1] + 2 * down[x] + down[x + 1] - up[x - 1] - 2 * up[x] - up[x + 1];
            // The threshold rises with brightness: a pixel of 200 gives 54 + 10 = 64, and squared
            // gradients must exceed 2 * 64 * 64 = 8192.
            const int32_t t = ((70 * mid[x]) >> 8) + 10;
            if (gx * gx + gy * gy > 2 * t * t) out[x] |= kBSCEdge;
        }
    }
    const int64_t a = line.iA, b = line.iB, c = line.iC;
    if (line.bySteep == 0) {
        for (int32_t x = 0; x < width; ++x) {
            int64_t l = (-a * x - c) / b;
            // Clamping keeps the start inside the image. The line's own pixel stays unflagged: at
            // l = 40 the flags begin at row 41, and at height - 1 none are set.
            l = l < 0 ? 0 : (l > height - 1 ? height - 1 : l);
            for (int64_t y = l + 1; y < height; ++y) edges[y * width + x] |= kBSCFarPage;
        }
    } else {
        for (int32_t y = 0; y < height; ++y) {
            int64_t l = (-b * y - c) / a;
            l = l < 0 ? 0 : (l > width - 1 ? width - 1 : l);
            for (int64_t x = l + 1; x < width; ++x) edges[int64_t(y) * width + x] |= kBSCFarPage;
        }
    }
}

}  // namespace bsc_reference
}  // namespace imva
