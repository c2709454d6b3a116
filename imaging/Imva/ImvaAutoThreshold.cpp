/* Automatic thresholds of the bit-matrix reductions. */
#include "ImvaReduce.h"

namespace imva {
namespace {

/* Quarter bounds: first level of quarters 2, 3 and 4. */
struct Quarters {
    int q2, q3, q4;
};

// Samples every vStep-th row and hStep-th column into a histogram, finds the fullest quarter of
// the levels, and from that quarter's mean walks towards the opposite end to the first level
// holding under 0.16 % of the samples. An image of 100 x 80 with steps of 4 gives 500 samples. The
// level function must return 0 to 255, the histogram's range.
template <typename Level>
int AutoThreshold(uint64_t width, uint64_t height, uint16_t vStep, uint16_t hStep, Quarters bounds, Level level) {
    uint64_t hist[256] = {};
    uint64_t n = 0;
    if (vStep > 0 && hStep > 0) {
        for (uint64_t r = 0; r < height; r += vStep)
            for (uint64_t c = 0; c < width; c += hStep, ++n) ++hist[level(r, c)];
    }
    // A zero step or an empty image leaves no samples, and the division by n below would have no
    // meaning.
    if (n == 0) return 64;

    const int first[4] = {0, bounds.q2, bounds.q3, bounds.q4};
    uint64_t count[4] = {}, sum[4] = {};
    for (int q = 0; q < 4; ++q) {
        const int last = q < 3 ? first[q + 1] : 256;
        for (int v = first[q]; v < last; ++v) {
            count[q] += hist[v];
            sum[q] += hist[v] * static_cast<uint64_t>(v);
        }
    }
    const double total = static_cast<double>(n);
    if (count[1] > count[0] || count[2] > count[0] || count[3] > count[0]) {
        int q = 1;
        // Ties go to the lower quarter. The quarter chosen cannot be empty, since at least one of
        // the three outnumbers the first, so the mean's division holds.
        if (count[2] > count[1] || count[3] > count[1]) q = count[3] > count[2] ? 3 : 2;
        const uint64_t m = sum[q] / count[q];
        uint64_t atOrAbove = 0; /* samples of level >= t + 1, then >= t */
        for (int t = 255; t >= 0; --t) {
            const double above = static_cast<double>(atOrAbove) / total;
            atOrAbove += hist[t];
            const double share = static_cast<double>(atOrAbove) / total - above;
            // Of 10000 samples, a level with 15 is rare enough and one with 17 is not.
            if (static_cast<uint64_t>(t) <= m && share < 0.0016) return t;
        }
        return q == 1 ? 63 : q == 2 ? 127 : 191;
    }
    // Quarter 1 is at least as full as each other one, so the walk goes upwards from its mean.
    const uint64_t m = count[0] ? sum[0] / count[0] : 0;
    uint64_t atOrBelow = 0;
    for (int t = 0; t <= 255; ++t) {
        const double below = static_cast<double>(atOrBelow) / total;
        atOrBelow += hist[t];
        const double share = static_cast<double>(atOrBelow) / total - below;
        if (static_cast<uint64_t>(t) >= m && share < 0.0016) return t;
    }
    return 64;
}

}  // namespace

int ImvaAutoThresholdGray(const uint8_t* image, uint64_t width, uint64_t height, uint16_t vStep, uint16_t hStep) {
    return AutoThreshold(width, height, vStep, hStep, {64, 128, 192},
                         [&](uint64_t r, uint64_t c) { return image[r * width + c]; });
}

int ImvaAutoThresholdColor(const uint8_t* image, uint64_t width, uint64_t height, uint16_t vStep, uint16_t hStep) {
    return AutoThreshold(width, height, vStep, hStep, {64, 129, 192}, [&](uint64_t r, uint64_t c) {
        // Pixels are three packed bytes; the plain mean is cut to an integer, so 10, 20 and 31
        // give 20, whatever the channel order.
        const uint8_t* p = image + (r * width + c) * 3;
        return (p[0] + p[1] + p[2]) / 3;
    });
}

}  // namespace imva
