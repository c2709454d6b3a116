/* The dynamic threshold's clearing patterns and edge-pixel routines. Each
 * pattern's cells are drawn as a grid over rows and columns -4..+7 around
 * the pixel (letters: the governing threshold, left, right, up, down,
 * centre); each threshold in turn is set equal to the input (clears) while
 * the others stay one below (do not), so every cell of every pattern is
 * checked, with a case on each side of the comparison. */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "lThreshold/LTClearPatterns.h"

namespace {

using namespace imva;

// The grid covers rows and columns 4 to 15 of the page, which leaves four cells on every side for
// reads and writes beyond it.
constexpr int kSize = 20, kAt = 8; /* the pixel at (8, 8) of a 20 x 20 page */
using Grid = std::array<const char*, 12>;

// Input 100 everywhere and output 255, so a cell that reads 0 afterwards was cleared by the
// routine under test. In() and Out() point at the pixel itself, byte 8 * 20 + 8 = 168, and the
// routines reach the cells around it by negative and positive offsets.
struct Page {
    std::vector<uint8_t> in = std::vector<uint8_t>(kSize * kSize, 100);
    std::vector<uint8_t> out = std::vector<uint8_t>(kSize * kSize, 255);
    const uint8_t* In() const { return in.data() + kAt * kSize + kAt; }
    uint8_t* Out() { return out.data() + kAt * kSize + kAt; }
    /* The cleared cells as a grid. */
    std::string Cleared() const {
        // Gives 144 characters, row by row from the top left; the pixel itself is at index 4 * 12
        // + 4 = 52. Expect uses the same order, so the two strings compare directly.
        std::string s;
        for (int r = -4; r <= 7; ++r)
            for (int c = -4; c <= 7; ++c) s += out[(kAt + r) * kSize + kAt + c] == 0 ? 'x' : '.';
        return s;
    }
};

// Turns a drawn grid into the form Cleared returns, keeping the cells of one letter. '*' keeps
// every drawn cell; '?' appears in no grid and so stands for nothing cleared.
std::string Expect(const Grid& g, char letter) {
    std::string s;
    for (const char* row : g)
        for (int c = 0; c < 12; ++c) s += (letter == '*' ? row[c] != '.' : row[c] == letter) ? 'x' : '.';
    return s;
}

using Pattern = void (*)(const uint8_t*, uint8_t*, int64_t, const uint8_t*, const uint8_t*, const uint8_t*,
                         const uint8_t*, const uint8_t*);

// ClearSquare3N takes a size as a ninth argument. This wrapper and the next fix it at 3 and 2, so
// that both fit the Pattern type; their grids are 9 x 9 and 6 x 6 cells.
void ClearSquare3N3(const uint8_t* i, uint8_t* o, int64_t s, const uint8_t* l, const uint8_t* r, const uint8_t* u,
                    const uint8_t* d, const uint8_t* c) {
    ClearSquare3N(i, o, s, l, r, u, d, c, 3);
}
void ClearSquare3N2(const uint8_t* i, uint8_t* o, int64_t s, const uint8_t* l, const uint8_t* r, const uint8_t* u,
                    const uint8_t* d, const uint8_t* c) {
    ClearSquare3N(i, o, s, l, r, u, d, c, 2);
}

const char* E = "............";
// Nine cells, columns -3 to +5.
const char* S9 = ".UUUUUUUUU..";

struct Case {
    const char* name;
    Pattern pattern;
    Grid grid;
};

// The fifth string of a grid is row 0 and its fifth character column 0. The squares are drawn with
// U alone, so the test also demands that the other four thresholds clear nothing in them.
const Case kCases[] = {
    {"ClearCross1", ClearCross1, {E, E, E, "....U.......", "...LCR......", "....D.......", E, E, E, E, E, E}},
    {"ClearCross2", ClearCross2,
     {E, E, "....UU......", "....UU......", "..LLCCRR....", "..LLCCRR....", "....DD......", "....DD......", E, E, E,
      E}},
    {"ClearCross3Rows", ClearCross3Rows,
     {E, E, E, "...UUU......", "...LCR......", "...DDD......", E, E, E, E, E, E}},
    {"ClearBlock6", ClearBlock6,
     {E, E, "..UUUUUU....", "..UUUUUU....", "..LLCCRR....", "..LLCCRR....", "..UUDDUU....", "..UUDDUU....", E, E, E,
      E}},
    {"ClearSquare9", ClearSquare9, {E, S9, S9, S9, S9, S9, S9, S9, S9, S9, E, E}},
    {"ClearSquare3N(3)", ClearSquare3N3, {E, S9, S9, S9, S9, S9, S9, S9, S9, S9, E, E}},
    {"ClearSquare3N(2)", ClearSquare3N2,
     {E, E, "..UUUUUU....", "..UUUUUU....", "..UUUUUU....", "..UUUUUU....", "..UUUUUU....", "..UUUUUU....", E, E, E,
      E}},
};

TEST(ClearPatterns, EveryCellFollowsItsThreshold) {
    // Has to keep the order in which the thresholds are passed below: letters[k] names the cells
    // that t[k] governs.
    const char letters[] = {'L', 'R', 'U', 'D', 'C'};
    for (const Case& c : kCases) {
        for (int k = 0; k < 5; ++k) {
            Page p;
            uint8_t t[5] = {99, 99, 99, 99, 99};
            // The input is 100 throughout, so equality must clear while 99 must not.
            t[k] = 100; /* at least the input: clears */
            c.pattern(p.In(), p.Out(), kSize, &t[0], &t[1], &t[2], &t[3], &t[4]);
            EXPECT_EQ(p.Cleared(), Expect(c.grid, letters[k])) << c.name << " threshold " << letters[k];
        }
        Page none;
        const uint8_t low = 99;
        c.pattern(none.In(), none.Out(), kSize, &low, &low, &low, &low, &low);
        EXPECT_EQ(none.Cleared(), Expect(c.grid, '?')) << c.name << " below the input";
    }
}

// 52428800 is 50 * 1024 * 1024.
TEST(ClearPatterns, WorkBufferLimit) { EXPECT_EQ(GetWorkBufferLimit(), 52428800); }

struct Cells {
    const char* name;
    // The five trailing pointers are outputs: the routine writes the thresholds it used through
    // them. The tests expect a return of 1 when it thresholds the pixel and 0 when it declines.
    int (*routine)(const uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, int64_t, int64_t, int, uint8_t*,
                   uint8_t*, uint8_t*, uint8_t*, uint8_t*);
    Grid grid;
};

int EdgePixel7x7LowSide0(const uint8_t* i, uint8_t* o, const uint8_t* r, const uint8_t* f, int64_t fs, int64_t is,
                         int u, uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d, uint8_t* e) {
    return EdgePixel7x7Low(i, o, r, f, fs, is, u, a, b, c, d, e, 0);
}

const char* B = "LLLLLLLLLLLL";
// These grids are only ever read with '*' or '?', so what counts is which cells are drawn, not
// their letters. That is why B can fill whole rows with L.
const Cells kEdgeCells[] = {
    {"EdgePixel3x3Cells", EdgePixel3x3Cells,
     {E, "....UUU.....", "....UUU.....", "....UUU.....", ".LLLCCCRRR..", ".LLLCCCRRR..", ".LLLCCCRRR..",
      "....DDD.....", "....DDD.....", "....DDD.....", E, E}},
    {"EdgePixel4x4Cells", EdgePixel4x4Cells,
     {"....UUUU....", "....UUUU....", "....UUUU....", "....UUUU....", B, B, B, B, "....DDDD....", "....DDDD....",
      "....DDDD....", "....DDDD...."}},
    {"EdgePixel7x7Low", EdgePixel7x7LowSide0,
     {E, E, E, "....U.......", "...LCR......", "....D.......", E, E, E, E, E, E}},
};

TEST(EdgePixels, AStrongEdgeTakesTheCrossMeanAndClearsTheMemberCells) {
    for (const Cells& c : kEdgeCells) {
        // 100 equals the cross mean and clears every drawn cell; 101 lies one above it and clears
        // none, though the routine still returns 1 and reports 100.
        for (int input : {100, 101}) {
            Page p;
            p.in.assign(p.in.size(), uint8_t(input));
            /* Reference cross: (98 + 99 + 100 + 101 + 102) / 5 = 100. */
            std::vector<uint8_t> ref(kSize * kSize, 0), flag(kSize * kSize, 0);
            const int at = kAt * kSize + kAt;
            // The rest of the reference is 0, so a mean over other cells would show: the full 3 x
            // 3 block, for instance, would give 500 / 9 = 55.
            ref[at] = 100, ref[at - 1] = 98, ref[at + 1] = 102, ref[at - kSize] = 99, ref[at + kSize] = 101;
            flag[at] = 0x40;
            uint8_t t[5] = {};
            EXPECT_EQ(c.routine(p.In(), p.Out(), ref.data() + at, flag.data() + at, kSize, kSize, 0, &t[0], &t[1],
                                &t[2], &t[3], &t[4]),
                      1)
                << c.name;
            for (uint8_t v : t) EXPECT_EQ(v, 100) << c.name;
            EXPECT_EQ(p.Cleared(), Expect(c.grid, input == 100 ? '*' : '?')) << c.name << " input " << input;
        }
    }
}

TEST(EdgePixels, TheWindowDecidesWhetherToThresholdAtAll) {
    /* A two-level window: 20 on the left half, 200 on the right. */
    auto run = [](int (*routine)(const uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, int64_t, int64_t, int,
                                 uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*),
                  std::vector<std::pair<int, uint8_t>> flags, Page& p, uint8_t t[5]) {
        // Columns 0 to 7 are dark, so the pixel at column 8 is the first light one and only cells
        // left of it can fall below a level between 20 and 200.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) p.in[y * kSize + x] = x < kAt ? 20 : 200;
        std::vector<uint8_t> ref(kSize * kSize, 110), flag(kSize * kSize, 0);
        const int at = kAt * kSize + kAt;
        // Offsets count from the pixel: 3 * kSize + 3 = 63 is three rows down and three columns
        // right.
        for (auto [offset, value] : flags) flag[at + offset] = value;
        return routine(p.In(), p.Out(), ref.data() + at, flag.data() + at, kSize, kSize, 0, &t[0], &t[1], &t[2],
                       &t[3], &t[4]);
    };
    {
        Page p;
        uint8_t t[5] = {};
        EXPECT_EQ(run(EdgePixel3x3Cells, {{3 * kSize + 3, 0x01}}, p, t), 0) << "no strong edge in the window";
        EXPECT_EQ(p.Cleared(), Expect(kEdgeCells[0].grid, '?'));
    }
    {
        Page p;
        uint8_t t[5] = {};
        /* A strong edge at the window's corner: the local level of 20 / 200 is 110. */
        EXPECT_EQ(run(EdgePixel3x3Cells, {{-3 * kSize - 3, 0x04}}, p, t), 1);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(t[k], 110);
        /* Only the left cells (input 20) lie at or below the level. */
        const Grid left = {E, E, E, E, ".LLL........", ".LLL........", ".LLL........", E, E, E, E, E};
        EXPECT_EQ(p.Cleared(), Expect(left, 'L'));
    }
    {
        Page p;
        uint8_t t[5] = {};
        /* Weak flags only: one set flag counts 2 and is not enough; two are. */
        EXPECT_EQ(run(EdgePixel7x7LowSide0, {{kSize, 0x01}}, p, t), 0);
        Page q;
        EXPECT_EQ(run(EdgePixel7x7LowSide0, {{kSize, 0x01}, {-kSize, 0x02}}, q, t), 1);
        EXPECT_EQ(t[0], 110);
        // Two weak flags lead to a different shape from the strong edge's cross: cells in three
        // rows at column -1 are cleared, where the cross would have cleared just the one in row 0.
        const Grid cells = {E, E, E, "...U........", "...L........", "...D........", E, E, E, E, E, E};
        EXPECT_EQ(q.Cleared(), Expect(cells, '*')) << "cross-of-rows cells left of the pixel";
        /* The side leaves row -3 columns -3..-1 out of the count. */
        Page r;
        // The second flag is at row -3, column -2, inside that gap, so the count stays at 2 as in
        // the first run of this block.
        EXPECT_EQ(run(EdgePixel7x7LowSide0, {{kSize, 0x01}, {-3 * kSize - 2, 0x02}}, r, t), 0);
    }
}

}  // namespace
