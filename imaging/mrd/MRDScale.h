/* Bringing a page to the reader's 200 dots per inch, and the local-mean
 * threshold of the zone location. */
#ifndef IMVA_MRD_SCALE_H
#define IMVA_MRD_SCALE_H

#include <cstdint>

namespace imva {

/* Bilinear scaling of a grey (mode 2) or colour (mode 4) page to 200 dpi:
 * 0, -4001 on memory, -4002 for another mode or a page that is, or would
 * scale to, fewer than 2 pixels either way (outputs then untouched). The
 * scaled image is the caller's to free. */
int32_t MRDScaleImage(const uint8_t* source, uint32_t width, uint32_t height, uint16_t resolution, uint8_t scanMode,
                      uint8_t** scaled, uint32_t* scaledWidth, uint32_t* scaledHeight);
/* 255 where a pixel is more than 25 below the mean of its 101 x 101
 * window, else 0: 0 or -4001. */
int32_t MRDAdaptiveThreshold(const uint8_t* grey, uint8_t* binary, int32_t width, int32_t height);

}  // namespace imva

#endif
