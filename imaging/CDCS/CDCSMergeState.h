/* State and helpers the merge module's entries share. */
#ifndef CDCS_MERGE_STATE_H
#define CDCS_MERGE_STATE_H

#include "CDC/CDCEntryStatus.h"

namespace imva {

/* Output size of the last strip-wise carrier-sheet step; 0 after a failed one. */
extern long lCSDstWidth;
extern long lCSDstHeight;

/* The return code and status of a step result of the merge module. */
CdcStatusPair m2sResultPair(int step);

}  // namespace imva

#endif
