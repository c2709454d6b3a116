/* Continuous tractor-feed form paper as a scanner sees it: one long web of
 * forms on a backing, a line of sprocket holes along each side, a
 * perforation across the web between two forms, text-like print lines on
 * every form with quiet rows (no print) around each perforation. Rendered
 * row by row, so a feed can be cut into strips of any schedule, with the
 * ground truth (paper edges, top row, perforation rows, hole centres). */
#ifndef VEXO_SCAN_GENERATOR_FORM_WEB_H
#define VEXO_SCAN_GENERATOR_FORM_WEB_H

#include <cstdint>
#include <vector>

namespace scangen {

struct FormWebSpec {
    int dpi = 200;              /* horizontal resolution */
    int dpiY = 0;               /* vertical resolution; 0: the same as dpi */
    int channels = 1;           /* 1 gray, 3 RGB, 4 RGB plus a zero fourth byte */
    double scanWidth = 10.0;    /* the scanned width, the web centred on it */
    double paperWidth = 9.5;    /* the web, hole strips included */
    double formLength = 11.0;   /* one form, perforation to perforation */
    int forms = 3;
    int holesPerForm = 22;      /* sprocket holes along each side of a form (a pitch of 0.5 inch) */
    double holeDiameter = 0.156;
    double holeInset = 0.25;    /* hole centres from the paper's side edges */
    double leadIn = 0.4;        /* backing rows before the paper's top edge */
    double leadOut = 0.4;       /* backing rows after its end */
    double quiet = 0.35;        /* rows without print on each side of a perforation */
    bool darkBacking = true;    /* a dark backing (holes and margins dark), else a light one */
    uint32_t seed = 1;
};

/* Pixel positions at the spec's horizontal resolution across and its
 * vertical resolution down. */
struct FormWebTruth {
    int width = 0, height = 0;       /* the whole scan */
    int paperLeft = 0, paperRight = 0; /* first and one past the last paper column */
    int paperTop = 0, paperEnd = 0;    /* first and one past the last paper row */
    std::vector<int> perforations;     /* rows of the perforations between forms */
    std::vector<double> holeRows;      /* centres of the holes of one side, in rows */
    double holeLeftX = 0, holeRightX = 0; /* centre columns of the two hole lines */
};

FormWebTruth FormWebGround(const FormWebSpec& spec);
/* Renders rows [y0, y0 + rows) of the scan into a caller buffer (stride
 * bytes apart, the spec's channels per pixel). */
void RenderFormWebRows(const FormWebSpec& spec, int y0, int rows, uint8_t* out, int stride);

/* Heights of the strips a feed of totalRows rows arrives in: every strip
 * fixedRows high (the last the rest); with fixedRows 0 random heights from
 * 1 to maxRows drawn from seed; with fixedRows below 0 one strip. */
std::vector<int> StripSchedule(int totalRows, int fixedRows, int maxRows, uint32_t seed);

}  // namespace scangen

#endif
