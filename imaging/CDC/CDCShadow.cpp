/* Shadow detection across a border: a luminance profile averaged along short
 * crossing lines and a state machine over its differences; and the
 * rotated-border compensation along the image edges. */
#include <algorithm>
#include <cmath>
#include <vector>

#include "CDCCommon.h"
#include "CDCCropping.h"

namespace imva {
namespace {

// Turns short lines crossing a border into an averaged brightness profile and walks over its
// differences to tell how far a shadow reaches into the page; a separate part counts edge pixels
// along the image's sides for a rotated page. Build makes the profile for both detectors, which
// then run their own state machines over it from outside the border inwards, with offset 0 at the
// border. cdcCompensateRotatedBorder shares no data with them and works on an edge image alone.
constexpr const char* kSrc = "CDCCropping.c";

enum Drop { kNone, kDropped, kDeep };

/* The averaged profile: D[t] for t > k0 and the means, indexed from -K. */
struct Profile {
    // K is the number of offsets before 0, E the first one past the end, and k0 the first that has
    // samples; entries before k0 stay 0.
    int K = 0, E = 0, k0 = 0;
    std::vector<int> D, mean;
    int d(int k) const { return D[size_t(k + K)]; }
    int m(int k) const { return mean[size_t(k + K)]; }
};

/* Builds the profile; 1, 105 (nothing to average) or -2. */
int Build(const CdcShadowArgs& a, bool rows, Profile* p) {
    if (!a.lum || a.W < 1 || a.H < 1 || a.step < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Wrong parameters\n");
        return kCdcWrongParams;
    }
    if (!a.list || !a.table || a.listLength < a.used || a.used < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! No shadow.\n");
        return kCdcNoShadow;
    }
    p->K = a.outside;
    p->E = a.inside;
    const int n = a.outside + a.inside;
    std::vector<long> sum(static_cast<size_t>(n), 0);
    std::vector<int> cnt(static_cast<size_t>(n), 0);
    // Takes the middle lines of the list: with 100 entries and 30 used, 50 - 15 gives 35 to 64;
    // with 80 used, 20 / 2 gives 10 to 89.
    const int start = a.used < a.listLength / 2 ? a.listLength / 2 - a.used / 2 : (a.listLength - a.used) / 2;
    bool any = false;
    for (int i = start; i < start + a.used; ++i) {
        const int q = a.list[i];
        for (int k = -a.outside; k < a.inside; ++k) {
            int x, y;
            if (rows) { /* top/bottom: down a column */
                x = q;
                y = a.origin + a.table[q] + k * a.direction;
            } else {
                y = q;
                x = a.origin - a.table[q] + k * a.direction;
            }
            if (x < 0 || x >= a.W || y < 0 || y >= a.H) continue;
            sum[size_t(k + a.outside)] += a.lum[size_t(y) * a.step + x];
            ++cnt[size_t(k + a.outside)];
            any = true;
        }
    }
    // Offsets wholly outside the image are skipped, but not past 0: the profile must begin at the
    // border or before it.
    int k0 = -a.outside;
    while (k0 <= 0 && cnt[size_t(k0 + a.outside)] == 0) ++k0;
    if (!any || k0 > 0) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! No shadow.\n");
        return kCdcNoShadow;
    }
    p->k0 = k0;
    p->D.assign(size_t(n), 0);
    p->mean.assign(size_t(n), 0);
    const int base = a.outside;
    p->mean[size_t(k0 + base)] = int(sum[size_t(k0 + base)] / cnt[size_t(k0 + base)]);
    // The first entry has no predecessor and holds the mean itself, which cdcDetectShadowTB reads
    // as a rise when a drop follows directly.
    p->D[size_t(k0 + base)] = p->mean[size_t(k0 + base)];
    for (int k = k0 + 1; k < a.inside; ++k) {
        const int c = cnt[size_t(k + base)];
        // Without samples the mean is 0, so D there is minus the previous mean and looks like a
        // drop.
        p->mean[size_t(k + base)] = c ? int(sum[size_t(k + base)] / c) : 0;
        p->D[size_t(k + base)] = p->mean[size_t(k + base)] - p->mean[size_t(k - 1 + base)];
    }
    return kCdcOk;
}

// Offsets inside the border become negative, 6 giving -6; a stop before the border, such as -3,
// gives 0.
int StopValue(int P) { return P >= 0 ? -P : 0; }

/* Looks forward from t + 1 after a drop: k - 1 at a rise, k at a drop, else t. */
int LookForward(const Profile& p, int t, int large) {
    for (int k = t + 1; k < p.E; ++k) {
        if (p.d(k) >= large) return k - 1;
        if (p.d(k) <= -large) return k;
    }
    return t;
}

}  // namespace

int cdcDetectShadowTB(const CdcShadowArgs& a, int* result) {
    IMVA_LOG(kCdcL6, kSrc, "In\n");
    if (!result) return kCdcWrongParams;
    *result = 0;
    Profile p;
    const int built = Build(a, true, &p);
    if (built != kCdcOk) return built;
    // T bounds the zone where single large steps count: inside 40 and margin 10 give 30, inside 12
    // still gives 10.
    const int T = std::max(a.inside - a.margin, a.margin);
    // F and S are the length and sum of the current run of gentle rises, Z the flat or falling
    // steps counted until a gentle rise is seen at or outside the border.
    int F = 0, S = 0, Z = 0;
    bool started = false;
    Drop drop = kNone;
    for (int t = p.k0 + 1; t < p.E; ++t) {
        const int D = p.d(t);
        if (t < T) {
            if (D <= -a.deepDrop || (drop != kDeep && D <= -a.largeStep)) {
                // A drop right after a rise ends the walk here; otherwise it is held for one more
                // step, since continue skips the reset of drop at the loop's end.
                if (p.d(t - 1) > a.leastRise) {
                    *result = StopValue(t);
                    return kCdcOk;
                }
                F = S = 0;
                drop = D <= -a.deepDrop ? kDeep : kDropped;
                continue;
            }
            if (D >= a.largeStep) {
                *result = StopValue(t);
                return kCdcOk;
            }
        }
        if (D < a.leastRise || D >= a.largeStep) {
            // A finished run still counts when it was long enough with a sum over longSum, or of
            // any length with a sum over shortSum.
            if ((F >= a.shortRun && S > a.longSum) || (F > 0 && S > a.shortSum)) {
                *result = StopValue(t);
                return kCdcOk;
            }
            F = S = 0;
            if (!started) {
                if (D < 1) {
                    ++Z;
                } else if (Z >= a.flatRun) {
                    *result = StopValue(t);
                    return kCdcOk;
                } else {
                    Z = 0;
                }
            }
        } else {
            ++F;
            S += D;
            if (t < 1) {
                started = true;
            } else if (!started) {
                if (Z >= a.flatRun) {
                    *result = StopValue(t);
                    return kCdcOk;
                }
                Z = 0;
            }
        }
        // The step after the last drop decides: a deep drop stops here, a lesser one at the next
        // large step LookForward finds.
        if (drop == kDeep) {
            *result = StopValue(t);
            return kCdcOk;
        }
        if (drop == kDropped) {
            *result = StopValue(LookForward(p, t, a.largeStep));
            return kCdcOk;
        }
        // Steps beyond shortRun are taken back: at t = 9 with F = 6 and shortRun = 4 the stop is
        // 7, so the result is -7.
        if (S >= a.shortSum && F >= a.shortRun) {
            *result = StopValue(t - std::max(F - a.shortRun, 0));
            return kCdcOk;
        }
        if (F >= a.longRun && t > 0) return kCdcOk;
        drop = kNone;
    }
    return kCdcOk;
}

int cdcDetectShadowLR(const CdcShadowArgs& a, int* result) {
    IMVA_LOG(kCdcL6, kSrc, "In\n");
    if (!result) return kCdcWrongParams;
    *result = 0;
    Profile p;
    const int built = Build(a, false, &p);
    if (built != kCdcOk) return built;
    const int T = std::max(a.inside - a.margin, a.margin);
    int F = 0, S = 0, Z = 0, Y = 0;
    Drop drop = kNone;
    // Y and Z sum and count the levels of flat or falling steps; a mean of up to 101 makes the
    // stretch dark.
    auto darkFlat = [&] { return Z > 0 && Y / Z <= 101; };
    auto finish = [&](int P, bool testing, int t) {
        // In mode 0 a dark stretch moves the stop to t itself; in other modes this happens only at
        // the profile's end, where t is E.
        if (testing && darkFlat() && (a.mode == 0 || t >= p.E))
            *result = -t;
        else
            *result = StopValue(P);
        return kCdcOk;
    };
    for (int t = p.k0 + 1; t < p.E; ++t) {
        const int D = p.d(t), M = p.m(t);
        bool toFive = false;
        if (t < T) {
            if (D <= -a.deepDrop) {
                F = S = 0;
                drop = kDeep;
                continue;
            }
            if (drop != kDeep && D <= -a.largeStep) {
                F = S = 0;
                drop = kDropped;
                continue;
            }
            if (D >= a.largeStep) return finish(a.mode == 0 ? t : 0, Z > 0 && F == 0, t);
        } else if (D >= a.largeStep) {
            if (Z < a.flatRun) {
                Y = S = Z = F = 0;
                toFive = true;
            } else {
                int P = t < 2 ? 0 : t - 1;
                // Z == 0 keeps the division valid when flatRun is 0; a bright stretch in mode 0
                // gives no shadow.
                if (a.mode == 0 && (Z == 0 || Y / Z > 101)) P = 0;
                return finish(P, Z > 0, t);
            }
        }
        if (!toFive) {
            if (D >= 0 && D < a.largeStep) {
                ++F;
                S += D;
                if (D == 0) {
                    if (F >= a.shortRun) {
                        Y = Z = 0;
                    } else {
                        Y += M;
                        ++Z;
                    }
                } else if (Z >= a.flatRun) {
                    int P = t < 2 ? 0 : t - 1;
                    if (a.mode == 0 && (Z == 0 || Y / Z > 101)) P = 0;
                    return finish(P, false, t);
                } else {
                    Y = Z = 0;
                }
            } else if (D < 0) {
                if (D > -a.largeStep) {
                    ++F;
                    // A small fall ends the run; when that run, fall included, was long and rose
                    // enough, mode 0 stops at its start: t = 8 with F = 5 gives 3.
                    if (D + S >= a.longSum && F >= a.shortRun)
                        return finish(a.mode == 0 ? std::max(t - F, 0) : 0, false, t);
                }
                ++Z;
                Y += M;
                S = F = 0;
            }
        }
        if (drop == kDeep) return finish(a.mode == 0 ? t : 0, Z > 0 && F == 0, t);
        if (drop == kDropped) return finish(a.mode == 0 ? LookForward(p, t, a.largeStep) : 0, Z > 0 && F == 0, t);
        if (F >= a.shortRun && S >= a.longSum)
            return finish(a.mode == 0 ? std::max(t - F, 0) : 0, Z > 0 && F == 0, t);
        drop = kNone;
    }
    // Reached without a stop: a dark stretch lasting to the end gives -E, anything else 0.
    return finish(0, Z > 0 && F == 0, p.E);
}

int cdcCompensateRotatedBorder(const uint8_t* edge, int width, int height, int step, double angle, int* top,
                               int* left, int* right, int* bottom, int depth, int longestGap, int shortestRun) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (!top || !left || !right || !bottom) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters - Null pointers.\n");
        return kCdcMissingArrays;
    }
    // Cleared before the checks below, so an upright page or a call they reject leaves zeros in
    // all four arrays.
    if (width > 0) std::fill(top, top + width, 0), std::fill(bottom, bottom + width, 0);
    if (height > 0) std::fill(left, left + height, 0), std::fill(right, right + height, 0);
    if (angle > -0.1 && angle < 0.1) return kCdcOk;
    if (!edge || width < shortestRun || height < shortestRun) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters - Bad edge image.\n");
        return kCdcWrongParams;
    }
    // With depth below shortestRun, and that no larger than width and height, the inward reads
    // stay inside the image.
    if (longestGap >= shortestRun || depth >= shortestRun) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    const bool positive = angle > 0;
    /* One image edge: runs along it, each counted inward from its anchor. */
    auto side = [&](int length, int* out, auto at, auto inward, bool anchorFirst) {
        int i = 0;
        while (i < length) {
            if (!at(i)) {
                ++i;
                continue;
            }
            int end = i, gap = 0, j = i + 1;
            for (; j < length; ++j) {
                if (at(j)) {
                    end = j;
                    gap = 0;
                } else if (++gap > longestGap) {
                    break;
                }
            }
            const int len = end - i + 1;
            if (len > shortestRun) {
                const int anchor = anchorFirst ? i : end;
                int n = 0;
                for (int k = 0; k < len; ++k) {
                    const int pos = anchorFirst ? anchor + k : anchor - k;
                    for (int dd = 0; dd < depth; ++dd) n += (inward(pos, dd) & 0xF0) != 0;
                }
                out[anchor] = n;
            }
            // Goes on past the zeros already tested: a run ending at 20 with a gap broken off at
            // 23 resumes at 24.
            i = end + 1 + gap;
        }
    };
    const uint8_t* e = edge;
    auto px = [&](int x, int y) { return e[long(y) * step + x]; };
#pragma omp parallel sections
    {
#pragma omp section
        side(width, top, [&](int x) { return px(x, 0) != 0; }, [&](int x, int dd) { return px(x, dd); }, positive);
#pragma omp section
        side(width, bottom, [&](int x) { return px(x, height - 1) != 0; },
             [&](int x, int dd) { return px(x, height - 1 - dd); }, !positive);
#pragma omp section
        side(height, left, [&](int y) { return px(0, y) != 0; }, [&](int y, int dd) { return px(dd, y); }, !positive);
#pragma omp section
        side(height, right, [&](int y) { return px(width - 1, y) != 0; },
             [&](int y, int dd) { return px(width - 1 - dd, y); }, positive);
    }
    return kCdcOk;
}

}  // namespace imva
