/* One row of the model catalogue: what sets a model class apart from the
 * others of its group (features, resolution table, JPEG code, cut side,
 * rounding, gamma shaping). The group classes read the rows. */
#ifndef OVRDRV_MODELS_MODELSPEC_H
#define OVRDRV_MODELS_MODELSPEC_H

#include <cstdint>

#include "CScanner.h"

namespace ovrdrv {

/* The resolution tables T1 to T7 of the resolution-snapping models. */
enum class ResolutionTable { None, T1, T2, T3, T4, T5, T6, T7 };

/* Where the realignment puts the extra pixels of a wider line. */
enum class CutSide {
    Right,            // always the right cut
    LeftOnFeeder,     // the left cut for the feeder, the right one for the flatbed
    LeftOnFeederAndScaled,  // as LeftOnFeeder, and a scaled line grows the cut too
};

enum class GammaShaping { None, ColorDrop, ColorDropOddBytes };

struct ModelSpec {
    const char* name;
    int group;  // 1 to 4
    const Device_Features* features;  // ended by 0
    ResolutionTable table;
    uint32_t jpegColorCode;
    CutSide cut;
    bool roundDown;        // the realigned pixel count rounds down
    GammaShaping gamma;
    bool filterJpegCapability;  // the inquiry's JPEG capability bits are cleared
};

/* Snaps the device resolution by the table: true (and XRes, YRes replaced)
 * when the requested one is not kept. */
bool SnapResolution(ResolutionTable table, uint16_t* xres, uint16_t* yres);

}  // namespace ovrdrv

#endif
