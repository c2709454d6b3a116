/* The contour descriptor and the template walk: the aspect filter at its
 * limits, a one-point contour, square and circle side codes, the walk's
 * start search and corridors, the landmark tests' start, and a contour
 * whose path would not fit the path buffers. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AO/AOContourPositionRecognition.h"

namespace {

using namespace imva;

struct Profile {
    std::vector<int32_t> rx = std::vector<int32_t>(1000), ry = std::vector<int32_t>(1000);
    std::vector<int32_t> px = std::vector<int32_t>(kAOPathCapacity), py = std::vector<int32_t>(kAOPathCapacity);
    AOContourProfile f{};
    int32_t built = -1;
    explicit Profile(const std::vector<AOPoint>& points, int32_t c = 1024, int32_t s = 0) {
        f.rotatedX = rx.data(), f.rotatedY = ry.data(), f.pathX = px.data(), f.pathY = py.data();
        built = AOBuildContourProfile(points.data(), int32_t(points.size()), c, s, &f);
    }
};

/* A closed rectangle outline of w x h steps, clockwise from its top-left. */
std::vector<AOPoint> Rectangle(int w, int h) {
    std::vector<AOPoint> p;
    for (int x = 0; x < w; ++x) p.push_back({x, 0});
    for (int y = 0; y < h; ++y) p.push_back({w, y});
    for (int x = w; x > 0; --x) p.push_back({x, h});
    for (int y = h; y > 0; --y) p.push_back({0, y});
    return p;
}

TEST(Descriptor, TheAspectFilterAtItsLimits) {
    EXPECT_EQ(Profile(Rectangle(10, 2)).built, 0);
    EXPECT_EQ(Profile(Rectangle(9, 3)).built, 1);
    EXPECT_EQ(Profile(Rectangle(2, 10)).built, 0);
    std::vector<AOPoint> run5, run6;
    for (int x = 0; x <= 5; ++x) run5.push_back({x, 7});
    for (int x = 0; x <= 6; ++x) run6.push_back({x, 7});
    /* With the factors 1 and 0 the turned coordinates are the points' own:
     * a run without height passes up to a turned extent of 5. */
    EXPECT_EQ(Profile(run5, 1, 0).built, 1) << "extent 5 without height";
    EXPECT_EQ(Profile(run6, 1, 0).built, 0) << "extent 6 without height";
    EXPECT_EQ(Profile(run5).built, 0) << "turned by 0 degrees the extent is 5 x 1024";
}

TEST(Descriptor, AOnePointContour) {
    Profile p({{40, 40}});
    ASSERT_EQ(p.built, 1);
    EXPECT_EQ(p.f.boxX, 0);
    EXPECT_EQ(p.f.boxY, 0);
    EXPECT_EQ(p.f.pathCount, 0);
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(p.f.top[i] + p.f.right[i] + p.f.bottom[i] + p.f.left[i], 0);
    for (const int32_t code : {p.f.topCode, p.f.rightCode, p.f.bottomCode, p.f.leftCode}) EXPECT_EQ(code, AO_EDGE_FLAT);
    AOPositionTemplate t{};
    EXPECT_EQ(AOMatchPositionTemplate(p.px.data(), p.py.data(), 0, t.sets[0]), 0);
}

TEST(Descriptor, ASquareIsFlatACircleIsPeaked) {
    Profile square(Rectangle(50, 50));
    ASSERT_EQ(square.built, 1);
    EXPECT_EQ(square.f.boxX, 99);
    EXPECT_EQ(square.f.pathCount, 4 * 99) << "scaled to the 0..99 box, unit steps";
    for (const int32_t code : {square.f.topCode, square.f.rightCode, square.f.bottomCode, square.f.leftCode})
        EXPECT_EQ(code, AO_EDGE_FLAT);
    std::vector<AOPoint> circle;
    for (int k = 0; k < 360; ++k)
        circle.push_back({int32_t(std::lround(200 + 80 * std::sin(k * M_PI / 180))),
                          int32_t(std::lround(200 - 80 * std::cos(k * M_PI / 180)))});
    Profile round(circle);
    ASSERT_EQ(round.built, 1);
    for (const int32_t code : {round.f.topCode, round.f.rightCode, round.f.bottomCode, round.f.leftCode})
        EXPECT_EQ(code, AO_EDGE_PEAK);
    EXPECT_EQ(round.f.top[5], 0);
}

TEST(Descriptor, SideCodeRules) {
    const struct {
        std::vector<int32_t> p;
        int32_t code;
    } cases[] = {
        {{0, 0, 0, 0, 0, 51, 0, 0, 0, 0, 0}, AO_EDGE_DIP},
        {{10, 10, 0, 0, 0, 31, 0, 0, 0, 10, 10}, AO_EDGE_DIP},
        {{31, 10, 0, 0, 0, 31, 0, 0, 0, 10, 10}, AO_EDGE_OTHER},
        {{20, 20, 9, 9, 9, 9, 9, 9, 9, 20, 20}, AO_EDGE_PEAK},
        {{20, 20, 9, 9, 9, 10, 9, 9, 9, 20, 20}, AO_EDGE_NEARLY_FLAT},
        {{5, 9, 9, 9, 9, 9, 9, 9, 9, 20, 20}, AO_EDGE_FLAT},
        {{60, 29, 29, 20, 20, 20, 20, 20, 29, 29, 60}, AO_EDGE_NEARLY_FLAT},
        {{60, 30, 29, 20, 20, 20, 20, 20, 29, 29, 60}, AO_EDGE_OTHER},
    };
    for (const auto& c : cases) EXPECT_EQ(AOSideCode(c.p.data()), c.code);
}

/* A template whose landmarks lie on a square path; and that path. */
struct SquareTemplate {
    AOPositionTemplate record{};
    std::vector<int32_t> x, y;
    SquareTemplate() {
        AOTemplateSource s{"TEST", 15, {}, {}};
        for (int j = 0; j < 20; ++j) {
            const int side = j / 5, k = j % 5;
            const int pos = k * 20;
            const int cx[4] = {pos, 99, 99 - pos, 0}, cy[4] = {0, pos, 99, 99 - pos};
            s.cx[j] = uint8_t(cx[side]);
            s.cy[j] = uint8_t(cy[side]);
        }
        s.cx[20] = s.cx[0];
        s.cy[20] = s.cy[0];
        AOExpandTemplate(s, &record);
        for (int i = 0; i < 99; ++i) x.push_back(i), y.push_back(0);
        for (int i = 0; i < 99; ++i) x.push_back(99), y.push_back(i);
        for (int i = 99; i > 0; --i) x.push_back(i), y.push_back(99);
        for (int i = 99; i > 0; --i) x.push_back(0), y.push_back(i);
    }
    int32_t Match() const { return AOMatchPositionTemplate(x.data(), y.data(), int32_t(x.size()), record.sets[0]); }
};

TEST(Descriptor, ThePathMustEnterEveryBoxInOrderWithinTheCorridors) {
    SquareTemplate t;
    EXPECT_EQ(t.Match(), 1);
    SquareTemplate reversed;
    std::reverse(reversed.x.begin(), reversed.x.end());
    std::reverse(reversed.y.begin(), reversed.y.end());
    EXPECT_EQ(reversed.Match(), 0) << "anticlockwise";
    SquareTemplate bulge;
    for (size_t i = 120; i < 140; ++i) bulge.x[i] = 70; /* a dent 29 into the box on the right side */
    EXPECT_EQ(bulge.Match(), 0) << "the dent leaves a corridor";
    SquareTemplate free;
    for (size_t i = free.x.size() - 3; i < free.x.size(); ++i) free.y[i] = 60; /* after the last landmark */
    EXPECT_EQ(free.Match(), 1) << "past box 20 the path is free";
}

TEST(Descriptor, TheWalkStartsAtAnEvenPointNearBoxZero) {
    SquareTemplate t;
    /* Box 0 is centred on (0, 0). Move the path away so that the nearest
     * even point lies at a squared distance of 201 or more. */
    std::vector<int32_t> x, y;
    for (int i = 0; i < 40; ++i) x.push_back(10 + (i % 2 ? -10 + 10 : 4)), y.push_back(i % 2 ? 0 : 15);
    EXPECT_EQ(AOMatchPositionTemplate(x.data(), y.data(), 40, t.record.sets[0]), 0)
        << "odd points at (10, 0) are nearer but never a start";
    std::vector<int32_t> px = {14, 10}, py = {0, 0};
    EXPECT_EQ(AOMatchPositionTemplate(px.data(), py.data(), 2, t.record.sets[0]), 0);
}

TEST(Descriptor, LandmarkTestsStartAtIndexZeroWithoutATopPoint) {
    /* No point on the top edge: the walk starts at index 0 and ends before
     * the last point (index 6), so p1 = 1, p2 = 2, p3 = 3, p4 = 4, p5 = 5. */
    std::vector<int32_t> x = {60, 80, 55, 5, 50, 20, 0}, y = {20, 30, 10, 60, 40, 30, 40};
    EXPECT_EQ(AOLandmarkTestUpright(x.data(), y.data(), 7), 1);
    x[5] = 60;
    EXPECT_EQ(AOLandmarkTestUpright(x.data(), y.data(), 7), 0) << "p5 no longer left of p4";
    std::vector<int32_t> one = {50}, oneY = {0};
    EXPECT_EQ(AOLandmarkTestUpright(one.data(), oneY.data(), 1), 0) << "a path of one point";
    EXPECT_EQ(AOLandmarkTestTurned(one.data(), oneY.data(), 1), 0);
}

/* A contour of 1000 points zigzagging across the whole box: its resampled
 * path would need 1000 x 99 entries. */
TEST(Descriptor, APathThatWouldNotFitIsRejected) {
    std::vector<AOPoint> zigzag;
    for (int i = 0; i < 1000; ++i) zigzag.push_back({i % 2 ? 300 : 0, i * 300 / 999});
    Profile p(zigzag);
    EXPECT_EQ(p.built, 0);
}

}  // namespace
