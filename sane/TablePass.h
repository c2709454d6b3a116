/* The page-wide byte lookups of the output steps (gamma tables, colour
 * curves), split over the OpenMP team as the page copies are: each byte goes
 * through the table on its own, so the pieces give the bytes of one pass. */
#ifndef VEXO_SANE_TABLEPASS_H
#define VEXO_SANE_TABLEPASS_H

#include <cstddef>
#include <cstdint>

namespace ovrsane {

/* p[i] = table[p[i]] for the n bytes. */
void ApplyTable(uint8_t* p, size_t n, const uint8_t* table);

/* Each whole three-byte pixel of the n bytes through three tables, its first
 * byte through t0, the second through t1, the third through t2; bytes past
 * the last whole pixel are left as they are. */
void ApplyTables3(uint8_t* p, size_t n, const uint8_t* t0, const uint8_t* t1, const uint8_t* t2);

}  // namespace ovrsane

#endif
