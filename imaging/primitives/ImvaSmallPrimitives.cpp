#include "ImvaSmallPrimitives.h"

namespace imva {

uint32_t ImvaGcd(uint32_t a, uint32_t b) {
    while (b != 0) {
        const uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

int ImvaRingIndex(int dx, int dy) {
    static const int kRing[3][3] = {{0, 1, 2}, {7, 8, 3}, {6, 5, 4}};
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1) return 8;
    return kRing[dy + 1][dx + 1];
}

int ImvaHistogramArgMax(const int32_t* histogram) {
    int best = 0;
    for (int i = 1; i < 256; ++i)
        if (histogram[i] > histogram[best]) best = i;
    return best;
}

ImvaCapacityRecord* ImvaInitCapacity(ImvaCapacityRecord* record, int32_t capacity) {
    record->used = 0;
    record->pending = 0;
    record->capacity = capacity < 1 ? 26214400 : capacity;
    return record;
}

void ImvaResetChain(ImvaChainRecord* first) {
    for (ImvaChainRecord* r = first; r; r = r->next) {
        r->value[1] = 0;
        r->value[3] = 0;
        if (r->value[0] == 0) r->value[2] = 0;
    }
}

}  // namespace imva
