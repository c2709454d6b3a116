/* The JPEG crop engine: slots that gather a page and hand it out cropped. */
#ifndef JPG_IMVAJPEGCROP_H
#define JPG_IMVAJPEGCROP_H

#include <cstdint>

namespace imva {

/* Releases the crop slot of the id (or every slot with a non-zero flag). */
void jpgImvaReset(uint8_t* pbyImageId, long all);

}  // namespace imva

#endif
