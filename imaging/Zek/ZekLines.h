/* The toolkit's line routines that form-line removal runs: projections along
 * a skew angle, region fill and the box of matching pixels, shear, line fits,
 * the band filter of profiles and the conversions between black-and-white
 * and two-valued gray. */
#ifndef ZEK_LINES_H
#define ZEK_LINES_H

#include <cstdint>

#include "Zek.h"

namespace imva {

/* Projections of a rectangle of an 8-bit image along a skew angle: along
 * the steep direction (within 45 degrees of vertical, columns' sums) and
 * the flat direction (rows' sums), with the offset at which each line or
 * column was counted. */

struct zek_s_Rect {
    int32_t iLeft;
    int32_t iRight;
    int32_t iTop;
    int32_t iBottom;
};

constexpr int kZekProjectSteep = 1;
constexpr int kZekProjectFlat = 2;

/* Angle in thousandths of a degree; lines step by the image's iWidth.
 * Mode 1 counts pixels p with p & mask, 2 those without, any other none.
 * `which` bit 0 fills the steep projection (w + spread counters) and the
 * line offsets (h), bit 1 the flat projection (h + spread) and the column
 * offsets (w); buffers grow tracked in their groups. 0, or -2 when a buffer
 * cannot grow (its cpBuf is then null). */
int ZekSkewProjection(int module, const zek_s_Image* image, const zek_s_Rect* rect, int32_t angle, uint8_t mask,
                      int mode, zek_s_Buf* steep, zek_s_Buf* lineOffsets, zek_s_Buf* flat, zek_s_Buf* columnOffsets,
                      int which);

/* Offset of index i for a step of s / 100000 pixel: i x s / 100000 rounded
 * half up (s >= 0). */
inline int32_t ZekStepOffset(int64_t i, int64_t s) {
    const int64_t p = i * s;
    return static_cast<int32_t>(p / 100000 + (p % 100000 > 49999 ? 1 : 0));
}

/* An angle in [0, 180000): the remainder by 180000, plus 180000 when
 * negative. */
inline int32_t ZekNormalizeAngle(int32_t angle) {
    int32_t a = angle % 180000;
    return a < 0 ? a + 180000 : a;
}

/* Region fill of an 8-bit image and the bounding box of matching pixels. */

struct zek_s_Region {
    int32_t iLeft;
    int32_t iRight;
    int32_t iTop;
    int32_t iBottom;
    int32_t iPixelNumber;
    int32_t iBoxWidth;
    int32_t iBoxHeight;
};

/* Gives the 8-connected region of the seed's value that holds the seed the
 * new value, with its exact box and pixel count. The two point lists
 * (iAllocMode 1 tracked in their groups, 2 plain) carry the scan and keep
 * their memory, emptied, for the next call. 0; -24 when the seed already
 * has the new value; -11 a list of another mode; -4 a seed outside the
 * image; -2 no memory (the image is then partly filled). */
int ZekFillRegionByValue(int module, zek_s_Image* image, int32_t seedX, int32_t seedY, uint8_t newValue,
                         zek_s_Region* region, zek_s_Buf* seedList, zek_s_Buf* nextList);

/* A box around the pixels of the rectangle that equal `value` (mode 1) or
 * differ from it (mode 2): the first match from the top sets top and one
 * column, the lowest line with a match the bottom (its leftmost match may
 * widen the box), then columns outside the box are searched in the lines
 * from top to the one above the bottom. So a box whose top and bottom are
 * one line keeps the single column first found, and the bottom line does
 * not widen the box to the right. 0; -4 not 8 bits or another mode; -5 no
 * match. */
int ZekMatchBoundingBox(const zek_s_Image* image, const zek_s_Rect* rect, zek_s_Rect* result, uint8_t value,
                        int mode);

/* Shear of a rectangle of an 8-bit image so that lines at a given angle
 * become horizontal (whole columns move up or down) or vertical (whole rows
 * move left or right), with the shift of every column or row. */

/* Angle in thousandths of a degree: below 45000 or from 135000 (after
 * normalising into 0 .. 180000, -180000 giving 180000) a column shear, else
 * a row shear. The output's image is filled in (bytes per line = width, 8
 * bits, the source's resolutions) over its buffer part, which grows by its
 * allocation mode when short; uncovered pixels hold `fill`. The shift table
 * (optional; grown by its mode) receives one shift per column or row. 0;
 * -2 no memory; -3 a source not of 8 bits; -4 no output, or a block that
 * must grow with an allocation mode other than 1 or 2. */
int ZekShearRegion(int module, const zek_s_Image* source, const zek_s_Rect* region, int32_t angle,
                   zek_s_ImageBuf* output, zek_s_Buf* shiftTable, uint8_t fill);

/* Least-squares lines through point lists, the angle of a line and the
 * largest value of a buffer of int32. */

struct zek_s_Point {
    int32_t x;
    int32_t y;
};

constexpr int kZekFitXOnY = 1; /* steep lines: A = 1 */
constexpr int kZekFitYOnX = 2; /* flat lines: B = 1 */
constexpr int kZekFitBest = 3; /* both, the smaller mean squared residual (ties: y on x) */

/* The line A x + B y + C = 0 through the points, and when asked its quality
 * 0 .. 100 (100 - 5 x the mean squared residual, 0 from 20 on). Null outputs
 * are not written. 0, or -1 for fewer than two points, another mode, or
 * (mode 3) points that all coincide; nothing is written then. */
int ZekFitLine(const zek_s_Point* points, int32_t count, double* a, double* b, double* c, int mode,
               int64_t* quality);

/* atan(-A / B) in degrees, 90 for B = 0. 0, or -4 for a null output. */
int ZekLineAngle(double* angle, double a, double b);

/* The largest of the buffer's int32 values; on an error the result is the
 * code itself (-4 null buffer, -11 no value), also written to status. */
int32_t ZekBufMaxValue(const zek_s_Buf* buffer, int* status);

/* The Fourier transform on plain arrays and the band filter of integer
 * profiles built on it. */

/* ZekFFT on arrays held by pointer variables: an output, cosine, sine or
 * work holder that holds no array gets a zero-filled one (16N, 8N, 8N, 16N
 * bytes) tracked in `group`; a held array is used as it is and must be
 * large enough; a missing table or work holder means a temporary. 0; -4
 * bad arguments; -2 no memory. */
int ZekFFTArray(int module, const double* input, double** outputHolder, int32_t log2Length, int direction,
                int inputKind, double** cosHolder, double** sinHolder, double** workHolder, uint64_t group);

/* Filters the int32 profile in place, block by block of N = 2^k values:
 * forward transform, coefficients 0 .. c - 1 and b + c .. N - 1 cleared
 * (c = (N - b + 1) / 2), inverse, real parts truncated. A tail that is no
 * whole block takes the last results of a pass over the last N values (or
 * of one zero-padded pass when the profile is shorter than N); that pass
 * runs first, on the unfiltered values. The five work records (time block,
 * spectrum, cosine table, sine table, work; each optional) keep their
 * blocks for the next call. 0; -4 k or b negative or no profile; -11 an
 * empty profile or a record that must grow in another mode; -2 no memory
 * (profile unchanged). */
int ZekFFTBandFilter(int module, zek_s_Buf* profile, int32_t k, int32_t b, zek_s_Buf* timeBlock,
                     zek_s_Buf* spectrum, zek_s_Buf* cosTable, zek_s_Buf* sinTable, zek_s_Buf* work);

/* Black-and-white to two-valued gray and back, at either end of form-line
 * removal's 8-bit work. 1-bit rows hold 8 pixels a byte, the leftmost in
 * the most significant bit. */

/* Expands the 1-bit source into the 8-bit result (set bit 128, clear bit
 * 0, the row's bytes past the width 0), with the given bytes per line (at
 * least the width) and the source's size and resolutions. The result's
 * pixels are renewed by its iAllocMode (1 tracked in its group, 2 a plain
 * block, else the caller's buffer). With keepPolarity 0 the source rows are
 * inverted in place first (and stay inverted). 0; -2 no memory (cpData
 * null); -4 a missing record or bytes per line below the width. */
int ZekBWTo2ValueGray(int module, zek_s_Image* source, zek_s_Image* result, int32_t resultBytesPerLine,
                      int keepPolarity);

/* Packs an 8-bit image into 1 bit a pixel: every bit set, then cleared
 * where low <= gray <= high. Result mode 1: `result` is a uint8_t** whose
 * buffer is used, or allocated (plain for group 2, else tracked in the
 * group) when null; modes 2 and 4: `result` is the buffer of `capacity`
 * bytes. 0; -13 a buffer smaller than resultBytesPerLine x height; -2 no
 * memory; -4 another mode or rows shorter than the width. */
int ZekGrayToBW_V2(int module, const uint8_t* gray, int32_t width, int32_t height, uint16_t grayBytesPerLine,
                   uint16_t resultBytesPerLine, uint8_t low, uint8_t high, void* result, uint32_t capacity,
                   int resultMode, uint64_t group);

}  // namespace imva

#endif
