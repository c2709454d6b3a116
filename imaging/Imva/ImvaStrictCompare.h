/* qsort comparators that never report equality (equal values count as out
 * of order), as the sorts of the utilities expect. */
#ifndef IMVA_STRICT_COMPARE_H
#define IMVA_STRICT_COMPARE_H

namespace imva {

/* Bytes: -1 when the first sorts before the second, else 1. */
int ImvaCompareByteAsc(const void* a, const void* b);
int ImvaCompareByteDesc(const void* a, const void* b);
/* Ints, descending: -1 when the first is larger, else 1. */
int ImvaCompareIntDesc(const void* a, const void* b);
/* Doubles: 1 when the first is at least the second, else -1 (the
 * descending one is ImvaCompareDoubleDesc of ImvaNumeric.h). */
int ImvaCompareDoubleAsc(const void* a, const void* b);

}  // namespace imva

#endif
