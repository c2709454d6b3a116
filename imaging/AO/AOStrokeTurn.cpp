/* The stroke description of a glyph turned by a quarter turn, made from the
 * unturned one without tracing again. */
#include "AOStroke.h"

namespace imva {

namespace {

/* Orientation index of the counters after the turn: horizontal and
 * vertical change places, and so do rising and falling. */
constexpr int kTurnedIndex[4] = {1, 0, 3, 2};

// Moves each of the four flags to the next place in the ring 1, 4, 16, 64 and drops other bits: 65
// (64 and 1) becomes 5 (1 and 4).
uint8_t TurnFlags(uint8_t f) {
    uint8_t out = 0;
    if (f & 64) out |= 1;
    if (f & 1) out |= 4;
    if (f & 4) out |= 16;
    if (f & 16) out |= 64;
    return out;
}

void Append(int32_t* list, int32_t* count, int32_t value) {
    if (*count < kWordListCapacity) list[(*count)++] = value;
}

void CopyList(int32_t* list, int32_t* count, const int32_t* source, int32_t sourceCount) {
    *count = 0;
    for (int32_t i = 0; i < sourceCount && i < kWordListCapacity; ++i) list[(*count)++] = source[i];
}

// Takes the point (x, y) to (size - y, x): with size 20, (3, 5) becomes (15, 3). Source and
// destination must be different records, since list_x is written before list_y reads the old one.
void TurnStroke(const Stroke& s, Stroke& d, int32_t size) {
    int32_t n = s.point_count;
    if (n < 0) n = 0;
    if (n > kStrokePoints) n = kStrokePoints;
    const bool falling = s.ori == kStrokeFalling;
    const bool rising = s.ori == kStrokeRising;
    for (int32_t i = 0; i < n; ++i) {
        // Where x and y grow together, the new x would shrink along the stroke; reading a falling
        // stroke from its end keeps it growing.
        const int32_t k = falling ? n - 1 - i : i;
        d.list_x[i] = uint8_t(size - s.list_y[k]);
        d.list_y[i] = s.list_x[k];
    }
    // Subtracting from size swaps the limits: min_y 2 and max_y 9 become max_x 18 and min_x 11 at
    // size 20.
    d.max_x = uint8_t(size - s.min_y);
    d.max_y = s.max_x;
    d.min_x = uint8_t(size - s.max_y);
    d.min_y = s.min_x;
    d.stroke_no = s.stroke_no;
    d.bend = s.bend;
    d.point_count = n;
    d.weight = s.weight;
    d.mark_aux = s.mark_aux;
    d.bend_offset = falling ? -s.bend_offset : s.bend_offset;
    // The slope of the perpendicular, 2 becoming -0.5. A slope of 0 gets the 1000 that
    // LineFitLeastSquares uses for a line without one.
    d.slant = s.slant == 0.0 ? 1000.0 : -1.0 / s.slant;
    d.far_x = uint32_t(size - int32_t(s.far_y));
    d.far_y = s.far_x;
    switch (s.ori) {
        case kStrokeHorizontal: d.ori = kStrokeVertical; break;
        case kStrokeVertical: d.ori = kStrokeHorizontal; break;
        case kStrokeRising: d.ori = kStrokeFalling; break;
        case kStrokeFalling: d.ori = kStrokeRising; break;
        default: break;
    }
    d.end_flags1 = d.end_flags2 = 0;
    if (rising) {
        d.end_flags1 = TurnFlags(s.end_flags1);
        d.end_flags2 = TurnFlags(s.end_flags2);
    } else if (falling) {
        // The points were reversed, so the flags of the two ends change places as well.
        d.end_flags1 = TurnFlags(s.end_flags2);
        d.end_flags2 = TurnFlags(s.end_flags1);
    }
    // Sides 1 and 2 change places on a rising stroke only; 3 - 1 = 2 and 3 - 2 = 1.
    if (rising && (s.bend_side == 1 || s.bend_side == 2))
        d.bend_side = uint8_t(3 - s.bend_side);
    else
        d.bend_side = s.bend_side;
}

}  // namespace

// Strokes keep their numbers through the turn, so slots and lists are carried over by number and
// only change their orientation.
void AOTurnWordQuarter(const Stroke* source, Stroke* destination, const AOWord* sw, AOWord* dw, int32_t count,
                       int32_t unused, int32_t size) {
    (void)unused;
    InitialAOWord(dw);
    for (int32_t k = 0; k < count; ++k) TurnStroke(source[k], destination[k], size);

    dw->longest_horizontal = sw->longest_vertical;
    dw->longest_vertical = sw->longest_horizontal;
    dw->longest_rising = sw->longest_falling;
    dw->longest_falling = sw->longest_rising;
    dw->longest_any = sw->longest_any;

    // The turned top left cell takes the source's top right one: r = 0, c = 0 reads [0][2].
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int o = 0; o < 4; ++o) dw->zone_counts[r][c][kTurnedIndex[o]] = sw->zone_counts[c][2 - r][o];
    /* Bands top, bottom, left, right take the source's right, left, top,
     * bottom. */
    constexpr int kFromBand[4] = {3, 2, 0, 1};
    for (int b = 0; b < 4; ++b)
        for (int o = 0; o < 4; ++o) dw->edge_counts[b][kTurnedIndex[o]] = sw->edge_counts[kFromBand[b]][o];

    CopyList(dw->rising_side1, &dw->rising_side1_count, sw->falling_side1, sw->falling_side1_count);
    CopyList(dw->rising_rest, &dw->rising_rest_count, sw->falling_rest, sw->falling_rest_count);
    // This has to come before the loop below, as CopyList restarts the count that Append then
    // continues.
    CopyList(dw->falling_rest, &dw->falling_rest_count, sw->rising_side1, sw->rising_side1_count);
    for (int32_t i = 0; i < sw->rising_rest_count && i < kWordListCapacity; ++i) {
        const int32_t no = sw->rising_rest[i];
        // Side 2 of a rising stroke is side 1 once turned, as in TurnStroke. The number is checked
        // first because it indexes the source records.
        if (no >= 0 && no < count && source[no].bend_side == 2)
            Append(dw->falling_side1, &dw->falling_side1_count, no);
        else
            Append(dw->falling_rest, &dw->falling_rest_count, no);
    }
}

}  // namespace imva
