/* scanimage through the backend with "Auto Orientation", from the emulated
 * scanner feeding documents of rendered text turned by 90, 180 and 270
 * degrees: with and without crop-deskew, every page comes out upright. The
 * page's ink is compared with the document's text as the scan generator
 * rendered it, upright. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EmulatedScanner.h"
#include "ScanGenerator.h"

using namespace vexo_test;

namespace {

constexpr int kDpi = 300;
constexpr double kWidth = 6.0, kHeight = 8.0;
constexpr double kCell = 0.25; /* inches of the comparison grid */
constexpr unsigned kSeed = 5;

/* Ink per cell of a region of a gray page (0 paper, 1 full ink). */
std::vector<double> Grid(const std::vector<uint8_t>& ink, int stride, int x0, int y0, int w, int h, int cols,
                         int rows) {
    std::vector<double> g(size_t(cols) * rows, 0.0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int ax = x0 + c * w / cols, bx = x0 + (c + 1) * w / cols;
            const int ay = y0 + r * h / rows, by = y0 + (r + 1) * h / rows;
            double sum = 0;
            for (int y = ay; y < by; ++y)
                for (int x = ax; x < bx; ++x) sum += ink[size_t(y) * stride + x];
            g[size_t(r) * cols + c] = sum / (255.0 * std::max(1, (bx - ax) * (by - ay)));
        }
    return g;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
    ma /= double(a.size()), mb /= double(b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb + 1e-12);
}

/* The bright document on the dark backing: rows and columns more than half
 * paper. */
void DocumentBox(const PnmImage& page, int* x0, int* y0, int* x1, int* y1) {
    auto bright = [&](int x, int y) { return page.data[size_t(y) * page.width + x] > 120; };
    std::vector<int> cols(size_t(page.width), 0), rows(size_t(page.height), 0);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (bright(x, y)) ++cols[size_t(x)], ++rows[size_t(y)];
    *x0 = 0, *x1 = page.width - 1, *y0 = 0, *y1 = page.height - 1;
    while (*x0 < *x1 && cols[size_t(*x0)] < page.height / 4) ++*x0;
    while (*x1 > *x0 && cols[size_t(*x1)] < page.height / 4) --*x1;
    while (*y0 < *y1 && rows[size_t(*y0)] < page.width / 4) ++*y0;
    while (*y1 > *y0 && rows[size_t(*y1)] < page.width / 4) --*y1;
}

/* The page shows the document's text upright: its ink follows the upright
 * rendering far better than the same page turned by 180 degrees does. */
void ExpectUpright(const PnmImage& page, int turn, unsigned sheet, const std::string& what) {
    ASSERT_EQ(page.channels, 1) << what;
    scangen::PageSpec spec;
    spec.dpi = kDpi;
    spec.docWidth = kWidth;
    spec.docHeight = kHeight;
    spec.text = true;
    spec.turn = turn;
    spec.seed = kSeed + sheet;
    int ew = 0, eh = 0;
    const std::vector<uint8_t> expected = scangen::UprightText(spec, &ew, &eh);
    int x0, y0, x1, y1;
    DocumentBox(page, &x0, &y0, &x1, &y1);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    EXPECT_EQ(w > h, ew > eh) << what << ": the page lies " << (w > h ? "across" : "upright") << ", " << w << " x "
                              << h;
    std::vector<uint8_t> ink(page.data.size());
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = uint8_t(255 - page.data[i]);
    const int cols = int(ew / (kCell * kDpi)), rows = int(eh / (kCell * kDpi));
    const std::vector<double> want = Grid(expected, ew, 0, 0, ew, eh, cols, rows);
    const std::vector<double> got = Grid(ink, page.width, x0, y0, w, h, cols, rows);
    std::vector<double> turned(got.rbegin(), got.rend());
    const double upright = Correlation(got, want), upsideDown = Correlation(turned, want);
    EXPECT_GT(upright, 0.6) << what;
    EXPECT_GT(upright, upsideDown + 0.15) << what << ": upright " << upright << ", turned " << upsideDown;
}

struct Case {
    int turn; /* of the document's content, quarter turns clockwise */
    bool crop;
};

class AutoOrientationScan : public ::testing::TestWithParam<Case> {};

TEST_P(AutoOrientationScan, PagesComeOutUpright) {
    const Case c = GetParam();
    EmulatedScanner scanner;
    /* Skewed only where the crop straightens the page: the comparison grid
     * is not turned. The crop runs with the white background setting, which
     * asks for no dark-border erosion (the scan stays quicker). */
    const std::string document = "--feeder 2 --document text=1,turn=" + std::to_string(c.turn * 90) +
                                 ",width=6,height=8,backing=dark,angle=" + (c.crop ? "2" : "0") +
                                 ",seed=" + std::to_string(kSeed);
    const std::string scan = std::string("--source 'ADF Front' --mode Gray --resolution 300 --rotate 'Auto Orientation' ") +
                             "--autocropdeskew=" + (c.crop ? "yes --bg-setting 'White Background'" : "no") +
                             " -x 200 -y 270 --batch=page%d.pnm";
    std::string err;
    ASSERT_EQ(scanner.Scanimage(document, scan, &err), 0) << err;
    EXPECT_NE(err.find("Batch terminated, 2 pages scanned"), std::string::npos) << err;
    for (unsigned k = 0; k < 2; ++k) {
        ExpectUpright(ReadPnm(scanner.env.Root() + "/page" + std::to_string(k + 1) + ".pnm"), c.turn, k,
                      "page " + std::to_string(k + 1) + ", content turned " + std::to_string(c.turn * 90) +
                          (c.crop ? ", cropped" : ""));
    }
}

INSTANTIATE_TEST_SUITE_P(Turns, AutoOrientationScan,
                         ::testing::Values(Case{1, false}, Case{2, false}, Case{3, false}, Case{1, true},
                                           Case{2, true}, Case{3, true}, Case{0, true}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return "turned" + std::to_string(i.param.turn * 90) + (i.param.crop ? "Cropped" : "Whole");
                         });

}  // namespace
