/* Reductions of scan strips into the engine's 100-dpi sample planes, the
 * infrared-like plane, the bad-column detector and the calibration-line
 * search. */
#ifndef CDC_RESIZE_IMAGE_H
#define CDC_RESIZE_IMAGE_H

#include <cstdint>

namespace imva {

int cdcGetResizeInfo(int width, int height, int height2, int offset, int* outWidth, int* outHeight,
                     int* outHeight2, int* outOffset, float scaleX, float scaleY);
int cdcResize(const uint8_t* src, const uint16_t* map, uint8_t* dst, int depth, int channels, int sequence,
              int width, int height, int srcStep, int outWidth, int outHeight, int dstStep, int resolution,
              float scaleX, float scaleY);
/* As cdcResize, each of R, G, B averaged apart: three bytes a pixel, R, G, B
 * (a gray source's average three times). */
int cdcResizeRGB(const uint8_t* src, const uint16_t* map, uint8_t* dst, int depth, int channels, int sequence,
                 int width, int height, int srcStep, int outWidth, int outHeight, int dstStep, int resolution,
                 float scaleX, float scaleY);
int cdcResizeChrominance(const uint8_t* src, const uint16_t* map, uint8_t* dst, int cbStep, int crStep, int depth,
                         int channels, int sequence, int width, int unused, int srcStep, int outWidth,
                         int outHeight, int dstStep, int resolution, float scaleX, float scaleY);

/* The two-input reduction: the prior lines (line k at prior + k x stride;
 * without a prior image the strip's first line stands in for each of them),
 * then the strip's line pointers or its block. */
struct CdcTwoInputs {
    int chrominance;
    const uint8_t* prior;
    const uint8_t* const* lines; /* the strip's line pointers */
    const uint8_t* block;        /* or the strip as one block */
    const uint16_t* map;
    uint8_t* org;
    uint8_t* lum;
    uint8_t* chr;
    const int* comp;
    int linePair;
    const int* lineA;
    int* outA;
    const int* lineB;
    int* outB;
    int cbStep, crStep, channels, sequence, width, priorLines, lines_, stride;
    int outWidth, outHeight, outStride;
    int resolution = 100; /* the reduced planes' resolution */
    float scaleX, scaleY;
};
int cdcResizeFromTwoInputs(const CdcTwoInputs& a);

int cdcConvertImageIntoIRImage(int chrFlag, const uint8_t* lum, const uint8_t* chr, uint8_t* out, int depth,
                               int width, int height, int totalHeight, int stride, int resolution, int threshold);

/* Marks bad columns in flags (0 bad, 255 good) and points their map entries
 * at good neighbours; *count receives the number of bad-column runs. */
void cdcGetBadPixels_8u(int adaptive, uint8_t region, int* count, int shortLead, int noPadding, int padding,
                        const uint8_t* const* lines, uint8_t* flags, uint16_t* map, int bits, int channels,
                        int sequence, int width, int leftSkip, int rightSkip, int height, int stride, int resX,
                        int resY, int threshold, int maxDistance);

/* Finds the background calibration line in the first (fromTop) or last
 * reference lines of a window (prior lines, then the strip), marks its
 * columns bad and, with fill, writes the attenuation tables (rowTable at
 * window line 0, indexed from -priorLines; colTable at column 0). */
void cdcDetectBGCalibrationLine(int fromTop, int fill, const uint8_t* prior, const uint8_t* const* lines,
                                uint8_t* flags, uint16_t* map, uint8_t* rowTable, uint8_t* colTable, int bits,
                                int channels, int sequence, int width, int height, int priorLines, int priorStride,
                                int resX, int resY, int background, int lumDiff, int* found);

}  // namespace imva

#endif
