/*
 * Fills punch holes in a page image from the paper around them. PHRHoleRepair allocates one
 * WorkArea and passes it to RepairHole for each box; the hole's pixels are marked in the mask,
 * then RepairBox has Distances find the nearest intact pixel in four directions and FillPixel mix
 * their values. The area is reused without clearing, so the mask must be written over the whole
 * grown box before Distances reads it. Mask and maps are addressed relative to the box with row
 * stride n, the image by absolute pixel.
 */
#include "PHRHoleRepair.h"

#include <algorithm>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr uint32_t kLog = 0x80000001;
constexpr const char* kSrc = "PHRHoleRepair.c";
// The border gives a box its intact pixels: a square hole covers its own box fully, so without it
// no pixel would find a neighbour and the hole would take the background.
constexpr int32_t kGrow = 2;
// Largest difference per channel at which two neighbours agree: 100 and 119 do, 100 and 120 do
// not.
constexpr uint32_t kAgree = 19;

/* The work area of one hole: a mask (1 intact, 0 hole) and the distance
 * maps up, down, left, right, all with row stride n. */
struct WorkArea {
    int32_t n;
    uint8_t* mask;
    uint32_t* maps; /* 4 x n x n */
    uint32_t* map(int k) { return maps + size_t(k) * n * n; }
};

/* The grown and clipped box of a hole, in image pixels. */
struct Box {
    int64_t x0, y0, x1, y1;
};

// Corners are inclusive. The low side is clipped at 0 and the high side at the last pixel, so a
// box off the page comes out reversed: at width 100, columns 105 to 110 give x0 = 103 and x1 = 99,
// which RepairHole drops.
Box Grow(int64_t l, int64_t t, int64_t r, int64_t b, int32_t width, int32_t height) {
    Box g{std::max<int64_t>(l - kGrow, 0), std::max<int64_t>(t - kGrow, 0), r + kGrow, b + kGrow};
    if (g.x1 >= width) g.x1 = width - 1;
    if (g.y1 >= height) g.y1 = height - 1;
    return g;
}

/* (x, y) within the disc of doubled centre (cx, cy) and diameter d. */
inline bool InDisc(int64_t x, int64_t y, int64_t cx, int64_t cy, int64_t d) {
    // Doubling keeps a centre that falls between two pixels in whole numbers. Columns 10 to 13
    // have cx = 23 and d = 4: on a middle row column 10 gives dx = -3, and 9 is within 16; column
    // 9 gives -5, and 25 is not.
    const int64_t dx = 2 * x - cx, dy = 2 * y - cy;
    return dx * dx + dy * dy <= d * d;
}

enum class Shape { Circle, Square, Ellipse, Double };

/* Whether image pixel (x, y) lies in the hole: `h` is the hole's box, `s`
 * the second box of a double punch. */
bool InHole(Shape shape, const PHRHoleBox& h, const PHRHoleBox& s, int64_t x, int64_t y) {
    const int64_t l = h.x0, t = h.y0, r = h.x1, b = h.y1;
    switch (shape) {
        case Shape::Circle: return InDisc(x, y, l + r, t + b, r - l + 1);
        case Shape::Square: return l <= x && x <= r && t <= y && y <= b;
        case Shape::Double:
            /* Each disc with its own hole's diameter, so a larger second
             * hole is covered to its rim. */
            return InDisc(x, y, l + r, t + b, r - l + 1) ||
                   InDisc(x, y, int64_t(s.x0) + s.x1, int64_t(s.y0) + s.y1, int64_t(s.x1) - s.x0 + 1);
        case Shape::Ellipse: {
            // A slot is a rectangle between two discs as wide as its short side. For columns 0 to
            // 3 and rows 0 to 9, k = 2 leaves rows 2 to 7 to the rectangle, and the discs, with
            // doubled centres 3 and 15, cover rows 0 to 3 and 6 to 9. With equal sides the
            // rectangle is empty and the discs coincide.
            const int64_t w = r - l + 1, hh = b - t + 1;
            if (w < hh) {
                const int64_t k = (w + 1) / 2;
                return (l <= x && x <= r && t + k <= y && y <= b - k) || InDisc(x, y, l + r, 2 * t + w - 1, w) ||
                       InDisc(x, y, l + r, 2 * b - w + 1, w);
            }
            const int64_t k = (hh + 1) / 2;
            return (l + k <= x && x <= r - k && t <= y && y <= b) || InDisc(x, y, 2 * l + hh - 1, t + b, hh) ||
                   InDisc(x, y, 2 * r - hh + 1, t + b, hh);
        }
    }
    return false;
}

/* Fills the four distance maps of the mask's w x h area. */
void Distances(WorkArea& a, int32_t w, int32_t h) {
    const int32_t n = a.n;
    uint32_t *up = a.map(0), *down = a.map(1), *left = a.map(2), *right = a.map(3);
    // c stays 0 until the walk meets an intact pixel, so a hole pixel with none behind it gets 0,
    // meaning no neighbour that way. Mask 0 1 0 0 1 0 walked from the left gives 0 0 1 2 0 1.
    auto walk = [&](uint32_t* map, int32_t start, int32_t step, int32_t count) {
        uint32_t c = 0;
        for (int32_t i = 0, p = start; i < count; ++i, p += step) {
            if (a.mask[p]) {
                c = 1;
                map[p] = 0;
            } else {
                map[p] = c;
                if (c) ++c;
            }
        }
    };
    for (int32_t j = 0; j < h; ++j) {
        walk(left, j * n, 1, w);
        walk(right, j * n + w - 1, -1, w);
    }
    for (int32_t i = 0; i < w; ++i) {
        walk(up, i, n, h);
        walk(down, (h - 1) * n + i, -n, h);
    }
}

/* Fills one hole pixel from its neighbours' values v[k][c] at distances d[k]
 * (0: none), directions up, down, left, right. */
void FillPixel(uint8_t* px, int channels, const uint32_t d[4], const uint8_t v[4][3], const uint8_t bg[3]) {
    bool use[4] = {false, false, false, false};
    bool anyPair = false;
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            // An unseen direction holds zeros in v, which could otherwise agree with a dark
            // neighbour.
            if (!d[a] || !d[b]) continue;
            bool agree = true;
            for (int c = 0; c < channels; ++c)
                if (uint32_t(std::abs(int(v[a][c]) - int(v[b][c]))) > kAgree) agree = false;
            // Agreement need not hold among all: with 100, 115 and 130 the middle value agrees
            // with both others, so all three are used although 100 and 130 differ by 30.
            if (agree) use[a] = use[b] = anyPair = true;
        }
    if (!anyPair)
        for (int k = 0; k < 4; ++k) use[k] = d[k] != 0;
    int set[4], count = 0;
    for (int k = 0; k < 4; ++k)
        if (use[k]) set[count++] = k;
    if (count == 0) {
        for (int c = 0; c < channels; ++c) px[c] = bg[c];
        return;
    }
    if (count == 1) {
        for (int c = 0; c < channels; ++c) px[c] = v[set[0]][c];
        return;
    }
    if (count == 4) {
        if (channels == 1) {
            PHRInterpolate4Gray(d[0], d[1], d[2], d[3], v[0][0], v[1][0], v[2][0], v[3][0], px);
        } else {
            PHRInterpolate4Color(d[0], d[1], d[2], d[3], v[0], v[1], v[2], v[3], px);
        }
        return;
    }
    /* Two or three directions: each weighs with the product of the others'
     * distances, that is inversely to its own. */
    uint64_t w[3], sum = 0;
    // Distances 1 and 3 give weights 3 and 1, so values 100 and 110 mix to 410 / 4 = 102, rounded
    // down.
    for (int i = 0; i < count; ++i) {
        w[i] = 1;
        for (int j = 0; j < count; ++j)
            if (j != i) w[i] *= d[set[j]];
        sum += w[i];
    }
    if (sum == 0) sum = 1;
    for (int c = 0; c < channels; ++c) {
        uint64_t acc = 0;
        for (int i = 0; i < count; ++i) acc += uint64_t(v[set[i]][c]) * w[i];
        px[c] = static_cast<uint8_t>(acc / sum);
    }
}

/* Repairs the hole pixels of the grown box g, whose mask is set up. */
void RepairBox(uint8_t* image, int32_t width, int32_t mode, WorkArea& a, const Box& g, const uint8_t bg[3]) {
    const int32_t bpp = PHRBytesPerPixel(mode), first = PHRFirstChannel(mode), channels = mode == 2 ? 1 : 3;
    const int32_t w = int32_t(g.x1 - g.x0 + 1), h = int32_t(g.y1 - g.y0 + 1), n = a.n;
    Distances(a, w, h);
    const size_t stride = size_t(width) * bpp;
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
            const int32_t m = j * n + i;
            // The mask is not updated as pixels are filled, so distances never lead to a pixel
            // filled in this box and the scan order has no effect on the result.
            if (a.mask[m]) continue;
            const uint32_t d[4] = {a.map(0)[m], a.map(1)[m], a.map(2)[m], a.map(3)[m]};
            const size_t p = size_t(g.y0 + j) * stride + size_t(g.x0 + i) * bpp + first;
            // For a distance of 0 the offset is the hole pixel itself; the loop below skips that
            // direction.
            const size_t at[4] = {p - d[0] * stride, p + d[1] * stride, p - size_t(d[2]) * bpp, p + size_t(d[3]) * bpp};
            uint8_t v[4][3] = {};
            for (int k = 0; k < 4; ++k)
                if (d[k])
                    for (int c = 0; c < channels; ++c) v[k][c] = image[at[k] + c];
            FillPixel(image + p, channels, d, v, bg);
        }
}

/* Sets up the mask for one hole and repairs it. */
void RepairHole(uint8_t* image, int32_t width, int32_t height, int32_t mode, WorkArea& a, Shape shape,
                const PHRHoleBox& h, const PHRHoleBox& s, const uint8_t bg[3]) {
    // A double punch is repaired in one box around both discs; done one by one, the first could
    // read the second's hole pixels as intact paper.
    Box g = shape == Shape::Double
                ? Grow(std::min(h.x0, s.x0), std::min(h.y0, s.y0), std::max(h.x1, s.x1), std::max(h.y1, s.y1), width,
                       height)
                : Grow(h.x0, h.y0, h.x1, h.y1, width, height);
    if (g.x1 < g.x0 || g.y1 < g.y0) return;
    const int64_t w = g.x1 - g.x0 + 1, hh = g.y1 - g.y0 + 1;
    /* A box past the 30 mm work area is no punch hole: it is left alone
     * rather than overrun the mask. */
    if (w > a.n || hh > a.n) return;
    for (int64_t j = 0; j < hh; ++j) {
        uint8_t* row = a.mask + j * a.n;
        for (int64_t i = 0; i < w; ++i) row[i] = InHole(shape, h, s, g.x0 + i, g.y0 + j) ? 0 : 1;
    }
    RepairBox(image, width, mode, a, g, bg);
}

}  // namespace

// At 300 dots per inch, 9000 / 25.4 gives 354, so with the growth of 2 on each side a hole up to
// 350 pixels across is repaired.
int32_t PHRMaskSide(int32_t resolution) { return static_cast<int32_t>(double(int64_t(resolution) * 30) / 25.4); }

void PHRInterpolate4Gray(uint32_t dU, uint32_t dD, uint32_t dL, uint32_t dR, uint8_t u, uint8_t d, uint8_t l,
                         uint8_t r, uint8_t* out) {
    const uint8_t U[3] = {u, 0, 0}, D[3] = {d, 0, 0}, L[3] = {l, 0, 0}, R[3] = {r, 0, 0};
    uint8_t o[3];
    PHRInterpolate4Color(dU, dD, dL, dR, U, D, L, R, o);
    *out = o[0];
}

void PHRInterpolate4Color(uint32_t dU, uint32_t dD, uint32_t dL, uint32_t dR, const uint8_t u[3], const uint8_t d[3],
                          const uint8_t l[3], const uint8_t r[3], uint8_t out[3]) {
    uint64_t w[4] = {uint64_t(dD) * dL * dR, uint64_t(dU) * dL * dR, uint64_t(dU) * dD * dR, uint64_t(dU) * dD * dL};
    // Rounding up keeps a nonzero weight from vanishing. Distances 100, 100, 100 and 1 give 10000
    // three times and 1000000; four halvings bring them to 625 and 62500, still 1 to 100.
    while (*std::max_element(w, w + 4) >= 65536)
        for (auto& x : w) x = (x + 1) / 2;
    uint64_t sum = w[0] + w[1] + w[2] + w[3];
    if (sum == 0) sum = 1;
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>((u[c] * w[0] + d[c] * w[1] + l[c] * w[2] + r[c] * w[3]) / sum);
}

int PHRHoleRepair(uint8_t* image, int32_t width, int32_t height, int32_t resolution, int32_t mode,
                  const PHRHoleBox* circles, int32_t nCircles, const PHRHoleBox* squares, int32_t nSquares,
                  const PHRDoubleHoleBox* doubles, int32_t nDoubles, const PHRHoleBox* ellipses, int32_t nEllipses,
                  PHRColor background) {
    WorkArea a{std::max(PHRMaskSide(resolution), 1), nullptr, nullptr};
    const uint64_t cells = uint64_t(a.n) * uint64_t(a.n);
    // Four maps of 4-byte cells take 16 bytes per cell. Past 32 bits nothing is allocated, and the
    // null pointers lead to the failure below.
    if (cells * 16 <= 0xFFFFFFFFull) {
        a.mask = static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(cells), 0));
        a.maps = static_cast<uint32_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(cells * 16), 0));
    }
    if (a.mask == nullptr || a.maps == nullptr) {
        MDBG(kLog, "", "", "[%s:%d] Error! Allocate memory fail.\n", kSrc, __LINE__);
        FreeMemoryBlock(a.mask);
        FreeMemoryBlock(a.maps);
        return -4001;
    }
    if (PHRBytesPerPixel(mode) != 0 && width > 0 && height > 0) {
        const uint8_t g = PHRBackgroundGray(background.r, background.g, background.b);
        // For mode 2 just the first entry is read, so the gray value takes red's place.
        const uint8_t bg[3] = {mode == 2 ? g : background.r, background.g, background.b};
        const PHRHoleBox none{};
        for (int32_t i = 0; i < nCircles; ++i) RepairHole(image, width, height, mode, a, Shape::Circle, circles[i], none, bg);
        for (int32_t i = 0; i < nSquares; ++i) RepairHole(image, width, height, mode, a, Shape::Square, squares[i], none, bg);
        for (int32_t i = 0; i < nDoubles; ++i) {
            const PHRDoubleHoleBox& e = doubles[i];
            const PHRHoleBox first{e.ax0, e.ay0, e.ax1, e.ay1, 0}, second{e.bx0, e.by0, e.bx1, e.by1, 0};
            RepairHole(image, width, height, mode, a, Shape::Double, first, second, bg);
        }
        for (int32_t i = 0; i < nEllipses; ++i)
            RepairHole(image, width, height, mode, a, Shape::Ellipse, ellipses[i], none, bg);
    }
    FreeMemoryBlock(a.mask);
    FreeMemoryBlock(a.maps);
    return 0;
}

}  // namespace imva
