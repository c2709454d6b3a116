/* The two peaks found again, the histogram sums and the page mapping. */
#include "core/ImvaLifecycle.h"
#include "PG.h"
#include "PGLog.h"

namespace imva {

namespace {
constexpr const char* kSrc = "PGheader";
constexpr const char* kIndent = "      ";
}  // namespace

int32_t PGHighlightLimit() { return IsTalvioModel() == 1 ? 128 : 173; }

void FindMax(const uint64_t nr[256], uint8_t* top, uint8_t* top_highlight) {
    PG_IN(3, kIndent);
    PG_LOG(6, kIndent, "[%s:%d] nr[128]=%d\n", int(nr[128]));
    const int32_t limit = PGHighlightLimit();
    uint64_t best = 0, bestHigh = 0;
    for (int32_t i = 0; i < 255; ++i) {
        if (nr[i] > best) best = nr[i], *top = uint8_t(i);
        if (nr[i] > bestHigh && i > limit) bestHigh = nr[i], *top_highlight = uint8_t(i);
    }
    PG_LOG(9, kIndent, "[%s:%d] *top=%d\n%23s*top_highlight=%d\n", *top, kIndent, *top_highlight);
    PG_OUT(3, kIndent);
}

/* The sums are carried in 32 bits, as the counts of the analysis image fit. */
void ScaleSum(const uint64_t nr[256], int64_t* tmp, int64_t* tmp2) {
    PG_IN(3, kIndent);
    PG_LOG(6, kIndent, "[%s:%d] nr[128]=%d\n", int(nr[128]));
    const int32_t limit = PGHighlightLimit();
    uint32_t low = 0, all = 0;
    for (int32_t i = 0; i < 256; ++i) {
        all += uint32_t(nr[i]);
        if (i <= limit) low += uint32_t(nr[i]);
    }
    *tmp = int32_t(low);
    *tmp2 = int32_t(all);
    PG_LOG(9, kIndent, "[%s:%d] *tmp =%d\n%23s*tmp2 =%d\n", int(*tmp), kIndent, int(*tmp2));
    PG_OUT(3, kIndent);
}

void FinalColor(uint8_t* output, const uint8_t* input, const uint8_t* copyInput, const uint8_t table[256],
                int64_t size, uint64_t new_size, uint8_t option) {
    PG_LOG(3, kIndent, "->[%s:%d] %s in\n", __func__);
    PG_LOG(6, kIndent,
           "[%s:%d] output[128]=%d\n%22sinput[128]=%d\n%22s_CopyInput[128]=%d\n%18s\ttable[128]=%d\n%22ssize=%ld\n"
           "%22snew_size=%ld\n%22soption=%d\n",
           size > 128 ? output[128] : 0, kIndent, size > 128 ? input[128] : 0, kIndent,
           new_size > 128 ? copyInput[128] : 0, kIndent, table[128], kIndent, long(size), kIndent, long(new_size),
           kIndent, option);
#pragma omp parallel for schedule(static) if (size > (1 << 20))
    for (int64_t i = 0; i < size; ++i) output[i] = table[input[i]];
    PG_LOG(2, kIndent, "<-[%s:%d] %s out\n", __func__);
}

}  // namespace imva
