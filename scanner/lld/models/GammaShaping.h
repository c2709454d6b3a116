/* The gamma curves of the models that reshape a gray, line-art or halftone
 * table scanned through a colour filter before it goes to the device. */
#ifndef OVRLLD_GAMMASHAPING_H
#define OVRLLD_GAMMASHAPING_H

#include <cstdint>

#include "ModelCatalogue.h"
#include "OvrLLDTypes.h"

namespace ovrlld {

/* target[j] = source[curve[j]] for the curve that stretches shadow..highlight
 * onto the full range, adds the offset and applies the power 1 / gamma. */
void MakeSpecialGamma(const uint8_t* source, uint8_t* target, double gamma, int offset, int margin, int highlight,
                      int shadow);

/* Reshapes the 256-byte table in place for the request's mode and filter. */
void ShapeGammaTable(const GammaCurves& curves, uint8_t* table, const SCANPARAMETER& request);

}  // namespace ovrlld

#endif
