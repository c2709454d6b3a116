/* The region-of-interest mask beyond the crop box's border lines. Edge
 * pixels are read up to 16 rows and columns outside the map: from the edge
 * map's own margins when its rows are wide enough, else from a zeroed copy
 * with such margins. */
#include "CDCROIBorders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CDCCommon.h"

namespace imva {

// Two steps work on one byte mask in which outside pixels carry the value fill. cdcSetROIBorders
// turns a border point and the common slope into a line, marks what lies beyond it and, given an
// edge map, shifts the limit in each row or column to the edges met there. cdcFillROIBorders uses
// marks already in the mask as seeds, so it comes second; it floods through edge-free pixels and
// can then extend the area into dark pixels of lum. Both read edges through EdgeView and free
// their working memory before they return.
static const char* const kSrc = "CDCCropping";

namespace {

// Tied to the cap of 16 in MarginWindow: a walk may test position width or height, and Near looks
// up to 15 further, which lands on size + 15, the last padded position. Raising the cap alone
// would read outside the padded copy.
constexpr int kPad = 16;

/* A map of width x height with 16-pixel margins; null, like a failed
 * allocation, when its size does not fit the allocator's 32 bits. */
uint8_t* AllocatePadded(int width, int height, uint64_t* size) {
    *size = (uint64_t(width) + 2 * kPad) * (uint64_t(height) + 2 * kPad);
    // The size is stored before this test, so the caller can still log it after a null result.
    if (*size > UINT32_MAX) return nullptr;
    return static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, uint32_t(*size)));
}

/* The edge map addressed from -16 to size + 15 in both directions. */
struct EdgeView {
    // Points at pixel (0, 0), not at the start of the buffer, so negative coordinates reach the
    // margins. Null means that there is no edge map.
    const uint8_t* origin = nullptr;
    ptrdiff_t step = 0;
    // Owned by the view, and null while the caller's own map is read in place.
    uint8_t* copy = nullptr;
    // An edge is any map byte that shares at least one bit with this mask.
    uint8_t mask = 0;
    int n = 0;  /* margin window */

    /* False (after the memory message) when the copy is not there. */
    bool Init(const uint8_t* edge, int edgeStep, int width, int height, uint8_t edgeMask, int window) {
        mask = edgeMask;
        n = window;
        // A missing map is no failure: origin stays null and present() tells the caller to work
        // without edges.
        if (!edge) return true;
        // Only the row length is tested here. A map with such rows must also have 16 readable rows
        // above and below and 16 readable columns on either side of the pixel passed in, since it
        // is then read without a copy.
        if (edgeStep >= width + 2 * kPad) {
            origin = edge;
            step = edgeStep;
            return true;
        }
        uint64_t size;
        copy = AllocatePadded(width, height, &size);
        if (!copy) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
            return false;
        }
        // Zeroed margins match no mask bit, so positions outside the image read as edge-free.
        std::memset(copy, 0, size);
        const ptrdiff_t w = ptrdiff_t(width) + 2 * kPad;
        for (int y = 0; y < height; ++y)
            std::memcpy(copy + (ptrdiff_t(y) + kPad) * w + kPad, edge + ptrdiff_t(y) * edgeStep, size_t(width));
        step = w;
        origin = copy + ptrdiff_t(kPad) * w + kPad;
        return true;
    }
    // There is no destructor, so each return after a successful Init has to call this. A second
    // call, or one without a copy, does nothing.
    void Release() {
        if (copy) {
            IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pInMem=%p\n", static_cast<void*>(copy));
            FreeMemoryInternal(copy);
            copy = nullptr;
        }
    }
    bool present() const { return origin != nullptr; }
    // Has no range check and needs a present map; callers keep x and y within the margins.
    bool Edge(int x, int y) const { return (origin[ptrdiff_t(y) * step + x] & mask) != 0; }
    /* An edge at the pixel or within n - 1 pixels along x (dx) or y (dy). */
    bool Near(int x, int y, bool horizontal) const {
        // The window bridges gaps in a broken edge line. With n = 4 the pixel and three neighbours
        // on each side count; with n of 1 or less only the pixel itself does.
        if (Edge(x, y)) return true;
        for (int d = 1; d < n; ++d) {
            if (horizontal ? (Edge(x - d, y) || Edge(x + d, y)) : (Edge(x, y - d) || Edge(x, y + d))) return true;
        }
        return false;
    }
};

int MarginWindow(double margin, int resolution) {
    // Margin times resolution, rounded and capped: 0.02 at 200 gives 4, while 0.1 at 300 gives 30
    // and is cut to 16.
    return std::min(16, static_cast<int>(margin * resolution + 0.5));
}

}  // namespace

int cdcSetROIBorders(uint8_t edgeMask, uint8_t fill, const uint8_t* edge, int edgeStep, uint8_t* mask,
                     int maskStep, int width, int height, int resolution, const int found[4], const int X[4],
                     const int Y[4], double tan, double margin) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (!mask || maskStep <= 0 || width <= 0 || height <= 0 || resolution <= 49) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! - Too small image. Disable function. Msg=%d\n", 2);
        IMVA_LOG(kCdcL5, kSrc, "MsgOut: %d\n", 2);
        return 2;
    }
    if (!found || !X || !Y) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        IMVA_LOG(kCdcL5, kSrc, "MsgOut: %d\n", kCdcWrongParams);
        return kCdcWrongParams;
    }
    EdgeView ev;
    // A map with a step of zero or less is treated like no map at all.
    if (!ev.Init(edge && edgeStep > 0 ? edge : nullptr, edgeStep, width, height, edgeMask,
                 MarginWindow(margin, resolution))) {
        IMVA_LOG(kCdcL5, kSrc, "MsgOut: %d\n", kCdcNoMemory);
        return kCdcNoMemory;
    }
    // The table serves offsets along both axes, so it is sized by the longer one: M = 1000 gives
    // 4000 entries, which cover steps from -1999 to 1999 around the middle.
    const int M = std::max(width, height);
    const uint32_t bytes = uint32_t(4 * M) * 4u;
    int* table = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, bytes));
    if (!table) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", bytes);
        ev.Release();
        IMVA_LOG(kCdcL5, kSrc, "MsgOut: %d\n", kCdcNoMemory);
        return kCdcNoMemory;
    }
    /* s[j]: the offset across a border line after j steps along it */
    int* s = table + 2 * M;
    // The slope as fixed point with 12 fraction bits: a tan of 0.01 becomes 41. After 100 steps
    // the offset is (4100 + 2048) >> 12 = 1.
    const int e = static_cast<int>(tan * 4096 + 0.5);
    s[0] = 0;
    for (int j = 1; j < 2 * M; ++j) {
        s[j] = (j * e + 2048) >> 12;
        // Mirrored rather than computed, so that the line is symmetric about its border point.
        s[-j] = -s[j];
    }
    // Clamps the step count, because a border point far outside the image would otherwise index
    // past the table.
    auto S = [&](int j) { return s[std::max(-(2 * M - 1), std::min(2 * M - 1, j))]; };
    auto at = [&](int x, int y) -> uint8_t& { return mask[ptrdiff_t(y) * maskStep + x]; };
    const bool withEdges = ev.present();

    if (found[0]) {
        const int tx = X[0], ty = Y[0];
        if (!withEdges) {
            // Without edges, the rows above the line's higher end are outside in every column and
            // can be set whole; the column loop below then adds the sloping remainder.
            const int r0 = std::max(0, std::min(ty + S(-tx), ty + S(width - 1 - tx)));
            for (int y = 0; y < std::min(r0, height); ++y) std::memset(&at(0, y), fill, size_t(width));
        }
        for (int x = 0; x < width; ++x) {
            // The top line moves down by S for each step to the right of its point. The row may
            // equal height, which the margins allow Near to read.
            int r = std::min(height, ty + S(x - tx));
            if (withEdges) {
                // With edges the limit first backs out of any edge zone. If the line is at row 10
                // and rows 8 to 10 are near an edge, r becomes 7 and rows 0 to 6 are filled below.
                r = std::max(r, 0);
                while (r > 0 && ev.Near(x, r, true)) --r;
            }
            for (int y = 0; y < std::min(r, height); ++y) at(x, y) = fill;
            if (withEdges) {
                // Then the walk goes inward and stops after marking the first row near an edge:
                // rows 7 and 8 in the example. A column that meets no edge is marked to its end.
                for (int y = std::max(r, 0); y < height; ++y) {
                    // Pixels marked earlier, for instance by another side, are passed over without
                    // the edge test, so they do not stop the walk.
                    if (at(x, y) == fill) continue;
                    at(x, y) = fill;
                    if (ev.Near(x, y, true)) break;
                }
            }
        }
    }
    if (found[1]) {
        const int lx = X[1], ly = Y[1];
        if (!withEdges) {
            // The left line is perpendicular to the top one, hence the minus sign: with positive
            // slope it moves left as y grows. The smaller end bounds the columns that are outside
            // in every row.
            const int c0 = std::min(lx - S(-ly), lx - S(height - 1 - ly));
            if (c0 > 0)
                for (int y = 0; y < height; ++y) std::memset(&at(0, y), fill, size_t(std::min(c0, width)));
        }
        for (int y = 0; y < height; ++y) {
            int c = std::min(width, lx - S(y - ly));
            if (withEdges) {
                // Same scheme as for the top, turned by 90 degrees: back out to the left, fill,
                // then walk right. Near now looks along y, the direction in which this border
                // runs.
                c = std::max(c, 0);
                while (c > 0 && ev.Near(c, y, false)) --c;
            }
            for (int x = 0; x < std::min(c, width); ++x) at(x, y) = fill;
            if (withEdges) {
                for (int x = std::max(c, 0); x < width; ++x) {
                    if (at(x, y) == fill) continue;
                    at(x, y) = fill;
                    if (ev.Near(x, y, false)) break;
                }
            }
        }
    }
    if (found[2]) {
        const int rx = X[2], ry = Y[2];
        if (!withEdges) {
            const int p0 = std::min(width - 1, std::max(rx - S(-ry), rx - S(height - 1 - ry)));
            for (int y = 0; y < height; ++y)
                for (int x = std::max(p0, 0); x < width; ++x) at(x, y) = fill;
        }
        for (int y = 0; y < height; ++y) {
            // Mirror image of the left side. The fill begins at column c itself, whereas the
            // bottom side's begins one row past r.
            int c = std::max(0, rx - S(y - ry));
            bool walkOnly = false;
            if (withEdges) {
                c = std::min(c, width);
                while (c < width && ev.Near(c, y, false)) ++c;
                // Edges reach the image's last column, so there is no edge-free column to fill
                // from. Only the inward walk runs, and it starts at that last column.
                if (c >= width) {
                    c = width - 1;
                    walkOnly = true;
                }
            }
            if (!walkOnly)
                for (int x = c; x < width; ++x) at(x, y) = fill;
            if (withEdges) {
                for (int x = std::min(c, width - 1); x >= 0; --x) {
                    if (at(x, y) == fill) continue;
                    at(x, y) = fill;
                    if (ev.Near(x, y, false)) break;
                }
            }
        }
    }
    if (found[3]) {
        const int bx = X[3], by = Y[3];
        if (!withEdges) {
            const int r1 = std::min(height - 1, std::max(by + S(-bx), by + S(width - 1 - bx)));
            for (int y = std::max(r1 + 1, 0); y < height; ++y) std::memset(&at(0, y), fill, size_t(width));
        }
        for (int x = 0; x < width; ++x) {
            // As for the top line, but outside is below: the limit backs out downward and the walk
            // climbs.
            int r = std::max(0, by + S(x - bx));
            bool walkOnly = false;
            if (withEdges) {
                r = std::min(r, height);
                while (r < height && ev.Near(x, r, true)) ++r;
                if (r >= height) {
                    r = height - 1;
                    walkOnly = true;
                }
            }
            if (!walkOnly)
                for (int y = r + 1; y < height; ++y) at(x, y) = fill;
            if (withEdges) {
                // Row r was left out of the fill above and is marked here, as the first pixel of
                // the walk.
                for (int y = std::min(r, height - 1); y >= 0; --y) {
                    if (at(x, y) == fill) continue;
                    at(x, y) = fill;
                    if (ev.Near(x, y, true)) break;
                }
            }
        }
    }
    IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pnPosShiftMem=%p\n", static_cast<void*>(table));
    // Free the start of the block; s points into its middle.
    FreeMemoryInternal(table);
    ev.Release();
    IMVA_LOG(kCdcL5, kSrc, "MsgOut: %d\n", kCdcOk);
    return kCdcOk;
}

namespace {

/* Marks shadow pixels next to the outside area, walking from each boundary
 * pixel in one direction through dark pixels. */
void ShadowWalk(const uint8_t* lum, int lumStep, const uint8_t* mask, int maskStep, uint8_t* copy,
                ptrdiff_t copyStep, int width, int height, uint8_t fill, int thr, int length, int dx, int dy) {
    auto L = [&](int x, int y) { return int(lum[ptrdiff_t(y) * lumStep + x]); };
    // Tests the untouched mask while marks go to the copy, so pixels marked by one walk neither
    // start nor stop another.
    auto marked = [&](int x, int y) { return mask[ptrdiff_t(y) * maskStep + x] == fill; };
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (marked(x, y) || L(x, y) >= thr) continue;
            const int px = x - dx, py = y - dy;
            // A walk starts only where the pixel behind it is both outside and dark, that is,
            // where the shadow continues across the boundary. A bright outside pixel starts none.
            if (!inside(px, py) || !marked(px, py) || L(px, py) >= thr) continue;
            int cx = x, cy = y;
            for (int i = 0; i < length; ++i) {
                if (!inside(cx, cy) || marked(cx, cy)) break;
                copy[ptrdiff_t(cy) * copyStep + cx] = fill;
                const int nx = cx + dx, ny = cy + dy;
                // The next pixel is tested before the step, so each pixel that gets marked is
                // darker than thr.
                if (!inside(nx, ny) || L(nx, ny) >= thr) break;
                cx = nx;
                cy = ny;
            }
        }
}

/* One raster pass of the flood fill. Every marked pixel that is not an edge
 * pixel seeds a depth-first walk into unmarked pixels that are neither edge
 * pixels nor near one; the seed is the root of the walk, so its remaining
 * neighbours are tried once a branch is done. Returns true when a position
 * could not be kept because the stack was full. */
bool FloodPass(const EdgeView& ev, uint8_t* mask, int maskStep, int width, int height, uint8_t fill, int* stack,
               uint64_t capacity) {
    auto at = [&](int x, int y) -> uint8_t& { return mask[ptrdiff_t(y) * maskStep + x]; };
    auto open = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height || at(x, y) == fill || ev.Edge(x, y)) return false;
        // With a window below 2, Near would only repeat the Edge test just made. Otherwise both
        // directions are tested, which keeps the flood from slipping through small gaps in an
        // edge.
        return ev.n < 2 || !(ev.Near(x, y, true) || ev.Near(x, y, false));
    };
    static const int kDx[4] = {-1, 1, 0, 0}, kDy[4] = {0, 0, -1, 1};
    bool dropped = false;
    for (int sy = 0; sy < height; ++sy)
        for (int sx = 0; sx < width; ++sx) {
            if (at(sx, sy) != fill || ev.Edge(sx, sy)) continue;
            uint64_t depth = 0;
            int cx = sx, cy = sy;
            for (;;) {
                int d = 0;
                while (d < 4 && !open(cx + kDx[d], cy + kDy[d])) ++d;
                if (d < 4) {
                    cx += kDx[d];
                    cy += kDy[d];
                    // Marked on entry, so open() refuses it from now on and no pixel is entered
                    // twice; this is what ends the walk.
                    at(cx, cy) = fill;
                    if (depth < capacity) {
                        stack[2 * depth] = cx;
                        stack[2 * depth + 1] = cy;
                        ++depth;
                    } else {
                        // The walk still goes on from this pixel but cannot come back to it. As
                        // the pixel is already marked, a pass that returns true has enlarged the
                        // area, so the repeated passes must come to an end.
                        dropped = true;
                    }
                    continue;
                }
                /* a dead end: back along the kept path, last to the seed */
                if (depth > 0 && stack[2 * (depth - 1)] == cx && stack[2 * (depth - 1) + 1] == cy) --depth;
                if (depth > 0) {
                    cx = stack[2 * (depth - 1)];
                    cy = stack[2 * (depth - 1) + 1];
                } else if (cx != sx || cy != sy) {
                    cx = sx;
                    cy = sy;
                } else {
                    break;
                }
            }
        }
    return dropped;
}

}  // namespace

int cdcFillROIBorders(uint8_t edgeMask, uint8_t fill, const uint8_t* lum, int lumStep, const uint8_t* edge,
                      int edgeStep, uint8_t* mask, int maskStep, int width, int height, int resolution,
                      double margin, int shadowSwitch, int shadowThreshold, int shadowTop, int shadowLeft,
                      int shadowRight, int shadowBottom) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (!mask || maskStep <= 0 || width <= 0 || height <= 0 || resolution <= 49) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! - Too small image. Disable function. Msg=%d\n", 2);
        IMVA_LOG(kCdcL5, kSrc, "MsgOut: %d\n", 2);
        return 2;
    }
    if (!edge || edgeStep <= 0) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! - No input image. Disable function.\n");
        IMVA_LOG(kCdcL5, kSrc, "MsgOut: %d\n", kCdcOk);
        // Without edges nothing would stop the flood, so the mask stays as it is; the shadow step
        // is skipped too.
        return kCdcOk;
    }
    EdgeView ev;
    if (!ev.Init(edge, edgeStep, width, height, edgeMask, MarginWindow(margin, resolution))) {
        IMVA_LOG(kCdcL5, kSrc, "MsgOut: %d\n", kCdcNoMemory);
        return kCdcNoMemory;
    }
    /* The walk's stack holds trunc(4 R^2 + 0.5) positions, never more than the
     * map has pixels (a larger stack could not fill). */
    const uint64_t capacity = static_cast<uint64_t>(
        std::min(std::trunc(4.0 * resolution * resolution + 0.5), double(width) * double(height)));
    // Two ints for each position: at resolution 100 a large map gets 40000 positions, or 320000
    // bytes with 4-byte ints.
    const uint64_t bytes = capacity * 2 * sizeof(int);
    int* stack = bytes <= UINT32_MAX ? static_cast<int*>(cdcAllocateMemoryInternal(nullptr, uint32_t(bytes)))
                                     : nullptr;
    if (!stack) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n",
                 unsigned(std::min<uint64_t>(bytes, UINT32_MAX)));
        ev.Release();
        IMVA_LOG(kCdcL5, kSrc, "MsgOut: %d\n", kCdcNoMemory);
        return kCdcNoMemory;
    }
    /* A pass that had to drop positions from the full stack may have left
     * branches of the outside area unexplored; the marked pixels seed the
     * next pass until one completes with every position kept. */
    while (FloodPass(ev, mask, maskStep, width, height, fill, stack, capacity)) {
    }
    IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pnPosRecorded=%p\n", static_cast<void*>(stack));
    FreeMemoryInternal(stack);

    const bool anyShadow = shadowTop < 0 || shadowLeft < 0 || shadowRight < 0 || shadowBottom < 0;
    if (shadowSwitch && shadowThreshold > 23 && lum && lumStep > 0 && anyShadow) {
        uint64_t size;
        uint8_t* copy = AllocatePadded(width, height, &size);
        if (!copy) {
            // Not fatal: the mask keeps the result of the flood and the function still returns
            // kCdcOk.
            IMVA_LOG(kCdcL1, kSrc, "Warning!! Memory allocation failed. Skip shadow filling.\n");
        } else {
            std::memset(copy, fill, size);
            const ptrdiff_t w = ptrdiff_t(width) + 2 * kPad;
            uint8_t* origin = copy + ptrdiff_t(kPad) * w + kPad;
            for (int y = 0; y < height; ++y)
                std::memcpy(origin + ptrdiff_t(y) * w, mask + ptrdiff_t(y) * maskStep, size_t(width));
            // The direction points from each border into the page. A negative setting t stands for
            // a length of -t - 1, so -6 walks up to 5 pixels; -1 would give 0 and is skipped, as
            // are settings of 0 and above.
            const struct {
                int t, dx, dy;
            } sides[4] = {{shadowTop, 0, 1}, {shadowBottom, 0, -1}, {shadowLeft, 1, 0}, {shadowRight, -1, 0}};
            for (const auto& sd : sides)
                if (sd.t < 0 && sd.t != -1)
                    ShadowWalk(lum, lumStep, mask, maskStep, origin, w, width, height, fill, shadowThreshold,
                               -sd.t - 1, sd.dx, sd.dy);
            // Written back only after all four directions, so that each of them starts from the
            // same flooded mask.
            for (int y = 0; y < height; ++y)
                std::memcpy(mask + ptrdiff_t(y) * maskStep, origin + ptrdiff_t(y) * w, size_t(width));
            IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pROITmpMem=%p\n", static_cast<void*>(copy));
            FreeMemoryInternal(copy);
        }
    }
    ev.Release();
    IMVA_LOG(kCdcL5, kSrc, "MsgOut: %d\n", kCdcOk);
    return kCdcOk;
}

}  // namespace imva
