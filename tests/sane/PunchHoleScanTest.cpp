/* scanimage through the backend with "punch-hole-removal", from the
 * emulated scanner feeding a document with two punch holes on the dark
 * backing: without the option the holes show dark inside the paper, with it
 * the same pixels come out as paper and the rest of the page is kept (the
 * page cropped and deskewed, as the backend does by default). */
#include <gtest/gtest.h>

#include <string>

#include "EmulatedScanner.h"

using namespace vexo_test;

namespace {

PnmImage Scan(bool removal) {
    EmulatedScanner scanner;
    const std::string document = "--feeder 1 --document backing=dark,holes=2,seed=3";
    const std::string scan = std::string("--source 'ADF Front' --mode Gray --resolution 200 ") +
                             "--punch-hole-removal=" + (removal ? "yes" : "no") + " --batch=page%d.pnm";
    std::string err;
    EXPECT_EQ(scanner.Scanimage(document, scan, &err), 0) << err;
    return ReadPnm(scanner.env.Root() + "/page1.pnm");
}

TEST(PunchHoleScan, TheOptionFillsTheHoles) {
    const PnmImage kept = Scan(false), removed = Scan(true);
    ASSERT_EQ(kept.channels, 1);
    ASSERT_EQ(kept.width, removed.width);
    ASSERT_EQ(kept.height, removed.height);
    const int w = kept.width, h = kept.height;
    auto at = [w](const PnmImage& p, int x, int y) { return p.data[size_t(y) * w + x]; };
    /* Dark runs of 25 to 60 pixels with paper on both ends, in the first
     * inch and a quarter of the middle half of the page's height: the holes
     * (the fiducial squares near the corners are left out). The page is
     * cropped and deskewed, so the pixel at each end of a run may be a
     * partial value of the resampled rim: paper is looked for within two
     * pixels. */
    int holePixels = 0, filled = 0, rows = 0;
    auto paper = [&](int x, int y) { return x >= 0 && x < w && at(kept, x, y) > 180; };
    for (int y = h / 4; y < 3 * h / 4; ++y) {
        bool inRow = false;
        for (int x = 1; x < 250 && x < w;) {
            if (at(kept, x, y) >= 80) {
                ++x;
                continue;
            }
            int end = x;
            while (end < w && at(kept, end, y) < 80) ++end;
            const int run = end - x;
            /* ... and as tall as wide: the middle of the run is dark for
             * 25 rows or more up and down together. */
            const int mid = (x + end) / 2;
            int up = y, down = y;
            while (up > 0 && at(kept, mid, up - 1) < 80) --up;
            while (down + 1 < h && at(kept, mid, down + 1) < 80) ++down;
            if (run >= 25 && run <= 60 && down - up + 1 >= 25 && (paper(x - 1, y) || paper(x - 2, y)) &&
                (paper(end, y) || paper(end + 1, y))) {
                for (int k = x; k < end; ++k) filled += at(removed, k, y) > 170;
                holePixels += run;
                inRow = true;
            }
            x = end;
        }
        rows += inRow;
    }
    /* Two 6 mm holes at 200 dpi: about 2 x 47 rows and 2 x 1700 pixels. */
    EXPECT_GT(rows, 70);
    EXPECT_GT(holePixels, 2500);
    EXPECT_GE(filled * 100, holePixels * 98) << filled << " of " << holePixels;
    /* Away from the first inch and a half nothing changed. */
    size_t changed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 320; x < w; ++x) changed += at(kept, x, y) != at(removed, x, y);
    EXPECT_EQ(changed, 0u);
}

}  // namespace
