/* Contour sets and the contour tracer.
 *
 * A contour set holds one point buffer shared by all its contours, a list of
 * outer contours (kind 1), a list of inner contours (kind 5, the boundaries
 * of holes) and a buffer of containment links. The set owns its buffers
 * (library allocator, not zero-filled; only SCFreeContours gives them back);
 * the record itself is the caller's. The field order and widths are read by
 * other modules: keep them. */
#ifndef SC_CONTOURS_H
#define SC_CONTOURS_H

#include <cstdint>

namespace imva {

struct SCPoint {
    int32_t x;
    int32_t y;
};

struct SCContour {
    uint8_t kind; /* 1 outer, 5 inner */
    SCPoint* points; /* first point, inside the set's point buffer */
    int64_t numPoints;
    int64_t left, right, top, bottom;
    int64_t centerX, centerY; /* (left + right) >> 1, (top + bottom) >> 1 */
    int64_t width, height;    /* right - left + 1, bottom - top + 1 */
    SCContour** outerChildren; /* filled by SCBuildContainment */
    int64_t numOuterChildren;
    SCContour** innerChildren;
    int64_t numInnerChildren;
};

struct SCContourSet {
    SCPoint* points;
    int64_t numPoints;
    int64_t maxPoints;
    SCContour* outer;
    int64_t numOuter;
    int64_t maxOuter;
    SCContour* inner;
    int64_t numInner;
    int64_t maxInner;
    SCContour** children;
    int64_t numChildren;
    int64_t maxChildren;
};

constexpr uint8_t kSCOuter = 1;
constexpr uint8_t kSCInner = 5;

/* Clears the set and allocates the buffers whose capacity is above 0.
 * 0, or -4001 with everything given back. */
int64_t SCCreateContours(SCContourSet* set, int64_t maxPoints, int64_t maxOuter, int64_t maxInner);
/* Gives the four buffers back and nulls their pointers. Returns 0. */
int64_t SCFreeContours(SCContourSet* set);
/* Records n points that already stand in the set's point buffer at
 * numPoints as one contour (kind 1 outer, any other kind inner). A full list
 * grows by 1024 entries with grow set; otherwise -1 (warning logged).
 * -4001 when growing fails; the set is then unchanged. */
int64_t SCAddContour(SCPoint* points, int64_t n, int64_t left, int64_t right, int64_t top, int64_t bottom,
                     uint8_t kind, uint8_t grow, SCContourSet* set);
/* Removes the entry `entry` points to (or, for a null entry, the one at
 * index) by moving the last entry into its place. Returns 0. */
int64_t SCRemoveContour(uint8_t kind, int64_t index, SCContour* entry, SCContourSet* set);
/* Bounds of n >= 1 points. */
void SCContourBounds(const SCPoint* points, int64_t n, int64_t* left, int64_t* right, int64_t* top,
                     int64_t* bottom);
/* -1 inside the closed ring of n points, 0 on it, 1 outside. */
int64_t SCPointInContour(int64_t x, int64_t y, const SCPoint* points, int64_t n);
/* Links every contour to every contour that contains it (at any depth).
 * 0, or -4001. */
int64_t SCBuildContainment(SCContourSet* set);
/* A summary of the set's sizes and capacities, at most size - 1 characters.
 * Returns 0. */
int64_t SCDescribeContours(const SCContourSet* set, char* text, int64_t size);

/* Traces every 8-connected object (non-zero pixels) of an 8-bit image with
 * rows `width` bytes apart into the set: an outer contour per object and an
 * inner contour per hole whose boundary was not already walked. The image's
 * outermost rows and columns count as background; they are cleared during
 * the call and restored before it returns. 0, or the negative result of the
 * failing step (the contours added before it stay). */
int64_t SCTraceContours(uint8_t* image, int64_t width, int64_t height, uint8_t grow, SCContourSet* set);

/* Filters of SCTraceContoursEx: each range is switched off by its rule. */
struct SCTraceFilter {
    int64_t minPoints, maxPoints;
    int64_t minOuterWidth, maxOuterWidth, minOuterHeight, maxOuterHeight;
    int64_t minInnerWidth, maxInnerWidth, minInnerHeight, maxInnerHeight;
    int64_t windowFirstRow, windowLastRow, windowFirstColumn, windowLastColumn;
    int64_t excludeFirstRow, excludeLastRow, excludeFirstColumn, excludeLastColumn;
};
/* As SCTraceContours, keeping only the contours that pass the filters; a
 * contour that cannot be added is dropped. 0, -4001 for the mark map, or
 * the negative result of a failed walk. */
int64_t SCTraceContoursEx(uint8_t* image, int64_t width, int64_t height, uint8_t grow, SCContourSet* set,
                          const SCTraceFilter& filter);

/* Address steps of the eight directions for rows `width` bytes apart. */
void SCDirectionOffsets(int64_t width, int64_t offsets[8]);
/* Follows one boundary from (x, y) in an image whose border is background,
 * marking each visited pixel; writes the points and the closing point to
 * out, which must hold them all. Returns the point count (at least 1). */
int64_t SCFollowContour(int64_t x, int64_t y, const uint8_t* image, int64_t width, uint8_t* marks,
                        const int64_t offsets[8], uint8_t startDirection, SCPoint* out);
/* The same, appending at the end of the set's point buffer with a capacity
 * check before every point: -1 when full and grow is 0 (warning logged),
 * -4001 when it cannot grow by 65,536 points. */
int64_t SCFollowContourGrow(int64_t x, int64_t y, const uint8_t* image, int64_t width, uint8_t* marks,
                            const int64_t offsets[8], uint8_t startDirection, uint8_t grow, SCContourSet* set);
/* Follows one boundary on the image itself (outside counts as background),
 * without marks, into the caller's buffer (*buffer, *capacity points; with
 * grow set it is allocated or grown by 65,536 points and the caller's
 * pointer and capacity updated). Returns the count, closing point
 * included; 0 for a background start; -4003 for a null address; -4005 for a
 * start that is not on the side its direction implies; -4001 for a full
 * buffer or failed growth. */
int64_t SCTraceSingleContour(int64_t x, int64_t y, const uint8_t* image, int64_t width, int64_t height,
                             uint8_t startDirection, SCPoint** buffer, int64_t* count, int64_t* capacity,
                             uint8_t grow);

}  // namespace imva

#endif
