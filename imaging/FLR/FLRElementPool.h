/* The element pool of a form-line object: fixed-size elements kept in
 * blocks, the first block inside the object, listed from the object itself
 * (its leading fields are laid out like an element and head the list). */
#ifndef FLR_ELEMENT_POOL_H
#define FLR_ELEMENT_POOL_H

#include <cstdint>

namespace imva {

struct FLRElement {
    int32_t values[4];
    FLRElement* next; /* the last field: the next element */
};

struct FLRElementBlock {
    FLRElement* elements;
    int32_t capacity;
    int32_t used;
    FLRElementBlock* next;
};

struct FLRElementObject {
    FLRElement head; /* the list's head element */
    int32_t count;
    FLRElementObject* following;
    FLRElement* first;
    FLRElement* last;
    FLRElementBlock firstBlock;
    FLRElementBlock* current;
};

/* Makes the pool reusable without releasing memory: no elements, no
 * following object, the list headed and ended by the object itself, the
 * first block current and every block's used count 0. */
void flrResetPool(FLRElementObject* object);

}  // namespace imva

#endif
