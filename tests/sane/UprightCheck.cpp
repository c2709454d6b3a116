/*
 * Averages ink over a coarse grid laid on the scanned document and on the expected rendering, then
 * correlates the two. The document is first located on its dark backing, so margins around it
 * don't shift the grid. Both grids have the same number of cells, so they compare cell for cell
 * even when the pixel sizes differ slightly. Reversing the scanned grid stands for the page turned
 * by 180 degrees, which must match clearly worse.
 */
#include "UprightCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vexo_test {
namespace {

constexpr double kCell = 0.25;  /* inches of the comparison grid */
constexpr double kFrame = 0.5;  /* inches along the edges left out: the document's own marks */

/* Ink per cell of a region of a gray page (0 paper, 1 full ink). */
std::vector<double> Grid(const std::vector<uint8_t>& ink, int stride, int x0, int y0, int w, int h, int cols,
                         int rows) {
    std::vector<double> g(size_t(cols) * rows, 0.0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Neighbouring cells share an edge, so each pixel counts once even if the division
            // leaves a rest: 10 pixels in 3 columns split at 0, 3, 6 and 10.
            const int ax = x0 + c * w / cols, bx = x0 + (c + 1) * w / cols;
            const int ay = y0 + r * h / rows, by = y0 + (r + 1) * h / rows;
            double sum = 0;
            for (int y = ay; y < by; ++y)
                for (int x = ax; x < bx; ++x) sum += ink[size_t(y) * stride + x];
            // A region with fewer pixels than cells leaves some cells empty; the 1 keeps those at
            // 0 instead of dividing by zero.
            g[size_t(r) * cols + c] = sum / (255.0 * std::max(1, (bx - ax) * (by - ay)));
        }
    return g;
}

// Both grids must have the same length, as b is read with the indices of a.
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
    // The small term makes a grid without variation give 0 rather than 0/0.
    return ab / std::sqrt(aa * bb + 1e-12);
}

/* The bright document on the dark backing: rows and columns more than a
 * quarter paper. */
void DocumentBox(const PnmImage& page, int* x0, int* y0, int* x1, int* y1) {
    // Reads one byte per pixel with no row padding, hence the one-channel check in ExpectUpright.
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

}  // namespace

void ExpectUpright(const PnmImage& page, const scangen::PageSpec& doc, const std::string& what) {
    ASSERT_EQ(page.channels, 1) << what;
    int ew = 0, eh = 0;
    const std::vector<uint8_t> expected = scangen::UprightText(doc, &ew, &eh);
    int x0, y0, x1, y1;
    DocumentBox(page, &x0, &y0, &x1, &y1);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    EXPECT_EQ(w > h, ew > eh) << what << ": the page lies " << (w > h ? "across" : "upright") << ", " << w << " x "
                              << h;
    std::vector<uint8_t> ink(page.data.size());
    // Grid counts 255 as full ink, so the page's bright paper has to become 0.
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = uint8_t(255 - page.data[i]);
    // A letter page of 1700 x 2200 pixels at 200 dpi gives 34 x 44 cells, of which the frame
    // leaves 30 x 40.
    const int cols = int(ew / (kCell * doc.dpi)), rows = int(eh / (kCell * doc.dpi));
    /* Only the cells inside the frame, where the text lies. */
    const int skip = int(kFrame / kCell);
    auto inner = [&](const std::vector<double>& g) {
        std::vector<double> kept;
        for (int r = skip; r < rows - skip; ++r)
            for (int c = skip; c < cols - skip; ++c) kept.push_back(g[size_t(r) * cols + c]);
        return kept;
    };
    const std::vector<double> want = inner(Grid(expected, ew, 0, 0, ew, eh, cols, rows));
    const std::vector<double> got = inner(Grid(ink, page.width, x0, y0, w, h, cols, rows));
    // In row order, reversing the list swaps both rows and columns; this works because the frame
    // is equally wide on opposite sides.
    std::vector<double> turned(got.rbegin(), got.rend());
    const double upright = Correlation(got, want), upsideDown = Correlation(turned, want);
    EXPECT_GT(upright, 0.6) << what;
    // Text lines can correlate either way up, so a good match alone isn't enough: 0.8 against 0.7
    // fails here.
    EXPECT_GT(upright, upsideDown + 0.15) << what << ": upright " << upright << ", turned " << upsideDown;
}

}  // namespace vexo_test
