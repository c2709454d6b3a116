/* Colours of interest: the peaks of a smoothed histogram with a valley on
 * each side, their reach and area, and the colour around a target value of
 * a two-dimensional histogram. */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "BGP.h"
#include "BGPLog.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Turns a histogram into an ordered list of valley and peak events, then measures each peak
// between its valleys and reports either the largest colour or the one around a target.
// BuildEvents works on the differences between neighbouring bins and puts a valley directly before
// and after each peak; bgpGetCOIInfo indexes the list on that promise. bgpGetCOIInfo2D sums a band
// of a two-dimensional histogram into a 256-bin profile, smooths it in place with bgpGaussianBlur
// and hands it to bgpGetCOIInfo in target mode. Results leave through pointers, and some are
// written only when there is something to report, so callers preset them.
constexpr const char* kSrc = "BGPDetection.c";

struct Event {
    bool peak;
    int32_t pos;
};

/* The ordered valley and peak events of a histogram of n bins. */
void BuildEvents(const int32_t* h, int32_t n, const int32_t* D, int32_t peakThr, int32_t low,
                 std::vector<Event>& ev) {
    const int32_t e = n - 1;
    // D has entries 0 to n. The tests below look up to two bins ahead, and a difference past the
    // end reads as 0, a flat course.
    auto d = [&](int32_t k) { return k <= n ? D[k] : 0; };
    auto firstReaching = [&](int32_t from, int32_t to, int32_t none) {
        for (int32_t b = from; b < to; ++b)
            if (h[b] >= low) return b;
        return none;
    };
    // Unlike the main loop this search ignores the low threshold, so it also finds a valley that
    // was passed over for being too shallow in count.
    auto valleyBetween = [&](int32_t from, int32_t to) {
        for (int32_t l = from; l < to; ++l)
            if (d(l) <= 0 && d(l + 1) > 0) return l;
        return -1;
    };
    for (int32_t k = 1; k <= e; ++k) {
        const int32_t v = h[k];
        if (v < low || (d(k) == 0 && d(k + 1) == 0)) continue;
        // A top may be flat for one step: with 10, 50, 50, 30 the rise to the first 50 is followed
        // by 0 and then -20, which still counts as a peak. A valley is the mirror image, without
        // the peak threshold.
        const bool peak = v >= peakThr && d(k) >= 0 && (d(k + 1) < 0 || (d(k + 1) == 0 && d(k + 2) < 0));
        const bool valley = !peak && d(k) <= 0 && (d(k + 1) > 0 || (d(k + 1) == 0 && d(k + 2) > 0));
        if (!peak && !valley) continue;
        // The peak moves one bin on when the step after it is no larger than the step before it.
        // With 10, 50, 40 the steps are 40 and -10, so the bin holding 40 is taken; with 30, 50,
        // 10 the peak stays on 50.
        const int32_t at = (k < e && std::abs(int64_t(d(k + 1))) <= std::abs(int64_t(d(k)))) ? k + 1 : k;
        if (ev.empty()) {
            if (valley) {
                ev.push_back({false, k});
            } else {
                // A peak that comes first gets an opening valley at the first bin that reaches the
                // low threshold, or at bin 0, because a peak must never start the list.
                ev.push_back({false, firstReaching(0, k, 0)});
                ev.push_back({true, at});
            }
        } else if (valley) {
            ev.push_back({false, k});
        } else if (!ev.back().peak) {
            ev.push_back({true, at});
        } else {
            const int32_t p = ev.back().pos;
            const int32_t l = valleyBetween(p + 1, k);
            if (l >= 0) {
                ev.push_back({false, l});
                ev.push_back({true, at});
            } else {
                // Two peaks with no valley between them become one at their midpoint: 100 and 105
                // give 102.
                ev.back().pos = (p + k) / 2;
            }
        }
    }
    // The loop cannot report the last bin, since the difference after it repeats the one before it
    // and never changes sign. A histogram still rising there gets its peak here.
    if (e >= 1 && h[e] >= peakThr && d(e - 1) > 0 && d(e) > 0) {
        if (ev.empty()) {
            ev.push_back({false, firstReaching(0, e, 0)});
            ev.push_back({true, e});
        } else if (!ev.back().peak) {
            const int32_t q = ev.back().pos;
            // This second valley follows the earlier one directly. The peak is then measured from
            // the nearer of the two.
            ev.push_back({false, firstReaching(q + 1, e, q + 1)});
            ev.push_back({true, e});
        } else {
            const int32_t p = ev.back().pos;
            const int32_t l = valleyBetween(p + 1, e);
            if (l >= 0) {
                ev.push_back({false, l});
                ev.push_back({true, e});
            } else {
                ev.back().pos = (p + e) / 2;
            }
        }
    }
    // The closing valley is the first bin after the last peak that falls below the low threshold,
    // or the last bin. Without it the caller would read past the end of the list.
    if (!ev.empty() && ev.back().peak) {
        const int32_t p = ev.back().pos;
        int32_t close = e;
        for (int32_t b = p + 1; b <= e; ++b)
            if (h[b] < low) {
                close = b;
                break;
            }
        ev.push_back({false, close});
    }
}

}  // namespace

// Takes the peaks from BuildEvents, gives each an area, a reach to both sides and a join count,
// and keeps the best two by area. With lFindTarget set it reports the peak whose valleys enclose
// lTarget instead. With no peak at all only the two end positions are written, so the caller must
// preset plFound and the other outputs.
int32_t bgpGetCOIInfo(const int32_t* plHistogram, int32_t lCount, int32_t lPeakThreshold, int32_t lLowThreshold,
                      int32_t lMinArea, int32_t lJoinPercent, int32_t lFindTarget, int32_t lTarget,
                      int32_t lWantEnds, int32_t* plFirstPeak, int32_t* plLastPeak, int32_t* plFound,
                      int32_t* plPeakCount, int32_t* plJoinCount, int32_t* plValue, int32_t* plRangeL,
                      int32_t* plRangeH, int32_t* plValleySum, int32_t* plJoins, int32_t* plHasSecond,
                      int32_t* plSecondValue, int32_t* plSecondRatio) {
    BGP_LOG(kBgpLogDeep, "In\n");
    // The pointers are tested here because the parameter check calls this too, when they may be
    // null. The pair -1 and lCount stands for no peaks.
    auto ends = [&](int32_t first, int32_t last) {
        if (!lWantEnds) return;
        if (plFirstPeak) *plFirstPeak = first;
        if (plLastPeak) *plLastPeak = last;
    };
    if (!plHistogram || !plFound || !plPeakCount || !plJoinCount || !plValue || !plRangeL || !plRangeH ||
        lCount < 1 || (lWantEnds && (!plFirstPeak || !plLastPeak))) {
        BGP_WRONG_PARAM();
        ends(-1, lCount);
        BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", kBgpWrongParam);
        return kBgpWrongParam;
    }
    const int32_t n = lCount;
    // Worked out in 64 bits, so that a huge count is answered as out of memory rather than
    // wrapping to a small size.
    const uint64_t bytes = 3ull * (uint64_t(n) + 64) * 4;
    int32_t* work = bytes <= UINT32_MAX
                        ? static_cast<int32_t*>(bgpAllocateMemoryInternal(nullptr, uint32_t(bytes)))
                        : nullptr;
    if (!work) {
        BGP_NO_MEMORY(bytes);
        ends(-1, lCount);
        BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", kBgpNoMemory);
        return kBgpNoMemory;
    }
    const int32_t* h = plHistogram;
    int32_t* D = work;
    if (n == 1) {
        D[0] = D[1] = 0;
    } else {
        for (int32_t k = 1; k < n; ++k) D[k] = h[k] - h[k - 1];
        // Copying the outermost differences keeps the slope going at both ends, so the border
        // itself looks like neither a peak nor a valley.
        D[0] = D[1];
        D[n] = D[n - 1];
    }
    std::vector<Event> ev;
    BuildEvents(h, n, D, lPeakThreshold, lLowThreshold, ev);
    FreeMemoryInternal(work);

    std::vector<size_t> peaks;
    for (size_t i = 0; i < ev.size(); ++i)
        if (ev[i].peak) peaks.push_back(i);
    struct Colour {
        int64_t area = 0;
        int32_t value = 0, rangeL = 0, rangeH = 0, valleySum = 0, joins = 0;
    };
    Colour largest, target;
    // Starting both ranks at the minimum area keeps smaller colours out of first and second place.
    largest.area = lMinArea;
    int64_t secondArea = lMinArea;
    int32_t secondValue = 0, large = 0, joinCount = 0, prevJoin = 0;
    bool haveTarget = false;
    const int32_t e = n - 1;
    for (size_t j = 0; j < peaks.size(); ++j) {
        const int32_t P = ev[peaks[j]].pos, Lv = ev[peaks[j] - 1].pos, Rv = ev[peaks[j] + 1].pos;
        const int64_t yP = h[std::clamp(P, 0, e)], yL = h[Lv], yR = h[Rv];
        const int64_t wl = P - Lv, wr = Rv - P;
        int64_t extL = 0, areaL = 0, extR = 0, areaR = 0;
        const int64_t dl = std::llabs(yP - yL), dr = std::llabs(yP - yR);
        if (dl >= 1 && dl >= lLowThreshold) {
            // The flank is carried on in a straight line from the peak through the valley down to
            // zero. With a peak of 100, a valley of 20 and 8 bins between them, the reach beyond
            // the valley is 8 * 20 / 80 = 2 bins.
            extL = std::max<int64_t>(wl * yL / dl, 0);
            // The reach stops halfway to the neighbouring peak, so that one colour does not claim
            // the other's bins.
            if (j > 0) extL = std::min<int64_t>(extL, (Lv - ev[peaks[j - 1]].pos) / 2);
            areaL = (extL * yL) >> 2;
        }
        if (dr >= 1 && dr >= lLowThreshold) {
            extR = std::max<int64_t>(wr * yR / dr, 0);
            if (j + 1 < peaks.size()) extR = std::min<int64_t>(extR, (ev[peaks[j + 1]].pos - Rv) / 2);
            areaR = (extR * yR) >> 2;
        }
        int64_t body = 0;
        // Both valley bins are included, so a valley shared by two peaks counts in the area of
        // each.
        for (int32_t b = Lv; b <= Rv; ++b) body += h[b];
        Colour c;
        // Both ranges are distances from the peak, not bin numbers; bgpGetCOIInfo2D relies on this
        // when it converts them.
        c.rangeL = int32_t(extL + wl);
        c.rangeH = int32_t(extR + wr);
        c.area = areaL + areaR + body;
        c.valleySum = int32_t(std::clamp<int64_t>(yL + yR, INT32_MIN, INT32_MAX));
        c.value = std::clamp(P, 0, e);
        int32_t join = 0;
        if (j + 1 < peaks.size()) {
            const int64_t ratio = yP == 0 ? 9999 : yR * 100 / yP;
            // Neighbouring peaks count as joined when the valley between them is high in itself or
            // relative to this peak. With a peak of 200, a valley of 40 and a limit of 15 percent
            // the ratio is 20, so they join. The join is credited to both peaks, which gives each
            // 0 to 2.
            if (yR >= lPeakThreshold || ratio >= lJoinPercent) join = 1;
        }
        joinCount += join;
        c.joins = join + prevJoin;
        prevJoin = join;
        // Both bounds are inclusive, so a target exactly on a shared valley ends up with the later
        // peak.
        if (lFindTarget && Lv <= lTarget && lTarget <= Rv) {
            target = c;
            haveTarget = true;
        }
        if (c.area >= lMinArea) ++large;
        // On equal areas the later peak takes first place and the earlier one drops to second.
        if (c.area >= largest.area) {
            secondArea = largest.area;
            secondValue = largest.value;
            largest = c;
        } else if (c.area >= secondArea) {
            secondArea = c.area;
            secondValue = c.value;
        }
    }
    if (!peaks.empty()) {
        const Colour& out = lFindTarget ? target : largest;
        *plFound = lFindTarget ? (haveTarget ? 1 : 0) : (large >= 1 ? 1 : 0);
        *plPeakCount = int32_t(peaks.size());
        *plJoinCount = joinCount;
        const bool any = lFindTarget ? haveTarget : large >= 1;
        *plValue = any ? out.value : 0;
        *plRangeL = any ? out.rangeL : 0;
        *plRangeH = any ? out.rangeH : 0;
        if (plValleySum) *plValleySum = any ? out.valleySum : 0;
        if (plJoins) *plJoins = any ? out.joins : 0;
        // The second colour is real only when two peaks reached the minimum area. The flag is set
        // to 1 here but never cleared, so the caller has to zero it first.
        if (!lFindTarget && large > 1 && plHasSecond && plSecondValue && plSecondRatio) {
            *plHasSecond = 1;
            *plSecondValue = secondValue;
            *plSecondRatio = largest.area == 0 ? 9999 : int32_t(secondArea * 100 / largest.area);
        }
        ends(ev[peaks.front()].pos, ev[peaks.back()].pos);
    } else {
        ends(-1, lCount);
    }
    BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", kBgpOk);
    return kBgpOk;
}

// Looks for the colour around lTarget along one axis of the table, using only the rows or columns
// within lBand of lCentre. A target with too few counts is no error: the call succeeds with
// plFound 0 and leaves the ranges untouched.
int32_t bgpGetCOIInfo2D(const int32_t* plHistogram2D, int32_t lByRow, int32_t lTarget, int32_t lCentre,
                        int32_t lBand, int32_t lSigmaIndex, int32_t lMaxRange, int32_t /*lTolerance*/,
                        int32_t lPeakThreshold, int32_t lLowThreshold, int32_t lMinArea, int32_t* plFound,
                        int32_t* plRangeL, int32_t* plRangeH, int32_t* plJoins) {
    BGP_LOG(kBgpLogDeep, "In\n");
    if (!plHistogram2D || !plFound || !plRangeL || !plRangeH || lTarget < 0 || lTarget > 255 || lCentre < 0 ||
        lCentre > 255) {
        BGP_WRONG_PARAM();
        if (plFound) *plFound = 0;
        BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", kBgpWrongParam);
        return kBgpWrongParam;
    }
    constexpr uint32_t kBytes = kHistEntries * 4;
    auto* buffer = static_cast<int32_t*>(AllocateMemoryInternal(nullptr, kBytes, kAllocZero));
    if (!buffer) {
        BGP_NO_MEMORY(kBytes);
        *plFound = 0;
        BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", kBgpNoMemory);
        return kBgpNoMemory;
    }
    // The blur clears and reads entries on both sides of the 256 bins, so the profile starts
    // inside the buffer.
    int32_t* profile = buffer + kHistPadding;
    auto row = [&](int32_t r) { return plHistogram2D + int64_t(r) * kHistEntries; };
    if (lByRow) {
        auto addRow = [&](int32_t r) {
            for (int32_t c = 0; c < 256; ++c) profile[c] += row(r)[c];
        };
        addRow(lCentre);
        // Rows outside the table are left out, not mirrored: centre 1 with band 2 adds rows 0 to
        // 3.
        for (int32_t k = 1; k <= lBand; ++k) {
            if (lCentre - k >= 0) addRow(lCentre - k);
            if (lCentre + k <= 255) addRow(lCentre + k);
        }
    } else {
        const int32_t c0 = std::max(lCentre - lBand, 0), c1 = std::min(lCentre + lBand, 255);
        for (int32_t i = 0; i < 256; ++i)
            for (int32_t c = c0; c <= c1; ++c) profile[i] += row(i)[c];
    }
    int32_t found = 0, rangeL = 0, rangeH = 0, joins = 0;
    int32_t result = bgpGaussianBlur(profile, profile, 256, kHistPadding, lSigmaIndex, 1, 0);
    if (result > 0) {
        // The thresholds are lowered to six tenths and rounded to the nearest whole number: 8
        // becomes 5.
        auto scale = [](int32_t x) { return int32_t(float(x) * 0.6f + 0.5f); };
        const int32_t low = scale(lLowThreshold), peak = scale(lPeakThreshold), area = scale(lMinArea);
        if (profile[lTarget] >= low) {
            int32_t peakCount = 0, joinCount = 0, value = 0, valleySum = 0;
            result = bgpGetCOIInfo(profile, 256, peak, low, area, 15, 1, lTarget, 0, nullptr, nullptr, &found,
                                   &peakCount, &joinCount, &value, &rangeL, &rangeH, &valleySum, &joins, nullptr,
                                   nullptr, nullptr);
            if (result > 0 && found) {
                // The ranges are moved from the peak to the target. For target 120, peak 124 and
                // ranges 10 and 9 they become 6 and 13, which still span 114 to 133. The cap comes
                // afterwards, so it limits the distance from the target.
                rangeL = std::min(lTarget - value + rangeL, lMaxRange);
                rangeH = std::min(value + rangeH - lTarget, lMaxRange);
            } else {
                found = 0;
            }
        }
    }
    FreeMemoryInternal(buffer);
    *plFound = found;
    if (found) {
        *plRangeL = rangeL;
        *plRangeH = rangeH;
        if (plJoins) *plJoins = joins;
    }
    BGP_LOG(kBgpLogDeep, "MSGOut: %d\n", result);
    return result;
}

}  // namespace imva
