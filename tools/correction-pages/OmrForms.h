/* OMR forms: a template page with solid square marks and thin print, its
 * template text, and scans of it warped by a known projective transform. */
#ifndef VEXO_OMR_FORMS_H
#define VEXO_OMR_FORMS_H

#include <cstdint>
#include <string>
#include <vector>

namespace corrpages {

struct OmrMark {
    int x, y; /* centre on the template page */
};

struct OmrTemplateSpec {
    int width = 800;
    int height = 1000;
    int markSize = 24;
    int minNumber = 0; /* the pick point's mark area; 0: no pick point */
    /* The corners LT, RT, LB, RB first, then the inner marks. */
    std::vector<OmrMark> marks = {{60, 60},  {740, 60},  {60, 940},  {740, 940}, {60, 330},
                                  {60, 640}, {400, 60},  {740, 480}, {420, 940}};
};

/* The template text in the usual layout: one "pos" per mark, the marks as
 * the sort list. */
std::string OmrTemplateText(const OmrTemplateSpec& spec);

/* The template page, gray: paper 245, marks 20, lines of thin print. */
std::vector<uint8_t> RenderOmrPage(const OmrTemplateSpec& spec);

/* A scan of width x height pixels (1 or 3 channels, rows packed) showing
 * the page carried by the 3 x 3 row-major matrix h (template to scan);
 * paper 245 outside the page. */
std::vector<uint8_t> WarpOmrPage(const std::vector<uint8_t>& page, const OmrTemplateSpec& spec, const double h[9],
                                 int width, int height, int channels);

/* The matrix of a turn by `degrees` about (cx, cy), a scale and a shift,
 * with a small perspective term. */
void OmrHomography(double degrees, double scale, double cx, double cy, double dx, double dy, double perspective,
                   double h[9]);

}  // namespace corrpages

#endif
