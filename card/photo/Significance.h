/* The significance list of a plane: the positions of its significant
 * coefficients in the order the refinement passes visit them. */
#ifndef WELKOR_SIGNIFICANCE_H
#define WELKOR_SIGNIFICANCE_H

#include <cstdint>
#include <vector>

#include "Build.h"

WELKOR_NS_BEGIN

struct position_struct {
    int16_t row;
    int16_t column;
};

constexpr int32_t kSortScratch = 65536;

struct link_struct {
    int32_t cursor = 0;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t scratch_capacity = kSortScratch;
    int32_t top_plus_one = 0;
    std::vector<position_struct> entries;
    std::vector<position_struct> scratch;
    std::vector<uint32_t> magnitudes;  /* the sort's view of the entries */
};

WELKOR_NS_END

#endif
