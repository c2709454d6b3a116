/* The background export's settings: BackgroundSmooth's bit groups and the
 * background sensitivity turned into the engine's arguments. */
#ifndef IMVA_INTERFACE_BACKGROUND_H
#define IMVA_INTERFACE_BACKGROUND_H

#include <cstdint>

namespace imva {

enum class BackgroundDocLine { Text, Mixed, Photo, Automatic };

struct BackgroundArguments {
    int64_t lHasColorCorrection, lMode, lDoRemoveAll, lPadWithBG, lDisableHatchRemoval, lPerformanceMode;
    uint8_t byThreshold;
    int64_t lRegionSize100In2;
    uint8_t byForegroundSensitivity, byBackgroundSensitivity;
    BackgroundDocLine line; /* the document-type line logged */
};

/* smooth: OutImage.BackgroundSmooth; m: the background sensitivity. */
BackgroundArguments BackgroundArgumentsOf(uint8_t smooth, uint8_t m);

}  // namespace imva

#endif
