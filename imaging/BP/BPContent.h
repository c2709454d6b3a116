/* Content measures of the blank-page decisions: the content-area search,
 * the background level search, the quadrant transition counts and the
 * colour and gray content tests of the first-generation decision.
 * Results: 1 blank or done, 0 content found, 2 out of memory. */
#ifndef BP_CONTENT_H
#define BP_CONTENT_H

#include <cstdint>

namespace imva {

/* Samples step1 rows and columns of an 8-bit (mode 8) or 24-bit (mode 24)
 * image and narrows the module's content bounds to the first and last
 * sample whose mean exceeds 36. 1, or 2 when memory runs out. */
int crop(const uint8_t* image, uint64_t w, uint64_t h, int resolution, uint16_t mode, int step1);
/* The bounds of a profile of n samples `step` apart: the first and the last
 * entry above 36; a bound without such an entry stays as it was. */
void CropBounds(const uint64_t* profile, int n, uint64_t step, int64_t* first, int64_t* last);
/* Bounds that met in one row (or else one column) are widened to the whole
 * page height (width). */
struct BPModuleState;
void WidenCollapsedBounds(BPModuleState& st, uint64_t w, uint64_t h, const char* src);
/* The same for an 8-bit image given as row pointers, on row and column sums. */
int crop2D(uint8_t* const* rows, uint64_t w, uint64_t h, int resolution, uint16_t mode, int step1);

/* The most frequent level of the head rows of a page (8-bit for mode 8,
 * else R G B), the rows above a uniform tail, and the peak's width; the
 * last byte when it is above 128; -1 without a clear peak. */
int find_ground(const uint8_t* p, uint64_t width, uint64_t high, uint16_t mode, uint64_t* pageHeight,
                uint8_t* spread);
/* Rounds halves up and truncates negative values toward zero. */
int RoundToInt(double d);

/* Quadrant transition counts (colour and gray pages): 1 no content in the
 * quadrant, 0 content, 2 no memory for the row table. */
struct QuadrantArgs {
    const uint8_t* vec;
    uint64_t width, high;
    int background;
    uint8_t limitPoint, point;
    int cordMode, userDefine, noCheck;
    uint8_t back;
    double line;
    int64_t hRef, wRef, area;
    int jump;
    int64_t istr, iend, jstr, jend;
    int release;
};
int ColorCountTransitionNumber(const QuadrantArgs& a);
int GrayCountTransitionNumber(const QuadrantArgs& a);

/* The content tests of the first-generation decision: 1 blank, 0 not
 * blank, 2 out of memory. */
int color(const uint8_t* vec, uint64_t width, uint64_t high, uint32_t resolution, uint16_t mode, double user,
          double gamma, int noCheck, int64_t hRef, int64_t wRef, int64_t area, double threshold);
int gray(const uint8_t* vec, uint64_t width, uint64_t high, uint32_t resolution, uint16_t mode, double user,
         double gamma, int noCheck, int64_t hRef, int64_t wRef, int64_t area, double threshold);

}  // namespace imva

#endif
