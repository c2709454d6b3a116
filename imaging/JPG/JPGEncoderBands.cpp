/* A strip's MCU rows coded in bands on several threads. A band needs only
 * the DC predictions that the row above it leaves, which one MCU's transform
 * gives; each band codes into a data block of its own, and the bands' bits
 * are then appended to the segment in order, so the segment holds the bits
 * that coding all rows in one run gives. */
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ImvaMemory.h"
#include "JPG.h"
#include "JPGCommon.h"
#include "JPGEncoderRows.h"

namespace imva {
namespace {

/* A band has at least this many MCU rows, a strip at least this many pixels
 * before it is shared out. */
constexpr long kMinBandRows = 4;
constexpr uint64_t kMinSharedPixels = uint64_t{1} << 19;
/* The segment grows in whole MiB. */
constexpr uint32_t kGrowthStep = 1u << 20;

uint8_t* WorkArea(const JPGStripRows& s) {
    if (!s.needWork) return nullptr;
    return static_cast<uint8_t*>(jpgAllocateRetry(nullptr, static_cast<uint32_t>(s.paddedBytes * s.mcuHeight)));
}

inline uint64_t LoadBE64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

inline void StoreBE64(uint8_t* p, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

/* Appends the band's bits (its whole bytes, then nBitPos bits of its byte at
 * ulPos) at the segment's position. The segment has room for them and one
 * byte more. */
void AppendBits(JPGECS* seg, const JPGECS& band) {
    uint8_t* out = seg->pData + seg->ulPos;
    const uint8_t* in = band.pData;
    const uint32_t n = band.ulPos;
    const int shift = seg->nBitPos;
    if (shift == 0) {
        std::memcpy(out, in, size_t{n} + 1);
        seg->ulPos += n;
        seg->nBitPos = band.nBitPos;
        return;
    }
    /* The used bits of the segment's partial byte, then each band byte split
     * across two bytes. */
    uint8_t carry = out[0];
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t w = LoadBE64(in + i);
        StoreBE64(out + i, (uint64_t{carry} << 56) | (w >> shift));
        carry = static_cast<uint8_t>(w << (8 - shift));
    }
    for (; i < n; ++i) {
        out[i] = static_cast<uint8_t>(carry | (in[i] >> shift));
        carry = static_cast<uint8_t>(in[i] << (8 - shift));
    }
    const uint8_t last = in[n];
    out[n] = static_cast<uint8_t>(carry | (last >> shift));
    const int bits = shift + band.nBitPos;
    if (bits >= 8) {
        out[n + 1] = static_cast<uint8_t>(last << (8 - shift));
        seg->ulPos += n + 1;
        seg->nBitPos = bits - 8;
    } else {
        seg->ulPos += n;
        seg->nBitPos = bits;
    }
}

}  // namespace

int jpgCodeRowsInBands(const JPGStripRows& s, JPGECS* seg, long first, long last) {
    const long rows = (last - first) / s.mcuHeight + 1;
    const uint64_t pixels = uint64_t(rows) * s.mcuHeight * s.paddedWidth;
    const int bands = pixels < kMinSharedPixels || omp_in_parallel()
                          ? 1
                          : static_cast<int>(std::min<long>(omp_get_max_threads(), rows / kMinBandRows));
    if (bands < 2) {
        uint8_t* work = WorkArea(s);
        if (s.needWork && !work) return JPGMsg_NoMemory;
        const int rc = jpgCodeRows(s, seg, first, last, work);
        FreeMemoryInternal(work);
        return rc;
    }
    std::vector<JPGECS*> part(bands, nullptr);
    std::vector<uint8_t*> work(bands, nullptr);
    std::vector<int> result(bands, JPGMsg_Ok);
    part[0] = seg;
    int rc = JPGMsg_Ok;
    for (int k = 0; k < bands && rc == JPGMsg_Ok; ++k) {
        if (k > 0) {
            int count = 0;
            part[k] = jpgAllocateFirstECS(&count, s.rowGrowth, s.rowGrowth, false);
            if (!part[k]) rc = JPGMsg_NoMemory;
            else
                for (int c = 0; c < 4; ++c) part[k]->lBlock[c][256] = seg->lBlock[c][256];
        }
        work[k] = WorkArea(s);
        if (s.needWork && !work[k]) rc = JPGMsg_NoMemory;
    }
    if (rc == JPGMsg_Ok) {
#pragma omp parallel for schedule(static, 1) num_threads(bands)
        for (int k = 0; k < bands; ++k) {
            const long from = first + long(k) * rows / bands * s.mcuHeight;
            const long to = first + (long(k + 1) * rows / bands - 1) * s.mcuHeight;
            if (k > 0) jpgLastDCs(s, from - s.mcuHeight, work[k], part[k]->lDCPred);
            result[k] = jpgCodeRows(s, part[k], from, to, work[k]);
        }
        for (int k = 0; k < bands && rc == JPGMsg_Ok; ++k) rc = result[k];
    }
    for (int k = 1; k < bands && rc == JPGMsg_Ok; ++k) {
        const uint32_t need = part[k]->ulPos + 8;
        const uint32_t growth = std::max(s.rowGrowth, (need + kGrowthStep - 1) / kGrowthStep * kGrowthStep);
        uint8_t* grown = jpgAllocateECSData(seg->pData, seg->ulPos, &seg->ulSize, growth, growth, false);
        if (!grown) {
            rc = JPGMsg_NoMemory;
            break;
        }
        seg->pData = grown;
        AppendBits(seg, *part[k]);
        if (k == bands - 1) std::memcpy(seg->lDCPred, part[k]->lDCPred, sizeof seg->lDCPred);
    }
    for (int k = 0; k < bands; ++k) {
        if (k > 0) jpgFreeECS(part[k]);
        FreeMemoryInternal(work[k]);
    }
    return rc;
}

}  // namespace imva
