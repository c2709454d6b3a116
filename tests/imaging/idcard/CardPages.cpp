/*
 * Draws a synthetic card in two stages. A face function lays strokes and shapes, given in
 * millimetres, on a Canvas of ink levels. RenderCard then mixes paper and ink tones by that level,
 * adds a wave and noise, and clamps to bytes. One generator seeded from the spec feeds the strokes
 * first and the noise after, so an extra draw changes everything that follows it.
 */
#include "CardPages.h"

#include <cmath>
#include <random>

namespace idtest {
namespace {

/* Card coordinates in millimetres; the renderer maps them on the page. */
struct Box {
    double x0, y0, x1, y1;
};

struct Canvas {
    int w, h;
    double sx, sy;  /* pixels a millimetre */
    std::vector<uint8_t> ink;  /* 0 paper .. 255 full ink */
    // Keeps the darker level where boxes overlap, so the order of fills does not matter. Right and
    // bottom edges are exclusive, and parts outside the canvas are clipped.
    void Fill(const Box& b, uint8_t level) {
        for (int y = int(b.y0 * sy); y < int(b.y1 * sy) && y < h; ++y)
            for (int x = int(b.x0 * sx); x < int(b.x1 * sx) && x < w; ++x)
                if (x >= 0 && y >= 0 && ink[size_t(y) * w + x] < level) ink[size_t(y) * w + x] = level;
    }
};

/* Characters of a line: square cells of random strokes, 0.6 mm apart. */
void Text(Canvas& c, std::mt19937& rng, double x0, double y0, double x1, double size, int strokes = 3) {
    const double stroke = size * 0.14;
    // Only whole cells are drawn: 7.3 to 29.0 at size 3.2 holds five. The 0.01 absorbs
    // floating-point error, so a line exactly one cell long still gets its character.
    for (double x = x0; x + size <= x1 + 0.01; x += size + 0.6) {
        // The upper bound keeps a full stroke inside its cell.
        std::uniform_real_distribution<double> at(0, size - stroke);
        c.Fill({x, y0 + at(rng) * 0.3, x + size, y0 + at(rng) * 0.3 + stroke}, 255);  /* top stroke */
        for (int k = 0; k < strokes; ++k) {
            const double v = at(rng), u = at(rng);
            c.Fill({x, y0 + v, x + size, y0 + v + stroke}, 255);
            c.Fill({x + u, y0, x + u + stroke, y0 + size}, 255);
        }
    }
}

void Front(Canvas& c, std::mt19937& rng) {
    /* Label and value lines down the left side. */
    const double size = 3.2;
    Text(c, rng, 7.3, 7.6, 29.0, size);     /* name */
    Text(c, rng, 7.3, 14.3, 40.0, size);    /* sex and nation */
    Text(c, rng, 7.3, 21.3, 47.5, size);    /* birth */
    Text(c, rng, 7.3, 28.8, 55.0, size);    /* address */
    Text(c, rng, 7.3, 44.6, 27.5, size);    /* the number's label */
    Text(c, rng, 32.0, 44.9, 79.5, size);   /* the number */
    /* Portrait: head and shoulders on a pale ground. */
    const double cx = 68.0, cy = 19.0;
    // Writes ink without Fill's clipping, which holds because 84 x 42 mm lies within the 85.6 x 54
    // mm face.
    for (int y = int(8 * c.sy); y < int(42 * c.sy); ++y)
        for (int x = int(58 * c.sx); x < int(84 * c.sx); ++x) {
            const double u = x / c.sx, v = y / c.sy;
            const bool head = (u - cx) * (u - cx) / 36 + (v - cy) * (v - cy) / 64 <= 1;
            // The shoulders widen by 1.2 mm a side per millimetre down: at v = 34 the half-width
            // is 10 mm, reaching the loop's left edge at 58.
            const bool body = v > 29 && std::fabs(u - cx) < 4 + (v - 29) * 1.2;
            if (head || body) c.ink[size_t(y) * c.w + x] = 150;
        }
}

void Rear(Canvas& c, std::mt19937& rng) {
    /* Emblem: a solid disc with a ring. */
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const double u = x / c.sx - 12.6, v = y / c.sy - 12.6;
            if (u * u + v * v <= 6.6 * 6.6) c.ink[size_t(y) * c.w + x] = 230;
        }
    Text(c, rng, 29.5, 5.5, 73.0, 5.2, 4);   /* title */
    for (double x : {26.0, 37.0, 48.0, 59.2, 70.6}) Text(c, rng, x, 15.3, x + 6.0, 6.0, 6);  /* large characters */
    Text(c, rng, 21.3, 39.9, 32.3, 2.8, 4);  /* issuing office label */
    Text(c, rng, 36.2, 39.9, 56.0, 2.8, 4);
    Text(c, rng, 21.3, 47.0, 32.6, 2.8, 4);  /* validity label */
    Text(c, rng, 36.2, 47.0, 69.7, 2.8, 4);
}

void TextPage(Canvas& c, std::mt19937& rng) {
    // Twelve lines, the last starting at 49.2 mm.
    for (double y = 3; y + 2.5 < 52; y += 4.2) Text(c, rng, 4, y, 82, 2.5);
}

}  // namespace

std::vector<uint8_t> RenderCard(const CardSpec& s) {
    // Each axis has its own scale, so a size of other proportions stretches the layout instead of
    // cropping it.
    Canvas c{s.width, s.height, s.width / 85.6, s.height / 54.0, std::vector<uint8_t>(size_t(s.width) * s.height, 0)};
    std::mt19937 rng(s.seed);
    if (s.face == Face::Front) Front(c, rng);
    if (s.face == Face::Rear) Rear(c, rng);
    if (s.face == Face::TextPage) TextPage(c, rng);
    const int channels = s.colour ? 3 : 1;
    std::vector<uint8_t> out(size_t(s.width) * s.height * channels);
    // The distribution needs a lower bound no greater than the upper, so s.noise must not be
    // negative.
    std::uniform_int_distribution<int> noise(-s.noise, s.noise);
    const double paper[3] = {226, 222, 210}, inkc[3] = {40, 38, 60};
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const double k = c.ink[size_t(y) * s.width + x] / 255.0;
            /* A faint guilloche on the paper. */
            const double wave = 8 * std::sin(x / c.sx * 1.3 + std::sin(y / c.sy * 0.7) * 2);
            // Only the output position is turned; ink, wave and noise are still computed in
            // upright order, so a turned page holds the same pixels as the upright one in reverse
            // order.
            const int ty = s.turned ? s.height - 1 - y : y, tx = s.turned ? s.width - 1 - x : x;
            for (int ch = 0; ch < channels; ++ch) {
                const double base = s.colour ? paper[ch] : 222;
                const double ink = s.colour ? inkc[ch] : 42;
                // The wave fades as ink grows: bare gray paper is 222 give or take 8, while full
                // ink is 42 before noise.
                const int v = int(base - wave * (1 - k) + (ink - base) * k) + noise(rng);
                out[(size_t(ty) * s.width + tx) * channels + ch] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    return out;
}

}  // namespace idtest
