/*
 * Empties an element pool for reuse: the list returns to its embedded head and chained blocks stay
 * linked.
 */
#include "FLRElementPool.h"

namespace imva {

void flrResetPool(FLRElementObject* object) {
    object->count = 0;
    object->following = nullptr;
    object->first = object->last = &object->head;
    object->current = &object->firstBlock;
    for (FLRElementBlock* b = &object->firstBlock; b; b = b->next) b->used = 0;
}

}  // namespace imva
