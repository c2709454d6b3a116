/* The line-analysis toolkit: tracked memory, status codes, records, contour
 * shape and Fourier routines. */
#ifndef ZEK_H
#define ZEK_H

#include "ZekContourShape.h"
#include "ZekFourier.h"
#include "ZekGrow.h"
#include "ZekMemory.h"
#include "ZekRecords.h"
#include "ZekStatus.h"

#endif
