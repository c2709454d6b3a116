/* The background level search: the most frequent level of the head rows of
 * a page, the rows above a uniform tail, and the width of the peak. */
#include "BPContent.h"
#include "BPLog.h"

namespace imva {
namespace {

// Estimates the background level of a page. find_ground answers at once from the page's last byte
// when that is light; otherwise it builds a histogram of sampled pixels and returns the strongest
// level below 255, or -1 when no level stands out. The page height goes out on both paths, but
// spread is written only when a histogram peak is accepted, so the caller must give it a starting
// value.
constexpr const char* kSrc = "BPhead";
constexpr const char* kIn = kBPIndent8;

}  // namespace

// Halves round up for positive values, so 2.5 gives 3; a negative value is cut toward zero.
int RoundToInt(double d) {
    const int t = int(d);
    return d - t >= 0.5 ? t + 1 : t;
}

int find_ground(const uint8_t* p, uint64_t width, uint64_t high, uint16_t mode, uint64_t* pageHeight,
                uint8_t* spread) {
    const uint64_t start = BPTick();
    const uint64_t bytes = mode == 8 ? 1 : 3;
    BP_LOG(4, kIn, kSrc, 27, "-->[%s:%d] %s in\n", "find_ground");
    BP_LOG(7, kIn, kSrc, 30, "[%s:%d] vec[128]=%d\n%22swidth=%ld\n%22shigh=%ld\n%22smode=%d\n",
           BPByte128(p, width * high * bytes), kIn, long(width), kIn, long(high), kIn, int(mode));
    const uint64_t size = width * high * bytes;
    uint64_t limit = high;
    if ((mode == 8 || mode == 24) && size > 0) {
        const uint8_t c = p[size - 1];
        if (c > 128) {
            *pageHeight = high;
            return c;
        }
        uint64_t tick = BPTick();
        BP_TIME(kIn, kSrc, mode == 8 ? 74 : 109, tick);
        uint64_t n = high - 1;
        uint64_t pos = (high - 1) * width * bytes;
        auto matches = [&](uint8_t v) { return mode == 8 ? v + 1 >= c && v <= c + 1 : v == c; };
        while (n > 0 && matches(p[pos])) {
            --pos;
            --n;
        }
        limit = n > 0 ? n : high;
        BP_TIME(kIn, kSrc, mode == 8 ? 91 : 125, tick);
    }
    uint64_t hist[256] = {};
    // A height of 3500 gives stepY 35, so with the full limit i runs from 0 to 99 and the first
    // hundred rows are read, while columns are sampled stepX apart.
    const uint64_t stepX = width > 101 ? width / 100 : 1, stepY = high > 101 ? high / 100 : 1;
    uint64_t tick = BPTick();
    for (uint64_t i = 0; i * stepY < limit && i < high; ++i) {
        const uint8_t* row = p + i * width * bytes;
        for (uint64_t x = 0; x < width; x += stepX) {
            const uint8_t* px = row + x * bytes;
            ++hist[mode == 8 ? px[0] : (px[0] + px[1] + px[2]) / 3];
        }
    }
    BP_TIME(kIn, kSrc, mode == 8 ? 152 : 170, tick);
    tick = BPTick();
    int peak = 0;
    uint64_t sum = 0;
    for (int v = 0; v <= 254; ++v) {
        sum += hist[v];
        if (hist[v] > hist[peak]) peak = v;
    }
    int result = -1;
    // The peak is refused when level 255 holds two thirds or more of the samples.
    if (hist[peak] > 10 && hist[255] < 2 * sum) {
        result = peak;
        // 58 stays when all 20 steps find filled bins; a stop gives at most 57. With peak 200 and
        // only levels 195 to 205 filled, k = 6 stops and the width is 15.
        uint8_t width3 = 58;
        for (int k = 1; k <= 20; ++k) {
            const uint8_t lower = uint8_t(peak - k), upper = uint8_t(peak + k);
            if (hist[lower] == 0 || lower == 0 || hist[upper] == 0 || upper == 255) {
                width3 = uint8_t(3 * (k - 1));
                break;
            }
        }
        *spread = width3;
    }
    BP_TIME(kIn, kSrc, 217, tick);
    *pageHeight = limit;
    BP_LOG(4, kIn, kSrc, 221, "<--[%s:%d] %s out(max=%d)\n", "find_ground", result);
    BP_TIME(kIn, kSrc, 225, start);
    return result;
}

}  // namespace imva
