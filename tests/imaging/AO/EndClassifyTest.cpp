/* The end flags of a diagonal stroke on hand-drawn glyphs: a rising stroke
 * two pixels thick whose lower end sits on horizontal strokes to its left,
 * its right or both, whose upper end meets one on its right, with a
 * vertical stroke below on the edge of the horizontal range or inside it,
 * and with a stroke out of the end's reach. */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "AOStroke.h"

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

uint8_t Flags(const Glyph& g, int row, int column, int top, int left, int rowExtent, int columnExtent) {
    uint8_t flags = 0xEE;
    EXPECT_EQ(EndClassify(g.px.data(), g.runH.data(), g.runV.data(), g.runRise.data(), g.runFall.data(), kS, kC, kR,
                          g.strokes.data(), int32_t(g.strokes.size()), &g.diagonal, row, column, top, left, rowExtent,
                          columnExtent, &flags),
              0);
    return flags;
}

TEST(EndClassify, HorizontalAndVerticalStrokesAtTheEnds) {
    struct Case {
        const char* what;
        Glyph glyph;
        int row, column, top, left, rowExtent, columnExtent;
        uint8_t flags;
    };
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
    for (auto& c : cases) {
        c.glyph.Seal();
        EXPECT_EQ(int(Flags(c.glyph, c.row, c.column, c.top, c.left, c.rowExtent, c.columnExtent)), int(c.flags))
            << c.what;
    }
    /* Without outline strokes no candidate is found. */
    Glyph alone = cases[1].glyph;
    alone.strokes.clear();
    EXPECT_EQ(Flags(alone, 30, 15, 16, 2, 16, 28), 0);
}

}  // namespace
