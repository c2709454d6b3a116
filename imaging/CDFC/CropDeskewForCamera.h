/* The camera crop-deskew module: gray conversion, rotation into an output
 * window, boundary tracing, the four-corner warp and the line fits that the
 * page finders build on. Images are packed byte rows, origin top left. */
#ifndef CDFC_CROP_DESKEW_FOR_CAMERA_H
#define CDFC_CROP_DESKEW_FOR_CAMERA_H

#include <cstdint>
#include <functional>

#include "ImvaRecords.h"

namespace imva {

constexpr int32_t kCDFCWarpWidth = 1172;
constexpr int32_t kCDFCWarpHeight = 1046;
constexpr int32_t kCDFCNoMemory = -4001;
constexpr int32_t kCDFCUnsupported = -4002;
constexpr int32_t kCDFCNullResult = -4003;

/* 8-bit gray from `InImage.BitsPerPixel` 24 (three bytes a pixel) through
 * the gray colour filter (1, 2, 3: byte 0, 1, 2) or, with filter 0, the
 * weighted mean; 8-bit input is copied. Sets ImageWidth and ImageHeight.
 * 0; -4002 for another depth (nothing written). */
int32_t CDFCColor2Gray(uint8_t* destination, const uint8_t* source, int32_t red, int32_t green, int32_t blue,
                       NIDATA* data);

/* Rotates the source by `angle` radians into the window left..right x
 * top..bottom shifted by the offsets, with 11-bit fixed-point bilinear
 * sampling; output pixels whose source lies outside stay as they were.
 * Type 1 gray, 3 three-byte, 4 four-byte colour; OutMode (set from
 * ScanMode when 0) gives the bytes written per pixel. A gray source
 * (ScanMode 2) turned as colour is carried into all three channels.
 * 0; -4002 for a colour type on a one-bit or unknown source form. */
int32_t CDFCDeskewOnly(const uint8_t* source, int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                       int32_t bottom, double angle, uint8_t* destination, int32_t type, int32_t xOffset,
                       int32_t yOffset, NIDATA* data);
/* The same rotation into a destination of any content: the output pixels
 * whose source lies outside are set to 0 (those of OutMode's size when the
 * source is colour), as if the destination had been cleared before. */
int32_t CDFCDeskewCleared(const uint8_t* source, int32_t width, int32_t height, int32_t left, int32_t top,
                          int32_t right, int32_t bottom, double angle, uint8_t* destination, int32_t type,
                          int32_t xOffset, int32_t yOffset, NIDATA* data);
/* The dark pixels (at most 128) of each of the rows of a gray plane turned
 * by CDFCDeskewOnly (type 1) into a cleared window 0..columns x 0..rows,
 * without the window; OutMode settled as there. 0. */
int32_t CDFCDarkRowsTurned(const uint8_t* source, int32_t width, int32_t height, int32_t columns, int32_t rows,
                           double angle, int32_t xOffset, int32_t yOffset, NIDATA* data, int32_t* dark);

/* Moves the smallest of four values to the front, the others keeping their
 * order; among equal smallest ones element 2, then 3, 1, 0 is taken. 0. */
int32_t CDFCMinToFront(int32_t values[4]);

/* Labels (1..254 in the label map, 255 elsewhere) the boundaries of the
 * 255 regions that a 0 pixel followed by four 255 pixels opens, while the
 * count is at most 253; counts the closed ones. 0. */
int32_t CDFCTraceBoundaries(const uint8_t* image, int32_t width, int32_t height, int32_t startColumn,
                            int32_t startRow, uint8_t* labels, int32_t* count, int32_t* steps);
/* One boundary trace from the given pixel, labelled 1; a trace that does
 * not close is undone. 0. */
int32_t CDFCTraceFromPoint(const uint8_t* image, int32_t width, int32_t height, int32_t startColumn, int32_t startRow,
                           uint8_t* labels, int32_t* count, int32_t* steps);

/* Maps the four-cornered area (top left, top right, bottom left, bottom
 * right) of a 24-bit source bilinearly onto a 1172 x 1046 x 3 page. With a
 * null *output the page is allocated (the caller frees it with FreeMemory);
 * a page passed in must hold `capacity` bytes of at least that size.
 * Positions outside the source leave their pixel as it was. 0; -4001 no
 * memory; -4002 a depth other than 24 or a page too small. */
int32_t CDFCWarpQuad(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, const double x[4],
                     const double y[4], uint8_t** output, uint64_t capacity, int32_t* outWidth, int32_t* outHeight,
                     NIDATA* data);

/* Least-squares line A x + B y + C = 0 through integer points: type 2 fits
 * y on x, 1 x on y, 3 the one with the smaller mean squared residual; the
 * score is 100 - 5 |residual| (0 from 20 on). 0; -1 for n < 2, another
 * type, or no fit (nothing written). */
int32_t CDFCFitLine(const int32_t* x, const int32_t* y, int32_t n, double* A, double* B, double* C, int32_t type,
                    int64_t* score);
/* b = slope * a + intercept over byte samples `stride` apart. 0; 90 with
 * slope 1000 and intercept 0 when there is no fit. */
int32_t CDFCFitLineBytes(const uint8_t* a, const uint8_t* b, int32_t stride, int32_t n, double* slope,
                         double* intercept);
/* The same fits over signed byte samples, and over int arrays with an int
 * quality. */
int32_t ImvaFitLineBytes(const int8_t* x, const int8_t* y, int32_t stride, int32_t n, double* slope,
                         double* intercept);
int32_t ImvaFitLineArrays(const int32_t* x, const int32_t* y, int32_t n, double* A, double* B, double* C,
                          int32_t type, int32_t* quality);
/* The angle in degrees of the line with coefficients a, b: atan(-a / b),
 * 90 for b = 0. 0; -4003 for a null result. */
int32_t CDFCSlopeToDegrees(double a, double b, double* angle);
int32_t CDFCLineAngle(double a, double b, double* angle);

/* Trims the bands along the four sides of an upright page image (8-bit
 * or three-byte colour by InImage.BitsPerPixel) where no paper colour is
 * seen, judged on a copy reduced to a smaller side of 300 to 599 pixels;
 * writes the trimmed page into the destination (capacity bytes) and its
 * size. 0; -4001 no memory; -4002 another depth or a destination too small
 * for the trimmed page; -4003 no destination. */
int32_t CDFCFillEdge(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, uint8_t* destination,
                     uint64_t capacity, int32_t* outWidth, int32_t* outHeight, NIDATA* data);
/* The page box the trimming keeps (left, top, right, bottom), judged on the
 * reduced copy alone; its statuses but for the destination's. */
int32_t CDFCTrimBox(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, NIDATA* data,
                    int32_t box[4]);
/* Marks with 1 the rows of a width x height page that the trimming's
 * reduced copy is made from, the others with 0. */
void CDFCTrimRows(int32_t width, int32_t height, uint8_t* rows);

/* Cuts the page out of a camera photograph (8-bit gray, or 24-bit with
 * ScanMode 4), turned upright by the orientation analysis and straightened
 * by the best of 21 angles one degree apart, measured by the projections of
 * a copy reduced to about 50 dpi. The new 24-bit page (an image held by
 * *output is freed first) belongs to the caller, who frees it with
 * FreeMemory. 0; -4003 for a width or height of 0; -4002 for another depth
 * or a ScanMode that does not match it; -4001 no memory; the orientation
 * analysis' status. */
int32_t CropDeskewForCameraFindArea(const uint8_t* source, int32_t W, int32_t H, uint16_t resolution,
                                    uint8_t** output, int32_t* desW, int32_t* desH, NIDATA* data);

/* The checks both finders start with, then the orientation analysis of the
 * whole photograph into *degree (-1 when it decides nothing). 0; -4003 for a
 * width or height of 0; -4002 for a missing image, a depth other than 8 or 24
 * or a ScanMode that does not match it; else the analysis' status. `src` and
 * `name` are the caller's source and function names in the log. */
int32_t CDFCOrientPage(const char* src, const char* name, const uint8_t* source, int32_t W, int32_t H,
                       uint16_t resolution, uint8_t** output, const NIDATA* data, double* degree);

/* CDFCOrientPage, with `prepare` (the caller's work that does not need
 * the orientation) run beside the analysis on a thread of its own when the
 * log is off (nothing to keep in order), more than one thread may run and
 * the input is one the analysis accepts; the analysis' calling thread only
 * waits for its team. `prepare` then works on a copy of the record, which
 * replaces the caller's when both are done (the analysis only reads it);
 * the result is true and *prepared holds prepare's status. Otherwise
 * prepare has not run and the result is false. *status is the analysis'. */
bool CDFCOrientPageBeside(const char* src, const char* name, const uint8_t* source, int32_t W, int32_t H,
                          uint16_t resolution, uint8_t** output, NIDATA* data, double* degree,
                          const std::function<int32_t(NIDATA*)>& prepare, int32_t* status, int32_t* prepared);

/* The finders' timing lines go at the logger's timing level: written
 * whenever logging is on. */
constexpr uint32_t kCDFCTiming = 0x80000000u;
/* Milliseconds since a reading of the clock (0 with logging off). */
long CDFCElapsed(uint64_t since);
/* The debug picture of a trial angle's rotation window (w x h) with its
 * dark-row projection drawn in: the first dark[y] pixels of every row y from
 * `from` to `to` - 1 whose count is above `least` and at most w are set to
 * 128, and the window is dumped. Only with debug pictures on. */
void CDFCDumpDarkRows(uint8_t* window, int32_t w, int32_t h, const int32_t* dark, int32_t from, int32_t to,
                      int32_t least, uint16_t resolution);

/* The second finder: the page box on a copy reduced by the smaller side /
 * 600, thresholded from the box centre's histogram; the best of 49 angles
 * 0.2 degree apart around the orientation, scored by the band of darkest
 * rows; the cut-out (three channels with ScanMode 4, else one) trimmed by
 * CDFCFillEdge. The new page (an image held by *output is freed first)
 * belongs to the caller, who frees it with FreeMemory; its first channels
 * x *desW x *desH bytes hold the page. 0; -4003 for a width or height of
 * 0; -4002 for another depth or a ScanMode that does not match it; -4001
 * no memory; the status of the orientation analysis, the scaling, the gray
 * conversion or the trimming. The last argument has no effect. */
int32_t CropDeskewForCameraFindArea2(const uint8_t* source, int32_t W, int32_t H, uint16_t resolution,
                                     uint8_t** output, int32_t* desW, int32_t* desH, NIDATA* data,
                                     int32_t reserved);

}  // namespace imva

#endif
