/* One vertical strip of the page, resampled to the target resolution by
 * nearest row, as a list of dark and light runs. */
#include <cstdlib>

#include "core/ImvaDebug.h"
#include "PCR.h"

namespace imva {
namespace {

constexpr uint32_t kL1 = 0x80000001;
constexpr uint32_t kL5 = 0x80000005;
constexpr const char* kSrc = "PCRLineProjection.c";

/* Byte offsets of red, green and blue by channel order. */
void ChannelOffsets(int32_t seq, int* r, int* g, int* b) {
    if (seq == 3 || seq == 4) {
        *r = 2, *g = 1, *b = 0;
    } else if (seq == 5) {
        *r = 1, *g = 2, *b = 3;
    } else {
        *r = 0, *g = 1, *b = 2;
    }
}

/* Replaces the first count entries by their runs (value x length) and
 * clears the rest of the list. */
void RunLengthEncode(int32_t* runs, int32_t count, int32_t entries) {
    int32_t out = 0;
    for (int32_t i = 0; i < count;) {
        int32_t j = i + 1;
        while (j < count && runs[j] == runs[i]) ++j;
        runs[out++] = runs[i] * (j - i);
        i = j;
    }
    for (int32_t i = out; i < entries; ++i) runs[i] = 0;
}

}  // namespace

int32_t pcrGetLineProjectData(int32_t x, int32_t* pRuns, int32_t lEntries, int32_t lLookBack, const uint8_t* pSrc,
                              int32_t lBitsPerSample, int32_t lChannels, int32_t lChannelSeq, int32_t lWidth,
                              int32_t lHeight, int32_t lBytesPerLine, int32_t lYResolution, int32_t lTargetResolution,
                              int32_t lEdgeThreshold, int32_t lBGThreshold) {
    IMVA_LOG(kL5, kSrc, "In\n");
    if (x < 0 || x >= lWidth || !pRuns || !pSrc || lWidth < 1 || lHeight < 1 || lBytesPerLine < 1 ||
        lYResolution < 1 || lTargetResolution < 1 || lEntries < 1) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters!!\n");
        return -2;
    }
    int32_t m = lYResolution / lTargetResolution;
    if (m == 0) m = 1;
    const int64_t step = int64_t(lYResolution) * 1024 / lTargetResolution;
    /* Samples whose row would lie at or below the last row are not taken:
     * at 100 dpi and less the nearest-row step would reach one row past
     * the page. */
    int64_t available = int64_t(lHeight) * 1024 / step;
    while (available > 0 && (512 + (available - 1) * step) / 1024 >= lHeight) --available;
    auto row = [&](int64_t k) { return pSrc + (512 + k * step) / 1024 * int64_t(lBytesPerLine); };

    if (lBitsPerSample == 1 && lChannels == 1) {
        int64_t count = lEntries;
        if ((int64_t(lEntries) * step + 512) / 1024 >= lHeight) count = available;
        if (count > lEntries) count = lEntries;
        for (int64_t k = 0; k < count; ++k) pRuns[k] = (row(k)[x / 8] & 1) ? -1 : 1;
        RunLengthEncode(pRuns, int32_t(count), lEntries);
        IMVA_LOG(kL5, kSrc, "MSGOut: %d\n", 1);
        return 1;
    }
    int r = 0, g = 1, b = 2;
    const bool gray = lBitsPerSample == 8 && lChannels == 1;
    const bool colour = lBitsPerSample == 8 && (lChannels == 3 || lChannels == 4) && lChannelSeq >= 0 &&
                        lChannelSeq <= 5;
    if (!gray && !colour) {
        IMVA_LOG(kL1, kSrc, "Error!! Unsupported color model. Depth=%d, ChannelNum=%d, ColorSeq=%d\n", lBitsPerSample,
                 lChannels, lChannelSeq);
        return -4;
    }
    ChannelOffsets(lChannelSeq, &r, &g, &b);
    auto value = [&](const uint8_t* line) -> int32_t {
        if (gray) return line[x];
        const uint8_t* p = line + int64_t(x) * lChannels;
        return (9 * p[r] + 19 * p[g] + 4 * p[b]) >> 5;
    };
    int64_t edge = -1;
    for (int64_t k = 0; k + 1 < available; ++k) {
        const int64_t y = (512 + k * step) / 1024;
        if (y + m >= lHeight) break;
        if (std::abs(value(row(k)) - value(row(k) + int64_t(m) * lBytesPerLine)) >= lEdgeThreshold) {
            edge = k;
            break;
        }
    }
    if (edge < 0) {
        IMVA_LOG(kL5, kSrc, "MSGOut: %d\n", 601);
        return 601;
    }
    const int64_t first = edge - lLookBack > 0 ? edge - lLookBack : 0;
    int64_t end = available;
    if ((step * (lEntries + first) + 512) / 1024 < lHeight) end = first + lEntries;
    if (end > available) end = available;
    if (end - first > lEntries) end = first + lEntries;
    for (int64_t k = first; k < end; ++k) pRuns[k - first] = value(row(k)) < lBGThreshold ? 1 : -1;
    RunLengthEncode(pRuns, int32_t(end - first), lEntries);
    IMVA_LOG(kL5, kSrc, "MSGOut: %d\n", 1);
    return 1;
}

}  // namespace imva
