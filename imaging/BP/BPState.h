/* Module-wide state of the blank-page module, kept between calls and not
 * locked: the module serves one page at a time. */
#ifndef BP_STATE_H
#define BP_STATE_H

#include <cstdint>

namespace imva {

struct BPModuleState {
    /* The scanner background colour BackgroundColor stores; while it is
     * 255 (white) the decisions make no content-area search. */
    int backgroundValue = 255;
    /* The base of the content ratios of the first-generation tests. */
    double defThreshold = 0.01;
    /* The content bounds of the last search (top, bottom row, left, right
     * column). */
    int64_t istr = 0, iend = 0, jstr = 0, jend = 0;
    /* The background level the colour and gray tests found last. */
    int pageBackground = 0;
    /* Call counters of the three page decisions (they number debug images). */
    int blankPage2Calls = 0, blankPageIRCalls = 0, blankPageCalls = 0;
    /* Row tables of the quadrant counts, kept from the first quadrant's call
     * to the last. */
    uint8_t** colorRows = nullptr;
    uint8_t** grayRows = nullptr;
};

BPModuleState& BPState();

/* Gives back what the module holds between calls (the lifecycle's reset). */
void bpReset();

/* The three setters of the module. */
void BackgroundColor(int value);
void DoG4Processing(int64_t size);
void ChangeThreshold(double value);

}  // namespace imva

#endif
