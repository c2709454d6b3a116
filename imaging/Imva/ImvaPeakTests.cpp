/*
 * Finds the strong levels of an image rectangle and judges whether a histogram has one compact
 * peak or a pair of them. The first function fills the histogram while tracking its dark and
 * bright maxima. The two tests only read a finished histogram: both run the same peak scan,
 * compare the other peaks with the greatest, and then measure how far the flanks reach before the
 * counts get low. Their limits scale with the pixel count n, so n must belong to the same
 * histogram.
 */
#include "ImvaPeakTests.h"

#include <cstdlib>

namespace imva {
namespace {

struct Peak {
    int32_t count;
    int32_t level;
};

/* The peaks of a histogram, recorded ten (not necessarily consecutive) bins
 * after their top, and the greatest of them (h[0] at level 0 before any). */
struct PeakScan {
    // Each record uses up ten lower bins, so 256 bins yield at most 25 entries.
    Peak list[255];
    int n = 0;
    Peak greatest;

    // ref is the height of the current top. Nothing is recorded before some bin exceeds h[0], so a
    // histogram that only falls leaves the list empty and h[0] as the greatest. A top that does
    // not get its ten lower bins by level 255 is not recorded and cannot become the greatest.
    explicit PeakScan(const int32_t* h) : greatest{h[0], 0} {
        int32_t ref = h[0];
        bool rising = false, afterPeak = false;
        int falls = 0, top = 0;
        for (int i = 0; i < 256; ++i) {
            const int32_t v = h[i];
            // After a recorded peak, a new climb may start below ref: it is enough that the
            // previous bin was under ref and this one is higher than that bin.
            if (afterPeak && i > 0 && h[i - 1] < ref && v > h[i - 1]) {
                top = i;
                rising = true;
                ref = v;
                afterPeak = false;
            } else if (v > ref) {
                top = i;
                rising = true;
                ref = v;
            } else if (rising && v < ref) {
                // Bins equal to ref do not count as falls. With a first top of 500 at level 40 and
                // bins 41 to 50 lower, the peak is recorded at bin 50, whose count becomes the new
                // ref.
                if (++falls == 10) {
                    if (n < 255) list[n++] = {ref, top};
                    if (ref > greatest.count) greatest = {ref, top};
                    falls = 0;
                    rising = false;
                    afterPeak = true;
                    ref = v;
                }
            }
        }
    }
};

struct Extent {
    int right = 0, left = 0;
};

/* Distances from the peak to the first level on each side whose count is
 * below both the limit and the peak's count. */
Extent Extents(const int32_t* h, Peak p, int32_t limit) {
    // left is one more than the distance, so that it includes the peak's own bin. For a peak at
    // 100 with low bins at 97 and 104, left is 4 and right is 4, and their sum counts bins 97 to
    // 104. Without a low bin, a side reaches to the end of the histogram.
    Extent e;
    e.right = 255 - p.level;
    for (int j = p.level + 1; j <= 255; ++j)
        if (h[j] < limit && h[j] < p.count) {
            e.right = j - p.level;
            break;
        }
    e.left = p.level + 1;
    if (p.level == 0) e.left = 0;
    for (int k = p.level - 1; k >= 0; --k)
        if (h[k] < limit && h[k] < p.count) {
            e.left = p.level - k + 1;
            break;
        }
    return e;
}

// Requires the value to be strictly greater than the six bins on either side, so a flat top fails.
// Bins outside the histogram count as 0.
bool IsNewMax(const int32_t* h, int level, int32_t value) {
    for (int d = 1; d <= 6; ++d) {
        const int32_t below = level - d >= 0 ? h[level - d] : 0;
        const int32_t above = level + d <= 255 ? h[level + d] : 0;
        if (value <= below || value <= above) return false;
    }
    return true;
}

}  // namespace

int32_t ImvaRegionHistogramPeaks(const uint8_t* image, uint32_t bytesPerLine, int32_t /*unused*/,
                                 int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow,
                                 int32_t h[256], int32_t* pixelCount, uint32_t* darkLevel, uint32_t* darkCount,
                                 uint32_t* brightLevel, uint32_t* brightCount) {
    *darkLevel = *darkCount = *brightLevel = *brightCount = 0;
    for (int32_t y = firstRow; y <= lastRow; ++y) {
        const uint8_t* row = image + int64_t(y) * bytesPerLine;
        for (int32_t x = firstColumn; x <= lastColumn; ++x) {
            const uint8_t v = row[x];
            // The count includes whatever the caller's histogram already held, so earlier regions
            // influence the maxima. On a tie the level that reached the count last wins.
            const uint32_t n = uint32_t(++h[v]);
            ++*pixelCount;
            if (v < 129 && n >= *darkCount) {
                *darkCount = n;
                *darkLevel = v;
            } else if (v >= 129 && n >= *brightCount) {
                *brightCount = n;
                *brightLevel = v;
            }
        }
    }
    // No pixel of the rectangle was 129 or brighter, so the strongest local maximum from 122 down
    // to 6 stands in. It must be below the dark count, which keeps the dark peak itself out. For
    // an empty rectangle that count is 0 and nothing qualifies.
    if (*brightCount == 0) {
        bool found = false;
        for (int l = 122; l >= 6; --l) {
            const uint32_t v = uint32_t(h[l]);
            if (v == 0 || !IsNewMax(h, l, h[l]) || v >= *darkCount) continue;
            if (!found || v > *brightCount) {
                *brightCount = v;
                *brightLevel = uint32_t(l);
                found = true;
            }
        }
    }
    // The mirror case: no pixel below 129, so the substitute is searched from 122 upwards, below
    // the bright count.
    if (*darkCount == 0 && *darkLevel == 0) {
        bool found = false;
        for (int l = 122; l <= 255; ++l) {
            const uint32_t v = uint32_t(h[l]);
            if (v == 0 || !IsNewMax(h, l, h[l]) || v >= *brightCount) continue;
            if (!found || v > *darkCount) {
                *darkCount = v;
                *darkLevel = uint32_t(l);
                found = true;
            }
        }
    }
    return 0;
}

int32_t ImvaSinglePeakTest(const int32_t h[256], int32_t n, int32_t* flag) {
    *flag = 1;
    // Any other peak above 35 percent of the greatest ends the test at once: with a greatest count
    // of 1000, one of 400 is enough.
    const PeakScan scan(h);
    const Peak g = scan.greatest;
    for (int i = 0; i < scan.n; ++i)
        if (scan.list[i].level != g.level && scan.list[i].count > int32_t(g.count * 0.35)) {
            *flag = 0;
            return 0;
        }
    const int32_t floorLimit = int32_t(n * 0.0027);
    const int32_t half = int32_t(g.count * 0.5);
    int rightFloor = -1, rightHalf = -1;
    for (int j = g.level + 1; j <= 255 && (rightFloor < 0 || rightHalf < 0); ++j) {
        if (rightFloor < 0 && h[j] < floorLimit && h[j] < g.count) rightFloor = j - g.level;
        if (rightHalf < 0 && h[j] < half && h[j] < g.count) rightHalf = j - g.level;
    }
    if (rightFloor < 0) rightFloor = 255 - g.level;
    if (rightHalf < 0) rightHalf = 255 - g.level;
    int leftFloor = -1, leftHalf = -1;
    // Unlike the right side, this walk stops at the floor bin. The half test comes first so that
    // one bin can settle both distances.
    for (int k = g.level - 1; k >= 0 && leftFloor < 0; --k) {
        if (leftHalf < 0 && h[k] < half && h[k] < g.count) leftHalf = g.level - k + 1;
        if (h[k] < floorLimit && h[k] < g.count) leftFloor = g.level - k + 1;
    }
    if (leftFloor < 0) leftFloor = g.level == 0 ? 0 : g.level + 1;
    if (leftHalf < 0) leftHalf = 0;
    // A peak at 200 with floor bins at 190 and 215 has left 11 and right 15: the sum of 26 and the
    // difference of 4 both pass. Lopsided flanks count against the peak only if it is also at
    // least 26 wide at half height.
    if (rightFloor + leftFloor > 70) *flag = 0;
    if (std::abs(rightFloor - leftFloor) >= 26 && rightHalf + leftHalf >= 26) *flag = 0;
    // For a dark main peak, one further peak above 0.8 percent of the pixels is tolerated, two are
    // not.
    if (*flag == 1 && g.level < 80 && scan.n > 0) {
        int strong = 0;
        for (int i = 0; i < scan.n; ++i)
            if (scan.list[i].level != g.level && scan.list[i].count > int32_t(n * 0.008)) ++strong;
        if (strong > 1) *flag = 0;
    }
    return 0;
}

int32_t ImvaTwoPeakTest(const int32_t h[256], int32_t n, int32_t* flag) {
    *flag = 0;
    int32_t floorLimit = int32_t(n * 0.0037);
    // For small n the product truncates to 0, and no count could be below that; with 1, empty bins
    // still end a flank.
    if (floorLimit < 1) floorLimit = 1;
    const PeakScan scan(h);
    const Peak g = scan.greatest;
    Peak second{0, 0};
    bool any = false;
    for (int i = 0; i < scan.n; ++i) {
        const Peak& p = scan.list[i];
        // any lets the first other peak in whatever its count. Equal counts keep the lower level.
        if (p.level != g.level && (!any || p.count > second.count)) {
            second = p;
            any = true;
        }
    }
    const int32_t minor = int32_t(g.count * 0.15);
    bool third = false;
    if (second.count > minor && scan.n > 2) {
        for (int i = 0; i < scan.n && !third; ++i) {
            const Peak& p = scan.list[i];
            if (p.level == g.level || p.level == second.level) continue;
            // A third peak matters only if it is heavy enough and more than 20 levels from both
            // others, so shoulders of the two are ignored.
            third = (p.count > second.count / 2 || p.count > minor) && std::abs(p.level - g.level) > 20 &&
                    std::abs(p.level - second.level) > 20;
        }
    }
    const bool middle = g.level >= 46 && g.level <= 139;
    // A greatest peak in the middle range needs a second above 15 percent of it. Outside that
    // range the second must stay below half: 1000 at level 200 with a second of 500 fails.
    if (middle && second.count <= minor) return 0;
    if (!middle && second.count >= g.count / 2) return 0;
    const Extent eg = Extents(h, g, floorLimit);
    const Extent es = second.count != 0 ? Extents(h, second, floorLimit) : Extent{};
    const int sumG = eg.right + eg.left, sumS = es.right + es.left;
    // The greatest peak may be at most 9 narrower than the second: 20 against 30 fails. A second
    // count of 0 has zero extents, which pass the width and balance limits.
    if (sumG <= 51 && sumS <= 51 && sumG >= sumS - 9 && std::abs(eg.right - eg.left) < 25 &&
        std::abs(es.right - es.left) < 25 && !third)
        *flag = 1;
    return 0;
}

}  // namespace imva
