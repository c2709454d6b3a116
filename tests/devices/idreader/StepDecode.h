/* The ID-card reader library's photo decoder run through its exported
 * steps, in the order of its decode driver. */
#ifndef VEXO_FQX_STEP_DECODE_H
#define VEXO_FQX_STEP_DECODE_H

#include <cstdint>
#include <vector>

#include "FqxRarod.h"

namespace device_test {

/* Decodes the stream in WltData into out (the caller frees out.buffer):
 * set-up, stages, output stage, and the release of everything else. Makes
 * no allocation of its own. Returns the context's failed mark. */
bool RunSteps(WltStreamRecord& out);
/* A 1,024-byte record brought into WltData as GetBMP does it; false when
 * it lacks its marks. */
bool LoadRecord(const unsigned char* record);
/* The picture rows of a record's step decode (R, G, B, top row first);
 * empty when a step failed or no rows were written. */
std::vector<uint8_t> StepPicture(const unsigned char* record);

}  // namespace device_test

#endif
