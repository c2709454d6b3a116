/* Exported recognition functions of the image library: patch codes,
 * barcodes, ID cards and machine-readable zones. */
#ifndef IMVARA_RECOGNITION_H
#define IMVARA_RECOGNITION_H

#include "Imvara.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The search rectangle and type of a barcode request; Pixel or Line -1
 * reaches to the page's edge. */
typedef struct __attribute__((packed)) tagBARCODEREQUEST {
    int32_t X;
    int32_t Y;
    int32_t Pixel;
    int32_t Line;
    int32_t Type;
    int32_t Param;
} BARCODEREQUEST;

/* Reads a patch code (status -1025 .. -1034 for Patch 1 .. 10, 0 for none)
 * when plCreateType is null or holds no type; else draws the sheet of that
 * type into *pDes (allocated when null). */
IMVA_API long PatchCode(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, long* plCreateType, long* pStatus);
/* Hands the page as a bottom-up bitmap to a host's barcode engine; without
 * one it reports no barcode. */
IMVA_API long BarcodeDetection(const uint8_t* pSrc, void* pDes, NIDATA* pNi, BARCODEREQUEST* pRequest,
                               long* pStatus);

/* 1 when the page (the card itself, landscape, rows packed; ScanMode 2
 * gray or 4 colour) is a China ID card, front or rear, either way up; 0
 * when not; negative on failure. The status is not written. */
IMVA_API long DetectChinaIDCard(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus);

/* Crops the two sides of a Taiwan ID card scanned in one pass (pSrc1 the
 * front side of the pass, pSrc2 the rear) into *pDes1 and *pDes2. */
IMVA_API long TaiwanIDCard(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t** pDes1, uint8_t** pDes2,
                           NIDATA* pNi, void* reserved, long* pStatus);

/* Reads the machine-readable zone of a passport, visa or card into the
 * 173-byte result record pResult; its buffers stay the library's until
 * MachineReadableDetectionFreeMemory. */
IMVA_API long MachineReadableDetection(const uint8_t* pSrc, void* pResult, NIDATA* pNi, void* reserved,
                                       long* pStatus);
IMVA_API long MachineReadableDetectionFreeMemory(void* pResult);

#ifdef __cplusplus
}
#endif

#endif
