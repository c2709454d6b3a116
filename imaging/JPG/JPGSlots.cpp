#include "JPGSlots.h"

#include "ImvaDebug.h"

namespace imva {

void jpgReset(uint8_t* pbyImageId, long all) {
    if (all) IMVA_LOG(1, "JPGJpeg", "LIBJPEG_VERSION=%d\n", 62);
    if (pbyImageId) *pbyImageId = 0;
}

}  // namespace imva
