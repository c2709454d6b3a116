/* The drivers' JPEG-only build of the image library: the library's JPEG
 * exports with this build's own initialisation, termination, version and
 * debug mode, and pass-through crop-deskew and edge-cleanup functions that
 * place the page on the output canvas or copy it. Every name stays inside
 * the driver (its export list hides them). */
#ifndef OVRLLD_IMVARA_JPEG_ONLY_H
#define OVRLLD_IMVARA_JPEG_ONLY_H

#include <cstdint>

#include "Imvara.h"
#include "ImvaraJpeg.h"
#include "ImvaraJpegCrop.h"

extern "C" {

/* Pass-through crop-deskew: 0 or a negative code, the status through pStatus. */
long DeskewCropCont(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus,
                    long* plRequestLines);
long GetDeskewCropContImage(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* pHead, long* pStatus,
                            long lHeadLines);
long DeskewCrop(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus);
long INT_EdgeCleanup(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* pReserved, long* pStatus);
long EdgeCleanup(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* pReserved, long* pStatus);

}  // extern "C"

namespace ovrshared {

/* How many InitializeLib calls are not yet matched by TerminateLib. */
int32_t GetInitializeStatus();
/* This build is the driver interface library's revision. */
bool IsInterfaceBuild();
/* The interface revision's memory test: with a debug level set, a 4096-byte
 * block of the library's allocator is allocated and freed at once (-4004,
 * status -1011 when it fails); the buffer is only named in the log. The
 * first InitializeLib installs it for every export of this build. */
long MemoryAllocationTest(const void* buffer, long* status);
/* Makes the crop engine code through the JPEG exports and crop through the
 * pass-through functions. */
void InstallPassThroughServices();

}  // namespace ovrshared

#endif
