/* The hole detection's least score of a single hole, where it is used: on a
 * drawn working grid with like holes down the left band, their score tuned
 * by stray candidate pixels inside them, a sensitivity that puts the least
 * score right on the holes' score keeps them and the next one drops them,
 * for each shape and on each side of the dark backing's gray. */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PHR/PHRHoleDetect.h"

namespace {

using namespace imva;

enum class Shape { Circle, Slot, Double };

/* A working grid, 600 x 800 unless asked, with the inner rectangle 150
 * pixels in (`inset`); the holes are drawn on its candidate mask and each is
 * one outer contour. */
struct Grid {
    const int W, H;
    int inset = 150;
    std::vector<uint8_t> mask, gray, colour, background;
    std::vector<SCContour> outer;
    PHRTemplateTable table{};
    /* The last detection's result and its candidate mask with the marks. */
    int status = 0;
    std::vector<uint8_t> marked;
    Grid(int width = 600, int height = 800)
        : W(width), H(height), mask(size_t(W) * H), gray(size_t(W) * H, 200), colour(size_t(W) * H),
          background(size_t(W) * H) {
        EXPECT_EQ(PHRBuildTemplates(&table, W), 0);
    }
    ~Grid() { PHRFreeTemplates(&table); }
    void Set(int x, int y) { mask[size_t(y) * W + x] = 1; }
    /* A ring 3 pixels thick of diameter d at (x0, y0). */
    void Ring(int x0, int y0, int d) {
        for (int j = 0; j < d; ++j)
            for (int i = 0; i < d; ++i) {
                const int r = (2 * i - (d - 1)) * (2 * i - (d - 1)) + (2 * j - (d - 1)) * (2 * j - (d - 1));
                if (r <= d * d && r > (d - 6) * (d - 6)) Set(x0 + i, y0 + j);
            }
    }
    /* A lying slot of len x d: two half rings joined by straight sides. */
    void Slot(int x0, int y0, int len, int d) {
        Ring(x0, y0, d);
        Ring(x0 + len - d, y0, d);
        for (int x = x0 + d / 2; x < x0 + len - d / 2; ++x)
            for (int y = y0 + 3; y < y0 + d - 3; ++y) mask[size_t(y) * W + x] = 0;
        for (int x = x0 + d / 2; x < x0 + len - d / 2; ++x)
            for (int t = 0; t < 3; ++t) Set(x, y0 + t), Set(x, y0 + d - 1 - t);
    }
    /* `dots` stray candidate pixels on a grid of step 2 within r of (cx, cy). */
    void Dots(int cx, int cy, int r, int dots) {
        for (int y = cy - r; y <= cy + r && dots > 0; y += 2)
            for (int x = cx - r; x <= cx + r && dots > 0; x += 2)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Set(x, y), --dots;
    }
    void Contour(int x0, int y0, int x1, int y1) {
        SCContour c{};
        c.kind = 1;
        c.left = x0, c.top = y0, c.right = x1, c.bottom = y1;
        c.centerX = (x0 + x1) >> 1, c.centerY = (y0 + y1) >> 1;
        c.width = x1 - x0 + 1, c.height = y1 - y0 + 1;
        outer.push_back(c);
    }
    /* Clears every `every`th candidate pixel of the box, row by row (0:
     * none). */
    void Thin(int x0, int y0, int x1, int y1, int every = 2) {
        int i = 0;
        for (int y = y0; y <= y1 && every; ++y)
            for (int x = x0; x <= x1; ++x)
                if (mask[size_t(y) * W + x] && i++ % every == 0) mask[size_t(y) * W + x] = 0;
    }
    /* Two rings of 46 `offset` apart, `dots` stray pixels in the first,
     * thinned by `every`, as one contour (with `rings`, each ring also
     * traced alone after the pair). */
    void Pair(int x0, int y0, int offset, int dots, int every, bool rings = false) {
        Ring(x0, y0, 46);
        Ring(x0 + offset, y0, 46);
        Dots(x0 + 23, y0 + 23, 12, dots);
        Thin(x0, y0, x0 + 45 + offset, y0 + 45, every);
        Contour(x0, y0, x0 + 45 + offset, y0 + 45);
        if (rings) Contour(x0, y0, x0 + 45, y0 + 45), Contour(x0 + offset, y0, x0 + offset + 45, y0 + 45);
    }
    /* Like holes down the left band, 120 rows apart, with half their rim
     * pixels and `dots` stray ones inside: circles of 50, slots of 100 x 40
     * or double punches of two rings of 46 `offset` apart (with `rings`,
     * each ring also traced alone after the pair). */
    void Draw(Shape s, int holes, int dots, int offset, bool rings = false) {
        for (int k = 0; k < holes; ++k) DrawAt(s, 30, 150 + 120 * k, dots, offset, rings);
    }
    void DrawAt(Shape s, int x0, int y0, int dots, int offset, bool rings = false) {
        if (s == Shape::Circle) {
            Ring(x0, y0, 50);
            Dots(x0 + 25, y0 + 25, 14, dots);
            Thin(x0, y0, x0 + 49, y0 + 49);
            Contour(x0, y0, x0 + 49, y0 + 49);
        } else if (s == Shape::Slot) {
            Slot(x0, y0, 100, 40);
            Dots(x0 + 50, y0 + 20, 12, dots);
            Thin(x0, y0, x0 + 99, y0 + 39);
            Contour(x0, y0, x0 + 99, y0 + 39);
        } else {
            Pair(x0, y0, offset, dots, 2, rings);
        }
    }
    /* Runs the detection on copies of the mask and contours; the counts of
     * circles, slots, doubles and squares, and the scores found; `status`
     * and `marked` keep the result and the mask. */
    std::vector<int> Detect(uint8_t backing, int sensitivity, std::vector<int>* scores = nullptr,
                            std::vector<PHRDoubleHoleBox>* doubles = nullptr, int expected = 0) {
        std::vector<uint8_t> m = mask;
        std::vector<SCContour> o = outer;
        PHRWork w{};
        w.width = W, w.height = H, w.gray = gray.data(), w.candidates = m.data();
        w.masks.BGGray = backing;
        w.masks.pColorMask = colour.data(), w.masks.pBackgroundMask = background.data();
        w.masks.InnerTop = inset, w.masks.InnerBottom = H - inset, w.masks.InnerLeft = inset, w.masks.InnerRight = W - inset;
        w.contours.outer = o.data(), w.contours.numOuter = int64_t(o.size());
        auto* lists = new PHRHoleLists;
        status = PHRDetectHoles(&w, &table, sensitivity, lists);
        EXPECT_EQ(status, expected);
        marked = m;
        std::vector<int> n{lists->nCircles, lists->nEllipses, lists->nDoubles, lists->nSquares};
        if (doubles) doubles->assign(lists->doubles, lists->doubles + lists->nDoubles);
        if (scores) {
            for (int i = 0; i < lists->nCircles; ++i) scores->push_back(lists->circles[i].score);
            for (int i = 0; i < lists->nEllipses; ++i) scores->push_back(lists->ellipses[i].score);
            for (int i = 0; i < lists->nDoubles; ++i) scores->push_back(lists->doubles[i].score);
        }
        delete lists;
        return n;
    }
};

/* Each row: the holes drawn, their score at the backing's weights, and the
 * holes found
 * at a sensitivity L and at L + 1. On the dark backing (gray 70 or below)
 * the least score is L x 819 / 50, on a light one L x 614 / 50; holes that
 * pass it are kept when their score and E a neighbour reach L x 1024 / 50. */
TEST(PHRDetectConstants, TheLeastScoreOfASingleHoleWhereItIsUsed) {
    const struct {
        Shape shape;
        int holes, dots, offset;
        uint8_t backing;
        int score, L, atL, atNext;
        int kind; /* the list they are found in: 0 circles, 1 slots, 2 doubles */
    } cases[] = {
        /* dark: 52 x 819 / 50 = 851, 41 x 819 / 50 = 671, 36 x 819 / 50 =
         * 589, each the holes' score; the next sensitivity asks 16 more */
        {Shape::Slot, 5, 0, 0, 70, 851, 52, 5, 0, 1},
        {Shape::Circle, 4, 59, 0, 70, 671, 41, 4, 0, 0},
        {Shape::Double, 4, 69, 38, 70, 589, 36, 4, 0, 2},
        /* light, at gray 71: 56 x 614 / 50 = 687 */
        {Shape::Slot, 5, 18, 0, 71, 687, 56, 5, 0, 1},
        /* one gray above the dark backing the same holes score lower but
         * face the light backing's lower least score: all are kept */
        {Shape::Slot, 5, 0, 0, 71, 696, 52, 5, 5, 1},
        {Shape::Circle, 4, 59, 0, 71, 660, 41, 4, 4, 0},
        /* the light weights make the double drawing a circle */
        {Shape::Double, 4, 69, 38, 71, 645, 36, 4, 4, 0},
    };
    for (const auto& c : cases) {
        Grid g;
        g.Draw(c.shape, c.holes, c.dots, c.offset);
        const std::string what = "shape " + std::to_string(int(c.shape)) + " backing " + std::to_string(c.backing);
        std::vector<int> scores;
        const std::vector<int> all = g.Detect(c.backing, 0, &scores);
        ASSERT_EQ(all[c.kind], c.holes) << what;
        EXPECT_EQ(scores, std::vector<int>(size_t(c.holes), c.score)) << what;
        std::vector<int> want(4, 0);
        want[c.kind] = c.atL;
        EXPECT_EQ(g.Detect(c.backing, c.L), want) << what << " at " << c.L;
        want[c.kind] = c.atNext;
        EXPECT_EQ(g.Detect(c.backing, c.L + 1), want) << what << " at " << c.L + 1;
    }
}

/* Ten like contours down the left band at a pitch of 75 make a row; rings
 * of 35 (which only the row's circle search, from a diameter of 30, takes)
 * are drawn in some of them, the others are empty. The row is taken as
 * circles when at least 716 / 1024 of its boxes hold a good one: 7 of 10
 * are, 6 are not, and then nothing is found. */
TEST(PHRDetectConstants, ARowIsTakenAsCirclesWhenSeventyPercentOfItAreGood) {
    for (const int rings : {7, 6}) {
        Grid g;
        for (int k = 0; k < 10; ++k) {
            const int y0 = 40 + 75 * k;
            if (k < rings) g.Ring(30, y0, 35);
            g.Contour(30, y0, 64, y0 + 34);
        }
        EXPECT_EQ(g.Detect(70, 50), (std::vector<int>{rings == 7 ? 7 : 0, 0, 0, 0})) << rings;
    }
}

/* A single contour is offered to the slot matcher up to 120 pixels wide
 * and to the circle matcher up to 90: a slot of 120 x 40 is found and one
 * of 121 is not (no other matcher finds it); a ring of 50 in a contour box
 * 90 wide is found as a circle and in one 91 wide it is not. */
TEST(PHRDetectConstants, SingleContoursReachTheSlotAndCircleMatchersUpToTheirWidths) {
    const struct {
        bool slot;
        int width;
        std::vector<int> found; /* circles, slots, doubles, squares */
    } cases[] = {
        {true, 120, {0, 1, 0, 0}}, {true, 121, {0, 0, 0, 0}}, {false, 90, {1, 0, 0, 0}}, {false, 91, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Grid g;
        if (c.slot) {
            g.Slot(20, 300, c.width, 40);
            g.Contour(20, 300, 20 + c.width - 1, 339);
        } else {
            g.Ring(40, 300, 50);
            g.Contour(20, 300, 20 + c.width - 1, 349);
        }
        EXPECT_EQ(g.Detect(70, 50), c.found) << (c.slot ? "slot " : "ring ") << c.width;
    }
}

/* Two like round holes down the left band, far apart, each scoring 1020
 * (154 stray pixels inside a full ring of 50), under the final cut of 1024
 * but within the dark backing's bonus of 64 of it: each keeps the other
 * when their centres are at most 24 columns apart (aligned), and both go
 * at 25. */
TEST(PHRDetectConstants, AlignedNeighboursLiftAHoleOverTheCut) {
    auto holes = [](int shift, int sensitivity, std::vector<int>* scores) {
        Grid g;
        for (const auto& [x0, y0] : {std::pair{30, 150}, std::pair{30 + shift, 450}}) {
            g.Ring(x0, y0, 50);
            g.Dots(x0 + 25, y0 + 25, 20, 154);
            g.Contour(x0, y0, x0 + 49, y0 + 49);
        }
        return g.Detect(70, sensitivity, scores)[0];
    };
    std::vector<int> scores;
    ASSERT_EQ(holes(0, 0, &scores), 2);
    EXPECT_EQ(scores, (std::vector<int>{1020, 1020}));
    EXPECT_EQ(holes(24, 50, nullptr), 2);
    EXPECT_EQ(holes(25, 50, nullptr), 0);
}

/* An accepted double punch marks both its circles' boxes: the contours
 * traced around each ring alone, which come after the pair's, are passed
 * over, even at sensitivity 0, where every shape found is kept; the mask
 * keeps the mark over every pixel of both boxes. */
TEST(PHRDetectConstants, AnAcceptedDoublePunchCoversBothItsRings) {
    for (const bool rings : {false, true}) {
        Grid g;
        g.Draw(Shape::Double, 4, 69, 38, rings);
        std::vector<PHRDoubleHoleBox> found;
        EXPECT_EQ(g.Detect(70, 0, nullptr, &found), (std::vector<int>{0, 0, 4, 0})) << rings;
        for (const PHRDoubleHoleBox& d : found) {
            int unmarked = 0;
            for (int y = d.ay0; y <= d.ay1; ++y)
                for (int x = d.ax0; x <= d.ax1; ++x) unmarked += !(g.marked[size_t(y) * g.W + x] & 2);
            for (int y = d.by0; y <= d.by1; ++y)
                for (int x = d.bx0; x <= d.bx1; ++x) unmarked += !(g.marked[size_t(y) * g.W + x] & 2);
            EXPECT_EQ(unmarked, 0) << rings << " at " << d.ax0 << "," << d.ay0;
        }
    }
}

/* The single holes' lists hold 384 entries: the detection that fills one
 * (slots, double punches or circles) ends with -4001, one hole fewer is a
 * result. The holes lie on a grid of cells, the inner rectangle the whole
 * page, so that no row forms. */
TEST(PHRDetectConstants, AFullListOfSingleHolesEndsTheDetection) {
    const struct {
        Shape shape;
        int holes, dots, offset, status, kind;
    } cases[] = {
        {Shape::Double, 383, 69, 38, 0, 2},
        {Shape::Double, 384, 69, 38, -4001, 2},
        {Shape::Circle, 384, 59, 0, -4001, 0},
        {Shape::Slot, 384, 0, 0, -4001, 1},
    };
    for (const auto& c : cases) {
        Grid g(1200, 4000);
        g.inset = 0;
        for (int k = 0; k < c.holes; ++k) g.DrawAt(c.shape, 10 + 115 * (k % 10), 10 + 100 * (k / 10), c.dots, c.offset);
        const std::vector<int> n = g.Detect(70, 0, nullptr, nullptr, c.status);
        if (c.status == 0) EXPECT_EQ(n[c.kind], c.holes) << c.holes;
    }
}

/* Two slots of like size one above the other whose boxes share a row
 * are twins: each loses twice the neighbour bonus E (64 on the dark
 * backing, 128 on a light one); a row apart they keep the score each has
 * alone. At sensitivity 0 no support is given and every hole is kept. */
TEST(PHRDetectConstants, TwinSlotsLoseTwiceTheBonus) {
    const struct {
        int gap;
        uint8_t backing;
        int loss;
    } cases[] = {{39, 70, 128}, {40, 70, 0}, {39, 71, 256}, {40, 71, 0}};
    for (const auto& c : cases) {
        Grid both, first, second;
        both.DrawAt(Shape::Slot, 30, 150, 0, 0);
        both.DrawAt(Shape::Slot, 30, 150 + c.gap, 0, 0);
        first.DrawAt(Shape::Slot, 30, 150, 0, 0);
        second.DrawAt(Shape::Slot, 30, 150 + c.gap, 0, 0);
        std::vector<int> twins, alone;
        EXPECT_EQ(both.Detect(c.backing, 0, &twins), (std::vector<int>{0, 2, 0, 0})) << c.gap;
        first.Detect(c.backing, 0, &alone);
        second.Detect(c.backing, 0, &alone);
        ASSERT_EQ(alone.size(), 2u);
        EXPECT_EQ(twins, (std::vector<int>{alone[0] - c.loss, alone[1] - c.loss}))
            << "gap " << c.gap << " backing " << int(c.backing);
    }
}

/* A contour two shapes score alike goes to the first of slot, double
 * punch and circle whose score is at least the others' and whose inside
 * is flat. Two rings of 46 drawn `offset` apart score as a slot (se), a
 * double punch (sd) and a circle (sc, only when the contour is at most 90
 * wide); a patch of gray steps inside the slot or the second ring makes
 * the slot's or the double punch's (and a circle's there) inside uneven. */
TEST(PHRDetectConstants, TiesBetweenShapesGoToTheFirstInOrder) {
    const struct {
        const char* tie;
        int offset, every, dots;
        uint8_t backing;
        int patchX, patchY, patch; /* gray steps: the patch's corner in the pair and its dots */
        int kind;                  /* the list the hole goes to: 0 circles, 1 slots, 2 doubles, -1 none */
    } cases[] = {
        {"slot = double 688, no circle", 46, 3, 77, 71, 0, 0, 0, 1},
        {"slot = circle 663, double 524", 30, 2, 44, 70, 0, 0, 0, 1},
        {"slot = double 688, the slot uneven", 46, 3, 77, 71, 40, 3, 40, 2},
        {"double = circle 1039, slot 903", 36, 5, 0, 71, 0, 0, 0, 2},
        {"circle = slot 663, the slot and double uneven", 30, 2, 44, 70, 20, 7, 20, 0},
        {"circle = double 1039, the slot and double uneven", 36, 5, 0, 71, 48, 8, 20, 0},
    };
    for (const auto& c : cases) {
        Grid g;
        const int x0 = 30, y0 = 30;
        g.Pair(x0, y0, c.offset, c.dots, c.every);
        for (int i = 0; i < c.patch; ++i)
            g.gray[size_t(y0 + c.patchY + 2 * (i / 4)) * g.W + x0 + c.patchX + 2 * (i % 4)] = 100;
        std::vector<int> want(4, 0);
        if (c.kind >= 0) want[c.kind] = 1;
        EXPECT_EQ(g.Detect(c.backing, 0), want) << c.tie;
    }
}

}  // namespace
