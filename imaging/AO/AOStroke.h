/* Stroke records of the stroke analysis for Chinese text, and the routines
 * that clear, copy, classify, finish and quarter-turn them.
 *
 * Strokes are traced in a normalised 8-bit glyph image (0 ink, 255 paper,
 * 128 outside the page). Inside a record "x" is always a row and "y" a
 * column of that image; all coordinates are bytes. */
#ifndef AO_STROKE_H
#define AO_STROKE_H

#include <cstdint>

namespace imva {

constexpr int32_t kStrokePoints = 200;   /* points a stroke record holds */
constexpr int32_t kStrokeRecords = 1000; /* strokes per stroke array */
constexpr int32_t kWordListCapacity = 200;

/* Orientation codes. */
constexpr uint8_t kStrokeHorizontal = 1;
constexpr uint8_t kStrokeVertical = 2;
constexpr uint8_t kStrokeRising = 4;  /* the row falls as the column grows */
constexpr uint8_t kStrokeFalling = 8; /* the row grows with the column */

struct Stroke {
    uint8_t list_x[kStrokePoints];
    uint8_t list_y[kStrokePoints];
    uint8_t max_x, max_y, min_x, min_y;
    uint8_t ori;
    uint8_t end_flags1; /* upper end: 16 horizontal left, 1 right, 4 vertical above, 64 below */
    uint8_t end_flags2; /* lower end */
    int32_t stroke_no;
    double slant;
    double bend;
    double bend_offset;
    uint32_t far_x, far_y, far_index;
    uint8_t bend_side; /* 0 unset, 1 or 2 side of the bulge, 3 straight */
    int32_t mark_count; /* never set: always 0 */
    uint32_t mark_aux;
    int32_t weight;
    int32_t side_sum1[kStrokePoints];
    int32_t side_sum2[kStrokePoints];
    int32_t steps_a[kStrokePoints];
    int32_t steps_b[kStrokePoints];
    int32_t steps_c[kStrokePoints];
    int32_t gap_run[kStrokePoints];
    int32_t gap_peak;
    int32_t point_count;
};

/* Stroke statistics of one glyph. Orientation index: 0 horizontal,
 * 1 vertical, 2 rising, 3 falling. Border bands: top, bottom, left, right. */
struct AOWord {
    int32_t rising_side1[kWordListCapacity];
    int32_t rising_side1_count;
    int32_t falling_side1[kWordListCapacity];
    int32_t falling_side1_count;
    int32_t rising_rest[kWordListCapacity];
    int32_t rising_rest_count;
    int32_t falling_rest[kWordListCapacity];
    int32_t falling_rest_count;
    int32_t longest_horizontal; /* stroke numbers; 0 is both none and stroke 0 */
    int32_t longest_vertical;
    int32_t longest_rising;
    int32_t longest_falling;
    int32_t longest_any;
    uint8_t zone_counts[3][3][4];
    uint8_t edge_counts[4][4];
    int32_t zone_rows[2];
    int32_t zone_cols[2];
};

/* Clears the box (minima to `start`), ori, the measures, the far point,
 * bend_side, the mark counts and the point count; the points, end flags,
 * stroke_no, far_index, weight and the per-point arrays stay. */
void InitialStroke(Stroke* stroke, uint8_t start);
/* Clears the four list counts and the five longest-stroke slots. */
void InitialAOWord(AOWord* word);
/* Copies the points, box, ori, slant and point count (at most 200 points). */
void CopyStroke(Stroke* destination, const Stroke* source);
/* slant and ori from the stroke's chord, the chord starting after position
 * `start`. A stroke of no points or more than 200 is left alone. */
void AssignStrokeOri(Stroke* stroke, int32_t start);
void AssignStroke(Stroke* stroke, uint8_t maxRow, uint8_t maxCol, uint8_t minRow, uint8_t minCol, int32_t count,
                  int32_t start);
/* Copies source points first..last (inclusive) to the destination's start
 * and classifies them; a range that is empty, starts before 0 or does not
 * fit the source's points or the 200-point record is refused (nothing
 * written). */
void CopyStrokeEx(Stroke* destination, const Stroke* source, int32_t first, int32_t last);

/* Closes a traced stroke: box and count, far point and bend, least-squares
 * slant (column per row), bulge side of long diagonal strokes, and its
 * registration in the glyph's lists and longest-stroke slots. The stroke
 * lies in its stroke array at index stroke_no; full lists take no more. */
void FinishStroke(Stroke* stroke, uint8_t maxRow, uint8_t maxCol, uint8_t minRow, uint8_t minCol, int32_t count,
                  int32_t spare, AOWord* word, int32_t columnLimit, int32_t strokeWidth);
/* Fits second = slope * first + intercept over byte samples `stride`
 * apart. 0; 90 with slope 1000 and intercept 0 when count <= 0 or all
 * first samples are equal. */
int32_t LineFitLeastSquares(const uint8_t* first, const uint8_t* second, int32_t stride, int32_t count,
                            double* slope, double* intercept);
/* True when the end-to-end chords of the two strokes lie within about 33
 * degrees of each other. */
bool StrokesParallel(const Stroke* a, const Stroke* b);

/* The strokes and statistics of the glyph turned by a quarter turn: point
 * (row, column) becomes (size - column, row). Stroke k stays stroke k. */
void AOTurnWordQuarter(const Stroke* source, Stroke* destination, const AOWord* sourceWord, AOWord* destinationWord,
                       int32_t count, int32_t unused, int32_t size);

}  // namespace imva

#endif
