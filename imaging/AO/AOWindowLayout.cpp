/* Analysis windows: squares of 600 working-raster pixels (600 x step page
 * pixels) tiling the page, optionally with windows centred on the seams
 * between them, ordered from the page centre outwards over nine anchors and
 * classed against the caller's working and excluded areas. */
#include <cstdint>
#include <utility>

#include "AOLog.h"
#include "AOPreprocess.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Both public entries run through one routine, which picks the scale, allocates the zeroed window
// array and writes centres and seam codes row by row. A second pass reorders that array in place
// and derives bounds and class from each final centre, so neither is meaningful before it. The
// scale, array and count go back through pointers, and the return value tells whether the array
// exists.
constexpr int kLinePlainFailed = 663;
constexpr int kLineSeamFailed = 782;

bool Inside(const AOPWindow& w, AOArea a) {
    return w.left >= a.left && w.right <= a.right && w.top >= a.top && w.bottom <= a.bottom;
}

// Bounds are inclusive, so sharing a single column or row of pixels already counts as overlap.
bool Disjoint(const AOPWindow& w, AOArea a) {
    return w.right < a.left || w.bottom < a.top || w.left > a.right || w.top > a.bottom;
}

int32_t ClassOf(const AOPWindow& w, AOArea work, AOArea excluded) {
    if (Inside(w, work) && Disjoint(w, excluded)) return kAOWindowWhole;
    // A window reaching past the working area is cut, not whole: with an area ending at x = 1299,
    // the window 1200..1799 can only be cut or outside.
    if (Disjoint(w, work) || Inside(w, excluded)) return kAOWindowOutside;
    return kAOWindowCut;
}

/* Orders the windows over the anchors and fills in their bounds and class. */
void OrderAndClass(AOPWindow* windows, int32_t count, int32_t width, int32_t height, int32_t size, int32_t half,
                   AOArea work, AOArea excluded) {
    const int32_t W = width, H = height;
    const int32_t anchors[9][2] = {
        {W >> 1, H >> 1},         {W >> 1, H / 6},          {W >> 1, (5 * H) / 6},
        {W / 6, H >> 1},          {(5 * W) / 6, H >> 1},    {W / 6, H / 6},
        {(5 * W) / 6, (5 * H) / 6}, {(5 * W) / 6, H / 6},   {W / 6, (5 * H) / 6},
    };
    for (int32_t k = 0; k < count; ++k) {
        const int32_t ax = anchors[k % 9][0], ay = anchors[k % 9][1];
        int32_t best = k;
        int64_t bestDistance = INT64_MAX;
        // Entries before k are final; the nearest remaining centre moves to k, and the strict
        // comparison gives ties to the lower index.
        for (int32_t i = k; i < count; ++i) {
            const int64_t dx = windows[i].centreX - ax, dy = windows[i].centreY - ay;
            const int64_t d = dx * dx + dy * dy;
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        // Only these three fields are filled in so far, so a further field set before the ordering
        // would have to be swapped here too.
        if (best != k) {
            std::swap(windows[k].centreX, windows[best].centreX);
            std::swap(windows[k].centreY, windows[best].centreY);
            std::swap(windows[k].seam, windows[best].seam);
        }
        AOPWindow& w = windows[k];
        w.left = w.centreX - half;
        w.top = w.centreY - half;
        w.right = w.left + size - 1;
        w.bottom = w.top + size - 1;
        w.windowClass = ClassOf(w, work, excluded);
    }
}

int32_t Layout(bool seams, int32_t width, int32_t height, int32_t XRes, AOArea work, AOArea excluded,
               int32_t* step, AOPWindow** windows, int32_t* count) {
    // Integer division keeps 400 at scale 1 and takes 600 to scale 2.
    const int32_t s = XRes > 300 ? XRes / 300 : 1;
    const int32_t size = 600 * s, half = size / 2;
    *step = s;
    const int32_t nx = width > 0 ? int32_t((int64_t(width) + size - 1) / size) : 0;
    const int32_t ny = height > 0 ? int32_t((int64_t(height) + size - 1) / size) : 0;
    // A seam window sits between each two neighbours: width 1300 at scale 1 gives nx = 3 and 5
    // columns, centred at 300, 600, 900, 1200 and 1500.
    const int32_t cols = seams && nx > 0 ? 2 * nx - 1 : nx, rows = seams && ny > 0 ? 2 * ny - 1 : ny;
    const int64_t total = int64_t(cols) * rows;
    // An empty page still allocates one record, so that a null array means failure while the count
    // is 0.
    const uint64_t bytes = uint64_t(total > 0 ? total : 1) * sizeof(AOPWindow);
    *count = total > INT32_MAX ? INT32_MAX : int32_t(total);
    *windows = bytes > UINT32_MAX ? nullptr
                                  : static_cast<AOPWindow*>(AllocateMemory(nullptr, uint32_t(bytes), kAllocZero));
    if (!*windows) {
        AO_LOG(kAOSrcPreprocess, seams ? kLineSeamFailed : kLinePlainFailed, "Error! Allocate memory failed.\n");
        return -4001;
    }
    const int32_t pitch = seams ? half : size;
    for (int32_t j = 0; j < rows; ++j) {
        for (int32_t i = 0; i < cols; ++i) {
            AOPWindow& w = (*windows)[j * cols + i];
            w.centreX = half + i * pitch;
            w.centreY = half + j * pitch;
            w.seam = seams ? (i & 1) | ((j & 1) << 1) : 0;
        }
    }
    OrderAndClass(*windows, *count, width, height, size, half, work, excluded);
    return 0;
}

}  // namespace

int32_t AOPLayoutWindows(int32_t width, int32_t height, int32_t XRes, AOArea work, AOArea excluded, int32_t* step,
                         AOPWindow** windows, int32_t* count) {
    return Layout(false, width, height, XRes, work, excluded, step, windows, count);
}

int32_t AOPLayoutSeamWindows(int32_t width, int32_t height, int32_t XRes, AOArea work, AOArea excluded,
                             int32_t* step, AOPWindow** windows, int32_t* count) {
    return Layout(true, width, height, XRes, work, excluded, step, windows, count);
}

}  // namespace imva
