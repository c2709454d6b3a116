/* The gray-quality pipeline of photo pages: the analysis image, its
 * histogram levels and marks, the page checks, the automatic levels and
 * the case tree that maps the page through the resulting tone table. */
#ifndef IMVA_PG_H
#define IMVA_PG_H

#include <cstdint>

namespace imva {

/* Maps an 8-bit gray page of width x height through its tone table into
 * out (out may be in; in itself is left alone when they differ). 0 when
 * the page was processed, 1 when memory ran out (out is then a copy of in). */
int32_t PhotoGray(uint8_t* out, const uint8_t* in, uint32_t width, uint32_t height);
void SetCrop(int32_t set);

/* The routines of the pipeline, named as the pipeline calls them. */
int32_t ReduceEnlarge(const uint8_t* input, uint8_t* output, uint64_t width, uint64_t height, uint64_t new_w,
                      uint64_t new_h, int32_t times);
void ShrinkingOri(const uint8_t* pIn, uint8_t* pOut, int16_t bits, uint32_t width, uint32_t height,
                  uint64_t* outHeight, uint64_t* outWidth, uint32_t x, uint32_t y, int32_t reserve);
/* An image as a table of row pointers; Bits is 8 (gray) or 24 (colour). */
struct PGImage {
    void* reserved;
    uint8_t** Data2;
    int16_t Bits;
    uintptr_t Width, Height;
};
/* Enlarge rows by x and columns by y, or reduce by those steps (the last
 * partial block kept, each sample the mean of its 3 x 3 neighbourhood).
 * The output matrix is one block, freed with ImvaFreeMatrix8u; they have no
 * caller in the library. */
void Zooming(const PGImage* inData, PGImage* outData, uint32_t x, uint32_t y, int32_t reserve);
void Shrinking(const PGImage* inData, PGImage* outData, uint32_t x, uint32_t y, int32_t reserve);
int32_t CutCorner(const uint8_t* image, int64_t corner[4][2], uint64_t h, uint64_t w);
int32_t CutCornerBlack(const uint8_t* image, int64_t corner[4][2], uint64_t h, uint64_t w);
void CheckEdge(const uint8_t* image, uint64_t h, uint64_t w, int64_t* top, int64_t* down, int64_t* left,
               int64_t* right, uint8_t* mainColor, uint8_t* markedColor);
int32_t CheckWord(const uint8_t* image, uint64_t w, uint64_t h, uint64_t insert_h, uint8_t top_highlight,
                  int32_t option);
void Initial(uint8_t table[256], uint64_t nr[256], uint8_t* image, uint64_t w, uint64_t h, uint8_t* top,
             uint8_t* top_highlight, uint8_t* LevelBeg, uint8_t* LevelEnd, uint8_t* OriTopHigh, uint8_t* OriTop,
             uint64_t* insert_h, int32_t option);
void FindMax(const uint64_t nr[256], uint8_t* top, uint8_t* top_highlight);
void ScaleSum(const uint64_t nr[256], int64_t* tmp, int64_t* tmp2);
void FinalColor(uint8_t* output, const uint8_t* input, const uint8_t* copyInput, const uint8_t table[256],
                int64_t size, uint64_t new_size, uint8_t option);
void highlight_up(uint8_t table[256], uint64_t nr[256], int32_t top_highlight, uint8_t option);
int32_t MarkOnIt(const uint64_t nr[256], int32_t* MarkLow, int32_t* MarkTop, int32_t* WhiteMark,
                 uint8_t top_highlight, uint8_t top);
void auto_level(uint64_t size, uint8_t table[256], uint64_t nr[256], uint8_t OriTop, uint8_t OriTopHigh,
                uint8_t top, uint8_t top_highlight, int32_t option, int32_t displacement);

/* The case the tree picks after a first analysis that found the histogram
 * nr, the levels top and top_highlight and the range LevelBeg .. LevelEnd,
 * on an analysis image of w x h (the tree's checks read it, re-analyses
 * rewrite it) and a page of the same size that it maps: the case name, or
 * null when the text check ran out of memory. */
const char* PGCaseOf(const uint64_t nr[256], uint8_t top, uint8_t top_highlight, uint8_t LevelBeg, uint8_t LevelEnd,
                     uint8_t* image, uint8_t* page, uint64_t w, uint64_t h);

/* The highlight limit: 173, or 128 for a scanner of the Talvio brand. */
int32_t PGHighlightLimit();
/* The number of pages the pipeline has seen. */
uint32_t PGPageCounter();
/* The crop flag that SetCrop sets (0 unless set). */
int32_t PGCropFlag();

}  // namespace imva

#endif
