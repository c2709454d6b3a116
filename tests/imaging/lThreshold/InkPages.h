/* Pages with a known ink mask for the dynamic threshold's tests: drawn
 * without noise (so the ink is exactly where the ink level is), then made
 * scanned-looking with shading and noise. */
#ifndef LT_INK_PAGES_H
#define LT_INK_PAGES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Imvara.h"
#include "PageGenerator.h"

namespace lttest {

/* FlatBoxes: text in flat-colour boxes, some darker than a global level
 * would take for paper. MixedContrast: three panels of their own paper and
 * ink, the darkest panel's paper darker than the lightest panel's ink. */
enum class Kind { Text, Shaded, TintedCells, DarkBacking, Blank, LowContrast, FlatBoxes, MixedContrast };

struct InkPage {
    int width, height, dpi;
    pagegen::Rect paper;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> ink; /* 1 where ink was drawn */
};

constexpr uint8_t kInk = 20;

inline InkPage MakeInkPage(Kind kind, int dpi, uint32_t seed, double widthIn = 4.0, double heightIn = 3.0) {
    const int w = int(widthIn * dpi), h = int(heightIn * dpi);
    const uint8_t backing = kind == Kind::DarkBacking ? 40 : 245;
    pagegen::Canvas c(w, h, backing, seed);
    const int m = kind == Kind::DarkBacking ? dpi / 3 : 0;
    const int cap = std::max(8, dpi / 8), stroke = std::max(2, dpi / 60);
    const pagegen::Rect paper{m, m, w - 2 * m, h - 2 * m};
    c.Paper(paper, 232, 0.0);
    const pagegen::Rect text{m + dpi / 4, m + dpi / 4, w - 2 * m - dpi / 2, h - 2 * m - dpi / 2};
    const uint8_t ink = kind == Kind::LowContrast ? 150 : kInk;
    std::vector<uint8_t> inks{ink};
    switch (kind) {
        case Kind::Blank: break;
        case Kind::TintedCells: {
            /* A 3 x 2 table of tinted cells, each with a line of text. */
            const uint8_t tints[6][3] = {{200, 220, 255}, {255, 230, 180}, {210, 240, 210},
                                         {235, 235, 235}, {255, 200, 200}, {190, 190, 190}};
            const int cw = text.w / 3, ch = text.h / 2;
            for (int i = 0; i < 6; ++i) {
                const pagegen::Rect cell{text.x + (i % 3) * cw, text.y + (i / 3) * ch, cw - 4, ch - 4};
                c.FillRect(cell, tints[i][0], tints[i][1], tints[i][2]);
                c.TextLines({cell.x + cw / 8, cell.y + ch / 4, cw * 3 / 4, ch / 2}, 1, cap, stroke, ink);
            }
            break;
        }
        case Kind::FlatBoxes: {
            const uint8_t boxes[4][3] = {{120, 160, 220}, {230, 120, 120}, {150, 150, 150}, {250, 210, 90}};
            const int bw = text.w / 2, bh = text.h / 2;
            for (int i = 0; i < 4; ++i) {
                const pagegen::Rect box{text.x + (i % 2) * bw, text.y + (i / 2) * bh, bw - dpi / 10, bh - dpi / 10};
                c.FillRect(box, boxes[i][0], boxes[i][1], boxes[i][2]);
                c.TextLines({box.x + bw / 8, box.y + bh / 6, bw * 3 / 4, bh * 2 / 3}, 2, cap, stroke, ink);
            }
            break;
        }
        case Kind::MixedContrast: {
            const uint8_t papers[3] = {232, 200, 150}, panelInks[3] = {kInk, 120, 60};
            inks = {panelInks[0], panelInks[1], panelInks[2]};
            const int pw = text.w / 3;
            for (int i = 0; i < 3; ++i) {
                const pagegen::Rect panel{text.x + i * pw, text.y, pw - dpi / 10, text.h};
                c.FillRect(panel, papers[i], papers[i], papers[i]);
                c.Paragraph({panel.x + pw / 10, panel.y + dpi / 10, pw * 3 / 4, panel.h - dpi / 5}, cap, stroke,
                            panelInks[i]);
            }
            break;
        }
        default: c.Paragraph(text, cap, stroke, ink); break;
    }
    InkPage p{w, h, dpi, paper, c.rgb(), std::vector<uint8_t>(size_t(w) * h)};
    for (size_t i = 0; i < p.ink.size(); ++i) {
        const uint8_t* v = &p.rgb[3 * i];
        p.ink[i] = v[0] == v[1] && v[1] == v[2] && std::find(inks.begin(), inks.end(), v[0]) != inks.end();
    }
    std::mt19937 rng(seed * 7 + 1);
    std::normal_distribution<double> noise(0.0, 3.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            /* The shaded page darkens to a third towards the right edge. */
            const double shade = kind == Kind::Shaded ? 1.0 - 0.6 * x / double(w) : 1.0;
            const double n = noise(rng);
            for (int ch = 0; ch < 3; ++ch) {
                uint8_t& v = p.rgb[3 * (size_t(y) * w + x) + ch];
                v = uint8_t(std::clamp(std::lround(v * shade + n), 0L, 255L));
            }
        }
    return p;
}

struct Scan {
    pagegen::Packed page;
    NIDATA ni{};
};

inline Scan ScanOf(const InkPage& p, pagegen::Layout layout, uint8_t sensitivity = 20) {
    Scan s{pagegen::Pack(p.rgb, 3, p.width, p.height, layout), {}};
    NIDATA& ni = s.ni;
    ni.InImage.ScanMode = pagegen::ScanModeOf(layout);
    ni.InImage.BitsPerPixel = uint8_t(pagegen::BitsOf(layout));
    ni.InImage.SamplePerPixel = layout == pagegen::Layout::Gray8 ? 1 : 3;
    ni.InImage.Pixel = uint32_t(p.width);
    ni.InImage.Line = uint32_t(p.height);
    ni.InImage.BytesPerLine = s.page.bytesPerLine;
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(p.dpi);
    ni.InImage.BackgroundColor = 255;
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.DyThreshold = sensitivity;
    ni.OutImage.BW.BytesPerLine = uint16_t((p.width + 7) / 8);
    ni.OutImage.BW.BackgroundColor = 255;
    return s;
}

/* The packed result (set bit white) as one byte per pixel, 1 for black. */
inline std::vector<uint8_t> BlackOf(const uint8_t* bits, uint32_t bytesPerLine, int w, int h) {
    std::vector<uint8_t> b(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < std::min<int>(w, int(bytesPerLine) * 8); ++x)
            b[size_t(y) * w + x] = !((bits[size_t(y) * bytesPerLine + x / 8] >> (7 - x % 8)) & 1);
    return b;
}

struct Score {
    double precision, recall;
    size_t black;
};

/* Ink precision and recall inside an area (the paper); a black pixel next to ink (one pixel away)
 * counts neither for nor against, as stroke edges are a matter of taste. */
inline Score ScoreOf(const std::vector<uint8_t>& black, const std::vector<uint8_t>& ink, int w, int h,
                     pagegen::Rect area) {
    size_t tp = 0, fp = 0, fn = 0, n = 0;
    auto near = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < w && yy < h && ink[size_t(yy) * w + xx]) return true;
            }
        return false;
    };
    for (int y = area.y; y < area.y + area.h; ++y)
        for (int x = area.x; x < area.x + area.w; ++x) {
            const size_t i = size_t(y) * w + x;
            n += black[i];
            if (ink[i]) {
                black[i] ? ++tp : ++fn;
            } else if (black[i] && !near(x, y)) {
                ++fp;
            }
        }
    return {tp + fp ? double(tp) / double(tp + fp) : 1.0, tp + fn ? double(tp) / double(tp + fn) : 1.0, n};
}

}  // namespace lttest

#endif
