/* Skew angle of a document: edge points sampled along the top, left and right
 * borders vote in pairs for the direction of the line through them; the
 * strongest window of angle bins gives the angle. */
#include "CDCGetSkewedAngle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CDCCommon.h"

namespace imva {
namespace {

// Samples edge pixels along the top, left and right borders of a page and turns every far-enough
// pair of them into a vote for a slope. The entry routine builds a table of fixed-point tangents,
// one per angle bin, and cdcGetTanMtx adds its votes to one histogram shared by all three borders.
// The top points are stored with y negated and the side points with x and y swapped, so one
// rotation falls into the same bin from each border. The strongest window of bins then gives the
// angle. Sample jitter comes from a generator seeded with the page's top position, so equal input
// gives equal results.
constexpr const char* kSrc = "CDCGetSkewedAngle.c";

}  // namespace

// Fills 31 words with the multiplicative step 16807 x mod (2^31 - 1), split by 127773 so that it
// stays within 32 bits, copies the first three behind them and discards 310 outputs. Seed 0
// becomes 1, since a zero word would stay zero.
CdcRandom::CdcRandom(uint32_t seed) {
    int32_t r[34];
    r[0] = seed == 0 ? 1 : int32_t(seed);
    for (int i = 1; i < 31; ++i) {
        const int32_t hi = r[i - 1] / 127773, lo = r[i - 1] % 127773;
        int32_t word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        r[i] = word;
    }
    for (int i = 31; i < 34; ++i) r[i] = r[i - 31];
    for (int i = 0; i < 34; ++i) state_[i] = uint32_t(r[i]);
    index_ = 34;
    for (int i = 0; i < 310; ++i) Next();
}

uint32_t CdcRandom::Raw() {
    /* r[i] = r[i - 31] + r[i - 3], kept in a ring of 34 words. */
    const uint32_t v = state_[(index_ - 31) % 34] + state_[(index_ - 3) % 34];
    // The slot being overwritten is 34 steps old; the recurrence looks back 31 at most, so 34
    // words are enough.
    state_[index_ % 34] = v;
    ++index_;
    return v;
}

int CdcRandom::Next() { return int(Raw() >> 1); }

// H and T point at the middle of their arrays and are read from -(N + 1) to N + 1. Votes are added
// to H without clearing it, so the caller zeroes it once. Pairs closer than minDistance in X are
// skipped, because a one-pixel error there would swing the slope too far.
void cdcGetTanMtx(const int* X, const int* Y, int n, int* H, const int* T, int N, int minDistance, int low,
                  int high) {
    IMVA_LOG(kCdcL7, kSrc, "In\n");
    int D = 0;
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const int dx = X[j] - X[i];
            if (std::abs(dx) < minDistance || dx == 0) continue;
            // Slope with 14 fraction bits; the product is formed in 64 bits. A rise of 7 over 384
            // gives 298, which a 0.1 degree table (286 at bin 10, 315 at bin 11) puts into bin 10.
            const int t = static_cast<int>(int64_t(Y[j] - Y[i]) * 16384 / dx);
            if (!(T[-(N + 1)] < t && t < T[N + 1])) continue;
            if (T[-1] < t && t < T[1]) {
                ++H[0];
                if (Y[i] >= low && Y[i] <= high && Y[j] >= low && Y[j] <= high) ++D;
                continue;
            }
            /* T[k] <= |t| < T[k + 1]: bin k on the side of the sign of t. */
            const int m = t > 0 ? t : -t;
            const int k = int(std::upper_bound(T + 1, T + N + 2, m) - T) - 1;
            if (k >= 1 && k <= N) ++H[t > 0 ? k : -k];
        }
    // Level pairs with both points in the band low..high, which the caller lays along the image
    // border, keep only 15 percent of their votes. Of 100 votes with D = 40, 66 remain.
    if (D > 0) H[0] = H[0] - D + static_cast<int>(0.15 * D + 0.5);
    IMVA_LOG(kCdcL7, kSrc, "Out\n");
}

int cdcGetSkewedAngle(uint8_t mask, const CDC_INFO* info, int halfGap, double* angle, float stepDeg, int perLine,
                      int halfWidth, int voteBase) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    CdcRandom random(uint32_t(info->nDocPos_Top));
    const int R = info->nResolution;
    const int top = info->nDocPos_Top, left = info->nDocPos_Left, right = info->nDocPos_Right;
    const int bottom = info->nDocPos_Bottom;
    const int docW = right - left, docH = bottom - top;
    const float wIn = float(docW) / float(R), hIn = float(docH) / float(R);
    const int hBase = wIn > 6 ? static_cast<int>(0.12 * R + 0.5) : static_cast<int>(0.08 * R + 0.5);
    const int vBase = hIn > 7   ? static_cast<int>(0.16 * R + 0.5)
                      : hIn > 6 ? static_cast<int>(0.12 * R + 0.5)
                                : static_cast<int>(0.04 * R + 0.5);
    float s = stepDeg;
    // The guard entry T[N + 1] lies at 45 degrees plus the step, so a step of 45 would ask for the
    // tangent of 90 degrees.
    if (s >= 45) return 0;
    int N;
    if (s < 0.05f) {
        s = 0.05f;
        N = 900;
    } else {
        N = static_cast<int>(45 / s + 0.5f);
    }
    int limit = hIn > 6 ? bottom - docH / 3 : bottom - (docH >> 3);
    if (limit < 0) limit = 0;
    int gapStart = 0, gapEnd = 0;
    // Rows within halfGap of nTopExRows are left out of the top scan. Without them both bounds
    // stay 0 and the second scan covers the whole range.
    if (info->nHasTopEx) {
        gapStart = std::max(1, info->nTopExRows - halfGap);
        gapEnd = info->nTopExRows + halfGap < info->nHeight - 1 ? info->nTopExRows + halfGap : info->nHeight - 2;
    }
    if (N < halfWidth) return 0;
    std::vector<int> hist(static_cast<size_t>(2 * N + 3), 0), tanTable(static_cast<size_t>(2 * N + 3), 0);
    int* H = hist.data() + N + 1;
    int* T = tanTable.data() + N + 1;
    const float u = (1.0f / float(N)) * 45.0f * float(kDegToRad);
    for (int k = 1; k <= N; ++k) {
        const float ku = float(k) * u;
        T[k] = static_cast<int>(std::tan(double(ku)) * 16384 + 0.5);
        T[-k] = -T[k];
    }
    T[N + 1] = static_cast<int>(std::tan(double(float((s + 45) * float(kDegToRad)))) * 16384 + 0.5);
    T[-(N + 1)] = -T[N + 1];
    const int stepMin = std::max(4, 400 / R);
    const int hStep = std::max(hBase, stepMin), vStep = std::max(vBase, stepMin);
    const int minStep = std::min(hStep, vStep);
    const int J = voteBase / minStep;
    const int capacity = std::max(docW, docH) * perLine / minStep + 4 * perLine;
    if (J > capacity || capacity < 1) return 0;
    std::vector<int> xs, ys;
    xs.reserve(size_t(capacity));
    ys.reserve(size_t(capacity));
    const uint8_t* map = info->pEdgeOrigin;
    const int step = info->nEdgeStep;
    auto at = [&](int x, int y) { return map[long(y) * step + x] & mask; };
    const int P = static_cast<int>(0.06 * R + 0.5);
    /* Top border. */
    const int nCols = (right - (hStep - (hStep >> 1)) - left) / hStep;
    for (int n = 0; n < nCols && int(xs.size()) < capacity; ++n) {
        int x = left + n * hStep;
        // Every fourth column is shifted by up to half a step, which breaks the regular spacing.
        // nCols keeps half a step free at the right for this.
        if (n % 4 == 1) x += random.Next() % hStep - (hStep >> 1);
        int got = 0;
        // A point counts only with a marked neighbour to its left or right, so lone specks and
        // thin vertical strokes are passed over. At most perLine points are taken per column over
        // both scans.
        auto scan = [&](int y0, int y1) {
            for (int y = y0; y < y1 && got < perLine; ++y)
                if (at(x, y) && (at(x - 1, y) || at(x + 1, y))) {
                    xs.push_back(x);
                    ys.push_back(-y);
                    ++got;
                }
        };
        scan(top, std::min(limit, gapStart));
        scan(std::max(top, gapEnd), limit);
    }
    cdcGetTanMtx(xs.data(), ys.data(), int(xs.size()), H, T, N, hStep, -P, P);
    /* Side borders. */
    const int start = top + (docH >> 4);
    const int nRows = (limit - (vStep - (vStep >> 1)) - start) / vStep;
    const int half = info->nWidth >> 1;
    for (int side = 0; side < 2 && nRows >= 1; ++side) {
        // Emptied for each side, so that no left point is paired with a right one.
        xs.clear();
        ys.clear();
        for (int n = 0; n < nRows; ++n) {
            int y = start + n * vStep;
            if (n % 4 == 1) y += random.Next() % vStep - (vStep >> 1);
            int got = 0;
            if (side == 0) {
                for (int x = left; x < half && got < perLine; ++x)
                    if (at(x, y) && (at(x, y + 1) || at(x, y - 1))) {
                        xs.push_back(y);
                        ys.push_back(x);
                        ++got;
                    }
            } else {
                for (int x = right - 1; x >= half && got < perLine; --x)
                    if (at(x, y) && (at(x, y + 1) || at(x, y - 1))) {
                        xs.push_back(y);
                        ys.push_back(x);
                        ++got;
                    }
            }
        }
        if (side == 0)
            cdcGetTanMtx(xs.data(), ys.data(), int(xs.size()), H, T, N, vStep, -P, P);
        else
            cdcGetTanMtx(xs.data(), ys.data(), int(xs.size()), H, T, N, vStep, info->nWidth - P, info->nWidth + P);
    }
    /* The strongest window of bins. */
    auto window = [&](int c) {
        int sum = 0;
        for (int k = c - halfWidth; k <= c + halfWidth; ++k) sum += H[k];
        return sum;
    };
    // The level window starts as the favourite and J is the least to beat; a tie keeps the smaller
    // angle.
    int best = std::max(J, window(0)), shift = 0;
    for (int t = 1; t <= N - halfWidth; ++t) {
        const int sm = window(-t);
        if (sm > best) best = sm, shift = -t;
        const int sp = window(t);
        if (sp > best) best = sp, shift = t;
    }
    int found = 0;
    if (best > J) {
        long M = 0;
        // The vote-weighted mean bin, converted to degrees and rounded to a multiple of s: with N
        // = 450 and s = 0.1 a mean of 12.34 gives 1.234 and then 1.2 degrees.
        for (int k = shift - halfWidth; k <= shift + halfWidth; ++k) M += long(k) * H[k];
        const float a = (float(M) / float(best)) / float(N) * 45.0f;
        const float q = a / s;
        const int qi = static_cast<int>(a >= 0 ? q + 0.5f : q - 0.5f);
        double value = double(s * float(qi));
        value = std::min(std::max(value, -45.0), 45.0);
        *angle = value;
        found = 1;
    }
    IMVA_LOG(kCdcL5, kSrc, "Out: nDoGetAngle=%d\n", found);
    return found;
}

}  // namespace imva
