/* Exported correction functions of libImvara: book-scan correction, OMR
 * correction, colour registration, magnification correction and continuous
 * form paper. */
#ifndef IMVARA_CORRECTION_H
#define IMVARA_CORRECTION_H

#include "Imvara.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Finds the binding line of a book spread and lightens its shadow. *pDes
 * may be null (a new page for the caller, released with FreeMemory), pSrc
 * (corrected in place) or a caller buffer of the page's size. */
IMVA_API long BookScanCorrection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus);

/* Straightens an OMR form onto the template at templatePath; *pDes
 * receives a new page of the template's full size (FreeMemory). */
IMVA_API long OMRCorrection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const char* templatePath,
                            long* pStatus);

/* Turns the colour fringes of mis-registered channels into neutral gray.
 * *pDes may hold a caller buffer of Line x BytesPerLine bytes (filled) or
 * null (a new page for the caller, FreeMemory). */
IMVA_API long ColorRegistration(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus);

/* Corrects the magnification of a gray (8-bit, ScanMode 2) or colour
 * (24-bit, ScanMode 4) page into the caller's buffer pDes of the page's
 * size, against the reference files of the library's folder. request: four
 * u16 {AlgorithmID 1 feeder / 2 flatbed, BandMode, Resolution, ImgSide}. */
IMVA_API long ImageMagnification(const uint8_t* pSrc, uint8_t* pDes, NIDATA* pNi, void* request, void* reserved,
                                 long* pStatus);

/* Measures a scanned grid chart and writes the reference files that
 * ImageMagnification reads into the library's folder. request (packed):
 * u16 AlgorithmID @0 (2 flatbed files, else feeder), u8 chart type @8,
 * u16 ImageChannel @9, u16 resolution @13. pDes must be given; it is not
 * written. */
IMVA_API long ImageMagnificationProofread(const uint8_t* pSrc, uint8_t* pDes, NIDATA* pNi, void* request,
                                          void* reserved, long* pStatus);

/* Cuts continuous tractor-feed form paper into pages, strip by strip and
 * side by side (the side from InImage.ScanType and CurPages). When
 * *plDoGetImage comes back 1, *pDes holds a page of OutImage.ImageWidth x
 * ImageHeight pixels, rows packed (a new block released with FreeMemory when
 * *pDes was null). lFinished marks the last strip; later calls with no strip
 * hand out the pages still buffered. pSrc and pDes both null reset the side,
 * pNi null both sides. Lengths in inches. */
IMVA_API long ContFormPaper(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, long* plDoGetImage, long* pStatus,
                            long lFinished, float fPaperLength, long lHolesNum, float fOverlappedT,
                            float fOverlappedB);

#ifdef __cplusplus
}
#endif

#endif
