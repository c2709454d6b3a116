/* Double-punch and slot matching: two overlapping circles of one punch,
 * and elongated holes with half-circle ends joined by straight sides. */
#include <algorithm>

#include "PHRMatch.h"

namespace imva {
namespace {

// Temporary marks that let the overlap of two discs be recognised in the mask itself. They leave
// bit 0 alone, so Filled gives the same answer while they are set.
constexpr uint8_t kFirstDisc = 8;
constexpr uint8_t kSecondInside = 16;

int64_t At(const PHRGrid& g, int32_t x, int32_t y) { return int64_t(y) * g.width + x; }
inline bool Filled(const PHRGrid& g, int64_t i) { return (g.mask[i] & 1) != 0; }

int32_t Sum(const PHRGrid& g, const PHRTemplateList& l, int64_t at) {
    int32_t n = 0;
    for (int32_t k = 0; k < l.nCount; ++k) n += Filled(g, at + l.pOffsets[k]);
    return n;
}

// Null stands for a diameter without templates. Callers look up d and d - 6 separately, since the
// inner one can be missing while the outer one exists.
const PHRTemplateList* List(const PHRGrid& g, int32_t d, int slot) {
    if (d < kPHRSmallestDiameter || d > kPHRLargestDiameter) return nullptr;
    return &g.templates->byDiameter[d].lists[slot];
}

// Clearing needs the same list, position and bit as setting. A null list does nothing, so callers
// can pass a missing inner disc without a test of their own.
void Mark(const PHRGrid& g, const PHRTemplateList* l, int64_t at, uint8_t bit, bool set) {
    if (!l) return;
    for (int32_t k = 0; k < l->nCount; ++k) {
        uint8_t& p = g.mask[at + l->pOffsets[k]];
        p = set ? uint8_t(p | bit) : uint8_t(p & ~bit);
    }
}

int32_t Score(int32_t rim, int64_t rimCount, int64_t rimSize, int32_t interior, int64_t inCount, int64_t inSize) {
    const int64_t a = rimSize > 0 ? rim * rimCount / rimSize : 0;
    const int64_t b = inSize > 0 ? interior * inCount / inSize : 0;
    return int32_t(a - b);
}

// A search area with inclusive ends; nx and ny are its size after clipping to the grid, so they
// can be smaller than the box plus twice the margin.
struct Region {
    int32_t xs, ys, xe, ye, nx, ny;
};

Region Grown(const PHRBox& b, const PHRGrid& g, int32_t by) {
    Region r{std::max(b.x0 - by, 0), std::max(b.y0 - by, 0), std::min(b.x1 + by, g.width - 1),
             std::min(b.y1 + by, g.height - 1), 0, 0};
    r.nx = r.xe - r.xs + 1, r.ny = r.ye - r.ys + 1;
    return r;
}

}  // namespace

// Scores the outline of the two circles joined, not of each by itself. A rim pixel of the first
// circle is dropped when it lies in the inside of the second, and one of the second when it lies
// anywhere in the first disc. The uneven rule counts rim pixels shared by both circles once,
// through the first.
int32_t PHRDoubleCircleScore(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t d, const PHRGrid& g,
                             int32_t rim, int32_t interior) {
    const PHRTemplateList* ring = List(g, d, kPHRRing);
    const PHRTemplateList* disc = List(g, d, kPHRDisc);
    const PHRTemplateList* inner = List(g, d - 6, kPHRDisc);
    if (!ring || !disc) return 0;
    const int64_t a = At(g, x1, y1), b = At(g, x2, y2), ai = At(g, x1 + 3, y1 + 3), bi = At(g, x2 + 3, y2 + 3);
    // Both marks must be in place before the counting loops, and no return may come between here
    // and the clearing at the end.
    Mark(g, disc, a, kFirstDisc, true);
    Mark(g, inner, bi, kSecondInside, true);
    int64_t rimCount = 0, out = 0;
    for (int32_t k = 0; k < ring->nCount; ++k) {
        const uint8_t p1 = g.mask[a + ring->pOffsets[k]], p2 = g.mask[b + ring->pOffsets[k]];
        if (p1 & kSecondInside) ++out;
        else rimCount += p1 & 1;
        if (p2 & kFirstDisc) ++out;
        else rimCount += p2 & 1;
    }
    // With rings of 360 pixels each and 120 dropped, the joint rim has 600, of which at least 300
    // must be filled.
    const int64_t rimSize = 2 * int64_t(ring->nCount) - out;
    int32_t score = 0;
    if (rimCount * 1024 >= rimSize * 512) {
        int64_t inCount = 0, inOut = 0;
        const int32_t n = inner ? inner->nCount : 0;
        for (int32_t k = 0; k < n; ++k) {
            const uint8_t q1 = g.mask[ai + inner->pOffsets[k]], q2 = g.mask[bi + inner->pOffsets[k]];
            // A pixel in both insides is skipped for the first circle because the second counts
            // it, so the inside is also measured once over the union.
            if (q1 & kSecondInside) ++inOut;
            else inCount += q1 & 1;
            inCount += q2 & 1;
        }
        score = Score(rim, rimCount, rimSize, interior, inCount, 2 * int64_t(n) - inOut);
    }
    // Reached with a failed rim test too: marks left behind would be taken for overlap by the next
    // pair tried.
    Mark(g, disc, a, kFirstDisc, false);
    Mark(g, inner, bi, kSecondInside, false);
    return score;
}

// For each diameter, the best single circle near the upper (or left) end is found first, then the
// best partner overlapping it, and the pair is scored jointly with the caller's weights. The pair
// with the highest joint score over all diameters is returned; both boxes stay unwritten when the
// result is 0.
int32_t PHRFindDoublePunchHole(const PHRBox& box, const PHRGrid& g, int32_t rim, int32_t interior, PHRBox* first,
                               PHRBox* second) {
    const Region r = Grown(box, g, 5);
    const bool vertical = r.nx < r.ny;
    // The longer side of two overlapping circles is less than two diameters, hence half of it as a
    // lower bound. A 50 x 80 box grows to 60 x 90 and gives dmin 40 (45 - 5) and dmax 60.
    const int32_t dmin = std::max((std::max(r.nx, r.ny) >> 1) - 5, 40);
    const int32_t dmax = std::min(std::min(r.nx, r.ny) + 5, 60);
    int32_t result = 0;
    if (dmin > r.nx || dmin > r.ny || dmin > dmax) return 0;
    for (int32_t d = dmax; d >= dmin; --d) {
        // dmax may exceed the shorter side by 5, so diameters that do not fit the region are
        // passed over.
        if (d > r.nx || d > r.ny) continue;
        int32_t best = 0, bx = 0, by = 0;
        for (int32_t y = r.ys; y <= r.ye - d + 1; ++y)
            for (int32_t x = r.xs; x <= r.xe - d + 1; ++x) {
                // Holds the first circle to the start of the long direction: its top (or left)
                // edge lies at most 6 pixels past that of the box, leaving room for the partner.
                if (vertical ? y + d - 1 > std::min(box.y0 + 5 + d, g.height - 1)
                             : x + d - 1 > std::min(box.x0 + 5 + d, g.width - 1))
                    continue;
                // Looser limits than for a single hole, a quarter of the ring and twice the
                // inside, because each circle lacks the part of its rim that the other one cuts
                // away.
                const int32_t s = PHRCircleScore(x, y, d, g, 256, 512, 1024, 1024);
                if (s > best) best = s, bx = x, by = y;
            }
        // Each circle must reach a score of 256, a quarter of the full scale, before a pair is
        // considered.
        if (best <= 255) continue;
        int32_t best2 = 0, cx = 0, cy = 0;
        const int64_t far = int64_t(d - 1) * (d - 1);
        for (int32_t y = r.ys; y <= r.ye - d + 1; ++y)
            for (int32_t x = r.xs; x <= r.xe - d + 1; ++x) {
                const int64_t dx = x - bx, dy = y - by, dist = dx * dx + dy * dy;
                // The positions must be at least 10 pixels apart, or the first circle would be
                // found again, and closer than d - 1, so that the circles overlap. For d = 45 that
                // is a distance from 10 to just under 44.
                if (std::abs(dy) > d || dist < 100 || dist >= far) continue;
                const int32_t s = PHRCircleScore(x, y, d, g, 256, 512, 1024, 1024);
                if (s > best2) best2 = s, cx = x, cy = y;
            }
        if (best2 <= 255) continue;
        const int32_t joint = PHRDoubleCircleScore(bx, by, cx, cy, d, g, rim, interior);
        if (joint > result) {
            result = joint;
            *first = {bx, by, bx + d - 1, by + d - 1};
            *second = {cx, cy, cx + d - 1, cy + d - 1};
        }
    }
    return result;
}

int32_t PHRHalfCircleScore(int32_t x, int32_t y, int32_t d, int side, const PHRGrid& g, int32_t rim,
                           int32_t interior) {
    if (side < 1 || side > 4) return 0;
    // Indexed by side; entry 0 is only a filler, as sides start at 1.
    static const int ringSlot[5] = {0, kPHRRingUpper, kPHRRingLower, kPHRRingLeft, kPHRRingRight};
    const PHRTemplateList* ring = List(g, d, ringSlot[side]);
    if (!ring) return 0;
    const int32_t ringCount = Sum(g, *ring, At(g, x, y));
    if (int64_t(ringCount) * 1024 < int64_t(ring->nCount) * 512) return 0;
    // The anchor is the top-left pixel for sides 1 and 3 and the bottom-right one for 2 and 4, so
    // the step of 3 towards the centre changes sign.
    const int32_t in = side == 1 || side == 3 ? 3 : -3;
    // Relies on each half-disc slot following its half-ring slot by five; reordering the slot
    // constants would silently select another template.
    const PHRTemplateList* disc = List(g, d - 6, ringSlot[side] + 5);
    const int32_t inCount = disc ? Sum(g, *disc, At(g, x + in, y + in)) : 0;
    return Score(rim, ringCount, ring->nCount, interior, inCount, disc ? disc->nCount : 0);
}

// Adds up the two half-circle ends and the straight sides between them, first for the rim, then
// for the inside. The shorter side of the box is the diameter of the ends; a square box is treated
// as horizontal.
int32_t PHRSlotScore(const PHRBox& b, const PHRGrid& g, int32_t rim, int32_t interior) {
    const int32_t w = b.x1 - b.x0 + 1, h = b.y1 - b.y0 + 1;
    const bool vertical = w < h;
    const int32_t d = vertical ? w : h;
    const PHRTemplateList* endA = List(g, d, vertical ? kPHRRingUpper : kPHRRingLeft);
    const PHRTemplateList* endB = List(g, d, vertical ? kPHRRingLower : kPHRRingRight);
    if (!endA || !endB) return 0;
    int64_t rimCount = Sum(g, *endA, At(g, b.x0, b.y0)) + Sum(g, *endB, At(g, b.x1, b.y1));
    int64_t rimSize = int64_t(endA->nCount) + endB->nCount;
    // A cheap first test: the ends alone must be a quarter full before the sides are scanned. The
    // complete rim must later be half full.
    if (rimCount * 1024 < rimSize * 256) return 0;
    // Lines taken by each end, with an odd diameter rounded up. For d = 41 and a length of 70, r
    // is 21 and the straight part has L = 28 lines. L is 0 when the ends already meet.
    const int32_t r = (d + 1) >> 1;
    int64_t sides = 0, L = 0;
    if (vertical) {
        for (int32_t y = b.y0 + r; y <= b.y1 - r; ++y, ++L) {
            bool left = false, right = false;
            // One filled pixel from 2 outside the edge to 3 inside it is enough for this side of
            // the line, so a slightly bent or shifted edge still counts. Columns beyond the grid
            // are replaced by the edge column.
            for (int32_t c = b.x0 - 2; c <= b.x0 + 3; ++c) left |= Filled(g, At(g, c < 0 ? b.x0 : c, y));
            for (int32_t c = b.x1 - 3; c <= b.x1 + 2; ++c) right |= Filled(g, At(g, c >= g.width ? b.x1 : c, y));
            sides += left + right;
        }
    } else {
        for (int32_t x = b.x0 + r; x <= b.x1 - r; ++x, ++L) {
            bool top = false, bottom = false;
            for (int32_t c = b.y0 - 2; c <= b.y0 + 3; ++c) top |= Filled(g, At(g, x, c < 0 ? b.y0 : c));
            for (int32_t c = b.y1 - 3; c <= b.y1 + 2; ++c) bottom |= Filled(g, At(g, x, c >= g.height ? b.y1 : c));
            sides += top + bottom;
        }
    }
    // Each hit stands for the full rim thickness of 3 pixels, and both sides together make 6 per
    // line. With L = 28 the rim grows by 168, and 45 hits fill 135 of them.
    rimCount += 3 * sides;
    rimSize += 6 * L;
    if (rimCount * 1024 < rimSize * 512) return 0;
    const PHRTemplateList* inA = List(g, d - 6, vertical ? kPHRDiscUpper : kPHRDiscLeft);
    const PHRTemplateList* inB = List(g, d - 6, vertical ? kPHRDiscLower : kPHRDiscRight);
    int64_t inCount = (inA ? Sum(g, *inA, At(g, b.x0 + 3, b.y0 + 3)) : 0) + (inB ? Sum(g, *inB, At(g, b.x1 - 3, b.y1 - 3)) : 0);
    // The inner straight part is d - 6 wide, matching the columns or rows counted below; the two
    // sizes have to be changed together.
    const int64_t inSize = (inA ? inA->nCount : 0) + (inB ? inB->nCount : 0) + int64_t(std::max(d - 6, 0)) * L;
    if (vertical) {
        for (int32_t y = b.y0 + r; y <= b.y1 - r; ++y)
            for (int32_t x = b.x0 + 3; x <= b.x1 - 3; ++x) inCount += Filled(g, At(g, x, y));
    } else {
        for (int32_t y = b.y0 + 3; y <= b.y1 - 3; ++y)
            for (int32_t x = b.x0 + r; x <= b.x1 - r; ++x) inCount += Filled(g, At(g, x, y));
    }
    return Score(rim, rimCount, rimSize, interior, inCount, inSize);
}

// Finds the best half circle at each end of the long direction, fixes the better one and slides
// the opposite edge to find the length. Equal weights choose the ends; the caller's weights choose
// the length.
int32_t PHRFindEllipseHole(const PHRBox& box, const PHRGrid& g, int32_t rim, int32_t interior, PHRBox* out) {
    const Region r = Grown(box, g, 5);
    const bool vertical = r.nx < r.ny;
    const int32_t a = vertical ? box.x1 - box.x0 : box.y1 - box.y0;
    const int32_t shorter = std::min(r.nx, r.ny);
    // a is the box's short side less 1: a side of 50 tries diameters 45 .. 55, within 40 .. 60 and
    // no larger than the region.
    const int32_t dmin = std::max(a - 4, 40);
    if (shorter < dmin) return 0;
    const int32_t dmax = std::min({a + 6, int32_t(60), shorter});
    if (dmax < dmin) return 0;
    int32_t bestA = 0, bestB = 0;
    PHRBox endA{}, endB{};
    for (int32_t d = dmax; d >= dmin; --d) {
        if (vertical) {
            // The first end is sought only in the square at the start of the region, the other one
            // in the square at its far end, so neither can settle in the middle of the slot.
            for (int32_t y = r.ys; y + d - 1 <= r.ys + r.nx - 1; ++y)
                for (int32_t x = r.xs; x + d - 1 <= r.xe; ++x) {
                    const int32_t s = PHRHalfCircleScore(x, y, d, 1, g, 1024, 1024);
                    if (s > bestA) bestA = s, endA = {x, y, x + d - 1, y + d - 1};
                }
            // For this end (x, y) is the bottom-right pixel, hence the loops start d - 1 further
            // in and the box is rebuilt backwards from it.
            for (int32_t y = std::max(r.ye - r.nx + 1, r.ys) + d - 1; y <= r.ye; ++y)
                for (int32_t x = r.xs + d - 1; x <= r.xe; ++x) {
                    const int32_t s = PHRHalfCircleScore(x, y, d, 2, g, 1024, 1024);
                    if (s > bestB) bestB = s, endB = {x - d + 1, y - d + 1, x, y};
                }
        } else {
            for (int32_t y = r.ys; y + d - 1 <= r.ye; ++y)
                for (int32_t x = r.xs; x + d - 1 <= r.xs + r.ny - 1; ++x) {
                    const int32_t s = PHRHalfCircleScore(x, y, d, 3, g, 1024, 1024);
                    if (s > bestA) bestA = s, endA = {x, y, x + d - 1, y + d - 1};
                }
            for (int32_t y = r.ys + d - 1; y <= r.ye; ++y)
                for (int32_t x = std::max(r.xe - r.ny + 1, r.xs) + d - 1; x <= r.xe; ++x) {
                    const int32_t s = PHRHalfCircleScore(x, y, d, 4, g, 1024, 1024);
                    if (s > bestB) bestB = s, endB = {x - d + 1, y - d + 1, x, y};
                }
        }
    }
    int32_t best = 0;
    // Writes *out only on a strict gain over 0. Lengths are tried from the longest down, so the
    // longest of equal slots is kept.
    auto consider = [&](const PHRBox& b) {
        const int32_t s = PHRSlotScore(b, g, rim, interior);
        if (s > best) best = s, *out = b;
    };
    // The better end serves as the anchor, the first one on a tie. The moving edge stays at least
    // 10 pixels beyond the anchor's circle and may fall at most 5 short of the box's own edge.
    // With no end above 0 nothing is tried and the result is 0.
    if (bestA >= 1 && bestA >= bestB) {
        if (vertical)
            for (int32_t y = r.ye; y >= std::max(endA.y1 + 10, box.y1 - 5); --y) consider({endA.x0, endA.y0, endA.x1, y});
        else
            for (int32_t x = r.xe; x >= std::max(endA.x1 + 10, box.x1 - 5); --x) consider({endA.x0, endA.y0, x, endA.y1});
    } else if (bestB > 0) {
        if (vertical)
            for (int32_t y = r.ys; y <= std::min(endB.y0 - 10, box.y0 + 5); ++y) consider({endB.x0, y, endB.x1, endB.y1});
        else
            for (int32_t x = r.xs; x <= std::min(endB.x0 - 10, box.x0 + 5); ++x) consider({x, endB.y0, endB.x1, endB.y1});
    }
    return best;
}

int PHRCheckDoubleInterior(const PHRBox& first, const PHRBox& second, const PHRGrid& g, const PHRMaskSet& m) {
    // The diameter comes from the first box and is used for both discs, so the two boxes must be
    // the same size.
    const PHRTemplateList* disc = List(g, first.x1 - first.x0 - 11, kPHRDisc);
    if (!disc) return 0;
    const int64_t a = At(g, first.x0 + 6, first.y0 + 6), b = At(g, second.x0 + 6, second.y0 + 6);
    Mark(g, disc, a, kFirstDisc, true);
    int64_t n = 0, edges = 0, colourful = 0, background = 0;
    // With `both`, the horizontal and vertical steps count separately, up to 2 edges a pixel, and
    // the pixel always enters the mask counts. Otherwise a horizontal step ends the test of that
    // pixel.
    auto test = [&](int64_t i, bool both) {
        const int32_t v = g.gray[i], dx = v - g.gray[i + 1], dy = v - g.gray[i + g.width];
        const bool h = dx * dx > 2500, vstep = dy * dy > 2500;
        if (both) {
            edges += h + vstep;
        } else if (h) {
            ++edges;
            return;
        } else {
            edges += vstep;
        }
        colourful += m.pColorMask[i] == 255;
        background += m.pBackgroundMask[i] == 255;
    };
    for (int32_t k = 0; k < disc->nCount; ++k, ++n) test(a + disc->pOffsets[k], true);
    for (int32_t k = 0; k < disc->nCount; ++k) {
        const int64_t i = b + disc->pOffsets[k];
        // Pixels of the overlap were tested with the first disc. Two discs of 600 sharing 150 give
        // n = 1050, which allows at most 28 edges.
        if (g.mask[i] & kFirstDisc) continue;
        ++n;
        test(i, false);
    }
    // Cleared before the decisions below, so that no return leaves marks in the mask.
    Mark(g, disc, a, kFirstDisc, false);
    if (n == 0) return 0;
    if (m.bNonWhiteBackground == 1 && (colourful * 1024 > n * 768 || background * 1024 < n * 256)) return 0;
    return edges * 1024 < n * 28 ? 1 : 0;
}

// The slot is tested 6 pixels inside its box: two half discs of the short side less 12, and the
// straight part between them. A slot too narrow for these templates is rejected.
int PHRCheckSlotInterior(const PHRBox& b, const PHRGrid& g, const PHRMaskSet& m) {
    const bool vertical = b.x1 - b.x0 < b.y1 - b.y0;
    const int32_t d = vertical ? b.x1 - b.x0 - 11 : b.y1 - b.y0 - 11;
    // Equals the r of PHRSlotScore for the same box, so the straight part has the same lines in
    // both.
    const int32_t r = vertical ? (b.x1 - b.x0 + 2) >> 1 : (b.y1 - b.y0 + 2) >> 1;
    const PHRTemplateList* halfA = List(g, d, vertical ? kPHRDiscUpper : kPHRDiscLeft);
    const PHRTemplateList* halfB = List(g, d, vertical ? kPHRDiscLower : kPHRDiscRight);
    if (!halfA || !halfB) return 0;
    int64_t n = 0, edges = 0, colourful = 0, background = 0;
    auto test = [&](int64_t i) {
        ++n;
        const int32_t v = g.gray[i], dx = v - g.gray[i + 1], dy = v - g.gray[i + g.width];
        if (dx * dx > 2500) {
            ++edges;
            return;
        }
        if (dy * dy > 2500) ++edges;
        colourful += m.pColorMask[i] == 255;
        background += m.pBackgroundMask[i] == 255;
    };
    // The first half is placed from the inset top-left corner, the second from the inset
    // bottom-right one, as with the ends in PHRSlotScore.
    const int64_t a = At(g, b.x0 + 6, b.y0 + 6), z = At(g, b.x1 - 6, b.y1 - 6);
    for (int32_t k = 0; k < halfA->nCount; ++k) test(a + halfA->pOffsets[k]);
    for (int32_t k = 0; k < halfB->nCount; ++k) test(z + halfB->pOffsets[k]);
    // Along the slot the limits are r from each end, across it 6 from each side. For a short side
    // of 41 the straight part runs from y0 + 21 to y1 - 21; it may be empty.
    const int32_t x0 = vertical ? b.x0 + 6 : b.x0 + r, x1 = vertical ? b.x1 - 6 : b.x1 - r;
    const int32_t y0 = vertical ? b.y0 + r : b.y0 + 6, y1 = vertical ? b.y1 - r : b.y1 - 6;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) test(At(g, x, y));
    if (n == 0) return 0;
    if (m.bNonWhiteBackground == 1 && (colourful * 1024 > n * 768 || background * 1024 < n * 256)) return 0;
    return edges * 1024 < n * 28 ? 1 : 0;
}

}  // namespace imva
