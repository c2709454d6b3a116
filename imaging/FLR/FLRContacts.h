/* Measurements of the object analyses beyond the plain projections: the
 * projection with line-contact profiles, the comparison of two slices in
 * the widest gap between candidate lines, and the cross check at the two
 * ends of a line band. */
#ifndef FLR_CONTACTS_H
#define FLR_CONTACTS_H

#include <cstdint>

#include "FLRProbe.h"
#include "FLRRecords.h"
#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace imva {

/* Projects the box's pixels equal to the colour along the angle like
 * ZekSkewProjection, and beside each projection counts the pixels labelled
 * 32 or 64 that touch such a pixel. which: bit 0 steep, bit 1 flat. 0; -4
 * a missing steep buffer; -11 a buffer of another mode; -2 no memory. */
int FLRProjectWithLineContacts(const zek_s_Image* image, const zek_s_Rect* box, int32_t angle, uint8_t colour,
                               zek_s_Buf* steep, zek_s_Buf* lineOffsets, zek_s_Buf* steepContacts, zek_s_Buf* flat,
                               zek_s_Buf* columnOffsets, zek_s_Buf* flatContacts, int which);

/* 1 when two slices of the widest gap bracketed by candidate lines are
 * busy or unlike each other (something other than a blank form field lies
 * between the lines), else 0; a failure answers 0 with the status. */
int FLRCompareSlices(FLRObject* object, const zek_s_Image* deskewed, const zek_s_Rect* box,
                     const zek_s_ChunkList* runs, const zek_s_ChunkList* gaps, uint8_t colour, int kind,
                     int* status);

/* 1 when lines of the other direction run through both ends of the
 * object's line band (kind 1 horizontal, 2 vertical), else 0. */
int FLRCheckCrossAtEnds(const zek_s_Image* image, FLRObject* object, const FLRLineWork* work,
                        const FLRParams* params, uint8_t colour, FLRProbe* probe1, FLRProbe* probe2, int kind);

}  // namespace imva

#endif
