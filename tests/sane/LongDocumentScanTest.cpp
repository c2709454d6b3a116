/* Documents longer than the area asked for, through the backend's default
 * crop: the USB scanner's feeder scans its whole range, up to the end of the
 * sheet, into buffers that start at the area (297 mm) and grow with the
 * sheet; the network scanner scans its area of 14 inches and its overscan,
 * and cuts a document that reaches past them. Every page is checked against
 * the document's print: its size and the place of every mark (the corner
 * squares and registration squares down both sides every inch) on the page,
 * so that a line lost or shifted anywhere down the page shows. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "EmulatedScanner.h"
#include "ScanGenerator.h"

using namespace vexo_test;

namespace {

/* In inches: the crop lies 0.02 inch inside the document, a side of a
 * turned one within 0.05 inch of its place; every mark within 0.05 inch of
 * its place from the top-left mark, which lies within 0.05 inch of its own. */
constexpr double kSizeTolerance = 0.05, kMarkTolerance = 0.05;

/* The largest differences seen, in inches: of a page's size from the
 * document's (less the crop's 0.02 inch a side), of its top-left mark from
 * its place, and of a mark from its place beside the top-left one. */
struct Worst {
    double size = 0, topLeft = 0, mark = 0;
};

/* The page is the document of the spec, cropped and deskewed, down to
 * `seen` inches of it where the scan ends inside the document: its size, and
 * every mark where the document has it on the page. */
void ExpectDocumentPage(const PnmImage& page, const scangen::PageSpec& spec, double seen, const std::string& what,
                        Worst* worst) {
    const scangen::Truth t = scangen::Ground(spec);
    const double dpi = spec.dpi, tolerance = kMarkTolerance * dpi;
    const bool cut = seen < spec.docHeight;
    const double height = cut ? (seen - 0.02) * dpi : t.expectedHeight;
    EXPECT_NEAR(page.width, t.expectedWidth, kSizeTolerance * dpi) << what;
    EXPECT_NEAR(page.height, height, kSizeTolerance * dpi) << what;
    worst->size = std::max({worst->size, std::fabs(page.width - t.expectedWidth) / dpi,
                            std::fabs(page.height - height) / dpi});
    const scangen::Point topLeft = t.fiducialsOut[0];
    double x0 = -1, y0 = -1;
    ASSERT_TRUE(DarkCentroid(page, topLeft.x, topLeft.y, int(0.1 * dpi), &x0, &y0)) << what << ": no top-left mark";
    EXPECT_LE(std::hypot(x0 - topLeft.x, y0 - topLeft.y), tolerance) << what << ": the top-left mark";
    worst->topLeft = std::max(worst->topLeft, std::hypot(x0 - topLeft.x, y0 - topLeft.y) / dpi);
    int wrong = 0;
    size_t onPage = 1;
    std::string first;
    for (size_t k = 1; k < t.fiducialsOut.size(); ++k) {
        const scangen::Point f = {t.fiducialsOut[k].x + x0 - topLeft.x, t.fiducialsOut[k].y + y0 - topLeft.y};
        /* a mark of a cut document counts when the whole of it is on the page */
        if (cut && f.y > height - 0.15 * dpi) continue;
        ++onPage;
        double cx = -1, cy = -1;
        const bool found = DarkCentroid(page, f.x, f.y, int(0.1 * dpi), &cx, &cy);
        if (found) worst->mark = std::max(worst->mark, std::hypot(cx - f.x, cy - f.y) / dpi);
        if (found && std::hypot(cx - f.x, cy - f.y) <= tolerance) continue;
        if (wrong++ == 0) {
            char text[160];
            snprintf(text, sizeof text, "mark %zu, due at %.2f, %.2f in, ", k, f.x / dpi, f.y / dpi);
            first = text;
            snprintf(text, sizeof text, found ? "found at %.2f, %.2f in" : "not found", cx / dpi, cy / dpi);
            first += text;
        }
    }
    EXPECT_EQ(wrong, 0) << what << ": of " << onPage << " marks, " << wrong << " out of place, "
                        << first;
}

scangen::PageSpec Document(int dpi, double width, double height, double angle) {
    scangen::PageSpec spec;
    spec.dpi = dpi;
    spec.docWidth = width;
    spec.docHeight = height;
    spec.angle = angle;
    spec.marks = true;
    return spec;
}

/* The document lengths: every whole inch from 3 to 30, and the tester's
 * 11.5 and 14 inches. */
std::vector<double> Lengths() {
    std::vector<double> lengths;
    for (int l = 3; l <= 30; ++l) lengths.push_back(l);
    lengths.push_back(11.5);
    return lengths;
}

/* Each document lies on a sheet 0.5 inch longer, the backing above and
 * below it. */
constexpr double kMargin = 0.5;

/* The network scanner scans 14.9 inches of a sheet, its area of 14 and its
 * overscan: of a document centred on its sheet it holds at most that less
 * the backing above it. */
constexpr double kNetworkScan = 14.9;

struct Road {
    const char* name;
    Link link;
    const char* model;  /* the USB scanner's: CRm140 sends raster pages, CRm140J JPEG pages */
    double angle;
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

class LongDocuments : public ::testing::TestWithParam<Road> {};

/* Gray at 100 dpi, 6 inches wide on the dark backing: on USB two batches
 * of a sheet of each length (every other length in each, so that no batch
 * holds scanimage much past a minute), on the network scanner (whose feeder
 * has no sheets of their own lengths) one scan of each, those past its scan
 * cut where it ends. */
TEST_P(LongDocuments, EveryLengthKeepsItsMarks) {
    const Road road = GetParam();
    constexpr int kDpi = 100;
    constexpr double kDocWidth = 6;
    EmulatedScanner scanner(road.link);
    std::vector<std::vector<double>> runs;
    for (double l : Lengths()) {
        if (road.link == Link::Usb && runs.size() == 2) {
            runs[runs[0].size() > runs[1].size()].push_back(l);
            continue;
        }
        runs.push_back({l});
    }
    std::vector<double> lengths;
    std::vector<std::string> pages;
    for (const std::vector<double>& run : runs) {
        /* the document on the first sheet, the others as much longer as their sheets */
        char document[160];
        snprintf(document, sizeof document, " --document width=%g,height=%g,length=%g,angle=%g,backing=dark,marks=1",
                 kDocWidth, run[0], run[0] + kMargin, road.angle);
        std::string feeder = "--feeder 1";
        if (road.link == Link::Usb) {
            feeder = std::string("--model ") + road.model + " --feeder ";
            for (size_t k = 0; k < run.size(); ++k)
                feeder += (k ? ",length:" : "length:") + std::to_string(run[k] + kMargin);
        }
        std::string err;
        ASSERT_EQ(scanner.Scanimage(feeder + document,
                                    "--source 'ADF Front' --mode Gray --resolution " + std::to_string(kDpi) +
                                        " --batch=page%d.pnm",
                                    &err),
                  0)
            << feeder << document << ": " << err;
        EXPECT_NE(err.find("Batch terminated, " + std::to_string(run.size()) + " page"), std::string::npos) << err;
        for (size_t k = 0; k < run.size(); ++k) {
            const std::string path = scanner.env.Root() + "/" + std::to_string(pages.size() + 1) + ".pnm";
            ASSERT_EQ(rename((scanner.env.Root() + "/page" + std::to_string(k + 1) + ".pnm").c_str(), path.c_str()), 0);
            pages.push_back(path);
            lengths.push_back(run[k]);
        }
    }
    Worst worst;
    for (size_t k = 0; k < lengths.size(); ++k) {
        char what[80];
        snprintf(what, sizeof what, "a document of %g in", lengths[k]);
        const double seen = road.link == Link::Network ? std::min(lengths[k], kNetworkScan - kMargin / 2) : lengths[k];
        ExpectDocumentPage(ReadPnm(pages[k]), Document(kDpi, kDocWidth, lengths[k], road.angle), seen, what, &worst);
    }
    printf("%s: %zu documents, sizes within %.3f in, the top-left mark within %.3f in, the others within %.3f in\n",
           road.name, lengths.size(), worst.size, worst.topLeft, worst.mark);
}

INSTANTIATE_TEST_SUITE_P(Roads, LongDocuments,
                         ::testing::Values(Road{"UsbRaster", Link::Usb, "CRm140", 0},
                                           Road{"UsbRasterTurned", Link::Usb, "CRm140", 2},
                                           Road{"UsbJpeg", Link::Usb, "CRm140J", 0},
                                           Road{"UsbJpegTurned", Link::Usb, "CRm140J", 2},
                                           Road{"Network", Link::Network, "", 0},
                                           Road{"NetworkTurned", Link::Network, "", 2}),
                         [](const ::testing::TestParamInfo<Road>& i) { return std::string(i.param.name); });

/* The sheets the tester scanned on either USB model: a Legal sheet of
 * 8.5 x 14 inches in colour at 300 dpi, and a level document of 11 inches
 * on a sheet of 12 on the light backing at 200 dpi, which keeps no backing
 * below it. */
class TestersSheets : public ::testing::TestWithParam<const char*> {};

TEST_P(TestersSheets, ComeOutAsTheirDocuments) {
    struct Case {
        double width, height, length;
        const char* backing;
        const char* mode;
        int dpi;
    } cases[] = {
        {8.5, 14, 14, "dark", "Color", 300},
        {6, 11, 12, "light", "Gray", 200},
    };
    EmulatedScanner scanner;
    for (const Case& c : cases) {
        char document[160], what[200];
        snprintf(document, sizeof document, "--document width=%g,height=%g,length=%g,backing=%s,marks=1", c.width,
                 c.height, c.length, c.backing);
        snprintf(what, sizeof what, "%s, %s at %d dpi", document, c.mode, c.dpi);
        std::string err;
        ASSERT_EQ(scanner.Scanimage(std::string("--model ") + GetParam() + " --feeder 1 " + document,
                                    std::string("--source 'ADF Front' --mode ") + c.mode + " --resolution " +
                                        std::to_string(c.dpi) + " --batch=page%d.pnm",
                                    &err),
                  0)
            << what << ": " << err;
        Worst worst;
        ExpectDocumentPage(ReadPnm(scanner.env.Root() + "/page1.pnm"), Document(c.dpi, c.width, c.height, 0), c.height,
                           what, &worst);
        printf("%s %s: size within %.3f in, the top-left mark within %.3f in, the others within %.3f in\n",
               GetParam(), what, worst.size, worst.topLeft, worst.mark);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, TestersSheets, ::testing::Values("CRm140", "CRm140J"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
