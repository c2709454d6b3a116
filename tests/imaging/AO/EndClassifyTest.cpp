/* The end flags of a diagonal stroke on hand-drawn glyphs: a rising stroke
 * two pixels thick whose lower end sits on horizontal strokes to its left,
 * its right or both, whose upper end meets one on its right, with a
 * vertical stroke below on the edge of the horizontal range or inside it,
 * and with a stroke out of the end's reach; then each rule's threshold met
 * exactly and missed by one. */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "AO/AOStroke.h"

using namespace imva;

namespace {

constexpr int kC = 40, kR = 40, kS = 80;

/* A glyph (0 ink, 255 paper) with its run planes: the length - 1 of the ink
 * run through every ink pixel, horizontally, vertically, rising (row down as
 * the column goes left) and falling. */
struct Glyph {
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kS) * kR, 255);
    std::vector<uint8_t> runH, runV, runRise, runFall;
    std::vector<Stroke> strokes;
    Stroke diagonal{};

    bool Ink(int r, int c) const { return r >= 0 && r < kR && c >= 0 && c < kC && px[size_t(r) * kS + c] == 0; }
    void Set(int r, int c) { px[size_t(r) * kS + c] = 0; }
    std::vector<uint8_t> Runs(int dr, int dc) const {
        std::vector<uint8_t> run(px.size(), 0);
        for (int r = 0; r < kR; ++r)
            for (int c = 0; c < kC; ++c) {
                if (!Ink(r, c)) continue;
                int n = 0;
                for (int k = 1; Ink(r + k * dr, c + k * dc); ++k) ++n;
                for (int k = 1; Ink(r - k * dr, c - k * dc); ++k) ++n;
                run[size_t(r) * kS + c] = uint8_t(n);
            }
        return run;
    }
    void Seal() { runH = Runs(0, 1), runV = Runs(1, 0), runRise = Runs(-1, 1), runFall = Runs(1, 1); }
};

Stroke Line(uint8_t ori, std::initializer_list<std::pair<int, int>> from, int count, int dr, int dc) {
    Stroke s{};
    s.ori = ori;
    for (int k = 0; k < count; ++k) {
        s.list_x[k] = uint8_t(from.begin()->first + k * dr);
        s.list_y[k] = uint8_t(from.begin()->second + k * dc);
    }
    s.point_count = count;
    return s;
}

/* A horizontal stroke on row r from column c0 to c1, drawn and listed. */
void Horizontal(Glyph& g, int r, int c0, int c1) {
    for (int c = c0; c <= c1; ++c) g.Set(r, c);
    g.strokes.push_back(Line(kStrokeHorizontal, {{r, c0}}, c1 - c0 + 1, 0, 1));
}

/* A vertical stroke two columns wide from row r0 to r1, listed by its first column. */
void Vertical(Glyph& g, int c, int r0, int r1) {
    for (int r = r0; r <= r1; ++r) g.Set(r, c), g.Set(r, c + 1);
    g.strokes.push_back(Line(kStrokeVertical, {{r0, c}}, r1 - r0 + 1, 1, 0));
}

/* The rising stroke from (20, 25) down to (30, 15), two pixels thick. */
void Rising(Glyph& g) {
    for (int k = 0; k <= 10; ++k) g.Set(20 + k, 25 - k), g.Set(20 + k, 26 - k);
    g.diagonal = Line(kStrokeRising, {{20, 25}}, 11, 1, -1);
}

/* Ink only: a horizontal run that no stroke record lists. */
void Ink(Glyph& g, int r, int c0, int c1) {
    for (int c = c0; c <= c1; ++c) g.Set(r, c);
}

/* A vertical stroke of the given slant. */
void Vertical(Glyph& g, int c, int r0, int r1, double slant) {
    Vertical(g, c, r0, r1);
    g.strokes.back().slant = slant;
}

uint8_t Flags(const Glyph& g, int row, int column, int top, int left, int rowExtent, int columnExtent) {
    uint8_t flags = 0xEE;
    EXPECT_EQ(EndClassify(g.px.data(), g.runH.data(), g.runV.data(), g.runRise.data(), g.runFall.data(), kS, kC, kR,
                          g.strokes.data(), int32_t(g.strokes.size()), &g.diagonal, row, column, top, left, rowExtent,
                          columnExtent, &flags),
              0);
    return flags;
}

struct Case {
    const char* what;
    Glyph glyph;
    int row, column, top, left, rowExtent, columnExtent;
    uint8_t flags;
};

/* Seals every case's glyph and compares its flags. */
void ExpectFlags(std::vector<Case>& cases) {
    for (auto& c : cases) {
        c.glyph.Seal();
        EXPECT_EQ(int(Flags(c.glyph, c.row, c.column, c.top, c.left, c.rowExtent, c.columnExtent)), int(c.flags))
            << c.what << " (case " << (&c - cases.data()) << ")";
    }
}

TEST(EndClassify, HorizontalAndVerticalStrokesAtTheEnds) {
    std::vector<Case> cases;
    {
        /* The lower end on the middle of one horizontal stroke: the stroke's
         * middle is at the end's column, so it is the left one (16); the
         * right one assumed beside it lies past the glyph. */
        Glyph g;
        Rising(g), Horizontal(g, 30, 6, 24);
        cases.push_back({"one horizontal at the lower end", g, 30, 15, 16, 2, 16, 28, 16});
    }
    {
        Glyph g;
        Rising(g), Horizontal(g, 30, 4, 15), Horizontal(g, 30, 15, 26);
        cases.push_back({"horizontals on both sides", g, 30, 15, 16, 2, 16, 28, 17});
    }
    {
        /* The upper end, a horizontal stroke running off to its right: 1. */
        Glyph g;
        Rising(g), Horizontal(g, 20, 25, 36);
        cases.push_back({"horizontal right of the upper end", g, 20, 25, 16, 12, 16, 26, 1});
    }
    {
        /* A horizontal stroke apart from the end's ink: no flag. */
        Glyph g;
        Rising(g), Horizontal(g, 5, 2, 12);
        cases.push_back({"a stroke out of reach", g, 30, 15, 2, 1, 30, 30, 0});
    }
    {
        /* Both horizontal bits and a vertical stroke below on the left: its
         * first column on the edge of the horizontal range (2 to 26) keeps 17,
         * one column inside it adds 64. */
        Glyph g;
        Rising(g), Horizontal(g, 30, 2, 15), Horizontal(g, 30, 15, 26), Vertical(g, 2, 30, 38);
        cases.push_back({"vertical below on the range's edge", g, 30, 15, 16, 1, 22, 30, 17});
        Glyph inside;
        Rising(inside), Horizontal(inside, 30, 2, 15), Horizontal(inside, 30, 15, 26), Vertical(inside, 3, 30, 38);
        cases.push_back({"vertical below inside the range", inside, 30, 15, 16, 1, 22, 30, 17 + 64});
    }
    ExpectFlags(cases);
    /* Without outline strokes no candidate is found. */
    Glyph alone = cases[1].glyph;
    alone.strokes.clear();
    EXPECT_EQ(Flags(alone, 30, 15, 16, 2, 16, 28), 0);
}

/* Each rule's threshold met exactly and missed by one, in pairs. */
TEST(EndClassify, RuleBoundaries) {
    std::vector<Case> cases;
    auto add = [&](const char* what, Glyph g, int row, int column, int top, int left, int rowExtent,
                   int columnExtent, uint8_t flags) {
        cases.push_back({what, std::move(g), row, column, top, left, rowExtent, columnExtent, flags});
    };
    {
        /* The stroke spans 10 rows: a horizontal run of 10 is not longer. */
        Glyph g, h;
        Rising(g), Horizontal(g, 30, 6, 16), Rising(h), Horizontal(h, 30, 6, 17);
        add("run 10 against a 10-row stroke", g, 30, 15, 16, 2, 16, 28, 0);
        add("run 11 against a 10-row stroke", h, 30, 15, 16, 2, 16, 28, 16);
    }
    {
        /* A horizontal stroke exactly rowExtent rows from the end is in reach. */
        Glyph g;
        Rising(g), Ink(g, 30, 4, 26), Horizontal(g, 26, 8, 20);
        add("horizontal rowExtent rows away", g, 30, 15, 26, 2, 4, 28, 16);
        add("horizontal within rowExtent", g, 30, 15, 25, 2, 5, 28, 16);
    }
    {
        /* Run 36, half 4: a left stroke 9 columns off (2 * 9 = 36 / 2) is not
         * continued on the right, one 8 off is. */
        Glyph g, h;
        Rising(g), Ink(g, 30, 2, 38), Horizontal(g, 30, 5, 7);
        Rising(h), Ink(h, 30, 2, 38), Horizontal(h, 30, 6, 8);
        add("left stroke at 2 * gap = run / 2", g, 30, 15, 26, 7, 4, 8, 16);
        add("left stroke at 2 * gap < run / 2", h, 30, 15, 26, 7, 4, 8, 17);
    }
    {
        /* Run 17, half 4: a right stroke whose middle is e = 4 from column +
         * half (2 * 4 = 17 / 2) is not continued on the left, e = 3 is. */
        Glyph g, h;
        Rising(g), Ink(g, 30, 7, 24), Horizontal(g, 30, 22, 24);
        Rising(h), Ink(h, 30, 7, 24), Horizontal(h, 30, 21, 23);
        add("right stroke at run / 2 = 2e", g, 30, 15, 26, 11, 4, 8, 1);
        add("right stroke at run / 2 > 2e", h, 30, 15, 26, 11, 4, 8, 17);
    }
    {
        /* A three-point stroke on a run of 4; the candidate two rows below is
         * taken while its own run (11 or 12) stays below three times that. */
        for (int side = 0; side < 2; ++side)
            for (int run = 11; run <= 12; ++run) {
                Glyph g;
                g.diagonal = Line(kStrokeRising, {{28, 17}}, 3, 1, -1);
                for (int k = 0; k < 3; ++k) g.Set(28 + k, 17 - k), g.Set(28 + k, 18 - k);
                const int first = side == 0 ? 8 : 10;
                Ink(g, 30, 12, 16), Horizontal(g, 32, first, first + run);
                const uint8_t flag = side == 0 ? 16 : 1;
                add(side == 0 ? "left candidate against 3 * run" : "right candidate against 3 * run", g, 30, 15, 26,
                    12, 4, 6, run < 12 ? flag : 0);
            }
    }
    {
        /* A vertical stroke whose run does not beat the limit counts only
         * when it slants less than 0.3: above the upper end, below the lower. */
        for (double slant : {0.29, 0.3}) {
            Glyph up, down;
            Rising(up), Vertical(up, 26, 10, 20, slant);
            Rising(down), Vertical(down, 13, 30, 38, slant);
            add("vertical above, slant", up, 20, 25, 8, 20, 12, 10, slant < 0.3 ? 4 : 0);
            add("vertical below, slant", down, 30, 15, 22, 5, 16, 14, slant < 0.3 ? 64 : 0);
        }
    }
    {
        /* The window starts at the end's row: a horizontal stroke above the
         * window still lies in the ink's box. */
        Glyph g;
        Rising(g), Ink(g, 20, 25, 36), Horizontal(g, 16, 26, 36);
        add("horizontal above the window", g, 20, 25, 20, 18, 6, 12, 1);
    }
    {
        /* A one-pixel diagonal ink of run 10 listed as a three-point stroke:
         * a horizontal run through its end must be longer than the diagonal's. */
        for (int first = 4; first <= 5; ++first) {
            Glyph g;
            for (int k = 0; k <= 10; ++k) g.Set(20 + k, 25 - k);
            g.diagonal = Line(kStrokeRising, {{28, 17}}, 3, 1, -1);
            Horizontal(g, 30, first, 15);
            add(first == 5 ? "horizontal run equal to the diagonal's" : "horizontal run above the diagonal's", g, 30,
                15, 26, 15, 4, 3, first == 5 ? 0 : 16);
        }
    }
    ExpectFlags(cases);
}

}  // namespace
