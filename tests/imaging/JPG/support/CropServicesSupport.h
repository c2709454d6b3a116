/* Stand-ins for the library's JPEG exports in the crop engine's service
 * table: the codec's own whole-image encoder and decoder, filling NIDATA as
 * the exports do. */
#ifndef VEXO_TEST_CROP_SERVICES_SUPPORT_H
#define VEXO_TEST_CROP_SERVICES_SUPPORT_H

#include "ImvaRecords.h"

namespace cropservices {

long OwnEncoder(const uint8_t* src, uint8_t** des, NIDATA* ni, unsigned long* size, long* status);
long OwnDecoder(const uint8_t* src, uint8_t** des, NIDATA* ni, unsigned long* size, long* status);

}  // namespace cropservices

#endif
