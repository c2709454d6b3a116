/* scanimage through the backend with its crop-deskew option on, from the
 * emulated scanner feeding a skewed document inside a carrier sheet: the
 * page is the document cut inside the sleeve and deskewed; with "Merge Two
 * Sides" one page per sheet holds both sides. The small sheet (type 6,
 * 3.5 inches wide) goes through the model's 8.5-inch feeder, the 9.3-inch
 * sheets of types 1 to 5 through a feeder widened to 9.5 inches; the image
 * library recognises the types its settings file names. */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <string>

#include "CarrierSheet.h"
#include "EmulatedScanner.h"

using namespace vexo_test;

namespace {

constexpr int kDpi = 150;
constexpr double kWidth = 2.4, kHeight = 2.8, kAngle = 2.0;
/* A copy of the image library beside a settings file that names the small
 * sheet ("CarrierSheetType" 32): the library reads the file from its own
 * folder. */
void UseSheetSettings(EmulatedScanner* scanner, int mask = 32) {
    const std::string dir = scanner->env.Root() + "/imvara";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    const std::string copy = dir + "/libImvara.so";
    {
        std::ifstream in(IMVARA_SO_PATH, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
        ASSERT_TRUE(out.good());
    }
    std::ofstream(dir + "/Imvara.ini") << "[Imvara]\nCarrierSheetType=" << mask << "\n";
    scanner->env.UseImageLibrary(copy);
}

/* Centroid of the dark pixels within r pixels of (x, y). */
bool DarkCentroid(const PnmImage& page, int x0, double x, double y, int r, double* cx, double* cy) {
    double sx = 0, sy = 0, n = 0;
    for (int yy = int(y) - r; yy <= int(y) + r; ++yy)
        for (int xx = int(x) - r; xx <= int(x) + r; ++xx) {
            if (xx < 0 || yy < 0 || x0 + xx >= page.width || yy >= page.height) continue;
            if (page.data[(size_t(yy) * page.width + x0 + xx) * page.channels] < 80) sx += xx + 0.5, sy += yy + 0.5, n += 1;
        }
    if (n < 1) return false;
    *cx = sx / n, *cy = sy / n;
    return true;
}

/* The document of a sheet as the emulator places it: the sheet centred
 * across a scan line of `scanWidth` inches, the document centred in it
 * against its pattern. */
scangen::PageSpec Document(bool rear, int type = 6, double scanWidth = 8.5, double width = kWidth,
                           double height = kHeight) {
    scangen::CarrierSheetSpec s;
    s.type = type;
    s.dpi = kDpi;
    s.angle = kAngle;
    s.docWidth = width, s.docHeight = height;
    s.docLeft = (scangen::SheetWidth(type) - width) / 2;
    s.docTop = scangen::CellPatternOf(type) ? 0.85 : 0.5;
    s.sheetLeft = (scanWidth - scangen::SheetWidth(type)) / 2;
    s.rear = rear;
    return scangen::CarrierSheetPage(s);
}

/* Columns [x0, x0 + width) of the page hold the document cropped inside the
 * sleeve and deskewed: its size within the plain route's tolerances (0.03
 * inch across, 0.05 down), its marks within 0.04 inch of where the document
 * has them (the searches' points lie a sample or two outside its edge and
 * the crop steps 0.02 inch in) and level within 0.2 degree. */
void ExpectDocument(const PnmImage& page, int x0, int width, const scangen::PageSpec& doc, const std::string& what) {
    scangen::Truth t = scangen::Ground(doc);
    EXPECT_NEAR(width, doc.docWidth * kDpi, 0.03 * kDpi) << what;
    EXPECT_NEAR(page.height, doc.docHeight * kDpi, 0.05 * kDpi) << what;
    std::vector<scangen::Point> found;
    for (scangen::Point f : t.fiducialsOut) {
        f.x += 0.02 * kDpi, f.y += 0.02 * kDpi;
        double cx = 0, cy = 0;
        ASSERT_TRUE(DarkCentroid(page, x0, f.x, f.y, int(0.15 * kDpi), &cx, &cy)) << what;
        EXPECT_LT(std::hypot(cx - f.x, cy - f.y), 0.04 * kDpi) << what;
        found.push_back({cx - f.x, cy - f.y});
    }
    const double span = t.fiducialsOut[1].x - t.fiducialsOut[0].x;
    EXPECT_LT(std::fabs(std::atan((found[1].y - found[0].y) / span) * 180 / M_PI), 0.2) << what;
}

const std::string kSheet = "--document angle=2,width=2.4,height=2.8,backing=dark,sheet=6";
const std::string kScan = " --mode Gray --resolution 150 -x 200 -y 150 --batch=page%d.pnm";

TEST(CarrierSheetScan, SimplexPagesAreCutInsideTheSleeve) {
    EmulatedScanner scanner;
    UseSheetSettings(&scanner);
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--feeder 2 " + kSheet,
                                "--source 'ADF Front' --autocropdeskew=yes" + kScan,
                                &err),
              0)
        << err;
    EXPECT_NE(err.find("Batch terminated, 2 pages scanned"), std::string::npos) << err;
    for (int k = 1; k <= 2; ++k) {
        const PnmImage page = ReadPnm(scanner.env.Root() + "/page" + std::to_string(k) + ".pnm");
        ExpectDocument(page, 0, page.width, Document(false), "page " + std::to_string(k));
    }
}

TEST(CarrierSheetScan, MergeTwoSidesHandsOutOneMergedPagePerSheet) {
    EmulatedScanner scanner;
    UseSheetSettings(&scanner);
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--feeder 2 " + kSheet, "--source 'Merge Two Sides'" + kScan, &err), 0) << err;
    EXPECT_NE(err.find("Batch terminated, 2 pages scanned"), std::string::npos) << err;
    for (int k = 1; k <= 2; ++k) {
        const PnmImage page = ReadPnm(scanner.env.Root() + "/page" + std::to_string(k) + ".pnm");
        const int split = page.width / 2;
        ExpectDocument(page, 0, split, Document(false), "front " + std::to_string(k));
        ExpectDocument(page, split, page.width - split, Document(true), "rear " + std::to_string(k));
    }
}

/* The 9.3-inch sheets through the widened feeder, on a light backing: a
 * cell sheet of each type and both bar lengths (the type masks the library's
 * settings name: 1, 2, 5 and 17 for the cell patterns, 5 and 8 for the
 * bars), a 5 x 6 inch document in each. */
TEST(CarrierSheetScan, WideSheetsAreCutInsideTheSleeve) {
    struct Case {
        int type, mask;
    } cases[] = {{1, 1}, {2, 2}, {3, 5}, {4, 8}, {5, 17}};
    for (const Case& c : cases) {
        EmulatedScanner scanner;
        UseSheetSettings(&scanner, c.mask);
        std::string err;
        const std::string sheet = "--feeder-width 9.5 --feeder 1 --document angle=2,width=5,height=6,length=14,"
                                  "backing=light,sheet=" + std::to_string(c.type);
        ASSERT_EQ(scanner.Scanimage(sheet,
                                    "--source 'ADF Front' --autocropdeskew=yes --mode Gray --resolution 150 "
                                    "-x 241.3 -y 355.6 --batch=page%d.pnm",
                                    &err),
                  0)
            << err;
        const PnmImage page = ReadPnm(scanner.env.Root() + "/page1.pnm");
        ExpectDocument(page, 0, page.width, Document(false, c.type, 9.5, 5, 6), "type " + std::to_string(c.type));
    }
}

}  // namespace
