/*
 * Peels object pixels off the borders of shapes until a full round removes none. Each
 * sub-iteration decides from a padded work copy and writes to the output, so removals within a
 * pass do not influence each other. The copy is refreshed between passes, and its one-pixel frame
 * of background lets edge pixels read eight neighbours without bounds tests.
 */
#include "ZekThin.h"

#include <cstring>

#include "core/ImvaMemory.h"
#include "Zek.h"

namespace imva {

namespace {

/* Copies the output into the inside of the padded work copy. */
void Refresh(uint8_t* work, const uint8_t* out, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(work + int64_t(y + 1) * (width + 2) + 1, out + int64_t(y) * width, size_t(width));
}

/* One sub-iteration over the work copy into the output; true when it removed a pixel. */
bool SubPass(const uint8_t* work, uint8_t* out, int32_t width, int32_t height, bool first) {
    const int64_t s = width + 2;
    bool removed = false;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* c = work + int64_t(y + 1) * s + x + 1;
            uint8_t& o = out[int64_t(y) * width + x];
            if (*c != 0) {
                o = 255;
                continue;
            }
            /* N, NE, E, SE, S, SW, W, NW: 1 for an object pixel. */
            const int p[8] = {c[-s] == 0, c[-s + 1] == 0, c[1] == 0, c[s + 1] == 0,
                              c[s] == 0,  c[s - 1] == 0,  c[-1] == 0, c[-s - 1] == 0};
            int b = 0, a = 0;
            // b counts object neighbours, a the changes from background to object around the ring.
            // A line's end has b = 1 and an inner pixel of a straight line a = 2, so both stay.
            for (int k = 0; k < 8; ++k) {
                b += p[k];
                a += !p[k] && p[(k + 1) % 8];
            }
            const int n = p[0], e = p[2], so = p[4], w = p[6];
            // The passes peel opposite sides. A pixel on the right edge of a solid block has no E
            // neighbour and goes in the first pass, whereas the second would keep it because N, S
            // and W are set.
            const bool keepShape = first ? !(n && e && so) && !(e && so && w) : !(n && e && w) && !(n && so && w);
            if (b >= 2 && b <= 6 && a == 1 && keepShape) {
                o = 255;
                removed = true;
            } else {
                o = 0;
            }
        }
    return removed;
}

}  // namespace

int ZekThin(const uint8_t* image, int32_t width, int32_t height, uint8_t** output) {
    if (!output) return Zek_PARAERROR;
    if (width <= 0 || height <= 0) return Zek_SUCCESS;
    const uint64_t bytes = uint64_t(width) * uint64_t(height);
    const uint64_t padded = uint64_t(width + 2) * uint64_t(height + 2);
    if (padded > UINT32_MAX) return Zek_LOWMEMORY;
    // A block allocated here belongs to the caller, even when the work copy then fails with -2.
    if (!*output && !(*output = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(bytes), 0))))
        return Zek_LOWMEMORY;
    uint8_t* out = *output;
    if (out != image) std::memcpy(out, image, size_t(bytes));
    uint8_t* work = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(padded), 0));
    if (!work) return Zek_LOWMEMORY;
    bool changed = true;
    while (changed) {
        std::memset(work, 255, size_t(padded));
        Refresh(work, out, width, height);
        const bool a = SubPass(work, out, width, height, true);
        // Without a removal the copy still shows the same objects, so the refresh can be skipped.
        if (a) Refresh(work, out, width, height);
        const bool b = SubPass(work, out, width, height, false);
        // Removed pixels never come back, so the loop must end.
        changed = a || b;
    }
    FreeMemoryInternal(work);
    return Zek_SUCCESS;
}

}  // namespace imva
