/* The MCU rows of one strip as the encoder codes them: their geometry, the
 * rows read from the strip (or from a padded copy), and their coding into a
 * segment, in one run or in bands of rows on several threads. */
#ifndef JPG_ENCODER_ROWS_H
#define JPG_ENCODER_ROWS_H

#include <cstdint>

#include "JPGJfif.h"

namespace imva {

struct JPGStripRows {
    const JFIFINFO* info;
    const uint8_t* buffer; /* line posY of the strip */
    long posY, bytesPerLine, width, height, paddedWidth, paddedBytes;
    int bytesPerPixel, mcuWidth, mcuHeight;
    uint32_t channelPos[4];
    uint64_t rowWorst;  /* most bytes one MCU row can code to */
    uint32_t rowGrowth; /* growth of a data block that has less room than that */
    bool needWork;      /* some row needs a padded copy (a work area of paddedBytes x mcuHeight) */
};

/* The lines of the MCU row starting at line r, and their stride: the strip's
 * own, or a padded copy in `work`. */
const uint8_t* jpgRowSource(const JPGStripRows& s, long r, uint8_t* work, long& stride);
/* Codes the MCU rows starting at lines first, first + mcuHeight, .. last into
 * seg from its positions and DC predictions, growing its data block ahead of
 * each row. JPGMsg_Ok or JPGMsg_NoMemory. */
int jpgCodeRows(const JPGStripRows& s, JPGECS* seg, long first, long last, uint8_t* work);
/* The quantised DC coefficients of the last block of each component in the
 * last MCU of the row starting at line r: the predictions for the next row. */
void jpgLastDCs(const JPGStripRows& s, long r, uint8_t* work, int32_t* dc);
/* jpgCodeRows over the threads: bands of rows coded apart, each from the DC
 * predictions the row before it leaves, and joined bit for bit. */
int jpgCodeRowsInBands(const JPGStripRows& s, JPGECS* seg, long first, long last);

}  // namespace imva

#endif
