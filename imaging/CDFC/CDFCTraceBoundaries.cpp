/* Boundary following (Moore neighbourhood, clockwise) of 255 regions in a
 * two-level image, with a label map. */
#include <cstring>

#include "CropDeskewForCamera.h"
#include "Imva/ImvaBuffers.h"

namespace imva {

namespace {

/* Clockwise circle, y down: up-left, up, up-right, right, down-right, down,
 * down-left, left. */
constexpr int kDX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kDY[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// Follows region boundaries in one image. MakeTracer fills it and allocates the list, which the
// two public functions free after use. In the label map 255 means unlabelled, and the list
// remembers which pixels the current trace wrote so that a failed trace can be undone.
struct Tracer {
    const uint8_t* image;
    int32_t width, height;
    uint8_t* labels;
    int32_t* list;
    int64_t limit; /* 12 x (width + height) steps */

    // Pixels outside the image read as 0, so a region touching the border is followed along it.
    int Value(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return image[y * width + x];
    }
    static int Direction(int64_t dx, int64_t dy) {
        for (int k = 0; k < 8; ++k)
            if (kDX[k] == dx && kDY[k] == dy) return k;
        return -1;
    }

    /* One trace from (px, py) with the label; true when it closed. The list
     * holds the pixel index written at each step, -1 where none was. */
    bool Trace(int64_t px, int64_t py, uint8_t label, int32_t* steps) {
        const int64_t start = py * width + px;
        // The list has limit + 10 entries, so index limit is still inside.
        for (int64_t k = 0; k <= limit; ++k) list[k] = -1;
        labels[start] = label;
        list[0] = int32_t(start);
        /* The first backtrack: the first neighbour from "up" on that is
         * brighter than the one before it in the circle. */
        int64_t bx = px, by = py;
        // The circle is walked from "up" round to "up-left". If no neighbour is brighter than its
        // predecessor, as for a lone pixel or one deep inside a region, the backtrack stays on the
        // pixel itself and the trace is abandoned at its first step.
        for (int n = 1; n <= 8; ++n) {
            const int k = n % 8, before = (k + 7) % 8;
            if (Value(px + kDX[k], py + kDY[k]) > Value(px + kDX[before], py + kDY[before])) {
                bx = px + kDX[k];
                by = py + kDY[k];
                break;
            }
        }
        int64_t cx = px, cy = py;
        int64_t step = 0;
        bool closed = false;
        while (step < limit) {
            const int b = Direction(bx - cx, by - cy);
            if (b < 0) break; /* the backtrack is no neighbour: abandoned */
            int found = -1;
            // The scan goes clockwise from the backtrack, which keeps the walk on the outline
            // instead of cutting through the region.
            for (int n = 0; n < 8; ++n) {
                const int k = (b + n) % 8;
                if (Value(cx + kDX[k], cy + kDY[k]) == 255) {
                    found = k;
                    break;
                }
            }
            if (found < 0) break;
            const int before = (found + 7) % 8;
            // The position just before the found one in the circle also touches the new pixel, so
            // it can serve as the next backtrack. Moving up-right, it is the pixel above the old
            // one, which lies to the left of the new one.
            bx = cx + kDX[before];
            by = cy + kDY[before];
            cx += kDX[found];
            cy += kDY[found];
            ++step;
            const int64_t index = cy * width + cx;
            // Only unlabelled pixels are written and listed, so undoing this trace leaves the
            // labels of earlier ones in place.
            if (labels[index] == 255) {
                labels[index] = label;
                list[step] = int32_t(index);
            }
            // The trace ends at the first return to the start pixel, from whatever direction.
            if (cx == px && cy == py) {
                closed = true;
                break;
            }
        }
        *steps = int32_t(step);
        // Closing on the very last permitted step still counts as not closed.
        if (closed && step < limit) return true;
        for (int64_t k = 0; k <= step; ++k)
            if (list[k] >= 0) labels[list[k]] = 255;
        return false;
    }
};

bool MakeTracer(const uint8_t* image, int32_t width, int32_t height, uint8_t* labels, Tracer* t) {
    if (!image || !labels || width < 1 || height < 1) return false;
    const int64_t limit = 12 * (int64_t(width) + height);
    int32_t* list = nullptr;
    // The step count and the pixel list are kept within 32-bit sizes; an image of 1000 x 800
    // allows 21600 steps.
    if (limit + 10 > INT32_MAX || !ImvaAllocArray(uint64_t(limit + 10), &list)) return false;
    *t = Tracer{image, width, height, labels, list, limit};
    std::memset(labels, 255, size_t(width) * size_t(height));
    return true;
}

}  // namespace

int32_t CDFCTraceBoundaries(const uint8_t* image, int32_t width, int32_t height, int32_t startColumn,
                            int32_t startRow, uint8_t* labels, int32_t* count, int32_t* steps) {
    (void)startColumn;
    (void)startRow;
    Tracer t{};
    // A refused input or failed allocation also returns 0, with count and steps untouched.
    if (!count || !steps || !MakeTracer(image, width, height, labels, &t)) return 0;
    uint8_t label = 1;
    // The loop bounds keep the three rows and five columns tested below inside the image.
    for (int64_t r = 0; r + 2 < height; ++r) {
        for (int64_t c = 0; c + 4 < width; ++c) {
            const uint8_t* row = image + r * width;
            // Label 255 would mean unlabelled, so with a count starting at 0 the last label given
            // is 254. The count is added to, not reset, so the caller must set it first.
            if (row[c] != 0 || *count > 253 || labels[r * width + c + 1] != 255) continue;
            bool open = row[c + 1] == 255 && row[c + 2] == 255 && row[c + 3] == 255 && row[c + 4] == 255;
            // The two rows below are tested only from the third column on, so the region's left
            // edge may slant.
            for (int64_t dr = 1; dr <= 2 && open; ++dr)
                for (int64_t dc = 2; dc <= 4; ++dc)
                    if (image[(r + dr) * width + c + dc] != 255) open = false;
            if (!open) continue;
            // A trace that fails leaves the label free for the next one.
            if (t.Trace(c + 1, r, label, steps)) {
                ++*count;
                ++label;
            }
        }
    }
    ImvaFreeArray(&t.list);
    return 0;
}

int32_t CDFCTraceFromPoint(const uint8_t* image, int32_t width, int32_t height, int32_t startColumn, int32_t startRow,
                           uint8_t* labels, int32_t* count, int32_t* steps) {
    // Trace labels its start pixel without a bounds check, so the point must be checked here.
    if (!count || !steps || startColumn < 0 || startRow < 0 || startColumn >= width || startRow >= height) return 0;
    Tracer t{};
    if (!MakeTracer(image, width, height, labels, &t)) return 0;
    if (t.Trace(startColumn, startRow, 1, steps)) ++*count;
    ImvaFreeArray(&t.list);
    return 0;
}

}  // namespace imva
