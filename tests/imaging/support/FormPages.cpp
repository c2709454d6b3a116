/*
 * Draws synthetic form pages and scores processed images against a label kept for each pixel.
 * MakeForm paints the layers in a fixed order through Painter, which writes colour and label
 * together, so a label names the topmost layer. WearPaper then ages only the pixels still labelled
 * Paper, and PackForm turns the RGB page into a scanner layout, so wear has to be applied before
 * packing to be seen. ShareGray and ShareBits read the labels to report how much of one layer came
 * out as expected. Random choices come from the seeds in the arguments.
 */
#include "FormPages.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace pagegen {
namespace {

struct Painter {
    Form& f;
    // Pixels off the page are dropped, so shapes may hang over an edge without the callers
    // clipping them.
    void Put(int x, int y, const uint8_t* c, Label l) {
        if (x < 0 || y < 0 || x >= f.width || y >= f.height) return;
        const size_t i = size_t(y) * f.width + x;
        f.rgb[3 * i] = c[0], f.rgb[3 * i + 1] = c[1], f.rgb[3 * i + 2] = c[2];
        f.label[i] = l;
    }
    // The far edges are exclusive, and a width or height of zero or less paints nothing.
    void Rect(int x0, int y0, int w, int h, const uint8_t* c, Label l) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) Put(x, y, c, l);
    }
    bool Is(int x, int y, Label l) const {
        return x >= 0 && y >= 0 && x < f.width && y < f.height && f.label[size_t(y) * f.width + x] == l;
    }
};

// Rounds to the nearest integer and limits to 0..255 before the cast; noise on paper of 250 can go
// above 255.
uint8_t Clamp(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

}  // namespace

FormColours ColoursOf(const FormSpec& spec) {
    FormColours c{};
    // The enum value is the row index here and in the ruling table, so enumerators and rows must
    // stay in the same order.
    const uint8_t papers[4][3] = {{250, 250, 250}, {245, 238, 215}, {222, 235, 246}, {120, 120, 120}};
    std::copy(papers[int(spec.paper)], papers[int(spec.paper)] + 3, c.paper);
    const uint8_t rulings[3][3] = {{225, 60, 55}, {55, 190, 75}, {60, 95, 225}};
    std::copy(rulings[int(spec.ruling)], rulings[int(spec.ruling)] + 3, c.ruling);
    const uint8_t text[3] = {25, 25, 30}, stamp[3] = {205, 30, 40}, sig[3] = {30, 50, 170}, pre[3] = {205, 205, 205};
    std::copy(text, text + 3, c.text);
    std::copy(stamp, stamp + 3, c.stamp);
    std::copy(sig, sig + 3, c.signature);
    std::copy(pre, pre + 3, c.prePrint);
    return c;
}

uint64_t Form::Count(Label l) const { return uint64_t(std::count(label.begin(), label.end(), l)); }

Form MakeForm(const FormSpec& s) {
    Form f{s.width, s.height, std::vector<uint8_t>(size_t(s.width) * s.height * 3),
           std::vector<Label>(size_t(s.width) * s.height, Label::Paper)};
    Painter p{f};
    std::mt19937 rng(s.seed);
    const FormColours c = ColoursOf(s);
    // At 300 dpi u is 3, so 25 * u is 75 pixels, a quarter of an inch. Sizes given in u keep the
    // same physical size at any resolution.
    const double u = s.dpi / 100.0; /* pixels per hundredth of an inch x 100 */
    const int border = s.border ? int(25 * u) : 0;
    std::normal_distribution<double> noise(0.0, 1.5);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            // One draw serves all three channels, so the grain changes lightness and hardly tints
            // the paper.
            const double n = noise(rng);
            const uint8_t px[3] = {Clamp(c.paper[0] + n), Clamp(c.paper[1] + n), Clamp(c.paper[2] + n)};
            p.Put(x, y, px, Label::Paper);
        }
    if (border) {
        const uint8_t dark[3] = {18, 18, 20};
        p.Rect(0, 0, f.width, border, dark, Label::Border);
        p.Rect(0, f.height - border, f.width, border, dark, Label::Border);
        p.Rect(0, 0, border, f.height, dark, Label::Border);
        p.Rect(f.width - border, 0, border, f.height, dark, Label::Border);
    }
    // The content box lies inside the border, if there is one, plus a margin; the layers below are
    // placed relative to it.
    const int left = border + int(60 * u), right = f.width - border - int(60 * u);
    const int top = border + int(80 * u), bottom = f.height - border - int(60 * u);
    // Painted before the rulings, which therefore cover it and take over the labels where they
    // cross. The loop bound keeps the left edge of each box, 60 * u tall, above the bottom of the
    // content box.
    if (s.prePrint)
        for (int y = top; y + int(70 * u) < bottom; y += int(180 * u)) {
            p.Rect(left, y, right - left, std::max(1, int(2 * u)), c.prePrint, Label::PrePrint);
            p.Rect(left, y, std::max(1, int(2 * u)), int(60 * u), c.prePrint, Label::PrePrint);
        }
    // The lower limits keep lines visible and separate at low resolution. At 300 dpi the pitch is
    // 90 and the line int(4.5 + 0.5) = 5 pixels.
    const int pitch = std::max(6, int(30 * u)), line = std::max(1, int(1.5 * u + 0.5));
    for (int y = top + pitch; y < bottom; y += pitch) p.Rect(left, y, right - left, line, c.ruling, Label::Ruling);
    // Quarter steps with an inclusive end: a box 1000 pixels wide gets lines at offsets 0, 250,
    // 500, 750 and 1000.
    for (int x = left; x <= right; x += (right - left) / 4) p.Rect(x, top, line, bottom - top, c.ruling, Label::Ruling);
    /* Text: a rendered mask, or glyph-like strokes sitting on the ruling lines. */
    if (s.text && s.textMask) {
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if ((*s.textMask)[size_t(y) * f.width + x] < 128) p.Put(x, y, c.text, Label::Text);
    } else if (s.text) {
        const int cap = std::max(5, int(pitch * 0.55)), stroke = std::max(1, int(2 * u));
        // Text goes on every second ruling line, leaving ruled rows without text between.
        for (int y = top + pitch; y < bottom; y += 2 * pitch) {
            for (int x = left + int(20 * u); x + cap < right - int(20 * u); x += cap + cap / 2) {
                // About one glyph cell in six stays empty, which breaks the row into word-like
                // groups.
                if (rng() % 6 == 0) continue;
                // Two to four strokes are drawn, but the kinds are chosen independently and may
                // repeat, so a glyph can end up as a single stroke.
                const int kinds = 2 + int(rng() % 3);
                for (int k = 0; k < kinds; ++k) {
                    const int kind = int(rng() % 5);
                    // The glyph's last row is y - line - 1, which leaves a gap of one line width
                    // above the ruling at y, so these strokes do not cover that ruling.
                    const int gy = y - cap - line;
                    if (kind == 0) p.Rect(x, gy, stroke, cap, c.text, Label::Text);
                    if (kind == 1) p.Rect(x + cap * 2 / 3, gy, stroke, cap, c.text, Label::Text);
                    if (kind == 2) p.Rect(x, gy, cap * 2 / 3 + stroke, stroke, c.text, Label::Text);
                    if (kind == 3) p.Rect(x, gy + cap / 2, cap * 2 / 3 + stroke, stroke, c.text, Label::Text);
                    if (kind == 4)
                        for (int t = 0; t < cap; ++t) p.Rect(x + t * 2 / 3, gy + t, stroke, 1, c.text, Label::Text);
                }
            }
        }
    }
    // The stamp is painted over rulings and text, so covered pixels count as Stamp and no longer
    // as Text.
    if (s.stamp) {
        const int cx = right - int(150 * u), cy = top + int(140 * u), r = int(70 * u), ring = std::max(2, int(5 * u));
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                // Keeps the band between r - ring and r from the centre. At 300 dpi that is the
                // outer 15 pixels of a radius of 210.
                if (d <= r && d > r - ring) p.Put(x, y, c.stamp, Label::Stamp);
            }
        // Two crossing bars of length r, centred in the ring.
        p.Rect(cx - r / 2, cy - ring, r, ring * 2, c.stamp, Label::Stamp);
        p.Rect(cx - ring, cy - r / 2, ring * 2, r, c.stamp, Label::Stamp);
    }
    if (s.signature) {
        const int x0 = left + int(60 * u), y0 = bottom - int(90 * u), len = int(260 * u), amp = int(25 * u);
        const int stroke = std::max(2, int(3 * u));
        for (int t = 0; t < len; ++t) {
            // Both wave lengths grow with u, so the curve has the same shape at any resolution and
            // swings at most 25 * u from y0.
            const int y = y0 + int(amp * std::sin(t / (12.0 * u)) * std::cos(t / (40.0 * u)));
            p.Rect(x0 + t, y, 1, stroke, c.signature, Label::Signature);
        }
    }
    // Painted last, so it hides whatever lies below it and its labels win.
    if (s.photo) {
        const int pw = int(200 * u), ph = int(150 * u), px = left + int(40 * u), py = top + int(60 * u);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                // A fully saturated colour sweep: hue runs through six sectors from left to right,
                // brightness from 0.35 to almost 0.95 downwards. A quarter of the way across h is
                // 1.5, so sector 1 with fr 0.5 gives green at v and red at half of v.
                const double h = 6.0 * x / pw, v = 0.35 + 0.6 * y / ph;
                const int i = int(h) % 6;
                const double fr = h - int(h);
                double rgb[3];
                const double q = v * (1 - fr), t = v * fr;
                const double table[6][3] = {{v, t, 0}, {q, v, 0}, {0, v, t}, {0, q, v}, {t, 0, v}, {v, 0, q}};
                for (int k = 0; k < 3; ++k) rgb[k] = table[i][k] * 255.0;
                const uint8_t col[3] = {Clamp(rgb[0]), Clamp(rgb[1]), Clamp(rgb[2])};
                p.Put(px + x, py + y, col, Label::Photo);
            }
    }
    return f;
}

// Changes colours but not labels, so worn pixels are still scored as Paper.
void WearPaper(Form& f, const PaperWear& w) {
    std::mt19937 rng(w.seed);
    /* Texture: a coarse random field, bilinearly interpolated, cell 4 px. */
    const int cell = 4, gw = f.width / cell + 2, gh = f.height / cell + 2;
    std::vector<double> field(size_t(gw) * gh);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (auto& v : field) v = u(rng);
    const std::vector<Label> labels = f.label;
    const std::vector<uint8_t> before = f.rgb;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const size_t i = size_t(y) * f.width + x;
            if (labels[i] != Label::Paper) continue;
            const double fx = double(x) / cell, fy = double(y) / cell;
            const int gx = int(fx), gy = int(fy);
            const double ax = fx - gx, ay = fy - gy;
            auto at = [&](int cx, int cy) { return field[size_t(cy) * gw + cx]; };
            const double t = (at(gx, gy) * (1 - ax) + at(gx + 1, gy) * ax) * (1 - ay) +
                             (at(gx, gy + 1) * (1 - ax) + at(gx + 1, gy + 1) * ax) * ay;
            // The gradient darkens from nothing at the left edge to its full amount at the right.
            // The max avoids dividing by zero on a page one pixel wide.
            double shift = w.texture * t - double(w.gradient) * x / std::max(1, f.width - 1);
            // Show-through uses the page's own text, mirrored left to right as print on the back
            // would appear. On a page 100 wide, x = 10 looks at column 89.
            const size_t mirror = size_t(y) * f.width + (f.width - 1 - x);
            double through = 0.0;
            // A lower showThrough lets more ink through, except that 0 switches the effect off. At
            // 0.75, paper 250 over ink 25 without shift gives 250 - 225 * 0.25 = 193.75, stored as
            // 194.
            if (w.showThrough > 0 && labels[mirror] == Label::Text) through = 1.0 - w.showThrough;
            for (int c = 0; c < 3; ++c) {
                const double paper = before[3 * i + c] + shift;
                const double ink = before[3 * mirror + c];
                f.rgb[3 * i + c] = Clamp(paper + (ink - paper) * through);
            }
        }
}

PackedForm PackForm(const Form& f, FormLayout layout, int padBytes, uint32_t seed) {
    std::mt19937 junk(seed);
    const int bpp = layout == FormLayout::Gray8 ? 1 : layout == FormLayout::Rgb24 || layout == FormLayout::Bgr24 ? 3 : 4;
    // The line length includes the padding: 100 pixels of Rgb24 with 2 pad bytes make 302 bytes.
    PackedForm p{layout, f.width, f.height, uint32_t(f.width * bpp + padBytes), 0, uint8_t(8 * bpp), {}};
    // Both 24-bit layouts share mode 4, so the mode alone does not tell Rgb24 from Bgr24; the
    // layout field does.
    p.scanMode = layout == FormLayout::Gray8 ? 2 : bpp == 3 ? 4 : layout == FormLayout::Rgbx32 ? 8 : 16;
    p.data.resize(size_t(p.bytesPerLine) * f.height);
    // Fills the whole buffer first. The noise survives in the row padding and in the unused byte
    // of 32-bit pixels, so code that takes those bytes for image data gives visibly different
    // results.
    for (auto& b : p.data) b = uint8_t(junk());
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const uint8_t* s = &f.rgb[(size_t(y) * f.width + x) * 3];
            uint8_t* d = &p.data[size_t(y) * p.bytesPerLine + size_t(x) * bpp];
            switch (layout) {
                // Integer weights 3, 6 and 1 of 10, truncated: the ruling colour 225, 60, 55
                // becomes 1090 / 10 = 109.
                case FormLayout::Gray8: d[0] = uint8_t((3 * s[0] + 6 * s[1] + s[2]) / 10); break;
                case FormLayout::Rgb24: d[0] = s[0], d[1] = s[1], d[2] = s[2]; break;
                case FormLayout::Bgr24: d[0] = s[2], d[1] = s[1], d[2] = s[0]; break;
                case FormLayout::Rgbx32: d[0] = s[0], d[1] = s[1], d[2] = s[2]; break;
                // Byte 0 is the unused one here, while Rgbx32 leaves byte 3; both keep their
                // noise.
                case FormLayout::Xrgb32: d[1] = s[0], d[2] = s[1], d[3] = s[2]; break;
            }
        }
    return p;
}

// Both limits are inclusive, and rows of out are bpl bytes apart, so padded output can be passed
// as it is.
double ShareGray(const Form& f, const uint8_t* out, uint32_t bpl, Label l, int lo, int hi) {
    uint64_t n = 0, hit = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            if (f.label[size_t(y) * f.width + x] != l) continue;
            ++n;
            const int v = out[size_t(y) * bpl + x];
            hit += v >= lo && v <= hi;
        }
    // A label that is not on the page gives 1.0, so a minimum-share check passes when there is
    // nothing to measure.
    return n ? double(hit) / double(n) : 1.0;
}

double ShareBits(const Form& f, const uint8_t* out, uint32_t bpl, Label l, bool white) {
    uint64_t n = 0, hit = 0;
    /* Rows of whole bytes hold 8 x bpl pixels: the columns past them are not in the page. */
    const int width = int(std::min<uint64_t>(uint64_t(f.width), 8ull * bpl));
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < width; ++x) {
            if (f.label[size_t(y) * f.width + x] != l) continue;
            ++n;
            // The leftmost pixel is the highest bit of its byte and a set bit means white. x = 10
            // reads byte 1, shifted right by 5.
            const bool w = (out[size_t(y) * bpl + (x >> 3)] >> (7 - (x & 7))) & 1;
            hit += w == white;
        }
    return n ? double(hit) / double(n) : 1.0;
}

}  // namespace pagegen
