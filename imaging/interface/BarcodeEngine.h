/* The barcode engine a host may install behind BarcodeDetection, and the
 * bottom-up device-independent bitmap the export hands it. */
#ifndef IMVA_BARCODE_ENGINE_H
#define IMVA_BARCODE_ENGINE_H

#include <cstdint>

#include "ImvaraRecognition.h"

namespace imva {

using BarcodeEngine = long (*)(const uint8_t* bitmap, void* pDes, NIDATA* pNi, BARCODEREQUEST* pRequest,
                               long* pStatus);
void SetBarcodeEngine(BarcodeEngine engine);

/* A 40-byte bitmap header, the colour table of 1- and 8-bit pages that are
 * not colour kinds, and the rows bottom-up (24-bit pixels as B, G, R); the
 * block is zero-filled and freed with FreeMemoryInternal. 0 or -4001. */
long BuildBarcodeBitmap(const uint8_t* pSrc, const NIDATA* pNi, uint8_t** bitmap, uint32_t* size);

}  // namespace imva

#endif
