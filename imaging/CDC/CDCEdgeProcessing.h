/* Edge-map operators of the crop-deskew engine: document edges (luminance,
 * infrared, colour), the background-region filter, the background edge maps,
 * colour masks and their morphology, and the removal of edges that do not
 * belong to the current document. */
#ifndef CDC_EDGE_PROCESSING_H
#define CDC_EDGE_PROCESSING_H

#include <cstdint>

namespace imva {

int cdcGetDocEdges(int bgMarking, int verticalPass, int fixedMargin, int margin, const uint8_t* src, int srcWidth,
                   int srcHeight, int srcStep, uint8_t* dst, int width, int height, int dstStep, int bgEnable,
                   int bgLum, int noiseH, int noiseV, int bgLumL, int bgLumR, int lineBg, const int* lineA,
                   const int* lineB);
int cdcGetDocEdgesV(const uint8_t* src, int srcWidth, int srcHeight, int srcStep, uint8_t* dst, int width,
                    int height, int dstStep, int brightMarking, int bgLum, int noise, int suppress);
int cdcGetDocIREdges(int fixedMargin, int margin, int cleanDistance, uint8_t threshold, const uint8_t* src,
                     int srcWidth, int srcHeight, int srcStep, uint8_t* dst, int width, int height, int dstStep);
int cdcMergeIREdges(const uint8_t* irEdge, uint8_t* edge, int width, int height, int step);
int cdcGetDocEdgesChrominance(const uint8_t* chr, int srcWidth, int srcHeight, int srcStep, uint8_t* dst, int width,
                              int height, int dstStep, int threshold);
int cdcGetDocBGRegionEdgesOnly(int reachH, int innerH, double ratioH, int reachV, int innerV, double ratioV,
                               int width, int height, const uint8_t* src, int srcStep, uint8_t* dst, int dstStep);
int cdcGetEdges(int sideMarking, int verticalPass, const uint8_t* lum, uint8_t* edge, int width, int height,
                int lumStep, int edgeStep, int noise, int bgL, int bgR);
int cdcGetEdgesChrominance(const uint8_t* chr, uint8_t* edge, int width, int height, int chrStep, int edgeStep,
                           int threshold);
/* Colour masks (CDCMaskMorphology): ORs mark into the map where a pixel is
 * colourful or out of [low, high) (mode 0), or where byte mode - 1 dominates
 * the other two by threshold together (modes 1 to 3); 1, or -2. */
int cdcGetRGBChEdges(const uint8_t* image, uint8_t* map, int bytesPerPixel, int width, int height, int imageStep,
                     int mapStep, int mode, uint8_t mark, int threshold, uint8_t low, uint8_t high);
/* Grows or shrinks the mask bits by one pixel per pass, the image border
 * replicated; dst may be src. 1, -2 or -9 (the last pass's status). */
int cdcDilateMask(const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, uint8_t mask,
                  int passes);
int cdcErodeMask(const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, uint8_t mask,
                 int passes);
/* Replaces every masked run that reaches the image's edge in a straight
 * line, down and up each column, then along each row. 1 or -2. */
int cdcRemoveImageBorder(const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep,
                         uint8_t mask, uint8_t replacement);

void cdcRemoveLastEdgeBottom(uint8_t* map, int W, int H, int step, int resolution, double angle, int leftRow,
                             int bottomRow, double extra);
void cdcSeekAndRemoveEdgeBottom(uint8_t* map, int W, int H, int step, double angle, int centre, int defaultStart,
                                int gapRows, int blockWidth, int bandRows, int allowedHits, int pixelCount);
void cdcRemoveEdgeSide(uint8_t* map, int W, int H, int step, double angle, int column, int row);

}  // namespace imva

#endif
