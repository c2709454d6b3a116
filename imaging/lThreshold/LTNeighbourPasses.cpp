/*
 * Passes over a byte image in which 255 means white: one fills white pixels from their neighbours,
 * one turns white into gap marks or neighbouring values, one spreads white, and a separate routine
 * histograms what lies between the background ends of each row. The three passes build their
 * result in a caller-supplied work buffer of width x height bytes and copy it back over the image
 * at the end. They return without touching either buffer when a side is under 3, because they
 * visit only pixels with all eight neighbours.
 */
#include "LTNeighbourPasses.h"

#include <algorithm>
#include <cstring>

#include "lThreshold.h"

namespace imva {

namespace {

// A gap mark differs from white by one, so the tests against kWhite treat it as a filled pixel.
constexpr uint8_t kWhite = 255, kGap = 254;

void Copy(uint8_t* to, const uint8_t* from, int32_t width, int32_t height) {
    std::memcpy(to, from, size_t(width) * size_t(height));
}

}  // namespace

// Values are read from and written to work, so a pixel filled early can feed those right of and
// below it in the same pass.
void FillFromNeighbours(uint8_t* image, uint8_t* work, const uint8_t* reference, int32_t width, int32_t height,
                        int32_t mode) {
    if (width < 3 || height < 3) return;
    Copy(work, image, width, height);
    const int32_t dy = LtValues().dyThreshold;
    const int64_t w = width;
    /* right, left, below, above, below-right, above-right, above-left, below-left */
    const int64_t order[8] = {1, -1, w, -w, w + 1, -w + 1, -w - 1, w - 1};
    for (int32_t y = 1; y < height - 1; ++y)
        for (int32_t x = 1; x < width - 1; ++x) {
            const int64_t i = y * w + x;
            if (work[i] != kWhite) continue;
            const int r = reference[i];
            if (mode > 0) {
                int counted = 0;
                for (int64_t d : order) counted += work[i + d] != kWhite && reference[i + d] > r + 2 * dy;
                // Takes the left pixel's current value, which may itself be white. A mode of 8 or
                // more changes nothing, as only eight neighbours are counted.
                if (counted > mode) work[i] = work[i - 1];
            } else {
                // The first match in order wins. If dy were 20 and r 100, a neighbour with
                // reference 81 would qualify and one with 80 would not.
                for (int64_t d : order)
                    if (work[i + d] != kWhite && reference[i + d] + dy > r) {
                        work[i] = work[i + d];
                        break;
                    }
            }
        }
    Copy(image, work, width, height);
}

void MarkGapEdges(uint8_t* image, uint8_t* work, int32_t, int32_t width, int32_t height) {
    if (width < 3 || height < 3) return;
    Copy(work, image, width, height);
    const int64_t w = width;
    for (int32_t y = 1; y < height - 1; ++y)
        for (int32_t x = 1; x < width - 1; ++x) {
            const int64_t i = y * w + x;
            // p looks at the incoming image, which stays unchanged until the final copy, while
            // work carries the results so far.
            const uint8_t* p = image + i;
            if (p[0] == kWhite) {
                const bool whiteBeside = p[-1] == kWhite || p[1] == kWhite || p[-w - 1] == kWhite ||
                                         p[-w] == kWhite || p[-w + 1] == kWhite;
                // Without white beside it the left pixel is not white, so either branch leaves a
                // value other than 255.
                work[i] = whiteBeside ? kGap : work[i - 1];
                continue;
            }
            bool copied = false;
            if (work[i + w] == kWhite && (p[w + 1] != kWhite || p[w - 1] != kWhite)) {
                work[i + w] = p[0];
                copied = true;
            }
            if (work[i - w] == kWhite && (p[-w + 1] != kWhite || p[-w - 1] != kWhite)) {
                work[i - w] = p[0];
                copied = true;
            }
            if (!copied && p[-1] == kWhite && p[1] == kWhite && work[i + w] == kWhite && work[i - w] == kWhite)
                work[i] = kGap;
        }
    Copy(image, work, width, height);
}

// Neighbours are counted in the unchanged image, so growth is one pixel deep and independent of
// scan order.
void GrowWhite(uint8_t* image, uint8_t* work, int32_t width, int32_t height, int32_t count) {
    if (width < 3 || height < 3) return;
    const int64_t w = width;
    for (int32_t y = 1; y < height - 1; ++y) {
        uint8_t* row = work + y * w;
        for (int32_t x = 1; x < width - 1; ++x) {
            const uint8_t* p = image + y * w + x;
            int white = 0;
            for (int64_t d : {-w - 1, -w, -w + 1, int64_t(-1), int64_t(1), w - 1, w, w + 1}) white += p[d] == kWhite;
            row[x] = p[0] != kWhite && white > count ? kWhite : p[0];
        }
        // Columns come before the top and bottom rows, so the corners get valid values too; every
        // byte of work is then written without an initial copy.
        row[0] = row[1];
        row[width - 1] = row[width - 2];
    }
    std::memcpy(work, work + w, size_t(w));
    std::memcpy(work + (height - 1) * w, work + (height - 2) * w, size_t(w));
    Copy(image, work, width, height);
}

// Both rect corners are inclusive and must lie inside the image, since nothing is clipped.
int RowSegmentHistogram(const uint8_t* image, int32_t stride, int32_t, const int32_t rect[4], int32_t* histogram,
                        int32_t* count, uint8_t* mean, int32_t, int32_t level) {
    const LtModuleValues& v = LtValues();
    const int32_t low = std::clamp(v.bkmax != 0 ? v.bkmin - 10 : level - 10, 0, 255);
    const int32_t high = std::clamp(v.bkmax != 0 ? v.bkmax + 10 : level + 10, 0, 255);
    std::fill(histogram, histogram + 258, 0);
    int64_t n = 0, sum = 0;
    for (int32_t y = rect[1]; y <= rect[3]; ++y) {
        const uint8_t* row = image + int64_t(y) * stride;
        auto inBand = [&](int32_t x) { return row[x] >= low && row[x] <= high; };
        // Only the ends are trimmed. With a band of 190 to 210, the row 200 90 200 60 200 counts
        // 90, 200 and 60; a row wholly in the band adds nothing.
        int32_t a = rect[0], b = rect[2];
        while (a <= b && inBand(a)) ++a;
        while (b >= a && inBand(b)) --b;
        for (int32_t x = a; x <= b; ++x) {
            ++histogram[row[x]];
            ++n;
            sum += row[x];
        }
    }
    *count = int32_t(n);
    *mean = uint8_t(n ? sum / n : 0);
    return -1;
}

}  // namespace imva
