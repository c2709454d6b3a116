/* The mask decomposition that the coefficient-domain labels and the inverse
 * transform share. */
#ifndef FQXRAROD_WLTMASKLEVELS_H
#define FQXRAROD_WLTMASKLEVELS_H

#include "WltSteps.h"

namespace fqx::wlt {

/* destination := source split over the levels; false when a level's work
 * lines could not be had (that level and the ones after it are left). */
bool DecomposeMask(const WltMatrix* source, int levels, WltMatrix* destination);

}  // namespace fqx::wlt

#endif
