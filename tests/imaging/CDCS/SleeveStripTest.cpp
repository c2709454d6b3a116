/* Documents inside generated carrier sheets fed through the carrier-sheet
 * route without page mode: the first strip ends anywhere from just below the
 * document's lowest corner to the end of the scan, the engine asks for the
 * lines it still needs and the output call gets them. The document comes out
 * as the whole page gives it, within the plain route's tolerances. */
#include <gtest/gtest.h>
#include <omp.h>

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

namespace {

std::string Ini(const Case& c, bool pageMode) {
    return std::string("[Imvara]\n") + (pageMode ? "PageMode=1\n" : "") + "CarrierSheetType=" + std::to_string(c.mask) +
           "\n";
}

/* One input call on the scan's first lines and one output call with the
 * lines it asks for, as side `curPages` of a run of `scanType`. */
cdctest::Document Strip(cdctest::CropLibrary& lib, const cdctest::Scan& scan, int lines, uint8_t scanType = 1,
                        uint16_t curPages = 1) {
    NIDATA ni = lib.Record(scan, scanType, curPages);
    ni.OutImage.AutoCrop = 0x01;
    int used = 0;
    return lib.Feed(scan, 0, std::min(lines, scan.height), &ni, &used);
}

double LowestCorner(const scangen::CarrierSheetTruth& t) {
    double lowest = 0;
    for (const scangen::Point& p : t.docCorners) lowest = std::max(lowest, p.y);
    return lowest;
}

/* The scan's first `lines` lines. */
cdctest::Scan Top(const cdctest::Scan& scan, int lines) {
    cdctest::Scan top = scan;
    top.height = lines;
    top.pixels.resize(size_t(lines) * scan.width * scan.channels);
    return top;
}

/* Sheets whose lowest corner lies at a skewed document's side. */
const Case kCornerCases[] = {{1, 1, 2.0}, {1, 1, 3.0}, {2, 2, 2.0}, {2, 2, 3.0},
                             {5, 17, 2.0}, {5, 17, 3.0}, {6, 32, 5.0}};

class SleeveStripCorner : public ::testing::TestWithParam<Case> {};

/* A first strip that ends from 12 rows above the document's lowest corner
 * to 3 rows below it: the crop's walk along the bottom border runs out of
 * the strip's rows before the corner, and the sides inside the sleeve stop
 * on the document's corner marks, 0.6 inch inside its edge (widths 658 to
 * 746 against 749, and 193 against 358 for the small sheet, while the
 * output call took the geometry as the input call left it). The caller
 * feeds one input call and one output call with the lines asked for; the
 * document comes out as the whole page gives it. */
TEST_P(SleeveStripCorner, AFirstStripEndingAtTheLowestCornerGivesTheWholePageResult) {
    const Case c = GetParam();
    const scangen::CarrierSheetSpec s = Sheet(c);
    scangen::CarrierSheetTruth t;
    const cdctest::Scan scan = cdctest::FromPage(scangen::RenderCarrierSheet(s, &t), kDpi);
    cdctest::CropLibrary pages(Ini(c, true)), strips(Ini(c, false));
    const cdctest::Document whole = Strip(pages, scan, scan.height);
    ASSERT_TRUE(whole.found());
    for (int below : {-12, -6, -1, 3}) {
        const int lines = int(LowestCorner(t)) + below;
        char what[96];
        snprintf(what, sizeof what, "type %d at %.1f deg, first strip %d lines (%+d)", c.type, c.angle, lines, below);
        const cdctest::Document d = Strip(strips, scan, lines);
        ASSERT_TRUE(d.found()) << what;
        EXPECT_GT(d.requestLines, 0) << what;
        EXPECT_NEAR(d.angle, whole.angle, 0.2) << what;
        EXPECT_NEAR(d.width, s.docWidth * kDpi, 0.03 * kDpi) << what;
        EXPECT_NEAR(d.height, s.docHeight * kDpi, 0.05 * kDpi) << what;
        EXPECT_NEAR(d.width, whole.width, 0.03 * kDpi) << what;
        EXPECT_NEAR(d.height, whole.height, 0.05 * kDpi) << what;
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return "Type" + std::to_string(info.param.type) + "At" + std::to_string(int(info.param.angle)) + "Deg";
}

INSTANTIATE_TEST_SUITE_P(Cuts, SleeveStripCorner, ::testing::ValuesIn(kCornerCases), CaseName);

/* A duplex sheet whose front is fed as a first strip ending 12 rows above
 * the lowest corner, then its rear whole. The front comes out byte for byte
 * as a first strip holding those lines and the ones the input call asked
 * for gives it (the geometry is worked out again as that input call works
 * it out), and the rear is still read as the rear of the same sheet, byte
 * for byte as after that front. */
TEST(SleeveStripCorner, AFrontWorkedOutAgainIsTheLongerStripsFrontAndTheRearFollows) {
    const Case c{6, 32, 5.0};
    scangen::CarrierSheetSpec s = Sheet(c);
    scangen::CarrierSheetTruth t;
    const cdctest::Scan front = cdctest::FromPage(scangen::RenderCarrierSheet(s, &t), kDpi);
    s.rear = true;
    const cdctest::Scan rear = cdctest::FromPage(scangen::RenderCarrierSheet(s, nullptr), kDpi);
    const int cut = int(LowestCorner(t)) - 12;
    cdctest::Document strip[2], joined[2];
    {
        cdctest::CropLibrary lib(Ini(c, false));
        strip[0] = Strip(lib, front, cut, 2, 1);
        strip[1] = Strip(lib, rear, rear.height, 2, 2);
    }
    ASSERT_TRUE(strip[0].found());
    ASSERT_GT(strip[0].requestLines, 0);
    {
        cdctest::CropLibrary lib(Ini(c, false));
        joined[0] = Strip(lib, Top(front, cut + int(strip[0].requestLines)), front.height, 2, 1);
        joined[1] = Strip(lib, rear, rear.height, 2, 2);
    }
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(strip[k].found()) << k;
        ASSERT_TRUE(joined[k].found()) << k;
        EXPECT_EQ(strip[k].width, joined[k].width) << k;
        EXPECT_EQ(strip[k].height, joined[k].height) << k;
        EXPECT_EQ(strip[k].angle, joined[k].angle) << k;
        EXPECT_TRUE(strip[k].image == joined[k].image) << k;
    }
    EXPECT_NEAR(strip[0].width, s.docWidth * kDpi, 0.03 * kDpi);
    EXPECT_NEAR(strip[1].width, s.docWidth * kDpi, 0.03 * kDpi);
    EXPECT_NEAR(strip[1].height, s.docHeight * kDpi, 0.05 * kDpi);
    EXPECT_NEAR(strip[1].angle, -strip[0].angle, 0.2);
}

/* The crop worked out again gives the same bytes with 1 and 8 threads (the
 * two side searches inside the sleeve run side by side; the right one's
 * check against the left border waits for it). */
TEST(SleeveStripCorner, OneAndEightThreadsAgree) {
    const Case c{6, 32, 5.0};
    const scangen::CarrierSheetSpec s = Sheet(c);
    scangen::CarrierSheetTruth t;
    const cdctest::Scan scan = cdctest::FromPage(scangen::RenderCarrierSheet(s, &t), kDpi);
    cdctest::CropLibrary lib(Ini(c, false));
    for (int below : {-12, 40}) {
        cdctest::Document d[2];
        for (int k = 0; k < 2; ++k) {
            omp_set_num_threads(k ? 8 : 1);
            d[k] = Strip(lib, scan, int(LowestCorner(t)) + below);
        }
        ASSERT_TRUE(d[0].found()) << below;
        EXPECT_NEAR(d[0].width, s.docWidth * kDpi, 0.03 * kDpi) << below;
        EXPECT_EQ(d[0].requestLines, d[1].requestLines) << below;
        EXPECT_EQ(d[0].width, d[1].width) << below;
        EXPECT_EQ(d[0].height, d[1].height) << below;
        EXPECT_TRUE(d[0].image == d[1].image) << below;
    }
}

}  // namespace
