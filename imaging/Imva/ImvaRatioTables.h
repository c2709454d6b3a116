/* Tables for scaling by a small rational factor: the position tables of a
 * resolution ratio and the weight products of its cells. */
#ifndef IMVA_RATIO_TABLES_H
#define IMVA_RATIO_TABLES_H

#include <cstdint>

namespace imva {

/* r = source / target (both multiples of 100, target not 0; else -4002)
 * picks numerator / n from the twelve ratios 1/6 .. 1/1 by trunc(1000 r);
 * another ratio gives n = 0 and leaves the numerator unwritten. Every null
 * table pointer gets a zeroed block of n x n ints (-4001 when it cannot be
 * had). Entry i n + j: 60 frac(r j), 60 frac(r i), int(r j), int(r i). */
int ImvaBuildRatioTables(int source, int target, int32_t** first, int32_t** second, int32_t** third,
                         int32_t** fourth, int32_t* numerator, int32_t* denominator);

/* Three tables of n x n rows of 256 ints, row i: v x xw[i] x 60,
 * yw[i] x 60 x v and yw[i] x xw[i] x v. Each table is a zeroed block of
 * n x n row addresses whose rows are separate zeroed blocks. -4001 when an
 * allocation fails (whatever this call built is released and its pointers
 * left null), else 0. */
int ImvaBuildWeightProducts(const int32_t* xWeights, const int32_t* yWeights, int n, int32_t*** first,
                            int32_t*** second, int32_t*** third);
/* Releases a table of ImvaBuildWeightProducts and nulls the pointer. */
void ImvaFreeWeightProducts(int32_t*** table, int n);

}  // namespace imva

#endif
