/* Column alignment of a two-line zone: characters of the two lines that
 * stand above each other mark columns that should be vertical; the strip
 * is resampled row by row so that they are, the paired columns are evened
 * out to one pitch, and the gap map is rebuilt from the result. */
#ifndef IMVA_MRD_ALIGN_H
#define IMVA_MRD_ALIGN_H

#include <cstdint>

namespace imva {

/* Rewrites the gap map, gray and binary strips (W x H) in place: 0, or
 * -4001 with the images untouched. */
int32_t MRDAlignColumns(uint8_t* gap, uint8_t* gray, uint8_t* binary, int32_t w, int32_t h, int32_t t1, int32_t b1,
                        int32_t t2, int32_t b2);

}  // namespace imva

#endif
