/* Pixel-level routines of the region-analysis threshold: packing an area
 * against one level, the local means of a band, the result codes of a band
 * and the direction codes of background cells next to an edge mark. */
#include <cstring>
#include <vector>

#include "LTInternal.h"
#include "LTLog.h"

namespace imva {
namespace lt {

// Packs eight pixels into a byte, the leftmost in the top bit, with a set bit for every value from
// level upwards. The input carries border columns on both sides and border rows above, which are
// stepped over here. The background colour only reaches the log.
int32_t GraySubArea2BW(uint8_t* output, const uint8_t* input, int32_t length, int32_t inbytes, int32_t outbytes,
                       uint8_t level, uint8_t background, const void* /*rect*/, int32_t border) {
    LT_LOG("%d:[%s:%d] %s in: length=%d, inbytes=%d, outbytes=%d, threshold=%d, BackgroundColor=%d\n", __func__,
           length, inbytes, outbytes, level, background);
    const int64_t stride = int64_t(inbytes) + 2 * int64_t(border);
    // Whole bytes only, and no more than an output row holds: 20 pixels with outbytes 4 give 2
    // bytes, so pixels 16 to 19 are not packed and output bytes 2 and 3 keep what they held.
    const int32_t bytes = inbytes >= 8 * int64_t(outbytes) ? outbytes : inbytes / 8;
    const uint8_t* in = input + int64_t(border) * stride + border;
    for (int32_t r = 0; r < length; ++r, in += stride, output += outbytes)
        for (int32_t j = 0; j < bytes; ++j) {
            uint8_t byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (in[8 * j + bit] >= level) byte |= uint8_t(0x80 >> bit);
            output[j] = byte;
        }
    LT_LOG("%d:[%s:%d] %s Out: Success\n", __func__);
    return 0;
}

// A box mean over 2b x 2b pixels from running sums, so the work per pixel does not grow with b.
// Row i sums band rows i + 1 to i + 2b, that is b - 1 rows above its pixel and b below, so the
// band must hold n + 2b rows. b must be at least 1, as the window's area is the divisor.
void AroundPixelValue(const uint8_t* band, uint32_t* means, uint32_t W, uint32_t b, uint32_t n) {
    LT_LOG("%d:[%s:%d] %s in - loopLine:%d\n", __func__, int(n));
    const uint64_t Wp = uint64_t(W) + 2 * b, B = 2 * uint64_t(b);
    /* Column sums of the B rows below each band row, slid down row by row. */
    std::vector<uint32_t> column(Wp, 0);
    for (uint64_t r = 1; r <= B; ++r)
        for (uint64_t c = 0; c < Wp; ++c) column[c] += band[r * Wp + c];
    for (uint64_t i = 0; i < n; ++i) {
        if (i) {
            const uint8_t* out = band + i * Wp;
            const uint8_t* in = band + (i + B) * Wp;
            // The difference wraps when the leaving byte is the larger one; the unsigned addition
            // wraps back, so the sum stays exact.
            for (uint64_t c = 0; c < Wp; ++c) column[c] += uint32_t(in[c]) - out[c];
        }
        uint32_t sum = 0;
        for (uint64_t c = 1; c <= B; ++c) sum += column[c];
        uint32_t* row = means + i * Wp + b;
        for (uint64_t x = 0; x < W; ++x) {
            if (x) sum += column[x + B] - column[x];
            row[x] = uint32_t(sum / (B * B));
        }
    }
    LT_LOG("%d:[%s:%d] %s out\n", __func__);
}

namespace {

bool Light(uint8_t v) { return v & 0x80; }

/* Region and local tests of one pixel. */
uint8_t ResultOf(uint8_t v, uint32_t u, uint8_t r, uint8_t m, const uint8_t* T1, const uint8_t* T2) {
    if (r == 0x80 || r == 0xFE) return v;
    const bool aboveRegion = r == 127 ? v >= 96 : v >= r;
    // No local test here; the check on u also keeps the table index below within 255. The top bit
    // of a result is what Light reads: in a region of code 127, v = 100 gives 164 (light) and v =
    // 90 gives 64 (dark).
    if (m == 0xFE || u > 255) return r == 0xFF ? 255 : aboveRegion ? 164 : 64;
    if (v < (m == 0x4D ? T1 : T2)[u]) return 0;
    return r == 0xFF ? 255 : aboveRegion ? 129 : 32;
}

}  // namespace

void ProcessThresholdFast(const uint8_t* work, const uint32_t* means, uint8_t* result, const uint8_t* regionMap,
                          const uint8_t* markMap, const uint8_t* T1, const uint8_t* T2, int32_t left, int32_t right,
                          int32_t y0, int32_t W, int32_t n, int32_t b, int32_t k, int32_t TW) {
    LT_LOG("%d:[%s:%d] %s in - length:%d\n", __func__, n);
    const int64_t Wp = int64_t(W) + 2 * b;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t y = y0 + i;
        const uint8_t* v = work + int64_t(i + b) * Wp + b;
        const uint32_t* u = means + int64_t(i) * Wp + b;
        uint8_t* out = result + int64_t(i) * W;
        // The maps are indexed by page row and have b border cells on each side, while work, means
        // and result are indexed by band row.
        const int64_t cellRow = int64_t(y / k + b) * TW;
        for (int32_t x = 0; x < W; ++x) {
            const int64_t cell = cellRow + x / k + b;
            out[x] = x < left || x >= right ? v[x] : ResultOf(v[x], u[x], regionMap[cell], markMap[cell], T1, T2);
            /* A lone dark pixel up and to the left, now that all its
             * neighbours are known, turns white. */
            if (x >= 2 && y >= 2) {
                // The centre lies one row up and one column left of the pixel just written, so in
                // a band's first rows this reaches back into result rows before the band, which
                // must be there once y0 is above 0. A change cannot cascade: it needs eight light
                // neighbours, and none of those is a candidate itself.
                uint8_t* c = out - W + (x - 1);
                if (!Light(*c) && Light(c[-1]) && Light(c[1]) && Light(c[-W - 1]) && Light(c[-W]) &&
                    Light(c[-W + 1]) && Light(c[W - 1]) && Light(c[W]) && Light(c[W + 1]))
                    *c = 255;
            }
        }
    }
    LT_LOG("%d:[%s:%d] %s out\n", __func__);
}

void MarkEdgeNeighbours(uint8_t* map, uint8_t* scratch, int32_t TW, int32_t TH, int32_t /*factor*/) {
    memcpy(scratch, map, size_t(TW) * size_t(TH));
    const int dx[8] = {-1, 1, 0, 0, -1, 1, -1, 1}, dy[8] = {0, 0, -1, 1, -1, -1, 1, 1};
    for (int32_t y = 1; y + 1 < TH; ++y)
        for (int32_t x = 1; x + 1 < TW; ++x) {
            if (scratch[int64_t(y) * TW + x] != 0xFE) continue;
            // The first hit wins, straight neighbours before diagonal ones: marks to the right (d
            // = 1) and upper left (d = 4) give 0x40. The outermost cells are not visited, so all
            // eight reads stay inside the map.
            for (int d = 0; d < 8; ++d) {
                const uint8_t m = scratch[int64_t(y + dy[d]) * TW + x + dx[d]];
                if (m == 0x81 || m == 0x4D) {
                    map[int64_t(y) * TW + x] = uint8_t(0x80 >> d);
                    break;
                }
            }
        }
}

}  // namespace lt
}  // namespace imva
