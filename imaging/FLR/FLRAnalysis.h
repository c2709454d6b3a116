/* The object analyses of form-line removal: every connected ink object of
 * the work image once, a second chance under the object's other skew
 * candidates, and the pieces that a line analysis left undecided. */
#ifndef FLR_ANALYSIS_H
#define FLR_ANALYSIS_H

#include <cstdint>

#include "FLRObjectSteps.h"
#include "FLRRecords.h"

namespace imva {

/* Labels every ink object of the work image (value 0) until each pixel
 * says whether it stays black. 0 or the first failing status. */
int FLRAnalyseObjects(zek_s_Image* image, FLRParams* params, const FLRLineOptions* options);

/* Tries the object (its pixels of the colour) under skew candidates 1..
 * until one decides pixels. 0 or a failing run and gap list's status. */
int FLRAnalyseWholeObject(zek_s_Image* image, FLRLineWork* work, FLRParams* params, int32_t seedX, int32_t seedY,
                          FLRObject* object, uint8_t colour, const FLRLineOptions* options, FLRWorkBuffers* buffers);

/* Decides the pieces of value search in the box (relabelled newValue)
 * under the whole object's remaining skews, one level deeper for what
 * stays undecided. 0 or a failing status. */
int FLRAnalysePartialObject(zek_s_Image* image, FLRLineWork* work, FLRParams* params, const FLRLineOptions* options,
                            const zek_s_Rect* box, uint8_t search, uint8_t newValue, FLRObject* whole, int depth,
                            int32_t* pieces, FLRWorkBuffers* buffers);

}  // namespace imva

#endif
