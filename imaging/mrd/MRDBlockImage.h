/* The block-image stage of the zone finding: the two or three text lines
 * of the zone window from its row profile, straightened, with one
 * character box per cell placed by the template method. */
#ifndef IMVA_MRD_BLOCK_IMAGE_H
#define IMVA_MRD_BLOCK_IMAGE_H

#include <cstdint>

#include "MRDContext.h"

namespace imva {

/* binary and gray (W x H) are replaced by their straightened forms; the
 * lines' boxes (room for W each) get the characters. out[4L..4L+3] is the
 * rectangle of line L (left, right, top, bottom). 0 (also when no lines
 * qualify: they then keep first = last = -1), -4001 memory, -4002 no
 * lines or no grid. */
int32_t MRDBlockImagePreprocess(uint8_t* binary, uint8_t* gray, int32_t w, int32_t h, int32_t charWidth,
                                int32_t charHeight, MRDLine* lines, int32_t out[12], bool threeLine);

}  // namespace imva

#endif
