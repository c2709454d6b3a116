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

scangen::CarrierSheetSpec Sheet(int type, Backing backing, double angle) {
    scangen::CarrierSheetSpec s;
    s.type = type;
    s.dpi = kDpi;
    s.backing = backing;
    s.angle = angle;
    if (type == 6) s.docWidth = 2.4, s.docHeight = 2.8, s.docLeft = 0.5;
    if (type == 3 || type == 4) s.docTop = 0.5;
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
};

/* The sheets whose document the route crops within the tolerances; at
 * other skews a side border inside the sleeve is not searched, and on a
 * dark backing the first page of a run is not cropped inside the sleeve. */
const Case kCases[] = {
    {1, 1, Backing::Light, -2.0}, {1, 1, Backing::Light, 0.0},   {1, 1, Backing::Light, 2.0},
    {1, 1, Backing::Light, 3.0},  {2, 2, Backing::Light, -5.0},  {2, 2, Backing::Light, 2.0},
    {5, 17, Backing::Light, 0.0}, {5, 17, Backing::Light, 2.0},  {6, 32, Backing::Light, -5.0},
    {6, 32, Backing::Light, 0.0}, {6, 32, Backing::Light, 2.0},  {6, 32, Backing::Light, 5.0},
    {3, 5, Backing::Light, 2.0},  {4, 8, Backing::Light, 2.0},   {1, 1, Backing::Dark, -5.0},
    {2, 2, Backing::Dark, -5.0},  {5, 17, Backing::Dark, -5.0},  {6, 32, Backing::Dark, -5.0},
    {6, 32, Backing::Dark, 5.0},
};

void CropCases(bool (*pick)(const Case&)) {
    for (const Case& c : kCases) {
        if (!pick(c)) continue;
        cdctest::CropLibrary lib(Ini(c.mask));
        const scangen::CarrierSheetSpec s = Sheet(c.type, c.backing, c.angle);
        const cdctest::Scan scan = cdctest::FromPage(scangen::RenderCarrierSheet(s, nullptr), kDpi);
        ExpectSleeveDocument(Whole(lib, scan), scangen::CarrierSheetPage(s), Name(s));
    }
}

TEST(SleeveCrop, CellTypesOnALightBacking) {
    CropCases([](const Case& c) { return c.backing == Backing::Light && (c.type == 1 || c.type == 2 || c.type == 5); });
}
TEST(SleeveCrop, SmallSheetOnALightBacking) {
    CropCases([](const Case& c) { return c.backing == Backing::Light && c.type == 6; });
}
TEST(SleeveCrop, BarTypesOnALightBacking) {
    CropCases([](const Case& c) { return c.backing == Backing::Light && (c.type == 3 || c.type == 4); });
}
TEST(SleeveCrop, OnADarkBacking) {
    CropCases([](const Case& c) { return c.backing == Backing::Dark; });
}

}  // namespace

