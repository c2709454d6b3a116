/* Synthetic scans of a document inside a carrier sheet: a clear sleeve with
 * a printed pattern along its top edge, holding a smaller
 * document, on the scanner backing, with the ground truth (the sheet type,
 * the document's corners and angle, the pattern's ends).
 *
 * The sleeve is clear (it tints the backing a little), so the scanner sees
 * the pattern and the document; type 6 may be a black sheet instead.
 * The patterns: types 1, 2 and 5 two rows of eighth-inch cells, 68 of them,
 * on a dark band 0.835 inch deep (type 2 lacks the first 0.197 inch); type 6
 * the small sheet, 24 cells, dark on light or light on a black sheet; types
 * 3 and 4 a solid bar 8.593 or 8.396 inches long, 0.06 to 0.415 inch below
 * the top edge, with a rule 0.475 inch below it. */
#ifndef VEXO_CARRIER_SHEET_H
#define VEXO_CARRIER_SHEET_H

#include <set>

#include "ScanGenerator.h"

namespace scangen {

/* The printed cells of a cell pattern: the bright cells of its two rows. */
struct CellPattern {
    int cells;
    std::set<int> brightA, brightB;
    double depthA, depthB; /* top of each row below the pattern's top line, inches */
    double endOffset;      /* where the band ends beyond the last cell, inches */
};
/* The cell pattern of type 1, 2, 5 or 6; null for the bar types. */
const CellPattern* CellPatternOf(int type);

/* The band depth of the cell patterns and the rule depth of the bar types. */
constexpr double kCellBandDepth = 0.835;
constexpr double kBarRuleDepth = 0.475;

struct CarrierSheetSpec {
    int type = 1;             /* 1 to 6 */
    bool blackSheet = false;  /* type 6 only: light print on a black sheet */
    int dpi = 100;
    int dpiY = 0;             /* down the page, when it differs from dpi (a scanner's optical rows) */
    int channels = 1;
    Backing backing = Backing::Light;
    double angle = 0;         /* the sheet and its document, degrees as PageSpec's */
    bool turnedOver = false;  /* the sheet fed face down: its pattern reads mirrored */
    bool rear = false;        /* the duplex rear: the whole scan seen from behind */
    /* the document, inches; its top-left corner in the sheet (from the
     * sheet's top-left corner, below the pattern) */
    double docWidth = 5.0, docHeight = 7.0;
    double docLeft = 1.0, docTop = 0.85; /* by default against the pattern */
    IdCard idCard = IdCard::None; /* an ID card's face as the document (size it 3.14 x 1.89) */
    double sleeve = 0;            /* the document in a laminating sleeve: a clear margin this wide around it */
    /* the sheet's top-left corner on the scan before it turns (it turns about its centre), inches */
    double sheetLeft = 0.3, sheetTop = 0.3;
    /* 0: the unturned sheet plus 0.3 inch beyond it (0.6 below); a turned sheet needs more */
    double scanWidth = 0, scanHeight = 0;
    uint32_t seed = 1;
};

struct CarrierSheetTruth {
    int type;                 /* as the spec */
    double angle;             /* the document's angle on the scan (the rear's is negated) */
    double sheetWidth, sheetLength;
    Point docCorners[4];      /* top-left, top-right, bottom-right, bottom-left of the document, scan pixels */
    Point patternEnds[2];     /* the pattern's leftmost and rightmost points on its top line, scan pixels */
    bool patternMirrored;     /* the pattern reads mirrored on this scan */
    double docWidthPx, docHeightPx; /* the document's size, pixels */
};

/* The sheet's outline, inches: type 6 is the small sheet; its length is
 * its pattern band (the bar types' rule depth) and 12.59 (4.07) below it. */
double SheetWidth(int type);
double SheetLength(int type);

/* The page spec of the document inside the sheet, with the sheet as its backdrop. */
PageSpec CarrierSheetPage(const CarrierSheetSpec& spec);
CarrierSheetTruth CarrierSheetGround(const CarrierSheetSpec& spec);
Page RenderCarrierSheet(const CarrierSheetSpec& spec, CarrierSheetTruth* truth);

}  // namespace scangen

#endif
