/*
 * Compares a luminance plane with a given background level and ORs the mark into the edge map
 * wherever the deviation passes a threshold built from the noise. After the parameter checks, a
 * one-row mask is made if the caller gave none. The top and bottom rows come first, then the inner
 * rows in parallel. Border pixels are judged by the sum of a six-pixel block, inner pixels on
 * their own value plus their neighbours.
 */
#include "CDCBlackBackgroundEdge.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CDCCommon.h"

namespace imva {

static const char* const kSrc = "CDCEdgeProcessing";

int cdcGetBlackBackgroundEdge(uint8_t inside, uint8_t outside, int fixedMargin, int margin, const uint8_t* lum,
                              const uint8_t* roi, uint8_t* edge, int width, int height, int lumStep, int roiStep,
                              int edgeStep, int level, int noise, uint8_t mark) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (level > 69) {
        IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", kCdcOk);
        return kCdcOk;
    }
    if (!edge || !lum || width <= 0 || height <= 0) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", kCdcWrongParams);
        return kCdcWrongParams;
    }
    // The tolerance is wider on darker backgrounds. Level 20 with noise 5 gives n = 24, T6 = 6 *
    // 29 = 174 for a six-pixel sum and Tp = 25 for one pixel. The caps hold T6 at 288 and Tp at 56
    // however large the noise is.
    const int n = level <= 23 ? 24 : 16;
    const int T6 = 6 * std::min(noise + n, 48), Tp = std::min(noise + n - 4, 56);
    /* Without a mask: a row that is inside over the width, outside beyond. */
    uint8_t* own = nullptr;
    const uint8_t* maskBase = roi;
    ptrdiff_t maskStep = roiStep;
    if (!roi || roiStep <= 0) {
        const uint32_t bytes = uint32_t(width) + 2u * uint32_t(n);
        own = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, bytes));
        if (!own) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", bytes);
            IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", kCdcNoMemory);
            return kCdcNoMemory;
        }
        std::memset(own, outside, bytes);
        std::memset(own + n, inside, size_t(width));
        maskBase = own + n;
        // A step of zero makes open() read this same row for every y.
        maskStep = 0;
    }
    /* Columns within the margin of either side test a two-column block; a
     * fixed margin is two columns. */
    const int side = std::min(fixedMargin ? 2 : std::max(margin, 2), width);
    const int c6 = 6 * level;
    auto L = [&](int x, int y) { return int(lum[ptrdiff_t(y) * lumStep + x]); };
    auto open = [&](int x, int y) { return maskBase[ptrdiff_t(y) * maskStep + x] != outside; };
    auto put = [&](int x, int y) { edge[ptrdiff_t(y) * edgeStep + x] |= mark; };
    auto row3 = [&](int x, int y) { return L(x - 1, y) + L(x, y) + L(x + 1, y); };

    if (height >= 2) {
        for (int x = side; x < width - side; ++x) {
            if (open(x, 0) && std::abs(c6 - row3(x, 0) - row3(x, 1)) > T6) put(x, 0);
            const int y = height - 1;
            if (open(x, y) && std::abs(c6 - row3(x, y - 1) - row3(x, y)) > T6) put(x, y);
        }
    }
#pragma omp parallel for schedule(static)
    for (int y = 1; y < height - 1; ++y) {
        auto col3 = [&](int x) { return L(x, y - 1) + L(x, y) + L(x, y + 1); };
        for (int x = 0; x < width; ++x) {
            if (!open(x, y)) continue;
            if (x < side) {
                if (x + 1 < width && std::abs(c6 - col3(x) - col3(x + 1)) > T6) put(x, y);
            } else if (x >= width - side) {
                if (std::abs(c6 - col3(x - 1) - col3(x)) > T6) put(x, y);
            } else if (!(edge[ptrdiff_t(y) * edgeStep + x] & mark) && std::abs(level - L(x, y)) > Tp) {
                int differ = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx || dy) && std::abs(level - L(x + dx, y + dy)) > Tp) ++differ;
                if (differ >= 4) put(x, y);
            }
        }
    }
    if (own) FreeMemoryInternal(own);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

}  // namespace imva
