/* The rules of colour registration on pages of 5 x 5 pixels, whose one
 * inner pixel (2, 2) is judged from the frame around it (the frame is
 * copied first, so the written neighbours above and to the left are the
 * source's): each case sits on one side of a class limit, a lead or trail
 * margin, a nearness limit or a branch's exception, with red (c0) the
 * centre's dominant channel. */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/ImvaMemory.h"
#include "ImvaraCorrection.h"

namespace {

using Px = std::array<uint8_t, 3>;

struct Set {
    int x, y;
    Px p;
};

constexpr Px kGray = {100, 100, 100};

/* Runs the pass over a page of w x h pixels of kGray with the given
 * pixels set; returns the output. */
std::vector<Px> Registered(int w, const std::vector<Set>& pixels, int h = 5) {
    std::vector<uint8_t> page(size_t(w) * h * 3);
    for (int i = 0; i < w * h; ++i) std::memcpy(&page[size_t(i) * 3], kGray.data(), 3);
    for (const Set& s : pixels) std::memcpy(&page[(size_t(s.y) * w + s.x) * 3], s.p.data(), 3);
    NIDATA n;
    std::memset(&n, 0, sizeof n);
    n.InImage.Pixel = uint32_t(w);
    n.InImage.Line = uint32_t(h);
    n.InImage.BytesPerLine = uint32_t(w * 3);
    n.InImage.ScanMode = 4;
    n.InImage.BitsPerPixel = 24;
    n.InImage.XRes = n.InImage.YRes = 300;
    uint8_t* out = nullptr;
    long status = 0;
    EXPECT_EQ(ColorRegistration(page.data(), &out, &n, nullptr, &status), 0);
    std::vector<Px> result(size_t(w) * h);
    if (out) std::memcpy(result.data(), out, result.size() * 3);
    imva::FreeMemoryBlock(out);
    return result;
}

Px At(const std::vector<Px>& page, int w, int x, int y) { return page[size_t(y) * w + x]; }

Px Gray(Px p) {
    const uint8_t g = uint8_t((2 * p[0] + 5 * p[1] + p[2]) / 8);
    return {g, g, g};
}

void PrintTo(const Px& p, std::ostream* os) { *os << int(p[0]) << "," << int(p[1]) << "," << int(p[2]); }

/* Neighbours of the centre (2, 2). */
Set A(Px p) { return {2, 1, p}; }
Set B(Px p) { return {2, 3, p}; }
Set L(Px p) { return {1, 2, p}; }
Set R(Px p) { return {3, 2, p}; }
Set DL(Px p) { return {1, 3, p}; }
/* Written neighbours above the centre: the frame row, copied as it is. */
Set UL(Px p) { return {1, 1, p}; }
Set UR(Px p) { return {3, 1, p}; }

TEST(ColorRegistrationRules, EachLimitOnBothSides) {
    const Px c = {120, 80, 80};
    /* A vertical neighbour leading by more than 25, a very dark left one
     * that is not flat and a right one trailing by more than 10 that is not
     * flat either: the first branch accepts where the second would not. */
    const Px lead = {126, 100, 100}, leadNot = {125, 100, 100};
    const Px vdL = {0, 47, 0}, vdLNot = {0, 48, 0};
    const Px trail10R = {100, 111, 60}, trail10RNot = {100, 110, 60};
    /* The second branch: a trailing neighbour above that is also bright,
     * accepted unless the pixels around are neither dark nor bright. */
    const Px brightTrailA = {148, 174, 148}, brightTrailANot = {149, 174, 148};
    const Px dark = {63, 63, 63}, darkNot = {64, 63, 63};
    const Px trail48L = {100, 149, 100}, trail48LNot = {100, 148, 100};
    const Px brightR = {148, 148, 148}, brightRNot = {148, 148, 147};
    /* The last step: neighbours above and below far from the centre's red
     * (more than 20) that do not keep its order (mid + 10 below low). */
    const Px c200 = {200, 80, 80};
    const Px unordered = {170, 134, 145}, ordered = {170, 135, 145};
    const Px far = {179, 134, 154}, close = {180, 134, 155}; /* no lead: blue within 25 */
    const struct {
        const char* what;
        Px centre;
        std::vector<Set> around;
        bool accepted;
    } cases[] = {
        {"lead above by 26", c, {A(lead), L(vdL), R(trail10R)}, true},
        {"lead above by 25", c, {A(leadNot), L(vdL), R(trail10R)}, false},
        {"lead below by 26", c, {B(lead), L(vdL), R(trail10R)}, true},
        {"left 48: not very dark", c, {A(lead), L(vdLNot), R(trail10R)}, false},
        {"right trails by 10", c, {A(lead), L(vdL), R(trail10RNot)}, false},
        {"right very bright at 165", c, {A(lead), L(vdL), R({165, 165, 165})}, true},
        {"right 164 in one channel", c, {A(lead), L(vdL), R({165, 165, 164})}, false},
        {"right very dark at 47", c, {A(lead), L(vdL), R({47, 47, 47})}, true},
        {"right very dark, left very bright", c, {A(lead), R({47, 47, 47}), L({165, 165, 165})}, true},
        {"right very dark, left neither", c, {A(lead), R({47, 47, 47})}, false},
        {"right very dark, left trails by 11", c, {A(lead), R({47, 47, 47}), L({100, 100, 111})}, true},
        {"right very dark, left trails by 10", c, {A(lead), R({47, 47, 47}), L({100, 100, 110})}, false},
        {"both sides very bright", c, {A(lead), L({165, 165, 165}), R({165, 165, 165})}, true},
        {"both sides 164", c, {A(lead), L({164, 165, 165}), R({165, 165, 165})}, false},
        {"above trails by 26, bright, dark down-left", c, {A(brightTrailA), DL(dark)}, true},
        {"above trails by 25", c, {A(brightTrailANot), DL(dark)}, false},
        {"below trails by 26 under a bright one", c, {A({148, 148, 148}), B({100, 126, 60}), DL(dark)}, true},
        {"above trails, all around quiet (64)", c, {A(brightTrailA), DL(darkNot)}, false},
        {"above trails, dark written up-right", c, {A(brightTrailA), UR(dark)}, true},
        {"above trails, up-right 64", c, {A(brightTrailA), UR(darkNot)}, false},
        {"above trails, dark written up-left", c, {A(brightTrailA), UL(dark)}, true},
        {"above trails, up-left 64", c, {A(brightTrailA), UL(darkNot)}, false},
        {"left trails by 49, right bright", c, {L(trail48L), R(brightR)}, true},
        {"left trails by 48", c, {L(trail48LNot), R(brightR)}, false},
        {"left trails by 49, right 147: quiet", c, {L(trail48L), R(brightRNot)}, false},
        {"left trails by 49, dark written up-right", c, {L(trail48L), UR(dark)}, true},
        {"left trails by 49, up-right 64", c, {L(trail48L), UR(darkNot)}, false},
        {"far and unordered above and below", c200, {A(unordered), B(unordered)}, true},
        {"above keeps the order (mid + 10 = low)", c200, {A(ordered), B(unordered)}, false},
        {"below keeps the order", c200, {A(unordered), B(ordered)}, false},
        {"above 21 from the red", c200, {A(far), B(unordered)}, true},
        {"above 20 from the red", c200, {A(close), B(unordered)}, false},
        {"below 20 from the red", c200, {A(unordered), B(close)}, false},
    };
    for (const auto& k : cases) {
        std::vector<Set> pixels = k.around;
        pixels.push_back({2, 2, k.centre});
        const std::vector<Px> out = Registered(5, pixels);
        EXPECT_EQ(At(out, 5, 2, 2), k.accepted ? Gray(k.centre) : k.centre) << k.what;
    }
}

/* Left and right both trailing by more than 48: accepted unless both are
 * near the centre (red within 25, the others within 26). */
TEST(ColorRegistrationRules, TwoTrailingSidesAreAcceptedUnlessBothAreNear) {
    const Px c = {101, 100, 60}, nearSide = {76, 125, 60};
    const struct {
        Px right;
        bool accepted;
    } cases[] = {
        {nearSide, false},
        {{75, 125, 60}, true},  /* red 26 off */
        {{76, 126, 60}, false}, /* green 26 off */
        {{76, 127, 60}, true},  /* 27 */
        {{76, 125, 34}, false}, /* blue 26 off; still trailing by 49 */
        {{76, 125, 33}, true},
    };
    for (const auto& k : cases) {
        const std::vector<Px> out = Registered(5, {{2, 2, c}, L(nearSide), R(k.right)});
        EXPECT_EQ(At(out, 5, 2, 2), k.accepted ? Gray(c) : c) << int(k.right[0]) << "," << int(k.right[1]) << ","
                                                              << int(k.right[2]);
    }
}

/* A flat neighbour above in the centre's order counts as dark by the
 * written pixel: on a page 6 high, (2, 2) is neutralised first (led from
 * above, very dark left, trailing right) and (2, 3) below it is accepted
 * when that gray is dark, though its source pixel is not. */
TEST(ColorRegistrationRules, AboveIsDarkByItsWrittenPixel) {
    const struct {
        Px above;
        bool accepted;
    } cases[] = {
        {{70, 60, 50}, true},  /* gray 61 */
        {{74, 64, 50}, false}, /* gray 64 */
    };
    for (const auto& k : cases) {
        const Px c = {120, 80, 80};
        const std::vector<Px> out =
            Registered(5, {{2, 1, {200, 60, 50}}, {1, 2, {0, 47, 0}}, {3, 2, {100, 111, 60}}, {2, 2, k.above}, {2, 3, c}}, 6);
        ASSERT_EQ(At(out, 5, 2, 2), Gray(k.above));
        EXPECT_EQ(At(out, 5, 2, 3), k.accepted ? Gray(c) : c) << int(k.above[0]);
    }
}

/* Black (every channel at most 31) is judged on the written pixel to the
 * left: on a page 6 wide the pixel (2, 2) is neutralised first (very bright
 * above and below), and (3, 2), led from above, is accepted when that gray is
 * black and its own channels are all below 128. */
TEST(ColorRegistrationRules, BlackOnTheWrittenLeftPixel) {
    const struct {
        Px left, centre;
        bool accepted;
    } cases[] = {
        {{64, 20, 20}, {120, 80, 80}, true},  /* gray 31 */
        {{68, 20, 20}, {120, 80, 80}, false}, /* gray 32 */
        {{64, 20, 20}, {127, 80, 80}, true},
        {{64, 20, 20}, {128, 80, 80}, false},
    };
    const Px vb = {165, 165, 165};
    for (const auto& k : cases) {
        const std::vector<Px> out =
            Registered(6, {{2, 1, vb}, {2, 3, vb}, {2, 2, k.left}, {3, 2, k.centre}, {3, 1, {160, 100, 100}}});
        ASSERT_EQ(At(out, 6, 2, 2), Gray(k.left));
        EXPECT_EQ(At(out, 6, 3, 2), k.accepted ? Gray(k.centre) : k.centre) << int(k.left[0]) << " " << int(k.centre[0]);
    }
}

/* After an acceptance the written pixel up-left is neutralised when three
 * or more of seven written neighbours are neutral below 147, and it is not
 * neutral itself in c0 against c1 and c2 (c1 = c2 alone does not stop it). */
TEST(ColorRegistrationRules, TheUpLeftCleanUpCountsNeutralNeighbours) {
    const Px c = {120, 80, 80}, coloured = {100, 100, 101};
    /* The counted pixels outside the centre's own neighbourhood. */
    const int free[5][2] = {{1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, 2}};
    const struct {
        int neutral;
        uint8_t level;
        Px upLeft;
        bool cleaned;
    } cases[] = {
        {3, 146, {90, 100, 100}, true},  {2, 146, {90, 100, 100}, false}, {5, 147, {90, 100, 100}, false},
        {3, 146, {100, 100, 90}, false}, {3, 146, {100, 90, 100}, false}, {3, 146, {90, 100, 110}, true},
    };
    for (const auto& k : cases) {
        std::vector<Set> pixels = {{2, 2, c}, A({126, 100, 100}), L({0, 47, 0}), R({100, 111, 60}), {1, 1, k.upLeft}};
        for (int i = 0; i < 5; ++i)
            pixels.push_back({free[i][0], free[i][1], i < k.neutral ? Px{k.level, k.level, k.level} : coloured});
        const std::vector<Px> out = Registered(5, pixels);
        ASSERT_EQ(At(out, 5, 2, 2), Gray(c));
        EXPECT_EQ(At(out, 5, 1, 1), k.cleaned ? Gray(k.upLeft) : k.upLeft)
            << k.neutral << " at " << int(k.level) << ", up-left " << int(k.upLeft[0]) << "," << int(k.upLeft[2]);
    }
}

}  // namespace
