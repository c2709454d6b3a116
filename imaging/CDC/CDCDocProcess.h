/* Dark-border cutting: how far the crop box must shrink on each side so
 * that no dark band along the skewed document stays inside it. */
#ifndef CDC_DOC_PROCESS_H
#define CDC_DOC_PROCESS_H

#include <cstdint>

#include "CDCRecords.h"
#include "ImvaColorRecords.h"

namespace imva {

int cdcCutBorderIndep(int* cut, const uint8_t* image, int a, int b, int first, int end, int c, int d, long e, long f,
                      int positions, int g, int h, int l, int m, int o, int t, double angle);
/* Cut lengths (top, left, right, bottom) in analysis pixels; with selected
 * set only the sides whose enable is non-zero are measured. */
int cdcCutDarkBorder(int selected, const CDC_INFO* info, const int* enables, int cut[4], int l, double angle);
/* Dark-border measurements. Each run-length element is raised to the length
 * of the leading run of matching pixels of its line (mask value: 0 and 255
 * exactly, others all their bits set on a pixel other than 255; infrared:
 * above 175). Results: 1, -2 for a null pointer. */
int cdcDetectOutOfImage(int* runs, const uint8_t* mask, int lines, int maxRun, long lineStep, long runStep,
                        uint8_t value);
int cdcDetectOutOfIRImage(int* runs, const uint8_t* ir, int lines, int maxRun, long lineStep, long runStep);
/* The four sides' out-of-image depths (top, bottom per column; left, right
 * per row); a failing side's result becomes *status, which is returned. */
int cdcDetectOutOfImageSides(int* top, int* bottom, int* left, int* right, const uint8_t* mask, int width,
                             int height, long bytesPerLine, int infrared, int extended, int* status);
/* Adds +1 per sample whose bits under the mask are set, else -1. */
int cdcGetDataLine(int* accumulator, int elements, const uint8_t* image, int firstLine, int samples, int lines,
                   long sampleStep, long lineStep, uint8_t bitMask);
/* Whether a colour table (weights in percent) describes a dark strip. */
bool cdcIsDarkColorTable(const BGPColorEntry* colors, int count);
/* The size of the scaled copy that the dark-strip test hands to the colour
 * detection. */
void cdcDarkStripScaledSize(int w, int h, int resX, int resY, int* scaledW, int* scaledH);
/* Sets *isDark when the strip is mostly dark content: 1, 2 too small, -2,
 * -4, -9 or the failure of the scaling or the colour detection. */
int cdcDetectDarkBorder(int* isDark, const uint8_t* strip, int bitsPerPixel, int channels, int sequence, int width,
                        int height, long bytesPerLine, int resX, int resY);
/* Whether a colour is dark (luma below bg) and near neutral by the band
 * fill's chroma limits. */
bool cdcIsDarkNeutral(int r, int g, int b, int bg, int strong);
/* The fill found for one line of the dark-band fill. */
struct CdcLineFill {
    int state; /* 0 unchanged, 1 value found, 2 take the previous lines' fill */
    int value[3];
};
/* Repaints the band of depth[i] + 1 pixels of each line crossing one side
 * (edge pixel of line 0, signed steps between lines and inward): with the
 * given colour, or with the background sampled s4 deep just inside the band
 * on the line and its neighbours within r4, plus noise of +-noise from
 * rand(). A fill darker than bg repaints only the out-of-image part. The
 * caller's fill holds one record per line (cleared here). */
int cdcFillDarkBand(const int* depth, const int* out, int lines, uint8_t* edge, long lineStep, long inStep,
                    int extent, int channels, const int* offsets, int bg, int given, const int* colour, int d,
                    int s4, int r4, int h2f, int sharePercent, int tolerance, int noise, int strong,
                    CdcLineFill* fill);
/* One side of the dark-border erosion: the page's lines crossing the side
 * (edge pixel of line 0, signed steps between lines and one pixel inward)
 * and the side's lengths in pixels. */
struct CdcSideErosion {
    int strong = 0, given = 0;
    const int* colour = nullptr;  /* the given colour R, G, B (gray: the first) */
    int across = 1;               /* 1 top and bottom, 0 left and right */
    const int* out = nullptr;     /* out-of-image depth per line, or null */
    int mixed = 0, darkStrip = 0;
    uint8_t* edge = nullptr;
    int channels = 1;
    const int* offsets = nullptr; /* channel offsets of R, G, B */
    int lines = 0;
    long lineStep = 0, inStep = 0;
    int extent = 0;
    int M = 0, ML = 0, e1 = 0, K = 0, Q = 0; /* margin depth and length, 0.01 in, corner zone, allowance */
    int bg = 104, brightMargin = 8;
    int R14 = 0, b0 = 1, S4 = 0, c0 = 0, h2 = 0, G6 = 0, I1 = 0; /* run, step, notch, smoothing, gap, inch */
    int d = 0, s4 = 0, r4 = 0, h2f = 0;                         /* look-ahead and fill sampling */
};
/* Measures, cleans and repaints the dark band of one side in place: 1 (also
 * when the side is too shallow), -2, -9. */
int cdcErodeDarkBorderIndep(const CdcSideErosion& side);
/* The mixed-document rule over a colour table (small or large document). */
bool cdcIsMixedDocument(const BGPColorEntry* colors, int count, bool small);
/* The erosion's threshold from the largest colour, or -1 when it sets none. */
int cdcAdaptiveThreshold(const BGPColorEntry& first);
/* Erodes the dark borders of the sides flagged in sides (top, left, right,
 * bottom) of a gray or colour page in place: 1, 2 too small or card-sized,
 * -2, -4, -9 or a called routine's failure. The margins are the expected
 * border depths in inches. */
int cdcErodeDarkBorder(int adaptive, int strong, const int* sides, int marginLimit, int given, const int* colour,
                       uint8_t* page, int bitsPerPixel, int channels, int sequence, int width, int height,
                       long bytesPerLine, int resX, int resY, int infrared, const uint8_t* mask, long maskBytesPerLine,
                       int bgFound, int bgLevel, int fixedFlag, int fixedThreshold, double top, double left,
                       double right, double bottom);
/* Corner building blocks. A corner is its corner pixel and two signed steps
 * (stepX along the edge, stepY inward); a profile or template holds the
 * depth per column from the corner, with index 0 at the pointer given and M
 * margin entries on each side. Results: 1 done, -2 bad arguments, -9 no
 * memory. */
/* Clears both flags when the band of depth lines along one side is dark. */
int cdcCheckBorderColor(double ratio, int* doDetect1, int* doDetect2, const uint8_t* start, int bytesPerPixel,
                        const int* channel, int depth, int length, long stepIn, long stepAlong, int resX, int resY,
                        int minDarkLines, int minDarkPixels);
/* Measures the dark depth of L + M columns of one corner; sets *hasDetected
 * and cleans the profile when it is a corner and not a border. */
int cdcDetectCornerOfImage(int* hasDetected, int type, int* profile, const uint8_t* corner, int bytesPerPixel,
                           const int* channel, int width, int height, long stepX, long stepY, int resX, int resY,
                           int L, int M, int D, int G);
/* The round (1) or straight-cut (2) corner template, sized from the profile
 * when one is given. */
int cdcCreateCornerFilter(int type, int* filter, const int* profile, int L, int M, int D, int minWidth,
                          int minHeight);
/* Sets *hasChecked when the profile matches the template within the shifts. */
int cdcCheckCorner(double excessWeight, int* hasChecked, int type, const int* profile, int N, int maxDepth,
                   const int* filter, int segment, int minRise, int shiftX, int shiftY, int keepCount, int minDepth,
                   int minFilterScore, int minProfileScore);
/* Smooths the profile over 2 * radius + 1 entries (its margins are
 * overwritten) and paints the corner it describes with the fill bytes. */
int cdcFillCornerOfImage(int* profile, uint8_t* corner, int bytesPerPixel, int width, int height, long stepX,
                         long stepY, int L, const uint8_t* fill, int radius);
/* The same fill from a copy of the profile, smoothed, or with a radius below
 * 1 by the fixed profile as it is. Nothing in the library calls it. */
int cdcFillFixedCornerOfImage(const int* profile, const int* fixedProfile, uint8_t* corner, int bytesPerPixel,
                              int width, int height, long stepX, long stepY, int L, const uint8_t* fill, int radius);
/* The fill's two steps: the box smoothing of L entries (radius below 1: a
 * copy; else the radius margin entries on each side of profile are set to
 * its end values first), and the painting of depth[x] pixels (at most
 * height) inward in each of the first min(L, width) columns. */
void cdcSmoothCornerProfile(int* profile, int L, int radius, int* smooth);
void cdcPaintCornerDepths(const int* depth, uint8_t* corner, int bytesPerPixel, int width, int height, long stepX,
                          long stepY, int L, const uint8_t* fill);
/* Writes 1 to *doCutCorner when the triangle of one of the four corners of a
 * one-byte mask holds enough bytes below 2 (outside the document), else 0;
 * -2 for a null pointer or a size or stride below 1. */
int cdcDetectOutOfDocumentCorners(int* doCutCorner, const uint8_t* mask, int width, int height, int bytesPerLine,
                                  int cornerWidth, int cornerHeight, double ratio);

}  // namespace imva

#endif
