/*
 * Makes the characters of two text lines stand upright and evenly spaced. Each line's gap map row
 * is cut into ink and gap runs, whose spacing gives the character pitch, and runs of the two lines
 * that lie above each other are paired. Every pair of ink runs defines a slanted source line that
 * becomes one upright column, with the columns between blended from the two nearest lines. A
 * second pass evens the spacing of those columns, and the gap map is then rebuilt from the new
 * binary. Both passes read the strips and write zeroed scratch images, so each result is copied
 * back before the next step.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ImvaMemory.h"
#include "MRDAlign.h"
#include "MRDContext.h"

namespace imva {
namespace {

constexpr uint8_t kGap = 128;

/* The ink runs (kind 0) and gap runs (kind 1) of one gap-map row; the
 * run that reaches the last column is left out. */
int32_t Runs(const uint8_t* gap, int32_t w, int32_t t, int32_t b, MRDCharBox* runs) {
    // The middle row stands for the whole band, as gap columns are marked over the band's full
    // height. A run is closed by the first column of the other kind: ink in columns 0 to 4 and a
    // gap at 5 give left 0, right 4 and centreX 2.
    const uint8_t* row = gap + size_t((t + b) / 2) * w;
    int32_t n = 0, length = 0;
    for (int32_t x = 0; x < w; ++x) {
        if (x > 0 && (row[x] == kGap) != (row[x - 1] == kGap)) {
            MRDCharBox& r = runs[n++];
            r = MRDCharBox{};
            r.left = x - length, r.right = x - 1, r.top = t, r.bottom = b;
            r.width = length, r.height = b - t + 1;
            r.centreX = (r.left + r.right) / 2.0, r.centreY = (t + b) / 2.0;
            r.kind = row[x - 1] == kGap ? 1 : 0;
            r.matchFirst = r.matchLast = -1;
            length = 0;
        }
        ++length;
    }
    return n;
}

void Match(MRDCharBox* a, int32_t na, const MRDCharBox* b, int32_t nb) {
    for (int32_t i = 0; i < na; ++i) {
        // A run off the pitch has weight 0 and gets no match of its own. For the others,
        // matchFirst equal to matchLast means exactly one partner, which is what the pairing in
        // MRDAlignColumns asks for.
        if (a[i].weight == 0) continue;
        for (int32_t j = 0; j < nb; ++j) {
            const bool inside = b[j].weight != 0 && b[j].kind == a[i].kind && a[i].left < b[j].centreX &&
                                b[j].centreX < a[i].right;
            if (inside || (b[j].left < a[i].centreX && a[i].centreX < b[j].right)) {
                if (a[i].matchFirst < 0) a[i].matchFirst = j;
                a[i].matchLast = j;
            }
        }
    }
}

/* Writes the columns from x0 to x1 - 1 of the outputs from the source
 * columns that a blend of two column lines gives; the binary keeps ink at
 * any interpolated value (threshold 1) or from 129 on. */
void Resample(const uint8_t* gray, const uint8_t* bin, int32_t w, int32_t h, int32_t x0, int32_t x1,
              const double* prev, const double* cur, int threshold, uint8_t* outGray, uint8_t* outBin) {
    // Column x0 reads the line prev, and the reading moves evenly towards cur: with x0 = 12, x1 =
    // 16, prev 10 and cur 14, column 13 reads source column 11. An empty range skips the loop, so
    // span never divides as zero.
    const int32_t span = x1 - x0;
    for (int32_t x = std::max(x0, 0); x < x1 && x < w; ++x) {
        const int32_t t = x - x0;
        for (int32_t y = 0; y < h; ++y) {
            const double s = prev[y] + t * (cur[y] - prev[y]) / span;
            const int32_t s0 = int32_t(s);
            // The blend needs s0 + 1 as well; pixels whose source falls outside stay at the zero
            // of the output buffers.
            if (s0 < 0 || s0 > w - 2) continue;
            const double f = s - s0;
            const size_t i = size_t(y) * w + s0, o = size_t(y) * w + x;
            const uint8_t vb = uint8_t(int32_t(bin[i + 1] * f + bin[i] * (1 - f)));
            outBin[o] = vb >= threshold ? 255 : 0;
            outGray[o] = uint8_t(int32_t(gray[i + 1] * f + gray[i] * (1 - f)));
        }
    }
}

}  // namespace

int32_t MRDAlignColumns(uint8_t* gap, uint8_t* gray, uint8_t* bin, int32_t w, int32_t h, int32_t t1, int32_t b1,
                        int32_t t2, int32_t b2) {
    const size_t n = size_t(w) * h;
    auto* outBin = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(n), kAllocZero));
    auto* outGray = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(n), kAllocZero));
    auto* prev = static_cast<double*>(AllocateMemory(nullptr, uint32_t(h * sizeof(double)), 0));
    auto* cur = static_cast<double*>(AllocateMemory(nullptr, uint32_t(h * sizeof(double)), 0));
    auto* P = static_cast<double*>(AllocateMemory(nullptr, uint32_t((w + 2) * sizeof(double)), 0));
    auto* Q = static_cast<double*>(AllocateMemory(nullptr, uint32_t((w + 2) * sizeof(double)), 0));
    auto* runs = static_cast<MRDCharBox*>(AllocateMemory(nullptr, uint32_t(2 * w * sizeof(MRDCharBox)), 0));
    auto release = [&] {
        for (void* p : {(void*)outBin, (void*)outGray, (void*)prev, (void*)cur, (void*)P, (void*)Q, (void*)runs})
            FreeMemoryBlock(p);
    };
    if (!outBin || !outGray || !prev || !cur || !P || !Q || !runs) {
        release();
        return -4001;
    }
    /* 1: runs of both lines */
    MRDCharBox* r1 = runs;
    // Each closed run ends at a change between two columns, so a line has fewer than w of them and
    // half the buffer is enough.
    MRDCharBox* r2 = runs + w;
    const int32_t n1 = Runs(gap, w, t1, b1, r1), n2 = Runs(gap, w, t2, b2, r2);
    /* 2, 3: the pitch from every second run, and the runs on it */
    int32_t bins[50] = {};
    // Ink and gap runs alternate, so run i + 2 is the next of the same kind and the distance of
    // the centres is one character pitch. Distances of 49 and more share the last bin.
    for (auto [r, m] : {std::pair{r1, n1}, std::pair{r2, n2}})
        for (int32_t i = 0; i + 2 < m; ++i) ++bins[std::min(int32_t(r[i + 2].centreX - r[i].centreX), 49)];
    int32_t pitch = 0;
    for (int32_t k = 1; k < 50; ++k)
        if (bins[k] > bins[pitch]) pitch = k;
    // The band of accepted spacings: a pitch of 20 takes 16 to 25. On a tie between bins the
    // smaller pitch was kept.
    const double lo = 0.8 * pitch, hi = 1.25 * pitch;
    double sum = 0;
    int32_t regular = 0;
    for (auto [r, m] : {std::pair{r1, n1}, std::pair{r2, n2}})
        for (int32_t i = 0; i + 2 < m; ++i) {
            const double d = r[i + 2].centreX - r[i].centreX;
            if (d < lo || d > hi) continue;
            r[i].weight = r[i + 2].weight = 1.0;
            sum += d;
            ++regular;
        }
    const double meanPitch = regular ? sum / regular : 0;
    /* 4: matches across the lines */
    Match(r1, n1, r2, n2);
    Match(r2, n2, r1, n1);
    /* 5: each pair of ink runs that match only each other is a column
       that should stand upright */
    int32_t np = 0, previousTarget = 0;
    P[np++] = 0;
    std::fill(prev, prev + h, 0.0);
    for (int32_t i = 0; i < n1; ++i) {
        const int32_t j = r1[i].matchFirst;
        if (j < 0 || r1[i].matchLast != j || r2[j].matchFirst != i || r2[j].matchLast != i) continue;
        // Two ink runs (kind 0) both become 2; a pair with a gap run in it gets a 3 and sets no
        // column.
        r1[i].kind += 2, r2[j].kind += 2;
        if (r1[i].kind != 2 || r2[j].kind != 2) continue;
        const MRDCharBox &a = r1[i], &b = r2[j];
        const int32_t xd = int32_t((a.centreX + b.centreX) / 2);
        // Leaves a slot free for the last column, which step 6 adds without a check.
        if (np < w + 1) P[np++] = xd;
        const double dy = b.centreY - a.centreY;
        // The line through both centres, extended over all rows: centres at x 100, y 20 and x 104,
        // y 60 make target column 102 read source column 100 in row 20 and 104 in row 60.
        for (int32_t y = 0; y < h; ++y)
            cur[y] = dy != 0 ? a.centreX + (y - a.centreY) * (b.centreX - a.centreX) / dy : a.centreX;
        Resample(gray, bin, w, h, previousTarget, xd, prev, cur, 1, outGray, outBin);
        // The next stretch starts where this one ended, in source and target alike; prev and
        // previousTarget must move together or the strip would tear at the pair.
        std::copy(cur, cur + h, prev);
        previousTarget = xd;
    }
    /* 6: the tail up to the last column */
    P[np++] = w - 1;
    std::fill(cur, cur + h, double(w - 1));
    Resample(gray, bin, w, h, previousTarget, w - 1, prev, cur, 129, outGray, outBin);
    // Step 7 reads the straightened strips, so they go back first, and the outputs are cleared
    // because pixels it skips must be zero.
    memcpy(bin, outBin, n);
    memcpy(gray, outGray, n);
    memset(outBin, 0, n);
    memset(outGray, 0, n);
    /* 7: spacings near the pitch become the mean pitch */
    Q[0] = 0;
    for (int32_t k = 0; k + 1 < np; ++k) {
        double d = P[k + 1] - P[k];
        // With accepted spacings 16 to 25 and a mean of 20.4, columns 0, 30, 51, 70 move to 0, 30,
        // 50, 70: the 30 is kept, 21 and 19 become 20. Each shift carries over to all later
        // columns.
        if (lo <= d && d <= hi) d = int32_t(meanPitch);
        Q[k + 1] = Q[k] + d;
        for (int32_t x = std::max(int32_t(Q[k]), 0); x < int32_t(Q[k + 1]) && x < w; ++x) {
            // The loop runs only when Q[k + 1] lies beyond Q[k], so the divisor is positive. In
            // the example above, column 40 reads 30 + 10 * 21 / 20 = 40.5.
            const double s = P[k] + (x - Q[k]) * (P[k + 1] - P[k]) / (Q[k + 1] - Q[k]);
            for (int32_t y = 0; y < h; ++y) {
                const int32_t s0 = int32_t(s);
                if (s0 < 0 || s0 > w - 2) continue;
                const double f = s - s0;
                const size_t i = size_t(y) * w + s0, o = size_t(y) * w + x;
                outBin[o] = uint8_t(int32_t(bin[i + 1] * f + bin[i] * (1 - f))) >= 129 ? 255 : 0;
                outGray[o] = uint8_t(int32_t(gray[i + 1] * f + gray[i] * (1 - f)));
            }
        }
    }
    memcpy(bin, outBin, n);
    memcpy(gray, outGray, n);
    // outBin now serves as the new gap map, where everything outside a blank band column has to be
    // zero.
    memset(outBin, 0, n);
    /* 8: the gap map of the aligned strip */
    for (auto [t, b] : {std::pair{t1, b1}, std::pair{t2, b2}})
        for (int32_t x = 0; x < w; ++x) {
            bool ink = false;
            for (int32_t y = std::max(t, 0); y <= std::min(b, h - 1) && !ink; ++y) ink = bin[size_t(y) * w + x] != 0;
            if (!ink)
                for (int32_t y = std::max(t, 0); y <= std::min(b, h - 1); ++y) outBin[size_t(y) * w + x] = kGap;
        }
    // The whole map is replaced, so a cut the caller made through ink has steered the pairing but
    // is not in the map any more.
    memcpy(gap, outBin, n);
    release();
    return 0;
}

}  // namespace imva
