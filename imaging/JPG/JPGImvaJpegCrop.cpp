#include "JPGImvaJpegCrop.h"

namespace imva {

void jpgImvaReset(uint8_t* pbyImageId, long /*all*/) {
    if (pbyImageId) *pbyImageId = 0;
}

}  // namespace imva
