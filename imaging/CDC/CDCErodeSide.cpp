/* Erosion of the dark band along one side of a page: the band's depth per
 * line crossing the side, cleaned of spikes, notches and short runs and
 * held to the margin, then repainted with the background inside it. */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "CDCCommon.h"
#include "CDCDocProcess.h"

namespace imva {
namespace {

// Measures how deep a dark band reaches in from one side of a page, line by line, and hands the
// depths to cdcFillDarkBand for repainting. The depths pass through five profiles: E holds the
// limits, A and C the raw and then the cleaned depths, B the corner runs and D the final depth.
// The flags F mark lines whose depth was settled early. Each step reads what earlier ones left, so
// their order matters, and the image is only read until the repainting. SideBlocks has no
// destructor, so a return after Take must call Release first.
constexpr const char* kSrc = "CDCDocProcess.c";
constexpr const char* kFn = "cdcErodeDarkBorderIndep";

struct Ycc {
    int y, cb, cr;
};

// Fixed point with 11 fraction bits: 1024 rounds, and 1 << 18 is 128 * 2048, which puts neutral
// chroma at 128. The luma weights add up to 2047, yet white still gives 255 after rounding.
// Nothing is clamped: pure red gives y 76 and cr 256, so the results need an int. For gray input
// the offsets are not read.
Ycc YccAt(const uint8_t* p, const int* off, bool gray) {
    if (gray) return {p[0], 128, 128};
    const int r = p[off[0]], g = p[off[1]], b = p[off[2]];
    const int y = (612 * r + 1202 * g + 233 * b + 1024) >> 11;
    return {y, (1155 * (b - y) + (1 << 18) + 1024) >> 11, (1460 * (r - y) + (1 << 18) + 1024) >> 11};
}

/* A profile of n lines read with its first and last values repeated beyond
 * its ends. */
struct Profile {
    int* v;
    int n;
    // Lets the steps below read A[k - s.b0] and the like without bounds checks. A write beyond the
    // ends would land on the first or last value, so writes must stay within 0 to n - 1. The clamp
    // needs n of at least 1.
    int& operator[](int i) { return v[std::clamp(i, 0, n - 1)]; }
    void CopyFrom(const Profile& o) { std::copy(o.v, o.v + n, v); }
};

/* The side's work blocks of the library allocator: the line flags, the
 * zeroed out-of-image depth when the caller gives none, the five profiles
 * (with spare elements at both ends) and the fill record of each line. */
struct SideBlocks {
    uint8_t* flags = nullptr;
    int* border = nullptr;
    int* profiles = nullptr;
    CdcLineFill* fills = nullptr;

    /* Takes the blocks; false (reported) when one cannot be had. */
    bool Take(int n, int spare, bool withBorder) {
        const auto take = [](auto*& block, uint64_t size) {
            block = static_cast<std::remove_reference_t<decltype(*block)>*>(cdcAllocateMemory(nullptr, size));
            if (!block) IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
            return block != nullptr;
        };
        const uint64_t profileSize = 5 * (uint64_t(n) + 2 * uint64_t(spare)) * sizeof(int);
        // The chain stops at the first failure and leaves the later pointers null, so Release can
        // follow a Take that got only some of the blocks.
        if (!take(flags, uint64_t(n)) || (withBorder && !take(border, uint64_t(n) * sizeof(int))) ||
            !take(profiles, profileSize) || !take(fills, uint64_t(n) * sizeof(CdcLineFill)))
            return false;
        // 255 marks a line as open to smoothing; step 6 sets 0 where it settles the depth itself.
        std::memset(flags, 255, size_t(n));
        if (border) std::memset(border, 0, size_t(n) * sizeof(int));
        std::memset(profiles, 0, size_t(profileSize));
        return true;
    }
    /* Gives back what was taken, each release logged. */
    void Release() {
        // The pointers are not reset here, so call this once per Take.
        if (flags) IMVA_LOG_AS(kCdcL9, kSrc, kFn, "In: Free memory-pbyPLOIMem=%p\n", static_cast<void*>(flags));
        cdcFree(flags);
        if (border) IMVA_LOG_AS(kCdcL9, kSrc, kFn, "In: Free memory-pnBorderMem=%p\n", static_cast<void*>(border));
        cdcFree(border);
        if (profiles)
            IMVA_LOG_AS(kCdcL9, kSrc, kFn, "In: Free memory-pnDPadLineMem=%p\n", static_cast<void*>(profiles));
        cdcFree(profiles);
        if (fills) IMVA_LOG_AS(kCdcL9, kSrc, kFn, "In: Free memory-pnDoGetPadMem=%p\n", static_cast<void*>(fills));
        cdcFree(fills);
    }
};

}  // namespace

int cdcErodeDarkBorderIndep(const CdcSideErosion& s) {
    IMVA_LOG(kCdcL6, kSrc, "In\n");
    const bool gray = s.channels == 1;
    if (!s.edge || !s.offsets) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
        return kCdcWrongParams;
    }
    const int n = s.lines, X = s.extent, M = s.M, Q = s.Q;
    // A side too small for the margin and its allowances is left unpainted and still counts as
    // success.
    if (M < 1 || n < 1 || X < M + s.e1 + Q + s.S4) {
        IMVA_LOG(kCdcL6, kSrc, "MSGOut: %d\n", kCdcOk);
        return kCdcOk;
    }
    const bool strong = s.strong != 0;
    // The strong mode raises every colour tolerance, so more tinted pixels still count as band.
    const int t1 = strong ? 42 : 31, t2 = strong ? 24 : 20, t3 = strong ? 31 : 26, t4 = strong ? 48 : 40,
              t5 = strong ? 52 : 47, t6 = strong ? 32 : 28, t7 = strong ? 42 : 36, t8 = strong ? 64 : 56,
              t9 = strong ? 80 : 72;
    SideBlocks blocks;
    const int spare = std::max(s.h2, s.r4) + 1;
    if (!blocks.Take(n, spare, !s.out)) {
        blocks.Release();
        IMVA_LOG(kCdcL6, kSrc, "MSGOut: %d\n", kCdcNoMemory);
        return kCdcNoMemory;
    }
    const int* out = s.out ? s.out : blocks.border;
    const size_t span = size_t(n) + 2 * size_t(spare);
    // Profile k starts after k whole spans and its own leading spare elements, matching the size
    // computed in Take.
    const auto profile = [&](int k) { return Profile{blocks.profiles + size_t(k) * span + spare, n}; };
    Profile A = profile(0), B = profile(1), C = profile(2), D = profile(3), E = profile(4);
    uint8_t* const F = blocks.flags;
    auto pixel = [&](int line, int j) { return s.edge + long(line) * s.lineStep + long(j) * s.inStep; };

    /* 1. The limit per line, deeper near the ends of the left and right sides. */
    for (int i = 0; i < n; ++i) {
        int e = M;
        if (!s.across) {
            if (i < s.K && i < Q) e = M + Q - i;
            if (i >= n - s.K) e = std::max(e, M + Q - (n - i));
        }
        E[i] = std::min(e, X);
    }

    /* 2. Raw depth: how far the band reaches in from the edge. */
    if ((strong || !s.mixed) && !s.darkStrip) {
        // If this block is skipped, A keeps the zeros from Take, and only the out-of-image depth
        // can still give a line something to paint.
        const int d = s.d, e1 = s.e1, bg = s.bg, bright8 = s.bg + s.brightMargin;
#pragma omp parallel for schedule(static)
        // Lines can run in parallel because each one writes only its own A[i] and the pixels are
        // not changed here.
        for (int i = 0; i < n; ++i) {
            const int L = E[i] + Q;
            int j = 0;
            bool stopped = false;
            int runStart = -1, runs = 0;
            bool prevDark = false, prevBright = false;
            for (; j < L && j < X; ++j) {
                // The look-ahead at j + d would leave the image here, so these pixels pass
                // untested as band.
                if (j >= X - d) continue;
                const uint8_t* p = pixel(i, j);
                if (gray) {
                    const int v = p[0], v2 = pixel(i, j + d)[0];
                    if (v < 192 && (v < bright8 || v2 < bright8)) {
                        prevDark = true;
                        continue;
                    }
                    if (prevDark) {
                        runStart = j;
                        ++runs;
                    } else if (runStart <= 0) {
                        // A light run touching the edge is counted from pixel 1, since a start of
                        // 0 is replaced once. With e1 3 it stops the scan at j 4, while a light
                        // run after dark pixels from j 5 stops it at j 8. A second light run after
                        // dark pixels stops it at once.
                        runStart = j;
                    }
                    prevDark = false;
                    if (j - runStart + 1 > e1 || runs >= 2) {
                        stopped = true;
                        break;
                    }
                    if (v >= bg) {
                        // A pixel at background level ends the band right away if the next e1
                        // pixels inside the image are at that level too.
                        bool light = true;
                        for (int k = 1; k <= e1 && j + k < X && light; ++k) light = pixel(i, j + k)[0] >= bg;
                        if (light) {
                            stopped = true;
                            break;
                        }
                    }
                    continue;
                }
                const Ycc c = YccAt(p, s.offsets, false);
                const Ycc a = YccAt(pixel(std::max(i - 1, 0), j), s.offsets, false);
                const Ycc b = YccAt(pixel(std::min(i + 1, n - 1), j), s.offsets, false);
                const int y2 = YccAt(pixel(i, j + d), s.offsets, false).y;
                const bool bright = c.y > 191 || (c.y >= bright8 && y2 >= bright8);
                if (bright) {
                    if (prevBright) {
                        stopped = true;
                        break;
                    }
                    // A single bright pixel ends the band only if the pixel d + e1 further in is
                    // background as well; otherwise the colour test decides, and a second bright
                    // one in a row stops the scan.
                    const int far = std::min(j + d + e1, X - 1);
                    if (YccAt(pixel(i, far), s.offsets, false).y >= bg) {
                        stopped = true;
                        break;
                    }
                }
                const int cbAvg = (a.cb + 2 * c.cb + b.cb) >> 2, crAvg = (a.cr + 2 * c.cr + b.cr) >> 2;
                const int da = std::abs(cbAvg - 128), db = std::abs(crAvg - 128);
                // S averages the distances from neutral, while da and db measure the averaged
                // chroma, where opposite tints cancel. Cb values 168, 128 and 88 on the three
                // lines give da 0 but add 20 to S.
                const int S = ((std::abs(a.cb - 128) + 2 * std::abs(c.cb - 128) + std::abs(b.cb - 128)) >> 2) +
                              ((std::abs(a.cr - 128) + 2 * std::abs(c.cr - 128) + std::abs(b.cr - 128)) >> 2);
                bool band;
                // Dark pixels get the tighter limits, and each of the six single deviations must
                // also stay below t4.
                if (c.y < 64) {
                    const int dev[6] = {std::abs(a.cb - 128), std::abs(c.cb - 128), std::abs(b.cb - 128),
                                        std::abs(a.cr - 128), std::abs(c.cr - 128), std::abs(b.cr - 128)};
                    band = ((S < t1 && da + db < t1) || (da < t2 && db < t3)) &&
                           *std::max_element(dev, dev + 6) < t4;
                } else {
                    band = ((S < t5 && da + db < t5) || (da < t6 && db < t7)) && S < t9 && da + db < t9 &&
                           da < t8 && db < t8;
                }
                if (!band) {
                    stopped = true;
                    break;
                }
                prevBright = bright && j >= 1;
            }
            // Stopping at the first pixel means no band; otherwise d is added to the stop
            // position, so a stop at j 7 with d 2 gives 9. A scan that never stopped gets the full
            // limit with its allowance, plus d.
            A[i] = stopped ? (j >= 1 ? std::min(d + j, X) : 0) : std::min(d + L, X);
        }
    }
    C.CopyFrom(A);

    /* 4. Corner slopes of the top and bottom sides. */
    if (s.across) {
        const int w = std::min({s.ML, s.K, n});
        if (A[0] > M && w > 1) {
            // Follows the depth inwards while it does not rise and levels the slope to its lowest
            // point: with M 10 and a wide enough w, 30, 22, 15, 9, 12 becomes 9, 9, 9, 9, 12.
            int last = 0;
            for (int k = 1; k <= w - 1 && A[k] <= A[k - 1]; ++k) last = k;
            for (int k = 0; k < last; ++k) A[k] = A[last];
        }
        if (A[n - 1] > M && w > 1) {
            int last = n - 1;
            for (int k = n - 2; k >= n - w && A[k] <= A[k + 1]; --k) last = k;
            for (int k = n - 1; k > last; --k) A[k] = A[last];
        }
        C.CopyFrom(A);
    }

    /* 5. Corner runs: the band that continues from each end of the side. */
    auto cornerRun = [&](int first, int step) {
        if (A[first] <= 0) return;
        B[first] = A[first];
        int k = first;
        // B follows falling depths. A rise of up to s4 takes the out-of-image depth instead, which
        // ends the run if it is 0; a larger rise ends it without the levelling below. With s4 3
        // and no out-of-image part, depths 12, 9, 11 give 12, 9, 0, which becomes 9, 9, 0 on a top
        // or bottom side.
        for (int next = k + step; next >= 0 && next < n && B[k] > 0; k = next, next += step) {
            if (A[next] <= B[k])
                B[next] = A[next];
            else if (A[next] <= B[k] + s.s4)
                B[next] = out[k];
            else
                return;
        }
        /* Ended by a 0: the lines before the last positive one take its value. */
        if (s.across && B[k] <= 0)
            for (int t = first; t != k - step; t += step) B[t] = B[k - step];
    };
    cornerRun(0, 1);
    cornerRun(n - 1, -1);

    if (!strong) {
        /* 6. Profile cleaning: ranges, rough runs, notches. */
        for (int i = 0; i < n; ++i) {
            if (F[size_t(i)] != 255) {
                C[i] = 0;
                continue;
            }
            int lo = A[i], hi = A[i];
            for (int t = i - s.r4 + 1; t <= i + s.r4 - 1; ++t) lo = std::min(lo, A[t]), hi = std::max(hi, A[t]);
            C[i] = hi - lo;
        }
        const std::vector<int> range(C.v, C.v + n);
        for (int i = 0; i < n;) {
            if (range[i] < s.S4) {
                C[i] = A[i];
                ++i;
                continue;
            }
            int end = i;
            while (end + 1 < n && range[end + 1] >= s.S4) ++end;
            // A long rough run drops to the lowest depth in and around it. Its 0 flag keeps it out
            // of the smoothing and makes step 10 take A, unless a corner run covers the line.
            if (end - i + 1 >= s.R14) {
                int lo = A[i - s.b0 + 1];
                for (int t = i - s.b0 + 1; t <= end + s.b0; ++t) lo = std::min(lo, A[t]);
                for (int t = i; t <= end; ++t) C[t] = lo, F[size_t(t)] = 0;
            } else {
                for (int t = i; t <= end; ++t) C[t] = A[t];
            }
            i = end + 1;
        }
        A.CopyFrom(C);
        auto mean = [&](int from, int to) {
            long sum = 0;
            const int cnt = to - from + 1;
            for (int t = from; t <= to; ++t) sum += A[t];
            return int((sum + cnt / 2) / cnt);
        };
        // A bump starts where the depth rises by S4 over b0 lines and ends where it falls
        // likewise. Tests read A and repairs go to C, so one repair cannot influence the next
        // test.
        for (int k = 0; k < n; ++k) {
            if (A[k] - A[k - s.b0] < s.S4) continue;
            const int start = k;
            while (k < n && !(A[k] >= s.S4 && A[k] - A[k + s.b0] >= s.S4)) ++k;
            if (k >= n) break;
            const int len = k - start + 1;
            if (start < s.K || k >= n - s.K) continue;
            if (len < s.R14) {
                const int mIn = mean(start, k);
                const int c0 = std::max(1, s.c0);
                if (mIn >= mean(start - c0, start - 1) + s.S4 && mIn >= mean(k + 1, k + c0) + s.S4) {
                    // Replaces the bump by a straight line between its neighbours: with b0 1,
                    // three lines between depths 8 and 12 become 9, 10 and 11.
                    const int a = A[start - s.b0], e = A[k + s.b0];
                    for (int t = std::max(0, start - s.b0 + 1); t <= std::min(n - 1, k + s.b0 - 1); ++t)
                        C[t] = a + ((t - start + 1) * (e - a)) / (len + 1);
                }
            } else {
                bool deep = true;
                // A long bump is cleared only if its whole inner part lies at least S4 beyond the
                // limit and allowance, or if it has no inner part.
                for (int t = start + s.b0; t <= k - s.b0 && deep; ++t) deep = A[t] >= Q + M + s.S4;
                if (s.b0 + start > k - s.b0 || deep)
                    for (int t = start; t <= k; ++t) C[t] = 0, F[size_t(t)] = 0;
            }
        }
        A.CopyFrom(C);
    } else {
        C.CopyFrom(A);
    }

    /* 7. The limit with its allowance. */
    for (int i = 0; i < n; ++i)
        if (C[i] > E[i] + Q) A[i] = C[i] = E[i] + Q;

    if (!strong) {
        /* 8. Smoothing by the larger of mean and median. */
        if (s.h2 > 0) {
            std::vector<int> win;
            for (int i = 0; i < n; ++i) {
                if (F[size_t(i)] != 255 || A[i] <= 0) continue;
                win.clear();
                for (int t = std::max(0, i - s.h2); t <= std::min(n - 1, i + s.h2); ++t)
                    if (F[size_t(t)] == 255) win.push_back(A[t]);
                long sum = 0;
                for (int v : win) sum += v;
                const int cnt = int(win.size());
                const int m = int((sum + cnt / 2) / cnt);
                std::sort(win.begin(), win.end(), std::greater<int>());
                // The order is descending, so depths 12, 10, 9, 0, 0 have median 9 and mean 6, and
                // the line gets 9. The line itself is in the window, so cnt is at least 1.
                const int med = win[size_t(cnt / 2)];
                if (m > 0 || med > 0) C[i] = std::max(m, med);
            }
        }
        /* 9. Bridge short runs above the limit, clear short runs within it. */
        for (int i = 0; i < n;) {
            if (C[i] <= E[i]) {
                ++i;
                continue;
            }
            int end = i;
            while (end + 1 < n && C[end + 1] > E[end + 1]) ++end;
            const int len = end - i + 1;
            if (len < s.G6) {
                // Between depths 4 and 10, three lines become 4, 6 and 8 if their limits allow it.
                const int before = C[i - 1], after = C[end + 1];
                for (int t = i; t <= end; ++t)
                    C[t] = end == n - 1 ? std::min(E[t], before)
                                        : std::min(E[t], before + (len / 2 + (t - i) * (after - before)) / len);
            }
            i = end + 1;
        }
        for (int i = 0; i < n;) {
            if (!(C[i] > 0 && C[i] <= E[i])) {
                ++i;
                continue;
            }
            int end = i;
            while (end + 1 < n && C[end + 1] > 0 && C[end + 1] <= E[end + 1]) ++end;
            // Runs touching an end of the side are kept. Bridging comes first, so that bridged
            // lines count towards the length here.
            if (i > 0 && end < n - 1 && end - i + 1 < s.I1)
                for (int t = i; t <= end; ++t) C[t] = 0;
            i = end + 1;
        }
    }

    /* 10, 11. The final depth with the corner runs and the out-of-image part. */
    for (int i = 0; i < n; ++i) {
        D[i] = F[size_t(i)] == 255 ? C[i] : A[i];
        // A corner run wins over the flag: with B 9, a C of 14 stays 14, while a C of 9 gives 10.
        if (B[i] > 0)
            D[i] = C[i] > B[i] ? C[i] : B[i] + 1;
        else if (C[i] > E[i] + Q)
            D[i] = 0;
        // With s.given the measured depth is dropped and only the out-of-image part counts.
        if (s.given)
            D[i] = out[i] > 0 ? out[i] + 1 : 0;
        else if (out[i] > 0)
            D[i] = std::max(D[i], out[i] + 1);
    }

    /* 12. Repaint the bands. */
    const int r = cdcFillDarkBand(D.v, out, n, s.edge, s.lineStep, s.inStep, X, s.channels, s.offsets, s.bg,
                                  s.given, s.colour, s.d, s.s4, s.r4, s.h2f, 20, 48, 6, s.strong, blocks.fills);
    // The fill has read D, out and the fill records from these blocks, so they can go only now.
    blocks.Release();
    IMVA_LOG(kCdcL6, kSrc, "MSGOut: %d\n", r);
    return r;
}

}  // namespace imva
