/* Small arithmetic and record helpers of the primitives: Euclid's greatest
 * common divisor, the ring position of a 3 x 3 neighbour, a histogram's
 * largest bin, capacity records and counter chains. */
#ifndef IMVA_SMALL_PRIMITIVES_H
#define IMVA_SMALL_PRIMITIVES_H

#include <cstdint>

namespace imva {

uint32_t ImvaGcd(uint32_t a, uint32_t b);
/* Clockwise from the top-left: (-1,-1) 0, (0,-1) 1, (1,-1) 2, (1,0) 3,
 * (1,1) 4, (0,1) 5, (-1,1) 6, (-1,0) 7; the centre (and anything else) 8. */
int ImvaRingIndex(int dx, int dy);
/* The first bin with the largest count of 256 (0 when all are 0). */
int ImvaHistogramArgMax(const int32_t* histogram);

/* A record whose first three ints are two counters and a capacity. */
struct ImvaCapacityRecord {
    int32_t used;
    int32_t pending;
    int32_t capacity;
};
/* Counters to 0 and the capacity, or 26,214,400 when it is below 1. */
ImvaCapacityRecord* ImvaInitCapacity(ImvaCapacityRecord* record, int32_t capacity);

struct ImvaChainRecord {
    int32_t value[4];
    ImvaChainRecord* next;
};
/* For every record: second and fourth int to 0, the third to 0 when the
 * first is 0. */
void ImvaResetChain(ImvaChainRecord* first);

}  // namespace imva

#endif
