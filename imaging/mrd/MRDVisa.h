/* The visa (MRV-A, MRV-B) and card (TD1) readers: positions classified,
 * fields checked, candidates of failed fields searched. */
#ifndef IMVA_MRD_VISA_H
#define IMVA_MRD_VISA_H

#include <cstdint>

#include "MRDContext.h"

namespace imva {

int32_t MRDVisaReadCharacters(const uint8_t* grey, int32_t width, int32_t height, MRDContext* context);
int32_t MRDVisaCheckFields(const uint8_t* grey, int32_t width, int32_t height, MRDContext* context);
int32_t MRDVisaSearchFields(const uint8_t* grey, int32_t width, int32_t height, MRDContext* context);

int32_t MRDCardReadCharacters(const uint8_t* grey, int32_t width, int32_t height, MRDContext* context);
int32_t MRDCardCheckFields(const uint8_t* grey, int32_t width, int32_t height, MRDContext* context);
int32_t MRDCardSearchFields(const uint8_t* grey, int32_t width, int32_t height, MRDContext* context);
/* Records the choices of the second line's fields that satisfy the
 * composite check digit (at most 50); -4002 when a field has neither a
 * certain reading nor candidates. */
int32_t MRDCardCompositeSearch(MRDCardArea* area);
/* The composite sum of a card: the first line's positions 5-29 and the
 * second line's 0-6, 8-14 and 18-28 in one run of 7, 3, 1; -1 when a
 * character has no value. */
int MRDCardCompositeSum(const uint8_t line1[30], const uint8_t line2[30]);

}  // namespace imva

#endif
