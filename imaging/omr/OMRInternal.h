/* The stages of the OMR correction and their records. */
#ifndef OMR_INTERNAL_H
#define OMR_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "core/ImvaDebug.h"

namespace imva {

#define OMR_LOG(fmt, ...) ::imva::MDBG(0x80000001u, "", "", "%d:[%s:%d] " fmt, 0, "OMRCorrect", __LINE__, ##__VA_ARGS__)

struct OMRPoint {
    int32_t x;
    int32_t y;
};

/* The template as the correction uses it: its full size, its reference
 * marks (the first four the corners LT, RT, LB, RB) and the smallest mark
 * area of its pick points (0 for none). */
struct OMRTemplate {
    int32_t width = 0;
    int32_t height = 0;
    OMRPoint* sort = nullptr; /* library allocator; OMRFreeTemplate gives it back */
    int32_t sortCount = 0;
    int32_t minNumber = 0;
};

/* Reads the template text. 0; -4008 not readable; -4001 out of memory; -1
 * malformed (the sort list is then freed; the size and area read so far
 * stay). A value over 23 characters or more sort points than the template
 * has positions plus 4 are malformed. */
int OMRReadTemplate(const char* path, OMRTemplate* t);
/* The same over a text in memory. */
int OMRParseTemplate(const char* text, size_t length, OMRTemplate* t);
void OMRFreeTemplate(OMRTemplate* t);

struct OMRComponent {
    int32_t parent;
    int32_t area;
    int64_t x0, y0, x1, y1;
};

struct OMRMark {
    int32_t x0, y0, x1, y1;
    int32_t cx, cy;
};

/* The gray analysis image (half size above 200 dpi) and its threshold. */
int OMRMakeAnalysisImage(const uint8_t* page, int32_t pixel, int32_t line, int32_t bytesPerLine,
                         int32_t samplesPerPixel, bool half, uint8_t* dest, int32_t* width, int32_t* height,
                         uint8_t* threshold);
/* 8-connected components of the pixels below 128; the records hold room
 * for `capacity` labels (record 0 unused). Returns the highest label + 1. */
int32_t OMRLabelComponents(const uint8_t* image, OMRComponent* records, int32_t capacity, int32_t* labelLine,
                           int32_t height, int32_t width, int32_t shift);
int32_t OMRFilterComponents(OMRComponent* records, int32_t count, int32_t minArea);
/* Marks of the solid blocks: dark areas that hold a whole 9 x 9 block.
 * The analysis image is overwritten. Marks go to `marks` (room for
 * `capacity`); returns their number. */
int32_t OMRFindMarks(uint8_t* image, int32_t* labelLine, OMRComponent* records, int32_t recordCapacity,
                     int32_t width, int32_t height, uint8_t threshold, bool half, int32_t minArea, OMRMark* marks,
                     int32_t capacity);
/* Slots 0-3 the corner marks LT, RT, LB, RB, from 4 on the distinct mark
 * centres in reading order. Returns 4 + their number. */
int32_t OMRSortMarks(const OMRMark* marks, int32_t count, OMRPoint* points, int32_t capacity);

/* Grid of the confirmed template marks: columns x rows points in template
 * coordinates, row-major, in a new block; returns their number and the
 * column count, or 0 without input or memory. */
int32_t OMRBuildGrid(int32_t width, int32_t height, const double* mappedX, const double* mappedY, int32_t count,
                     const OMRPoint* sort, int32_t sortCount, OMRPoint** grid, int32_t* columns);
/* Fills one cell of the destination (rows `destWidth` pixels) from the
 * quadrilateral p[0..3] (TL, TR, BL, BR) of the page. 0; -4002 for a cell
 * type other than 2 or 4. */
int OMRWarpCell(const uint8_t* page, int32_t pixel, int32_t line, int32_t bytesPerLine, int32_t type,
                const OMRPoint p[4], const OMRPoint q[4], uint8_t* dest, int32_t destWidth, int32_t destHeight);

/* h0 .. h8 applied to (x, y). */
void OMRTransform(const double h[9], double x, double y, double* tx, double* ty);

}  // namespace imva

#endif
