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

/* OutImage.BW.BytesPerLine 0 becomes the whole bytes of the width, W / 8:
 * callers size the packed page by that rule, so a width that is not a
 * multiple of 8 loses its last pixels rather than running past the buffer. */
inline void DefaultPackedRows(NIDATA* ni) {
    if (ni->OutImage.BW.BytesPerLine == 0) ni->OutImage.BW.BytesPerLine = uint16_t(ni->InImage.Pixel / 8);
}

/* The width of the packed page: all that its rows hold. */
inline uint32_t PackedWidth(const NIDATA& ni) { return 8 * uint32_t(ni.OutImage.BW.BytesPerLine); }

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

/* Fills t.T with every f-th pixel of every f-th row of the page (the
 * layout ni gives): the gray byte, or (c0 + 2 c1 + c2) / 4 of a colour
 * pixel, 128 taken as 127; each adds one to t.h. Rows are shared over the
 * OpenMP team. */
void SampleThumbnail(const uint8_t* input, const NIDATA* ni, int32_t f, Thumbnail& t);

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

/* ---- region-analysis pixel routines ---- */

/* Packs length rows of an 8-bit area (inbytes pixels inside a border of
 * border pixels) into outbytes bytes a row, a bit set at or above level. */
int32_t GraySubArea2BW(uint8_t* output, const uint8_t* input, int32_t length, int32_t inbytes, int32_t outbytes,
                       uint8_t level, uint8_t background, const void* rect, int32_t border);
/* The B x B means (B = 2b) of n rows of a working image of W + 2b bytes a
 * row; band is its row y0 - b of image row y0, means gets W + 2b values a
 * row, the mean of column x at x + b. */
void AroundPixelValue(const uint8_t* band, uint32_t* means, uint32_t W, uint32_t b, uint32_t n);
/* Result codes of n image rows from y0 into result (W bytes a row, the rows
 * above holding the earlier results); work is the working image at row y0 -
 * b, the maps TW cells a row cover the page at factor k. */
void ProcessThresholdFast(const uint8_t* work, const uint32_t* means, uint8_t* result, const uint8_t* regionMap,
                          const uint8_t* markMap, const uint8_t* T1, const uint8_t* T2, int32_t left, int32_t right,
                          int32_t y0, int32_t W, int32_t n, int32_t b, int32_t k, int32_t TW);
/* Codes background cells (0xFE) next to an edge mark with its direction. */
void MarkEdgeNeighbours(uint8_t* map, uint8_t* scratch, int32_t TW, int32_t TH, int32_t factor);

/* ---- region-analysis edge stage ---- */

struct RegionLevels {
    uint8_t edgeLevel33, edgeLevel55, markLevel33, markLevel55;
    bool plain;
};
/* Votes, maps, levels and marks of the thumbnail's paper area (cells); the
 * vote arrays (TW x TH, cleared) end as the byte maps, E33's the marks
 * (0xFE background, 0x81 weak edge, 0x4D strong edge). V holds the page
 * histogram's valleys. Returns whether one level binarises the page. */
bool MarkRegionEdges(const uint8_t* thumb, int64_t TW, int64_t TH, int64_t b, const Rect64& paper, int32_t DyT,
                     const int32_t* V, uint16_t* E33, uint16_t* E55, uint32_t* processMethod, RegionLevels* levels);

/* ---- region-analysis working images and page levels ---- */

/* Peak and valley arrays of a page histogram: ten slots, 256 empty. */
struct HistogramLevels {
    int32_t P[10];
    int32_t V[10];
};
/* The peak-and-valley scan of a 258-slot histogram with noise floor f and
 * n slots; the level set (page histogram) or the channel set (colour
 * choice). Returns the number of peaks. */
int32_t ScanHistogramPeaks(const uint32_t* H, int32_t f, int32_t n, bool levelSet, int32_t* P, int32_t* V);
/* The page's main level, second level (V[n-1]) and middle level (V[n])
 * from its histogram of N pixels; may replace *mean. */
void FindHistogramLevels(const uint32_t* H, uint32_t N, int32_t* P, int32_t* V, int32_t n, uint8_t* mean,
                         uint8_t background, uint8_t* level);
/* Builds the bordered working image (ni->InImage.Pixel wide, the record
 * already enlarged by 2b) and the bordered thumbnail (factor k), histograms
 * the paper and finds its levels. Returns the process-method word. */
uint32_t PrepareWorkImages(uint8_t* work, const uint8_t* input, uint8_t* thumb, NIDATA* ni, HistogramLevels* lv,
                           int32_t n, uint8_t* mean, int32_t b, const Rect64& rect, int32_t k, uint32_t* count,
                           uint8_t* level);

/* ---- region-analysis blocks ---- */

/* The block grid over a bordered thumbnail of TW x TH cells with border b. */
struct BlockGrid {
    int64_t TW, TH, b;
    int64_t NBX, NBY, NB;
    int64_t Cell(int64_t x, int64_t y) const { return (b + 2 * y) * TW + b + 2 * x; }
};
/* Classes every block of the first NBY - 1 block rows against the page's
 * valleys: L (levels, holding 128 for background on entry) and M (map). */
void SeparateBackground(uint8_t* L, uint8_t* M, const uint8_t* thumb, const BlockGrid& g, const NIDATA* ni,
                        const HistogramLevels& lv, int32_t absBlack);
/* Closes and thins the block map through the scratch (NBX x NBY bytes). */
void GrowBlockMap(uint8_t* M, uint8_t* scratch, int64_t NBX, int64_t NBY);
/* Labels text and blank components and writes the region map (TW cells a
 * row) with a threshold per large text component. `space` .. `end` holds
 * the labels, records and histograms; nHist bounds the text labels. Returns
 * false when the labels do not fit (the region map is then left alone). */
bool ThresholdComponents(const uint8_t* M, const uint8_t* L, const BlockGrid& g, uint8_t* region, uint8_t* space,
                         uint8_t* end, int64_t nHist);
/* The threshold of one text component from its block-level histogram. */
uint8_t ComponentThreshold(const uint32_t* h, uint8_t level, int64_t blocks, int64_t blankBlocks);

/* Block rectangle of the flat-colour fill: left <= x < right, top <= y < bottom. */
struct BlockRect {
    int64_t left, top, right, bottom;
};
/* Frames or seeds, closes gaps and floods every area of like blocks of M,
 * giving it a level; writes the region map. C is NB bytes of scratch, E the
 * mark map. Returns false when the flood's stack cannot be allocated. */
bool FlatColor(uint8_t* M, const uint8_t* L, uint8_t* C, uint8_t* region, const uint8_t* E, uint8_t background,
               const BlockRect& r, const BlockGrid& g, const int32_t* V);

/* The result of a page the paper-edge detection calls blank: the page
 * (ni restored to its own size) against level 128, gray as it stands and
 * colour by its luminance; a layout it cannot read leaves the output. */
void BinarizeBlankPage(uint8_t* output, const uint8_t* input, NIDATA* ni);
/* The level at which the region analysis packs its result codes, from the
 * page histogram's mean: 65 up to a mean of 64, then the mean, at most 128. */
uint8_t RegionPackingLevel(uint8_t mean);
/* The region-analysis threshold (mode 10). */
int64_t DoScanEye2(uint8_t* output, const uint8_t* input, NIDATA* ni, int64_t* status);

/* ---- driver ---- */

/* Marks edges of R into M (both w x (h + 1)) and returns the mode 1, 30 or 40. */
int32_t MarkEdges(const uint8_t* R, uint8_t* M, int64_t w, int64_t h, int32_t T, int32_t DyT);

}  // namespace lt
}  // namespace imva

#endif
