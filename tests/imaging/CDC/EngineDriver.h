/* Drives the crop-deskew engine the way the library's interface does: the
 * busy flag around each call, a strip call then the read of the page. */
#ifndef CDC_TEST_ENGINE_DRIVER_H
#define CDC_TEST_ENGINE_DRIVER_H

#include <cstdint>
#include <vector>

#include "CDCCropDeskewCont.h"
#include "ScanGenerator.h"

namespace cdctest {

struct Outcome {
    long stripResult = 0, stripStatus = 0;
    long readResult = 0, readStatus = 0;
    float angle = 0;           /* the engine's angle (positive: top edge rises to the right) */
    long requestLines = 0;
    long width = 0, height = 0; /* of the read page */
    int channels = 0;
    std::vector<uint8_t> image;
};

/* The default settings of a strip call: crop and deskew, no model rules. */
imva::CdcContParams DefaultParams(const scangen::Page& page, int dpi, bool rear = false, bool firstDoc = true);

/* A whole page: whole-image mode set before both calls. */
Outcome RunWholePage(const scangen::Page& page, int dpi, bool rear = false, bool firstDoc = true);

/* Centroid of the dark pixels within r pixels of (x, y) in a result; false
 * when there are none. */
bool DarkCentroid(const Outcome& o, double x, double y, int r, double* cx, double* cy);

}  // namespace cdctest

#endif
