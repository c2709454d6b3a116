/*
 * Follows the outline of a 255 region one pixel per step: the ring of eight neighbours is scanned
 * from the previous position, and the walk moves to the first 255 found. The ring position just
 * before that hit becomes the next previous position. Offsets of newly marked pixels go into a
 * work buffer, so that a walk that does not get back to its start can be undone.
 */
#include "BSCTraceBoundary.h"

#include <cstring>

#include "core/ImvaMemory.h"

namespace imva {

namespace {

/* The eight neighbours clockwise from the top: N, NE, E, SE, S, SW, W, NW. */
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

struct Plane {
    const uint8_t* image;
    int width, height;
    int At(int x, int y) const {
        // Reading 0 outside the image keeps the walk from stepping off it, so the offsets into
        // mark stay in range.
        return x >= 0 && y >= 0 && x < width && y < height ? image[int64_t(y) * width + x] : 0;
    }
};

/* Position of (x, y) in the ring around (cx, cy), or 0 when it is not a neighbour. */
int RingPosition(int cx, int cy, int x, int y) {
    for (int k = 0; k < 8; ++k)
        if (cx + kDx[k] == x && cy + kDy[k] == y) return k;
    return 0;
}

}  // namespace

int ImvaTraceBoundary(const uint8_t* image, int width, int height, int startX, int startY, uint8_t* mark,
                      int* closed, int* steps) {
    const int64_t limit = 12 * (int64_t(width) + height);
    // A step records at most one point, so 100 x 50 pixels need 1800 entries; with the spare ten
    // that is 7240 bytes.
    const uint64_t bytes = uint64_t(limit + 10) * sizeof(int32_t);
    int32_t* points = bytes <= UINT32_MAX ? static_cast<int32_t*>(AllocateMemory(nullptr, uint32_t(bytes), kAllocZero))
                                          : nullptr;
    if (!points) return -4001;
    const Plane plane{image, width, height};
    std::memset(mark, 255, size_t(width) * size_t(height));
    mark[int64_t(startY) * width + startX] = 1;

    /* The first previous position: the first neighbour brighter than the one before it. */
    int px = startX, py = startY;
    for (int k = 0; k < 8; ++k) {
        const int before = (k + 7) % 8;
        if (plane.At(startX + kDx[k], startY + kDy[k]) > plane.At(startX + kDx[before], startY + kDy[before])) {
            px = startX + kDx[k];
            py = startY + kDy[k];
            break;
        }
    }
    int cx = startX, cy = startY, recorded = 0, taken = 0;
    bool back = false;
    while (taken < limit) {
        ++taken;
        const int begin = RingPosition(cx, cy, px, py);
        int found = -1;
        for (int i = 0; i < 8 && found < 0; ++i)
            if (plane.At(cx + kDx[(begin + i) % 8], cy + kDy[(begin + i) % 8]) == 255) found = (begin + i) % 8;
        // A start without a 255 neighbour ends here, with one step taken and nothing closed.
        if (found < 0) break;
        // Adjacent ring positions touch, so this one is also a neighbour of the new centre.
        const int prev = (found + 7) % 8;
        px = cx + kDx[prev];
        py = cy + kDy[prev];
        cx += kDx[found];
        cy += kDy[found];
        uint8_t& m = mark[int64_t(cy) * width + cx];
        if (m == 255) {
            m = 1;
            points[recorded++] = int32_t(int64_t(cy) * width + cx);
        }
        if (cx == startX && cy == startY) {
            back = true;
            break;
        }
    }
    *steps = taken;
    if (back)
        ++*closed;
    else
        for (int i = 0; i < recorded; ++i) mark[points[i]] = 255;
    std::memset(points, 0, size_t(bytes));
    FreeMemoryInternal(points);
    return 0;
}

}  // namespace imva
