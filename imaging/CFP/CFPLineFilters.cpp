/* The form-paper engine's two line filters over a profile: the largest
 * (erode) or the smallest (dilate) of each entry and its two neighbours. */
#include <algorithm>

#include "CFPContFormPaperLib.h"
#include "core/ImvaDebug.h"

namespace imva {
namespace {

const char* const kSrc = "CFPContFormPaperLib";
constexpr uint32_t kL1 = 0x80000001u, kL7 = 0x80000007u;

/* Every iteration after the first works in place on the destination, so an
 * entry sees its left neighbour as this iteration wrote it. */
template <typename Pick>
int Filter(const int32_t* src, int32_t* dst, int count, int iterations, Pick pick, const char* function) {
    MDBG(kL7, "", "", "[%s:%d] %s In\n", kSrc, __LINE__, function);
    int result = 1;
    for (int k = 0; k < iterations; ++k) {
        const int32_t* from = k == 0 ? src : dst;
        if (!from || !dst || count <= 0) {
            MDBG(kL1, "", "", "[%s:%d] %s Error!! Wrong parameters.\n", kSrc, __LINE__, function);
            result = -2;
            continue;
        }
        int32_t left = from[0];
        for (int i = 0; i < count; ++i) {
            const int32_t centre = from[i];
            int32_t v = i > 0 ? pick(left, centre) : centre;
            if (i + 1 < count) v = pick(v, from[i + 1]);
            left = from == dst ? v : centre;
            dst[i] = v;
        }
        result = 1;
    }
    MDBG(kL7, "", "", "[%s:%d] %s MSGOut: %d, nIterations=%d\n", kSrc, __LINE__, function, result, iterations);
    return result;
}

}  // namespace

int cfpErodeLine(const int32_t* src, int32_t* dst, int count, int iterations) {
    return Filter(src, dst, count, iterations, [](int32_t a, int32_t b) { return std::max(a, b); }, __func__);
}

int cfpDilateLine(const int32_t* src, int32_t* dst, int count, int iterations) {
    return Filter(src, dst, count, iterations, [](int32_t a, int32_t b) { return std::min(a, b); }, __func__);
}

}  // namespace imva
