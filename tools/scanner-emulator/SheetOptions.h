/* The text forms of the emulator's sheet options: the feeder's list of
 * sheets and events, and a generated document (--document). Each parser
 * throws std::invalid_argument with a message. */
#ifndef VEXO_EMU_SHEET_OPTIONS_H
#define VEXO_EMU_SHEET_OPTIONS_H

#include <string>
#include <vector>

#include "PageSource.h"
#include "ScanGenerator.h"

namespace vexo_emu {

/* A decimal count of at most max; what names it in the message. */
unsigned ParseCount(const std::string& text, unsigned max, const std::string& what);
/* --feeder-width: 8.5 to 14 inches, in 1/100 inch. */
unsigned ParseFeederWidth(const std::string& text);
/* --feeder: sheet counts, "sheet", "multifeed", "jam[:PERMILLE]" and
 * "length:IN" (one sheet that long); the other sheets' lengths are left 0. */
std::vector<SheetSpec> ParseFeeder(const std::string& text);
/* --document and --also-document. sheetLength: where length= may stand
 * (the first document), receives it in 1/100 inch. */
scangen::PageSpec ParseDocument(const std::string& text, unsigned* sheetLength);

}  // namespace vexo_emu

#endif
