/* The first stage of punch-hole removal and detection: the page on the
 * 200-dpi working grid, the masks of its border band, the candidate mask of
 * strong edges and the candidate contours traced from it. */
#ifndef PHR_PREPROCESS_H
#define PHR_PREPROCESS_H

#include <cstdint>

#include "PHRTools.h"
#include "SC/SCContours.h"

namespace imva {

/* Inner rectangle margin of the working grid (0.75 inch at 200 dpi). */
constexpr int32_t kPHRBand = 150;

/* Everything the stage makes; PHRReleaseWork gives it all back. */
struct PHRWork {
    int32_t width, height; /* working grid */
    uint8_t* gray;         /* working gray image */
    uint8_t* candidates;   /* bit 0: candidate pixel */
    PHRMaskSet masks;
    SCContourSet contours;
};

/* Clears the record (so that PHRReleaseWork may run on every path) and sets
 * the working size, the mask settings and the inner rectangle. */
void PHRInitWork(PHRWork* work, int32_t imageWidth, int32_t imageHeight, uint16_t resolution, uint8_t mode,
                 uint8_t r, uint8_t g, uint8_t b);
/* Runs the stage on the page. 0, or -4001 when memory runs out (logged). */
int PHRPreprocess(const uint8_t* source, int32_t imageWidth, int32_t imageHeight, uint8_t mode, PHRWork* work);
/* The images and masks (the contours stay). */
void PHRReleaseImages(PHRWork* work);
void PHRReleaseWork(PHRWork* work);

}  // namespace imva

#endif
