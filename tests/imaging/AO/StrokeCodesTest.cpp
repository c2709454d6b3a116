/* The stroke-pair codes: position bits, partner search, the line test of a
 * rising stroke, both integration drivers and the vote of code 98, on
 * hand-made strokes of a 40-column glyph. */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "AO/AOStroke.h"
#include "AOTestSupport.h"
#include "core/ImvaMemory.h"

using namespace imva;

namespace {

using Points = std::vector<std::pair<int, int>>;

/* A stroke through (row, column) points; its box is the points' box. */
Stroke Make(int32_t number, uint8_t ori, const Points& points) {
    Stroke s;
    std::memset(&s, 0, sizeof s);
    s.stroke_no = number;
    s.ori = ori;
    s.min_x = s.min_y = 255;
    for (const auto& p : points) {
        const int32_t i = s.point_count++;
        s.list_x[i] = uint8_t(p.first), s.list_y[i] = uint8_t(p.second);
        s.max_x = std::max(s.max_x, s.list_x[i]), s.min_x = std::min(s.min_x, s.list_x[i]);
        s.max_y = std::max(s.max_y, s.list_y[i]), s.min_y = std::min(s.min_y, s.list_y[i]);
    }
    return s;
}

Points Line(int r0, int c0, int dr, int dc, int n) {
    Points p;
    for (int k = 0; k < n; ++k) p.push_back({r0 + k * dr, c0 + k * dc});
    return p;
}

AOCode Fresh() {
    AOCode c;
    std::memset(&c, 0, sizeof c);
    c.cur_ori = 255;
    return c;
}

/* Rising q: rows 2..17 from column 18 + dc down-left to 7 + dc, with runs
 * of two columns in its first half; its slant is the chord's. */
Stroke RisingQ(int32_t number, int dc) {
    static const int kCols[16] = {18, 18, 17, 17, 16, 16, 15, 15, 14, 13, 12, 11, 10, 9, 8, 7};
    Points p;
    for (int i = 0; i < 16; ++i) p.push_back({2 + i, kCols[i] + dc});
    Stroke q = Make(number, kStrokeRising, p);
    q.slant = -1.3;
    return q;
}

/* Vertical p: column 14 + dc, rows first..last traced downwards. */
Stroke VerticalP(int32_t number, int dc, int first = 12, int last = 30) {
    return Make(number, kStrokeVertical, Line(first, 14 + dc, 1, 0, last - first + 1));
}

}  // namespace

/* Every row of the position table, and the inner application of a record's
 * own box. */
TEST(StrokeCodes, PositionBits) {
    struct Case {
        int32_t x, y, ori;
        int32_t maxX, maxY, minX, minY;
        int32_t bits;
    };
    const Case cases[] = {
        {5, 10, kStrokeHorizontal, 20, 30, 2, 10, 1},   {5, 9, kStrokeHorizontal, 20, 30, 2, 10, 1},
        {5, 30, kStrokeHorizontal, 20, 30, 2, 10, 16},  {5, 31, kStrokeHorizontal, 20, 30, 2, 10, 16},
        {5, 11, kStrokeHorizontal, 20, 30, 2, 10, 17},  {5, 29, kStrokeHorizontal, 20, 30, 2, 10, 17},
        {10, 0, kStrokeVertical, 20, 30, 10, 2, 64},    {20, 0, kStrokeVertical, 20, 30, 10, 2, 4},
        {11, 0, kStrokeVertical, 20, 30, 10, 2, 68},    {19, 0, kStrokeVertical, 20, 30, 10, 2, 68},
        {9, 0, kStrokeVertical, 20, 30, 10, 2, 64},     {21, 0, kStrokeVertical, 20, 30, 10, 2, 4},
        {0, 11, kStrokeRising, 10, 30, 10, 10, 32},     {0, 10, kStrokeRising, 10, 30, 10, 10, 2},
        {10, 0, kStrokeRising, 20, 30, 10, 2, 32},      {20, 0, kStrokeRising, 20, 30, 10, 2, 2},
        {11, 0, kStrokeRising, 20, 30, 10, 2, 34},      {19, 0, kStrokeRising, 20, 30, 10, 2, 34},
        {0, 11, kStrokeFalling, 10, 30, 10, 10, 128},   {0, 10, kStrokeFalling, 10, 30, 10, 10, 8},
        {10, 0, kStrokeFalling, 20, 30, 10, 2, 128},    {20, 0, kStrokeFalling, 20, 30, 10, 2, 8},
        {11, 0, kStrokeFalling, 20, 30, 10, 2, 136},    {0, 0, 3, 20, 30, 10, 2, 0},
        {0, 0, 0, 20, 30, 10, 2, 0},                    {0, 0, 255, 20, 30, 10, 2, 0},
    };
    for (const Case& k : cases) {
        AOCode c = Fresh();
        AssignCodeOri(k.x, k.y, k.maxX, k.maxY, k.minX, k.minY, &c, k.ori);
        EXPECT_EQ(c.code, k.bits) << "ori " << k.ori << " at " << k.x << "," << k.y;
    }
    /* An empty record first takes the bits against its own box in cur_ori
     * (64: at the top of a vertical box), then those of the call (17). */
    AOCode c = Fresh();
    c.cur_ori = kStrokeVertical;
    c.box_max_x = 20, c.box_min_x = 10;
    AssignCodeOri(10, 15, 20, 20, 10, 10, &c, kStrokeHorizontal);
    EXPECT_EQ(c.code, 64 | 17);
    /* A record that holds bits already takes only the call's. */
    c.code = 4;
    AssignCodeOri(10, 15, 20, 20, 10, 10, &c, kStrokeHorizontal);
    EXPECT_EQ(c.code, 4 | 17);
    /* The junction of a rising stroke and the top of a vertical one. */
    c = Fresh();
    AssignCodeOri(11, 14, 17, 18, 2, 7, &c, kStrokeRising);
    c.cur_ori = 0;
    AssignCodeOri(11, 14, 30, 14, 12, 14, &c, kStrokeVertical);
    EXPECT_EQ(c.code, 98);
}

/* A falling stroke's partner ends one row above and one column right of
 * its end and runs down to the left. */
TEST(StrokeCodes, FallingPartner) {
    const Stroke A = Make(0, kStrokeFalling, Line(20, 5, 1, 1, 7)); /* ends at (26, 11) */
    struct Case {
        const char* name;
        Points partner;
        int32_t number, result;
    };
    const Case cases[] = {
        {"ends at (25, 12)", Line(20, 17, 1, -1, 6), 1, 5},
        {"ends at (25, 13)", Line(20, 18, 1, -1, 6), 1, 0},
        {"ends at (24, 12)", Line(19, 17, 1, -1, 6), 1, 0},
        {"ends at (26, 12)", Line(21, 17, 1, -1, 6), 1, 0},
        {"same stroke number", Line(20, 17, 1, -1, 6), 0, 0},
        {"runs up to its end", Line(30, 17, -1, -1, 6), 1, 0},
        {"first column not right of the last", {{20, 12}, {25, 12}}, 1, 0},
    };
    for (const Case& k : cases) {
        const Stroke strokes[2] = {A, Make(k.number, kStrokeHorizontal, k.partner)};
        const Stroke* partner = nullptr;
        EXPECT_EQ(FindClassType(&strokes[0], strokes, 2, &partner), k.result) << k.name;
        EXPECT_EQ(partner, k.result ? &strokes[1] : nullptr) << k.name;
    }
}

/* A rising stroke's runs, end and candidates. */
TEST(StrokeCodes, RisingPartner) {
    const Stroke q = RisingQ(0, 0); /* rows 2..17, columns 7..18, ends at (17, 7) */
    const Stroke* partner = nullptr;
    auto find = [&](const Stroke& a, std::vector<Stroke> others) {
        others.insert(others.begin(), a);
        partner = nullptr;
        const int32_t r = FindClassType(&others[0], others.data(), int32_t(others.size()), &partner);
        return std::make_pair(r, partner ? partner->stroke_no : -1);
    };
    using R = std::pair<int32_t, int32_t>;
    const Stroke p = VerticalP(1, 0);                                   /* column 14, rows 12..30 */
    const Stroke s = Make(2, kStrokeFalling, Line(12, 22, 1, 1, 5));     /* columns 22..26, middle row 14 */
    EXPECT_EQ(find(q, {p}), R(1, 1));
    EXPECT_EQ(find(q, {s}), R(3, 2));
    EXPECT_EQ(find(q, {}), R(0, -1));
    /* the vertical partner traced upwards: its last point in its upper half */
    EXPECT_EQ(find(q, {Make(1, kStrokeVertical, Line(30, 14, -1, 0, 19))}), R(0, -1));
    /* not below q, not inside its columns, not reaching below it */
    EXPECT_EQ(find(q, {VerticalP(1, 0, 2, 30)}), R(0, -1));
    EXPECT_EQ(find(q, {VerticalP(1, 4, 12, 30)}), R(0, -1)) << "middle column 18 = q's largest";
    EXPECT_EQ(find(q, {VerticalP(1, 3, 12, 30)}), R(1, 1)) << "middle column 17";
    EXPECT_EQ(find(q, {VerticalP(1, 0, 12, 17)}), R(0, -1)) << "last row = q's largest";
    /* a later vertical replaces the first when it ends lower and starts left of it */
    EXPECT_EQ(find(q, {p, VerticalP(3, -1, 13, 31)}), R(1, 3));
    EXPECT_EQ(find(q, {p, VerticalP(3, -1, 13, 30)}), R(1, 1));
    EXPECT_EQ(find(q, {p, VerticalP(3, 0, 13, 31)}), R(1, 1));
    /* the falling candidate: right of q and its middle row inside q's rows */
    EXPECT_EQ(find(q, {Make(2, kStrokeFalling, Line(12, 17, 1, 1, 5))}), R(0, -1)) << "starts left of q's end";
    EXPECT_EQ(find(q, {Make(2, kStrokeFalling, Line(15, 22, 1, 1, 5))}), R(0, -1)) << "middle row 17";
    EXPECT_EQ(find(q, {Make(2, kStrokeFalling, Line(14, 22, 1, 1, 5))}), R(3, 2)) << "middle row 16";
    /* both: the falling one when the vertical starts right of it, else by
     * how far the vertical's start lies from q's end against its length */
    const Stroke farStart = VerticalP(1, 0, 16, 25); /* |16 - 17| / 10 */
    EXPECT_EQ(find(q, {farStart, s}), R(1, 1));
    const Stroke exact = Make(1, kStrokeVertical, Line(20, 14, 1, 0, 10)); /* |20 - 17| / 10 = 0.3 */
    EXPECT_EQ(find(q, {exact, s}), R(3, 2));
    const Stroke below = Make(1, kStrokeVertical, Line(20, 14, 1, 0, 11)); /* 3 / 11 */
    EXPECT_EQ(find(q, {below, s}), R(1, 1));
    Stroke startsRight = Make(1, kStrokeVertical, Line(20, 14, 1, 0, 11));
    startsRight.list_y[0] = 22, startsRight.max_y = 22; /* middle column 18 > q's largest: no candidate */
    EXPECT_EQ(find(q, {startsRight, s}), R(3, 2));
    startsRight.list_y[0] = 21, startsRight.max_y = 21; /* middle column 17, first column 21 < 22 */
    EXPECT_EQ(find(q, {startsRight, s}), R(1, 1));
    startsRight.list_y[0] = 22, startsRight.max_y = 22, startsRight.min_y = 12; /* middle 17, start 22 */
    EXPECT_EQ(find(q, {startsRight, s}), R(3, 2));
    /* the run test: equal means, and a last column that is not the smallest */
    const Stroke even = Make(0, kStrokeRising, Line(2, 20, 1, -1, 10));
    EXPECT_EQ(find(even, {VerticalP(1, 0, 12, 30)}).first, 0);
    Stroke hook = q;
    hook.list_y[15] = 8;
    EXPECT_EQ(find(hook, {p}).first, 0);
    EXPECT_EQ(find(Make(0, kStrokeRising, {{5, 5}}), {p}).first, 0);
    EXPECT_EQ(find(Make(0, kStrokeVertical, Line(2, 20, 1, 0, 10)), {p}).first, 0) << "other ori";
}

/* The line test: left half only, and both line ends inside the glyph,
 * each checked on both sides of its bound (slant -1, so k = -1). */
TEST(StrokeCodes, LineTestOfARisingStroke) {
    struct Case {
        const char* name;
        uint8_t ori;
        int32_t xm, ym, midCol, width, height, expect;
    };
    const Case cases[] = {
        {"inside", kStrokeRising, 10, 10, 10, 40, 40, 1},
        {"middle column 19 of 40", kStrokeRising, 10, 10, 19, 40, 40, 1},
        {"middle column 20 of 40", kStrokeRising, 10, 10, 20, 40, 40, 0},
        {"middle column 19 of 39", kStrokeRising, 10, 10, 19, 39, 40, 0},
        {"not rising", kStrokeFalling, 10, 10, 10, 40, 40, 0},
        {"top crossing at the width", kStrokeRising, 21, 19, 10, 40, 50, 1},
        {"top crossing past the width", kStrokeRising, 22, 19, 10, 40, 50, 0},
        {"left crossing at the height", kStrokeRising, 27, 23, 10, 60, 50, 1},
        {"left crossing past the height", kStrokeRising, 28, 23, 10, 60, 50, 0},
    };
    for (const Case& k : cases) {
        Stroke s = Make(0, k.ori, {{0, 0}, {k.xm, k.ym}, {0, 0}});
        s.min_y = s.max_y = uint8_t(k.midCol);
        s.slant = -1.0;
        EXPECT_EQ(TakePStrokeCheck(&s, k.width, k.height), k.expect) << k.name;
    }
    Stroke flat = Make(0, kStrokeRising, {{0, 10}, {10, 10}, {0, 10}});
    flat.slant = 0.0; /* k = 1000: the line keeps to its row and meets the top row nowhere inside */
    EXPECT_EQ(TakePStrokeCheck(&flat, 40, 40), 0);
}

/* The pair code of the junction, with its score band from the pair's
 * box against the glyph height. */
TEST(StrokeCodes, PairCodeAndScore) {
    struct Case {
        int dc;
        int32_t height, score;
    };
    /* the pair's rows 2..30 (span 29); smallest column 7 + dc */
    const Case cases[] = {{0, 40, 30},  {0, 38, 30},  {0, 35, 30},  {-1, 39, 30}, {-1, 38, 40}, {-3, 38, 40},
                          {-3, 35, 40}, {-4, 39, 30}, {-4, 38, 40}, {-4, 36, 40}, {-4, 35, 50}, {-7, 35, 50}};
    for (const Case& k : cases) {
        Stroke strokes[2] = {RisingQ(0, k.dc), VerticalP(1, k.dc)};
        int32_t count = 2, made = -1;
        AOCode codes[3] = {Fresh(), Fresh(), Fresh()};
        codes[0].cur_ori = kStrokeVertical; /* left over: the driver primes the record afresh */
        OnlyStrokeIntegrate(strokes, &count, codes, &made, 40, k.height);
        ASSERT_EQ(made, 1) << k.dc << " " << k.height;
        EXPECT_EQ(count, 2);
        const AOCode& c = codes[0];
        EXPECT_EQ(c.code, 98);
        EXPECT_EQ(c.paired, 1);
        EXPECT_EQ(c.x, 11) << "(q's row 10 in p's column + p's first row 12) / 2";
        EXPECT_EQ(c.y, 14 + k.dc);
        EXPECT_EQ(c.cur_ori, 0);
        EXPECT_EQ(codes[1].cur_ori, 255);
        EXPECT_EQ(c.box_min_x, 2);
        EXPECT_EQ(c.box_max_x, 30);
        EXPECT_EQ(c.box_min_y, 7 + k.dc);
        EXPECT_EQ(c.box_max_y, 18 + k.dc);
        EXPECT_EQ(c.score, k.score) << "smallest column " << 7 + k.dc << ", height " << k.height;
    }
}

/* Without a point of q in p's column the code point lies halfway between
 * p's start and q's middle row. */
TEST(StrokeCodes, CodePointWithoutACrossing) {
    Stroke strokes[2] = {RisingQ(0, 0), VerticalP(1, 0)};
    strokes[0].list_y[8] = 13; /* q no longer passes column 14 */
    int32_t count = 2, made = 0;
    AOCode codes[3] = {Fresh(), Fresh(), Fresh()};
    OnlyStrokeIntegrate(strokes, &count, codes, &made, 40, 40);
    ASSERT_EQ(made, 1);
    EXPECT_EQ(codes[0].x, (12 + 9) / 2);
}

/* Strokes that stand in the way of the pair code, and their near misses. */
TEST(StrokeCodes, BlockingStrokes) {
    struct Case {
        const char* name;
        Stroke r;
        int32_t codes;
    };
    const Case cases[] = {
        {"falling below q inside its columns", Make(2, kStrokeFalling, Line(20, 10, 1, 1, 5)), 0},
        {"falling below q right of its columns", Make(2, kStrokeFalling, Line(20, 19, 1, 1, 5)), 1},
        {"falling left of p inside its rows", Make(2, kStrokeFalling, Line(20, 0, 1, 1, 5)), 0},
        {"falling left of p below its rows", Make(2, kStrokeFalling, Line(29, 0, 1, 1, 5)), 1},
        {"falling inside q's rows left of p's end", Make(2, kStrokeFalling, Line(0, 0, 1, 1, 5)), 0},
        {"falling inside q's rows right of p", Make(2, kStrokeFalling, Line(0, 30, 1, 1, 5)), 1},
        {"second vertical in p's column", Make(2, kStrokeVertical, Line(35, 14, 1, 0, 4)), 0},
        {"second vertical beside p's column", Make(2, kStrokeVertical, Line(35, 16, 1, 0, 4)), 1},
        {"stroke starting next to q's end", Make(2, kStrokeHorizontal, Line(18, 8, 0, 1, 3)), 0},
        {"stroke starting two rows below q's end", Make(2, kStrokeHorizontal, Line(19, 8, 0, 1, 3)), 1},
    };
    for (const Case& k : cases) {
        Stroke strokes[3] = {RisingQ(0, 0), VerticalP(1, 0), k.r};
        int32_t count = 3, made = -1;
        AOCode codes[4] = {Fresh(), Fresh(), Fresh(), Fresh()};
        OnlyStrokeIntegrate(strokes, &count, codes, &made, 40, 40);
        EXPECT_EQ(made, k.codes) << k.name;
        if (made == 1) {
            EXPECT_EQ(codes[0].code, 98) << k.name;
        }
    }
}

/* Falling continuations: more than five points, starting in the lower
 * half; code 208 at (0, 0). */
TEST(StrokeCodes, FallingContinuation) {
    struct Case {
        int32_t firstRow, points, height, codes;
    };
    const Case cases[] = {{20, 7, 40, 1}, {20, 6, 40, 1}, {20, 5, 40, 0}, {19, 7, 40, 0}, {19, 7, 39, 1}};
    for (const Case& k : cases) {
        const int32_t last = k.firstRow + k.points - 1; /* the falling stroke ends at (last, 5 + points - 1) */
        Stroke strokes[2] = {Make(0, kStrokeFalling, Line(k.firstRow, 5, 1, 1, k.points)),
                             Make(1, kStrokeHorizontal, Line(last - 5, 5 + k.points + 4, 1, -1, 5))};
        int32_t count = 2, made = -1;
        AOCode codes[3] = {Fresh(), Fresh(), Fresh()};
        codes[0].x = codes[0].y = 9, codes[0].paired = 1, codes[0].score = 17;
        OnlyStrokeIntegrate(strokes, &count, codes, &made, 40, k.height);
        EXPECT_EQ(made, k.codes) << k.firstRow << " " << k.points << " " << k.height;
        if (made != 1) continue;
        EXPECT_EQ(codes[0].code, 208);
        EXPECT_EQ(codes[0].x, 0);
        EXPECT_EQ(codes[0].y, 0);
        EXPECT_EQ(codes[0].paired, 0);
        EXPECT_EQ(codes[0].score, 17) << "a continuation has no score of its own";
        EXPECT_EQ(codes[1].cur_ori, 255);
    }
}

/* A code array of one record more than there are strokes is enough: a
 * chain of falling continuations makes a code for every stroke but the
 * last, the record after the last code is primed, and nothing past the
 * strokes + 1 records is written. */
TEST(StrokeCodes, CodeArrayOfStrokesPlusOne) {
    for (int32_t n : {0, 1, 2, 5, 12}) {
        std::vector<Stroke> strokes;
        for (int32_t i = 0; i < n; ++i) /* stroke i ends at (38 - i, 5 + i), running down-left */
            strokes.push_back(Make(i, kStrokeFalling, Line(32 - i, 11 + i, 1, -1, 7)));
        std::vector<AOCode> codes(size_t(n) + 2);
        std::memset(codes.data(), 0xAB, codes.size() * sizeof(AOCode));
        int32_t count = n, made = -1;
        OnlyStrokeIntegrate(strokes.data(), &count, codes.data(), &made, 40, 40);
        EXPECT_EQ(count, n);
        EXPECT_EQ(made, n > 0 ? n - 1 : 0) << n;
        for (int32_t i = 0; i < made; ++i) EXPECT_EQ(codes[size_t(i)].code, 208) << n << " " << i;
        EXPECT_EQ(codes[size_t(made)].cur_ori, 255) << n;
        const AOCode& after = codes[size_t(n) + 1];
        const std::vector<uint8_t> raw(reinterpret_cast<const uint8_t*>(&after),
                                       reinterpret_cast<const uint8_t*>(&after) + sizeof after);
        EXPECT_EQ(raw, std::vector<uint8_t>(sizeof after, 0xAB)) << "record " << n + 1 << " untouched";
    }
}

/* StrokeIntegrate makes the same codes and leaves score and box alone. */
TEST(StrokeCodes, StrokeIntegrateLeavesScoreAndBox) {
    Stroke strokes[4] = {RisingQ(0, 0), VerticalP(1, 0), Make(2, kStrokeFalling, Line(20, 20, 1, 1, 7)),
                         Make(3, kStrokeHorizontal, Line(21, 31, 1, -1, 5))};
    std::vector<uint8_t> gray(40 * 40, 200);
    int32_t count = 4, made = -1;
    AOCode codes[5] = {Fresh(), Fresh(), Fresh(), Fresh(), Fresh()};
    for (AOCode& c : codes) c.score = -3, c.box_max_x = 77;
    StrokeIntegrate(0, gray.data(), strokes, &count, codes, &made, 40, 40);
    ASSERT_EQ(made, 2);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(codes[0].code, 98);
    EXPECT_EQ(codes[0].score, -3);
    EXPECT_EQ(codes[0].box_max_x, 77);
    EXPECT_EQ(codes[1].code, 208);
    int32_t emptyCount = 0;
    StrokeIntegrate(0, gray.data(), strokes, &emptyCount, codes, &made, 40, 40);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(emptyCount, 0);
}

/* The first code 98 votes with its score. */
TEST(StrokeCodes, CrossTemplateVotes) {
    AOCode codes[4] = {Fresh(), Fresh(), Fresh(), Fresh()};
    codes[0].code = 102, codes[0].score = 5;
    codes[1].code = 98, codes[1].score = 40;
    codes[2].code = 98, codes[2].score = 50;
    codes[3].code = 98, codes[3].score = 30;
    struct Case {
        int32_t count, hit, vote;
    };
    for (const Case& k : {Case{4, 1, 40}, Case{3, 1, 40}, Case{1, 0, 0}, Case{0, 0, 0}, Case{-1, 0, 0}}) {
        int32_t votes[4] = {1, 1, 1, 1};
        EXPECT_EQ(CrossTemplate(codes, k.count, 2, votes), k.hit) << k.count;
        EXPECT_EQ(votes[2], 1 + k.vote) << k.count;
        EXPECT_EQ(votes[0] + votes[1] + votes[3], 3);
    }
    aotest::Log log(2);
    int32_t votes[4] = {};
    CrossTemplate(codes, 4, 0, votes);
    EXPECT_EQ(log.Count("nHit=1\n"), 1);
    EXPECT_EQ(log.Count("CrossTemplate in \n"), 1);
    EXPECT_EQ(log.Count("CrossTemplate out\n"), 1);
}

/* Each allocation of StrokeIntegrate failing in turn: the codes are made
 * all the same and nothing stays allocated. */
TEST(StrokeCodes, StrokeIntegrateAllocationFailures) {
    std::vector<uint8_t> gray(40 * 40, 200);
    aotest::Log log(0xA0000000u); /* memory accounting */
    for (uint64_t nth = 1; nth < 10; ++nth) {
        Stroke strokes[2] = {RisingQ(0, 0), VerticalP(1, 0)};
        int32_t count = 2, made = -1;
        AOCode codes[3] = {Fresh(), Fresh(), Fresh()};
        MemoryUsage_Reset();
        SetAllocationFailure(nth);
        StrokeIntegrate(0, gray.data(), strokes, &count, codes, &made, 40, 40);
        const uint64_t counted = AllocationsCounted();
        SetAllocationFailure(0);
        EXPECT_EQ(MemoryUsage_Current(), 0u) << "allocation " << nth;
        EXPECT_EQ(made, 1) << nth;
        EXPECT_EQ(codes[0].code, 98) << nth;
        if (counted < nth) break;
    }
}
