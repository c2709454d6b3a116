/* The carrier-sheet engine as the crop-deskew engine reaches it. The
 * carrier-sheet engine is built on this engine's steps and links it; the two
 * places here that run it in turn, the geometry-only path and the switched
 * background's output step, reach it through the entries it installs while
 * its file is loaded, so that the link goes one way. A program without the
 * carrier-sheet engine has none installed. */
#ifndef CDC_SHEET_ENGINE_H
#define CDC_SHEET_ENGINE_H

#include <cstdint>

#include "CDCCropDeskewContLib.h"
#include "CDCRecords.h"

namespace imva {

struct CdcSheetEngine {
    /* The sheet types the callers allow (the merge module's setting). */
    int (*sheetTypes)();
    /* The carrier-sheet core on a whole image as one strip, with a zeroed
     * sheet record of those types; the arguments and results of the strip
     * core's geometry call. */
    int (*geometry)(int sheetTypes, const CDC_CROP_SETTINGS* settings, const CDC_BORDER_SETTINGS* side,
                    uint8_t* const* src, long width, long height, long bytesPerLine, long channels, int sequence,
                    long xRes, long yRes, const uint8_t* ir, long irBytesPerLine, CDC_BAD_PIXEL_INFO* bad,
                    float* angle, long* originX, long* originY, long* dstWidth, long* dstHeight);
    /* Its output after the geometry. */
    int (*read)(const CdcReadArgs& a);
    /* The carrier-sheet type recognised on the current page, 0 when none. */
    int (*recognised)();
};

void cdcInstallSheetEngine(const CdcSheetEngine& engine);
/* The installed engine; every entry null when none is. */
const CdcSheetEngine& cdcSheetEngine();
/* The recognised sheet type, 0 without the engine (no sheet was seen). */
int cdcSheetRecognised();

}  // namespace imva

#endif
