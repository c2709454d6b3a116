/*
 * Draws an A4 page with text and a centred row of punch holes, and records a box for each hole as
 * it is drawn. Sizes in millimetres are rounded to pixels once, and the drawing and the boxes both
 * use those rounded values. The order is paper, text, distractors, holes, so a hole covers any
 * mark beneath it. The pixels are copied out last.
 */
#include "PunchPages.h"

#include <cmath>
#include <random>

namespace pagegen {
namespace {

int Px(double mm, int dpi) { return int(std::lround(mm * dpi / 25.4)); }

}  // namespace

PunchedPage MakePunchedPage(const PunchSpec& s) {
    const int w = Px(210, s.dpi), h = Px(297, s.dpi);
    Canvas c(w, h, s.backing, s.seed);
    // Paper covers the whole canvas, so the backing level shows only where a hole is painted.
    c.Paper({0, 0, w, h}, s.paper, 2.0);
    const int margin = Px(25, s.dpi);
    c.Paragraph({margin, margin, w - 2 * margin, h - 2 * margin}, Px(2.5, s.dpi), std::max(1, Px(0.35, s.dpi)));
    PunchedPage page{w, h, s.dpi, {}, {}};
    std::mt19937 rng(s.seed);
    if (s.distractors) {
        /* Dots and rings of ink (not of the backing) in the border band. */
        for (int i = 0; i < 8; ++i) {
            // The marks stand in a column by the left edge whichever edge is punched: rings at 6
            // mm and dots at 10 mm, from 40 to 250 mm down.
            const int cx = Px(6 + (i % 2) * 4, s.dpi), cy = Px(40 + i * 30, s.dpi);
            const int r = Px(i % 2 ? 1.2 : 1.5, s.dpi); /* dots of 2.4 mm, o's of 3 mm */
            for (int y = -r; y <= r; ++y)
                for (int x = -r; x <= r; ++x) {
                    const double d = std::sqrt(double(x * x + y * y));
                    const bool ring = i % 2 == 0 && d <= r && d > r - std::max(1, Px(0.5, s.dpi));
                    const bool dot = i % 2 == 1 && d <= r;
                    if (ring || dot) c.FillRect({cx + x, cy + y, 1, 1}, 25, 25, 25);
                }
        }
    }
    const int size = Px(s.sizeMm, s.dpi), pitch = Px(s.pitchMm, s.dpi);
    const bool vertical = s.edge == Edge::Left || s.edge == Edge::Right;
    const int length = vertical ? h : w;
    const int across = Px(12, s.dpi); /* hole centre 12 mm from the edge */
    // This centres the row on the edge. At 200 dpi, two holes 80 mm apart on the left have length
    // 2339 and pitch 630, so their centres are at 1169 - 315 = 854 and at 1484.
    const int first = length / 2 - pitch * (s.count - 1) / 2;
    for (int i = 0; i < s.count; ++i) {
        const int along = first + i * pitch;
        int cx = vertical ? (s.edge == Edge::Left ? across : w - 1 - across) : along;
        int cy = vertical ? along : (s.edge == Edge::Top ? across : h - 1 - across);
        const int r = size / 2;
        // Box ends are inclusive, hence the - 1. A size of 47 gives r = 23 and a box from cx - 23
        // to cx + 23.
        TruthHole t{s.kind, cx - r, cy - r, cx - r + size - 1, cy - r + size - 1};
        switch (s.kind) {
            case Punch::Round: c.Hole(cx, cy, r); break;
            case Punch::Square: c.FillRect({t.x0, t.y0, size, size}, s.backing, s.backing, s.backing); break;
            case Punch::Slot: {
                const int len = int(size * 2.5);
                if (vertical) {
                    t = {s.kind, cx - r, cy - len / 2, cx - r + size - 1, cy - len / 2 + len - 1};
                    // The rectangle is shortened by r at both ends, where the discs form the round
                    // caps. With size 47, len is 117: the rectangle is 71 long and the discs are
                    // centred 35 either side of cy.
                    c.FillRect({t.x0, t.y0 + r, size, len - 2 * r}, s.backing, s.backing, s.backing);
                    c.Hole(cx, t.y0 + r, r);
                    c.Hole(cx, t.y1 - r, r);
                } else {
                    t = {s.kind, cx - len / 2, cy - r, cx - len / 2 + len - 1, cy - r + size - 1};
                    c.FillRect({t.x0 + r, t.y0, len - 2 * r, size}, s.backing, s.backing, s.backing);
                    c.Hole(t.x0 + r, cy, r);
                    c.Hole(t.x1 - r, cy, r);
                }
                break;
            }
            case Punch::Double: {
                // The second disc is a third of the size further along the edge, so the two
                // overlap and count as one hole. For size 47 the shift is 15, and the box grows to
                // 62 in that direction.
                const int shift = size / 3;
                c.Hole(cx, cy, r);
                if (vertical) {
                    c.Hole(cx, cy + shift, r);
                    t.y1 += shift;
                } else {
                    c.Hole(cx + shift, cy, r);
                    t.x1 += shift;
                }
                break;
            }
        }
        page.holes.push_back(t);
    }
    page.rgb = c.rgb();
    return page;
}

}  // namespace pagegen
