/* The document type: whether a page is a photo, from the luminance of a band
 * along its edges (dtDTDocumentType_Talvio, which DocumentType calls), or
 * text, mixed or photo from its detected colours (dtDTDocumentType). Both
 * write a code through plDocType (0 not a photo / text, 1 and 3 mixed, 2
 * photo, 4 card size) and a status through plStatus, and return 0 or a
 * negative message code. */
#ifndef IMVA_DOCUMENT_TYPE_H
#define IMVA_DOCUMENT_TYPE_H

#include <cstdint>

#include "ImvaColorRecords.h"

namespace imva {

int64_t dtDTDocumentType_Talvio(const uint8_t* pSrc, int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lWidth,
                                int64_t lHeight, int64_t lBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                                int64_t lPhotoThreshold, int64_t* plDocType, int64_t* plStatus);
int64_t dtDTDocumentType(const uint8_t* pSrc, int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lWidth,
                         int64_t lHeight, int64_t lBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                         int64_t* plDocType, int64_t* plStatus);

/* The photo test of a 256-bin band histogram: the two-class split k* (its
 * largest between-class variance), the paper level and the verdict. */
struct PhotoCheck {
    int32_t split, level;
    double windowShare;
    bool photo;
};
PhotoCheck dtCheckPhoto(const uint64_t* pulHist, uint64_t ulCount, int64_t lPhotoThreshold);

/* The document-type code (0 text, 1 and 3 mixed, 2 photo) of `count`
 * detected colours, by their lightness, chroma ratio and shares, with the
 * limits of a small or a large page. */
int64_t dtClassifyColours(const BGPColorInfo* colours, int64_t count, bool small);

/* The resolutions colour detection is told for a page of w x h pixels at
 * the given dpi, and whether the page counts as small. */
void dtToldResolution(int64_t lWidth, int64_t lHeight, int64_t lXResolution, int64_t lYResolution, int64_t* plResX,
                      int64_t* plResY, bool* pbSmall);

}  // namespace imva

#endif
