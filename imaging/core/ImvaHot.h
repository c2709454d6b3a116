/* Whole-page work: the processor-chosen build of whole-page loops and the
 * page-sized copies and clears split over the OpenMP team. */
#ifndef IMVA_HOT_H
#define IMVA_HOT_H

#include <omp.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

/* Whole-page loops get an AVX2 build beside the baseline one, chosen at load
 * time by the processor; both give the same bytes. Not under ThreadSanitizer:
 * the loader runs the chooser before the sanitizer's run-time is ready. */

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define IMVA_HOT __attribute__((target_clones("avx2", "default")))
#else
#define IMVA_HOT
#endif

namespace imva {

/* Page-sized copies and clears, split over the OpenMP team. One thread
 * streams a page through memory at a fraction of the bandwidth a team
 * reaches, and the page copies and clears between the processing stages are
 * otherwise serial work the whole team waits for. Small blocks, and blocks
 * met inside a parallel region, take the plain call. Shared by the image
 * library and the backend. */

/* Below this a team costs more than it saves. */
constexpr size_t kBlockTeamMin = size_t(1) << 20;
/* The pieces the team shares out, from the block's start. */
constexpr size_t kBlockPiece = size_t(1) << 16;

template <typename Op>
void SplitBlock(size_t n, Op op) {
    if (n < kBlockTeamMin || omp_in_parallel() || omp_get_max_threads() < 2) {
        op(size_t(0), n);
        return;
    }
    const int64_t pieces = int64_t((n + kBlockPiece - 1) / kBlockPiece);
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < pieces; ++i) {
        const size_t at = size_t(i) * kBlockPiece;
        op(at, n - at < kBlockPiece ? n - at : kBlockPiece);
    }
}

/* memcpy of n bytes between blocks that do not overlap. */
inline void CopyBlock(void* dst, const void* src, size_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    const auto* s = static_cast<const uint8_t*>(src);
    SplitBlock(n, [=](size_t at, size_t len) { std::memcpy(d + at, s + at, len); });
}

/* memset of n bytes. */
inline void FillBlock(void* dst, int value, size_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    SplitBlock(n, [=](size_t at, size_t len) { std::memset(d + at, value, len); });
}

}  // namespace imva

#endif
