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
/* Moves points from..to (inclusive, from >= 1) of the stroke to its front:
 * the running arrays are rebased against their values at the point before
 * `from`, gap_run is copied as it is. */
void CutStrokeFront(Stroke* stroke, int32_t from, int32_t to);

/* Closes a traced stroke: box and count, far point and bend, least-squares
 * slant (column per row), bulge side of long diagonal strokes, and its
 * registration in the glyph's lists and longest-stroke slots. The stroke
 * lies in its stroke array at index stroke_no; full lists take no more. */
void FinishStroke(Stroke* stroke, uint8_t maxRow, uint8_t maxCol, uint8_t minRow, uint8_t minCol, int32_t count,
                  int32_t spare, AOWord* word, int32_t columnLimit, int32_t strokeWidth);
/* FinishStroke for the points from..to of a stroke: far point and bend
 * over that chord, the points (and the running sums, rebased) moved to
 * the front, slant from the ranged fit, and the registration with the
 * longest-stroke slots decided by point count alone. */
void FinishSubStroke(Stroke* stroke, int32_t from, int32_t to, uint8_t maxRow, uint8_t maxCol, uint8_t minRow,
                     uint8_t minCol, int32_t count, AOWord* word);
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

/* The corner of a stroke: the inner point farthest from the chord between
 * its ends (points on the stroke's box count a fifth more; the first of
 * equal ones). 1 and its index; 0 for a straight stroke or fewer than
 * three points. The Ex form takes the chord from position `start`. */
int32_t strokeAnalysis(const Stroke* stroke, int32_t* index);
int32_t strokeAnalysisEx(const Stroke* stroke, int32_t* index, int32_t start);
/* 1 when the squared cosine between the segments (a, b)-(c, d) and
 * (e, f)-(g, h) reaches the threshold; 0 otherwise and for a segment of
 * no length. */
int32_t FirstCheckConnectOri(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                             double threshold);
/* 1 when the two strokes' boxes intersect or touch. */
int32_t CheckOverlap(const Stroke* A, const Stroke* B);
/* Looks at the source pixels along the stroke from point *index - 2 for
 * the first change between ink and paper; from there to the stroke's end
 * the destination is painted 255, *index moved there, and 2 returned. 0
 * (nothing changed) for an index outside 3..count - 2 or no change. */
int32_t AOEraseStrokeTail(const uint8_t* source, uint8_t* destination, const Stroke* stroke, int32_t unused1,
                          int32_t unused2, int32_t bytesPerLine, int32_t* index);

/* Traces one stroke down from the seed pixel at (row, column) of a scan
 * image (255 untraced line, 0 background; C columns, R rows, stride S),
 * trying left, below-left, below, below-right and right in turn and
 * keeping a downward or rightward direction; a change of label ends it.
 * Taken pixels become 128, a seed without a step 20. The trace either
 * continues one of the n strokes before `stroke` that ends next to its
 * start (0) or is closed in `stroke` (1); 0 also when no step was made.
 * A trace stops at 200 points; a join that would pass them is not made. */
int32_t strokeConnectByUnClockEx(const uint8_t* labelImage, uint8_t* seed, int32_t row, int32_t column, int32_t C,
                                 int32_t R, int32_t S, Stroke* stroke, int32_t n, AOWord* word);
/* Traces every untraced line pixel of the scan image in row order into the
 * stroke array (1000 records); *count strokes are made. */
void StrokeDecomposeMaxDist(const uint8_t* labelImage, uint8_t* scanImage, Stroke* strokes, int32_t* count,
                            AOWord* word, int32_t C, int32_t R, int32_t S);
/* LineFitLeastSquares over the samples from..to, with n as the count. 0;
 * 90 with slope 1000 for an empty range or no fit. */
int32_t LineFitLeastSquaresRange(const uint8_t* first, const uint8_t* second, int32_t from, int32_t to,
                                 int32_t stride, int32_t n, double* slope, double* intercept);

/* Debug pictures. DrawMatchBox copies the gray image into its colour
 * canvas at the first call, draws (mode 0) a box outline in colour 1 red,
 * 2 green, 3 blue or 4 yellow, clipped to the canvas, and (mode 1) writes
 * "match.tif" and releases the canvas. DrawStrokeSketch writes the gray
 * image with every stroke point in its orientation's colour as
 * "Sketch/<index>stoke.tif" ("SketchS/..." with mode 2); mode 1 releases
 * its canvas. Both write only while debug images are on. */
void DrawMatchBox(const uint8_t* gray, int32_t top, int32_t left, int32_t bottom, int32_t right, int32_t width,
                  int32_t height, int32_t stride, int32_t mode, int32_t colour);
void DrawStrokeSketch(const uint8_t* gray, const Stroke* strokes, int32_t strokeCount, int32_t width, int32_t height,
                      int32_t stride, int32_t index, int32_t mode);
/* Writes the gray image with every marked pixel red as "strokeSection.tif"
 * while debug images are on. */
void DrawStrokeSection(const uint8_t* gray, const uint8_t* marks, int32_t width, int32_t height,
                       int32_t bytesPerLine);

/* Traces one stroke from the seed pixel at (row, column) of a stroke image
 * (255 untaken, stride `step`; the seed's neighbours addressable and the
 * limits keeping the trace inside the image), trying left, below-left,
 * below, below-right and right in turn. Rows and columns stay below 50: a
 * seed outside them makes no trace (0) and limits beyond them are held at
 * 49. Taken pixels become 128, the seed 60, a seed without a stroke 20. A
 * chain joined at a corner is cut there and its rest set back to 255. 0
 * for fewer than two moves (stroke not assigned), else the shape class 1
 * or 2. */
int32_t strokeConnectByUnClock(uint8_t* seed, int32_t row, int32_t column, int32_t columnLimit, int32_t rowLimit,
                               int32_t step, Stroke* stroke);
/* 1 when point p may stay inside the stroke, 0 when it is a corner. */
int32_t strokePointCheck(const Stroke* stroke, int32_t p);
/* qsort order of i32 values, largest first: the second minus the first. */
int AOCompareDescending(const void* a, const void* b);

/* One code of a stroke pair: the position bits of the code point (row x,
 * column y) against each stroke of the pair, or 208 for a falling stroke
 * that continues another. */
struct AOCode {
    uint8_t code;
    uint8_t cur_ori; /* ori of the record's own box: 255 fresh, 0 once a pair's first stroke is applied */
    uint8_t x, y;
    uint8_t paired; /* 1 rising stroke and vertical partner, 0 falling continuation */
    int32_t score;  /* 30, 40 or 50; set by OnlyStrokeIntegrate only */
    uint8_t box_max_x, box_max_y, box_min_x, box_min_y; /* the pair's box; OnlyStrokeIntegrate only */
};

/* ORs the position bits of (x, y) against a box of the given ori into the
 * record; a record without bits first takes those against its own box in
 * cur_ori. */
void AssignCodeOri(int32_t x, int32_t y, int32_t maxX, int32_t maxY, int32_t minX, int32_t minY, AOCode* code,
                   int32_t ori);
/* The partner of a falling stroke that it continues (5), or of a rising
 * stroke: a vertical stroke (1) or a falling one (3). 0 for none; the
 * partner is stored only with a non-zero result. */
int32_t FindClassType(const Stroke* A, const Stroke* strokes, int32_t count, const Stroke** partner);
/* 1 when a rising stroke in the left half of a width x height glyph,
 * taken as the line of its slant through its middle point, meets both the
 * glyph's top row and its left column inside the glyph; else 0. */
int32_t TakePStrokeCheck(const Stroke* stroke, int32_t width, int32_t height);
/* The codes of the glyph's stroke pairs (at most one per stroke). The code
 * array must hold *count + 1 records: the record after the last code is
 * primed as fresh. OnlyStrokeIntegrate also gives each pair code its box
 * and score; StrokeIntegrate leaves them and writes the section picture. */
void OnlyStrokeIntegrate(Stroke* strokes, int32_t* count, AOCode* codes, int32_t* codeCount, int32_t width,
                         int32_t height);
void StrokeIntegrate(int32_t unused, const uint8_t* gray, Stroke* strokes, int32_t* count, AOCode* codes,
                     int32_t* codeCount, int32_t width, int32_t height);
/* Adds the score of the first code 98 among the first `count` to
 * votes[voteIndex]: 1, or 0 when there is none. */
int32_t CrossTemplate(const AOCode* codes, int32_t count, int32_t voteIndex, int32_t* votes);

/* The nine planes of the extraction's work buffer, each rows x stride
 * bytes: five outline planes, then the run lengths (length - 1, at most
 * 255) through every ink pixel in four directions. */
enum StrokePlane {
    kPlaneLeftEdge = 0,
    kPlaneTopEdge,
    kPlaneBottomEdge,
    kPlaneDownLeftEdge,
    kPlaneUpLeftEdge,
    kPlaneRunH,
    kPlaneRunV,
    kPlaneRunRise,
    kPlaneRunFall,
    kStrokePlanes
};

/* Turns a framed glyph image (C columns, R rows, stride S; 0 ink, 255
 * paper) into vertical, horizontal, rising and falling strokes of pen
 * width w, with the glyph's zone and border-band tallies (zone_rows and
 * zone_cols set by the caller). At most 1000 strokes are made. 0. */
int32_t StrokeExtract(const uint8_t* glyph, uint8_t* work, Stroke* strokes, int32_t* count, AOWord* word, int32_t C,
                      int32_t R, int32_t S, int32_t w, int32_t spare);

/* The end flags of a diagonal stroke's end at (row, column) from the ink
 * around it and the outline strokes (the first outlineCount of the array)
 * in the window top..top + rowExtent x left..left + columnExtent. 0. */
int32_t EndClassify(const uint8_t* glyph, const uint8_t* runH, const uint8_t* runV, const uint8_t* runRise,
                    const uint8_t* runFall, int32_t S, int32_t C, int32_t R, const Stroke* strokes,
                    int32_t outlineCount, const Stroke* stroke, int32_t row, int32_t column, int32_t top, int32_t left,
                    int32_t rowExtent, int32_t columnExtent, uint8_t* flags);

/* Whether the glyph's strokes as they lie show a known arrangement: 1 with
 * the angle (0, 90, 180, 270) at which the glyph stands, or 0. The stroke
 * numbers of the word are checked against `count`. */
int32_t AOClassifyWord(const Stroke* strokes, const AOWord* word, int32_t count, int32_t W, int32_t H, int32_t unused,
                       int32_t* angle);

/* The stroke votes of one framed glyph (columns x rows, stride; work: nine
 * planes of rows x stride bytes): its strokes are extracted once, turned
 * by one, two and three quarter turns and classified in each; every
 * decision adds 3 to votes[turn / 90]. Returns the code of the last pass
 * that decided (1, 4, 3, 2), 0 for none or when memory is short. */
int32_t StrokeProc(const uint8_t* glyph, uint8_t* spare1, uint8_t* work, int32_t spare2, int32_t spare3,
                   int32_t spare4, int32_t penWidth, int32_t columns, int32_t rows, int32_t stride, AOWord* word,
                   int32_t* votes, int32_t glyphIndex);

/* Marks the pixels of value 255 of an 8-bit glyph image that lie on long
 * straight runs: 30 vertical, 60 horizontal, 90 rising to the right, 120
 * rising to the left, where one direction's run is strictly the longest.
 * Nothing is marked when the working maps cannot be allocated. */
void StrokeAnalysis(const uint8_t* glyph, uint8_t* marks, int32_t width, int32_t height, int32_t bytesPerLine);

}  // namespace imva

#endif
