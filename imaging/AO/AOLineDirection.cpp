/* Direction of the text lines of a window from its character candidates:
 * angles between the centres of neighbouring characters of similar size
 * pile up along the lines; of that direction and the one at right angles,
 * the one whose projection profile shows the clearer line structure wins. */
#include <initializer_list>
#include <cmath>

#include "AOPreprocess.h"

namespace imva {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

bool Elongated(int32_t w, int32_t h) { return w > 3 * h || h > 3 * w; }

// Tested both ways to drop nested boxes; it also drops the pairing of a candidate with itself when
// its centre lies in its own box.
bool CentreInside(const AOPositionCandidate& c, const AOPositionCandidate& box) {
    return c.centreX >= box.minX && c.centreX <= box.maxX && c.centreY >= box.minY && c.centreY <= box.maxY;
}

// Projects the centres onto the axis across theta, in 10-bit fixed point, and widens each to 11
// cells. The score is 1000 less the covered cells, plus the peak and twice the edges, so centres
// that gather into few narrow bands score high. Projections 100, 101 and 140 give len 50, 28 gaps,
// peak 2 and one edge: 982.
int32_t Score(const AOPositionCandidate* candidates, int32_t n, int32_t theta, int32_t* projections,
              int32_t* profile, int32_t profileLength) {
    const double radians = theta * 3.141592653589793 / 180.0;
    const int32_t c = int32_t(std::cos(radians) * 1024), s = int32_t(std::sin(radians) * 1024);
    int32_t lowest = 0, highest = 0;
    for (int32_t i = 0; i < n; ++i) {
        projections[i] = (c * candidates[i].centreY + s * candidates[i].centreX) >> 10;
        if (i == 0 || projections[i] < lowest) lowest = projections[i];
        if (i == 0 || projections[i] > highest) highest = projections[i];
    }
    // The margin of 5 keeps the lowest centre's whole band at index 0 and above.
    const int32_t lo = lowest - 5;
    int32_t len = highest - lo + 5;
    if (len > profileLength - 1) len = profileLength - 1;
    for (int32_t i = 0; i < profileLength; ++i) profile[i] = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = projections[i] - lo;
        for (int32_t k = v - 5; k <= v + 5; ++k)
            if (k >= 0 && k < profileLength) ++profile[k];
    }
    int32_t gaps = 0, edges = 0, peak = 0;
    bool run = true;
    for (int32_t i = 0; i < len; ++i) {
        if (profile[i] == 0) {
            ++gaps;
            if (run) ++edges;
            run = false;
        } else {
            if (profile[i] > peak) peak = profile[i];
            // A gap ends only where more than two centres overlap, so sparse bands add no edge.
            if (!run && profile[i] > 2) {
                ++edges;
                run = true;
            }
        }
    }
    return gaps - len + 1000 + peak + 2 * edges;
}

}  // namespace

// Returns 0 in every case; with fewer than three candidates *direction is left as the caller set
// it.
int32_t AOPEstimateLineDirection(const AOPositionCandidate* candidates, int32_t n, int32_t* projections,
                                 int32_t* profile, int32_t profileLength, int32_t* direction) {
    if (n < 3) return 0;
    // Above 20 candidates only every q-th serves as the first of a pair, against all others: 100
    // candidates give q = 5. An elongated one is passed over by a single step, so the next
    // candidate takes its turn.
    const int32_t q = n <= 20 ? 1 : n / 20;
    int32_t bins[361] = {};
    for (int32_t i = 0; i < n;) {
        const AOPositionCandidate& a = candidates[i];
        if (Elongated(a.width, a.height)) {
            ++i;
            continue;
        }
        const int32_t area = a.width * a.height;
        const int64_t reach = 2 * int64_t(a.width + a.height);
        for (int32_t j = 0; j < n; ++j) {
            const AOPositionCandidate& b = candidates[j];
            const int32_t other = b.width * b.height;
            if (other < (area >> 1) || other > 2 * area || Elongated(b.width, b.height)) continue;
            if (CentreInside(a, b) || CentreInside(b, a)) continue;
            const int32_t dx = a.centreX - b.centreX, dy = a.centreY - b.centreY;
            if (int64_t(dx) * dx + int64_t(dy) * dy > reach * reach) continue;
            int32_t bin;
            if (dx == 0) {
                bin = dy > 0 ? 270 : 90;
            } else {
                // The sign is turned round: dx 10, dy 5 gives g = 26 and bin 334, while dy -5
                // gives bin 26. Swapping the two candidates changes the bin only when dx is 0.
                const int32_t g = int32_t(std::atan(double(dy) / dx) * kDegreesPerRadian);
                bin = g <= 0 ? -g : 360 - g;
            }
            ++bins[bin];
        }
        i += q;
    }
    // Weights 1, 2, 1 around the circle, so that bins 359 and 0 are neighbours. The bins filled
    // above lie in 0 to 90 and 270 to 359, hence the two search ranges.
    auto smoothed = [&](int32_t k) { return bins[(k + 359) % 360] + 2 * bins[k] + bins[(k + 1) % 360]; };
    int32_t best = smoothed(0) >= smoothed(359) ? 0 : 359;
    for (int32_t k = 1; k <= 90; ++k)
        if (smoothed(k) > smoothed(best)) best = k;
    for (int32_t k = 270; k <= 358; ++k)
        if (smoothed(k) > smoothed(best)) best = k;
    // The right angle, kept within the same ranges: 334 becomes 64, 26 becomes 296 and 90 becomes
    // 0.
    const int32_t across = best > 90 ? best - 270 : (best == 90 ? 0 : best + 270);
    int32_t bestScore = 0;
    // The histogram's own direction goes first and wins a tie.
    for (const int32_t theta : {best, across}) {
        const int32_t score = Score(candidates, n, theta, projections, profile, profileLength);
        if (score > bestScore) {
            bestScore = score;
            *direction = theta;
        }
    }
    return 0;
}

}  // namespace imva
