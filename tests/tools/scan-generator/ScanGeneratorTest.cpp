/* The generator at a vertical resolution of its own: edges and marks lie
 * where the document's inches put them at each axis' resolution. */
#include <gtest/gtest.h>

#include <cmath>

#include "ScanGenerator.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

/* A 3 x 4 inch document centred on a 4 x 5 inch dark backing, gray. */
scangen::PageSpec Spec(int dpi, int dpiY, double angle) {
    scangen::PageSpec s;
    s.dpi = dpi;
    s.dpiY = dpiY;
    s.channels = 1;
    s.scanWidth = 4, s.scanHeight = 5;
    s.docWidth = 3, s.docHeight = 4;
    s.centreX = 2, s.centreY = 2.5;
    s.angle = angle;
    s.backing = scangen::Backing::Dark;
    return s;
}

uint8_t At(const scangen::Page& p, int x, int y) { return p.pixels[size_t(y) * p.stride + x]; }

/* Centroid and extent of the ink (< 80) within rx, ry pixels of (x, y). */
struct Blob {
    double cx = 0, cy = 0;
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
};
Blob InkNear(const scangen::Page& p, double x, double y, int rx, int ry) {
    Blob b;
    double n = 0;
    for (int yy = int(y) - ry; yy <= int(y) + ry; ++yy)
        for (int xx = int(x) - rx; xx <= int(x) + rx; ++xx)
            if (At(p, xx, yy) < 80) {
                b.cx += xx + 0.5, b.cy += yy + 0.5, n += 1;
                b.x0 = std::min(b.x0, xx), b.x1 = std::max(b.x1, xx);
                b.y0 = std::min(b.y0, yy), b.y1 = std::max(b.y1, yy);
            }
    if (n > 0) b.cx /= n, b.cy /= n;
    return b;
}

/* An upright document at 300 x 200 dpi: the scan is 1200 x 1000 pixels, the
 * paper spans columns 150..1049 and rows 100..899, and the 0.2 inch
 * fiducial squares are 60 columns by 40 rows around their centres. */
TEST(ScanGenerator, UprightDocumentAtTwoResolutionsHasItsEdgesAndMarksWhereTheInchesPutThem) {
    const scangen::Page p = scangen::Render(Spec(300, 200, 0));
    ASSERT_EQ(p.width, 1200);
    ASSERT_EQ(p.height, 1000);
    const int midRow = 500, midColumn = 600;  // clear of marks and text near the edges
    EXPECT_LT(At(p, 149, midRow), 60);
    EXPECT_GT(At(p, 150, midRow), 200);
    EXPECT_GT(At(p, 1049, midRow), 200);
    EXPECT_LT(At(p, 1050, midRow), 60);
    EXPECT_LT(At(p, midColumn, 99), 60);
    EXPECT_GT(At(p, midColumn, 100), 200);
    EXPECT_GT(At(p, midColumn, 899), 200);
    EXPECT_LT(At(p, midColumn, 900), 60);
    /* mark centres 0.45 inch in from each corner */
    const double mx[2] = {(0.5 + 0.45) * 300, (3.5 - 0.45) * 300}, my[2] = {(0.5 + 0.45) * 200, (4.5 - 0.45) * 200};
    for (double x : mx)
        for (double y : my) {
            const Blob b = InkNear(p, x, y, 45, 30);
            EXPECT_NEAR(b.cx, x, 0.1) << x << "," << y;
            EXPECT_NEAR(b.cy, y, 0.1) << x << "," << y;
            EXPECT_EQ(b.x1 - b.x0 + 1, 60) << x << "," << y;
            EXPECT_EQ(b.y1 - b.y0 + 1, 40) << x << "," << y;
        }
    const scangen::Truth t = scangen::Ground(Spec(300, 200, 0));
    EXPECT_DOUBLE_EQ(t.corners[0].x, 150);
    EXPECT_DOUBLE_EQ(t.corners[0].y, 100);
    EXPECT_DOUBLE_EQ(t.corners[2].x, 1050);
    EXPECT_DOUBLE_EQ(t.corners[2].y, 900);
    EXPECT_DOUBLE_EQ(t.expectedWidth, 2.96 * 300);
    EXPECT_DOUBLE_EQ(t.expectedHeight, 3.96 * 200);
    EXPECT_DOUBLE_EQ(t.fiducialsOut[2].x, 2.53 * 300);
    EXPECT_DOUBLE_EQ(t.fiducialsOut[2].y, 3.53 * 200);
}

/* Registration marks on the 4-inch document: squares of 0.1 inch at 1.45
 * and 2.45 inches down both corner columns (one at 3.45 would lie less than
 * an inch above the bottom edge), listed after the five fiducials, and no
 * ink in their columns between them. */
TEST(ScanGenerator, RegistrationMarksLieEveryInchDownBothSides) {
    scangen::PageSpec spec = Spec(300, 200, 0);
    spec.marks = true;
    const scangen::Page p = scangen::Render(spec);
    const scangen::Truth t = scangen::Ground(spec);
    ASSERT_EQ(t.fiducials.size(), 9u);
    for (size_t k = 5; k < 9; ++k) {
        const double x = (0.5 + (k % 2 ? 0.45 : 2.55)) * 300, y = (0.5 + 1.45 + double((k - 5) / 2)) * 200;
        EXPECT_DOUBLE_EQ(t.fiducials[k].x, x) << k;
        EXPECT_DOUBLE_EQ(t.fiducials[k].y, y) << k;
        const Blob b = InkNear(p, x, y, 30, 20);
        EXPECT_NEAR(b.cx, x, 0.1) << k;
        EXPECT_NEAR(b.cy, y, 0.1) << k;
        EXPECT_EQ(b.x1 - b.x0 + 1, 30) << k;
        EXPECT_EQ(b.y1 - b.y0 + 1, 20) << k;
        EXPECT_EQ(InkNear(p, x, y + 0.5 * 200, 30, 60).x1, -1) << k;
    }
    EXPECT_EQ(scangen::Ground(Spec(300, 200, 0)).fiducials.size(), 5u);
}

/* Turned by 3 degrees at 300 x 200 dpi: the marks lie at the turned inch
 * positions scaled per axis, and the angle the marks show once the pixels
 * are taken back to inches is the document's. */
TEST(ScanGenerator, TurnedDocumentAtTwoResolutionsKeepsItsAngleOnPaper) {
    const double a = 3 * kPi / 180;
    const scangen::PageSpec spec = Spec(300, 200, 3);
    const scangen::Page p = scangen::Render(spec);
    const scangen::Truth t = scangen::Ground(spec);
    /* document point (u, v) from its top-left corner -> scan inches */
    auto scan = [&](double u, double v, double* x, double* y) {
        const double du = u - 1.5, dv = v - 2.0;
        *x = 2 + du * std::cos(a) + dv * std::sin(a);
        *y = 2.5 - du * std::sin(a) + dv * std::cos(a);
    };
    const double mu[4] = {0.45, 2.55, 2.55, 0.45}, mv[4] = {0.45, 0.45, 3.55, 3.55};
    double found[4][2];
    for (int i = 0; i < 4; ++i) {
        double x, y;
        scan(mu[i], mv[i], &x, &y);
        const Blob b = InkNear(p, x * 300, y * 200, 45, 30);
        EXPECT_NEAR(b.cx, x * 300, 0.3) << i;
        EXPECT_NEAR(b.cy, y * 200, 0.3) << i;
        EXPECT_NEAR(t.fiducials[i].x, x * 300, 1e-9) << i;
        EXPECT_NEAR(t.fiducials[i].y, y * 200, 1e-9) << i;
        found[i][0] = b.cx / 300, found[i][1] = b.cy / 200;
    }
    const int pairs[2][2] = {{0, 1}, {3, 2}};  // left mark, right mark: the edges rise to the right
    for (const auto& lr : pairs) {
        const double* l = found[lr[0]];
        const double* r = found[lr[1]];
        EXPECT_NEAR(std::atan2(l[1] - r[1], r[0] - l[0]) * 180 / kPi, 3.0, 0.02) << lr[0];
    }
    double x, y;
    scan(0, 0, &x, &y);
    EXPECT_NEAR(t.corners[0].x, x * 300, 1e-9);
    EXPECT_NEAR(t.corners[0].y, y * 200, 1e-9);
}

/* No vertical resolution of its own renders the horizontal one. */
TEST(ScanGenerator, VerticalResolutionDefaultsToTheHorizontal) {
    EXPECT_EQ(scangen::Render(Spec(200, 0, 2)).pixels, scangen::Render(Spec(200, 200, 2)).pixels);
    EXPECT_EQ(scangen::ScanHeightPx(Spec(200, 0, 2)), 1000);
}

/* Rounded and cut corners: the backing shows where the outline leaves the
 * rectangle, along the diagonal from each corner, and the paper just inside
 * it; a square corner is paper up to the corner. At 100 dpi on the upright
 * 3 x 4 inch document (top-left at 50, 50 pixels), a radius of 0.5 inch puts
 * the round outline 0.146 inch and the cut 0.354 inch along the diagonal. */
TEST(ScanGenerator, RoundedAndCutCornersShowTheBackingOutsideTheOutline) {
    struct Case {
        double radius;
        bool cut;
        double edge; /* inches along each axis from the corner to the outline on the diagonal */
    } cases[] = {{0.5, false, 0.5 - 0.5 / std::sqrt(2.0)}, {0.5, true, 0.25}, {0, false, 0}};
    for (const Case& c : cases) {
        scangen::PageSpec s = Spec(100, 0, 0);
        s.cornerRadius = c.radius, s.cornerCut = c.cut;
        const scangen::Page p = scangen::Render(s);
        for (int k = 0; k < 4; ++k) {
            /* the corners of the document: pixel (50, 50) .. (349, 449) */
            const int sx = k & 1 ? -1 : 1, sy = k & 2 ? -1 : 1;
            const int x0 = k & 1 ? 349 : 50, y0 = k & 2 ? 449 : 50;
            const int out = int(c.edge * 100) - 3, in = int(c.edge * 100) + 3;
            if (out >= 0) EXPECT_LT(At(p, x0 + sx * out, y0 + sy * out), 80) << c.radius << " corner " << k;
            EXPECT_GT(At(p, x0 + sx * in, y0 + sy * in), 150) << c.radius << " corner " << k;
        }
        EXPECT_NEAR(scangen::DocDistance(s, 1.5, 0.2), 0.2, 1e-12);
    }
}

}  // namespace
