/* The cell bitmaps of the patch-code sheet's caption, 100 cells an inch:
 * the word (56 x 20 cells, ink in rows 2 to 13), the digits (8 x 20, ink
 * in rows 2 to 13) and the second line (112 x 20, ink in rows 6 to 13). */
#ifndef IMVA_PCR_CAPTION_H
#define IMVA_PCR_CAPTION_H

#include <cstdint>

namespace imva {

constexpr int kPCRCellRows = 20;
constexpr int kPCRWordColumns = 56;
constexpr int kPCRDigitColumns = 8;
constexpr int kPCRLineColumns = 112;

struct PCRCaptionCells {
    uint8_t word[kPCRCellRows][kPCRWordColumns];
    uint8_t digits[10][kPCRCellRows][kPCRDigitColumns];
    uint8_t line[kPCRCellRows][kPCRLineColumns];
};

const PCRCaptionCells& PCRCaption();

}  // namespace imva

#endif
