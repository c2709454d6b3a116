/* The least-squares line through a linked point list in scaled integer
 * form. */
#ifndef IMVA_POINT_LIST_H
#define IMVA_POINT_LIST_H

#include <cstdint>

#include "ImvaNumeric.h"

namespace imva {

/* The line A x + B y + C = 0 of the least-squares fit (type 1 x on y, 2 y on
 * x, 3 the better of the two), its coefficients scaled by one power of two
 * so that the largest magnitude lies above 32768 and at most 65536, then
 * truncated; quality 0..100 from the mean squared residual. Null outputs
 * are skipped. 0, or -1 for a null list, a single point, another type or
 * no fit. */
int ImvaFitLineList(const ImvaPointNode* list, int32_t* a, int32_t* b, int32_t* c, int type, int32_t* quality);

}  // namespace imva

#endif
