/* Content-area search: the mean of step1 sampled rows and columns against
 * a dark scanner background. */
#include "BPContent.h"
#include "BPLog.h"
#include "BPState.h"
#include "Imva/ImvaBuffers.h"

namespace imva {
namespace {

// Finds the part of a page that is brighter than a dark scanner background. crop averages step1
// evenly spaced rows and columns, CropBounds turns each profile into a first and last position,
// and WidenCollapsedBounds repairs a range that shrank to one point. The result is left in the
// shared BPState(), while the return value only tells success (1) from a failed allocation (2).
constexpr const char* kSrc = "BPcrop";
constexpr const char* kIn = kBPIndent6;

}  // namespace

// Bounds are sample positions, not page edges: with step 100 and samples 2 to 27 bright, first is
// 200 and last is 2700. If no sample exceeds kDark, neither output is written and the earlier
// values stay.
void CropBounds(const uint64_t* profile, int n, uint64_t step, int64_t* first, int64_t* last) {
    constexpr uint64_t kDark = 36;
    if (profile[0] > kDark) {
        *first = 0;
    } else {
        for (int k = 1; k < n; ++k)
            if (profile[k] > kDark) {
                *first = int64_t(k * step);
                break;
            }
    }
    for (int k = n - 1; k >= 0; --k)
        if (profile[k] > kDark) {
            *last = int64_t(k * step);
            break;
        }
}

void WidenCollapsedBounds(BPModuleState& st, uint64_t w, uint64_t h, const char* src) {
    // Equal bounds arise from a single bright sample, or from a step of 0: 20 rows in 30 samples
    // give step 0, so both bounds become 0 and are widened to 0 and 19. Rows are tested first, and
    // one call resets at most one axis.
    if (st.istr == st.iend) {
        st.istr = 0;
        st.iend = int64_t(h) - 1;
    } else if (st.jstr == st.jend) {
        st.jstr = 0;
        st.jend = int64_t(w) - 1;
    }
    BP_LOG(9, kIn, src, __LINE__, "[%s:%d] istr=%d,iend=%d,jstr=%d,jend=%d\n", int(st.istr), int(st.iend),
           int(st.jstr), int(st.jend));
}

int crop(const uint8_t* image, uint64_t w, uint64_t h, int resolution, uint16_t mode, int step1) {
    const uint64_t start = BPTick();
    BPModuleState& st = BPState();
    const uint64_t bytes = mode == 24 ? 3 : 1;
    BP_LOG(3, kIn, kSrc, __LINE__, "->[%s:%d] %s in\n", "crop");
    BP_LOG(6, kIn, kSrc, __LINE__, "[%s:%d] input[128]=%d\n%20sw=%ld\n%20sh=%ld\n%16s    resolution=%d\n%20smode=%d\n%20sstep1=%d\n",
           BPByte128(image, w * h * bytes), kIn, long(w), kIn, long(h), kIn, resolution, kIn, int(mode), kIn, step1);
    // Leaves before the divisions by step1 below, with the bounds untouched.
    if (step1 < 1) {
        BP_LOG(2, kIn, kSrc, __LINE__, "<-[%s:%d] %s out\n", "crop");
        return 1;
    }
    uint64_t* rows = nullptr;
    uint64_t* cols = nullptr;
    if (!ImvaAllocPtrs(uint32_t(step1) + 1, &rows)) {
        BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out(OutofMemory)\n", "crop");
        return 2;
    }
    if (!ImvaAllocPtrs(uint32_t(step1) + 1, &cols)) {
        ImvaFreePtrs(&rows);
        BP_LOG(2, kIn, kSrc, __LINE__, "<-[%s:%d] %s out(OutofMemory)\n", "crop");
        return 2;
    }
    // Zero sizes would divide by zero in the means. For other modes the scan is skipped and the
    // bounds keep their earlier values, apart from the widening below.
    if ((mode == 8 || mode == 24) && w > 0 && h > 0) {
        const uint64_t s = h / uint64_t(step1), c = w / uint64_t(step1);
        uint64_t tick = BPTick();
        for (int k = 0; k < step1; ++k) {
            // Rows are taken as packed, w * bytes apart. The last one sampled is (step1 - 1) * s,
            // which stays below h.
            const uint8_t* row = image + k * s * w * bytes;
            uint64_t sum = 0;
            for (uint64_t i = 0; i < w * bytes; ++i) sum += row[i];
            rows[k] = sum / (w * bytes);
        }
        BP_TIME(kIn, kSrc, __LINE__, tick);
        CropBounds(rows, step1, s, &st.istr, &st.iend);
        BP_LOG(9, kIn, kSrc, __LINE__, "[%s:%d] Upper Index istr=%d\n", int(st.istr));
        BP_LOG(9, kIn, kSrc, __LINE__, "[%s:%d] Bottom Index iend=%d\n", int(st.iend));
        tick = BPTick();
        for (int k = 0; k < step1; ++k) {
            const uint8_t* p = image + k * c * bytes;
            uint64_t sum = 0;
            for (uint64_t y = 0; y < h; ++y, p += w * bytes) sum += bytes == 3 ? uint64_t(p[0]) + p[1] + p[2] : p[0];
            cols[k] = sum / h;
        }
        BP_TIME(kIn, kSrc, __LINE__, tick);
        CropBounds(cols, step1, c, &st.jstr, &st.jend);
        BP_LOG(9, kIn, kSrc, __LINE__, "[%s:%d] Left Index jstr=%d\n", int(st.jstr));
        BP_LOG(9, kIn, kSrc, __LINE__, "[%s:%d] Right Index jend=%d\n", int(st.jend));
    }
    WidenCollapsedBounds(st, w, h, kSrc);
    ImvaFreePtrs(&rows);
    ImvaFreePtrs(&cols);
    BP_LOG(2, kIn, kSrc, __LINE__, "<-[%s:%d] %s out\n", "crop");
    BP_TIME(kIn, kSrc, __LINE__, start);
    return 1;
}

}  // namespace imva
