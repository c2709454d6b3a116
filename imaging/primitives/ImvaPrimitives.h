/* Pixel and geometry primitives shared by punch-hole removal, book-scan
 * correction and OMR correction. */
#ifndef IMVA_PRIMITIVES_H
#define IMVA_PRIMITIVES_H

#include "ImvaBorderMorphology.h"
#include "ImvaColorModes.h"
#include "ImvaGeometry.h"
#include "ImvaResize.h"

#endif
