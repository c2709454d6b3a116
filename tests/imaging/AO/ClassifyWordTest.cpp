/* The glyph classifier's paths on hand-made stroke statistics. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AO/AOStroke.h"

using namespace imva;

namespace {

/* Strokes given by their first and last points; the middle point is
 * interpolated. */
struct Word {
    std::vector<Stroke> s;
    AOWord w;
    Word() { std::memset(&w, 0, sizeof(w)); }
    int Add(uint8_t ori, int r0, int c0, int r1, int c1, int weight = 10, uint8_t ef1 = 0, uint8_t ef2 = 0) {
        Stroke t;
        std::memset(&t, 0, sizeof(t));
        const int n = 11;
        for (int i = 0; i < n; ++i) {
            t.list_x[i] = uint8_t(r0 + (r1 - r0) * i / (n - 1));
            t.list_y[i] = uint8_t(c0 + (c1 - c0) * i / (n - 1));
        }
        t.point_count = n;
        t.max_x = uint8_t(std::max(r0, r1)), t.min_x = uint8_t(std::min(r0, r1));
        t.max_y = uint8_t(std::max(c0, c1)), t.min_y = uint8_t(std::min(c0, c1));
        t.ori = ori;
        t.weight = weight;
        t.end_flags1 = ef1;
        t.end_flags2 = ef2;
        t.stroke_no = int(s.size());
        s.push_back(t);
        return t.stroke_no;
    }
    static void Push(int32_t* list, int32_t* count, int no) { list[(*count)++] = no; }
    int Classify(int W, int H, int32_t* angle) const {
        return AOClassifyWord(s.data(), &w, int32_t(s.size()), W, H, 0, angle);
    }
};

}  // namespace

TEST(ClassifyWord, NoRisingStrokeDecidesNothing) {
    Word g;
    const int f = g.Add(kStrokeFalling, 5, 5, 30, 30);
    Word::Push(g.w.falling_rest, &g.w.falling_rest_count, f);
    int32_t angle = 77;
    EXPECT_EQ(g.Classify(40, 40, &angle), 0);
    EXPECT_EQ(angle, 0);
}

TEST(ClassifyWord, OnePairWithoutFlagsDecidesNothing) {
    Word g;
    Word::Push(g.w.rising_side1, &g.w.rising_side1_count, g.Add(kStrokeRising, 30, 5, 5, 30));
    Word::Push(g.w.falling_side1, &g.w.falling_side1_count, g.Add(kStrokeFalling, 5, 5, 30, 30));
    int32_t angle = 0;
    EXPECT_EQ(g.Classify(40, 40, &angle), 0);
}

/* Path B: a pivot with pattern 21 and more, at least three rising and more
 * than five falling strokes, a horizontal longest stroke: 270 when the
 * pivot starts in the lower half, 90 in the upper half. */
TEST(ClassifyWord, PathBByThePivotsHalf) {
    for (const auto& [row, want] : {std::pair<int, int>{25, 270}, {20, 270}, {19, 90}, {5, 90}}) {
        Word g;
        const int la = g.Add(kStrokeHorizontal, 10, 2, 10, 38, 50);
        Word::Push(g.w.rising_side1, &g.w.rising_side1_count, g.Add(kStrokeRising, row, 5, 2, 20, 10, 21 | 64));
        for (int k = 0; k < 2; ++k) Word::Push(g.w.rising_rest, &g.w.rising_rest_count, g.Add(kStrokeRising, 30, 5, 5, 30));
        for (int k = 0; k < 6; ++k)
            Word::Push(g.w.falling_rest, &g.w.falling_rest_count, g.Add(kStrokeFalling, 5, 5, 30, 30));
        g.w.longest_any = la;
        int32_t angle = -1;
        EXPECT_EQ(g.Classify(40, 40, &angle), 1) << row;
        EXPECT_EQ(angle, want) << row;
    }
}

/* Path C step 4: falling excess and a vertical longest stroke that meets
 * neither 90 condition; the aspect q = 1000 min / max decides, 90 above
 * 750. */
TEST(ClassifyWord, PathCByTheAspect) {
    struct Case {
        int W, H, want;
    };
    for (const Case c : {Case{40, 40, 90}, Case{80, 40, 180}, Case{40, 30, 180}, Case{40, 31, 90}}) {
        Word g;
        const int la = g.Add(kStrokeVertical, 2, 20, 10, 20, 30);
        Word::Push(g.w.rising_rest, &g.w.rising_rest_count, g.Add(kStrokeRising, 16, 5, 12, 9, 10, 21));
        Word::Push(g.w.falling_rest, &g.w.falling_rest_count, g.Add(kStrokeFalling, 1, 1, 3, 3));
        g.w.longest_any = la;
        g.w.zone_counts[0][0][3] = 1; /* falling excess */
        int32_t angle = -1;
        EXPECT_EQ(g.Classify(c.W, c.H, &angle), 1) << c.W << "x" << c.H;
        EXPECT_EQ(angle, c.want) << c.W << "x" << c.H;
    }
}

/* Path A step 2 without the three picks goes to check F with result 0,
 * which can still set the angle to 270: the caller then casts no vote. */
TEST(ClassifyWord, CheckFSetsAnAngleWithoutADecision) {
    Word g;
    const int la = g.Add(kStrokeHorizontal, 30, 2, 30, 38, 40);
    Word::Push(g.w.rising_side1, &g.w.rising_side1_count, g.Add(kStrokeRising, 28, 5, 24, 9, 10, 21));
    Word::Push(g.w.rising_rest, &g.w.rising_rest_count, g.Add(kStrokeRising, 35, 5, 30, 9));
    Word::Push(g.w.falling_rest, &g.w.falling_rest_count, g.Add(kStrokeFalling, 30, 5, 35, 9));
    Word::Push(g.w.falling_rest, &g.w.falling_rest_count, g.Add(kStrokeFalling, 31, 5, 36, 9));
    g.w.longest_any = la;
    g.w.edge_counts[0][2] = 1, g.w.edge_counts[0][3] = 1;
    int32_t angle = -1;
    EXPECT_EQ(g.Classify(40, 40, &angle), 0);
    EXPECT_EQ(angle, 270);
    /* the longest stroke in the upper half leaves the angle at 0 */
    g.s[size_t(la)].list_x[0] = 10;
    EXPECT_EQ(g.Classify(40, 40, &angle), 0);
    EXPECT_EQ(angle, 0);
}

/* Path E: of two pairs with the same s the first found stays; the winner
 * with lower-end flags 1 (rising) and 16 (falling) stands at 180. */
TEST(ClassifyWord, PathEPairs) {
    Word g;
    /* an inverted V traced as the extraction does: the rising leg from the
     * apex down to the left, the falling leg from the apex down to the right */
    Word::Push(g.w.rising_rest, &g.w.rising_rest_count, g.Add(kStrokeRising, 5, 19, 35, 5, 10, 0, 1));
    Word::Push(g.w.falling_rest, &g.w.falling_rest_count, g.Add(kStrokeFalling, 5, 21, 35, 35, 10, 0, 16));
    Word::Push(g.w.rising_side1, &g.w.rising_side1_count, g.Add(kStrokeRising, 1, 1, 1, 1));
    int32_t angle = -1;
    EXPECT_EQ(g.Classify(40, 40, &angle), 1);
    EXPECT_EQ(angle, 180);
    /* the same legs without the flags of a foot stand as they lie, unless
     * the falling leg is longer and the rising one starts low */
    g.s[0].end_flags2 = 0;
    g.s[1].end_flags2 = 0;
    EXPECT_EQ(g.Classify(40, 40, &angle), 1);
    EXPECT_EQ(angle, 180); /* both legs start in the upper half */
    g.s[1].end_flags2 = 4 | 64;
    EXPECT_EQ(g.Classify(40, 40, &angle), 0); /* veto (e) */
}

/* Legs that start in the lower half: only a rising leg with the foot flag 1
 * and a falling leg with the foot flag 16 make the pair upside down; any
 * other flags leave it as it lies. */
TEST(ClassifyWord, PathEFootFlagsOfALowPair) {
    const struct {
        uint8_t rising, falling;
        int32_t angle;
    } cases[] = {{1, 16, 180}, {1, 16 | 2, 180}, {1 | 8, 16, 180}, {1, 1, 0}, {1, 8, 0}, {0, 16, 0}, {2, 16, 0}};
    for (const auto& c : cases) {
        Word g;
        Word::Push(g.w.rising_rest, &g.w.rising_rest_count, g.Add(kStrokeRising, 25, 19, 35, 5, 10, 0, c.rising));
        Word::Push(g.w.falling_rest, &g.w.falling_rest_count, g.Add(kStrokeFalling, 25, 21, 35, 35, 10, 0, c.falling));
        Word::Push(g.w.rising_side1, &g.w.rising_side1_count, g.Add(kStrokeRising, 1, 1, 1, 1));
        int32_t angle = -1;
        g.Classify(40, 40, &angle);
        EXPECT_EQ(angle, c.angle) << int(c.rising) << " " << int(c.falling);
    }
}
