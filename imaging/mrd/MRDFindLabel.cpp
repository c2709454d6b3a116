/*
 * Walks the region in raster order and returns at the first match, so the topmost row wins and,
 * within that row, the leftmost column.
 */
#include "MRDFindLabel.h"

namespace imva {

void MRDFindLabel(int32_t* x, int32_t* y, const MRDLabelRegion* region, const MRDLabelImage* labels) {
    int32_t row = region->top;
    for (; row <= region->bottom; ++row) {
        int32_t column = region->left;
        for (; column <= region->right; ++column)
            if (labels->data[int64_t(row) * labels->width + column] == region->label) {
                *x = column;
                *y = row;
                return;
            }
        *x = column;
    }
    *y = row;
}

}  // namespace imva
