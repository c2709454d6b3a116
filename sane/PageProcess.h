/* The page image pipeline's shared pieces. */
#ifndef VEXO_SANE_PAGEPROCESS_H
#define VEXO_SANE_PAGEPROCESS_H

#include "Backend.h"

namespace ovrsane {

extern const unsigned char kDocumentCurve[256];
extern const unsigned char kPhotoCurve[256];
extern const unsigned char kMixCurve[256];

/* Colour matching of a 24-bit page in place; 0, or -1 when the profile was refused. */
long DoColorMatch(Orvane_Scanner* s, uint8_t* page, const Image_Info& info);

}  // namespace ovrsane

#endif
