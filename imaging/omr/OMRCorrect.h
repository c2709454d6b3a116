/* OMR correction: the solid marks of a scanned OMR form are found, the four
 * nearest the corners carry the page onto its template by a projective
 * transform, and the template page is filled cell by cell from the scan
 * between the template marks that the scan confirms. */
#ifndef OMR_CORRECT_H
#define OMR_CORRECT_H

#include <cstdint>

namespace imva {

/* Corrects the page (Pixel x Line pixels, rows BytesPerLine bytes apart, 1
 * or 3 bytes per pixel as BytesPerLine / Pixel says) onto the template at
 * templatePath. *ppDes receives a new page of the template's full size
 * (rows packed, the page's bytes per pixel) for the caller, released with
 * FreeMemory; *pWidth and *pHeight its size. Results and *pStatus:
 *   0 / 0 success;  -4002 / -4003 rows shorter than the width;
 *   -4003 / -1008 a pixel size other than 1 or 3 bytes;
 *   -4008 / -1040 template not readable;  -1 / 0 template malformed;
 *   -4002 / -1024 template corners unusable or its size out of range, or
 *   fewer than four distinct marks on the page;
 *   -4001 / -1012 out of memory;  -4005 / -1009 no grid. */
long OMRCorrectMain(const uint8_t* pSrc, int32_t xRes, int32_t direction, int32_t pixel, int32_t line,
                    int32_t bytesPerLine, uint8_t** ppDes, uint32_t* pWidth, uint32_t* pHeight,
                    const char* templatePath, long* pStatus);

}  // namespace imva

#endif
