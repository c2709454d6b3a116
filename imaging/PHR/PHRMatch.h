/* Shape matching of punch holes on the candidate mask of the working grid
 * (bit 0: candidate pixel): squares, circles, double punches and slots are
 * scored by how full their 3-pixel rim is against how empty their inside
 * is (weights on a 1024 scale), and confirmed by a flat interior on the
 * working gray image. Boxes are inclusive (x0, y0, x1, y1). */
#ifndef PHR_MATCH_H
#define PHR_MATCH_H

#include <cstdint>

#include "PHRRecords.h"
#include "PHRTemplates.h"
#include "PHRTools.h"

namespace imva {

/* The images a matcher reads. */
struct PHRGrid {
    uint8_t* mask; /* candidate mask; bits 3 and 4 are set and cleared again by the double scores */
    const uint8_t* gray;
    int32_t width, height;
    const PHRTemplateTable* templates;
};

struct PHRBox {
    int32_t x0, y0, x1, y1;
};

int32_t PHRSquareScore(const PHRBox& box, const PHRGrid& g, int32_t rim, int32_t interior);
/* A box of at most 107 pixels a side (its search region, 10 pixels more on
 * each side, fits 128); a larger one finds no square. */
int32_t PHRFindSquareHole(const PHRBox& box, const PHRGrid& g, int32_t rim, int32_t interior, PHRBox* out);
int32_t PHRCircleScore(int32_t x, int32_t y, int32_t d, const PHRGrid& g, int32_t t, int32_t k, int32_t rim,
                       int32_t interior);
int32_t PHRFindCircleHole(const PHRBox& box, int32_t dmin, int32_t dmax, const PHRGrid& g, int32_t rim,
                          int32_t interior, PHRBox* out);
int PHRCheckDiscInterior(const PHRBox& box, const PHRGrid& g, const PHRMaskSet& m);
int PHRCheckRectInterior(const PHRBox& box, const PHRGrid& g, const PHRMaskSet& m);

int32_t PHRDoubleCircleScore(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t d, const PHRGrid& g,
                             int32_t rim, int32_t interior);
int32_t PHRFindDoublePunchHole(const PHRBox& box, const PHRGrid& g, int32_t rim, int32_t interior, PHRBox* first,
                               PHRBox* second);
/* Side 1 upper, 2 lower, 3 left, 4 right; (x, y) is the top-left pixel for
 * sides 1 and 3, the bottom-right one for 2 and 4. */
int32_t PHRHalfCircleScore(int32_t x, int32_t y, int32_t d, int side, const PHRGrid& g, int32_t rim,
                           int32_t interior);
int32_t PHRSlotScore(const PHRBox& box, const PHRGrid& g, int32_t rim, int32_t interior);
int32_t PHRFindEllipseHole(const PHRBox& box, const PHRGrid& g, int32_t rim, int32_t interior, PHRBox* out);
int PHRCheckDoubleInterior(const PHRBox& first, const PHRBox& second, const PHRGrid& g, const PHRMaskSet& m);
int PHRCheckSlotInterior(const PHRBox& box, const PHRGrid& g, const PHRMaskSet& m);

}  // namespace imva

#endif
