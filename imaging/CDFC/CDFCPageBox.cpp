/* The second camera finder's page box and box threshold. */
#include <algorithm>

#include "CDFCFindArea2.h"

namespace imva {

namespace {

/* One side pair of the page box over n lines; `bottomRoom` is how far from
 * the far end a qualifying line may lie (8 for rows, 7 for columns). */
void Side(const int32_t* counts, int32_t n, int32_t bottomRoom, int32_t* low, int32_t* high) {
    // Lines outside the image count as quiet, so a densest line at the edge needs no bounds check.
    auto quiet = [&](int32_t i) { return i < 0 || i >= n || counts[i] < 10; };
    int32_t densest = 0, best = 0;
    for (int32_t i = n / 4 + 1; i < 3 * (n / 4); ++i)
        if (counts[i] > best) best = counts[i], densest = i;
    // A peak with quiet lines on both sides is not trusted as page content, and the search starts
    // from the centre instead. Counts that are all 0 end here too.
    if (quiet(densest - 1) && quiet(densest + 1)) densest = n / 2;

    *high = n - 1;
    if (densest < n - 4)
        for (int32_t y = densest; y <= n - 5; ++y) {
            bool run = true;
            for (int32_t k = 0; k < 5 && run; ++k) run = counts[y + k] < 10;
            if (!run) continue;
            // With 400 rows, a quiet run starting at 300 puts the side at 306; one starting at 392
            // or later leaves it at 399.
            if (y != 0 && y < n - bottomRoom) *high = y + 6;
            break;
        }
    *low = 0;
    if (densest > 3)
        for (int32_t y = densest; y >= 4; --y) {
            bool run = true;
            for (int32_t k = 0; k < 5 && run; ++k) run = counts[y - k] < 10;
            if (!run) continue;
            if (y >= 7) *low = y - 6;
            break;
        }
    if (*low > *high || *high - *low <= 99) *low = 0, *high = n - 1;
}

}  // namespace

int32_t CDFCFindArea2Ratio(int32_t width, int32_t height) {
    int32_t ratio = std::min(width, height) / 600;
    // Ratios above 20 fall back to 10, not 20: a side of 12000 gives 20, one of 12600 gives 10.
    if (ratio > 20) ratio = 10;
    if (ratio < 1) ratio = 1;
    return ratio;
}

void CDFCPageBox(const int32_t* rowCounts, int32_t h, const int32_t* columnCounts, int32_t w, int32_t box[4]) {
    Side(rowCounts, h, 8, &box[1], &box[3]);
    Side(columnCounts, w, 7, &box[0], &box[2]);
}

void CDFCImagePeak(const int32_t h[256], int32_t* peak, int32_t* count) {
    for (int32_t c = 250; c >= 5; --c) {
        bool top = h[c] > 200;
        // The comparison is strict, so a flat top is no peak here, while the box peak below
        // accepts one.
        for (int32_t k = 1; k <= 3 && top; ++k) top = h[c] > h[c - k] && h[c] > h[c + k];
        if (top) {
            *peak = c - 20, *count = h[c];
            return;
        }
    }
    *peak = -20, *count = 0;
}

void CDFCBoxPeak(const int32_t h[256], int32_t q, int32_t fallbackPeak, int32_t fallbackCount, int32_t* peak,
                 int32_t* count) {
    for (int32_t i = 255; i >= 5; --i) {
        bool top = h[i] > q;
        // Above 250 only the lower neighbours are compared, which keeps i + k within the table.
        for (int32_t k = 1; k <= 3 && top; ++k) top = h[i] >= h[i - k] && (i > 250 || h[i] >= h[i + k]);
        if (top) {
            *peak = i, *count = h[i];
            return;
        }
    }
    *peak = fallbackPeak, *count = fallbackCount;
}

int32_t CDFCBoxThreshold(const int32_t h[256], int32_t peak, int32_t peakCount) {
    if (peak <= 60) return 60;
    if (peak > 128) return peak - 60;
    const int32_t q2 = peakCount >> 2;
    int32_t valley = 0;
    // The valley needs three successive low values. With peak 100 and count 400 the limit is 100;
    // a valley at 70 gives threshold 40, and none at all gives -30.
    for (int32_t v = std::min(peak, 255); v >= 5; --v)
        if (h[v] < q2 && h[v - 1] <= q2 && h[v - 2] <= q2) {
            valley = v;
            break;
        }
    return valley - 30;
}

}  // namespace imva
