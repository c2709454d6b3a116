/* scanimage through the backend with crop-deskew and the flatbed multiple
 * crop on, from the emulated flatbed holding a generated page with three
 * documents on the dark lid: three pages come out, each one document cropped
 * and deskewed, and the image stream on standard output stays clean; with a
 * library that cannot hand out the further documents, the first alone. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "EmulatedScanner.h"
#include "ScanGenerator.h"
#include "TempDir.h"

using namespace vexo_test;

namespace {

constexpr int kDpi = 150;

/* The three documents: size (inches), angle, centre on the scanned area. */
struct Doc {
    double width, height, angle, x, y;
};
const Doc kDocs[3] = {{3.4, 2.2, 3.0, 2.2, 1.8}, {2.6, 3.6, -5.0, 5.8, 2.7}, {4.2, 2.6, 1.5, 3.6, 6.9}};

std::string Spec(const Doc& d) {
    char s[160];
    snprintf(s, sizeof s, "angle=%g,width=%g,height=%g,x=%g,y=%g,backing=dark", d.angle, d.width, d.height, d.x, d.y);
    return s;
}

std::string EmulatorArgs() {
    return "--document " + Spec(kDocs[0]) + " --also-document " + Spec(kDocs[1]) + " --also-document " +
           Spec(kDocs[2]);
}

const std::string kScan = "--source Flatbed --mode Gray --resolution " + std::to_string(kDpi) +
                          " --autocropdeskew=yes --flatbed-multi-crop=yes -x 200 -y 250";

/* The page is one of the documents, whole and upright: its size within
 * 0.05 inch of the document's either way, and its two
 * top fiducial marks on one level (within 0.2 degree). Returns the
 * document's index, or -1. */
int MatchDocument(const PnmImage& page, const std::string& what) {
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(page.width - kDocs[k].width * kDpi) > 0.05 * kDpi ||
            std::fabs(page.height - kDocs[k].height * kDpi) > 0.05 * kDpi)
            continue;
        /* The marks sit 0.45 inch in from the document's top corners. */
        double x0, y0, x1, y1;
        const int r = int(0.15 * kDpi);
        if (!DarkCentroid(page, 0.45 * kDpi, 0.45 * kDpi, r, &x0, &y0) ||
            !DarkCentroid(page, page.width - 0.45 * kDpi, 0.45 * kDpi, r, &x1, &y1)) {
            ADD_FAILURE() << what << ": no fiducial marks";
            return k;
        }
        const double skew = std::atan((y1 - y0) / (x1 - x0)) * 180 / M_PI;
        EXPECT_LT(std::fabs(skew), 0.2) << what;
        EXPECT_LT(std::fabs(x0 - 0.45 * kDpi), 0.05 * kDpi) << what;
        EXPECT_LT(std::fabs(y0 - 0.45 * kDpi), 0.05 * kDpi) << what;
        return k;
    }
    ADD_FAILURE() << what << ": " << page.width << " x " << page.height << " is none of the documents";
    return -1;
}

TEST(FlatbedMultiCropScan, ThreeDocumentsComeOutAsThreePagesCroppedAndDeskewed) {
    EmulatedScanner scanner;
    std::string err;
    ASSERT_EQ(scanner.Scanimage(EmulatorArgs(), kScan + " --batch=doc%d.pnm", &err), 0) << err;
    EXPECT_NE(err.find("Batch terminated, 3 pages scanned"), std::string::npos) << err;
    std::vector<int> found;
    for (int k = 1; k <= 3; ++k)
        found.push_back(MatchDocument(ReadPnm(scanner.env.Root() + "/doc" + std::to_string(k) + ".pnm"),
                                      "page " + std::to_string(k)));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<int>{0, 1, 2}));
}

/* An image library that cannot hand out the further documents it found:
 * the first document comes out, once, and the batch ends. */
TEST(FlatbedMultiCropScan, FurtherDocumentsTheLibraryCannotHandOutEndTheBatch) {
    EmulatedScanner scanner;
    scanner.env.UseImageLibrary(IMVARA_SANS_MULTIDOC_SO_PATH);
    std::string err;
    ASSERT_EQ(scanner.Scanimage(EmulatorArgs(), kScan + " --batch=doc%d.pnm", &err), 0) << err;
    EXPECT_NE(err.find("Batch terminated, 1 page scanned"), std::string::npos) << err;
    EXPECT_GE(MatchDocument(ReadPnm(scanner.env.Root() + "/doc1.pnm"), "page 1"), 0);
    EXPECT_FALSE(FileExists(scanner.env.Root() + "/doc2.pnm"));
}

/* A single scan to standard output: the stream holds only the image, which
 * pnmfile reads whole. */
TEST(FlatbedMultiCropScan, TheImageStreamOnStandardOutputIsClean) {
    EmulatedScanner scanner;
    std::string err;
    ASSERT_EQ(scanner.Scanimage(EmulatorArgs(), kScan + " --format=pnm >page.pnm", &err), 0) << err;
    const std::string page = scanner.env.Root() + "/page.pnm";
    int status = -1;
    const std::string info = RunCommand("pnmfile '" + page + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_EQ(info.find(page + ":\tPGM raw, "), 0u) << info;
    const PnmImage image = ReadPnm(page);
    EXPECT_GE(MatchDocument(image, "standard output"), 0);
    /* Nothing stands before the header or after the image's last byte. */
    const std::string bytes = ReadFile(page);
    const std::string header = "P5\n# SANE data follows\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    EXPECT_EQ(bytes.compare(0, header.size(), header), 0) << bytes.substr(0, 40);
    EXPECT_EQ(bytes.size(), header.size() + size_t(image.width) * image.height);
}

/* One document on the dark lid in line art, cropped with the default
 * (automatic) background setting: the page's outermost rows and columns
 * hold no black, where the crop's rim of lid left a blend that the dynamic
 * threshold turned into a broken black line. */
TEST(FlatbedMultiCropScan, ALineArtCropHasNoBlackAlongItsEdges) {
    EmulatedScanner scanner;
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--document angle=1,width=6,height=8,backing=dark",
                                "--source Flatbed --mode Lineart --resolution 150 --batch=page%d.pnm --batch-count=1",
                                &err),
              0)
        << err;
    const PnmImage page = ReadPnm(scanner.env.Root() + "/page1.pnm");
    ASSERT_EQ(page.depth, 1);
    ASSERT_GT(page.width, 5 * kDpi);
    const size_t bpl = (size_t(page.width) + 7) / 8;
    auto black = [&](int x, int y) { return (page.data[size_t(y) * bpl + size_t(x) / 8] >> (7 - x % 8)) & 1; };
    int rows = 0, cols = 0;
    for (int x = 0; x < page.width; ++x) rows += black(x, 0) + black(x, page.height - 1);
    for (int y = 0; y < page.height; ++y) cols += black(0, y) + black(page.width - 1, y);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 0);
}

}  // namespace
