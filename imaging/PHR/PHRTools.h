/* The working masks of punch-hole detection on the 200-dpi grid and the
 * check that weeds out contours that cannot be hole outlines. The band is
 * every pixel not strictly inside the inner rectangle. */
#ifndef PHR_TOOLS_H
#define PHR_TOOLS_H

#include <cstdint>

#include "PHRRecords.h"
#include "SC/SCContours.h"

namespace imva {

struct PHRMaskSet {
    uint8_t SrcColorMode;
    uint8_t BGGray;
    uint8_t BGColorR;
    uint8_t BGColorG;
    uint8_t BGColorB;
    uint8_t* pColorMask;      /* colourful band pixels that are not background: 255 */
    uint8_t* pBackgroundMask; /* background-like band pixels: 255 */
    uint8_t* pBridgedMask;    /* the background mask grown to nearby edges: 255 */
    int32_t bNonWhiteBackground;
    int32_t InnerTop;
    int32_t InnerBottom;
    int32_t InnerLeft;
    int32_t InnerRight;
};

inline bool PHRInBand(const PHRMaskSet& m, int32_t x, int32_t y) {
    return x <= m.InnerLeft || x >= m.InnerRight || y <= m.InnerTop || y >= m.InnerBottom;
}

/* Marks background-like band pixels (gray: BGGray - 99 .. + 19; colour, 3
 * bytes R G B: each channel from its background - 99, blue - 114, to + 19)
 * and opens the mask by 3 x 3 in the band. Returns 0. */
int PHRMakeBackgroundMask(const uint8_t* image, int32_t width, int32_t height, uint8_t mode, PHRMaskSet masks);
/* Gray of the 3-byte image ((19 G + 10 R + 3 B) >> 5) into *gray (allocated
 * when empty; none: over the image itself) and the colour mask of the band.
 * 0, or -4001 when the gray buffer cannot be had. */
int PHRMakeGrayAndColorMask(uint8_t* image, int32_t width, int32_t height, uint8_t** gray, PHRMaskSet masks);
/* The background mask, grown from its boundary by up to 10 pixels to the
 * first edge pixel of the candidate mask in each direction. Returns 0. */
int PHRBridgeBackgroundToEdges(const uint8_t* edges, int32_t width, int32_t height, PHRMaskSet masks);
/* 1 for a box more than 4:1 either way, or an outline that is back within
 * 2 pixels of where it was four points earlier at more than about 9.3 % of
 * its points (returns x 11000 > count x 1024); else 0. */
int PHRIsIrregularContour(const SCContour* contour);

}  // namespace imva

#endif
