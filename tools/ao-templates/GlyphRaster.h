/* A rendered glyph drawn into the orientation detector's 600 x 600 working
 * raster and traced with the detector's own contour collection, for the
 * generator tools. */
#ifndef VEXO_GLYPH_RASTER_H
#define VEXO_GLYPH_RASTER_H

#include <cstdint>
#include <vector>

#include "AO/AOTypes.h"
#include "TextFonts.h"

namespace aotools {

/* The traced contours of one raster. */
struct Traced {
    std::vector<imva::AOPoint> points;
    std::vector<imva::AOContour> outer, inner;
};

/* Draws the glyph (coverage at least `threshold`) into the raster at its
 * upper-left corner (x, y), turned by quarters x 90 degrees clockwise. */
void DrawGlyph(const textpages::Glyph& glyph, int quarters, int x, int y, int threshold, uint8_t* raster);
/* Collects the raster's contours with the detector's collection. */
void Trace(const uint8_t* raster, Traced* traced);
/* Inner contours whose boxes lie inside the outer contour's box. */
int InnerInside(const imva::AOContour& outer, const std::vector<imva::AOContour>& inner);
/* The glyph turned counter-clockwise by `degrees` (bilinear) into a square
 * bitmap of side m; SkewSource maps a pixel of that bitmap to the source
 * position it samples. */
textpages::Glyph Skewed(const textpages::Glyph& glyph, double degrees);
void SkewSource(const textpages::Glyph& glyph, int m, double degrees, double x, double y, double* sx, double* sy);
/* The position in an unturned bitmap of width x height that a point of the
 * bitmap turned clockwise by quarters comes from (as DrawGlyph draws it). */
void UnturnPoint(int width, int height, int quarters, double x, double y, double* sx, double* sy);
/* The outer contour with the most points; null when there is none. */
const imva::AOContour* Largest(const Traced& traced);

}  // namespace aotools

#endif
