/* Tracing of candidate bands across a line object: per position along the
 * object the run of line pixels inside the band, followed past the band's
 * ends, with a histogram of run thicknesses; the classification of each
 * position by the thickness windows; and the drivers that trace, classify
 * and remove every candidate band of an object. */
#ifndef FLR_TRACE_H
#define FLR_TRACE_H

#include <cstdint>

#include "FLRRecords.h"
#include "Zek/Zek.h"

namespace imva {

/* Position flags of a trace. */
constexpr uint8_t kFLRPosEmpty = 1;      /* no line pixel */
constexpr uint8_t kFLRPosSplit = 2;      /* more than one run in the band */
constexpr uint8_t kFLRPosMain = 4;       /* thickness in the main window */
constexpr uint8_t kFLRPosSecond = 8;     /* in the second window */
constexpr uint8_t kFLRPosThin = 16;      /* below both windows */
constexpr uint8_t kFLRPosBetween = 32;   /* between the windows' minima */
constexpr uint8_t kFLRPosThick = 64;     /* above the windows */
constexpr uint8_t kFLRPosTooThick = 128; /* 80 pixels or more */

/* Every candidate band of the object across a line of the kind (1
 * horizontal, 2 vertical): trace, windows, classification, removal. 0 or
 * -4 for another kind. */
int FLRTraceCandidateLines(zek_s_Image* image, FLRObject* object, FLRLineWork* work, FLRParams* params,
                           const FLRLineOptions* options, uint8_t colour, int kind);

/* The same for the bands of a range list, in list order. */
int FLRTraceListedLines(zek_s_Image* image, FLRObject* object, FLRLineWork* work, FLRParams* params,
                        const FLRLineOptions* options, uint8_t colour, const zek_s_ChunkList* bands, int kind);

/* The run of each object position inside profile positions first..last.
 * 0; -2 when the position arrays cannot grow; -4 for another kind. */
int FLRTraceBand(const zek_s_Image* image, FLRObject* object, FLRLineWork* work, const FLRParams* params,
                 int32_t first, int32_t last, uint8_t colour, int kind);

/* The thickness class of every traced position into its flags. 0 or -4. */
int FLRClassifyThickness(const FLRObject* object, FLRLineWork* work, const FLRParams* params, int kind);

}  // namespace imva

#endif
