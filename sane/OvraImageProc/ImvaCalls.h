/* The backend's only way into the image library: one operation per export.
 * Each fills the output part of the caller's NIDATA with the settings its
 * export needs and calls it; an export that is not bound gives -4005 and
 * nothing is called. The library keeps global state, so the calls from the
 * pipeline and the reader threads are serialised here. */
#ifndef VEXO_SANE_IMVACALLS_H
#define VEXO_SANE_IMVACALLS_H

#include <cstdint>

#include "ImvaRecords.h"

namespace ovrsane {

struct JPEGRAWINFO {
    uint32_t nWidth, nHeight, nJPEGBytesPerLine, nDPI, nBPP;
};
static_assert(sizeof(JPEGRAWINFO) == 20, "JPEGRAWINFO size");

/* Packs an adjustment as Left in bits 0-15, Top 16-31, Right 32-47, Bottom 48-63. */
uint64_t PackAdjCrop(const AdjCrop& a);
AdjCrop UnpackAdjCrop(uint64_t packed);

long Imva_TerminateLib();
long Imva_FreeMemory(void* p);
long Imva_lThreshold(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t sensitivity, long* st);
long Imva_GrayQuality(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t mode, uint8_t threshold, long* st);
long Imva_BlankPageDetection(const uint8_t* in, NIDATA* rec, int mode, uint8_t threshold, uint32_t imageSize,
                             long* st);
long Imva_PunchHoleRemoval(const uint8_t* in, uint8_t** out, NIDATA* rec, long* st);
long Imva_AutoOrientation(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t aoMode, long* st);
long Imva_DeskewCrop(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t rotation, uint8_t aoMode,
                     uint64_t adjCrop, int badPixel, int multiCrop, int bgMode, long* st);
long Imva_DoDespeckle(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t ratio, uint8_t dots, long* st);
long Imva_AdvColorDrop(const uint8_t* in, uint8_t** out, NIDATA* rec, int bpp, int mode, long* st);
long Imva_AdvColorDrop2(const uint8_t* in, uint8_t** out, NIDATA* rec, int bpp, int mode, int advMode,
                        uint8_t dropThreshold, uint8_t r, uint8_t g, uint8_t b, long* st);
long Imva_JpegCrop(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t quality, unsigned long inSize,
                   unsigned long* outSize, int jpegOut, int crop, uint8_t rotation, uint8_t aoMode, uint64_t adjCrop,
                   int badPixel, long* stripHeight, long* st);
long Imva_JpegEncoder(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t quality, unsigned long* outSize,
                      long* st);
long Imva_JpegDecoder(const uint8_t* jpeg, unsigned long* jpegSize, uint8_t** out, JPEGRAWINFO info, long* st);
/* The row length and the rows of the image a JPEG stream decodes to, read
 * from its header by the library's decoder (nothing is decoded). */
long Imva_JpegImageSize(const uint8_t* jpeg, unsigned long jpegSize, uint32_t* rowBytes, uint32_t* rows);
long Imva_BackgroundProcess(const uint8_t* in, uint8_t** out, NIDATA* rec, int type, uint8_t sensitivity,
                            int smoothMode, int fillMode, uint8_t gray, uint8_t r, uint8_t g, uint8_t b, long* st);
long Imva_SwitchBackground(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t color, long* st);
long Imva_SwitchBGAndDeskewCrop(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t color, uint8_t rotation,
                                uint8_t aoMode, uint64_t adjCrop, int badPixel, long* st);
long Imva_AutoColorDetection(const uint8_t* in, uint8_t** out, NIDATA* rec, unsigned sensitivity, int mode,
                             long* st);
long Imva_EdgeCleanup(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t r, uint8_t g, uint8_t b,
                      uint16_t width, long* st);
long Imva_BookScanCorrection(const uint8_t* in, uint8_t** out, NIDATA* rec, long* st);
long Imva_FormLineRemoval(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t kind, int16_t length, long* st);
long Imva_PatchCode(const uint8_t* in, NIDATA* rec, long* st);
long Imva_Merge2Side(const uint8_t* front, const uint8_t* rear, uint8_t** out, NIDATA* rec, int mergeMode,
                     uint8_t rotation, uint8_t aoMode, uint64_t adjCrop, int badPixel, long* st);
long Imva_GetMultipleImage(uint8_t** out, NIDATA* rec, long* st);
long Imva_ColorRegistration(const uint8_t* in, uint8_t** out, NIDATA* rec, long* st);

}  // namespace ovrsane

#endif
