/* The contour tracer: an 8-neighbour boundary follower, the page scan that
 * starts it at every outer and inner boundary, and the single-boundary
 * walk. Directions are numbered clockwise from the upper left:
 *   0 (-1,-1)  1 (0,-1)  2 (1,-1)  3 (1,0)  4 (1,1)  5 (0,1)  6 (-1,1)  7 (-1,0)
 * After a move in direction d the search for the next move starts at d - 2
 * (even d) or d - 1 (odd d). */
#include <cstring>
#include <initializer_list>

#include "core/ImvaMemory.h"
#include "SCContours.h"
#include "SCLog.h"

namespace imva {
namespace {

constexpr int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
// Skips the neighbour that the previous search has just found empty. After a move to the right,
// the pixel now above was the upper right one before, so the search goes on from direction 2.
constexpr int kSearchStart[8] = {6, 0, 0, 2, 2, 4, 4, 6};
// Points added at a time, both to a set's buffer and to the single walk's buffer.
constexpr int64_t kPointGrowth = 65536;

/* The walk. isObject(pos, x, y, d) tells whether the neighbour in direction
 * d of (x, y) is object; put(x, y) appends a point (negative: stop). Returns
 * the point count without the closing point, or put's failure. */
template <typename IsObject, typename Put>
int64_t Walk(int64_t x, int64_t y, uint8_t startDirection, IsObject isObject, Put put) {
    // A start direction above 7 falls back to 1, straight up.
    const int s = startDirection > 7 ? 1 : startDirection;
    const int64_t sx = x, sy = y;
    int64_t r = put(x, y);
    if (r < 0) return r;
    int first = -1;
    for (int k = 0; k < 8 && first < 0; ++k)
        if (isObject(x, y, (s + k) & 7)) first = (s + k) & 7;
    // An isolated pixel is a contour of one point, without a closing point.
    if (first < 0) return 1;
    int64_t n = 1;
    for (int d = first;;) {
        x += kDx[d];
        y += kDy[d];
        if ((r = put(x, y)) < 0) return r;
        int next = -1;
        for (int k = 0; k < 8 && next < 0; ++k)
            if (isObject(x, y, (kSearchStart[d] + k) & 7)) next = (kSearchStart[d] + k) & 7;
        // Being back at the start is not enough, because a boundary can pass through a narrow spot
        // more than once; the next move must also repeat the first. The closing point has been put
        // by then but is not counted: for two pixels side by side put runs three times and the
        // result is 2, so a buffer needs room for one point more than the count.
        if (next < 0 || (x == sx && y == sy && next == first)) return n;
        ++n;
        d = next;
    }
}

/* Marks each visited pixel of an image whose border is background. */
template <typename Put>
int64_t WalkMarked(int64_t x, int64_t y, const uint8_t* image, int64_t width, uint8_t* marks,
                   const int64_t offsets[8], uint8_t startDirection, Put put) {
    return Walk(
        x, y, startDirection,
        [&](int64_t px, int64_t py, int d) { return image[py * width + px + offsets[d]] != 0; },
        [&](int64_t px, int64_t py) {
            // Marked before the point is stored, so the pixel counts as visited whatever becomes
            // of the contour.
            marks[py * width + px] = 1;
            return put(px, py);
        });
}

/* Grows the set's point buffer by 65,536 points, moving every entry's point
 * pointer with it; `inUse` points are kept. */
bool GrowPoints(SCContourSet* set, int64_t inUse) {
    // Here inUse may exceed set->numPoints, as it includes the points of a walk still under way,
    // which belong to no entry yet.
    const int64_t capacity = set->maxPoints + kPointGrowth;
    if (uint64_t(capacity) > UINT32_MAX / sizeof(SCPoint)) return false;
    SCPoint* bigger = static_cast<SCPoint*>(AllocateMemory(nullptr, uint32_t(capacity * sizeof(SCPoint)), 0));
    if (!bigger) return false;
    if (inUse > 0) memcpy(bigger, set->points, size_t(inUse) * sizeof(SCPoint));
    // The entries are shifted by their distance from the old base, so this has to happen before
    // set->points is replaced and the old block freed.
    for (SCContour* list : {set->outer, set->inner}) {
        const int64_t count = list == set->outer ? set->numOuter : set->numInner;
        for (int64_t i = 0; i < count; ++i) list[i].points = bigger + (list[i].points - set->points);
    }
    FreeMemoryBlock(set->points);
    set->points = bigger;
    set->maxPoints = capacity;
    return true;
}

/* The border of the image, saved in the mark map and cleared for the call. */
void SwapBorder(uint8_t* image, uint8_t* marks, int64_t width, int64_t height, bool restore) {
    // The mark map can hold the saved border because those pixels are zero during the scan, and a
    // walk therefore does not mark them.
    auto one = [&](int64_t i) {
        if (restore) {
            image[i] = marks[i];
        } else {
            marks[i] = image[i];
            image[i] = 0;
        }
    };
    for (int64_t x = 0; x < width; ++x) {
        one(x);
        if (height > 1) one((height - 1) * width + x);
    }
    // The corners were handled with the top and bottom rows. Together with the tests for a height
    // or width of 1 this visits each border pixel once; a second visit when saving would overwrite
    // the saved value with the zero just written.
    for (int64_t y = 1; y + 1 < height; ++y) {
        one(y * width);
        if (width > 1) one(y * width + width - 1);
    }
}

// A filter range counts as set when its maximum is at least 1 and not below its minimum, so a
// range of zeros switches the test off.
bool RangeOn(int64_t min, int64_t max) { return max >= 1 && max >= min; }
// A span counts as set when it covers more than one line and meets 0 to limit - 1; first and last
// both 0 leave it off.
bool SpanOn(int64_t first, int64_t last, int64_t limit) { return last >= 0 && last > first && first < limit; }
bool Outside(int64_t v, int64_t min, int64_t max) { return v < min || v > max; }

/* The scan shared by both tracers; with a filter, contours that do not pass
 * it are dropped and a failed addition does not stop the scan. */
int64_t Trace(uint8_t* image, int64_t width, int64_t height, uint8_t grow, SCContourSet* set,
              const SCTraceFilter* filter) {
    if (width <= 0 || height <= 0) return 0;
    if (uint64_t(width) * uint64_t(height) > UINT32_MAX) {
        SC_ERROR("[%s:%d] Error! Allocate memory failed.\n");
        return -4001;
    }
    // Needs zero fill: a nonzero mark means that a boundary has already passed through the pixel.
    uint8_t* marks = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(width * height), kAllocZero));
    if (!marks) {
        SC_ERROR("[%s:%d] Error! Allocate memory failed.\n");
        return -4001;
    }
    // With the border cleared, the neighbours of any object pixel lie inside the image, so the
    // walk can use plain offsets without bounds checks. Objects that touch the edge are traced
    // along the pixels inside it.
    SwapBorder(image, marks, width, height, false);
    int64_t offsets[8];
    SCDirectionOffsets(width, offsets);
    /* A buffer of a point per pixel serves most pages without growing; the
     * walk still checks every point, since thin lines and holes can need
     * more. */
    const bool roomy = set->maxPoints >= width * height;

    bool pointsOn = false, winRows = false, winCols = false, exclude = false;
    if (filter) {
        pointsOn = RangeOn(filter->minPoints, filter->maxPoints);
        winRows = SpanOn(filter->windowFirstRow, filter->windowLastRow, height);
        winCols = SpanOn(filter->windowFirstColumn, filter->windowLastColumn, width);
        exclude = SpanOn(filter->excludeFirstRow, filter->excludeLastRow, height) ||
                  SpanOn(filter->excludeFirstColumn, filter->excludeLastColumn, width);
    }
    /* Whether a walked contour passes the filters. */
    auto passes = [&](int64_t n, int64_t l, int64_t r, int64_t t, int64_t b, bool outer) {
        const SCTraceFilter& f = *filter;
        if (pointsOn && Outside(n, f.minPoints, f.maxPoints)) return false;
        if (winRows && (t < f.windowFirstRow || b > f.windowLastRow)) return false;
        if (winCols && (l < f.windowFirstColumn || r > f.windowLastColumn)) return false;
        if (exclude && l >= f.excludeFirstColumn && r <= f.excludeLastColumn && t >= f.excludeFirstRow &&
            b <= f.excludeLastRow)
            return false;
        const int64_t wMin = outer ? f.minOuterWidth : f.minInnerWidth, wMax = outer ? f.maxOuterWidth : f.maxInnerWidth;
        const int64_t hMin = outer ? f.minOuterHeight : f.minInnerHeight, hMax = outer ? f.maxOuterHeight : f.maxInnerHeight;
        const bool w = RangeOn(wMin, wMax), h = RangeOn(hMin, hMax);
        return !(w && (Outside(r - l + 1, wMin, wMax) || h) && Outside(b - t + 1, hMin, hMax));
    };

    int64_t result = 0;
    const int64_t last = width * height;
    // Scans in raster order from the first pixel inside the border. Object pixels are absent from
    // the cleared first and last rows, so the looks one row up and down stay within the image.
    for (int64_t i = width + 1; i < last && result == 0; ++i) {
        if (!image[i]) continue;
        const int64_t x = i % width, y = i / width;
        // Side 0 takes an object pixel with background above and walks from direction 1; side 1
        // takes an unmarked one with background below, such as the upper edge of a hole, and walks
        // from direction 5. In both cases the start direction faces background, which the walk
        // depends on.
        for (int side = 0; side < 2 && result == 0; ++side) {
            const bool outerStart = side == 0;
            if (outerStart ? image[i - width] != 0 : (image[i + width] != 0 || marks[i])) continue;
            if (outerStart && marks[i]) break; /* a walked boundary: not an inner start either */
            const int64_t n = SCFollowContourGrow(x, y, image, width, marks, offsets, outerStart ? 1 : 5, grow, set);
            if (n < 0) {
                if (filter)
                    SC_ERROR(outerStart ? "[%s:%d] Error! #3659 Stop at (%d, %d)\n"
                                        : "[%s:%d] Error! #3795 Stop at (%d, %d)\n",
                             int(x), int(y));
                else
                    SC_ERROR(outerStart ? "[%s:%d] Error! #3658 Stop at (%d, %d)\n"
                                        : "[%s:%d] Error! #4119 Stop at (%d, %d)\n",
                             int(x), int(y));
                result = n;
                break;
            }
            // Fetched after the walk, since growing may have moved the buffer. The points lie
            // beyond numPoints and are not yet claimed, so the next walk writes over those of a
            // contour that is filtered out.
            SCPoint* points = set->points + set->numPoints;
            int64_t l, r, t, b;
            SCContourBounds(points, n, &l, &r, &t, &b);
            // The scan meets an outer boundary first on its top row. A walk that starts with
            // background above but then climbs higher goes round a hole, as when the hole's upper
            // edge was thin and already marked by the outer walk, so it is filed as inner.
            const bool outer = outerStart && points[0].y == t;
            if (filter && !passes(n, l, r, t, b, outer)) continue;
            const int64_t added = SCAddContour(points, n, l, r, t, b, outer ? kSCOuter : kSCInner, grow, set);
            if (added < 0 && !filter) {
                if (outerStart)
                    SC_ERROR(roomy ? "[%s:%d] Error! #4866 Stop at (%d, %d)\n" : "[%s:%d] Error! #2758 Stop at (%d, %d)\n",
                             int(x), int(y));
                else
                    SC_ERROR(roomy ? "[%s:%d] Error! #7281 Stop at (%d, %d)\n" : "[%s:%d] Error! #6592 Stop at (%d, %d)\n",
                             int(x), int(y));
                result = added;
            }
        }
    }
    // Has to come before the marks are freed, as they hold the saved border. Errors end the scan
    // through result rather than by returning, so the border is restored after them too.
    SwapBorder(image, marks, width, height, true);
    FreeMemoryBlock(marks);
    return result;
}

}  // namespace

// For a width of 100 the offsets are -101, -100, -99, 1, 101, 100, 99 and -1.
void SCDirectionOffsets(int64_t width, int64_t offsets[8]) {
    for (int d = 0; d < 8; ++d) offsets[d] = kDy[d] * width + kDx[d];
}

// Does no bounds checks: the image border must be background, and out needs room for the returned
// count plus the closing point.
int64_t SCFollowContour(int64_t x, int64_t y, const uint8_t* image, int64_t width, uint8_t* marks,
                        const int64_t offsets[8], uint8_t startDirection, SCPoint* out) {
    int64_t k = 0;
    return WalkMarked(x, y, image, width, marks, offsets, startDirection, [&](int64_t px, int64_t py) {
        out[k++] = {int32_t(px), int32_t(py)};
        return int64_t(0);
    });
}

// Writes the points behind those already claimed and leaves numPoints alone; the caller claims
// them through SCAddContour. Returns the count without the closing point, -1 when the buffer is
// full and may not grow, or -4001 when memory runs out. The closing point needs a place too.
int64_t SCFollowContourGrow(int64_t x, int64_t y, const uint8_t* image, int64_t width, uint8_t* marks,
                            const int64_t offsets[8], uint8_t startDirection, uint8_t grow, SCContourSet* set) {
    int64_t k = 0;
    return WalkMarked(x, y, image, width, marks, offsets, startDirection, [&](int64_t px, int64_t py) -> int64_t {
        if (set->numPoints + k >= set->maxPoints) {
            if (!grow) {
                SC_WARNING("[%s:%d] Warning! #3921 Buffer is full.\n");
                return -1;
            }
            // Passing numPoints + k also carries over the part of the contour walked so far.
            if (!GrowPoints(set, set->numPoints + k)) {
                SC_ERROR("[%s:%d] Error! Allocate memory failed.\n");
                return -4001;
            }
        }
        set->points[set->numPoints + k++] = {int32_t(px), int32_t(py)};
        return 0;
    });
}

// The image must be writable: its border is zero while the scan runs and is put back before the
// return.
int64_t SCTraceContours(uint8_t* image, int64_t width, int64_t height, uint8_t grow, SCContourSet* set) {
    return Trace(image, width, height, grow, set, nullptr);
}

int64_t SCTraceContoursEx(uint8_t* image, int64_t width, int64_t height, uint8_t grow, SCContourSet* set,
                          const SCTraceFilter& filter) {
    return Trace(image, width, height, grow, set, &filter);
}

// Walks one boundary without touching the image or keeping marks. Pixels outside the image count
// as background, so border pixels may be walked too. The result is the number of points stored,
// closing point included: two pixels side by side give 3, with the last point equal to the first.
// The buffer belongs to the caller and may be replaced by a larger one when growing is allowed.
int64_t SCTraceSingleContour(int64_t x, int64_t y, const uint8_t* image, int64_t width, int64_t height,
                             uint8_t startDirection, SCPoint** buffer, int64_t* count, int64_t* capacity,
                             uint8_t grow) {
    if (!buffer || !count || !capacity) {
        SC_ERROR("[%s:%d] Error! NULL buffer pointer.\n");
        return -4003;
    }
    auto enlarge = [&]() {
        // A capacity that comes without a buffer is ignored, so growth then starts from zero.
        const int64_t wanted = (*capacity > 0 && *buffer ? *capacity : 0) + kPointGrowth;
        if (uint64_t(wanted) > UINT32_MAX / sizeof(SCPoint)) return false;
        SCPoint* bigger = static_cast<SCPoint*>(AllocateMemory(nullptr, uint32_t(wanted * sizeof(SCPoint)), 0));
        if (!bigger) return false;
        if (*buffer && *count > 0) memcpy(bigger, *buffer, size_t(*count) * sizeof(SCPoint));
        FreeMemoryBlock(*buffer);
        *buffer = bigger;
        *capacity = wanted;
        return true;
    };
    // The count is zeroed before enlarging, so that a value left by the caller is not taken for
    // points to be copied.
    if (grow && (!*buffer || *capacity <= 0) && !(*count = 0, enlarge())) {
        SC_ERROR("[%s:%d] Error! Allocate memory failed.\n");
        return -4001;
    }
    *count = 0;
    auto object = [&](int64_t px, int64_t py) {
        return px >= 0 && py >= 0 && px < width && py < height && image[py * width + px] != 0;
    };
    if (startDirection > 7) return -4005;
    // A start on background is no error and yields zero points.
    if (!object(x, y)) return 0;
    // Straight up or down must face background for the walk to follow a boundary; the other start
    // directions are not checked.
    if (startDirection == 1 && object(x, y - 1)) return -4005;
    if (startDirection == 5 && object(x, y + 1)) return -4005;
    const int64_t r = Walk(
        x, y, startDirection, [&](int64_t px, int64_t py, int d) { return object(px + kDx[d], py + kDy[d]); },
        [&](int64_t px, int64_t py) -> int64_t {
            if (!*buffer || *count >= *capacity) {
                if (!grow) {
                    SC_WARNING("[%s:%d] Warning! Points buffer is full.\n");
                    return -4001;
                }
                if (!enlarge()) {
                    SC_ERROR("[%s:%d] Error! Allocate memory failed.\n");
                    return -4001;
                }
            }
            (*buffer)[(*count)++] = {int32_t(px), int32_t(py)};
            return 0;
        });
    return r < 0 ? r : *count;
}

}  // namespace imva
