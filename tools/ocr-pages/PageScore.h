/* Scoring of recognised test pages: the text of a result in reading order
 * and the character error rate against the page's known lines. */
#ifndef VEXO_TOOLS_OCR_PAGES_PAGESCORE_H
#define VEXO_TOOLS_OCR_PAGES_PAGESCORE_H

#include <string>
#include <vector>

#include "OcrStruct.h"

namespace vexo_ocr_pages {

/* The lines of a UTF-8 text file. */
std::vector<std::string> ReadLines(const std::string& path);

/* The blocks' texts ordered by their top edge, top to bottom (bottom to top
 * for a page turned by 180 degrees). */
std::vector<std::string> LinesInReadingOrder(const OcrResult& result, bool turned);

/* Edit distance between the code points of got and truth, white space
 * removed from both, divided by the number of code points of truth. */
double CharErrorRate(const std::string& truth, const std::string& got);

/* All lines joined with line feeds. */
std::string Join(const std::vector<std::string>& lines);

}  // namespace vexo_ocr_pages

#endif
