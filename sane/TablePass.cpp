/* The page-wide byte lookups, split over the OpenMP team. */
#include "TablePass.h"

#include "core/ImvaHot.h"

namespace ovrsane {

void ApplyTable(uint8_t* p, size_t n, const uint8_t* table) {
    imva::SplitBlock(n, [=](size_t at, size_t len) {
        for (uint8_t *q = p + at, *end = q + len; q < end; ++q) *q = table[*q];
    });
}

void ApplyTables3(uint8_t* p, size_t n, const uint8_t* t0, const uint8_t* t1, const uint8_t* t2) {
    /* Whole pixels only: the team's pieces are split at pixel boundaries. */
    const size_t pixels = n / 3;
    imva::SplitBlock(pixels, [=](size_t at, size_t len) {
        for (uint8_t *q = p + 3 * at, *end = q + 3 * len; q < end; q += 3) {
            q[0] = t0[q[0]];
            q[1] = t1[q[1]];
            q[2] = t2[q[2]];
        }
    });
}

}  // namespace ovrsane
