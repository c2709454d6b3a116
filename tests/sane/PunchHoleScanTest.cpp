/* scanimage through the backend with "punch-hole-removal", from the
 * emulated scanner feeding a document with two punch holes on the dark
 * backing: without the option the holes show dark inside the paper, with it
 * the same pixels come out as paper and the rest of the page is kept (the
 * page cropped and deskewed, as the backend does by default). */
#include <gtest/gtest.h>

#include <string>

#include "EmulatedScanner.h"
#include "ScanGenerator.h"

using namespace vexo_test;

namespace {

PnmImage Scan(bool removal, const std::string& document = "backing=dark,holes=2,seed=3") {
    EmulatedScanner scanner;
    const std::string scan = std::string("--source 'ADF Front' --mode Gray --resolution 200 ") +
                             "--punch-hole-removal=" + (removal ? "yes" : "no") + " --batch=page%d.pnm";
    std::string err;
    EXPECT_EQ(scanner.Scanimage("--feeder 1 --document " + document, scan, &err), 0) << err;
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

/* The document's square corner marks (0.2 inch, 0.45 inch in from each
 * corner) lie in the band the removal searches, in line with the holes on
 * the left. A filled mark's outline scores as a circle just below the bar
 * a hole must reach; each similar circle in line with it raises the score,
 * so beside a row of four holes (the sheet turned by 2 degrees) the two
 * marks on the left reach the bar and are painted over as holes, while
 * beside two holes every mark stays.
 * The page shows no difference between the two that would tell them apart:
 * the holes show the dark backing and the marks black ink, both flat and
 * within the levels a hole may take. */
TEST(PunchHoleScan, TheCornerMarksBesideTheHoles) {
    struct Case {
        const char* document;
        double angle;
        bool taken[4]; /* top left, top right, bottom right, bottom left */
    } cases[] = {
        {"backing=dark,width=8.5,height=11,holes=2", 0, {false, false, false, false}},
        {"backing=dark,width=8.5,height=11,holes=4,angle=2", 2, {true, false, false, true}},
    };
    const int dpi = 200;
    for (const Case& c : cases) {
        const PnmImage kept = Scan(false, c.document), removed = Scan(true, c.document);
        ASSERT_EQ(kept.width, removed.width) << c.document;
        ASSERT_EQ(kept.height, removed.height) << c.document;
        scangen::PageSpec spec;
        spec.dpi = dpi;
        spec.docWidth = 8.5;
        spec.docHeight = 11;
        spec.angle = c.angle;
        const scangen::Truth t = scangen::Ground(spec);
        for (int k = 0; k < 4; ++k) {
            /* the dark pixels within 0.15 inch of the mark's centre */
            const scangen::Point f = t.fiducialsOut[size_t(k)];
            const int r = int(0.15 * dpi);
            int before = 0, after = 0;
            for (int y = int(f.y) - r; y <= int(f.y) + r; ++y)
                for (int x = int(f.x) - r; x <= int(f.x) + r; ++x) {
                    if (x < 0 || y < 0 || x >= kept.width || y >= kept.height) continue;
                    before += kept.data[size_t(y) * kept.width + x] < 80;
                    after += removed.data[size_t(y) * kept.width + x] < 80;
                }
            ASSERT_GT(before, 1000) << c.document << ", mark " << k;
            if (c.taken[k])
                EXPECT_LT(after, before / 20) << c.document << ", mark " << k;
            else
                EXPECT_EQ(after, before) << c.document << ", mark " << k;
        }
    }
}

}  // namespace
