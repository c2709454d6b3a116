/* The first pixel of a label inside a region, row by row. */
#include <gtest/gtest.h>

#include "mrd/MRDFindLabel.h"

namespace {

using namespace imva;

TEST(MRDFindLabel, FirstMatchOrOnePastTheRegion) {
    /* 5 x 4 label image */
    const int32_t data[20] = {0, 0, 0, 0, 0,  //
                              0, 0, 3, 0, 3,  //
                              0, 3, 0, 0, 0,  //
                              0, 0, 0, 0, 7};
    const MRDLabelImage labels = {data, 5};
    struct Case {
        MRDLabelRegion region;
        int32_t x, y;
    };
    const Case cases[] = {
        {{3, 0, 0, 4, 3}, 2, 1},  /* row 1 before row 2 */
        {{3, 0, 2, 4, 3}, 1, 2},
        {{3, 3, 1, 4, 3}, 4, 1},
        {{7, 0, 0, 3, 3}, 4, 4},  /* outside the columns: right + 1, bottom + 1 */
        {{7, 4, 3, 4, 3}, 4, 3},
    };
    for (const Case& c : cases) {
        int32_t x = -9, y = -9;
        MRDFindLabel(&x, &y, &c.region, &labels);
        EXPECT_EQ(x, c.x) << c.region.label << " " << c.region.left << "," << c.region.top;
        EXPECT_EQ(y, c.y) << c.region.label << " " << c.region.left << "," << c.region.top;
    }
    const MRDLabelRegion empty = {3, 0, 2, 4, 1};
    int32_t x = -9, y = -9;
    MRDFindLabel(&x, &y, &empty, &labels);
    EXPECT_EQ(x, -9) << "an empty rectangle leaves the column";
    EXPECT_EQ(y, 2);
}

}  // namespace
