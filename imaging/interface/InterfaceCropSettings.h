/* Per-scanner settings of the strip-wise crop-deskew interface, read from
 * "Imvara.ini" on the first call for a scanner. */
#ifndef IMVA_INTERFACE_CROP_SETTINGS_H
#define IMVA_INTERFACE_CROP_SETTINGS_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

struct CropSideSettings {
    int badAdaptive = 0;
    uint8_t badRegion = 0;
    long detectSideRange = 0;
    int noCornersTop = 0, noCornersBottom = 0;
};

struct CropSettings {
    int resetSettings = 0;
    int adaptiveMode = 1;
    int keepShadow = 0, switchBackground = 0, pageMode = 0;
    int userDefinedBGColor = 0, nonuniformBlackBG = 0, bgOnBottomOnly = 0;
    int useBackgroundLum = 0, useBackgroundChr = 1;
    int fillBadPixels = 0;
    int autoTear = 0;
    long extraTop = 0, extraLeft = 0, extraRight = 0, extraBottom = 0;
    long compensationDocMax = 0, compensation = 0;
    long shadowFront[4] = {0, 0, 0, 0}; /* top, left, right, bottom */
    long shadowRear[4] = {0, 0, 0, 0};
    long edgeTop = 0, edgeLeft = 0, edgeRight = 0, edgeBottom = 0;
    int detectTaiwanBorder = 0, supportTaiwanBorder = 0;
    int lumStep = 0, lumVStep = 0, blackLumStep = 0, blackLumVStep = 0, chrStep = 0;
    int carrierSheetType = 0, csNotTopAligned = 0;
    CropSideSettings side[2];
};

/* Reads the scanner's keys of "Imvara.ini" into s, in the file's order;
 * each key found replaces the value s holds. */
void ReadCropSettings(const char* id, CropSettings* s);

/* The settings for the scanner of ni, read when this scanner is met first
 * (*readNow tells whether this call read them); the first call's
 * OutImage.BadPixelRemoval gives the defaults of the bad-pixel keys. */
const CropSettings& CropSettingsFor(const NIDATA* ni, int side, bool* readNow = nullptr);
/* Whether settings were read for any scanner since the library was loaded. */
bool CropSettingsRead();

}  // namespace imva

#endif
