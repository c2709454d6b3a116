/* One run of the orientation engine on a generated page, with the answer
 * and the recogniser that decided it, read from the library's log (the
 * success tags of the window recogniser). For the accuracy report, the
 * tests and the benchmarks. */
#ifndef VEXO_ORIENTATION_RUN_H
#define VEXO_ORIENTATION_RUN_H

#include <cstdint>
#include <string>

#include "TextPage.h"

namespace aotools {

enum class Decider { None, Position, Signature, Table };

struct Outcome {
    int64_t status = 0; /* the engine's return */
    int64_t angle = -1; /* 1/128 degree: 0, 11520, 23040, 34560 or -1 */
    Decider decider = Decider::None;
};

/* Routes the library's error-level lines into a log in `folder` (made when
 * missing) so that the decider can be read; call once before Run. */
void CaptureDecisions(const std::string& folder);
/* Runs the engine on the packed page (AOMode as the export passes it). */
Outcome Run(const textpages::Packed& page, int dpi, int aoMode = 0, int areaLeft = 0, int areaTop = 0,
            int areaRight = 0, int areaBottom = 0);
const char* DeciderName(Decider d);

/* The expected engine angle of a page turned clockwise by quarters. */
inline int64_t ExpectedAngle(int quarters) { return int64_t(((quarters % 4) + 4) % 4) * 11520; }

}  // namespace aotools

#endif
