/* The multi-stream list: the gray and black-and-white outputs MultiStream
 * makes from one page, held for GetMultipleImage. */
#ifndef IMVA_INTERFACE_MULTI_STREAM_H
#define IMVA_INTERFACE_MULTI_STREAM_H

#include <stdint.h>

#include "ImvaRecords.h"

namespace imva {

/* Makes the outputs of the page (status: their count); a list not fetched
 * from an earlier call is released first. */
long MultiStreamInternal(const uint8_t* pSrc, void* unused, NIDATA* pNi, long* pStatus);
/* Whether the list holds an output. */
bool MultiStreamPending();
/* Hands out the first output of the kind OutImage.OutMode asks (the first
 * of any kind when it is 0) into *pDes; the status is the count left. */
long MultiStreamHandOut(uint8_t** pDes, NIDATA* pNi, long* pStatus);
void ReleaseMultiStream();

}  // namespace imva

#endif
