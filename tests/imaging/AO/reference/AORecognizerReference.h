/* The first versions of the orientation detector's two recognisers: each
 * candidate matched and voted (or listed) in turn, stopping where the votes
 * or a full match list end the window. */
#ifndef VEXO_TEST_AO_AORECOGNIZERREFERENCE_H
#define VEXO_TEST_AO_AORECOGNIZERREFERENCE_H

#include <cstdint>

#include "AO/AOTypes.h"

namespace imva_reference {

/* imva's AOContourPositionRecognize and AOMatchGlyphSignatures, with the
 * same arguments. */
int32_t FirstContourPositionRecognize(int32_t d, int32_t t, int32_t u, const imva::AOPositionCandidate* candidates,
                                      int32_t count, int32_t limit, int32_t* pathX, int32_t* pathY, int32_t* rotatedX,
                                      int32_t* rotatedY, const imva::AOPositionTemplate* templates, int32_t* votes);
int32_t FirstMatchGlyphSignatures(imva::AOScriptBlock* set, const imva::AOSignatureCandidate* candidates,
                                  int32_t count, int32_t maxInner, int32_t minPoints, int32_t* votes,
                                  int32_t voteLimit, double d);

}  // namespace imva_reference

#endif
