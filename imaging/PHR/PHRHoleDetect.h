/* Hole detection on the working grid: rows of regular holes along each
 * edge (round or square by a vote of the row), then single slots, double
 * punches and circles, then support by similar aligned neighbours and the
 * cut at the sensitivity's score. */
#ifndef PHR_HOLE_DETECT_H
#define PHR_HOLE_DETECT_H

#include <cstdint>

#include "PHRMatch.h"
#include "PHRPreprocess.h"
#include "PHRRecords.h"

namespace imva {

/* The four working lists, 384 entries each. */
struct PHRHoleLists {
    PHRHoleBox circles[kPHRListRoom];
    PHRHoleBox squares[kPHRListRoom];
    PHRDoubleHoleBox doubles[kPHRListRoom];
    PHRHoleBox ellipses[kPHRListRoom];
    int32_t nCircles, nSquares, nDoubles, nEllipses;
};

/* The detection's least scores, weights and neighbour bonus for a dark
 * backing (BGGray at most 70) or a light one, at the sensitivity L: T1 a
 * single hole's least score, T2 a good row member's, A and B the interior
 * and rim weights of the slot score, C and D those of the square, circle
 * and double scores, E the bonus per supporting neighbour, K the least
 * final score. Scores are on a 1024 scale. */
struct PHRDetectConstants {
    int32_t T1, T2, A, B, C, D, E, K;
    PHRDetectConstants(bool dark, int32_t L);
};

/* Fills the lists from the preprocessed work (its candidate mask keeps the
 * marks of accepted holes and row members). sensitivity is clamped to
 * 0 .. 100. 0, or -4001 when memory runs out or a list fills up (a row's
 * hole that finds its list full, or a single hole that fills its list). */
int PHRDetectHoles(PHRWork* work, const PHRTemplateTable* templates, int32_t sensitivity, PHRHoleLists* lists);

}  // namespace imva

#endif
