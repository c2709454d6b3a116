/* Whether the analysis image holds text, from the statistics of small
 * blocks weighted by where on the page their dark pixels lie. */
#include <cmath>

#include "Imva/ImvaBuffers.h"
#include "PG.h"
#include "PGLog.h"

namespace imva {

namespace {

constexpr const char* kSrc = "PGCheckWord";
constexpr const char* kIndent = "      ";

// Geometry for the weights: a and c are a ninth of the height and width, at least 1, and E is the
// row where the usable page ends, above the inserted band.
struct Bands {
    int64_t a, c, w, h, E;
};

/* Weight of a dark pixel at row r and column x; inner columns are counted. */
int64_t WeightOf(const Bands& g, int64_t r, int64_t x, uint64_t* inner) {
    // For an inner column the weight climbs in steps of five towards the middle. With h = E = 900
    // and a = 100, rows 50, 150, 250, 350 and 450 give 1, 6, 11, 16 and 21.
    const int64_t a = g.a;
    // Blocks that overrun the right edge pass a column of w or more; such samples get a weight but
    // do not count as inner.
    if (x >= g.w) {
        if (r < a || r > g.E - a) return 1;
        if (r < 2 * a || r > g.E - 2 * a) return 6;
        if (r < 3 * a || r > g.E - 3 * a) return 11;
        if (r < 4 * a || r > g.E - 4 * a) return 16;
        return 21;
    }
    if (r < a || r > g.E - a) return 1;
    if (!(g.c < x && x < g.w - g.c)) return 21;
    ++*inner;
    if (r < 2 * a || r > g.h - 2 * a) return 6;
    if (r < 3 * a || r > g.h - 3 * a) return 11;
    if (r < 4 * a || r > g.h - 4 * a) return 16;
    return 21;
}

}  // namespace

int32_t CheckWord(const uint8_t* image, uint64_t w, uint64_t h, uint64_t insert_h, uint8_t top_highlight,
                  int32_t option) {
    const uint64_t m = w < h ? w : h;
    // The block side follows the shorter page side: 3000 gives 20, and up to 1000 it is 10. It is
    // cut to m below, so an empty image gives 0 and the block loop does not run.
    uint64_t b = m > 1000 ? m / 150 : 10;
    PG_IN(3, kIndent);
    PG_LOG(6, kIndent,
           "[%s:%d] _output[128]= %d\n%25sw= %ld\n%25sh= %ld\n%21s\t\t\t\t\t   insert_h= %ld\n%25stop_highlight= %d\n"
           "%25soption= %d\n",
           w * h > 128 ? image[128] : 0, kIndent, long(w), kIndent, long(h), kIndent, long(insert_h), kIndent,
           top_highlight, kIndent, option);
    if (b > m) b = m;
    const uint64_t n = b * b;
    // Clamping insert_h to h keeps E from going negative; a band that covers the page leaves no
    // rows to examine.
    const Bands g{h <= 8 ? 1 : int64_t(h / 9), w <= 8 ? 1 : int64_t(w / 9), int64_t(w), int64_t(h),
                  int64_t(h) - int64_t(insert_h < h ? insert_h : h)};

    uint8_t* copy = nullptr;
    uint8_t* block = nullptr;
    if (!ImvaAllocBytes(uint32_t(w * h), &copy) || !copy) {
        PG_LOG(3, kIndent, "<-[%s:%d] %s out(low memory)\n", __func__);
        return -1;
    }
    if (!ImvaAllocBytes(uint32_t(n), &block) || !block) {
        ImvaFreeBytes(&copy);
        PG_LOG(3, kIndent, "<-[%s:%d] %s out(low memory) \n\n", __func__);
        return -1;
    }
    /* Pure black counts as background, like white. */
    for (uint64_t i = 0; i < w * h; ++i) copy[i] = image[i] == 0 ? 255 : image[i];

    uint64_t sum = 0, countall = 0, inner = 0;
    // -2 means undecided and keeps both loops running; -1 is reserved for failed allocation.
    int32_t result = -2;
    for (int64_t r0 = 0; r0 < g.E && result == -2 && b; r0 += int64_t(b)) {
        if (r0 == g.E - 1) continue;
        for (uint64_t c0 = 0; c0 < w && result == -2; c0 += b) {
            uint64_t s = 0, sq = 0, hist[256] = {};
            uint8_t lo = 255, hi = 0;
            for (uint64_t i = 0; i < b; ++i) {
                // Rows and columns past the image repeat the last one, so each block holds exactly
                // n samples and the divisions by n stay right.
                const uint64_t r = uint64_t(r0) + i < h ? uint64_t(r0) + i : h - 1;
                for (uint64_t j = 0; j < b; ++j) {
                    const uint8_t v = copy[r * w + (c0 + j < w ? c0 + j : w - 1)];
                    block[i * b + j] = v;
                    s += v, sq += uint64_t(v) * v, ++hist[v];
                    lo = v < lo ? v : lo, hi = v > hi ? v : hi;
                }
            }
            const uint64_t mean = s / n;
            const double md = double(mean);
            // This expands the sum of (v - mean) squared, which holds for the truncated mean as
            // well, so the root never gets a negative argument.
            const double dev = std::sqrt((double(sq) - 2.0 * md * double(s) + double(n) * md * md) / double(n));
            // The quartiles are the first levels where the running count reaches a quarter and
            // three quarters of the block, 25 and 75 samples for n = 100.
            int p25 = -1, p75 = -1;
            uint64_t cum = 0;
            for (int v = 0; v < 256 && p75 < 0; ++v) {
                cum += hist[v];
                if (p25 < 0 && cum >= (n >> 2)) p25 = v;
                if (cum >= (3 * n) / 4) p75 = v;
            }
            const int range = hi - lo;
            // A strong spread is enough by itself. A moderate one also needs wide contrast or a
            // pixel near the highlight: quartiles 180 and 200 with a range of 85 give 105, which
            // passes.
            const bool text = dev > 10.0 || (dev > 5.0 && (p75 + range - p25 > 100 || hi + 1 >= top_highlight));
            if (!text) continue;
            for (uint64_t i = 0; i < b; ++i) {
                const uint64_t r = uint64_t(r0) + i < h ? uint64_t(r0) + i : h - 1;
                for (uint64_t j = 0; j < b; ++j) {
                    // Pixels below the block's own mean count as dark, so faint text on a gray
                    // ground is weighed too.
                    if (block[i * b + j] >= mean) continue;
                    ++countall;
                    sum += uint64_t(WeightOf(g, int64_t(r), int64_t(c0 + j), &inner));
                }
            }
            // Stops early once the evidence is plain. On a 300 x 300 page that takes a sum of
            // 12000, 1800 dark pixels, more than a third of them inner, and a block row starting
            // above 234.
            if (sum >= 20 * (w + h) && countall >= (w * h) / 50 && r0 < g.h - 2 * g.a && inner > countall / 3)
                result = 1;
        }
    }
    if (result == -2) {
        PG_LOG(9, kIndent, "[%s:%d] sum=%d, countall=%d\n", int(sum), int(countall));
        // After the full scan half the early sum suffices if at least half the dark pixels are
        // inner; otherwise the sum must exceed 200 * (w + h), 120000 on a 300 x 300 page.
        if (sum >= 10 * (w + h) && inner >= countall / 2) result = 1;
        else result = sum > 200 * (w + h) ? 1 : 0;
    }
    ImvaFreeBytes(&copy);
    ImvaFreeBytes(&block);
    PG_OUT(3, kIndent);
    return result;
}

}  // namespace imva
