/* Dewarping geometry: the skew of each page from the projection profiles of
 * its contour points, and a 17 x 17 mesh per page that spans it from its
 * outer edge to the binding line between a common top and bottom. */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "BSCInternal.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Works out how far each page is skewed and spreads a mesh over it, in work pixels.
// BSCDetectPageAngles comes first, and its angles feed BSCBuildPageMeshes. That method turns each
// page into a frame where the outer edge lies at the smallest x and the binding line to its right,
// so one set of rules serves both pages, and turns the finished mesh back into the image.
constexpr double kPi = 3.14159265358979323846;

struct Turn {
    int32_t c, s;
};

// Cosine and sine in 1024ths, cut towards zero: 10 degrees gives 1008 and 177.
Turn TurnOf(int32_t degrees) {
    const double r = degrees * kPi / 180.0;
    return {int32_t(1024.0 * std::cos(r)), int32_t(1024.0 * std::sin(r))};
}

// The shift rounds down, so turning there and back is not exact: by 10 degrees (1000, 0) goes to
// (984, 172), and by -10 degrees that returns as (998, -1).
BSCPoint Rotate(const Turn& t, int64_t x, int64_t y) {
    return {int32_t((t.c * x - t.s * y) >> 10), int32_t((t.c * y + t.s * x) >> 10)};
}

/* The binding line's x in a page's turned frame at row y. */
struct TurnedLine {
    ImvaLine l;
    // A line parallel to the rows has no single x; 0 is returned instead of dividing by zero.
    int32_t At(int32_t y) const { return l.iA == 0 ? 0 : int32_t((-int64_t(l.iB) * y - l.iC) / l.iA); }
};

// The page number equals the value of the far-page bit, so they compare directly. A contour that
// crosses the binding line can belong to both pages.
bool CornerOnPage(const SCContour& k, const uint8_t* edges, int32_t width, int page) {
    const int64_t xs[2] = {k.left, k.right}, ys[2] = {k.top, k.bottom};
    for (int64_t y : ys)
        for (int64_t x : xs)
            if ((edges[y * width + x] & kBSCFarPage) == page) return true;
    return false;
}

}  // namespace

int BSCDetectPageAngles(int32_t width, int32_t height, const BSCLine& line, const SCContourSet& contours,
                        int32_t angles[2]) {
    angles[0] = angles[1] = 0;
    const int64_t a = line.iA, b = line.iB, c = line.iC;
    // The expression a x + b y + c has the sign of c at the origin, so page 0 is the side that
    // holds the top left corner; a centre on the line counts as page 1.
    const int64_t sigma = c < 1 ? -1 : 1;
    const int64_t xLo = width >> 6, xHi = (63 * int64_t(width)) >> 6;
    const int64_t yLo = height >> 6, yHi = (63 * int64_t(height)) >> 6;
    // The line expression is the distance times sqrt(a² + b²), so this stands for (width + height)
    // / 8 pixels, 175 for 800 x 600. A contour with a box corner nearer to the line is skipped.
    const int64_t limit = int64_t((int64_t(width) + height) * std::sqrt(double(a * a + b * b)) * 0.125);
    // Turned coordinates stay within the diagonal on either side of 0, so 2 * n bins with 0 at
    // index n hold them all.
    const int64_t n = int64_t(std::sqrt(double(width) * width + double(height) * height)) + 1;
    int32_t* hist[4] = {};
    for (auto& h : hist) h = static_cast<int32_t*>(BSCAllocate(2 * n * 4, false));
    if (!hist[0] || !hist[1] || !hist[2] || !hist[3]) {
        for (auto* h : hist) FreeMemoryBlock(h);
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    int32_t best[2] = {0, 0};
    // A quarter turn only swaps the two profiles, and the score adds both, so 90 angles cover
    // every case.
    for (int32_t theta = -45; theta <= 44; ++theta) {
        const Turn t = theta == -45 ? Turn{int32_t(1024 * 0.7071067811865476), int32_t(1024 * -0.7071067811865475)}
                                    : TurnOf(theta);
        for (auto* h : hist) std::fill(h, h + 2 * n, 0);
        for (int64_t i = 0; i < contours.numOuter; ++i) {
            const SCContour& k = contours.outer[i];
            if (k.left < xLo || k.right > xHi || k.top < yLo || k.bottom > yHi) continue;
            const int64_t xs[2] = {k.left, k.right}, ys[2] = {k.top, k.bottom};
            bool far = true;
            for (int64_t y : ys)
                for (int64_t x : xs)
                    if (std::llabs(a * x + b * y + c) < limit) far = false;
            if (!far) continue;
            const int page = (a * k.centerX + b * k.centerY + c) * sigma < 1 ? 1 : 0;
            int32_t* u = hist[2 * page];
            int32_t* v = hist[2 * page + 1];
            for (int64_t p = 0; p < k.numPoints; ++p) {
                const int64_t x = k.points[p].x, y = k.points[p].y;
                ++u[n + ((t.c * x - t.s * y) >> 10)];
                ++v[n + ((t.s * x + t.c * y) >> 10)];
            }
        }
        for (int page = 0; page < 2; ++page) {
            const int32_t* u = hist[2 * page];
            const int32_t* v = hist[2 * page + 1];
            // Near the true skew, straight rows and edges collapse into few bins and the peaks
            // grow.
            const int32_t score = *std::max_element(u, u + 2 * n) + *std::max_element(v, v + 2 * n);
            // The first of equal scores wins, and a page without counted points keeps angle 0.
            if (score > best[page]) best[page] = score, angles[page] = theta;
        }
    }
    for (auto* h : hist) FreeMemoryBlock(h);
    return 0;
}

int BSCBuildPageMeshes(int32_t width, int32_t height, const uint8_t* edges, const SCContourSet& contours,
                       const BSCLine& line, const int32_t angles[2], BSCPageMesh meshes[2], int32_t pageWidth[2],
                       int32_t pageLength[2]) {
    const int64_t a = line.iA, b = line.iB, c = line.iC;
    BSCPoint e0, e1;
    // The binding line's points on the first and last row, or column. The division needs a nonzero
    // a in the one family and a nonzero b in the other.
    if (line.bySteep) {
        e0 = {int32_t(-c / a), 0};
        e1 = {int32_t((-b * (height - 1) - c) / a), height - 1};
    } else {
        e0 = {0, int32_t(-c / b)};
        e1 = {width - 1, int32_t((-a * (width - 1) - c) / b)};
    }
    Turn fwd[2], back[2];
    TurnedLine tl[2];
    BSCPoint quad[2][4];
    for (int page = 0; page < 2; ++page) {
        // Page 1 gets a further half turn against page 0, which brings its outer edge to the small
        // x as well.
        const int32_t g = line.bySteep ? (page == 0 ? angles[0] : angles[1] + 180)
                                       : (page == 0 ? angles[0] - 90 : angles[1] + 90);
        fwd[page] = TurnOf(g);
        back[page] = TurnOf(-g);
        const BSCPoint t0 = Rotate(fwd[page], e0.x, e0.y), t1 = Rotate(fwd[page], e1.x, e1.y);
        ImvaLineThroughPoints(t0.x, t0.y, t1.x, t1.y, &tl[page].l);
        // The start values lie outside the turned image, so the first point replaces them.
        int32_t x = width + height, yMin = width + height, yMax = -(width + height);
        for (int64_t i = 0; i < contours.numOuter; ++i) {
            const SCContour& k = contours.outer[i];
            if (!CornerOnPage(k, edges, width, page)) continue;
            for (int64_t p = 0; p < k.numPoints; ++p) {
                const SCPoint q = k.points[p];
                // Points of a crossing contour that lie beyond the binding line are left to the
                // other page.
                if ((edges[int64_t(q.y) * width + q.x] & kBSCFarPage) != page) continue;
                const BSCPoint r = Rotate(fwd[page], q.x, q.y);
                x = std::min(x, r.x);
                yMin = std::min(yMin, r.y);
                yMax = std::max(yMax, r.y);
            }
        }
        // Corner order: outer start, binding start, binding end, outer end.
        quad[page][0] = {x, yMin};
        quad[page][1] = {tl[page].At(yMin), yMin};
        quad[page][2] = {tl[page].At(yMax), yMax};
        quad[page][3] = {x, yMax};
    }
    /* A common extent along the binding line, chosen in the image. */
    BSCPoint img[2][2];
    for (int page = 0; page < 2; ++page)
        for (int k = 0; k < 2; ++k) img[page][k] = Rotate(back[page], quad[page][k + 1].x, quad[page][k + 1].y);
    BSCPoint endA, endB;
    // Takes the outermost binding corners of both pages, so the common extent covers both. Page 1
    // is turned by half, so its corner 2 faces corner 1 of page 0.
    if (line.bySteep) {
        endA = img[0][0].y < img[1][1].y ? img[0][0] : img[1][1];
        endB = img[0][1].y > img[1][0].y ? img[0][1] : img[1][0];
    } else {
        endA = img[0][0].x > img[1][1].x ? img[0][0] : img[1][1];
        endB = img[0][1].x < img[1][0].x ? img[0][1] : img[1][0];
    }
    for (int page = 0; page < 2; ++page) {
        const int32_t yA = Rotate(fwd[page], endA.x, endA.y).y, yB = Rotate(fwd[page], endB.x, endB.y).y;
        // The half turn also swaps which end is the top in page 1's frame.
        const int32_t yTop = page == 0 ? yA : yB, yBottom = page == 0 ? yB : yA;
        BSCPoint* q = quad[page];
        q[0].y = q[1].y = yTop;
        q[2].y = q[3].y = yBottom;
        q[1].x = tl[page].At(yTop);
        q[2].x = tl[page].At(yBottom);
        // Both end pixels count: x from 20 to 119 is 100 wide.
        pageWidth[page] = std::max(q[1].x, q[2].x) - q[0].x + 1;
        pageLength[page] = q[3].y - q[0].y + 1;
        const BSCPoint q1 = {q[1].x - q[0].x, q[1].y - q[0].y}, q2 = {q[2].x - q[0].x, q[2].y - q[0].y},
                       q3 = {q[3].x - q[0].x, q[3].y - q[0].y};
        BSCPoint m[17][17];
        m[0][0] = {0, 0};
        m[0][16] = q3;
        m[16][0] = q1;
        m[16][16] = q2;
        // m[r][k] runs with r from the outer edge to the binding line and with k from top to
        // bottom, in sixteenths: r = 4 of 100 is 400 >> 4 = 25.
        for (int r = 1; r <= 15; ++r) {
            m[r][0] = {(r * q1.x) >> 4, (r * q1.y) >> 4};
            m[r][16] = {((16 - r) * q3.x + r * q2.x) >> 4, ((16 - r) * q3.y + r * q2.y) >> 4};
        }
        for (int r = 0; r <= 16; ++r)
            for (int k = 1; k <= 15; ++k)
                m[r][k] = {(k * m[r][16].x + (16 - k) * m[r][0].x) >> 4, (k * m[r][16].y + (16 - k) * m[r][0].y) >> 4};
        // Reorders the points to the output's axes: reversed indices undo the half turn of page 1,
        // swapped ones the quarter turn of stacked pages.
        for (int k = 0; k <= 16; ++k)
            for (int i = 0; i <= 16; ++i) {
                BSCPoint v;
                if (line.bySteep)
                    v = page == 0 ? m[i][k] : m[16 - i][16 - k];
                else
                    v = page == 0 ? m[k][16 - i] : m[16 - k][i];
                // The mesh was built relative to corner 0, which must be added before turning
                // back.
                meshes[page].p[k][i] = Rotate(back[page], int64_t(v.x) + q[0].x, int64_t(v.y) + q[0].y);
            }
    }
    return 0;
}

}  // namespace imva
