/* Turns the analysis histogram into a tone curve that makes the page fill
 * the output range, and rewrites the histogram under the new curve. */
#include <algorithm>
#include <cstring>

#include "core/ImvaLifecycle.h"
#include "PG.h"
#include "PGLog.h"

namespace imva {

namespace {

constexpr const char* kSrc = "PGauto_level";
constexpr const char* kIndent = "      ";

// Histogram levels between which the curve is stretched. Begin may lie above end, and Rewrite
// allows for that.
struct Ends {
    int32_t begin, end;
};

/* The adjusted ends: half a percent of all pixels in from each end, within
 * a window of w levels. A lower window that runs out with pixels in it ends
 * at (begin + w) mod 256: past level 255 that lies below begin, so a light
 * page whose white is not counted keeps its light levels in order. */
Ends Adjust(const uint64_t nr[256], uint64_t size, int32_t begin, int32_t end, uint64_t head, int32_t w) {
    // head is a count of pixels taken as already passed before level begin, so a large head stops
    // the lower search sooner. With size 100000 and head 0, the search stops at the level where
    // 500 pixels have been gathered.
    Ends a{begin, end};
    uint64_t x = head;
    const int32_t last = std::min(begin + w, 255);
    int32_t k = begin;
    for (; k <= last; ++k) {
        x += nr[k];
        if (200 * x >= size) break;
    }
    if (k <= last) a.begin = k;
    else a.begin = x != 0 ? (begin + w) % 256 : begin;
    // An end below w has no full window beneath it and is kept. The j > a.begin test keeps the
    // moved end above the moved begin; if no level qualifies, end also stays.
    if (end >= w) {
        uint64_t y = 0;
        for (int32_t j = end; j >= end - w; --j) {
            y += nr[j];
            if (200 * y >= size && j > a.begin) {
                a.end = j;
                break;
            }
        }
    }
    return a;
}

// Applies the stretch to the values already in the table, so it adds to earlier curves. With
// keepTop, levels from end up stay and end maps to itself; otherwise end maps to 255. For begin
// 50, end 200 and value 125 this gives 75 * 200 / 150 = 100 with keepTop and 75 * 255 / 150 = 127
// without. D cannot be zero in the division, since z lies strictly between begin and end.
void Rewrite(uint8_t table[256], uint64_t nr[256], Ends a, bool keepTop) {
    const int32_t b = a.begin, e = a.end, D = e - b;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t z = table[i];
        if (keepTop && z >= e) continue;
        if (z <= b) table[i] = 0;
        else if (z < e) table[i] = uint8_t((z - b) * (keepTop ? e : 255) / D);
        else table[i] = 255;
    }
    // From the first 255 at index 1 or above, the rest of the table is filled with 255, so no
    // lighter input can come out darker. If there is none, the whole table becomes 255.
    int32_t first = 1;
    while (first < 256 && table[first] != 255) ++first;
    memset(table + (first < 256 ? first : 0), 255, size_t(256 - (first < 256 ? first : 0)));
    // The counts are moved within the same array, so they are read from a copy. Level begin
    // collects everything at or below it and level end everything at or above it. With begin above
    // end the histogram stays all zero.
    uint64_t copy[256];
    memcpy(copy, nr, sizeof copy);
    memset(nr, 0, sizeof copy);
    if (b > e) return;
    for (int32_t k = b; k <= e; ++k) {
        uint64_t v = copy[k];
        if (k == b) {
            v = 0;
            for (int32_t j = 0; j <= b; ++j) v += copy[j];
        } else if (k == e) {
            v = 0;
            for (int32_t j = e; j < 256; ++j) v += copy[j];
        }
        nr[table[k]] = v;
    }
}

}  // namespace

// Works in three steps: find the occupied range, choose the ends by option, then let Rewrite
// change table and nr. A top of 10 or less, or a refusal, returns before Rewrite and leaves both
// unchanged.
void auto_level(uint64_t size, uint8_t table[256], uint64_t nr[256], uint8_t OriTop, uint8_t OriTopHigh,
                uint8_t top, uint8_t top_highlight, int32_t option, int32_t displacement) {
    PG_IN(3, kIndent);
    PG_LOG(6, kIndent,
           "[%s:%d] size= %ld\n%26stable[128]=%d\n%26snr[128]=%d\n%26sOriTop=%d\n\t%18sOriTopHigh= %d\n%26stop= %d\n"
           "%26stop_highlight= %d\n%26sdisplacement= %d\n\t%18soption= %d\n",
           long(size), kIndent, table[128], kIndent, int(nr[128]), kIndent, OriTop, kIndent, OriTopHigh, kIndent, top,
           kIndent, top_highlight, kIndent, displacement, kIndent, option);
    if (top <= 10) {
        PG_LOG(9, kIndent, "[%s:%d] top <= 10\n");
        PG_OUT(3, kIndent);
        return;
    }
    const int32_t w = IsTalvioModel() == 1 ? 30 : 35;
    // The pixel count is divided by 4 for each step of displacement, so displacement 2 gives size
    // / 16. A shift of 64 or more would be undefined, hence the explicit zero.
    const uint64_t W = 2 * displacement >= 64 ? 0 : size >> (2 * displacement);
    int32_t b0 = 0;
    for (int32_t k = 1; k < 256 && !b0; ++k)
        if (nr[k - 1] == 0 && nr[k] != 0) b0 = k;
    // b0 is the first level that follows an empty one. If it lies above 128 while level 0 has
    // pixels, the range starts at 0 instead.
    const int32_t oriBeg = nr[0] != 0 && b0 > 128 ? 0 : b0;
    int32_t oriEnd = 255;
    while (oriEnd > 0 && nr[oriEnd] == 0) --oriEnd;
    if (oriEnd == 0 && nr[0] == 0) oriEnd = 255;
    uint64_t S = 0;
    for (int32_t k = 250; k < 256; ++k) S += nr[k];
    PG_LOG(9, kIndent, "[%s:%d] mark_begin= %d\n%26smark_end= %d\n", 1, kIndent, 1);
    PG_LOG(9, kIndent, "[%s:%d] OriBeg= %d%26sOriEnd= %d\n", oriBeg, kIndent, oriEnd);
    // Rewrite is the only step that changes table and nr, so leaving through here keeps both as
    // they came.
    const auto refuse = [&] { PG_LOG(3, kIndent, "<-[%s:%d] %s out (tag=%d)\n\n", __func__, 1); };

    Ends ends{oriBeg, oriEnd};
    bool keepTop = false;
    int32_t logged = option;
    if (option == 0 || option == 2) {
        const uint64_t G = uint64_t(double(W) * 0.0001);
        // Smallest count for a level to be taken as an end: W = 4000000 gives G = 400 and P = 80.
        // When G is 0 the occupied range is used as found.
        const uint64_t P = std::max<uint64_t>(G / 5, 10);
        const double tail = double(W) * 0.0001;
        int32_t R = oriBeg;
        if (G != 0) {
            R = 0;
            for (int32_t k = oriBeg; k < 256; ++k)
                if (nr[k] >= P) { R = k; break; }
        }
        uint64_t thin = 0, sum = 0;
        for (int32_t k = R; k <= std::min(R + w, 255); ++k) thin += nr[k] <= 50, sum += nr[k];
        // The begin is doubtful if 20 or more levels of its window hold at most 50 pixels, or if
        // the whole window holds under 0.01 percent of W. It then moves up to the next level with
        // more than 100 pixels, or stays if there is none.
        if (thin > 19 || tail > double(sum))
            for (int32_t k = R + 1; k < 256; ++k)
                if (nr[k] > 100) { R = k; break; }
        int32_t Q = oriEnd;
        if (!(oriEnd == 0 || G == 0 || nr[oriEnd] >= P)) {
            Q = 0;
            for (int32_t k = oriEnd - 1; k >= 1; --k)
                if (nr[k] >= P) { Q = k; break; }
        }
        bool move;
        // Below w the window would reach under level 0, so the end is moved without being
        // measured.
        if (Q < w) {
            move = W >= 1;
        } else {
            thin = sum = 0;
            for (int32_t k = Q - w; k <= Q; ++k) thin += nr[k] <= 10, sum += nr[k];
            move = thin > 19 || tail > double(sum);
        }
        if (move)
            for (int32_t k = Q - 1; k >= 0; --k)
                if (nr[k] > 100) { Q = k; break; }
        PG_LOG(9, kIndent, "[%s:%d] begin = %d%26send= %d\n", R, kIndent, Q);
        if (option == 0) {
            const int32_t d = Q - R, L = std::min(R + w, 255);
            uint64_t lower = 0, upper = 0;
            bool go = false;
            for (int32_t k = R; k <= L && !go; ++k) {
                lower += nr[k];
                if (k <= Q) {
                    const int32_t j = Q - (k - R);
                    // When white holds at least two thirds of the count at top, level 254 stands
                    // in for it, so that white alone cannot satisfy the upper sum.
                    upper += j == 255 && 3 * nr[255] >= 2 * nr[top] ? nr[254] : nr[j];
                }
                // Both sides are walked inwards together. A stretch needs half a percent of W on
                // each side and ends at least 100 levels apart, or a tenth of W on one side and at
                // least 170 levels. Option 2 skips this test.
                if (200 * lower >= W && 200 * upper >= W) go = d > 99;
                else go = d > 169 && (10 * lower >= W || 10 * upper >= W);
            }
            if (!go) return refuse();
        }
        ends = Adjust(nr, size, R, Q, 0, w);
    } else if (option == 1) {
        PG_LOG(9, kIndent, "[%s:%d] begin = %d%26send= %d\n", oriBeg, kIndent, oriEnd);
        // Level 255 is in S already and so counts twice. If this total reaches 80 percent of the
        // pixels, the range must span more than 83 levels, otherwise more than 62.
        if (!(oriEnd - oriBeg > (double(size) * 0.8 <= double(S + nr[255]) ? 83 : 62))) return refuse();
        int32_t e1 = oriEnd;
        if (top == top_highlight && OriTop != OriTopHigh)
            for (int32_t k = 254; k >= 0; --k)
                if (nr[k] <= nr[254] / 8) { e1 = k; break; }
        keepTop = true;
        ends = {oriBeg, e1};
        // A range of 170 levels or more goes back to the full ends. If both sides gather half a
        // percent of W within the window, it is trimmed and stretched to 255, as option 0 does.
        if (e1 - oriBeg >= 170) {
            ends = {oriBeg, oriEnd};
            uint64_t lower = 0, upper = 0;
            for (int32_t j = 0; j <= w; ++j) {
                lower += nr[std::min(oriBeg + j, 255)];
                upper += nr[std::max(oriEnd - j, 0)];
                if (double(lower) >= double(W) * 0.005 && double(upper) >= double(W) * 0.005) {
                    ends = Adjust(nr, size, oriBeg, oriEnd, 0, w);
                    keepTop = false;
                    logged = 0;
                    break;
                }
            }
        }
    } else if (option < 0) {
        PG_LOG(9, kIndent, "[%s:%d] begin = %d%26send= %d\n", oriBeg, kIndent, oriEnd);
        // A negative option carries a pixel count, which becomes the head start of the lower
        // search.
        ends = Adjust(nr, size, oriBeg, oriEnd, uint64_t(-int64_t(option)), w);
        keepTop = true;
    } else {
        PG_LOG(9, kIndent, "[%s:%d] begin = %d%26send= %d\n", oriBeg, kIndent, oriEnd);
        return refuse();
    }
    PG_LOG(9, kIndent, "[%s:%d] option=%ld, AdjustBegin=%ld, AdjustEnd=%ld\n", long(logged), long(ends.begin),
           long(ends.end));
    Rewrite(table, nr, ends, keepTop);
    PG_LOG(3, kIndent, "<-[%s:%d] %s out (tag=%d)\n\n", __func__, 0);
}

}  // namespace imva
