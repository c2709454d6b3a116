/*
 * Scores square and round hole shapes on bit 0 of the candidate mask and checks that the inside of
 * a found hole is flat. Both searches widen the detected box by 10 pixels, clip it to the grid and
 * compare placements with equal weights of 1024. They then score the winner once more with the
 * caller's weights, and that value is returned. The interior checks are a separate step on the
 * gray image and the colour and background masks, fed with the box that a search wrote. Nothing
 * here changes the grid, and the scoring functions do not clip, so the caller has to keep shapes
 * inside it.
 */
#include "PHRMatch.h"

#include <algorithm>

namespace imva {
namespace {

inline bool Filled(const PHRGrid& g, int64_t i) { return (g.mask[i] & 1) != 0; }

/* Filled pixels of a template list placed at base offset `at`. */
int32_t Sum(const PHRGrid& g, const PHRTemplateList& l, int64_t at) {
    // The offsets are added to `at` without a bounds check, so the whole template must fit the
    // grid at that position.
    int32_t n = 0;
    for (int32_t k = 0; k < l.nCount; ++k) n += Filled(g, at + l.pOffsets[k]);
    return n;
}

int64_t At(const PHRGrid& g, int32_t x, int32_t y) { return int64_t(y) * g.width + x; }

/* Filled pixels of the rectangle. */
int32_t Rect(const PHRGrid& g, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Both ends are inclusive; a rectangle with x1 < x0 or y1 < y0 counts 0.
    int32_t n = 0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) n += Filled(g, At(g, x, y));
    return n;
}

// Rim fill minus inside fill, each scaled by its weight. With both weights 1024, a rim of 300 out
// of 400 gives 768 and an inside of 50 out of 500 gives 102, so the score is 666. A part of size 0
// adds nothing, which avoids a division by zero.
int32_t Score(int32_t rim, int32_t rimCount, int32_t rimSize, int32_t interior, int32_t inCount, int32_t inSize) {
    const int64_t a = rimSize > 0 ? int64_t(rim) * rimCount / rimSize : 0;
    const int64_t b = inSize > 0 ? int64_t(interior) * inCount / inSize : 0;
    return int32_t(a - b);
}

/* Rows or columns of a square search region: a box of the detection is at
 * most 90 pixels a side, its region 10 more on each side. */
constexpr int32_t kSquareRegion = 128;

/* The edge-narrowing search of one side: windows of three row (or column)
 * sums starting at `from` stepping by `step` while `more(r)`; sums[0] is
 * the sum of row (or column) `origin`. */
template <typename More>
int32_t Narrow(const int32_t* sums, int32_t origin, int32_t first, int32_t from, int32_t step, More more, int64_t limit,
               int32_t keep) {
    // Reads r and the two sums further along `step`, so `more` has to stop while r + 2 * step is
    // still inside the array.
    auto window = [&](int32_t r) {
        return int64_t(sums[r - origin]) + sums[r + step - origin] + sums[r + 2 * step - origin];
    };
    // The limit is 1.5 times the line length, that is, three lines half full on average. For lines
    // of 60 pixels the sum must be at least 91. If the outermost window does not reach this, the
    // edge of the detected box stays.
    if (window(first) * 1024 > limit) return keep;
    int64_t best = -1;
    int32_t at = keep;
    for (int32_t r = from; more(r); r += step) {
        const int64_t s = window(r);
        // The strict comparison keeps the outermost of equally full windows, because the search
        // runs from the outside inwards.
        if (s * 1024 > limit && s > best) best = s, at = r;
    }
    return at;
}

}  // namespace

// The rim is what remains of the box after taking 3 pixels off each side. A 20 x 20 box has an
// inside of 196 and a rim of 204, and scores 0 with fewer than 102 rim pixels filled. A box with a
// side of 6 or less is all rim.
int32_t PHRSquareScore(const PHRBox& b, const PHRGrid& g, int32_t rim, int32_t interior) {
    const int32_t w = b.x1 - b.x0 + 1, h = b.y1 - b.y0 + 1;
    const int32_t all = Rect(g, b.x0, b.y0, b.x1, b.y1);
    const int32_t inside = w > 6 && h > 6 ? Rect(g, b.x0 + 3, b.y0 + 3, b.x1 - 3, b.y1 - 3) : 0;
    const int32_t inSize = w > 6 && h > 6 ? (w - 6) * (h - 6) : 0;
    const int32_t rimSize = w * h - inSize, rimCount = all - inside;
    if (int64_t(rimCount) * 1024 < int64_t(rimSize) * 512) return 0;
    return Score(rim, rimCount, rimSize, interior, inside, inSize);
}

int32_t PHRFindSquareHole(const PHRBox& box, const PHRGrid& g, int32_t rim, int32_t interior, PHRBox* out) {
    const int32_t xs = std::max(box.x0 - 10, 0), ys = std::max(box.y0 - 10, 0);
    const int32_t xe = std::min(box.x1 + 10, g.width - 1), ye = std::min(box.y1 + 10, g.height - 1);
    const int32_t nx = xe - xs + 1, ny = ye - ys + 1;
    // The upper limit protects the two fixed arrays below; the lower one keeps the first
    // three-line windows inside the region.
    if (nx < 6 || ny < 6 || nx > kSquareRegion || ny > kSquareRegion) return 0;
    int32_t rows[kSquareRegion] = {}, cols[kSquareRegion] = {};
    for (int32_t y = ys; y <= ye; ++y)
        for (int32_t x = xs; x <= xe; ++x)
            if (Filled(g, At(g, x, y))) ++rows[y - ys], ++cols[x - xs];
    PHRBox b = box;
    const int64_t rowLimit = int64_t(nx) * 1536, colLimit = int64_t(ny) * 1536;
    // Each search stops 3 lines before the middle, so windows of opposite sides never share a
    // line.
    const int32_t midY = (ys + ye) >> 1, midX = (xs + xe) >> 1;
    b.y0 = Narrow(rows, ys, ys, ys + 1, 1, [&](int32_t r) { return r <= midY - 3; }, rowLimit, b.y0);
    b.y1 = Narrow(rows, ys, ye, ye - 1, -1, [&](int32_t r) { return r >= midY + 3; }, rowLimit, b.y1);
    b.x0 = Narrow(cols, xs, xs, xs + 1, 1, [&](int32_t c) { return c <= midX - 3; }, colLimit, b.x0);
    b.x1 = Narrow(cols, xs, xe, xe - 1, -1, [&](int32_t c) { return c >= midX + 3; }, colLimit, b.x1);
    int32_t best = 0;
    PHRBox kept{};
    // Tries each narrowed edge one pixel either way, clipped to the grid.
    for (int32_t x0 = std::max(b.x0 - 1, 0); x0 <= b.x0 + 1; ++x0)
        for (int32_t x1 = b.x1 - 1; x1 <= std::min(b.x1 + 1, g.width - 1); ++x1)
            for (int32_t y0 = std::max(b.y0 - 1, 0); y0 <= b.y0 + 1; ++y0)
                for (int32_t y1 = b.y1 - 1; y1 <= std::min(b.y1 + 1, g.height - 1); ++y1) {
                    const int32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
                    // Sides are 18 .. 80 pixels, at least one of them 30 or more and at least one
                    // 50 or less: 20 x 40 passes, while 25 x 25 and 55 x 60 do not.
                    if (w < 18 || w > 80 || h < 18 || h > 80 || (w < 30 && h < 30) || (w > 50 && h > 50)) continue;
                    const int32_t s = PHRSquareScore({x0, y0, x1, y1}, g, 1024, 1024);
                    if (s > best) best = s, kept = {x0, y0, x1, y1};
                }
    if (best <= 0) return 0;
    *out = kept;
    // With the caller's weights the result can be 0 or negative although *out is already written,
    // so the return value decides.
    return PHRSquareScore(kept, g, rim, interior);
}

// t sets the least rim fill (512 is half, 256 a quarter). k limits the filled inside pixels to
// 1024 / k times the filled rim pixels: 1024 allows as many, 512 twice as many. (x, y) is the
// top-left pixel of the circle's square.
int32_t PHRCircleScore(int32_t x, int32_t y, int32_t d, const PHRGrid& g, int32_t t, int32_t k, int32_t rim,
                       int32_t interior) {
    if (d < kPHRSmallestDiameter || d > kPHRLargestDiameter) return 0;
    const PHRTemplateList& ring = g.templates->byDiameter[d].lists[kPHRRing];
    const int32_t ringCount = Sum(g, ring, At(g, x, y));
    if (int64_t(ring.nCount) * t > int64_t(ringCount) * 1024) return 0;
    // The inside is the disc 6 smaller, shifted by 3 to stay concentric. Below the smallest
    // template there is no disc and the inside counts as empty.
    const int32_t di = d - 6;
    const PHRTemplateList* disc = di >= kPHRSmallestDiameter ? &g.templates->byDiameter[di].lists[kPHRDisc] : nullptr;
    const int32_t inCount = disc ? Sum(g, *disc, At(g, x + 3, y + 3)) : 0;
    if (int64_t(inCount) * k > int64_t(ringCount) * 1024) return 0;
    return Score(rim, ringCount, ring.nCount, interior, inCount, disc ? disc->nCount : 0);
}

int32_t PHRFindCircleHole(const PHRBox& box, int32_t dmin0, int32_t dmax0, const PHRGrid& g, int32_t rim,
                          int32_t interior, PHRBox* out) {
    const int32_t xs = std::max(box.x0 - 10, 0), ys = std::max(box.y0 - 10, 0);
    const int32_t xe = std::min(box.x1 + 10, g.width - 1), ye = std::min(box.y1 + 10, g.height - 1);
    const int32_t nx = xe - xs + 1, ny = ye - ys + 1;
    const int32_t a = box.x1 - box.x0, b = box.y1 - box.y0;
    // For a box 40 pixels square a and b are 39, so diameters 35 .. 45 are tried, cut to the
    // caller's range.
    const int32_t dmin = std::max(std::min(a, b) - 4, dmin0), dmax = std::min(std::max(a, b) + 6, dmax0);
    int32_t best = 0, bx = 0, by = 0, bd = 0;
    // Going from large to small with a strict comparison, the larger circle wins a tie.
    for (int32_t d = dmax; d >= dmin; --d) {
        if (d > nx || d > ny) continue;
        for (int32_t y = ys; y <= ye - d + 1; ++y)
            for (int32_t x = xs; x <= xe - d + 1; ++x) {
                const int32_t s = PHRCircleScore(x, y, d, g, 512, 1024, 1024, 1024);
                if (s > best) best = s, bx = x, by = y, bd = d;
            }
    }
    if (best <= 0) return 0;
    *out = {bx, by, bx + bd - 1, by + bd - 1};
    return PHRCircleScore(bx, by, bd, g, 512, 1024, rim, interior);
}

/* The shared interior test over the positions `each` visits. */
template <typename Visit>
int InteriorTest(const PHRGrid& g, const PHRMaskSet& m, Visit each) {
    int64_t n = 0, edges = 0, colourful = 0, background = 0;
    each([&](int32_t x, int32_t y) {
        ++n;
        const int64_t i = At(g, x, y);
        // Reads the right and lower neighbours, so a visited pixel must not lie in the last column
        // or row.
        const int32_t v = g.gray[i], dxv = v - g.gray[i + 1], dyv = v - g.gray[i + g.width];
        // 2500 is 50 squared: a step of more than 50 gray levels is an edge. Such a pixel stays in
        // n but is left out of the two mask counts.
        if (dxv * dxv > 2500) {
            ++edges;
            return;
        }
        if (dyv * dyv > 2500) ++edges;
        colourful += m.pColorMask[i] == 255;
        background += m.pBackgroundMask[i] == 255;
    });
    if (n == 0) return 0;
    // On a backing that is not pure white, the inside must be at most 75% colourful and at least
    // 25% background.
    if (m.bNonWhiteBackground == 1 && (colourful * 1024 > n * 768 || background * 1024 < n * 256)) return 0;
    // Fewer than about 2.7% edges: of 1000 pixels, 27 edges pass and 28 fail.
    return edges * 1024 < n * 28 ? 1 : 0;
}

int PHRCheckDiscInterior(const PHRBox& box, const PHRGrid& g, const PHRMaskSet& m) {
    // The box side less 12, leaving 6 pixels of rim on each side: a side of 40 tests a disc of 28.
    const int32_t d = box.x1 - box.x0 - 11;
    if (d < kPHRSmallestDiameter || d > kPHRLargestDiameter) return 0;
    const PHRTemplateList& disc = g.templates->byDiameter[d].lists[kPHRDisc];
    return InteriorTest(g, m, [&](auto visit) {
        for (int32_t k = 0; k < disc.nCount; ++k) visit(box.x0 + 6 + disc.pPoints[2 * k], box.y0 + 6 + disc.pPoints[2 * k + 1]);
    });
}

int PHRCheckRectInterior(const PHRBox& box, const PHRGrid& g, const PHRMaskSet& m) {
    return InteriorTest(g, m, [&](auto visit) {
        // A box with a side of 12 or less visits no pixel and is therefore rejected.
        for (int32_t y = box.y0 + 6; y <= box.y1 - 6; ++y)
            for (int32_t x = box.x0 + 6; x <= box.x1 - 6; ++x) visit(x, y);
    });
}

}  // namespace imva
