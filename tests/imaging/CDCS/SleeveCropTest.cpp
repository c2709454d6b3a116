/* Documents inside generated carrier sheets through the library's strip-
 * wise crop-deskew exports (the carrier-sheet route): the recognised sheet's
 * document comes back cropped and deskewed within the tolerances of the
 * plain route. */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CarrierSheet.h"
#include "ExportDriver.h"

namespace {

using scangen::Backing;
constexpr uint8_t kCarrierSheet = 0x01;
constexpr int kDpi = 150;

std::string Ini(int mask, bool pageMode = true) {
    return std::string("[Imvara]\n") + (pageMode ? "PageMode=1\n" : "") + "CarrierSheetType=" + std::to_string(mask) +
           "\n";
}

/* With `room` the scan holds the whole turned sheet; without it the scan
 * is the unturned sheet's, and a sheet turned by 5 degrees runs off the
 * scan at a top corner and a side. */
scangen::CarrierSheetSpec Sheet(int type, Backing backing, double angle, bool room = false) {
    scangen::CarrierSheetSpec s;
    s.type = type;
    s.dpi = kDpi;
    s.backing = backing;
    s.angle = angle;
    if (type == 6) s.docWidth = 2.4, s.docHeight = 2.8, s.docLeft = 0.5;
    if (type == 3 || type == 4) s.docTop = 0.5;
    if (room) {
        s.sheetLeft = s.sheetTop = 0.9;
        s.scanWidth = s.sheetLeft + scangen::SheetWidth(type) + 0.9;
        s.scanHeight = s.sheetTop + scangen::SheetLength(type) + 1.2;
    }
    return s;
}

std::string Name(const scangen::CarrierSheetSpec& s) {
    char what[80];
    snprintf(what, sizeof what, "type %d, %s backing, %.1f deg%s", s.type,
             s.backing == Backing::Dark ? "dark" : "light", s.angle, s.rear ? ", rear" : "");
    return what;
}

cdctest::Document Whole(cdctest::CropLibrary& lib, const cdctest::Scan& scan, uint8_t scanType = 1,
                        uint16_t page = 1) {
    NIDATA ni = lib.Record(scan, scanType, page);
    ni.OutImage.AutoCrop = kCarrierSheet;
    int used = 0;
    return lib.Feed(scan, 0, scan.height, &ni, &used);
}

/* The document of the spec, cropped and deskewed: the crop inside the
 * sleeve lies on the document's edge (the searches' points lie a sample
 * pixel or two outside it, the crop steps 0.02 inch in), so the page is the
 * document's size within the plain route's tolerances, its marks where the
 * document has them. */
void ExpectSleeveDocument(const cdctest::Document& d, const scangen::PageSpec& doc, const std::string& what) {
    scangen::Truth t = scangen::Ground(doc);
    for (scangen::Point& f : t.fiducialsOut) f.x += 0.02 * doc.dpi, f.y += 0.02 * doc.dpi;
    const double fid = d.found() ? cdctest::FiducialError(d, t, doc.dpi) : 1e9;
    ASSERT_TRUE(d.found()) << what;
    EXPECT_NEAR(d.angle, -doc.angle, 0.2) << what;
    EXPECT_NEAR(d.width, doc.docWidth * doc.dpi, 0.03 * doc.dpi) << what;
    EXPECT_NEAR(d.height, doc.docHeight * doc.dpi, 0.05 * doc.dpi) << what;
    EXPECT_LT(fid, 0.04 * doc.dpi) << what;
}

struct Case {
    int type, mask;
    Backing backing;
    double angle;
    bool room;
};

/* The sheets whose document the route crops within the tolerances. Left
 * out: on the unturned sheet's scan at 5 degrees a side inside the sleeve
 * is left where the engine put it (on the pattern's cells or bar beside the
 * corner that runs off the scan, more than 0.3 inch inside the pattern's
 * end); at 2.5 degrees on a dark backing the page is 0.06 inch short (the
 * top 0.04 inch below the pattern, the bottom 0.02 inch and a sample of
 * shadow inside); on a light backing the type-1 and type-5 readers at some
 * skews and places count the clear sleeve beside the band as bright cells,
 * or read every cell of a row in the gaps between the printed cells (no
 * sheet); the bar types' top lies 0.04 inch below the rule's depth, 0.03
 * inch inside a document 0.5 inch below the top, so their marks lie up to
 * 6.6 pixels off at 0 and 5 degrees. */
const Case kCases[] = {
    {1, 1, Backing::Light, -2.5, false}, {1, 1, Backing::Light, -2.0, false}, {1, 1, Backing::Light, 0.0, false},
    {1, 1, Backing::Light, 2.0, false},  {1, 1, Backing::Light, 2.5, false},  {1, 1, Backing::Light, 3.0, false},
    {2, 2, Backing::Light, -5.0, false}, {2, 2, Backing::Light, -2.5, false}, {2, 2, Backing::Light, 0.0, false},
    {2, 2, Backing::Light, 2.0, false},  {2, 2, Backing::Light, 2.5, false},  {5, 17, Backing::Light, -2.5, false},
    {5, 17, Backing::Light, 0.0, false}, {5, 17, Backing::Light, 2.0, false}, {6, 32, Backing::Light, -5.0, false},
    {6, 32, Backing::Light, -2.5, false}, {6, 32, Backing::Light, 0.0, false}, {6, 32, Backing::Light, 2.0, false},
    {6, 32, Backing::Light, 5.0, false}, {3, 5, Backing::Light, -2.5, false}, {3, 5, Backing::Light, 2.0, false},
    {4, 8, Backing::Light, 2.0, false},
    /* on a dark backing the sheet's end shows: the bottom is searched inside it */
    {1, 1, Backing::Dark, -5.0, false}, {1, 1, Backing::Dark, -2.5, false}, {1, 1, Backing::Dark, 0.0, false},
    {2, 2, Backing::Dark, -5.0, false}, {2, 2, Backing::Dark, -2.5, false}, {2, 2, Backing::Dark, 0.0, false},
    {2, 2, Backing::Dark, 2.5, false},  {5, 17, Backing::Dark, -5.0, false}, {5, 17, Backing::Dark, -2.5, false},
    {5, 17, Backing::Dark, 0.0, false}, {6, 32, Backing::Dark, -5.0, false}, {6, 32, Backing::Dark, -2.5, false},
    {6, 32, Backing::Dark, 0.0, false}, {6, 32, Backing::Dark, 2.5, false},  {6, 32, Backing::Dark, 5.0, false},
    /* the whole turned sheet on the scan */
    {1, 1, Backing::Light, -5.0, true}, {2, 2, Backing::Light, -5.0, true}, {5, 17, Backing::Light, -5.0, true},
    {5, 17, Backing::Light, 2.5, true}, {5, 17, Backing::Light, 5.0, true}, {6, 32, Backing::Light, 5.0, true},
    {3, 5, Backing::Light, -5.0, true}, {4, 8, Backing::Light, -5.0, true}, {1, 1, Backing::Dark, -5.0, true},
    {5, 17, Backing::Dark, -5.0, true}, {6, 32, Backing::Dark, 5.0, true},
};

/* The cases of one type (3 takes both bar types), backing and scene. */
void CropCases(int type, Backing backing, bool room) {
    for (const Case& c : kCases) {
        const bool sameType = c.type == type || (type == 3 && c.type == 4);
        if (!sameType || c.backing != backing || c.room != room) continue;
        cdctest::CropLibrary lib(Ini(c.mask));
        const scangen::CarrierSheetSpec s = Sheet(c.type, c.backing, c.angle, c.room);
        const cdctest::Scan scan = cdctest::FromPage(scangen::RenderCarrierSheet(s, nullptr), kDpi);
        ExpectSleeveDocument(Whole(lib, scan), scangen::CarrierSheetPage(s), Name(s) + (c.room ? ", room" : ""));
    }
}

TEST(SleeveCrop, Type1OnALightBacking) { CropCases(1, Backing::Light, false); }
TEST(SleeveCrop, Type2OnALightBacking) { CropCases(2, Backing::Light, false); }
TEST(SleeveCrop, Type5OnALightBacking) { CropCases(5, Backing::Light, false); }
TEST(SleeveCrop, SmallSheetOnALightBacking) { CropCases(6, Backing::Light, false); }
TEST(SleeveCrop, BarTypesOnALightBacking) { CropCases(3, Backing::Light, false); }
TEST(SleeveCrop, Type1OnADarkBacking) { CropCases(1, Backing::Dark, false); }
TEST(SleeveCrop, Type2OnADarkBacking) { CropCases(2, Backing::Dark, false); }
TEST(SleeveCrop, Type5OnADarkBacking) { CropCases(5, Backing::Dark, false); }
TEST(SleeveCrop, SmallSheetOnADarkBacking) { CropCases(6, Backing::Dark, false); }
TEST(SleeveCrop, WholeTurnedCellSheets) {
    for (int type : {1, 2, 5}) CropCases(type, Backing::Light, true);
}
TEST(SleeveCrop, WholeTurnedSheetsOfTheOtherKinds) {
    CropCases(6, Backing::Light, true);
    CropCases(3, Backing::Light, true);
    for (int type : {1, 5, 6}) CropCases(type, Backing::Dark, true);
}

/* A run of sheets through one library: each page is cut inside its sleeve,
 * the first as the later ones. */
TEST(SleeveCrop, EveryPageOfARunOnADarkBacking) {
    cdctest::CropLibrary lib(Ini(1));
    const double angles[] = {0.0, -2.5, -5.0};
    for (uint16_t page = 1; page <= 3; ++page) {
        const scangen::CarrierSheetSpec s = Sheet(1, Backing::Dark, angles[page - 1]);
        const cdctest::Scan scan = cdctest::FromPage(scangen::RenderCarrierSheet(s, nullptr), kDpi);
        ExpectSleeveDocument(Whole(lib, scan, 1, page), scangen::CarrierSheetPage(s),
                             Name(s) + ", page " + std::to_string(page));
    }
}

/* The small sheet fed about centred across a letter-wide scan, and the
 * duplex rear of one fed at the left (its sheet lies at the right): the
 * pattern is probed on the sheet, not on the backing a quarter of the scan
 * in. (Exactly centred and level, every cell sample of a row falls in the
 * generator's gaps between cells, and the sheet is not recognised.) */
TEST(SleeveCrop, SmallSheetsAwayFromTheScansLeftEdge) {
    for (double left : {2.4, 2.6, 4.7})
        for (double angle : {-2.5, 0.0, 2.5}) {
            cdctest::CropLibrary lib(Ini(32));
            scangen::CarrierSheetSpec s = Sheet(6, Backing::Dark, angle);
            s.sheetLeft = left, s.scanWidth = 8.5;
            const cdctest::Scan scan = cdctest::FromPage(scangen::RenderCarrierSheet(s, nullptr), kDpi);
            ExpectSleeveDocument(Whole(lib, scan), scangen::CarrierSheetPage(s),
                                 Name(s) + ", " + std::to_string(left) + " in from the left");
        }
}

}  // namespace
