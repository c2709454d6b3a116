/* The contrast points, band by band over the OpenMP team: each band of rows
 * keeps its own points and histogram, and the bands are joined in row order,
 * so that the list is the one a single pass makes. */
#include "BPContrastPoints.h"

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/ImvaHot.h"

namespace imva {
namespace {

/* Pixels x0..x1 of row y: flags[x] bit 0 a horizontal point, bit 1 a
 * vertical one, branch-free so that the row's pixels are tested side by
 * side. */
IMVA_HOT void RowFlags(const uint8_t* work, int W, int y, int x0, int x1, int th, bool all, uint8_t* flags) {
    const uint8_t* up = work + int64_t(y - 1) * W;
    const uint8_t* row = up + W;
    const uint8_t* down = row + W;
    for (int x = x0; x < x1; ++x) {
        const int p = row[x], R = row[x + 1], D = down[x];
        const bool ring = (up[x - 1] != 255) & (up[x] != 255) & (up[x + 1] != 255) & (row[x - 1] != 255) &
                          (down[x - 1] != 255) & (down[x + 1] != 255);
        const bool innerP = uint8_t(p - 1) < 254;
        const bool hOk = all | (innerP & (uint8_t(R - 1) < 254) & (D != 255) & ring);
        const bool horizontal = hOk & (std::abs(p - R) > th);
        const bool vOk = all | (!horizontal & innerP & (uint8_t(D - 1) < 254) & (R != 255) & ring);
        const bool vertical = vOk & (std::abs(p - D) > th);
        flags[x] = uint8_t(horizontal | vertical << 1);
    }
}

struct Band {
    std::vector<InfoPoint> points; /* the first keep + 1 of the band */
    int count = 0;
    int32_t hist[256] = {};
};

/* Rows y0..y1 into the band. */
void BandPoints(const uint8_t* work, int W, int y0, int y1, int m, int th, bool all, size_t keep, uint8_t* info,
                Band& band) {
    std::vector<uint8_t> flags(static_cast<size_t>(W));
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = work + int64_t(y) * W;
        RowFlags(work, W, y, m, W - m, th, all, flags.data());
        for (int x = m; x < W - m; ++x) {
            ++band.hist[row[x]];
            const int f = flags[size_t(x)];
            if (!f) continue;
            info[int64_t(y) * W + x] = 0;
            for (int k = (f & 1) + (f >> 1); k > 0; --k) {
                if (band.points.size() < keep) band.points.push_back(InfoPoint{0, x, y, {}});
                ++band.count;
            }
        }
    }
}

}  // namespace

int BPContrastPoints(const uint8_t* work, int W, int h, int m, int th, bool all, int keep, InfoPoint* points,
                     uint8_t* info, int32_t hist[256]) {
    const int rows = h - 2 * m;
    if (rows <= 0 || W - 2 * m <= 0) return 0;
    const size_t kept = size_t(std::max(keep, -1) + 1);
    /* Bands of at least 32 rows: a small image is one band. */
    const int bands = std::max(1, std::min(omp_in_parallel() ? 1 : omp_get_max_threads(), rows / 32));
    std::vector<Band> parts(static_cast<size_t>(bands));
#pragma omp parallel for schedule(static) num_threads(bands) if (bands > 1)
    for (int b = 0; b < bands; ++b)
        BandPoints(work, W, m + int(int64_t(rows) * b / bands), m + int(int64_t(rows) * (b + 1) / bands), m, th, all,
                   kept, info, parts[size_t(b)]);
    int count = 0;
    for (const Band& band : parts) {
        for (int v = 0; v < 256; ++v) hist[v] += band.hist[v];
        for (size_t i = 0; i < band.points.size() && size_t(count) + i < kept; ++i) {
            points[size_t(count) + i].x = band.points[i].x;
            points[size_t(count) + i].y = band.points[i].y;
        }
        count += band.count;
    }
    return count;
}

}  // namespace imva
