/* The shared image utilities that the library's image modules call: typed
 * buffers, numeric helpers, reductions and automatic thresholds, 3 x 3
 * morphology and histogram smoothing, scaling, colour level analysis and
 * histogram peak tests. */
#ifndef IMVA_H
#define IMVA_H

#include "ImvaBuffers.h"
#include "ImvaColorLevel.h"
#include "ImvaMorphology.h"
#include "ImvaNumeric.h"
#include "ImvaPeakTests.h"
#include "ImvaReduce.h"
#include "ImvaScale.h"

#endif
