/* Whether a scanned gray page shows a generated document's rendered text
 * upright: the page's ink, cell by cell over the document, against the text
 * as the scan generator rendered it before its turn. */
#ifndef VEXO_TEST_UPRIGHTCHECK_H
#define VEXO_TEST_UPRIGHTCHECK_H

#include <string>

#include "EmulatedScanner.h"
#include "ScanGenerator.h"

namespace vexo_test {

/* The page lies as the upright document does (across or upright) and its ink
 * follows the upright rendering of `doc` (its dpi, size, turn and seed) far
 * better than the same page turned by 180 degrees does, away from the
 * document's edges (its marks are not turned with its content). */
void ExpectUpright(const PnmImage& page, const scangen::PageSpec& doc, const std::string& what);

}  // namespace vexo_test

#endif
