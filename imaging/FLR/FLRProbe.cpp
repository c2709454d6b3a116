/* Cross-direction probe. The strip's cross coordinate follows the skew
 * with a Bresenham-like accumulator on a scale of 100000. */
#include "FLRProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/ImvaMemory.h"
#include "Imva/ImvaNumeric.h"
#include "Zek/Zek.h"

namespace imva {

namespace {

constexpr int32_t kScale = 100000;

// Clips the strip c - w..c + w to the image. A strip wholly outside gets low above high (c 105, w
// 2, limit 100 gives 103 and 99), so Hit reads no pixel for that step and the extent ends there.
void SetPair(int32_t* path, int32_t index, int32_t c, int32_t w, int32_t limit) {
    path[2 * index] = std::max(c - w, 0);
    path[2 * index + 1] = std::min(c + w, limit - 1);
}

// Makes room for bytes, keeping an array that is already large enough. Type 1 grows to exactly the
// size asked for; type 2 takes half as much again, so slightly longer paths later need no new
// block. The pointer and size change only after the allocation succeeds.
int GrowPath(FLRProbe* probe, uint32_t bytes) {
    if (uint32_t(std::max(probe->iPathBytes, 0)) < bytes) {
        if (probe->iAllocType == 1) {
            void* p = ZekAllocate(kZekModuleFormLines, probe->pPath, bytes, 0x40, probe->lGroup, __LINE__,
                                  "FLRanalysis.c");
            if (p == nullptr) return Zek_LOWMEMORY;
            probe->pPath = static_cast<int32_t*>(p);
            probe->iPathBytes = int32_t(bytes);
        } else if (probe->iAllocType == 2) {
            const uint32_t size = bytes + bytes / 2;
            void* p = AllocateMemory(probe->pPath, size, 0x40);
            if (p == nullptr) return Zek_LOWMEMORY;
            probe->pPath = static_cast<int32_t*>(p);
            probe->iPathBytes = int32_t(size);
        }
    }
    /* A caller's array that cannot hold the path is refused rather than overrun. */
    if (probe->pPath == nullptr || uint32_t(std::max(probe->iPathBytes, 0)) < bytes) return Zek_LOWMEMORY;
    return Zek_SUCCESS;
}

bool Marked(const zek_s_Image* img, int32_t x, int32_t y, uint8_t mask) {
    return (img->cpData[int64_t(y) * img->iBytesPerLine + x] & mask) != 0;
}

/* Whether the step at along coordinate a with its pair holds a marked pixel. */
bool Hit(const zek_s_Image* img, const FLRProbe* probe, int32_t a, int32_t index, uint8_t mask) {
    const int32_t low = probe->pPath[2 * index];
    const int32_t high = probe->pPath[2 * index + 1];
    for (int32_t c = low; c <= high; ++c)
        if (probe->iAxis == 1 ? Marked(img, a, c, mask) : Marked(img, c, a, mask)) return true;
    return false;
}

}  // namespace

// Lays the path out from the centre in two walks, one backwards and one forwards, each step moving
// one pixel along the axis and at most one across it. The centre must lie inside the image, as the
// step counts are clamped against its coordinates.
int FLRBuildProbePath(const zek_s_Image* img, int32_t before, int32_t after, FLRProbe* probe, int32_t w) {
    if (probe->iEnabled == 0) return Zek_NODATA;
    probe->iValid = 1;
    probe->iAngle %= 180000;
    if (probe->iAngle < 0) probe->iAngle += 180000;
    const double q = probe->iAngle / 1000.0;
    const bool alongX = probe->iAxis == 1;
    const int32_t along = alongX ? probe->iX : probe->iY;
    const int32_t alongLimit = alongX ? img->iWidth : img->iHeight;
    const int32_t crossLimit = alongX ? img->iHeight : img->iWidth;
    const double spread = alongX ? ImvaCosDeg(q) : ImvaSinDeg(q);
    // Turns a length along the skewed line into steps along the axis, stopping at the image edge:
    // 100 at 60 degrees along x gives about 50.
    const int32_t nb = std::min(std::abs(int32_t(before * spread)), along);
    int32_t na = std::abs(int32_t(after * spread));
    if (along + na >= alongLimit) na = alongLimit - 1 - along;
    const double slope = alongX ? ImvaSinDeg(q) : ImvaCosDeg(q);
    // Along x, 2000 drifts to higher rows and 178000 to lower ones. The backward walk subtracts
    // this sign, so both halves lie on one line through the centre.
    const int32_t sign = probe->iAngle <= (alongX ? 45000 : 90000) ? 1 : -1;
    const int32_t c = alongX ? probe->iY : probe->iX;
    const int32_t step = int32_t(std::fabs(slope) * kScale);

    // Each step takes 8 bytes, one pair of int32_t.
    const int status = GrowPath(probe, uint32_t(nb + 1 + na) * 8u);
    if (status != Zek_SUCCESS) return status;
    int32_t* path = probe->pPath;

    int32_t centre = 0;
    if (nb < 2) {
        SetPair(path, 0, c, w, crossLimit);
        probe->iFrom = along;
    } else {
        // Starting at half the scale rounds the drift: with a step of 30000 the accumulator reads
        // 80000, then 110000, so the first sideways move comes at the second step and 10000
        // carries over.
        int32_t acc = kScale / 2;
        int32_t cur = c;
        int32_t lowest = nb;
        for (int32_t k = nb - 1; k >= 1; --k) {
            acc += step;
            if (acc > kScale - 1) {
                cur -= sign;
                acc -= kScale;
                if (cur < 0) break;
            }
            SetPair(path, k, cur, w, crossLimit);
            lowest = k;
        }
        // The backward walk fills slots from nb - 1 downwards and may stop early, so the filled
        // slots move down to index 0. With nb 5 and no early stop, slots 1..4 become 0..3, the
        // centre gets index 4 and iFrom is along - 4. Copying upwards is safe because each target
        // lies below its source.
        centre = nb - lowest;
        for (int32_t k = lowest; k < nb; ++k) {
            path[2 * (k - lowest)] = path[2 * k];
            path[2 * (k - lowest) + 1] = path[2 * k + 1];
        }
        SetPair(path, centre, c, w, crossLimit);
        probe->iFrom = along - centre;
    }
    probe->iCentreIndex = centre;
    probe->iLastIndex = centre;
    if (na >= 2) {
        int32_t acc = kScale / 2;
        int32_t cur = c;
        for (int32_t k = 1; k <= na - 1; ++k) {
            acc += step;
            if (acc > kScale - 1) {
                cur += sign;
                acc -= kScale;
                if (cur >= crossLimit) break;
            }
            SetPair(path, centre + k, cur, w, crossLimit);
            // Advances only for steps really written, so an early stop also shortens iTo.
            probe->iLastIndex = centre + k;
        }
    }
    probe->iTo = probe->iFrom + probe->iLastIndex;
    return Zek_SUCCESS;
}

// Walks outwards from the centre in both directions until a step's strip holds no marked pixel.
// The centre step is counted without being tested. Reaching back to 46 and ahead to 53 gives an
// extent of 8 steps.
int FLRProbeExtent(const zek_s_Image* img, const FLRParams* params, const FLRProbe* probe, uint8_t mask) {
    if (probe->iAxis != 1 && probe->iAxis != 2) return 0;
    const int32_t centre = probe->iAxis == 1 ? probe->iX : probe->iY;
    int32_t first = centre;
    for (int32_t a = centre - 1, i = probe->iCentreIndex - 1; a >= probe->iFrom && i >= 0; --a, --i) {
        if (!Hit(img, probe, a, i, mask)) break;
        first = a;
    }
    int32_t last = centre;
    for (int32_t a = centre + 1, i = probe->iCentreIndex + 1; a <= probe->iTo && i <= probe->iLastIndex; ++a, ++i) {
        if (!Hit(img, probe, a, i, mask)) break;
        last = a;
    }
    return last - first + 1 >= params->iMinLineObjectLength ? 1 : 0;
}

// Rebuilds both paths with iMinLineLength on either side, overwriting the probes' written fields.
// A disabled probe or a failed allocation returns 0, just like an extent that is too short.
int FLRCheckCrossExtent(const zek_s_Image* img, const FLRParams* params, int32_t halfWidth, FLRProbe* probe1,
                        FLRProbe* probe2, uint8_t mask, int /*direction*/) {
    for (FLRProbe* probe : {probe1, probe2}) {
        if (FLRBuildProbePath(img, params->iMinLineLength, params->iMinLineLength, probe, halfWidth) != Zek_SUCCESS)
            return 0;
        if (FLRProbeExtent(img, params, probe, mask) == 0) return 0;
    }
    return 1;
}

}  // namespace imva
