/* Shape mask decoding: contour filling, the shape block syntax through the
 * encoder, and the background description it hands on. */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <vector>

#include "PhotoTestSupport.h"
#include "QmCoder.h"
#include "ShapeEncoder.h"
#include "ShapeMask.h"
#include "Welkor.h"

using welkor_enc::Contour;
using welkor_enc::Shape;

namespace {

// Takes two corners as (x, y), both inside the region: (10, 10) and (12, 12) set 3 x 3 = 9 pixels
// to 1. Only the first two entries of the list are read.
std::vector<uint8_t> Region(int width, int height, std::initializer_list<std::pair<int, int>> box_from_to) {
    std::vector<uint8_t> m(static_cast<size_t>(width) * height, 0);
    auto it = box_from_to.begin();
    const auto from = *it++, to = *it;
    for (int y = from.second; y <= to.second; ++y)
        for (int x = from.first; x <= to.first; ++x) m[static_cast<size_t>(y) * width + x] = 1;
    return m;
}

// Codes 0, 2, 4 and 6 step right, down, left and up, so the walk goes (10, 10), (12, 10), (12,
// 12), (10, 12) and back. The contour itself covers eight pixels; (11, 11) is set only if the
// inside is filled.
TEST(WelkorShape, SquareContourFillsItsThreeByThree) {
    Shape shape;
    shape.contours.push_back({10, 10, {0, 0, 2, 2, 4, 4, 6, 6}});
    EXPECT_EQ(welkor_enc::ShapeMask(shape, 20, 20), Region(20, 20, {{10, 10}, {12, 12}}));
}

// The squares share the pixels 4..5 in both directions. A single parity count over both contours
// would cancel there and leave a hole, so each contour must be filled by itself before they are
// joined.
TEST(WelkorShape, OverlappingContoursGiveTheUnion) {
    Shape shape;
    shape.contours.push_back({2, 2, {0, 0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6}});  /* 2..5 */
    shape.contours.push_back({4, 4, {0, 0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6}});  /* 4..7 */
    std::vector<uint8_t> expected = Region(12, 12, {{2, 2}, {5, 5}});
    const std::vector<uint8_t> second = Region(12, 12, {{4, 4}, {7, 7}});
    for (size_t i = 0; i < expected.size(); ++i) expected[i] |= second[i];
    EXPECT_EQ(welkor_enc::ShapeMask(shape, 12, 12), expected);
}

TEST(WelkorShape, TracedBlobsFillBackToThemselves) {
    for (auto [cx, cy, rx, ry] : {std::array<int, 4>{20, 20, 12, 8}, {30, 25, 20, 22}, {10, 30, 3, 9}}) {
        const Contour c = photo_test::EllipseContour(cx, cy, rx, ry, 60, 60);
        Shape shape;
        shape.contours.push_back(c);
        const std::vector<uint8_t> mask = welkor_enc::ShapeMask(shape, 60, 60);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                // This has to stay the same test, in the same floating point form, as in
                // EllipseContour. Otherwise pixels right on the boundary could differ without any
                // error in the fill.
                const bool inside = std::pow((x - cx) / double(rx), 2) + std::pow((y - cy) / double(ry), 2) <= 1.0;
                ASSERT_EQ(mask[static_cast<size_t>(y) * 60 + x], inside ? 1 : 0) << x << "," << y;
            }
    }
}

/* Concave regions, traced, fill back to themselves: a U, a C whose arms
 * are one pixel thick, and a staircase. */
TEST(WelkorShape, TracedConcaveRegionsFillBackToThemselves) {
    const int w = 40, h = 32;
    // In the U, the columns 12 to 22 are open down to row 18. In the C, column 8 and rows 6 and 20
    // are the whole region, so the trace runs there and back over the same pixels. The staircase
    // gets four pixels wider every four rows: row 10 covers x from 2 to 2 + 2 * 4 = 10.
    const std::vector<std::function<bool(int, int)>> regions = {
        [](int x, int y) { return x >= 5 && x <= 30 && y >= 4 && y <= 25 && !(x >= 12 && x <= 22 && y <= 18); },
        [](int x, int y) { return x >= 8 && x <= 28 && y >= 6 && y <= 20 && (x == 8 || y == 6 || y == 20); },
        [](int x, int y) { return y >= 3 && y <= 28 && x >= 2 && x <= 2 + (y / 4) * 4; },
    };
    for (size_t i = 0; i < regions.size(); ++i) {
        std::vector<uint8_t> image(w * h, 0), expected(w * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (regions[i](x, y)) image[y * w + x] = 255, expected[y * w + x] = 1;
        trace_buffer traces;
        CTrace tracer(&traces);
        // The tracer's current trace is read only after it has reported a contour.
        ASSERT_EQ(tracer.Contour(image.data(), w, h), 1);
        const trace_header& t = *tracer.Current();
        Shape shape;
        shape.contours.push_back({t.start_x, t.start_y, std::vector<uint8_t>(t.codes, t.codes + t.length)});
        EXPECT_EQ(welkor_enc::ShapeMask(shape, w, h), expected) << "region " << i;
    }
}

/* Decodes a shape block as the decoder does and returns the work field's results. */
struct Decoded {
    std::vector<uint8_t> mask;
    // -1 is neither of the values the tests expect, so a field the decoder leaves unwritten fails
    // the comparison.
    int32_t corner_flag = -1, mask_state = -1;
    welkor::color_point corners[4];
    uint8_t background[3] = {};
};

// Encodes the shape and decodes the block at once, so a test states its case as a Shape. A
// DecodeFailure from the decoder passes through to the caller, which the limit tests rely on. The
// mask is copied because its buffer ends here.
Decoded DecodeShape(const Shape& shape, int width, int height) {
    std::vector<uint8_t> block = welkor_enc::EncodeShape(shape);
    const int32_t length = static_cast<int32_t>(block.size());
    welkor::AritDecoder decoder(block.data(), &length);
    Decoded d;
    welkor::Buf2D<uint8_t> mask(width, height);
    welkor::DFaceMask(&decoder, mask.rows(), d.corner_flag, d.corners, d.background, width, height, 24, d.mask_state);
    d.mask.assign(mask.data(), mask.data() + width * height);
    return d;
}

TEST(WelkorShape, BlockSyntaxRoundTrips) {
    Shape shape;
    shape.background[0] = 11;
    shape.background[1] = 22;
    shape.background[2] = 33;
    shape.contours.push_back(photo_test::EllipseContour(30, 40, 20, 25, 64, 80));
    shape.contours.push_back({5, 5, {0, 0, 2, 2, 4, 4, 6, 6}});
    // Such a contour covers just its start pixel (60, 2), which must still show up in the mask.
    shape.contours.push_back({60, 2, {}});  /* length 0: its first direction is still coded */
    shape.flag = 1;
    const Decoded d = DecodeShape(shape, 64, 80);
    EXPECT_EQ(d.mask, welkor_enc::ShapeMask(shape, 64, 80));
    EXPECT_EQ(d.corner_flag, 0);
    EXPECT_EQ(d.mask_state, 1);
    EXPECT_EQ(d.background[0], 11);
    EXPECT_EQ(d.background[2], 33);

    // The second form of the background: corner points with a colour each instead of one colour
    // for all, reported by corner_flag 1. Point 1 lies at (63, 79), the last pixel of the 64 x 80
    // picture, so the largest valid coordinates must be accepted.
    Shape corners;
    corners.corners = true;
    corners.points[1] = {63, 79, {1, 2, 3}, 0};
    corners.points[3] = {7, 9, {200, 100, 50}, 0};
    corners.contours.push_back({5, 5, {0, 0, 2, 2, 4, 4, 6, 6}});
    const Decoded c = DecodeShape(corners, 64, 80);
    EXPECT_EQ(c.corner_flag, 1);
    EXPECT_EQ(c.corners[1].x, 63);
    EXPECT_EQ(c.corners[1].y, 79);
    EXPECT_EQ(c.corners[3].rgb[0], 200);
    EXPECT_EQ(c.corners[3].rgb[2], 50);
}

// The union of no contours would be empty, so this case needs a rule of its own: all 16 * 16 = 256
// pixels are inside.
TEST(WelkorShape, NoContoursMeansEverythingInside) {
    Shape shape;
    shape.corners = true;
    shape.points[0] = {3, 4, {9, 9, 9}, 0};
    const Decoded d = DecodeShape(shape, 16, 16);
    EXPECT_EQ(d.mask_state, 0);
    EXPECT_EQ(d.mask, std::vector<uint8_t>(256, 1));
}

TEST(WelkorShape, BlocksOutsideTheLimitsFail) {
    const Contour square{1, 1, {0, 2, 4, 6}};
    Shape too_many;
    too_many.contours.assign(21, square);
    Shape too_long;
    too_long.contours.push_back({1, 1, std::vector<uint8_t>(2001, 0)});
    Shape leaves_right;
    // The second step reaches x = 16, one past the last column, although the walk comes back
    // later. Checking only where a contour ends would miss it; leaves_top does the same at y = -1.
    leaves_right.contours.push_back({14, 1, {0, 0, 2, 4, 4, 6}});
    Shape leaves_top;
    leaves_top.contours.push_back({3, 0, {6, 2}});
    Shape start_outside;
    start_outside.contours.push_back({16, 3, {0}});
    Shape corner_outside;
    corner_outside.corners = true;
    corner_outside.points[2] = {16, 0, {}, 0};
    corner_outside.contours.push_back(square);
    // This shape has no contours, so corner positions have to be checked even when there is
    // nothing to fill.
    Shape corner_below;
    corner_below.corners = true;
    corner_below.points[0] = {0, 16, {}, 0};
    for (const Shape* s : {&too_many, &too_long, &leaves_right, &leaves_top, &start_outside, &corner_outside, &corner_below})
        EXPECT_THROW(DecodeShape(*s, 16, 16), welkor::DecodeFailure);
    // The same square 20 times is still accepted, which puts the limit between 20 and 21 contours.
    Shape twenty;
    twenty.contours.assign(20, square);
    EXPECT_NO_THROW(DecodeShape(twenty, 16, 16));
}

}  // namespace

namespace {

/* The contour fill one contour at a time, step by step: the bounding box,
 * the parity inversion of rows into a local image of the box, the contour's
 * own points, and the union of the local images in an accumulator. */
std::vector<uint8_t> ParityFill(const std::vector<Contour>& contours, int width, int height) {
    static const int step_x[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int step_y[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    std::vector<uint8_t> accumulator(static_cast<size_t>(width) * height, 0);
    for (const Contour& contour : contours) {
        // The start point opens the box, so a contour without steps still has a box of 1 x 1.
        int x = contour.x, y = contour.y, min_x = x, max_x = x, min_y = y, max_y = y;
        for (uint8_t d : contour.codes) {
            x += step_x[d];
            y += step_y[d];
            min_x = std::min(min_x, x), max_x = std::max(max_x, x);
            min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
        // The box also decides the result of open walks. Inversions begin at its left column, so a
        // row crossed an odd number of times stays set from there: steps 0, 0, 2 from (0, 0) fill
        // columns 0 to 2 of row 1, though the walk touches only column 2.
        const int lw = max_x - min_x + 1, lh = max_y - min_y + 1;
        std::vector<uint8_t> local(static_cast<size_t>(lw) * lh, 0);
        // Flips columns 0 to last of a row. Two crossings at columns a < b cancel up to a and
        // leave a + 1 to b set; the left boundary pixel itself is therefore missing until the
        // contour's points are drawn.
        auto invert = [&](int row, int last) {
            for (int c = 0; c <= last; ++c) local[static_cast<size_t>(row) * lw + c] ^= 255;
        };
        x = contour.x - min_x, y = contour.y - min_y;
        // v is the last vertical direction and never 0, so horizontal steps invert nothing.
        // Starting at -1 makes a first step downwards count as a turn, which inverts the start row
        // too.
        int v = -1;
        for (uint8_t d : contour.codes) {
            const int nx = x + step_x[d], ny = y + step_y[d];
            // At a turn the row being left is a peak or a valley and has to be crossed once more;
            // otherwise only the new row is. On the 3 x 3 square, the way down flips columns 0 to
            // 2 of rows 0, 1 and 2, and the way up flips column 0 of rows 2, 1 and 0. Columns 1
            // and 2 remain in each row.
            if (step_y[d] == -v) {
                invert(y, x);
                invert(ny, nx);
            } else if (step_y[d] == v) {
                invert(ny, nx);
            }
            if (step_y[d] != 0) v = step_y[d];
            x = nx, y = ny;
        }
        // Draws the contour's own points, which adds the left edge that parity leaves out. It must
        // follow all inversions, or a later one could clear a point again. A one-pixel column
        // walked there and back is flipped twice in every row and shows up only through this pass.
        x = contour.x - min_x, y = contour.y - min_y;
        local[static_cast<size_t>(y) * lw + x] = 255;
        for (uint8_t d : contour.codes) {
            x += step_x[d], y += step_y[d];
            local[static_cast<size_t>(y) * lw + x] = 255;
        }
        // Pixels are only ever set here, never cleared, so overlapping contours give their union.
        // Adding min_x and min_y moves the box back to its place in the picture.
        for (int r = 0; r < lh; ++r)
            for (int c = 0; c < lw; ++c)
                if (local[static_cast<size_t>(r) * lw + c] == 255)
                    accumulator[static_cast<size_t>(min_y + r) * width + min_x + c] = 255;
    }
    std::vector<uint8_t> mask(accumulator.size());
    // Turns 255 into the decoder's 1, and an empty list into a mask that is inside everywhere.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = contours.empty() || accumulator[i] != 0 ? 1 : 0;
    return mask;
}

/* The decoder's fill of the contours as one shape block's buffer. */
std::vector<uint8_t> DecoderFill(const std::vector<Contour>& contours, int width, int height) {
    trace_buffer traces;
    welkor::init_trace_buf(&traces);
    for (const Contour& c : contours) {
        // Each entry is written through current, and add_trace follows only when start, length and
        // codes are complete.
        traces.current->start_x = c.x;
        traces.current->start_y = c.y;
        traces.current->length = static_cast<int32_t>(c.codes.size());
        std::copy(c.codes.begin(), c.codes.end(), traces.current->codes);
        welkor::add_trace(&traces);
    }
    welkor::Buf2D<uint8_t> mask(width, height);
    // 0xEE is neither 0 nor 1, so a pixel the fill never writes shows up in the comparison.
    mask.Fill(0xEE);
    welkor::FillContours(&traces, width, height, mask.rows());
    welkor::term_trace_buf(&traces);
    return std::vector<uint8_t>(mask.data(), mask.data() + static_cast<size_t>(width) * height);
}

/* A walk of length steps from (x, y) that never leaves the picture; with
 * back, it returns along its own path, so it touches itself everywhere. */
Contour RandomWalk(int width, int height, int steps, bool back, std::mt19937& rng) {
    static const int step_x[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int step_y[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    Contour c;
    c.x = static_cast<int>(rng() % width);
    c.y = static_cast<int>(rng() % height);
    int x = c.x, y = c.y;
    // A direction that would leave the picture is drawn again without counting, so the walk has
    // exactly the requested number of steps. The picture must be larger than one pixel, or no
    // direction would ever be allowed.
    while (static_cast<int>(c.codes.size()) < steps) {
        const int d = static_cast<int>(rng() % 8);
        if (x + step_x[d] < 0 || x + step_x[d] >= width || y + step_y[d] < 0 || y + step_y[d] >= height) continue;
        x += step_x[d], y += step_y[d];
        c.codes.push_back(static_cast<uint8_t>(d));
    }
    // Adding 4 modulo 8 gives the opposite direction: 1 becomes 5 and 6 becomes 2. Only the first
    // steps entries are read while the list grows, so the result has twice as many codes and ends
    // at its start point.
    if (back)
        for (int i = steps - 1; i >= 0; --i) c.codes.push_back(static_cast<uint8_t>((c.codes[i] + 4) & 7));
    return c;
}

// The decoder's tables have a zero step at index 0, so direction d is found at d + 1. Indexing
// them with a plain code would take the step of the direction before it.
TEST(WelkorShape, DirectionTablesStepAsTabled) {
    const int step_x[8] = {1, 1, 0, -1, -1, -1, 0, 1}, step_y[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    EXPECT_EQ(welkor::dx[0], 0);
    EXPECT_EQ(welkor::dy[0], 0);
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(welkor::dx[d + 1], step_x[d]) << d;
        EXPECT_EQ(welkor::dy[d + 1], step_y[d]) << d;
    }
}

/* The row-crossing fill gives the bytes of the parity inversion into local
 * images: worked contours (touching themselves, one-pixel spans and arms, on
 * the picture's edges, of no steps) and seeded walks, closed or not. */
TEST(WelkorShape, CrossingFillGivesTheParityFill) {
    const int w = 24, h = 20;
    const std::vector<std::vector<Contour>> worked = {
        {{10, 10, {0, 0, 2, 2, 4, 4, 6, 6}}},
        {{5, 5, {}}},
        {{3, 2, {2, 2, 2, 6, 6, 6}}},                                /* a one-pixel column, there and back */
        {{3, 2, {0, 0, 0, 4, 4, 4}}},                                /* a one-pixel row, there and back */
        {{2, 2, {0, 0, 2, 2, 4, 4, 6, 6, 0, 0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 6}}},  /* runs over its own steps */
        {{4, 4, {1, 1, 1, 1, 6, 6, 6, 6, 3, 3, 3, 3, 6, 6, 6, 6}}},  /* a bow tie crossing itself at (6, 6) */
        {{4, 4, {1, 1, 1, 1, 3, 3, 7, 7, 5, 5, 5, 5}}},              /* part of the way back along itself */
        {{0, 0, {0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6}}},  /* the top-left corner */
        {{w - 1, h - 1, {6, 6, 6, 4, 4, 4, 2, 2, 2, 0, 0, 0}}},      /* the bottom-right corner */
        {{0, 5, {2, 2, 2, 2, 2, 2, 6, 6, 6, 6, 6, 6}}},              /* column 0, one pixel wide */
        {{w - 1, 0, {2, 2, 3, 1, 2, 2, 6, 6, 6, 6, 6, 6}}},          /* the right edge, a notch */
        {{6, h - 1, {0, 0, 0, 0, 0, 0, 0, 0, 7, 5, 4, 4, 4, 4, 3}}},  /* the bottom row */
        {{2, 2, {0, 0, 2, 2, 4, 4, 6, 6}}, {3, 3, {0, 0, 2, 2, 4, 4, 6, 6}}, {12, 3, {2, 1, 0, 7, 6, 5, 4, 3}}},
    };
    for (size_t i = 0; i < worked.size(); ++i)
        EXPECT_EQ(DecoderFill(worked[i], w, h), ParityFill(worked[i], w, h)) << "worked case " << i;
    EXPECT_EQ(DecoderFill({}, w, h), std::vector<uint8_t>(w * h, 1));

    std::mt19937 rng(29);
    // Pictures are 8 to 67 pixels on a side, with one to four walks of up to 119 steps, about a
    // third of them retraced. Open walks enclose no proper area, but both fills must still agree
    // on every byte. The fixed seed makes a failing round repeat.
    for (int round = 0; round < 400; ++round) {
        const int width = 8 + static_cast<int>(rng() % 60), height = 8 + static_cast<int>(rng() % 60);
        std::vector<Contour> contours;
        const int count = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < count; ++k) {
            const int steps = static_cast<int>(rng() % 120);
            contours.push_back(RandomWalk(width, height, steps, rng() % 3 == 0, rng));
        }
        ASSERT_EQ(DecoderFill(contours, width, height), ParityFill(contours, width, height)) << "round " << round;
    }
    /* Traced blobs touching the picture's edges. */
    for (auto [cx, cy, rx, ry] : {std::array<int, 4>{0, 0, 9, 7}, {23, 19, 6, 11}, {12, 0, 12, 3}, {0, 10, 1, 10}}) {
        // Centres on or near the border make the picture cut the ellipses off, so the traced
        // contours run along its edges.
        std::vector<Contour> blob = {photo_test::EllipseContour(cx, cy, rx, ry, w, h)};
        EXPECT_EQ(DecoderFill(blob, w, h), ParityFill(blob, w, h)) << cx << "," << cy;
    }
}

}  // namespace
