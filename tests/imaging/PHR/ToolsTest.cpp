/* The working masks and the contour check: the background ranges on each
 * side of their bounds, the opening, the colour test, the bridging reach
 * and the elongation and jaggedness limits. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PHR/PHRTools.h"

namespace {

using namespace imva;

struct Masks {
    int w, h;
    std::vector<uint8_t> colour, background, bridged;
    PHRMaskSet m{};
    Masks(int width, int height, uint8_t r, uint8_t g, uint8_t b, int inner = 1000)
        : w(width), h(height), colour(size_t(w) * h), background(size_t(w) * h), bridged(size_t(w) * h) {
        m.BGColorR = r, m.BGColorG = g, m.BGColorB = b;
        m.BGGray = PHRBackgroundGray(r, g, b);
        m.pColorMask = colour.data(), m.pBackgroundMask = background.data(), m.pBridgedMask = bridged.data();
        m.bNonWhiteBackground = !(r == 255 && g == 255 && b == 255);
        /* an inner rectangle past the image: everything is band */
        m.InnerTop = inner, m.InnerBottom = -inner, m.InnerLeft = inner, m.InnerRight = -inner;
    }
};

TEST(PHRMakeBackgroundMask, RangesOnEachSide) {
    /* 3 x 3 blocks survive the opening; a block of value v is background-like or not. */
    struct Row {
        uint8_t bg, v;
        bool like;
    };
    const Row gray[] = {{255, 156, true}, {255, 155, false}, {40, 0, true}, {40, 59, true}, {40, 60, false}, {100, 1, true}, {100, 0, false}};
    for (const Row& r : gray) {
        Masks k(9, 9, r.bg, r.bg, r.bg);
        std::vector<uint8_t> img(81, uint8_t(r.bg > 128 ? 0 : 255));
        for (int y = 3; y < 6; ++y)
            for (int x = 3; x < 6; ++x) img[y * 9 + x] = r.v;
        PHRMakeBackgroundMask(img.data(), 9, 9, 2, k.m);
        EXPECT_EQ(k.background[4 * 9 + 4], r.like ? 255 : 0) << int(r.bg) << " " << int(r.v);
    }
    /* Colour: red and green from background - 99, blue from - 114. */
    struct Px {
        uint8_t r, g, b;
        bool like;
    };
    const Px colour[] = {{156, 156, 141, true}, {155, 156, 141, false}, {156, 155, 141, false}, {156, 156, 140, false}};
    for (const Px& p : colour) {
        Masks k(9, 9, 255, 255, 255);
        std::vector<uint8_t> img(81 * 3, 0);
        for (int y = 3; y < 6; ++y)
            for (int x = 3; x < 6; ++x) {
                img[(y * 9 + x) * 3] = p.r, img[(y * 9 + x) * 3 + 1] = p.g, img[(y * 9 + x) * 3 + 2] = p.b;
            }
        PHRMakeBackgroundMask(img.data(), 9, 9, 4, k.m);
        EXPECT_EQ(k.background[4 * 9 + 4], p.like ? 255 : 0) << int(p.r) << "," << int(p.g) << "," << int(p.b);
    }
    /* A lone background pixel goes with the opening. */
    Masks lone(9, 9, 255, 255, 255);
    std::vector<uint8_t> img(81, 0);
    img[40] = 255;
    PHRMakeBackgroundMask(img.data(), 9, 9, 2, lone.m);
    EXPECT_EQ(lone.background[40], 0);
}

TEST(PHRMakeGrayAndColorMask, NeutralAndColourful) {
    struct Px {
        uint8_t r, g, b;
        bool colourful;
    };
    /* (200, 190, 150): dRB + dGB = 90 > 55; (100, 110, 127): sums 37, 44, 27; (100, 128, 100): 28 + 28 = 56. */
    /* Each of the three sums at 55 (neutral) and at 56 (colourful). */
    const Px px[] = {{200, 190, 150, true}, {100, 110, 127, false}, {100, 128, 100, true}, {100, 127, 100, false},
                     {128, 100, 101, false}, {128, 100, 100, true},  {100, 128, 101, false}, {101, 100, 128, false},
                     {100, 100, 128, true}};
    for (const Px& p : px) {
        Masks k(1, 1, 30, 30, 30);
        uint8_t img[3] = {p.r, p.g, p.b};
        ASSERT_EQ(PHRMakeGrayAndColorMask(img, 1, 1, nullptr, k.m), 0);
        EXPECT_EQ(img[0], (19 * p.g + 10 * p.r + 3 * p.b) >> 5) << "gray over the image itself";
        EXPECT_EQ(k.colour[0], p.colourful ? 255 : 0) << int(p.r) << "," << int(p.g) << "," << int(p.b);
    }
    Masks bg(1, 1, 30, 30, 30);
    bg.background[0] = 255;
    uint8_t img[3] = {200, 190, 150};
    uint8_t out = 0;
    uint8_t* slot = &out;
    ASSERT_EQ(PHRMakeGrayAndColorMask(img, 1, 1, &slot, bg.m), 0);
    EXPECT_EQ(bg.colour[0], 0) << "background-like pixels are never colourful";
    EXPECT_EQ(out, (19 * 190 + 10 * 200 + 3 * 150) >> 5);
}

TEST(PHRBridgeBackgroundToEdges, ReachOfTen) {
    for (int distance : {10, 11}) {
        const int w = 30, h = 3;
        Masks k(w, h, 200, 200, 200);
        std::vector<uint8_t> edges(size_t(w) * h, 0);
        for (int x = 20; x < 29; ++x) k.background[w + x] = 255; /* middle row, boundary at x = 20 */
        edges[w + 20 - distance] = 1;
        PHRBridgeBackgroundToEdges(edges.data(), w, h, k.m);
        int run = 0;
        for (int x = 0; x < 20; ++x) run += k.bridged[w + x] == 255;
        EXPECT_EQ(run, distance == 10 ? 10 : 0) << distance;
        EXPECT_EQ(k.bridged[w + 20], 255);
    }
}

SCContour Contour(std::vector<SCPoint>& pts, int64_t w, int64_t h) {
    SCContour c{};
    c.points = pts.data(), c.numPoints = int64_t(pts.size()), c.width = w, c.height = h;
    return c;
}

TEST(PHRIsIrregularContour, ElongationAndJaggedness) {
    std::vector<SCPoint> none;
    SCContour c = Contour(none, 50, 12);
    EXPECT_EQ(PHRIsIrregularContour(&c), 1);
    c = Contour(none, 48, 12);
    EXPECT_EQ(PHRIsIrregularContour(&c), 0);
    c = Contour(none, 12, 49);
    EXPECT_EQ(PHRIsIrregularContour(&c), 1);
    /* A circle traced one pixel a step passes; a zigzag in place fails. */
    std::vector<SCPoint> circle;
    for (int i = 0; i < 150; ++i)
        circle.push_back({int(std::lround(40 + 24 * std::cos(i * 2 * M_PI / 150))), int(std::lround(40 + 24 * std::sin(i * 2 * M_PI / 150)))});
    c = Contour(circle, 49, 49);
    EXPECT_EQ(PHRIsIrregularContour(&c), 0);
    /* 100 points of which k come back within 2 pixels of their place four
     * steps earlier: 9 pass (9 x 11000 <= 100 x 1024), 10 fail. */
    for (int back : {9, 10}) {
        std::vector<SCPoint> p;
        for (int i = 0; i < 100; ++i) p.push_back({i * 3, 0});
        for (int i = 0; i < back; ++i) p[size_t(8 + i * 8)] = p[size_t(4 + i * 8)];
        c = Contour(p, 40, 40);
        EXPECT_EQ(PHRIsIrregularContour(&c), back == 10 ? 1 : 0) << back;
    }
    /* The share's limit on each side, n points of which `back` come back:
     * 128 of 1375 is exactly 11000 / 1024 of the points (kept), of 1374
     * just above it; 1024 of 10999 lies between 10999 and 11000 per 1024.
     * The first point compared is the fifth (index 4). */
    const struct {
        int n, back, first;
        int irregular;
    } limits[] = {{1375, 128, 8, 0}, {1374, 128, 8, 1}, {10999, 1024, 8, 1}, {10, 1, 4, 1}};
    for (const auto& l : limits) {
        std::vector<SCPoint> p;
        for (int i = 0; i < l.n; ++i) p.push_back({i * 3, 0});
        for (int i = 0; i < l.back; ++i) p[size_t(l.first + i * 8)] = p[size_t(l.first - 4 + i * 8)];
        c = Contour(p, 40, 40);
        EXPECT_EQ(PHRIsIrregularContour(&c), l.irregular) << l.n << " " << l.back;
    }
}

}  // namespace

#include "PHR/PHRPreprocess.h"

namespace {

/* The backing is dark at a gray of 70 and light from 71; a light backing
 * below 180 is bridged to the edges. On a flat page: a dark backing makes
 * every pixel brighter than 70 a candidate and no colour mask, a light one
 * makes candidates only of edges and marks coloured pixels; the bridged
 * mask is the background mask on a light backing of 71 to 179, else empty. */
TEST(PHRPreprocess, TheDarkBackingAndTheBridgedBandOnEachSide) {
    const struct {
        uint8_t backing, mode, r, g, b;
        bool candidate, coloured, bridged;
    } cases[] = {
        {70, 2, 71, 71, 71, true, false, false},   {70, 2, 70, 70, 70, false, false, false},
        {71, 2, 71, 71, 71, false, false, true},   {70, 4, 200, 50, 50, true, false, false},
        {71, 4, 200, 50, 50, false, true, false},  {71, 2, 85, 85, 85, false, false, true},
        {179, 2, 85, 85, 85, false, false, true},  {180, 2, 85, 85, 85, false, false, false},
    };
    const int32_t W = 400, H = 400;
    for (const auto& c : cases) {
        const int bytes = c.mode == 2 ? 1 : 3;
        std::vector<uint8_t> page(size_t(W) * H * bytes);
        for (size_t i = 0; i < page.size(); i += bytes) {
            page[i] = c.r;
            if (bytes == 3) page[i + 1] = c.g, page[i + 2] = c.b;
        }
        PHRWork w;
        PHRInitWork(&w, W, H, 200, c.mode, c.backing, c.backing, c.backing);
        ASSERT_EQ(PHRPreprocess(page.data(), W, H, c.mode, &w), 0);
        const size_t centre = size_t(H / 2) * W + W / 2, band = size_t(10) * W + W / 2;
        const std::string what = std::to_string(c.backing) + " " + std::to_string(c.r) + "," + std::to_string(c.g);
        EXPECT_EQ(w.candidates[centre] != 0, c.candidate) << what;
        EXPECT_EQ(w.masks.pColorMask[band] == 255, c.coloured) << what;
        EXPECT_EQ(w.masks.pBridgedMask[band] == 255, c.bridged) << what;
        PHRReleaseWork(&w);
    }
    /* On a dark backing the first pixel, which has no edge energy of its
     * own, is a candidate by its brightness alone: 71 on a page of 70 (a
     * step too small to make an edge of any neighbour). */
    std::vector<uint8_t> page(size_t(W) * H, 70);
    page[0] = 71;
    PHRWork w;
    PHRInitWork(&w, W, H, 200, 2, 70, 70, 70);
    ASSERT_EQ(PHRPreprocess(page.data(), W, H, 2, &w), 0);
    EXPECT_NE(w.candidates[0], 0);
    PHRReleaseWork(&w);
}

/* A gray page with a dark square of side 40 whose left edge is at column
 * x0 (rows 180 .. 219, level with the inner rectangle), preprocessed on a
 * backing of the given gray; the outer contours that survive. */
std::vector<SCContour> SquareContours(int x0, uint8_t backing, uint8_t hole) {
    const int32_t W = 400, H = 400;
    std::vector<uint8_t> page(size_t(W) * H, 250);
    for (int y = 180; y < 220; ++y)
        for (int x = x0; x < x0 + 40; ++x) page[size_t(y) * W + x] = hole;
    PHRWork w;
    PHRInitWork(&w, W, H, 200, 2, backing, backing, backing);
    EXPECT_EQ(PHRPreprocess(page.data(), W, H, 2, &w), 0);
    std::vector<SCContour> outer(w.contours.outer, w.contours.outer + w.contours.numOuter);
    PHRReleaseWork(&w);
    return outer;
}

/* A contour beside the inner rectangle and level with it stays while its
 * right edge is at column 150 (the rectangle's left bound) and goes at
 * 151. Where the edge ring's outer contour ends is read off a square well
 * inside the band; the square is then moved to put it on 150 and 151. */
TEST(PHRPreprocess, AContourBesideTheInnerRectangleStaysUpToItsBound) {
    auto rightmost = [](const std::vector<SCContour>& v) {
        int64_t r = -1;
        for (const SCContour& c : v) r = std::max(r, c.right);
        return r;
    };
    const int64_t reach = rightmost(SquareContours(40, 255, 0)) - 40;
    ASSERT_GT(reach, 38);
    EXPECT_EQ(rightmost(SquareContours(int(150 - reach), 255, 0)), 150);
    EXPECT_EQ(rightmost(SquareContours(int(151 - reach), 255, 0)), -1);
}

/* The outer contours of the edges round a dark 18 x 18 block in the band
 * (a contour box of 20 x 20) whose top-left corner is cut by a staircase
 * of c pixels: each pixel of the cut takes one point off the contour. One
 * of 70 points is traced and one of 69 is not. */
TEST(PHRPreprocess, ContoursOfFewerThanSeventyPointsAreNotTraced) {
    auto points = [](int cut) {
        const int32_t W = 400, H = 400;
        std::vector<uint8_t> page(size_t(W) * H, 250);
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x)
                if (x + y >= cut) page[size_t(190 + y) * W + 40 + x] = 0;
        PHRWork w;
        PHRInitWork(&w, W, H, 200, 2, 255, 255, 255);
        EXPECT_EQ(PHRPreprocess(page.data(), W, H, 2, &w), 0);
        int64_t n = -1;
        for (int64_t i = 0; i < w.contours.numOuter; ++i)
            if (w.contours.outer[i].width == 20 && w.contours.outer[i].height == 20) n = w.contours.outer[i].numPoints;
        PHRReleaseWork(&w);
        return n;
    };
    const int64_t whole = points(0);
    ASSERT_GT(whole, 70);
    const int cut = int(whole - 70);
    EXPECT_EQ(points(cut), 70);
    EXPECT_EQ(points(cut + 1), -1);
}

/* A pixel is a candidate when its edge energy passes the most frequent
 * energy (0 on a flat page) by more than 5000: around a lone dot of 50 on
 * black, inside the inner rectangle (no closing there), the four side
 * neighbours have 10000 and the four corner ones exactly 5000. */
TEST(PHRPreprocess, EdgeEnergyOfExactly5000IsNoCandidate) {
    const int32_t W = 400, H = 400;
    std::vector<uint8_t> page(size_t(W) * H, 0);
    page[size_t(200) * W + 200] = 50;
    PHRWork w;
    PHRInitWork(&w, W, H, 200, 2, 255, 255, 255);
    ASSERT_EQ(PHRPreprocess(page.data(), W, H, 2, &w), 0);
    auto at = [&](int x, int y) { return int(w.candidates[size_t(y) * W + x]); };
    EXPECT_EQ(at(199, 200) + at(201, 200) + at(200, 199) + at(200, 201), 4);
    EXPECT_EQ(at(199, 199) + at(201, 199) + at(199, 201) + at(201, 201), 0);
    EXPECT_EQ(at(200, 200), 0);
    PHRReleaseWork(&w);
}

/* On a light backing below 180 the bridged mask is traced as well: a hole
 * showing the backing (a square of the backing's gray on brighter paper)
 * is background-like, and its region adds an outer contour of the
 * square's own box; at 180 only the edges are traced. */
TEST(PHRPreprocess, TheBridgedMaskIsTracedOnBackingsBelow180) {
    for (const uint8_t backing : {179, 180}) {
        int boxes = 0;
        for (const SCContour& c : SquareContours(40, backing, backing))
            boxes += c.left == 40 && c.right == 79 && c.top == 180 && c.bottom == 219;
        EXPECT_EQ(boxes, backing == 179 ? 1 : 0) << int(backing);
    }
}

}  // namespace
