/* The template method: cell grids of many widths slid along the gap map
 * of the zone, scored on how their cell boundaries fall on empty columns
 * and their centres on ink, confirmed by reading the first letter, and the
 * winning grid written as one character box per cell. */
#ifndef IMVA_MRD_TEMPLATE_H
#define IMVA_MRD_TEMPLATE_H

#include <cstdint>

#include "MRDContext.h"

namespace imva {

struct MRDTemplate {
    int32_t* boundaries; /* cells + 21: left margin, cell boundaries, right margin */
    int32_t* centres;    /* cells */
    int32_t cells, lineWidth, pitch;
};

/* The 44-, 36- and 30-character groups, in this order. */
struct MRDTemplateSet {
    int32_t counts[3];
    MRDTemplate* groups[3];
};

constexpr uint8_t kMRDFirstNone = 0, kMRDFirstP = 1, kMRDFirstV = 2, kMRDFirstCard = 3;

/* 0, or -4001 with whatever was built left for MRDTemplateFree. */
int32_t MRDTemplateCreate(MRDTemplateSet* set);
void MRDTemplateFree(MRDTemplateSet* set);
/* The cell pitch from the distances between every second run of the gap
 * map rows given (a negative row is skipped); 0 when none. */
int32_t MRDEstimatePitch(const uint8_t* gap, int32_t w, int32_t h, int32_t row1, int32_t row2, int32_t row3);
/* The letter of a box by the vote of the letter networks ('?' when none
 * or no database). */
char MRDReadLetter(const uint8_t* gray, int32_t w, int32_t h, int32_t left, int32_t top, int32_t right,
                   int32_t bottom);
/* Sets kind from the letter of the box: P 1, V 2, A, C or I 3; any other
 * answer leaves it. */
void MRDFirstCharKind(const uint8_t* gray, int32_t w, int32_t h, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, uint8_t* kind);
/* Places the cells of the zone's lines: 0, or -4002 when no grid of the
 * searched groups is accepted (the lines are then unchanged). rows[3] are
 * the centre rows, bands[3][2] top and bottom of each line. */
int32_t MRDTemplateMethod(const uint8_t* gap, const uint8_t* gray, int32_t w, int32_t h, const int32_t rows[3],
                          const int32_t bands[3][2], const MRDTemplateSet* set, MRDLine* lines, bool threeLine,
                          uint8_t kind, int32_t startColumn);

}  // namespace imva

#endif
