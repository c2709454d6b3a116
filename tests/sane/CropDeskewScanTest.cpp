/* scanimage through the backend with its crop-deskew option on, from the
 * emulated scanner feeding a generated skewed document: every page comes
 * out cropped to the document and deskewed. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "EmulatedScanner.h"
#include "ScanGenerator.h"

using namespace vexo_test;

namespace {

constexpr double kWidth = 6.0, kHeight = 8.0, kAngle = 3.0;

/* Tolerances in inches, times the page's resolution in pixels: the crop box
 * lies 0.02 inch inside the document, the top and bottom shadow cut may take
 * two samples more; the skew within 0.2 degree. */
constexpr double kWidthTolerance = 0.03, kHeightTolerance = 0.05, kFiducialTolerance = 0.04;
constexpr double kSkewTolerance = 0.2;

/* The page holds the document of the spec, cropped and deskewed: its size,
 * the fiducial marks where the document has them, and the two top marks on
 * one level (the skew left in the page). */
void ExpectCroppedDocument(const PnmImage& page, const scangen::PageSpec& spec, const std::string& what) {
    const scangen::Truth t = scangen::Ground(spec);
    const int dpi = spec.dpi;
    EXPECT_NEAR(page.width, t.expectedWidth, kWidthTolerance * dpi) << what;
    EXPECT_NEAR(page.height, t.expectedHeight, kHeightTolerance * dpi) << what;
    std::vector<scangen::Point> found;
    for (const scangen::Point& f : t.fiducialsOut) {
        double cx = 0, cy = 0;
        ASSERT_TRUE(DarkCentroid(page, f.x, f.y, int(0.15 * dpi), &cx, &cy)) << what;
        EXPECT_LT(std::hypot(cx - f.x, cy - f.y), kFiducialTolerance * dpi) << what;
        found.push_back({cx - f.x, cy - f.y});
    }
    /* marks 0 and 1 are the squares near the top-left and top-right corners */
    const double span = t.fiducialsOut[1].x - t.fiducialsOut[0].x;
    const double skew = std::atan((found[1].y - found[0].y) / span) * 180 / M_PI;
    EXPECT_LT(std::fabs(skew), kSkewTolerance) << what;
}

/* The document as the page should show it at dpi on both axes. */
scangen::PageSpec Document(int dpi, bool rear) {
    scangen::PageSpec s;
    s.dpi = dpi;
    s.channels = 1;
    s.docWidth = kWidth;
    s.docHeight = kHeight;
    s.angle = kAngle;
    return rear ? scangen::RearOf(s) : s;
}

const std::string kDocument = "--document angle=3,width=6,height=8,backing=dark";

/* The white background setting: the crop without the dark-border erosion
 * that the automatic setting asks for. */
std::string Scan(int dpi) {
    return " --mode Gray --resolution " + std::to_string(dpi) +
           " --autocropdeskew=yes --bg-setting 'White Background' -x 200 -y 270 --batch=page%d.pnm";
}

/* At each resolution: 300 dpi the model scans itself; 200 dpi it scans at
 * 300 x 200 and the driver scales the lines; 150 dpi. */
class CropDeskewScan : public ::testing::TestWithParam<int> {};

TEST_P(CropDeskewScan, SimplexPagesAreCroppedAndDeskewed) {
    const int dpi = GetParam();
    EmulatedScanner scanner;
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--feeder 2 " + kDocument, "--source 'ADF Front'" + Scan(dpi), &err), 0) << err;
    EXPECT_NE(err.find("Batch terminated, 2 pages scanned"), std::string::npos) << err;
    for (int k = 1; k <= 2; ++k)
        ExpectCroppedDocument(ReadPnm(scanner.env.Root() + "/page" + std::to_string(k) + ".pnm"), Document(dpi, false),
                              "page " + std::to_string(k));
}

TEST_P(CropDeskewScan, DuplexFrontAndRearAreCroppedAndDeskewed) {
    const int dpi = GetParam();
    EmulatedScanner scanner;
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--feeder 1 " + kDocument, "--source 'ADF Duplex'" + Scan(dpi), &err), 0) << err;
    EXPECT_NE(err.find("Batch terminated, 2 pages scanned"), std::string::npos) << err;
    ExpectCroppedDocument(ReadPnm(scanner.env.Root() + "/page1.pnm"), Document(dpi, false), "front");
    ExpectCroppedDocument(ReadPnm(scanner.env.Root() + "/page2.pnm"), Document(dpi, true), "rear");
}

/* The page's columns from x0 on, w wide. */
PnmImage Columns(const PnmImage& page, int x0, int w) {
    PnmImage part = page;
    part.width = w;
    part.data.clear();
    for (int y = 0; y < page.height; ++y) {
        const uint8_t* row = page.data.data() + (size_t(y) * page.width + x0) * page.channels;
        part.data.insert(part.data.end(), row, row + size_t(w) * page.channels);
    }
    return part;
}

/* "Merge Two Sides" with the crop on: one page per sheet, the cropped and
 * deskewed front on the left and the rear beside it (the two crops may
 * differ by a pixel: split in the middle). */
TEST(CropDeskewScan, MergeTwoSidesHandsOutOneMergedPagePerSheet) {
    EmulatedScanner scanner;
    std::string err;
    /* the source turns the crop on by itself (its option is read-only then) */
    ASSERT_EQ(scanner.Scanimage("--feeder 1 " + kDocument,
                                "--source 'Merge Two Sides' --mode Gray --resolution 150 -x 200 -y 270 "
                                "--batch=page%d.pnm",
                                &err),
              0)
        << err;
    EXPECT_NE(err.find("Batch terminated, 1 page scanned"), std::string::npos) << err;
    const PnmImage page = ReadPnm(scanner.env.Root() + "/page1.pnm");
    const int split = page.width / 2;
    ExpectCroppedDocument(Columns(page, 0, split), Document(150, false), "front");
    ExpectCroppedDocument(Columns(page, split, page.width - split), Document(150, true), "rear");
}

/* The default background setting, automatic, asks the image library for the
 * dark-border erosion along with the crop: the page is the document cropped
 * and deskewed, its marks where the document has them. */
TEST(CropDeskewScan, TheAutomaticBackgroundCropsWithTheErosion) {
    EmulatedScanner scanner;
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--feeder 1 " + kDocument,
                                "--source 'ADF Front' --mode Gray --resolution 150 --autocropdeskew=yes -x 200 -y 270 "
                                "--batch=page%d.pnm",
                                &err),
              0)
        << err;
    ExpectCroppedDocument(ReadPnm(scanner.env.Root() + "/page1.pnm"), Document(150, false), "automatic");
}

/* Each side of the page against the document's: the distance of every
 * corner mark from its side, as the page shows it and as the document has
 * it, within 0.05 inch. */
void ExpectEverySide(const PnmImage& page, const scangen::PageSpec& spec, const std::string& what) {
    const scangen::Truth t = scangen::Ground(spec);
    const double dpi = spec.dpi, tolerance = 0.05 * dpi;
    const double w = spec.docWidth * dpi, h = spec.docHeight * dpi;
    for (int k = 0; k < 4; ++k) {
        const scangen::Point f = t.fiducialsOut[size_t(k)];
        double cx = 0, cy = 0;
        ASSERT_TRUE(DarkCentroid(page, f.x, f.y, int(0.15 * dpi), &cx, &cy)) << what << ", mark " << k;
        /* the mark's distance from the document's left or right, top or bottom side */
        const double x = f.x + 0.02 * dpi, y = f.y + 0.02 * dpi;
        const bool right = k == 1 || k == 2, bottom = k >= 2;
        EXPECT_NEAR(right ? page.width - cx : cx, right ? w - x : x, tolerance) << what << ", mark " << k;
        EXPECT_NEAR(bottom ? page.height - cy : cy, bottom ? h - y : y, tolerance) << what << ", mark " << k;
    }
}

/* Sheets with documents from 3 to 14 inches long, level and turned, through
 * the backend's default crop on both scanners, with each background setting
 * and either backing: every side of the page lies within 0.05 inch of the
 * document's, also where the sheet is no longer than the document (the
 * scan's first and last lines are the document's) and no wider (longer
 * documents: LongDocumentScanTest.cpp); the emulator's own text page is a
 * sheet of 8.5 x 11 inches. */
class DocumentLengths : public ::testing::TestWithParam<Link> {};

TEST_P(DocumentLengths, EverySideOfThePageIsTheDocuments) {
    const Link link = GetParam();
    struct Case {
        Link link;
        double width, height, length, angle;
        const char* backing;
        const char* setting;
    } cases[] = {
        {Link::Usb, 6, 3, 3, 0, "dark", "Automatic"},
        {Link::Usb, 8.5, 11, 11, 0, "light", "White Background"},
        {Link::Usb, 6, 8, 9, 3, "dark", "Black Background"},
        {Link::Usb, 6, 3, 4, 4, "light", "White Background"},
        {Link::Network, 6, 14, 14, 0, "light", "Automatic"},
        {Link::Network, 6, 12, 13, -2, "dark", "Black Background"},
    };
    const int dpi = 100;
    EmulatedScanner scanner(link);
    std::string err;
    for (const Case& c : cases) {
        if (c.link != link) continue;
        char document[160], what[200];
        snprintf(document, sizeof document, "--document width=%g,height=%g,length=%g,angle=%g,backing=%s", c.width,
                 c.height, c.length, c.angle, c.backing);
        snprintf(what, sizeof what, "%s, %s", document, c.setting);
        ASSERT_EQ(scanner.Scanimage(std::string("--feeder 1 ") + document,
                                    "--source 'ADF Front' --mode Gray --resolution " + std::to_string(dpi) +
                                        " --bg-setting '" + c.setting + "' --batch=page%d.pnm",
                                    &err),
                  0)
            << what << ": " << err;
        scangen::PageSpec spec;
        spec.dpi = dpi;
        spec.docWidth = c.width;
        spec.docHeight = c.height;
        spec.angle = c.angle;
        ExpectEverySide(ReadPnm(scanner.env.Root() + "/page1.pnm"), spec, what);
    }
    /* the text page, edge to edge: its first line of print is not cut */
    ASSERT_EQ(scanner.Scanimage("--feeder 1", "--source 'ADF Front' --mode Gray --resolution 100 --batch=page%d.pnm",
                                &err),
              0)
        << err;
    const PnmImage page = ReadPnm(scanner.env.Root() + "/page1.pnm");
    EXPECT_NEAR(page.width, 850, 0.1 * dpi);
    EXPECT_NEAR(page.height, 1100, 0.1 * dpi);
}

/* The USB scanner's feeder has no length limit: with the crop on it scans
 * its whole range, 218 inches, up to the end of the sheet. At 1200 dpi (a
 * 600 dpi scan doubled) buffers for that range would exceed what a buffer
 * holds; they start at the area asked for and grow with the sheet, here a
 * sheet of 3 inches against an area of 40 mm, in gray and colour: the page
 * is the document, its corner marks where the document has them. */
TEST(CropDeskewScan, TheFeederScansAt1200DpiWithTheCrop) {
    EmulatedScanner scanner;
    for (const char* mode : {"Gray", "Color"}) {
        std::string err;
        ASSERT_EQ(scanner.Scanimage("--feeder 1 --document width=6,height=2,length=3,backing=dark",
                                    std::string("--source 'ADF Front' --mode ") + mode +
                                        " --resolution 1200 -y 40 --batch=page%d.pnm",
                                    &err),
                  0)
            << mode << ": " << err;
        EXPECT_NE(err.find("Batch terminated, 1 page scanned"), std::string::npos) << mode << ": " << err;
        const PnmImage page = ReadPnm(scanner.env.Root() + "/page1.pnm");
        EXPECT_NEAR(page.width, 6 * 1200, 0.05 * 1200) << mode;
        EXPECT_NEAR(page.height, 2 * 1200, 0.05 * 1200) << mode;
        scangen::PageSpec spec;
        spec.dpi = 1200;
        spec.docWidth = 6;
        spec.docHeight = 2;
        ExpectEverySide(page, spec, mode);
    }
}

/* Pixels of the page's outermost two rows and columns darker than 128:
 * the backing or a pad colour where the page should show paper. */
int DarkFramePixels(const PnmImage& page) {
    int n = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            if (x >= 2 && x < page.width - 2 && y >= 2 && y < page.height - 2) continue;
            n += page.data[(size_t(y) * page.width + x) * page.channels] < 128;
        }
    return n;
}

/* "Black Background" on the dark backing, as scripts/demo scans: the crop
 * keeps no sliver of the backing along any side of either page. */
TEST(CropDeskewScan, NoSliverOfTheDarkBackingAlongThePagesSides) {
    EmulatedScanner scanner;
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--feeder 1 " + kDocument,
                                "--source 'ADF Duplex' --mode Gray --resolution 150 --bg-setting 'Black Background' "
                                "-x 200 -y 270 --batch=page%d.pnm",
                                &err),
              0)
        << err;
    for (int k = 1; k <= 2; ++k) {
        const PnmImage page = ReadPnm(scanner.env.Root() + "/page" + std::to_string(k) + ".pnm");
        EXPECT_EQ(DarkFramePixels(page), 0) << "page " << k;
        ExpectCroppedDocument(page, Document(150, k == 2), "page " + std::to_string(k));
    }
}

/* Rows of the page whose outermost two columns on the left or on the right
 * hold a pixel darker than 128. */
int DarkEdgeRows(const PnmImage& page) {
    int n = 0;
    for (int y = 0; y < page.height; ++y) {
        const uint8_t* row = page.data.data() + size_t(y) * page.width * page.channels;
        bool dark = false;
        for (int x : {0, 1, page.width - 2, page.width - 1}) dark = dark || row[size_t(x) * page.channels] < 128;
        n += dark;
    }
    return n;
}

/* The network scanner's feeder scans 14 inches: a sheet of 14 inches or of
 * 8.5 x 11 turned by a few degrees reaches past the scan, and its first
 * lines hide the dark backing from the background measurement. The page is
 * still cropped without a sliver of the backing down either side, at the
 * document's size, its corner marks where the document has them. */
TEST(CropDeskewScan, NoSliverWhereTheTurnedSheetHidesTheBacking) {
    EmulatedScanner scanner(Link::Network);
    struct Case {
        double height, angle;
        const char* setting;
    } cases[] = {
        {14, 2, "Black Background"},
        {14, -3, "Black Background"},
        {11, 2, "White Background"},
        {11, 2, "Black Background"},
    };
    const int dpi = 200;
    for (const Case& c : cases) {
        char document[120], what[200];
        snprintf(document, sizeof document, "--document width=8.5,height=%g,length=%g,angle=%g,backing=dark",
                 c.height, c.height, c.angle);
        snprintf(what, sizeof what, "%s, %s", document, c.setting);
        std::string err;
        ASSERT_EQ(scanner.Scanimage(std::string("--feeder 1 ") + document,
                                    "--source 'ADF Front' --mode Gray --resolution 200 --bg-setting '" +
                                        std::string(c.setting) + "' --batch=page%d.pnm",
                                    &err),
                  0)
            << what << ": " << err;
        const PnmImage page = ReadPnm(scanner.env.Root() + "/page1.pnm");
        EXPECT_EQ(DarkEdgeRows(page), 0) << what;
        EXPECT_NEAR(page.width, 8.5 * dpi, kWidthTolerance * dpi) << what;
        EXPECT_NEAR(page.height, c.height * dpi, kHeightTolerance * dpi) << what;
        scangen::PageSpec spec;
        spec.dpi = dpi;
        spec.docWidth = 8.5;
        spec.docHeight = c.height;
        spec.angle = c.angle;
        ExpectEverySide(page, spec, what);
    }
}

/* A turned sheet wider than the scanned area on the light backing, "Black
 * Background": its corners past the scan are the document's, in its paper,
 * not black wedges. */
TEST(CropDeskewScan, TheCornersPastTheScanTakeThePaper) {
    EmulatedScanner scanner;
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--feeder 1 --document angle=3,width=8.3,height=10,backing=light",
                                "--source 'ADF Front' --mode Gray --resolution 150 --bg-setting 'Black Background' "
                                "--batch=page%d.pnm",
                                &err),
              0)
        << err;
    const PnmImage page = ReadPnm(scanner.env.Root() + "/page1.pnm");
    ASSERT_GT(page.width, 8 * 150);
    EXPECT_EQ(DarkFramePixels(page), 0);
}

INSTANTIATE_TEST_SUITE_P(Scanners, DocumentLengths, ::testing::Values(Link::Usb, Link::Network),
                         [](const ::testing::TestParamInfo<Link>& i) {
                             return std::string(i.param == Link::Usb ? "Usb" : "Network");
                         });

INSTANTIATE_TEST_SUITE_P(Resolutions, CropDeskewScan, ::testing::Values(300, 200, 150),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "dpi"; });

}  // namespace

