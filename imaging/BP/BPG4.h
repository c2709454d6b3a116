/* The Group 4 coder of the black-and-white outputs, its one-strip TIFF
 * writer, and the code-size measures of the blank-page decisions. */
#ifndef BP_G4_H
#define BP_G4_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

/* Length of the header SaveG4TiffFile writes in front of the code. */
constexpr uint32_t kG4TiffHeader = 168;
/* The file the TIFF form is also written to, in the debug folder, while
 * image dumps are on. */
constexpr const char* kG4TestFile = "Image_G4test.tif";

/* Replaces the 1-bit page in *ppOut (set bit white, rows bytesPerLine
 * apart) by its Group 4 code: NIDATA OutImage.BW.Compression 1 gives a
 * one-strip TIFF (168-byte header, then the code), 2 the code alone. The new
 * block comes from the library allocator (the caller frees it with
 * FreeMemory); the old one is freed only once the new one is complete. Its
 * length goes into OutImage.BW.G4SizeHighByte, MedianByte and LowByte.
 * 0 on success; -4002 for another Compression or a code too long for the
 * 24-bit length; -4001 without memory; -4007 for a missing page, record or
 * pointer; -4005 for a size that the rows cannot hold. Nothing of the
 * caller's changes on failure. */
int32_t SaveBWToG4Tiff(const uint8_t* src, const uint32_t* pWidth, const uint32_t* pHeight, uint32_t bytesPerLine,
                       int32_t xResolution, int32_t yResolution, NIDATA* ni, uint8_t** ppOut);

/* Builds the 168-byte one-strip TIFF header (Group 4, host byte order) and
 * the len data bytes behind it into out (len + 168 bytes); with a path,
 * also writes them to that file (owner-only, never through a symbolic
 * link). Refuses silently a missing data block, a size of 0 or less, a
 * samplesPerPixel other than 1 or 3, or a bitsPerSample other than 1, 8 and
 * 24. */
void SaveG4TiffFile(const uint8_t* data, int32_t width, int32_t height, int32_t bytesPerLine,
                    uint16_t bitsPerSample, uint16_t samplesPerPixel, uint32_t xResolution, uint32_t yResolution,
                    const char* path, uint8_t* out, uint32_t len);
/* The header alone, in the byte order asked for. */
void BuildG4TiffHeader(uint8_t header[kG4TiffHeader], bool bigEndian, int32_t width, int32_t height,
                       int32_t bytesPerLine, uint16_t bitsPerSample, uint16_t samplesPerPixel, uint32_t xResolution,
                       uint32_t yResolution, uint32_t len);

/* The Group 4 size test: 1 when the page's Group 4 code, rounded down to
 * bytes, plus 187 stays below NIDATA OutImage.RefBlankSize; else 0; 2 when
 * memory runs out. Mode 1: a 1-bit page (set bit white, rows
 * InImage.BytesPerLine apart); any other mode: 8-bit gray rows of w bytes. */
int statistics2(const uint8_t* page, const int64_t* pWidth, const int64_t* pHeight, int resolution, uint16_t mode,
                NIDATA* ni);

/* The block statistics test of the first-generation decision on an 8-bit
 * gray page: 1 blank, 0 not blank, 2 out of memory. */
int statistics(const uint8_t* page, const int64_t* pWidth, const int64_t* pHeight, int resolution, uint16_t mode);

/* Counts the two-dimensional code of the content area (the module's bounds,
 * end rows and columns exclusive) of a page of one byte per pixel (1 white)
 * given as row pointers: 1 when the count stays below referenceSize, else
 * 0; 2 when memory runs out. */
int DoG4Coding(uint8_t* const* rows, int64_t width, int64_t height, uint64_t referenceSize);

}  // namespace imva

#endif
