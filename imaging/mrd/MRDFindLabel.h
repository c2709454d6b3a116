/* Finding the first pixel of a label inside a region of a label image. */
#ifndef MRD_FIND_LABEL_H
#define MRD_FIND_LABEL_H

#include <cstdint>

namespace imva {

struct MRDLabelRegion {
    int32_t label;
    int32_t left, top, right, bottom; /* inclusive */
};

struct MRDLabelImage {
    const int32_t* data;
    int32_t width; /* row stride in ints */
};

/* Scans the region row by row from (left, top) for the first int equal to
 * the label and leaves its column and row in *x and *y; without one they
 * hold right + 1 and bottom + 1 (an empty rectangle leaves top in *y and
 * *x as it was). */
void MRDFindLabel(int32_t* x, int32_t* y, const MRDLabelRegion* region, const MRDLabelImage* labels);

}  // namespace imva

#endif
