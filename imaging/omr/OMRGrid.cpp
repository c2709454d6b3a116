/* The grid of confirmed template marks and the warp of one grid cell from
 * the scan by bilinear mapping and 12-bit bilinear sampling. */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/ImvaMemory.h"
#include "OMRInternal.h"

namespace imva {
namespace {

// Size of the column and row lists of OMRBuildGrid. Insert stops at 499 entries, which leaves the
// last place for the page's width or height.
constexpr int32_t kListRoom = 500;

/* Inserts d into the sorted list p[0..k) by the merge rule: values within
 * 15 of a neighbour join it. A full list takes no new entries. */
void Insert(int32_t* p, int32_t* k, int32_t d) {
    // Skips all entries up to d + 15, so p[u] is the first one clearly beyond d. The callers'
    // lists start with an entry 0, so p[*k - 1] exists.
    int32_t u = 0;
    while (u < *k && p[u] <= d + 15) ++u;
    if (u < *k) {
        // In 0, 100, 200 the value 150 goes in before 200, while 110 lies within 15 of 100 and is
        // dropped, leaving 100 as it is.
        if (u > 0 && !(p[u - 1] + 15 < d)) return;
        if (*k >= kListRoom - 1) return; /* keep room for the page size */
        std::memmove(p + u + 1, p + u, sizeof(int32_t) * size_t(*k - u));
        p[u] = d;
        ++*k;
    } else if (d >= p[*k - 1] + 15) {
        if (*k >= kListRoom - 1) return;
        p[(*k)++] = d;
    } else {
        // Near the last entry the two are averaged instead: 200 and 210 become 205.
        p[*k - 1] = (p[*k - 1] + d) >> 1;
    }
}

}  // namespace

void OMRTransform(const double h[9], double x, double y, double* tx, double* ty) {
    // The projective divisor differs from point to point; dividing by it is what lets the
    // transform model a tilted page and not just a shifted or turned one.
    const double w = h[6] * x + h[7] * y + h[8];
    *tx = (h[0] * x + h[1] * y + h[2]) / w;
    *ty = (h[3] * x + h[4] * y + h[5]) / w;
}

int32_t OMRBuildGrid(int32_t width, int32_t height, const double* mappedX, const double* mappedY, int32_t count,
                     const OMRPoint* sort, int32_t sortCount, OMRPoint** grid, int32_t* columns) {
    *grid = nullptr;
    if (mappedX == nullptr || mappedY == nullptr || sort == nullptr) return 0;
    OMR_LOG("In - marknum=%d, Transnum=%d\n", sortCount, count);
    int32_t cols[kListRoom] = {0}, rows[kListRoom] = {0};
    // Both lists start with the 0 already in them, the left and top edge of the page.
    int32_t nc = 1, nr = 1;
    for (int32_t s = 0; s < sortCount; ++s) {
        const int32_t tx = sort[s].x, ty = sort[s].y;
        for (int32_t i = 0; i < count; ++i) {
            // The difference is cut towards zero before the test, so 15.9 still counts as 15 and
            // is accepted.
            const double dx = std::trunc(mappedX[i] - tx), dy = std::trunc(mappedY[i] - ty);
            if (std::fabs(dx) <= 15 && std::fabs(dy) <= 15) {
                // The template's position enters the lists, not the measured one, so the grid
                // keeps template coordinates. One nearby mark is enough, hence the break.
                Insert(cols, &nc, tx);
                Insert(rows, &nr, ty);
                break;
            }
        }
    }
    cols[nc++] = width;
    rows[nr++] = height;
    // Every column is crossed with every row, so the grid also has points where no mark was
    // confirmed. The block passes to the caller, who releases it.
    const int64_t total = int64_t(nc) * nr;
    *grid = static_cast<OMRPoint*>(AllocateMemory(nullptr, uint32_t(total * sizeof(OMRPoint)), kAllocZero));
    if (*grid == nullptr) return 0;
    for (int32_t r = 0; r < nr; ++r)
        for (int32_t c = 0; c < nc; ++c) (*grid)[r * nc + c] = {cols[c], rows[r]};
    *columns = nc;
    OMR_LOG("out - match marknum=%d, match count=%d\n", sortCount, int32_t(total));
    return int32_t(total);
}

namespace {

struct Vec {
    double x, y;
};

// Converting to double before subtracting keeps the difference from overflowing 32 bits.
Vec Lerp(const OMRPoint& a, const OMRPoint& b, double f) {
    return {a.x + (double(b.x) - a.x) * f, a.y + (double(b.y) - a.y) * f};
}

// The squared length is enough for comparing sides and needs no root.
int64_t Length2(const OMRPoint& a, const OMRPoint& b) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    return dx * dx + dy * dy;
}

struct Page {
    const uint8_t* data;
    int32_t pixel, line, bytesPerLine, bytes;
    uint8_t* dest;
    int32_t destWidth, destHeight;

    void Put(int64_t x, int64_t y, double u, double v) const {
        // The last grid column and row lie at the page's width and height, one past the last
        // pixel, so cells at the border do reach this test.
        if (x < 0 || y < 0 || x >= destWidth || y >= destHeight) return;
        // Written as a negated range so that a NaN coordinate is refused as well. v stops at line
        // - 2 because the row below is read too.
        if (!(u >= 0 && u <= pixel - 1 && v >= 0 && v <= line - 2)) return;
        const int32_t iu = int32_t(u), iv = int32_t(v);
        // Fractions in 4096ths: u = 10.25 gives iu = 10 and fu = 1024.
        const int64_t fu = int64_t((u - iu) * 4096), fv = int64_t((v - iv) * 4096);
        const int32_t iu1 = iu + 1 < pixel ? iu + 1 : iu; /* its weight is 0 at the last column */
        const uint8_t* r0 = data + int64_t(iv) * bytesPerLine;
        const uint8_t* r1 = r0 + bytesPerLine;
        uint8_t* out = dest + (y * destWidth + x) * bytes;
        for (int32_t ch = 0; ch < bytes; ++ch) {
            // The four weights add up to 4096 * 4096, or 2 to the 24th, which the shift by 24
            // takes out again. With fv = 0 and fu = 1024, neighbours 100 and 200 give 125.
            const int64_t s = r0[int64_t(iu) * bytes + ch] * (4096 - fu) * (4096 - fv) +
                              r0[int64_t(iu1) * bytes + ch] * fu * (4096 - fv) +
                              r1[int64_t(iu) * bytes + ch] * (4096 - fu) * fv + r1[int64_t(iu1) * bytes + ch] * fu * fv;
            out[ch] = uint8_t(s >> 24);
        }
    }
};

}  // namespace

// Walks the cell in destination pixels and looks up the scan for each, so the result has no holes
// where the page is stretched. p holds the corners on the scan, q those on the destination.
int OMRWarpCell(const uint8_t* page, int32_t pixel, int32_t line, int32_t bytesPerLine, int32_t type,
                const OMRPoint p[4], const OMRPoint q[4], uint8_t* dest, int32_t destWidth, int32_t destHeight) {
    if (type != 2 && type != 4) return -4002;
    const Page pg{page, pixel, line, bytesPerLine, type == 2 ? 1 : 3, dest, destWidth, destHeight};
    const int64_t top = Length2(q[0], q[1]), left = Length2(q[0], q[2]), right = Length2(q[1], q[3]),
                  bottom = Length2(q[2], q[3]);
    /* Driving edge (its destination and source ends) and the opposite one;
     * `alongX` when the driving edge steps through columns. */
    int a0, a1, b0, b1, dir;
    bool alongX;
    // Sides are compared on the destination, and the top wins a tie. dir is the sign of the way
    // from the driving edge to the opposite one: 1 from the top or left, -1 from the bottom or
    // right.
    if (top >= left && top >= right && top >= bottom) a0 = 0, a1 = 1, b0 = 2, b1 = 3, alongX = true, dir = 1;
    else if (bottom >= top && bottom >= left) a0 = 2, a1 = 3, b0 = 0, b1 = 1, alongX = true, dir = -1;
    else if (left >= top && left >= right && left >= bottom) a0 = 0, a1 = 2, b0 = 1, b1 = 3, alongX = false, dir = 1;
    else a0 = 1, a1 = 3, b0 = 0, b1 = 2, alongX = false, dir = -1;
    const int32_t start = alongX ? q[a0].x : q[a0].y, end = alongX ? q[a1].x : q[a1].y;
    if (start > end) return 0;
    for (int32_t t = start; t <= end; ++t) {
        // An edge of one pixel would divide by zero, so it takes fraction 0.
        const double f = end == start ? 0 : double(t - start) / (end - start);
        // The same fraction is used on both edges and on both pages, which ties each destination
        // line to its line on the scan.
        const Vec ds = Lerp(q[a0], q[a1], f), de = Lerp(q[b0], q[b1], f);
        const Vec ss = Lerp(p[a0], p[a1], f), se = Lerp(p[b0], p[b1], f);
        const double a = alongX ? ds.y : ds.x, b = alongX ? de.y : de.x;
        const double len = b - a;
        const int64_t ta = int64_t(a), tb = int64_t(b);
        /* The scan runs from the driving edge towards the opposite one. */
        if ((tb - ta) * dir < 0) continue;
        // Both ends count: from 10 to 14 there are 5 steps, and k runs 0, 0.25, 0.5, 0.75, 1.
        const int64_t steps = std::llabs(tb - ta) + 1;
        const int64_t first = int64_t(a + 0.5);
        for (int64_t i = 0; i < steps; ++i) {
            /* The fraction of the way across; a cell without extent across
             * has no step, and its one pixel takes the start. */
            const double k = len == 0 ? 0 : double(i) / std::fabs(len);
            // When the cell is skewed the two ends differ along the driving edge, so this
            // coordinate shifts gradually on the way across.
            const double drive = (alongX ? ds.x : ds.y) + k * ((alongX ? de.x : de.y) - (alongX ? ds.x : ds.y));
            const int64_t across = first + dir * i;
            const int64_t along = int64_t(drive + 0.5);
            const double u = ss.x + k * (se.x - ss.x), v = ss.y + k * (se.y - ss.y);
            // Put expects x first, and the driving coordinate is x when the edge runs along the
            // columns and y otherwise.
            if (alongX) pg.Put(along, across, u, v);
            else pg.Put(across, along, u, v);
        }
    }
    return 0;
}

}  // namespace imva
