/* The zone location: the scaled page thresholded and cleaned, its
 * character-like objects voted into the four edge bands, the page turned so
 * that the zone lies at its foot and straightened by the measured skew, and
 * the zone's window of 200 rows handed to the block-image stage. */
#ifndef IMVA_MRD_PREPROCESS_H
#define IMVA_MRD_PREPROCESS_H

#include <cstdint>

#include "MRDContext.h"

namespace imva {

constexpr int32_t kMRDWindowRows = 200;

/* The outputs of the zone location; the windows are the caller's to free. */
struct MRDZoneWindows {
    uint8_t* binary;
    uint8_t* gray;
    int32_t width, height;
};

/* 0 with the windows and the context's lines (their box arrays the
 * context's), also when the page has no object at all (no line found);
 * otherwise a negative status with no window and no box array left. */
int32_t MRDPreprocessImage(const uint8_t* scaled, int32_t width, int32_t height, uint8_t scanMode, bool threeLine,
                           MRDContext* context, MRDZoneWindows* windows);

}  // namespace imva

#endif
