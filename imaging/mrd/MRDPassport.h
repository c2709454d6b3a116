/* The passport (TD3) readers: every position classified, the fields
 * checked, and the candidates of the fields that failed searched. */
#ifndef IMVA_MRD_PASSPORT_H
#define IMVA_MRD_PASSPORT_H

#include <cstdint>

#include "MRDContext.h"

namespace imva {

int32_t MRDPassportReadCharacters(const uint8_t* grey, int32_t width, int32_t height, MRDContext* context);
int32_t MRDPassportCheckFields(const uint8_t* grey, int32_t width, int32_t height, MRDContext* context);
int32_t MRDPassportSearchFields(const uint8_t* grey, int32_t width, int32_t height, MRDContext* context);
/* Records the combinations of field choices that satisfy the composite
 * check digit (at most 50). */
void MRDPassportCompositeSearch(MRDPassportArea* area);
/* The layout of the first line's letter and the line lengths: a kind or
 * -4002. Sets the visa area's lengths. */
int32_t MRDFormDetection(const uint8_t* grey, int32_t width, int32_t height, MRDContext* context);

}  // namespace imva

#endif
