/* The caption cells, drawn once from a 5 x 7 letter grid. */
#include "PCRCaption.h"

#include <cstring>

namespace imva {
namespace {

struct Glyph {
    char c;
    const char* rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'t', {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
    {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
};

const Glyph* Find(char c) {
    for (const auto& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

/* Draws the letter into a box of cells, stretching the 5 x 7 grid. */
template <int Columns>
void Draw(uint8_t (*cells)[Columns], char c, int left, int top, int width, int height) {
    const Glyph* g = Find(c);
    if (!g) return;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (g->rows[y * 7 / height][x * 5 / width] == '#') cells[top + y][left + x] = 1;
}

PCRCaptionCells Build() {
    PCRCaptionCells cells;
    memset(&cells, 0, sizeof cells);
    const char* word = "Patch";
    for (int i = 0; i < 5; ++i) Draw<kPCRWordColumns>(cells.word, word[i], i * 11, 2, 10, 12);
    for (int d = 0; d < 10; ++d) Draw<kPCRDigitColumns>(cells.digits[d], char('0' + d), 0, 2, 7, 12);
    const char* line = "PATCH CODE SHEET";
    for (int i = 0; line[i]; ++i) Draw<kPCRLineColumns>(cells.line, line[i], i * 7, 6, 6, 8);
    return cells;
}

}  // namespace

const PCRCaptionCells& PCRCaption() {
    static const PCRCaptionCells cells = Build();
    return cells;
}

}  // namespace imva
