/* Document labelling by boundary following, on the usual dark background
 * and on a light one (option 20): the candidates are traced and boxed
 * (MCDFindCandidates), then measured and consolidated
 * (MCDMeasureAndConsolidate). */
#include "MCDBoundary.h"

namespace imva {

namespace {

int Run(const MCDBoundaryInputs& in, MCDCandidates& c, bool white) {
    MCDTimer entry, step;
    const int r = MCDFindCandidates(in, c, white, entry, step);
    if (r != 0) return r;
    return MCDMeasureAndConsolidate(in, c, white, entry, step);
}

}  // namespace

int MCDBoundaryFollowingAlgorithm(const MCDBoundaryInputs& in, MCDCandidates& out) { return Run(in, out, false); }

int MCDBoundaryFollowingAlgorithm_ForWhiteBackground(const MCDBoundaryInputs& in, MCDCandidates& out) {
    return Run(in, out, true);
}

}  // namespace imva
