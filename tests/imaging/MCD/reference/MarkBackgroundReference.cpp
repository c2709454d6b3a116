/* The first version of the background marking, held here as the faster
 * one is checked against it. */
#include <cstring>

#include "Imva/ImvaMorphology.h"
#include "MCD/MCDCommon.h"
#include "MCD/MCDInternal.h"
#include "McdReference.h"

namespace imva_reference {

using namespace imva;

namespace {

constexpr const char* kSrc = "MCDMarkBackground.c";

enum class Polarity { Open, DarkToBright, BrightToDark };

struct Side {
    int count = 0;
    double sum = 0;
    Polarity polarity = Polarity::Open;
    bool Done() const { return count >= 21; }
};

/* Looks for edge samples along one line v[0 .. n - 1] of the scan order. */
template <typename Pixel>
void ScanLine(Side& s, long n, int o, int t, bool black, Pixel v) {
    if (n < 12) return;
    for (long j = 0; j <= n - 12 && !s.Done(); ++j) {
        const int a = v(j + 5), b = v(j + 6);
        double sample;
        Polarity kind;
        if (b - a >= 31 && a < o && (black || a > t) && s.polarity != Polarity::BrightToDark) {
            sample = (v(j) + v(j + 1) + v(j + 2) + v(j + 3) + v(j + 4)) * 0.2;
            kind = Polarity::DarkToBright;
        } else if (a - b >= 31 && b < o && (black || b > t) && s.polarity != Polarity::DarkToBright) {
            sample = (v(j + 6) + v(j + 7) + v(j + 8) + v(j + 9) + v(j + 10)) * 0.2;
            kind = Polarity::BrightToDark;
        } else {
            continue;
        }
        if (sample < o && (black || sample > t)) {
            s.sum += sample;
            ++s.count;
            s.polarity = kind;
        }
    }
}

/* The first level from `from` to `to` (inclusive, in steps of step; levels
 * without both neighbours are skipped) for which test holds; 0 when none does. */
template <typename Test>
int FirstLevel(int from, int to, int step, Test test) {
    for (int c = from; step > 0 ? c <= to : c >= to; c += step) {
        if (c < 1 || c > 254) continue;
        if (test(c)) return c;
    }
    return 0;
}

}  // namespace

long MCDMarkBackground(const uint8_t* src, long width, long height, uint8_t* pMark, int /*nDebugLevel*/,
                       int IsIDCardFlag, int* pThreshold, const NIDATA* pNi, int* mean_background_upper,
                       int* mean_background_lower, int /*nReserved*/) {
    const MCDTimer timer;
    MCDLOG(2, "\n =>In %s <MCDMark> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    const int bg = pNi->InImage.BackgroundColor;
    const bool black = bg == 0;
    const int o = black ? 45 : 130;
    const int t = black ? 0 : 80;

    /* 1. Edge samples from the four sides. */
    Side sides[4];
    for (long r = 0; r < height && !sides[0].Done(); ++r)
        ScanLine(sides[0], width, o, t, black, [&](long j) { return int(src[r * width + j]); });
    for (long c = width - 1; c >= 1 && !sides[1].Done(); --c)
        ScanLine(sides[1], height, o, t, black, [&](long j) { return int(src[j * width + c]); });
    for (long r = height - 1; r >= 1 && !sides[2].Done(); --r)
        ScanLine(sides[2], width, o, t, black, [&](long j) { return int(src[r * width + (width - 1 - j)]); });
    for (long c = 0; c < width && !sides[3].Done(); ++c)
        ScanLine(sides[3], height, o, t, black, [&](long j) { return int(src[(height - 1 - j) * width + c]); });

    /* 2. Background level from the successful sides (20 per side, not 21). */
    double sum = 0;
    int good = 0;
    for (const Side& s : sides)
        if (s.Done()) sum += s.sum, ++good;
    double B0 = good ? sum / (20.0 * good) : -1;
    MCDLOG(3, "\n [%s:%d]  \n background_avg: %f \n", kSrc, __LINE__, B0);

    /* 3. Fallback: a dark peak of the histogram. */
    if (!good) {
        int32_t H1[256] = {};
        const long total = width * height - 1;
        for (long i = 0; i < total; ++i) ++H1[src[i]];
        if (H1[0] > 2000 && H1[0] > H1[1]) {
            B0 = 5;
        } else {
            int c = 1;
            while (c <= 69 && !(H1[c] >= H1[c - 1] && H1[c] >= H1[c + 1] && H1[c] > 2000)) ++c;
            if (c > 69) {
                MCDLOG(1, "\n [%s:%d]  \n %s \n", kSrc, __LINE__, "Didn't find black background!");
                MCDLOG(2, "\n <=Out %s <MCDMark> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
                MCDLogTime(kSrc, __LINE__, timer);
                return 1;
            }
            B0 = c + 5;
        }
    }

    /* 4. Background level L from the smoothed histogram below B. */
    int32_t H2[256] = {};
    for (long r = 0; r + 1 < height; ++r)
        for (long c = 0; c + 1 < width; ++c) ++H2[src[r * width + c]];
    ImvaSmoothHistogram(H2);
    ImvaSmoothHistogram(H2);
    const int B = int(B0);
    int P = 0;
    int32_t best = H2[B];
    for (int c = B; c >= 0; --c)
        if (H2[c] > best) best = H2[c], P = c;
    /* A black lid sampled at or just below its own histogram peak has no
     * larger count below B: its level is that peak, met by climbing from B,
     * so that the lid's noise above its mean stays background. */
    if (black && best == H2[B]) {
        int c = B;
        while (c + 1 < o && H2[c + 1] > H2[c]) ++c;
        if (c + 1 < o) P = c;
    }
    double L;
    if (P == 0)
        L = B0;
    else if (black)
        L = P + 15;
    else
        L = (P >= 71 && P <= 127) ? P : B0;

    /* 5. Marking level T. */
    double T = L;
    if (IsIDCardFlag == 1) {
        const double S = (L + 128) / 2;
        const int N = int(S);
        long above = 0;
        for (int c = N; c <= 255; ++c) above += H2[c];
        if (above <= 30000) {
            T = L;
        } else if (!black) {
            T = L + 10;
        } else if (H2[N] <= 100 || H2[N - 1] >= H2[N + 1]) {
            T = S;
        } else {
            int c = N - 1;
            while (c > 1 && H2[c] > 100 && H2[c - 1] < H2[c + 1]) --c;
            T = c > L ? c : L;
        }
    }

    /* 6. Light background: the band of levels around the background peak. */
    int upper = 0, lower = 0;
    if (!black) {
        int M = int(T);
        const int top = (M > bg ? M : bg) + 15;
        const int k = FirstLevel(M - 15, top - 1, 1, [&](int c) {
            return H2[c] > H2[c - 1] && H2[c] > H2[c + 1] && H2[c] > 10000;
        });
        if (k != 0) T = k, M = k;
        MCDLOG(3, "\n [%s:%d]  \n background_avg(modify): %f \n", kSrc, __LINE__, T);
        upper = FirstLevel(M, 254, 1, [&](int c) { return H2[c] < H2[c - 1] && H2[c] <= H2[c + 1]; });
        const auto far = [M](int v) {
            const int d = v > M ? v - M : M - v;
            return d < 8 || d > 24;
        };
        if (far(upper)) upper = M + 20;
        lower = FirstLevel(M, 1, -1, [&](int c) { return H2[c] < H2[c + 1] && H2[c] <= H2[c - 1]; });
        if (far(lower)) lower = M - 20;
        *mean_background_upper = upper;
        *mean_background_lower = lower;
        MCDLOG(3, "\n [%s:%d]  \n mean_background_upper = %d \n", kSrc, __LINE__, upper);
        MCDLOG(3, "\n [%s:%d]  \n mean_background_lower = %d \n", kSrc, __LINE__, lower);
    }

    /* 7. Marking. */
    const long stride = width + 2;
    long darkSum = 0, darkCount = 0;
#pragma omp parallel for schedule(static) reduction(+ : darkSum, darkCount)
    for (long r = 0; r < height; ++r) {
        const uint8_t* g = src + r * width;
        uint8_t* m = pMark + (r + 1) * stride + 1;
        for (long c = 0; c < width; ++c) {
            const int v = g[c];
            if (black) {
                const bool document = v > T && v >= 26;
                m[c] = document ? 255 : 0;
                if (!document && v < 50) darkSum += v, ++darkCount;
            } else {
                m[c] = (v >= lower && v <= upper) ? 0 : 255;
            }
        }
    }
    if (black)
        MCDLOG(3, "\n [%s:%d]  \n avg_temp(average of out area): %f \n", kSrc, __LINE__,
               darkCount ? double(darkSum) / double(darkCount) : 0.0);

    /* 8. Isolated foreground pixels, in place and in raster order. */
    for (long r = 2; r <= height - 1; ++r) {
        for (long c = 2; c <= width - 1; ++c) {
            uint8_t* p = pMark + r * stride + c;
            if (!*p) continue;
            const int zeros = !p[-stride - 1] + !p[-stride] + !p[-stride + 1] + !p[-1] + !p[1] + !p[stride - 1] +
                              !p[stride] + !p[stride + 1];
            if (zeros >= 5) *p = 0;
        }
    }

    /* 9. The threshold handed on. */
    *pThreshold = int(IsIDCardFlag == 1 ? L : T);
    MCDLOG(2, "\n <=Out %s <MCDMark> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLogTime(kSrc, __LINE__, timer);
    return 0;
}

}  // namespace imva_reference
