/* Direct pixel tests on the work image that the partial-object analysis
 * uses to decide small objects and candidate bands. */
#ifndef FLR_PIXEL_TESTS_H
#define FLR_PIXEL_TESTS_H

#include <cstdint>

#include "FLRRecords.h"

namespace imva {

/* 1 when a pixel labelled 64 lies on both left and right columns (kind 1)
 * or both top and bottom rows (kind 2) of the object's box. */
int FLRHasRemovedLineOnBothSides(const zek_s_Image* image, const FLRObject* box, int kind);
/* Pixels of the box sharing a bit with mask take value. 0, or -4 for a box
 * that is empty or not inside the image. */
int FLRRelabelObject(zek_s_Image* image, const FLRObject* box, uint8_t mask, uint8_t value);
/* 1 when the contact profile of kind 1 (horizontal axis) or 2 shows lines
 * reaching across nearly the whole short object at both of its ends. */
int FLRHasLinesAtBothEnds(uint16_t resolution, const zek_s_Buf* horContacts, const zek_s_Buf* verContacts,
                          const FLRObject* object, const FLRParams* params, int kind);
/* 1 when a matching pixel lies within distanceMm (in rings of step) of the
 * point; mode 1 also matches 0. */
int FLRHasNearbyPixels(const zek_s_Image* image, int32_t x, int32_t y, int32_t distanceMm, int32_t step,
                       uint8_t mask, int mode);
/* The label (neighbour AND mask) that most often borders the box's pixels
 * of the colour, or 128 when there is none. */
uint8_t FLRMostFrequentNeighbourLabel(const zek_s_Image* image, const FLRObject* box, uint8_t colour, uint8_t mask);
/* 1 when stretches longer than the skewed minimum line length of the band
 * first..last cover more than an eighth of its positions. */
int FLRIsLongLineBand(const zek_s_Image* image, const FLRObject* box, int32_t first, int32_t last, int32_t angle,
                      uint8_t mask, const zek_s_Buf* offsets, int axisFlags, const FLRParams* params);

}  // namespace imva

#endif
