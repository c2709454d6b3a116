/* Calling PatchCode on a page in a NIDATA frame, for the patch-code tests. */
#ifndef VEXO_PCR_TEST_PAGES_H
#define VEXO_PCR_TEST_PAGES_H

#include <cstring>

#include "BarDrawer.h"
#include "ImvaraRecognition.h"

namespace pcrtest {

// Any depth other than 1, 8 or 24 falls through to 8, which is how the 32-bit pages get their
// mode.
inline uint8_t ScanModeOfBits(int bits) { return bits == 1 ? 1 : bits == 8 ? 2 : bits == 24 ? 4 : 8; }

inline NIDATA Frame(int bits, int width, int height, int bytesPerLine, int xres, int yres) {
    NIDATA ni;
    // Clearing comes first, so each field not assigned below reaches PatchCode as zero.
    memset(&ni, 0, sizeof ni);
    ni.Size = sizeof ni;
    ni.InImage.ScanMode = ScanModeOfBits(bits);
    ni.InImage.BitsPerPixel = uint8_t(bits);
    ni.InImage.Pixel = uint32_t(width);
    ni.InImage.Line = uint32_t(height);
    ni.InImage.BytesPerLine = uint32_t(bytesPerLine);
    ni.InImage.XRes = uint16_t(xres);
    ni.InImage.YRes = uint16_t(yres);
    return ni;
}

struct ReadResult {
    long msg;
    long status;
};

// The frame is taken by value, so a caller can pass the same NIDATA to a second read.
inline ReadResult Read(const uint8_t* page, NIDATA ni) {
    // Patch 1 to 10 lie between -1025 and -1034, so a status left unwritten cannot match an
    // expected type.
    long status = 12345;
    const long msg = PatchCode(page, nullptr, &ni, nullptr, &status);
    return {msg, status};
}

inline ReadResult Read(const FormattedPage& page, int width, int height, int xres, int yres) {
    return Read(page.bytes.data(), Frame(page.bits, width, height, page.bytesPerLine, xres, yres));
}

inline long TypeNumber(int n) { return -1024 - n; }

/* Bar patterns of Patch 1 .. 10 (bit 3 the first bar, 1 wide). */
constexpr unsigned kPatterns[10] = {12, 9, 10, 6, 5, 3, 14, 13, 11, 7};

}  // namespace pcrtest

#endif
