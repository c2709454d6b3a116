/* The block statistics blank test of the first-generation decision: the
 * page is binarised block by block (keeping only blocks whose statistics
 * show printed matter) and judged by an estimate of its two-dimensional
 * code size. */
#include <cmath>

#include "BPG4.h"
#include "BPG4Tables.h"
#include "BPLog.h"
#include "BPState.h"
#include "Imva/ImvaBuffers.h"

namespace imva {
namespace {

// Judges a page blank by how few bits its black and white form would take. statistics copies the
// page into an int map, turns each block into 0 and 255 from the block's own mean, deviation and
// quartiles, flips the map to 1 for black and adds up LineEstimate over neighbouring rows, which
// prices long runs through RunLength. The background level is read from the shared BPState, so it
// has to be set before the call. The answer is 1 for blank, 0 for not blank and 2 when memory runs
// out.
constexpr const char* kSrc = "BPstatistics";
constexpr const char* kIn = kBPIndent6;

/* Length of the T.4 code of a run of a colour (make-up codes, and 12 bits
 * for every full 2560 of a longer run). */
int RunLength(int64_t run, bool white) {
    const G4Code* term = white ? kG4WhiteTerminating : kG4BlackTerminating;
    if (run < 64) return term[run].length;
    // 2623 is 2560 + 63, the longest run that one make-up and one terminating code cover; a run of
    // 100 costs the codes of 64 and 36.
    if (run <= 2623) return G4MakeUp(white, uint32_t(run) & ~63u).length + term[run & 63].length;
    // A run of 6000 costs 2 * 12 bits for 5120, the make-up code of 832 (93 % 40 = 13, times 64)
    // and the terminating code of 48.
    int length = int(run / 2560) * 12;
    const uint32_t rest = uint32_t((run / 64) % 40) * 64;
    if (rest != 0) length += G4MakeUp(white, rest).length;
    return length + term[run & 63].length;
}

/* The estimated code bits of a coding line against its reference line. */
int64_t LineEstimate(const int32_t* line, const int32_t* ref, int64_t w) {
    // Bits of a vertical mode code by the distance between a1 and b1: b1 = 10 and a1 = 12 cost 6.
    static const int kVertical[4] = {1, 3, 6, 7};
    if (w < 1) return 1;
    int64_t bits = 0, a0 = -1;
    // The current colour starts as white, so both lines must hold 0 for white and 1 for black.
    int32_t d = 0;
    bool seen = false;
    for (int64_t e = 0; e < w;) {
        if (line[e] == d) {
            ++e;
            continue;
        }
        const int64_t a1 = e;
        seen = true;
        int64_t b1 = a0 + 1;
        while (b1 < w && ref[b1] == d) ++b1;
        if (b1 >= w) return bits + 4;
        int64_t b2 = b1 + 1;
        while (b2 < w && ref[b2] == ref[b1]) ++b2;
        if (b2 < w && a1 < b2) {
            bits += 4;
            a0 = b2;
            d = ref[b2];
            e = b2 + 1;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            bits += kVertical[a1 > b1 ? a1 - b1 : b1 - a1];
            a0 = a1;
            d = line[a1];
            e = a1 + 1;
        } else {
            int64_t a2 = a1 + 1;
            while (a2 < w && line[a2] == line[a1]) ++a2;
            bits += 3 + RunLength(a1 - a0, true) + RunLength(a2 - a1, false);
            if (a2 >= w) return bits;
            a0 = a2;
            d = line[a2];
            e = a2 + 1;
        }
    }
    // An all-white line never reaches a colour change and costs 1 bit.
    return seen ? bits : bits + 1;
}

}  // namespace

int statistics(const uint8_t* page, const int64_t* pWidth, const int64_t* pHeight, int resolution, uint16_t mode) {
    const uint64_t start = BPTick();
    const int64_t w = *pWidth, h = *pHeight;
    BP_LOG(3, kIn, kSrc, __LINE__, "->[%s:%d] %s in\n", "statistics");
    BP_LOG(6, kIn, kSrc, __LINE__, "[%s:%d] output[128]=%d\n%26sw=%ld\n%26sh=%ld\n%22s    resolution=%d\n%26smode=%d\n",
           BPByte128(page, uint64_t(w > 0 && h > 0 ? w * h : 0)), kIn, long(w), kIn, long(h), kIn, resolution, kIn,
           int(mode));
    /* A negative size would size the map wrongly; an empty page is judged
     * like any other (its rows add 1 each). */
    if (w < 0 || h < 0) {
        BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out\n", "statistics");
        return 1;
    }
    // A page of 2480 by 3508 gets side 16 and n = 256; a shorter side of 1000 or less gives blocks
    // of 10 by 10.
    const int64_t side = (w < h ? w : h) > 1000 ? (w < h ? w : h) / 150 : 10;
    const int64_t n = side * side;
    int32_t* map = nullptr;
    int32_t* block = nullptr;
    if (!ImvaAllocArray(uint64_t(w) * uint64_t(h), &map) || !ImvaAllocArray(uint64_t(n), &block)) {
        ImvaFree32(&map);
        BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out(OutofMemory)\n", "statistics");
        return 2;
    }
    for (int64_t i = 0; i < w * h; ++i) map[i] = page[i];
    const int t2 = BPState().pageBackground > 159 ? 20 : 10;
    const int64_t q1 = n / 4, q3 = 3 * n / 4;
    uint64_t tick = BPTick();
    for (int64_t r0 = 0; r0 < h; r0 += side) {
        // A last block row only one pixel high is set to white unmeasured: height 101 with side 10
        // ends this way at row 100.
        if (r0 == h - 1) {
            for (int64_t x = 0; x < w; ++x) map[r0 * w + x] = 255;
            continue;
        }
        for (int64_t c0 = 0; c0 < w; c0 += side) {
            /* The block's levels; rows below and columns beyond the page stand
             * for the last row and column. */
            int64_t sum = 0, sumSq = 0;
            int lo = 255, hi = 0;
            int64_t hist[256] = {};
            for (int64_t r = 0; r < side; ++r) {
                // The clamp lands on a row or column inside the current block, so levels that
                // earlier blocks have already turned into 0 or 255 are never read here.
                const int64_t y = r0 + r < h ? r0 + r : h - 1;
                for (int64_t c = 0; c < side; ++c) {
                    const int64_t x = c0 + c < w ? c0 + c : w - 1;
                    const int32_t v = map[y * w + x];
                    block[r * side + c] = v;
                    sum += v;
                    sumSq += int64_t(v) * v;
                    lo = v < lo ? v : lo;
                    hi = v > hi ? v : hi;
                    ++hist[v];
                }
            }
            const int64_t m = sum / n;
            // This is the sum of (v - m) squared, multiplied out, so the running totals are enough
            // and no second pass is needed. With an integer m the numerator is exact and cannot be
            // negative.
            const double sd = std::sqrt(double(sumSq + n * m * m - 2 * m * sum) / double(n));
            int quartileLow = -1, quartileHigh = -1;
            int64_t running = 0;
            for (int v = 0; v < 256 && quartileHigh < 0; ++v) {
                running += hist[v];
                if (quartileLow < 0 && running >= q1) quartileLow = v;
                if (running >= q3) quartileHigh = v;
            }
            if (quartileLow <= 0) quartileLow = 1;
            if (quartileHigh <= 0) quartileHigh = 1;
            // Levels from 30 to 240 with quartiles 200 and 210 give 240 + 210 - 200 - 30 = 220,
            // which passes the first test if sd is above 10.
            const bool matter = (hi + quartileHigh - quartileLow - lo > 200 && sd > 10) || (sd > t2 && m < 200);
            const int64_t t = quartileHigh - quartileLow > 49 ? m - 9 : m - 19;
            for (int64_t r = 0; r < side && r0 + r < h; ++r)
                for (int64_t c = 0; c < side && c0 + c < w; ++c) {
                    int32_t& v = map[(r0 + r) * w + c0 + c];
                    v = matter ? (block[r * side + c] < t ? 0 : 255) : 255;
                }
        }
    }
    BP_TIME(kIn, kSrc, __LINE__, tick);
    for (int64_t i = 0; i < w * h; ++i) map[i] = map[i] == 0 ? 1 : 0;
    BP_TIME(kIn, kSrc, __LINE__, tick);
    int64_t count = 0;
    // Row 0 is only the reference of row 1 and adds no bits, so a page of one row counts 0.
    for (int64_t y = 1; y < h; ++y) count += LineEstimate(map + y * w, map + (y - 1) * w, w);
    const int32_t c = int32_t(count);
    BP_TIME(kIn, kSrc, __LINE__, tick);
    ImvaFree32(&map);
    ImvaFree32(&block);
    BP_LOG(9, kIn, kSrc, __LINE__, "[%s:%d] a1=%d,a2=%d,b1=%d,b2=%d,g4Code=%d\n", -1, -1, -1, -1, c);
    int answer;
    // The limit depends on the size: up to 24575 bits when a side exceeds 999, below a tenth of
    // the area when both sides are at most 500 (400 by 300 must stay under 12000), and up to 16383
    // in between.
    if (c <= 24575 && (w > 999 || h > 999))
        answer = 1;
    else if (w <= 500 && h <= 500)
        answer = c < w * h / 10 ? 1 : 0;
    else if (w > 999 || h > 999 || c > 16383)
        answer = 0;
    else
        answer = 1;
    BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out\n", "statistics");
    BP_TIME(kIn, kSrc, __LINE__, start);
    return answer;
}

}  // namespace imva
