/* Coder slots of the JPEG module and their release. */
#ifndef JPG_SLOTS_H
#define JPG_SLOTS_H

#include <cstdint>

namespace imva {

/* Releases the coder of the id (or all with a non-zero flag); the id becomes 0. */
void jpgReset(uint8_t* pbyImageId, long all);

}  // namespace imva

#endif
