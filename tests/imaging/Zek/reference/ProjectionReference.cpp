/* The first version, held here for the equality tests. */
#include "ZekReference.h"

#include "Zek/ZekLines.h"

#include <cstring>

#include "Imva/ImvaNumeric.h"
#include "Zek/Zek.h"

namespace imva_reference {

using namespace imva;
namespace {

/* Sizes a buffer to n int32 counters, all 0. */
int Size(int module, zek_s_Buf* b, int32_t n) {
    // A negative n asks for 0 bytes, though iDataNumber still receives n itself.
    const uint64_t bytes = uint64_t(n > 0 ? n : 0) * 4;
    // The block only grows; a larger one from an earlier call is kept.
    if (b->iBufSize < 0 || uint64_t(b->iBufSize) < bytes) {
        b->cpBuf = bytes <= INT32_MAX ? ZekAllocate(module, b->cpBuf, uint32_t(bytes), 0, b->lGroup, __LINE__,
                                                    "ZekimageProcess.c")
                                      : nullptr;
        if (!b->cpBuf) return Zek_LOWMEMORY;
        b->iBufSize = int32_t(bytes);
        memset(b->cpBuf, 0, bytes);
    } else if (b->cpBuf && b->iBufSize > 0) {
        // Clears the whole capacity, not just the n counters, so no counts of an earlier
        // projection remain.
        memset(b->cpBuf, 0, size_t(b->iBufSize));
    }
    b->iDataNumber = n;
    return Zek_SUCCESS;
}

inline bool Counts(uint8_t p, uint8_t mask, int mode) {
    // Mode 1 counts pixels with some mask bit set, mode 2 those with none; with another mode the
    // counters stay 0.
    return mode == 1 ? (p & mask) != 0 : mode == 2 ? (p & mask) == 0 : false;
}

/* Spread and base of a projection whose lines drift by e pixels over the
 * rectangle. */
void Spread(double e, int32_t* spread, int32_t* base) {
    // Rounds the size of e to the nearest pixel. For e = -3.2 the spread is 3 and the base 0; for
    // e = 3.2 both are 3, as those lines start at the far end and drift back.
    if (e < 0) {
        *spread = int32_t(0.5 - e);
        *base = 0;
    } else {
        *spread = *base = int32_t(e + 0.5);
    }
}

}  // namespace

int ZekSkewProjection(int module, const zek_s_Image* image, const zek_s_Rect* rect, int32_t angle, uint8_t mask,
                      int mode, zek_s_Buf* steep, zek_s_Buf* lineOffsets, zek_s_Buf* flat, zek_s_Buf* columnOffsets,
                      int which) {
    if (!image || !rect) return Zek_PARAERROR;
    const int32_t a = ZekNormalizeAngle(angle);
    int32_t t1, t2;
    // Splits the direction and its perpendicular into a steep angle t1, from 45 to below 135
    // degrees, and a flat one t2. In thousandths of a degree, 100000 gives t1 = 100000 and t2 =
    // 10000; 30000 gives t2 = 30000 and t1 = 120000.
    if (a >= 45000 && a < 135000) {
        t1 = a, t2 = (a + 90000) % 180000;
    } else {
        t2 = a, t1 = (a + 90000) % 180000;
    }
    const int32_t left = rect->iLeft, top = rect->iTop;
    // The rectangle's right and bottom edges are inclusive.
    const int32_t w = rect->iRight - left + 1, h = rect->iBottom - top + 1;
    // Rows are read iWidth bytes apart, one byte a pixel, so the image must have no row padding.
    const size_t stride = size_t(image->iWidth);
    // The bits of which select the projections independently, and a projection's two buffers are
    // required only when its bit is set.
    if (which & kZekProjectSteep) {
        if (!steep || !lineOffsets) return Zek_PARAERROR;
        int32_t spread = 0, base = 0;
        // At exactly 90 degrees the tangent has no finite value, so that case bypasses every use
        // of tan1 and has no drift.
        const double tan1 = t1 != 90000 ? ImvaTanDeg(t1 / 1000.0) : 0.0;
        if (t1 != 90000) Spread(h / tan1, &spread, &base);
        if (Size(module, steep, w + spread) || Size(module, lineOffsets, h)) return Zek_LOWMEMORY;
        int32_t* count = static_cast<int32_t*>(steep->cpBuf);
        int32_t* offset = static_cast<int32_t*>(lineOffsets->cpBuf);
        // Sideways drift per row in 1/100000 pixel, kept positive: at 60 degrees 100000 / 1.732
        // gives 57735. The sign is applied where the offset is formed.
        const int64_t s = t1 == 90000 ? 0 : t1 < 90000 ? int64_t(100000 / tan1) : int64_t(100000 / -tan1);
        for (int32_t r = 0; r < h; ++r) {
            // Below 90 degrees the rows start at base and drift towards 0; above it base is 0 and
            // they drift upwards. This keeps the counter index from going negative.
            const int32_t o = t1 == 90000 ? 0 : t1 < 90000 ? base - ZekStepOffset(r, s) : base + ZekStepOffset(r, s);
            offset[r] = o;
            const uint8_t* row = image->cpData + size_t(top + r) * stride + left;
            for (int32_t x = 0; x < w; ++x)
                if (Counts(row[x], mask, mode)) ++count[o + x];
        }
    }
    if (which & kZekProjectFlat) {
        if (!flat || !columnOffsets) return Zek_PARAERROR;
        int32_t spread = 0, base = 0;
        const double tan2 = ImvaTanDeg(t2 / 1000.0);
        Spread(w * tan2, &spread, &base);
        if (Size(module, flat, h + spread) || Size(module, columnOffsets, w)) return Zek_LOWMEMORY;
        int32_t* count = static_cast<int32_t*>(flat->cpBuf);
        int32_t* offset = static_cast<int32_t*>(columnOffsets->cpBuf);
        // Here the drift is per column, so the step multiplies by the tangent instead of dividing
        // by it.
        const int64_t s = t2 == 0 ? 0 : t2 < 45000 ? int64_t(100000 * tan2) : int64_t(-100000 * tan2);
        for (int32_t c = 0; c < w; ++c)
            offset[c] = t2 == 0 ? 0 : t2 < 45000 ? base - ZekStepOffset(c, s) : base + ZekStepOffset(c, s);
        // The column offsets are ready before this scan, so the pixels can be read row by row
        // although the drift belongs to the columns.
        for (int32_t r = 0; r < h; ++r) {
            const uint8_t* row = image->cpData + size_t(top + r) * stride + left;
            for (int32_t x = 0; x < w; ++x)
                if (Counts(row[x], mask, mode)) ++count[offset[x] + r];
        }
    }
    return Zek_SUCCESS;
}

}  // namespace imva_reference
