/* Steps that the object analyses (whole page, second-chance skews and
 * partial pieces) share: filtered profiles and their maxima, the straight
 * edge test, the marks of both directions, the candidate-band check, the
 * deskewed copy of an object and the tracing of the crossing bands. */
#ifndef FLR_OBJECT_STEPS_H
#define FLR_OBJECT_STEPS_H

#include <cstdint>

#include "FLRBlankRuns.h"
#include "FLRRecords.h"
#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace imva {

/* Logged when a group holds four or more candidate lines of one direction
 * (hatching rather than form lines); the object is then only skipped. */
constexpr int kFLRTooManyCandidates = -4000;

/* What the analyses pass down together. */
struct FLRPage {
    zek_s_Image* image;
    FLRParams* params;
    const FLRLineOptions* options;
    FLRLineWork* work;
    FLRWorkBuffers* buffers;
};

/* Maxima of the filtered (F) and raw (P) profiles along x (H) and y (V). */
struct FLRMaxima {
    int32_t fh, fv, ph, pv;
};

/* Copies both projections into their filtered copies, band-filters them,
 * takes the maxima and the border flags. 0 or the first failing status;
 * `failed` (when given) then names the call: 0 copy x, 1 filter x, 2 copy
 * y, 3 filter y. */
int FLRFilterProfiles(const FLRPage& page, FLRObject* object, FLRMaxima* maxima, int* failed = nullptr);

/* 1 (horizontal) or 2 (vertical) when both long edges of the object fit
 * straight lines that stay closer than the thin-object limit, else 0. */
int FLRStraightEdgeKind(const FLRPage& page, const FLRObject* object, const FLRMaxima& maxima, uint8_t colour);

/* Every pixel of the object's box still of the colour becomes kept ink,
 * unless the object is decided. */
void FLRKeepRest(const FLRPage& page, FLRObject* object, uint8_t colour);

/* Marks both filtered profiles for lines of both directions and counts
 * them (y first). 0 or the first failing status; `failed` (when given) then
 * names the call: 0 marks x, 1 marks y, 2 count y, 3 count x. */
int FLRMarkBothDirections(FLRObject* object, const FLRMaxima& maxima, int32_t four, int* failed = nullptr);

/* Clears the marks of the candidate runs of the axis (1 x, 2 y) that hold
 * no long line and lowers the axis's count. 0 or a failing status. */
int FLRDropShortBands(const FLRPage& page, FLRObject* object, int32_t angle, uint8_t colour, int axis);

/* The object sheared so that its lines are axis-parallel, with both shift
 * tables and the object's box in the copy. */
struct FLRDeskewed {
    zek_s_ImageBuf first, second;
    zek_s_Buf shiftA, shiftB;
    zek_s_Rect box;
    FLRBounds bounds;
};

void FLRInitDeskewed(FLRDeskewed* d, uint64_t group);

/* Shears the object's box at the angle and the result again at angle +
 * 90 degrees (twice), or once into `second` (once), and finds the box of
 * the colour in the copy. 0 or the failing status; `failed` (when given)
 * then names the call: 0 first shear, 1 second shear, 2 box search. */
int FLRDeskewObject(const FLRPage& page, const FLRObject* object, int32_t angle, uint8_t colour, bool twice,
                    FLRDeskewed* d, int* failed = nullptr);

/* Whether the first shear moved whole columns (lines of direction 1) or
 * rows (direction 2), so that shift A holds one entry per object column or
 * row as the blank-gap removal reads it. A skew candidate of the other
 * direction shears the other way; its copy does not deskew these lines. */
bool FLRDeskewFits(const FLRObject* object, const FLRDeskewed* d, int dir);

/* Source lines logged with a failing call of the crossing-band tracing
 * (0: the failure is not logged there). */
struct FLRCrossLines {
    int32_t mark, count, next, band;
};

/* After the lines of direction dir are removed: marks the raw projection
 * along them above threshold, and traces, classifies and removes every
 * crossing band (the other direction). A failing marking or count ends the
 * tracing with its status. A band whose trace fails is left undecided (its
 * position arrays would be missing or another band's); with stopAtBand the
 * status is returned at once, otherwise the next band is traced and the
 * call succeeds. */
int FLRTraceCrossBands(const FLRPage& page, FLRObject* object, uint8_t colour, int dir, int32_t threshold,
                       int32_t objectLength, bool stopAtBand, const FLRCrossLines& lines);

/* Logs a failing status with its source line and gives it back. */
int FLRLogError(int line, int status);

}  // namespace imva

#endif
