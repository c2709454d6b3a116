/* Analysis of one line-like object along its skew, and the small routines
 * on the object record that the object analyses share: the object's
 * length, the candidate marks and their runs, the profile copy and the
 * border flags. */
#ifndef FLR_LINE_OBJECT_H
#define FLR_LINE_OBJECT_H

#include <cstdint>

#include "FLRRecords.h"

namespace imva {

/* Border flags: per side, inside the image or leaving it. */
constexpr uint8_t kFLRTopInside = 1, kFLRTopOutside = 2;
constexpr uint8_t kFLRBottomInside = 4, kFLRBottomOutside = 8;
constexpr uint8_t kFLRLeftInside = 16, kFLRLeftOutside = 32;
constexpr uint8_t kFLRRightInside = 64, kFLRRightOutside = 128;

/* Labels one horizontal (kind 1) or vertical (kind 2) line object: a thin
 * one as a whole by a fill from the seed, a thick one band by band when a
 * single band crosses it. 0, the projection's or the fill's failure, or -4
 * for another kind. */
int FLRAnalyseLineObject(zek_s_Image* image, FLRLineWork* work, FLRParams* params, int32_t seedX, int32_t seedY,
                         FLRObject* object, uint8_t colour, FLRWorkBuffers* buffers, int kind,
                         const FLRLineOptions* options);

/* Length of the first run of the axis's projection (one zero bridged),
 * scaled by the angle; written to the object. -4 for another axis. */
int32_t FLRGetObjectLength(FLRObject* object, int axis, int32_t angle);

/* Runs of the axis's marks and those whose peak reaches nine tenths of the
 * length across. 0 or -4. */
int FLRCountCandidateLines(FLRObject* object, int axis);

/* Marks 1 around every count above the threshold. 0; -4; -11; -5 for an
 * empty profile; -2 no memory. */
int FLRMarkCandidateLines(const zek_s_Buf* profile, zek_s_Buf* marks, int32_t threshold, int32_t before,
                          int32_t after);

/* The axis's projection into its filtered copy. 0, -2 or -4. */
int FLRCopyProjection(FLRObject* object, int axis);

/* Which sides of the object's skewed frame stay inside the image. 0. */
int FLRGetBorderFlags(const zek_s_Image* image, FLRObject* object);

/* Grows a buffer to hold bytes, zero-filled: mode 1 tracked (half again
 * more), mode 2 a library block of one and a half times. 0, -2, or -11
 * for another mode. The used bytes are not cleared. */
int FLRGrowBuffer(zek_s_Buf* buffer, uint32_t bytes);

}  // namespace imva

#endif
