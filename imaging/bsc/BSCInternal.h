/* The stages of the book-scan correction and the records they share. */
#ifndef BSC_INTERNAL_H
#define BSC_INTERNAL_H

#include <cstdint>

#include "core/ImvaDebug.h"
#include "primitives/ImvaGeometry.h"
#include "SC/SCContours.h"

namespace imva {

constexpr const char* kBSCSource = "BSCBookScanCorrection";
#define BSC_LOG(level, fmt, ...) \
    ::imva::MDBG(0x80000000u | (level), "", "", "[%s:%d] " fmt "\n", ::imva::kBSCSource, __LINE__, ##__VA_ARGS__)

/* Planes of fewer pixels (the work image of an A4 spread at 100 dpi has
 * about a million) are worked on one thread: there a thread team costs
 * more than it saves, the more so on a busy machine, where each team
 * waits for its slowest thread. */
constexpr int64_t kBSCThreadedPixels = 1 << 20;

/* Edge-map and scratch-plane bits. */
constexpr uint8_t kBSCEdge = 0x80;
constexpr uint8_t kBSCTaken = 0x40;
constexpr uint8_t kBSCFarPage = 0x01;

/* The binding line a x + b y + c = 0 in work pixels; bySteep is its family:
 * 1 found from the row samples (top to bottom, pages left and right), 0
 * from the column samples (left to right, pages above and below). */
using BSCLine = ImvaLine;

struct BSCPoint {
    int32_t x;
    int32_t y;
};

/* 17 x 17 source points of one page, point (i, k) at [k][i]: i along the
 * output's x axis, k along its y axis. */
struct BSCPageMesh {
    BSCPoint p[17][17];
};

/* A buffer from the library allocator, or null when the size does not fit
 * its 32-bit request. */
void* BSCAllocate(int64_t bytes, bool zero);

/* 0 found, -1 not found. */
int BSCDetectBindingLine(const uint8_t* work, int32_t width, int32_t height, BSCLine* line);

/* Sobel edges (bit 0x80) and the far-page side (bit 0x01) of the line. */
void BSCBuildEdgeMap(const uint8_t* work, int32_t width, int32_t height, const BSCLine& line, uint8_t* edges);

void BSCMarkFrameAndLine(uint8_t* plane, int32_t width, int32_t height, const BSCLine& line, uint8_t value,
                         bool set);
void BSCSmoothHistogram(int32_t* histogram, int passes);
/* Peaks of a 256-bin histogram, at most 128 of them; returns their count. */
int BSCFindHistogramPeaks(const int32_t* histogram, int32_t* peaks, int32_t* highest);
int BSCEstimateShading(const uint8_t* work, int32_t width, int32_t height, uint8_t* scratch, const BSCLine& line,
                       int32_t** gains);
/* The work-size gain map brought to width x height (bilinear, unless it has
 * that size), smoothed by the 17-tap kernel along the binding line's
 * direction and applied to the image in `mode` (2, 4, 8, 16; others are
 * left), a band of rows at a time over the threads, so that the page-size
 * map is never held whole. 0 or -4001 (the image untouched). */
int BSCShadeImage(const int32_t* gains, int32_t workWidth, int32_t workHeight, int32_t width, int32_t height,
                  uint8_t vertical, uint8_t* image, int32_t mode);
/* The same for work-size gains in 0 .. 2^18 - 1, in 32 bits. */
int BSCShadeImageNarrow(const int32_t* gains, int32_t workWidth, int32_t workHeight, int32_t width, int32_t height,
                        uint8_t vertical, uint8_t* image, int32_t mode);
int BSCApplyShading(uint8_t* image, int32_t width, int32_t height, int32_t mode, const int32_t* gains);

int BSCDetectPageAngles(int32_t width, int32_t height, const BSCLine& line, const SCContourSet& contours,
                        int32_t angles[2]);
int BSCBuildPageMeshes(int32_t width, int32_t height, const uint8_t* edges, const SCContourSet& contours,
                       const BSCLine& line, const int32_t angles[2], BSCPageMesh meshes[2], int32_t pageWidth[2],
                       int32_t pageLength[2]);
int BSCAssemblePages(const uint8_t* input, int32_t width, int32_t height, int32_t inputMode, uint8_t vertical,
                     const BSCPageMesh meshes[2], const int32_t pageWidth[2], const int32_t pageLength[2],
                     int32_t outputMode, uint8_t** dest, int32_t* outWidth, int32_t* outHeight);
void BSCRemapPageMesh(const uint8_t* input, int32_t width, int32_t height, int32_t inputMode, int32_t boxWidth,
                      int32_t boxHeight, int32_t boxX, int32_t boxY, const BSCPageMesh& mesh, int32_t outWidth,
                      int32_t outHeight, int32_t outputMode, uint8_t* output);

}  // namespace imva

#endif
