/* Documents inside generated carrier sheets fed through the carrier-sheet
 * route without page mode: the first strip ends anywhere from just below the
 * document's lowest corner to the end of the scan, the engine asks for the
 * lines it still needs and the output call gets them. The document comes out
 * as the whole page gives it, within the plain route's tolerances. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "CarrierSheet.h"
#include "ExportDriver.h"

namespace {

using scangen::Backing;
constexpr int kDpi = 150;

struct Case {
    int type, mask;
    double angle;
};

/* Light-backing sheets the whole-page route cuts inside the sleeve. */
const Case kCases[] = {{1, 1, 3.0}, {2, 2, -5.0}, {6, 32, 5.0}};

scangen::CarrierSheetSpec Sheet(const Case& c) {
    scangen::CarrierSheetSpec s;
    s.type = c.type;
    s.dpi = kDpi;
    s.backing = Backing::Light;
    s.angle = c.angle;
    if (c.type == 6) s.docWidth = 2.4, s.docHeight = 2.8, s.docLeft = 0.5;
    if (c.type == 3 || c.type == 4) s.docTop = 0.5;
    return s;
}

cdctest::Document FirstStrip(const Case& c, const cdctest::Scan& scan, int lines, bool pageMode) {
    cdctest::CropLibrary lib(std::string("[Imvara]\n") + (pageMode ? "PageMode=1\n" : "") +
                             "CarrierSheetType=" + std::to_string(c.mask) + "\n");
    NIDATA ni = lib.Record(scan, 1, 1);
    ni.OutImage.AutoCrop = 0x01;
    int used = 0;
    return lib.Feed(scan, 0, lines, &ni, &used);
}

TEST(SleeveStrip, AFirstStripEndingBelowTheDocumentGivesTheWholePageResult) {
    for (const Case& c : kCases) {
        const scangen::CarrierSheetSpec s = Sheet(c);
        scangen::CarrierSheetTruth t;
        const cdctest::Scan scan = cdctest::FromPage(scangen::RenderCarrierSheet(s, &t), kDpi);
        double lowest = 0;
        for (const scangen::Point& p : t.docCorners) lowest = std::max(lowest, p.y);
        const cdctest::Document whole = FirstStrip(c, scan, scan.height, true);
        ASSERT_TRUE(whole.found());
        /* 0.03 inch below the lowest corner (the engine asks for the rest of
         * the corner's rows), the sheet's end, one strip */
        const int sheetEnd = int((s.sheetTop + scangen::SheetLength(s.type)) * kDpi);
        for (int lines : {int(lowest + 0.03 * kDpi), sheetEnd, scan.height}) {
            char what[96];
            snprintf(what, sizeof what, "type %d at %.1f deg, first strip %d of %d lines", c.type, c.angle, lines,
                     scan.height);
            const cdctest::Document d = FirstStrip(c, scan, std::min(lines, scan.height), false);
            ASSERT_TRUE(d.found()) << what;
            EXPECT_NEAR(d.angle, whole.angle, 0.2) << what;
            EXPECT_NEAR(d.width, s.docWidth * kDpi, 0.03 * kDpi) << what;
            EXPECT_NEAR(d.height, s.docHeight * kDpi, 0.05 * kDpi) << what;
            EXPECT_NEAR(d.width, whole.width, 0.03 * kDpi) << what;
            EXPECT_NEAR(d.height, whole.height, 0.05 * kDpi) << what;
        }
    }
}

}  // namespace
