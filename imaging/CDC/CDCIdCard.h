/* The ID-card check of the laminator cut: whether a page shows the built-in
 * ID card (front or rear, upright or turned by 180 degrees) and where. */
#ifndef CDC_ID_CARD_H
#define CDC_ID_CARD_H

#include <cstdint>

namespace imva {

/* The card's patterns: three rows of the front's red mask, two rows of the
 * rear's dark print. */
enum CdcIdTemplate { kIdFront1, kIdFront2, kIdFront3, kIdRear1, kIdRear2 };
/* Writes the template's weight per position along the card's long side
 * (length entries, positions at res dots per inch) and returns the score a
 * band of 4 lines must reach. */
int cdcIdCardTemplate(CdcIdTemplate which, int res, int length, int* weights);

/* What the two side checks read: the 100-dpi maps (pointers at sample
 * (0, 0), a zero margin around them wide enough for the searches), the
 * per-row and per-column counts of strong edges (edge) and of colour marks
 * (colour), and the card's size and search borders in pixels. */
struct CdcIdCardMaps {
    int landscape;
    double docLong, docShort, borderL, borderS;
    int width, height, step, res;
    const uint8_t* mask;
    const uint8_t* edge;
    const int* colEdge;
    const int* rowEdge;
    const int* colColour;
    const int* rowColour;
    uint8_t bit;
    int X, Y, Bx, By;
};
/* Both return 1, -2, -4 or -9; *isCard 1 with the card's box (100-dpi
 * pixels), else 0 and the whole image. */
int cdcCheckTaiwanIDCardFront(const CdcIdCardMaps& m, int* isCard, int* x, int* y, int* sizeX, int* sizeY);
int cdcCheckTaiwanIDCardRear(const CdcIdCardMaps& m, int* isCard, int* x, int* y, int* sizeX, int* sizeY);

/* The whole check on a colour page: *docType 1 front, 2 rear, 0 none, and
 * the card's box in page pixels (widened by 0.1 inch with withBorder; the
 * whole page when none). 1 checked, 106 not a colour page of a card's
 * size, -2, -4, -9. */
int cdcTaiwanIDCard(const uint8_t* src, int channels, int sequence, int width, int height, int stride, int resX,
                    int resY, int withBorder, int* doGetDoc, int* docType, int* x, int* y, int* sizeX, int* sizeY);

}  // namespace imva

#endif
