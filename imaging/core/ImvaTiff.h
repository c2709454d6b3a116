/* Uncompressed TIFF files: the writer behind the debug dumps and its reader. */
#ifndef IMVA_TIFF_H
#define IMVA_TIFF_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

int IsBigEndianHost();
void SaveTiffFile(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine, int32_t bits,
                  int32_t samples, int32_t xRes, int32_t yRes, const char* path);
long SaveTiffFile2(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine, int32_t bits,
                   int32_t samples, int32_t xRes, int32_t yRes, const char* path);
long SaveTiffImage(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine, int32_t kind,
                   int32_t resolution, const char* path);
long SaveTiffImage2(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine, int32_t kind,
                    int32_t resolution, const char* path);

/* Reads an uncompressed TIFF into a buffer from the library allocator;
 * fills NIDATA.InImage. 0 or -1. */
long LoadTiffFile(const char* path, NIDATA* ni, uint8_t** image);

}  // namespace imva

#endif
