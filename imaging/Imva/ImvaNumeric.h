/* Numeric helpers shared by the image modules: trigonometry in degrees,
 * comparison functions for qsort, small extremes and the mean position of a
 * list or array of points. */
#ifndef IMVA_NUMERIC_H
#define IMVA_NUMERIC_H

#include <cstdint>

namespace imva {

/* A node of a singly linked point list. */
struct ImvaPointNode {
    int32_t x;
    int32_t y;
    ImvaPointNode* next;
};

/* An element of a point array (8 bytes, contiguous). */
struct ImvaPoint {
    int32_t x;
    int32_t y;
};

/* The angle is turned into radians as (angle x 0.7853981633974483) / 45.0. */
double ImvaCosDeg(double angle);
double ImvaSinDeg(double angle);
double ImvaTanDeg(double angle);

/* qsort comparisons: -1 when *a sorts first, otherwise +1 (equal values
 * too). Only the negative answer orders, so a sort stays a sort; they are
 * not for bsearch, which needs 0 on a match. */
int ImvaCompareInt32(const void* a, const void* b);
int ImvaCompareInt32Desc(const void* a, const void* b);
int ImvaCompareU8(const void* a, const void* b);
int ImvaCompareU8Desc(const void* a, const void* b);
int ImvaCompareDouble(const void* a, const void* b);
int ImvaCompareDoubleDesc(const void* a, const void* b);

int32_t ImvaMax3(int32_t a, int32_t b, int32_t c);
int32_t ImvaMin3(int32_t a, int32_t b, int32_t c);

/* Mean x and y of the list (sums in wrapping 32-bit arithmetic) stored in
 * out[0], out[1]; returns the node count, or -1013 for a null head or out. */
long ImvaPointListMean(const ImvaPointNode* head, double out[2]);
/* The same with truncating integer means. */
long ImvaPointListMeanInt(const ImvaPointNode* head, int32_t out[2]);
/* Mean of count array points: count, -1013 for a null argument, -1007 for
 * count below 1; nothing is written on failure. */
long ImvaPointArrayMean(const ImvaPoint* points, int32_t count, double out[2]);

}  // namespace imva

#endif
