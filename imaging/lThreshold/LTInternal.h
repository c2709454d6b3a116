/* The stages of the dynamic threshold, shared by its source files. */
#ifndef IMVA_LTINTERNAL_H
#define IMVA_LTINTERNAL_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {
namespace lt {

/* Bytes per input pixel and the offset of its first sample. */
struct PixelLayout {
    uint32_t bytes;
    uint32_t offset;
};
PixelLayout LayoutOf(const NIDATA* ni);

/* ---- background level and paper edge ---- */

/* Paper rectangle in page pixels: left, top, right, bottom. */
struct Rect64 {
    int64_t left, top, right, bottom;
};

/* The thumbnail of the paper-edge stage: T (tw x th) followed by its marked
 * copy T2, with the histogram h[0..257] of what is still paper and its
 * count N, and the background band [lo, hi]. */
struct Thumbnail {
    uint8_t* T;
    uint8_t* T2;
    int32_t tw, th;
    uint32_t h[258];
    uint32_t N;
    int32_t lo, hi;
    /* T2 read through one flat index; what lies outside T and T2 reads as
     * "not paper" (128). */
    uint8_t At(int64_t i) const;
};

int32_t GetMean(const uint8_t* input, uint32_t W, uint32_t H, uint8_t* mean, uint8_t* lightFlag, NIDATA* ni);
int32_t DetectPaperEdge(const uint8_t* input, uint8_t* buffer, NIDATA* ni, uint32_t W, uint32_t H, int32_t d,
                        Rect64* rect, int32_t e, int32_t* hillPeak, int32_t* hillEnd);
void DetectBackgroundColor(const uint8_t* input, const uint8_t* T, NIDATA* ni, int32_t tw, int32_t th, int32_t e);
void TrimPaperArea(const uint8_t* T, int32_t level, Rect64* rect, int64_t Wp, int64_t Hp, int32_t d, int32_t e);

/* Dark-background removal: marks T2, lowers h and N, widens the removal
 * rectangle (thumbnail units, starting at {tw, th, 0, 0}). */
void RemoveDarkBorder(Thumbnail& t, int32_t e, Rect64* removal);
/* Smooths h and splits it into at most ten hills; returns the best hill. */
int32_t FindHistogramHills(Thumbnail& t, int32_t* hillPeak, int32_t* hillEnd);
/* Narrows the removal rectangle to dark content; writes the page-pixel
 * rectangle; false when the new rectangle is inverted both ways. */
bool SearchDarkArea(Thumbnail& t, int32_t e, const Rect64& removal, int32_t contentLevel, int32_t f, int64_t Wp,
                    int64_t Hp, Rect64* rect);

/* ---- gamma conversion ---- */

/* Fills G (P x L) and R (P/k x L/k block means) from the page and turns
 * the mean in *level into the dark level of `share` hundredths of a
 * percent. */
void ConvertNdpiGamma(uint8_t* G, const uint8_t* input, uint8_t* R, const NIDATA* ni, uint8_t* level,
                      uint32_t share, int32_t k, uint8_t lightFlag);
void BuildGammaTable(uint8_t* table, int32_t mean);
uint8_t DarkLevel(const uint32_t* hist, uint64_t target);

/* ---- edge-guided binarisation ---- */

struct CellImages {
    const uint8_t* G;  /* P x L converted page */
    uint8_t* O;        /* P x L output, 255 white, 0 black */
    const uint8_t* R;  /* W' x H' reduced page */
    const uint8_t* E;  /* W' x H' edge map */
    int64_t P, L, Wr, Hr;
};

enum class Side { Interior, Left, Right };

/* Cross mean of five reduced pixels around cell (y, x). */
int32_t CrossMean(const CellImages& im, int64_t y, int64_t x);
/* Isodata split of the 6 x 6 window of cell (y, x), at most three rounds. */
bool LocalThreshold6x6(const CellImages& im, int64_t y, int64_t x, int32_t k, int32_t* threshold);
void ThresholdEdgeCell(const CellImages& im, int64_t y, int64_t x, int32_t k, int32_t mode, Side side);
/* The cell pass and the two margin passes of one resolution class. */
void BinarizeCells(const CellImages& im, const NIDATA* ni, int32_t M, int32_t mode, int32_t k);
/* Threshold of a margin strip from its reference pixels. */
int32_t MarginThreshold(int32_t bmax, int32_t wmin);

/* ---- driver ---- */

/* Marks edges of R into M (both w x (h + 1)) and returns the mode 1, 30 or 40. */
int32_t MarkEdges(const uint8_t* R, uint8_t* M, int64_t w, int64_t h, int32_t T, int32_t DyT);

}  // namespace lt
}  // namespace imva

#endif
