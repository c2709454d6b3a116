/* Skew of a line-like object from its own outline: edge points sampled in
 * strips one inch wide, a line fitted per strip, agreeing strips refitted
 * together, and the strip angles reduced to distinct candidates. */
#ifndef FLR_SKEW_H
#define FLR_SKEW_H

#include <cstdint>

#include "FLRRecords.h"
#include "Zek/ZekLines.h"

namespace imva {

/* Sampling directions: the edge whose first colour pixel is taken. */
constexpr int kFLREdgeBottom = 1;
constexpr int kFLREdgeTop = 2;
constexpr int kFLREdgeRight = 4;
constexpr int kFLREdgeLeft = 8;

/* Up to maxPoints edge points of the colour in x0..x1, y0..y1 (inclusive),
 * one per sampled column (directions 1, 2) or row (4, 8). 0, or -4 for
 * another direction. Height, resolution and capacity are not used. */
int FLRSampleEdgePoints(const uint8_t* data, int32_t rowStep, int32_t height, uint16_t resolution, int32_t x0,
                        int32_t x1, int32_t y0, int32_t y1, uint8_t colour, int32_t maxPoints, zek_s_Point* points,
                        int32_t capacity, int32_t* count, int direction);

/* The angle in degrees of the best of four fits, each leaving out a
 * quarter of the points (one fit for 2 or 3 points). 0; -4 more than 64
 * points; -10 fewer than 2. */
int FLRFitEdgeAngle(const zek_s_Point* points, int32_t count, double* angle, int mode, int64_t* quality);

/* Appends the merged angles of strips first..last (one, two or three). */
void FLRMergeEdgeAngles(const zek_s_Point* p0, int32_t n0, const zek_s_Point* p1, int32_t n1,
                        const zek_s_Point* p2, int32_t n2, const double* stripAngles, int32_t first, int32_t last,
                        double* out, int32_t* outCount, int mode, int64_t* quality);

/* The object's edge angles (degrees) into angles (at most 12). 0, or -13
 * when the array holds fewer than 96 bytes. */
int FLREstimateObjectSkew(const uint8_t* data, int32_t width, int32_t height, uint16_t xResolution,
                          const FLRObject* object, uint8_t colour, double* angles, int32_t arrayBytes,
                          int32_t* count);

/* Distinct skew candidates in thousandths of a degree, the best first. 0. */
int FLRSelectSkewAngles(const double* angles, int32_t count, int32_t* values, int32_t* valueCount);

}  // namespace imva

#endif
