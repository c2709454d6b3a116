/* Page-sized copies and clears, split over the OpenMP team. One thread
 * streams a page through memory at a fraction of the bandwidth a team
 * reaches, and the page copies and clears between the processing stages are
 * otherwise serial work the whole team waits for. Small blocks, and blocks
 * met inside a parallel region, take the plain call. Shared by the image
 * library and the backend. */
#ifndef IMVA_BLOCKS_H
#define IMVA_BLOCKS_H

#include <omp.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace imva {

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
