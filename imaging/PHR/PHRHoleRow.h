/* Regularisation of a row of similar hole boxes along one page edge: the
 * row is cleaned of overlaps and outliers, its pitch voted from the gaps,
 * and holes missing at the pitch are inserted up to the page edges. */
#ifndef PHR_HOLE_ROW_H
#define PHR_HOLE_ROW_H

#include <cstdint>

#include "PHRRecords.h"

namespace imva {

constexpr int kPHRRowHorizontal = 0; /* along the top or bottom edge, axis x */
constexpr int kPHRRowVertical = 1;   /* along the left or right edge, axis y */

/* Works on up to 384 boxes of the working grid in place (the score words
 * serve as keep marks); returns 1 when the result is a row of more than
 * four boxes, else 0. */
int PHRRegularizeHoleRow(int32_t workingWidth, int32_t workingHeight, int orientation, PHRHoleBox* group,
                         int32_t* count);

}  // namespace imva

#endif
