/* The NIDATA record of a raw page handed to the JPEG encoder: gray or RGB
 * rows packed, 300 dpi, JPEG compression at the given quality byte. */
#ifndef RAW_PAGE_RECORD_H
#define RAW_PAGE_RECORD_H

#include <cstdint>

#include "ImvaRecords.h"

inline NIDATA RawPage(int width, int height, int bits, uint8_t quality) {
    NIDATA ni{};
    ni.InImage.ScanMode = bits == 8 ? 0x02 : 0x04;
    ni.InImage.BitsPerPixel = uint8_t(bits);
    ni.InImage.SamplePerPixel = bits == 8 ? 1 : 3;
    ni.InImage.Pixel = uint32_t(width);
    ni.InImage.Line = uint32_t(height);
    ni.InImage.BytesPerLine = uint32_t(width * bits / 8);
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.Gray.Compression = ni.OutImage.Color.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = ni.OutImage.Color.JPEGQuality = quality;
    return ni;
}

#endif
