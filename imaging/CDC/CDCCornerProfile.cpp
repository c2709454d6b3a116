/* The building blocks of corner filling: the dark-side band test, the depth
 * profile of the dark background in one corner, the round and straight-cut
 * corner templates, the template match and the corner fill. */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "CDCCommon.h"
#include "CDCDocProcess.h"

namespace imva {
namespace {

// Measures how far the dark background reaches into an image corner, tests whether its outline is
// a round or straight-cut corner, and paints it over with a fill colour. The depth profile from
// cdcDetectCornerOfImage can set the size of the template, which cdcCheckCorner then slides over
// the profile; cdcFillCornerOfImage smooths the depths and paints them. Profiles and templates
// hold one depth per column from the corner along one side, and the caller must provide spare
// entries before index 0 and after L - 1. The result flags are written only on a finding, so the
// caller sets their starting values.
constexpr const char* kSrc = "CDCDocProcess.c";

int Out(int result) {
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", result);
    return result;
}

/* A block of n ints from the library allocator, or null. */
int* Ints(long n) { return static_cast<int*>(cdcAllocateMemoryInternal(nullptr, uint64_t(n) * sizeof(int))); }

/* Type 0 repeats the end depths into the margins; the templates' types keep
 * the left margin half way between the search depth and depth[0], and the
 * right one empty. */
void Margins(int type, int* d, int L, int M, int D, int G) {
    const int left = type == 0 ? d[0] : (D + G + d[0] + 1) >> 1;
    const int right = type == 0 ? d[L - 1] : 0;
    for (int x = -M; x < 0; ++x) d[x] = left;
    for (int x = L; x < L + M; ++x) d[x] = right;
}

/* Whether a run of v of n entries at full depth is a border, not a corner. */
bool Border(int v, int n, int res) {
    const int p = (100 * v + n / 2) / n;
    // With res 300, A is 18 and A2 is 18 - 5 = 13, as the cast cuts -5.5 toward zero. A run of 18
    // must then fill 25 percent of n, a run of 13 to 17 needs 40 percent.
    const int A = CdcRound(0.06 * res), A2 = A + static_cast<int>(0.5 - 0.02 * res);
    return (v >= A && p >= 25) || (v >= A2 && p >= 40);
}

}  // namespace

// Clears both flags when enough lines of the band are dark, and otherwise leaves them as they
// were. Pixels from 64 to 71 count only by the given ratio: with ratio 0.5, 10 dark and 5 near
// pixels make 10 + 3 = 13 for the line.
int cdcCheckBorderColor(double ratio, int* doDetect1, int* doDetect2, const uint8_t* start, int bytesPerPixel,
                        const int* channel, int depth, int length, long stepIn, long stepAlong, int, int,
                        int minDarkLines, int minDarkPixels) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    if (depth < 1 || length < 1) return Out(kCdcOk);
    if (!doDetect1 || !doDetect2 || !start || !channel) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
        return Out(kCdcWrongParams);
    }
    int darkLines = 0;
    for (int i = 0; i < depth; ++i) {
        const uint8_t* p = start + i * stepIn;
        int dark = 0, near = 0;
        for (int j = 0; j < length; ++j, p += stepAlong) {
            const int v = bytesPerPixel == 1 ? p[0] : (2 * p[channel[0]] + 5 * p[channel[1]] + p[channel[2]] + 4) >> 3;
            dark += v < 64;
            near += v >= 64 && v < 72;
        }
        darkLines += dark + CdcRound(ratio * near) >= minDarkPixels;
    }
    if (darkLines >= minDarkLines) *doDetect1 = *doDetect2 = 0;
    IMVA_LOG(kCdcL4, kSrc, "pnDoDetect1[0] = %d, pnDoDetect2[0] = %d\n", *doDetect1, *doDetect2);
    return Out(kCdcOk);
}

int cdcDetectCornerOfImage(int* hasDetected, int type, int* profile, const uint8_t* corner, int bytesPerPixel,
                           const int* channel, int width, int height, long stepX, long stepY, int resX, int resY,
                           int L, int M, int D, int G) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    if (width < 1 || height < 1 || L < 1 || D < 1) return Out(kCdcOk);
    // A column is read down to D + G rows and compared with a pixel up to 0.02 * resY rows further
    // on, so the image must be larger than both together or the comparison would read outside it.
    if (!hasDetected || !profile || !corner || !channel || resX < 1 || resY < 1 ||
        L + M + CdcRound(0.02 * resX) >= width || D + G + CdcRound(0.02 * resY) >= height) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
        return Out(kCdcWrongParams);
    }
    int* scratch = Ints(L + 2 * M);
    if (!scratch) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned((L + 2 * M) * sizeof(int)));
        return Out(kCdcNoMemory);
    }
    // The neighbour searches below reach u columns to either side; the limit M keeps them inside
    // the profile's margins.
    const int u = std::min(std::max(CdcRound(0.02 * resX), 1), M);
    const int h = CdcRound(0.02 * resY);
    // When h is below 1 the offset is 0: a pixel is compared with itself, and only the tests on
    // its own value can end the column.
    const long offset = (h < 1 ? 0 : std::min(h, G)) * stepY;
    for (int x = 0; x < L + M; ++x) {
        const uint8_t* p = corner + x * stepX;
        int depth = -1, lastDark = 0;
        for (int pos = 1; pos <= D + G && depth < 0; ++pos, p += stepY) {
            if (bytesPerPixel == 1) {
                const int v = p[0];
                // Levels 30, 30, 120 give depth 2, the rows before the bright one. A level from 64
                // to 95 ends the column only if it differs by more than 23 from the pixel at the
                // offset, and its own row is then counted in.
                if (v < 64) lastDark = pos;
                else if (v > 95) depth = pos - 1;
                else if (std::abs(v - p[offset]) > 23) depth = pos;
                continue;
            }
            const int R = p[channel[0]], Gc = p[channel[1]], B = p[channel[2]];
            if (R < 64 && Gc < 64 && B < 64) {
                lastDark = pos;
            } else if (R > 95 || Gc > 95 || B > 95) {
                depth = pos - 1;
            } else {
                const int rg = std::abs(R - Gc), gb = std::abs(Gc - B), br = std::abs(B - R);
                const uint8_t* q = p + offset;
                const int dr = std::abs(R - q[channel[0]]), dg = std::abs(Gc - q[channel[1]]),
                          db = std::abs(B - q[channel[2]]);
                // The three differences add up to twice the spread between the largest and
                // smallest channel, so a spread of 24 is enough: 90, 70, 66 gives 20 + 4 + 24 = 48
                // and ends the column as coloured.
                if (R + Gc + B > 71 && (rg > 47 || gb > 47 || br > 47 || rg + gb + br > 47)) depth = pos;
                else if (dr > 47 || dg > 47 || db > 47 || dr + dg + db > 71) depth = pos;
            }
        }
        // A column without an end takes its last dark row, so undecided grey below that row does
        // not add to the depth; with no dark row it is 0.
        profile[x] = depth < 0 ? lastDark : depth;
    }
    int full = 0, shallowest = D;
    for (int x = 0; x < L; ++x) {
        full += profile[x] >= D;
        shallowest = std::min(shallowest, profile[x]);
    }
    // Many columns dark over the full depth mean a band along one side, and a large smallest depth
    // means a band along the other. Either way the profile is zeroed with its margins, and the
    // call still succeeds without raising the flag.
    if (Border(full, L, resX) || Border(std::max(shallowest, 0), D, resY)) {
        std::fill(profile - M, profile + L + M, 0);
        IMVA_LOG(kCdcL1, kSrc, "Warning!!No corner is detected!!\n");
    } else {
        *hasDetected = 1;
        const int T = CdcRound(0.04 * resY) - 1;
        // Each pass writes to the scratch block and is copied back afterwards, so a corrected
        // column does not influence its neighbours within the same pass.
        int* next = scratch + M;
        /* Narrow peaks: a depth well above the lowest neighbour on each side. */
        Margins(type, profile, L, M, D, G);
        for (int x = 0; x < L; ++x) {
            int left = -1, right = -1, leftDiff = T, rightDiff = T;
            for (int k = 1; k <= u; ++k) {
                if (profile[x] - profile[x - k] > leftDiff) leftDiff = profile[x] - profile[x - k], left = profile[x - k];
                if (profile[x] - profile[x + k] > rightDiff)
                    rightDiff = profile[x] - profile[x + k], right = profile[x + k];
            }
            // With resY 300 a peak must stand at least 12 above a neighbour on both sides: 40
            // between lowest neighbours 5 and 7 becomes 6.
            next[x] = left >= 0 && right >= 0 ? (left + right + 1) >> 1 : profile[x];
        }
        std::copy(next, next + L, profile);
        /* Narrow notches: a depth well below the nearest deeper neighbour on each side. */
        Margins(type, profile, L, M, D, G);
        for (int x = 0; x < L; ++x) {
            int left = -1, right = -1;
            for (int k = 1; k <= u && left < 0; ++k)
                if (profile[x - k] - profile[x] >= h) left = profile[x - k];
            for (int k = 1; k <= u && left >= 0 && right < 0; ++k)
                if (profile[x + k] - profile[x] >= h) right = profile[x + k];
            next[x] = left >= 0 && right >= 0 ? (left + right + 1) >> 1 : profile[x];
        }
        std::copy(next, next + L, profile);
        Margins(type, profile, L, M, D, G);
        // Depths may reach D + G until here, so the peak and notch passes compare them uncut; the
        // margins are limited to D as well.
        for (int x = -M; x < L + M; ++x) profile[x] = std::min(profile[x], D);
    }
    cdcFree(scratch);
    IMVA_LOG(kCdcL4, kSrc, "pnHasDetected[0] = %d\n", *hasDetected);
    return Out(kCdcOk);
}

int cdcCreateCornerFilter(int type, int* filter, const int* profile, int L, int M, int D, int minWidth,
                          int minHeight) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    if (L < 1 || D < 1) return Out(kCdcOk);
    if (!filter) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
        return Out(kCdcWrongParams);
    }
    if (type == 0) return Out(kCdcOk);
    if (type != 1 && type != 2) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return Out(kCdcWrongParams);
    }
    std::fill(filter - M, filter + L + M, 0);
    int Lx = L, Ry = D;
    if (profile && type == 1) {
        long area = 0;
        for (int x = 0; x < L; ++x) area += profile[x];
        if (area > 0) {
            // An area of 1000 gives a radius of 59. If that is below either minimum, the template
            // keeps the full L by D size.
            const int r = CdcRound(std::sqrt(area * 3.4948499999999996));
            if (r >= minWidth && r >= minHeight) Lx = Ry = std::min({L, r, D});
        }
    } else if (profile) {
        const int kx = CdcRound(0.7 * minHeight), ky = CdcRound(0.7 * minWidth);
        int cx = 0, cy = 0;
        // On a cut at 45 degrees the columns shallower than kx take up about kx more columns,
        // hence the kx added to the count. A cut 100 wide and deep with kx 21 has 80 columns at
        // depth 21 or more, giving a width of 101 before the limit L.
        for (int x = 0; x < L; ++x) cx += profile[x] >= kx;
        Lx = cx > minWidth ? std::min(cx + kx, L) : 0;
        for (int j = 0; j < D; ++j) {
            // Only the unbroken run of columns from the corner counts, so dark spots further along
            // do not make the cut look deeper.
            int lead = 0;
            while (lead < L && profile[lead] >= j) ++lead;
            cy += lead >= ky;
        }
        Ry = cy > minHeight ? std::min(cy + ky, D) : 0;
        if (Lx < minWidth || Ry < minHeight) Lx = L, Ry = D;
    }
#pragma omp parallel for schedule(static)
    for (int x = 0; x < Lx; ++x) {
        if (type == 1) {
            const double t = double(x) / Lx - 1;
            // With Lx and Ry both 100, column 20 has t = -0.8 and c = 60, so the round template is
            // 40 deep there; the straight one is 80 deep.
            const int c = std::min(std::max(CdcRound(Ry * std::sqrt(1 - t * t)), 0), Ry);
            filter[x] = Ry - c;
        } else {
            filter[x] = Ry - std::min(Ry, CdcRound(double(x) * Ry / Lx));
        }
    }
    // The margins let cdcCheckCorner shift the template sideways; its shiftX must not exceed the M
    // used here.
    for (int x = -M; x < 0; ++x) filter[x] = filter[0];
    for (int x = Lx; x < L + M; ++x) filter[x] = 0;
    return Out(kCdcOk);
}

int cdcCheckCorner(double excessWeight, int* hasChecked, int type, const int* profile, int N, int maxDepth,
                   const int* filter, int segment, int minRise, int shiftX, int shiftY, int keepCount, int minDepth,
                   int minFilterScore, int minProfileScore) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    if (N < 1 || maxDepth < 1 || (minFilterScore < 1 && minProfileScore < 1)) return Out(kCdcOk);
    if (!hasChecked || !profile || !filter) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
        return Out(kCdcWrongParams);
    }
    auto mean = [profile](int s, int e) {
        if (e <= s) return 0L;
        long sum = 0;
        for (int x = s; x < e; ++x) sum += profile[x];
        return (sum + (e - s) / 2) / (e - s);
    };
    if ((type == 1 || type == 2) && segment >= 1 && minRise >= 1 && N >= segment) {
        const long start = mean(0, segment);
        const long middle = mean(std::max(0, N / 2 - segment / 2), std::min(N, N / 2 - segment / 2 + segment));
        const long end = mean(std::max(0, N - segment), N);
        // The mean depth may not rise by minRise or more from the start to the middle, from there
        // to the end, or over the whole length; otherwise no template is tried.
        if (!(middle < start + minRise && end < middle + minRise && end < start + minRise)) {
            IMVA_LOG(kCdcL4, kSrc, "pnHasChecked[0] = %d\n", *hasChecked);
            return Out(kCdcOk);
        }
    }
    long P = 0;
    for (int x = 0; x < N; ++x) P += profile[x];
    bool match = false;
    for (int j = -shiftX; j <= shiftX && !match && P >= 1; ++j)
        for (int k = -shiftY; k <= shiftY && !match; ++k) {
            long F = 0, I = 0, E = 0;
            for (int x = 0; x < N; ++x) {
                const int f = std::min(std::max(filter[x + j] + k, 0), maxDepth);
                F += f;
                I += std::min(f, profile[x]);
                // Background deeper than the template counts against the match, except where the
                // template is shallower than minDepth or, in the first keepCount columns, already
                // at full depth.
                if (profile[x] >= f && !(x < keepCount && f >= maxDepth) && f >= minDepth) E += profile[x] - f;
            }
            const long e = static_cast<long>(excessWeight * E + 0.5);
            if (e < I) {
                // Both scores are percentages of the overlap less the weighted excess. With P
                // 1000, F 900, I 850 and e 50, sP is 80 and sF is 89; the first shift that reaches
                // both minimums ends the search.
                const long sP = ((I - e) * 100 + P / 2) / P;
                const long sF = F ? ((I - e) * 100 + F / 2) / F : 0;
                match = sP >= minProfileScore && sF >= minFilterScore;
            }
        }
    if (match) *hasChecked = 1;
    IMVA_LOG(kCdcL4, kSrc, "pnHasChecked[0] = %d\n", *hasChecked);
    return Out(kCdcOk);
}

// Takes the rounded mean over 2 * radius + 1 columns. It overwrites radius entries on each side of
// the profile with the end depths, so that room must exist, and smooth must be a separate block
// because later columns still read the original depths.
void cdcSmoothCornerProfile(int* profile, int L, int radius, int* smooth) {
    if (radius < 1) {
        std::copy(profile, profile + L, smooth);
        return;
    }
    const int r = radius;
    for (int x = -r; x < 0; ++x) profile[x] = profile[0];
    for (int x = L; x < L + r; ++x) profile[x] = profile[L - 1];
    for (int x = 0; x < L; ++x) {
        long sum = 0;
        for (int k = -r; k <= r; ++k) sum += profile[x + k];
        smooth[x] = static_cast<int>((sum + r) / (2 * r + 1));
    }
}

void cdcPaintCornerDepths(const int* depth, uint8_t* corner, int bytesPerPixel, int width, int height, long stepX,
                          long stepY, int L, const uint8_t* fill) {
    const int columns = std::min(L, width);
#pragma omp parallel for schedule(static)
    for (int x = 0; x < columns; ++x) {
        uint8_t* p = corner + x * stepX;
        // Depths beyond the image are cut to its height, and a depth of 0 leaves the column
        // untouched.
        for (int i = 0, n = std::min(depth[x], height); i < n; ++i, p += stepY)
            for (int b = 0; b < bytesPerPixel; ++b) p[b] = fill[b];
    }
}

int cdcFillCornerOfImage(int* profile, uint8_t* corner, int bytesPerPixel, int width, int height, long stepX,
                         long stepY, int L, const uint8_t* fill, int radius) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    if (height < 1 || L < 1 || width < 1) return Out(kCdcOk);
    if (!profile || !corner || !fill) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
        return Out(kCdcWrongParams);
    }
    const int r = std::max(radius, 0);
    int* smooth = Ints(L + 2 * r);
    if (!smooth) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned((L + 2 * r) * sizeof(int)));
        return Out(kCdcNoMemory);
    }
    cdcSmoothCornerProfile(profile, L, r, smooth);
    cdcPaintCornerDepths(smooth, corner, bytesPerPixel, width, height, stepX, stepY, L, fill);
    cdcFree(smooth);
    return Out(kCdcOk);
}

}  // namespace imva
