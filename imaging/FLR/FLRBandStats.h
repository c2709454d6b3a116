/* Measurements of an object's candidate bands: profile concentration,
 * gaps between bands, the longest band, the regular-set (hatching) test
 * and the marks fill. */
#ifndef FLR_BAND_STATS_H
#define FLR_BAND_STATS_H

#include <cstdint>

#include "FLRRecords.h"

namespace imva {

/* 1 when some stretch of length consecutive elements holds 95 % of the
 * profile's sum (or the profile is not longer than the stretch), else 0. */
int FLRIsProfileConcentrated(const zek_s_Buf* profile, int32_t length);
/* The shortest and longest gap after the first band of an axis's marks
 * into the object's gap fields (axis 1 horizontal, 2 vertical); 0 or -4. */
int FLRGetCandidateGaps(FLRObject* object, int axis);
/* Positions of the longest band of the marks; 0 without a band. */
int32_t FLRLongestCandidateRun(const zek_s_Buf* marks);
/* 1 when the candidate lines across the object's shorter direction are a
 * dense regular set (bars, hatching) rather than form lines. */
int FLRIsRegularLineSet(const FLRObject* object, const FLRParams* params);
/* Sets marks start..end to value: 0; -4 without a buffer; -11 (logged)
 * for a range outside the buffer's elements. */
int FLRFillCandidateMarks(zek_s_Buf* marks, int32_t start, int32_t end, uint8_t value);

}  // namespace imva

#endif
