/* Growing a record's block to the byte size a routine needs: a block that
 * is short is renewed to exactly that size, zero-filled, as a tracked block
 * of the record's group (allocation mode 1) or a plain library block
 * (otherwise), and the capacity records the new size. The old contents are
 * not kept. 0, or -2 when the size does not fit or the allocator fails (the
 * record then keeps its old block and capacity). */
#ifndef ZEK_GROW_H
#define ZEK_GROW_H

#include <cstdint>

#include "ZekRecords.h"

namespace imva {

int ZekGrow(int module, void** data, int32_t* capacity, uint64_t group, int32_t mode, uint64_t bytes);

inline int ZekGrow(int module, zek_s_Buf* b, uint64_t bytes) {
    return ZekGrow(module, &b->cpBuf, &b->iBufSize, b->lGroup, b->iAllocMode, bytes);
}
inline int ZekGrow(int module, zek_s_Signal* s, uint64_t bytes) {
    return ZekGrow(module, &s->cpBuf, &s->iBufSize, s->lGroup, s->iAllocMode, bytes);
}

}  // namespace imva

#endif
