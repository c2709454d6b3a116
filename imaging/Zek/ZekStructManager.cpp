/* Set-up of the toolkit's records and the growing of their blocks. */
#include "core/ImvaMemory.h"
#include "Zek.h"

namespace imva {

// Only stores the fields and allocates nothing; null data with capacity 0 leaves the first block
// to ZekGrow.
void ZekInitBuffer(zek_s_Buf* buf, void* data, int32_t capacity, int32_t count, uint64_t group, int32_t mode) {
    buf->cpBuf = data;
    buf->iBufSize = capacity;
    buf->iDataNumber = count;
    buf->lGroup = group;
    buf->iAllocMode = mode;
}

// The three doubles are read through their pointers, so none of them may be null.
void ZekInitSignal(zek_s_Signal* signal, void* data, int32_t capacity, int32_t count, const double* scale,
                   const double* low, const double* high, int32_t normState, uint64_t group, int32_t mode) {
    signal->cpBuf = data;
    signal->iBufSize = capacity;
    signal->iDataNumber = count;
    signal->lGroup = group;
    signal->iAllocMode = mode;
    signal->dScale = *scale;
    signal->dLow = *low;
    signal->dHigh = *high;
    signal->iNormState = normState;
}

void ZekSetBufGroup(zek_s_Buf* buf, uint64_t group, int32_t mode) {
    buf->lGroup = group;
    buf->iAllocMode = mode;
}

// Image and buffer part each carry a group and mode, set together here so that they agree.
void ZekSetImageBufGroup(zek_s_ImageBuf* record, uint64_t group, int32_t mode) {
    record->image.lGroup = group;
    record->image.iAllocMode = mode;
    ZekSetBufGroup(&record->buf, group, mode);
}

// A negative capacity counts as too small, while a request for 0 bytes on an empty record succeeds
// and leaves the pointer null.
int ZekGrow(int module, void** data, int32_t* capacity, uint64_t group, int32_t mode, uint64_t bytes) {
    if (*capacity >= 0 && uint64_t(*capacity) >= bytes) return Zek_SUCCESS;
    // The new capacity is stored as an int32_t, so larger requests fail before any allocation.
    if (bytes > uint64_t(INT32_MAX)) return Zek_LOWMEMORY;
    void* block = mode == kZekTracked
                      ? ZekAllocate(module, *data, uint32_t(bytes), kAllocZero, group, __LINE__, "ZekimageProcess")
                      : AllocateMemory(*data, uint32_t(bytes), kAllocZero);
    // Returning here leaves the caller's pointer and capacity as they were.
    if (!block) return Zek_LOWMEMORY;
    *data = block;
    *capacity = int32_t(bytes);
    return Zek_SUCCESS;
}

}  // namespace imva
