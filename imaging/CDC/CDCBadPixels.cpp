/* Bad sensor columns: a column that differs from its neighbours from the
 * first line to the last while staying consistent with itself is marked bad
 * and given a good neighbour to stand in for it. */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "CDCCommon.h"
#include "CDCResizeImage.h"

namespace imva {
namespace {

// Samples lines through the whole height and counts, per column and channel, the samples that look
// like a neighbour or like document content. Columns with too low a count become candidates, which
// are flagged bad and may widen by one column to either side. Flagged columns are then mapped to a
// good column nearby where there is one. In flags 0 means bad and any other value good; the steps
// depend on their order, as later ones read the flags that earlier ones left.
constexpr const char* kSrc = "CDCResizeImage.c";

int Round(double v) { return static_cast<int>(v + 0.5); }

}  // namespace

// flags and map are updated in place: a column not found bad keeps what the caller stored, so both
// need valid contents beforehand. Columns that arrive with flag 0 are given a replacement too. map
// holds 16-bit column numbers, which bounds the usable width. A refused call leaves both arrays
// untouched and reports a count of 0.
void cdcGetBadPixels_8u(int adaptive, uint8_t region, int* count, int shortLead, int noPadding, int padding,
                        const uint8_t* const* lines, uint8_t* flags, uint16_t* map, int bits, int channels,
                        int sequence, int width, int leftSkip, int rightSkip, int height, int stride, int resX,
                        int resY, int threshold, int maxDistance) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (count) *count = 0;
    const int e = std::max(leftSkip, 0), f = std::max(rightSkip, 0);
    const int u = std::min(Round(0.1 * resX), maxDistance);
    int pos[4] = {0, 1, 2, 3};
    // The minimum of 32 lines is what the background mean below reads.
    const bool refused = !flags || !lines || !map || width < 1 || height < 1 || leftSkip + rightSkip >= width ||
                         stride < 1 || threshold < 1 || (bits == 1 && channels == 1) || height < 32 ||
                         2 * u >= width - e - f || width - e - f < static_cast<int>(resX * 0.8f + 0.5f) ||
                         height < static_cast<int>(resY * 0.8f + 0.5f) ||
                         (channels != 1 && cdcGetRGBChannelSequence(channels, sequence, pos) < 1) ||
                         (channels != 1 && channels != 3 && channels != 4);
    if (refused) {
        IMVA_LOG(kCdcL5, kSrc, "Out\n");
        return;
    }
    const int nc = channels == 1 ? 1 : 3;
    const int w = resY <= 299 ? Round(0.04 * resY) : Round(0.06 * resY);
    const int G = shortLead ? Round(0.15 * resY) : Round(0.2 * resY);
    // Targets are in samples, not lines: at 300 dpi w is 18 and G is 60 without shortLead, so H is
    // 3. Samples before line G weigh 3, so one of them can already meet H.
    const int H = Round(double(G) / w);
    const int I = Round(double(std::min(Round(0.15 * height), Round(resY))) / w);
    const int J = Round(double(std::min(Round(0.1 * height), resY)) / w);
    const int bh = Round(0.04 * resY);
    const int S = adaptive ? I : H;
    const int a = std::max(u >> 1, 1);
    const int ce = Round(0.08 * resY), ci = std::max(Round(0.008 * resY), 1);
    const int al = std::max(u, e), am = std::min(width - u, width - f);
    const int Hp = static_cast<int>(resY * 0.8f / float(w) + 0.5f);
    const int o = threshold;
    auto px = [&](int y, int x, int c) { return int(lines[y][size_t(x) * channels + pos[c]]); };
    /* Strict regions raise the count a column needs. */
    std::vector<int> extra(static_cast<size_t>(width), 0), counts(static_cast<size_t>(width) * nc, 0);
    const int R = (width + 7) / 8;
    auto bit = [&](int x) { return (region >> std::min(x / R, 7)) & 1; };
    for (int x = 0; x < width; ++x) {
        // region splits the width into eight parts, the lowest bit being the leftmost. A column is
        // strict as well if its neighbour at distance u lies in a marked part.
        const bool strict = bit(x) || (x - u >= 0 && bit(x - u)) || (x + u < width && bit(x + u));
        extra[size_t(x)] = strict ? J : 0;
    }
    for (int x = 0; x < width; ++x)
        if (x < e || x >= width - f)
            for (int c = 0; c < nc; ++c)
                counts[size_t(x) * nc + c] = S + extra[size_t(x < e ? 0 : width - 1)];
    std::vector<uint8_t> candidate(static_cast<size_t>(width), 255), runMask(static_cast<size_t>(width), 255);
    IMVA_LOG(kCdcL6, kSrc, "Get background value.\n");
    std::vector<int> background(static_cast<size_t>(width) * nc);
#pragma omp parallel for schedule(static)
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < nc; ++c) {
            // The reference is the column's own mean, so a column that is constantly off has a
            // small d and must match its neighbours to count.
            int sum = 0;
            for (int y = 0; y < 32; ++y) sum += px(y, x, c);
            background[size_t(x) * nc + c] = (sum + 16) >> 5;
        }
    IMVA_LOG(kCdcL6, kSrc, "Count uniform pixels.\n");
#pragma omp parallel for schedule(static)
    for (int x = 0; x < width; ++x) {
        for (int r = 0; r < height; r += w) {
            const int weight = r < G ? 3 : 1;
            bool dark = false;
            if (nc == 3) dark = px(r, x, 0) < 64 && px(r, x, 1) < 64 && px(r, x, 2) < 64;
            for (int c = 0; c < nc; ++c) {
                int& cnt = counts[size_t(x) * nc + c];
                // Counting stops at the target, so counts does not tell the full number of
                // matching samples. Columns in the skipped margins were preset to skip this work.
                if (cnt >= S + extra[size_t(x)]) continue;
                const int p = px(r, x, c), d = background[size_t(x) * nc + c] - p;
                auto near = [&](int k) { return x + k >= 0 && x + k < width && std::abs(p - px(r, x + k, c)) < o; };
                bool explained;
                if (x < al) {
                    explained = std::abs(d) > 47 || (near(u) && near(a));
                } else if (x >= am) {
                    explained = std::abs(d) > 47 || (near(-u) && near(-a));
                } else if (nc == 1) {
                    // With a background of 200, a grey pixel of 120 counts as document content by
                    // itself, while 190 or 40 must match the columns at u and a on the same side.
                    // If the left column at u matches, the right side is not tried.
                    if ((d >= 0 && p <= 63) || std::abs(d) < 48)
                        explained = near(-u) ? near(-a) : (near(u) && near(a));
                    else
                        explained = true;
                } else if ((!dark || d < 0) && std::abs(d) > 47) {
                    explained = true;
                } else {
                    explained = (near(-u) || near(u)) && (near(-a) || near(a));
                }
                if (explained) cnt += weight;
            }
        }
    }
    IMVA_LOG(kCdcL6, kSrc, "Detect top/bottom border.\n");
    for (int x = 0; x < width; ++x) {
        bool isCandidate = false;
        for (int c = 0; c < nc && !isCandidate; ++c) {
            const int cnt = counts[size_t(x) * nc + c];
            if (cnt < H + extra[size_t(x)]) {
                isCandidate = true;
            } else if (adaptive && cnt < I + extra[size_t(x)] && x >= al && x < am && u > 0) {
                // A column with a middling count is followed from the top and the bottom for as
                // long as it barely changes from line to line. At 300 dpi it becomes a candidate
                // if it holds for 12 lines in total and matches a column u away in at most one of
                // them.
                int walked = 0, uniform = 0;
                auto look = [&](int y) {
                    const int p = px(y, x, c);
                    if (x + u < width && std::abs(p - px(y, x + u, c)) < o)
                        ++uniform;
                    else if (x - u >= 0 && std::abs(p - px(y, x - u, c)) < o)
                        ++uniform;
                    ++walked;
                };
                for (int y = 0; y < std::min(ce, height - 1) && std::abs(px(y, x, c) - px(y + 1, x, c)) < o; ++y) look(y);
                for (int y = height - 1; y >= std::max(1, height - ce) && std::abs(px(y, x, c) - px(y - 1, x, c)) < o;
                     --y)
                    look(y);
                if (walked >= bh && uniform < ci) isCandidate = true;
            }
        }
        if (x < e || x >= width - f) isCandidate = false;
        candidate[size_t(x)] = isCandidate ? 0 : 255;
    }
    IMVA_LOG(kCdcL6, kSrc, "Get bad pixels.\n");
    auto differs = [&](int x0, int x1) {
        /* whether column x0 differs from x1 by o or more in H' examined lines */
        for (int c = 0; c < nc; ++c) {
            int n = 0;
            for (int r = 0; r < height; r += w)
                if (std::abs(px(r, x0, c) - px(r, x1, c)) >= o && ++n >= Hp) return true;
        }
        return false;
    };
    for (int x = 1; x < width; ++x) {
        if (candidate[size_t(x)]) {
            // 128 means bad but not yet visible as such: the next column tests for 0, so the
            // widening to the right ends after one column. The value turns into 0 one step later.
            if (x >= al && u <= x && x < am - u && flags[x - 1] == 0 && differs(x, x + u)) flags[x] = 128;
        } else {
            runMask[size_t(x)] = 0;
            flags[x] = 0;
            // The left neighbour was passed as good one step ago and is examined again now that
            // the column beside it is bad.
            if (x >= al && u <= x && flags[x - 1] == 255 && x - 1 - u >= 0 && differs(x - 1, x - 1 - u)) {
                runMask[size_t(x - 1)] = 0;
                flags[x - 1] = 0;
            }
        }
        if (flags[x - 1] == 128) flags[x - 1] = 0;
    }
    // The loop settles column x - 1, which leaves the last column to be settled here.
    if (flags[width - 1] == 128) flags[width - 1] = 0;
    IMVA_LOG(kCdcL6, kSrc, "Check POIPos.\n");
    const int D = maxDistance;
    auto good = [&](int x) { return x >= 0 && x < width && flags[x] != 0; };
    // Searches outward up to D - 1 columns, right before left at equal distance. Without a find it
    // copies map[fallback], so that column should be resolved first; hence the first loop below
    // runs downwards and the others upwards.
    auto replace = [&](int x, int lo, int hi, int fallback) {
        for (int i = 1; i < D; ++i) {
            if (x + i >= lo && x + i < hi && good(x + i)) return map[x] = uint16_t(x + i), true;
            if (x - i >= lo && x - i < hi && good(x - i)) return map[x] = uint16_t(x - i), true;
        }
        if (fallback >= 0 && fallback < width) map[x] = map[fallback];
        return false;
    };
    if (D > 0) {
        for (int x = std::min(D - 1, width - 1); x >= 0; --x)
            if (!flags[x]) replace(x, e, width, x + 1);
        for (int x = D; x < width - D; ++x)
            if (!flags[x]) replace(x, e, width - f, x - 1);
        // Column D - 1 falls back on column D, which is not resolved until the second loop, so its
        // entry is fetched again here.
        if (D >= 1 && D <= width - 1 && !flags[D - 1] && !flags[D]) map[D - 1] = map[D];
        for (int x = std::max(width - D, 0); x < width; ++x)
            if (!flags[x]) replace(x, 0, width - f, x - 1);
    }
    if (count) {
        // Runs are counted, not columns: three adjacent bad columns make one. A run that starts in
        // the margin counts if it still covers column E.
        const int E = Round(0.2 * resX);
        int runs = 0;
        for (int x = E; x < width - E; ++x)
            if (!runMask[size_t(x)] && (x == E || runMask[size_t(x - 1)])) ++runs;
        *count = runs;
        IMVA_LOG(kCdcL6, kSrc, "pnBadPixelsCount[0]=%d\n", runs);
    }
    if (!noPadding) {
        IMVA_LOG(kCdcL6, kSrc, "Pad the side of document.\n");
        for (int x = e; x < std::min(e + padding, width); ++x) flags[x] = 255, map[x] = uint16_t(x);
        for (int x = std::max(width - padding - f, 0); x < width - f; ++x) flags[x] = 255, map[x] = uint16_t(x);
    }
    /* the counts and the two masks are released on return */
    IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pnCountLine=%p\n", static_cast<void*>(counts.data()));
    IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pbyBPPOIMem=%p\n", static_cast<void*>(candidate.data()));
    IMVA_LOG(kCdcL5, kSrc, "Out\n");
}

}  // namespace imva
