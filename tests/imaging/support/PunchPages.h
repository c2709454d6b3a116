/* Seeded punched pages with their ground truth: paper on a dark or light
 * scanner backing, text, and holes of the backing's colour in rows along a
 * border (round, square, slot or double punches) at any resolution, plus
 * distractor pages (dark dots and letter o's near the border) that hold no
 * hole at all. */
#ifndef VEXO_PUNCH_PAGES_H
#define VEXO_PUNCH_PAGES_H

#include <cstdint>
#include <vector>

#include "PageGenerator.h"

namespace pagegen {

enum class Punch { Round, Square, Slot, Double };
enum class Edge { Left, Right, Top, Bottom };

/* One hole: its kind and its box in page pixels (inclusive). */
struct TruthHole {
    Punch kind;
    int x0, y0, x1, y1;
};

struct PunchedPage {
    int width, height, dpi;
    std::vector<uint8_t> rgb; /* R G B rows, packed */
    std::vector<TruthHole> holes;
};

struct PunchSpec {
    int dpi = 200;
    Punch kind = Punch::Round;
    Edge edge = Edge::Left;
    int count = 2;        /* holes in the row */
    double pitchMm = 80;  /* centre to centre */
    double sizeMm = 6;    /* diameter, or side; a slot is size x 2.5 size */
    uint8_t backing = 30; /* what shows through a hole */
    uint8_t paper = 232;
    bool distractors = false; /* dots of 2.4 mm and o's of 3 mm near the border */
    uint32_t seed = 1;
};

/* An A4 page (210 x 297 mm) at the spec's resolution. */
PunchedPage MakePunchedPage(const PunchSpec& spec);

}  // namespace pagegen

#endif
