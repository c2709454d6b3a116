/* The content-area search of an 8-bit image given as row pointers, on row
 * and column sums. */
#include "BPContent.h"
#include "BPLog.h"
#include "BPState.h"
#include "Imva/ImvaBuffers.h"

namespace imva {

// Searches for the content area as crop does, but through row pointers, so rows need not be
// adjacent in memory. It collects sums over sampled rows and columns, then shares CropBounds and
// WidenCollapsedBounds with crop and leaves the bounds in the same BPState().
int crop2D(uint8_t* const* rows, uint64_t w, uint64_t h, int resolution, uint16_t mode, int step1) {
    constexpr const char* kSrc = "BPcrop2D";
    const char* kIn = kBPIndent6;
    const uint64_t start = BPTick();
    BPModuleState& st = BPState();
    BP_LOG(3, kIn, kSrc, __LINE__, "->[%s:%d] %s in\n", "crop2D");
    BP_LOG(6, kIn, kSrc, __LINE__,
           "[%s:%d] input[0][128]=%d\n%22sw=%ld\n%22sh=%ld\n%18s    resolution=%d\n%22smode=%d\n%22sstep1=%d\n",
           rows && h > 0 ? BPByte128(rows[0], w) : 0, kIn, long(w), kIn, long(h), kIn, resolution, kIn, int(mode),
           kIn, step1);
    if (mode != 8 || step1 < 1) {
        BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out\n", "crop2D");
        BP_TIME(kIn, kSrc, __LINE__, start);
        return 1;
    }
    uint64_t* rowSums = nullptr;
    uint64_t* colSums = nullptr;
    if (!ImvaAllocPtrs(uint32_t(step1) + 1, &rowSums) || !ImvaAllocPtrs(uint32_t(step1) + 1, &colSums)) {
        // Only rowSums can be held here, since colSums is requested last.
        ImvaFreePtrs(&rowSums);
        BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out(OutofMemory)\n", "crop2D");
        return 2;
    }
    if (w > 0 && h > 0) {
        const uint64_t s = h / uint64_t(step1), c = w / uint64_t(step1);
        for (int k = 0; k < step1; ++k) {
            // Sums are added to without a reset, so the code relies on zeroed arrays from
            // ImvaAllocPtrs.
            for (uint64_t i = 0; i < w; ++i) rowSums[k] += rows[k * s][i];
            for (uint64_t y = 0; y < h; ++y) colSums[k] += rows[y][k * c];
        }
        // The limit of 36 meets undivided sums here: one pixel of 37 in a black row already counts
        // as content, where crop's mean over 100 pixels would be 0.
        CropBounds(rowSums, step1, s, &st.istr, &st.iend);
        CropBounds(colSums, step1, c, &st.jstr, &st.jend);
    }
    WidenCollapsedBounds(st, w, h, kSrc);
    ImvaFreePtrs(&rowSums);
    ImvaFreePtrs(&colSums);
    BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out\n", "crop2D");
    BP_TIME(kIn, kSrc, __LINE__, start);
    return 1;
}

}  // namespace imva
