/* The circle templates of round-hole matching: for every diameter 20 .. 90
 * working pixels a 3-pixel ring and a full disc, each whole and in four
 * halves, as (x, y) points and as offsets into rows of the working width. */
#ifndef PHR_TEMPLATES_H
#define PHR_TEMPLATES_H

#include <cstdint>

namespace imva {

constexpr int32_t kPHRSmallestDiameter = 20;
constexpr int32_t kPHRLargestDiameter = 90;
/* Entries of all lists of all diameters together. */
constexpr int32_t kPHRTemplateEntries = 686059;

struct PHRTemplateList {
    int32_t* pOffsets;
    int32_t* pPoints; /* x, y pairs */
    int32_t nCount;
};

/* Slots of a diameter's lists: rings 0 .. 4, discs 5 .. 9, each whole,
 * upper, lower, left and right half. The lower and right halves count
 * from the bottom-right pixel of the d x d box, the others from its
 * top-left pixel. */
enum PHRTemplateSlot {
    kPHRRing = 0,
    kPHRRingUpper = 1,
    kPHRRingLower = 2,
    kPHRRingLeft = 3,
    kPHRRingRight = 4,
    kPHRDisc = 5,
    kPHRDiscUpper = 6,
    kPHRDiscLower = 7,
    kPHRDiscLeft = 8,
    kPHRDiscRight = 9,
};

struct PHRCircleTemplate {
    PHRTemplateList lists[10];
};

/* The table, indexed by the diameter (entries below 20 stay empty), over
 * its two buffers. */
struct PHRTemplateTable {
    PHRCircleTemplate byDiameter[kPHRLargestDiameter + 1];
    int32_t* pOffsetBuffer;
    int32_t* pPointBuffer;
};

/* Builds the table for rows of `workingWidth` bytes. 0, or -4001 when the
 * buffers cannot be allocated (nothing is then held). */
int PHRBuildTemplates(PHRTemplateTable* table, int32_t workingWidth);
/* Releases the table's two buffers. */
void PHRFreeTemplates(PHRTemplateTable* table);

}  // namespace imva

#endif
