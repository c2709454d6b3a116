/*
 * Scans are computed pixel by pixel: RenderRows turns a pixel centre into document inches through
 * Frame, finds the first document covering it with DocDistance, takes its colour from PaperAt and
 * blends it with the backing at the edges. Render sizes the buffers, runs RenderRows over the
 * whole height and adds the truth from Ground, which uses the same Frame, so that marks and
 * corners agree with the pixels. Noise and bar lengths are hashed from position and seed instead
 * of drawn from a running generator, so a page may be rendered in any split of rows. Rendered text
 * is the one shared state, a cache behind a mutex.
 */
#include "ScanGenerator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "TextPage.h"

namespace scangen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Unsigned products wrap by definition, so the same position and seed give the same value on every
// run and in every thread.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 73856093u ^ y * 19349663u ^ seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

/* Uniform noise in [-a, a]. */
double Noise(uint32_t x, uint32_t y, uint32_t seed, double a) { return (Hash(x, y, seed) & 0xFFFF) / 65535.0 * 2 * a - a; }

struct Rgb {
    double r, g, b;
};

struct Frame {
    double c, s, cx, cy, w, h;
    /* scan inches -> document inches from its top-left corner */
    void ToDoc(double x, double y, double* u, double* v) const {
        const double dx = x - cx, dy = y - cy;
        *u = dx * c - dy * s + w / 2;
        *v = dx * s + dy * c + h / 2;
    }
    // The turn is undone in inches and only then scaled by each resolution. Turning in pixels
    // would distort the shape wherever dpiX and dpiY differ.
    Point ToScan(double u, double v, int dpiX, int dpiY) const {
        const double du = u - w / 2, dv = v - h / 2;
        return {(cx + du * c + dv * s) * dpiX, (cy - du * s + dv * c) * dpiY};
    }
};

Frame MakeFrame(const PageSpec& p) {
    const double a = p.angle * kPi / 180;
    return {std::cos(a), std::sin(a), p.centreX, p.centreY, p.docWidth, p.docHeight};
}

/* A sensor's fixed column shading: a slow wave across the scan line. */
double Shading(const PageSpec& p, int x, double amplitude) {
    // Depends on the column alone, so it has the same value in every row: 1.3 waves over the scan
    // width.
    return amplitude * std::sin(2 * kPi * 1.3 * x / (p.scanWidth * p.dpi) + 0.7);
}

Rgb ScannerBacking(const PageSpec& p, int x, int y) {
    switch (p.backing) {
        case Backing::Dark: {
            const double n = Noise(uint32_t(x), uint32_t(y), p.seed, 3) + Shading(p, x, 3);
            return {22 + n, 22 + n, 24 + n};
        }
        case Backing::Striped: {
            // Odd columns at 152 and even ones at 118; the noise of at most 1.5 either way keeps
            // the two levels apart.
            const double base = (x & 1) ? 152 : 118;
            const double n = Noise(uint32_t(x), uint32_t(y), p.seed, 1.5);
            return {base + n, base + n, base + n};
        }
        case Backing::ColourCast: {
            const double n = Noise(uint32_t(x), uint32_t(y), p.seed, 4) + Shading(p, x, 6);
            return {192 + n, 210 + n, 238 + n};
        }
        case Backing::Light:
        default: {
            const double n = Noise(uint32_t(x), uint32_t(y), p.seed, 4) + Shading(p, x, 7);
            return {226 + n, 227 + n, 229 + n};
        }
    }
}

// RenderRows calls this from several threads at once, so a backdrop function must bear concurrent
// calls.
Rgb BackingAt(const PageSpec& p, int x, int y) {
    if (!p.backdrop) return ScannerBacking(p, x, y);
    double c[3];
    p.backdrop(x, y, c);
    return {c[0], c[1], c[2]};
}

/* The document's text before its turn: black words on white paper. */
textpages::Page UprightTextPage(const PageSpec& p) {
    // The remainder of a negative number is negative in C++, hence the second step: a turn of -1
    // gives -1, then 3.
    const int turn = ((p.turn % 4) + 4) % 4;
    textpages::PageSpec t;
    t.dpi = p.dpi;
    // An odd turn exchanges the sides later, so the page is made with them exchanged now: an 8.27
    // x 11.69 document with turn 1 is set on a page 11.69 wide.
    t.widthInches = turn % 2 ? p.docHeight : p.docWidth;
    t.heightInches = turn % 2 ? p.docWidth : p.docHeight;
    t.seed = p.seed;
    // Without noise and in pure black on white, 255 minus a colour byte is exactly the ink
    // coverage that the callers derive.
    t.noise = 0;
    t.ink = {0, 0, 0};
    t.paper = {255, 255, 255};
    t.pointSize = 12;
    return textpages::RenderPage(t);
}

/* Rendered text of a document: ink coverage (0 to 255) at the scan's
 * horizontal resolution over the document, its content turned by the
 * spec's quarter turns. Made once per document and kept. */
struct TextLayer {
    int width = 0, height = 0, dpi = 0;
    std::vector<uint8_t> ink;
};

// The returned pointer stays valid for the rest of the program: entries are not removed, and the
// map holds the layers by pointer. Each new combination of seed, resolution, size and turn adds
// one to memory.
const TextLayer* TextLayerOf(const PageSpec& p) {
    static std::mutex lock;
    static std::map<std::tuple<uint32_t, int, int, int, int>, std::unique_ptr<TextLayer>> layers;
    const int turn = ((p.turn % 4) + 4) % 4;
    // Sizes are keyed in whole thousandths of an inch (8.27 becomes 8270), which avoids comparing
    // doubles. Any further field that comes to affect UprightTextPage must join the key, or
    // documents would share the wrong text.
    const auto key = std::make_tuple(p.seed, p.dpi, int(std::lround(p.docWidth * 1000)),
                                     int(std::lround(p.docHeight * 1000)), turn);
    // Held while the page is rendered too, so a second caller for the same text waits for it
    // instead of rendering it again.
    std::lock_guard<std::mutex> guard(lock);
    auto& layer = layers[key];
    if (!layer) {
        const textpages::Page page = textpages::Turn(UprightTextPage(p), turn);
        layer.reset(new TextLayer);
        layer->width = page.width;
        layer->height = page.height;
        layer->dpi = p.dpi;
        layer->ink.resize(size_t(page.width) * page.height);
        // One of the three colour bytes is enough, as the text is neutral: paper 255 gives 0, full
        // ink 0 gives 255.
        for (size_t i = 0; i < layer->ink.size(); ++i) layer->ink[i] = uint8_t(255 - page.rgb[3 * i]);
    }
    return layer.get();
}

/* Four bars across the sheet 0.725 inch below its top edge and their mirror
 * above the bottom edge: narrow 1/16 inch, wide 1/8 inch, 3/16 inch apart;
 * bit 3 of the pattern is the first bar from the top, 1 a wide bar. */
bool OnPatchBar(int type, double w, double h, double u, double v) {
    // Indexed by type - 1, so the caller must keep the type within 1 to 10, as InkAt does. Type 1
    // is 12, binary 1100: two wide bars, then two narrow ones.
    static const int kPatterns[10] = {12, 9, 10, 6, 5, 3, 14, 13, 11, 7};
    if (u < 0.725 || u > w - 0.725) return false;
    // Folding the lower half onto the upper one gives the mirrored bars without a second table.
    if (v > h / 2) v = h - v;
    const int pattern = kPatterns[type - 1];
    for (int i = 0; i < 4; ++i) {
        const double top = 0.725 + i * 3.0 / 16;
        if (v >= top && v < top + ((pattern >> (3 - i)) & 1 ? 1.0 / 8 : 1.0 / 16)) return true;
    }
    return false;
}

/* Ink of the document content at document point (u, v): 0 paper, else the ink level. */
double InkAt(const PageSpec& p, double u, double v, const TextLayer* text, double* cover) {
    // Flipped once, ahead of all content, so marks and text move together. FiducialsOnDocument
    // makes the same flip for the truth.
    if (p.mirrored) u = p.docWidth - u;
    const double w = p.docWidth, h = p.docHeight;
    *cover = 1;
    // A patch sheet returns here and so carries no fiducials, marks or text.
    if (p.patchCode >= 1 && p.patchCode <= 10) return OnPatchBar(p.patchCode, w, h, u, v) ? 10 : 0;
    /* fiducial squares, 0.2 inch, centred 0.45 inch from the corners */
    const double fx[2] = {0.45, w - 0.45}, fy[2] = {0.45, h - 0.45};
    for (double cx : fx)
        for (double cy : fy)
            if (std::fabs(u - cx) < 0.1 && std::fabs(v - cy) < 0.1) return 10;
    if (u > 0.75 && u < 1.25 && std::fabs(v - 0.45) < 0.05) return 10; /* the asymmetric bar */
    if (p.marks && (std::fabs(u - fx[0]) < 0.05 || std::fabs(u - fx[1]) < 0.05)) {
        // For v = 2.47 this is round(2.02) + 0.45 = 2.45. The limits below leave out the corner
        // squares' row at 0.45 and must match the loop in FiducialsOnDocument.
        const double cv = std::round(v - 0.45) + 0.45; /* the nearest registration mark's centre */
        if (cv >= 1.45 && cv + 0.05 < h - 0.95 && std::fabs(v - cv) < 0.05) return 10;
    }
    if (text) {
        const int x = int(u * text->dpi), y = int(v * text->dpi);
        // A point on the right or bottom edge can fall one pixel past the layer, so the index is
        // checked before use.
        if (x < 0 || y < 0 || x >= text->width || y >= text->height) return 0;
        const uint8_t k = text->ink[size_t(y) * text->width + x];
        *cover = k / 255.0;
        // The level is the same for any coverage; the softness of a letter's edge travels in
        // *cover. A byte of 128 gives about 0.5, which PaperAt turns into a tone midway between
        // paper and ink.
        return k ? 30 : 0;
    }
    /* text lines every 0.25 inch, bars 0.08 inch high */
    if (u < 0.6 || u > w - 0.6 || v < 1.0 || v > h - 1.0) return 0;
    const double lv = (v - 1.0) / 0.25;
    const int line = int(lv);
    if (lv - line > 0.32) return 0;
    const uint32_t lineSeed = Hash(uint32_t(line), 7u, p.seed + (p.mirrored ? 101u : 0u));
    double x = 0.6;
    // Walks the words from the left margin, since each start depends on the lengths before it.
    // With a first length of 0.4 the bar runs from 0.6 to 1.0 and the next starts at 1.08, so u =
    // 1.04 ends in the gap with 0.
    for (uint32_t k = 0; x < w - 0.6; ++k) {
        const double len = 0.15 + (Hash(k, lineSeed, 3u) % 600) / 1000.0;
        if (u >= x && u < x + len) return 45;
        x += len + 0.08;
        if (u < x) return 0;
    }
    return 0;
}

// Layers are settled by order: an ID card replaces everything, the stamp covers the ruling, a dark
// border hides ground and ink, and ink comes last. One noise value serves all three channels, so
// the grain does not tint the paper.
Rgb PaperAt(const PageSpec& p, int x, int y, double u, double v, const TextLayer* text) {
    const double n = Noise(uint32_t(x), uint32_t(y), p.seed + 17u, 2);
    if (p.idCard != IdCard::None) {
        const uint8_t* c = IdCardColour(p.idCard, u, v);
        return {c[0] + n, c[1] + n, c[2] + n};
    }
    double cover = 1;
    const double ink = InkAt(p, u, v, text, &cover);
    Rgb ground{246 + n, 244 + n, 238 + n};
    if (p.content == Content::Form) {
        if (OnFormStamp(p, u, v))
            ground = {kFormStamp[0] + n, kFormStamp[1] + n, kFormStamp[2] + n};
        else if (OnFormRuling(p, u, v)) {
            // The enum value is the row of the table, so Ruling and kFormRuling must keep the same
            // order.
            const uint8_t* c = kFormRuling[int(p.ruling)];
            ground = {c[0] + n, c[1] + n, c[2] + n};
        }
    }
    if (InDarkBorder(p, u, v)) return {kDarkBorderLevel + n, kDarkBorderLevel + n, kDarkBorderLevel + n};
    if (ink <= 0) return ground;
    /* Ink over the ground, by its coverage (rendered text has soft edges). */
    return {ground.r + (ink + n - ground.r) * cover, ground.g + (ink + n - ground.g) * cover,
            ground.b + (ink + 8 + n - ground.b) * cover};
}

}  // namespace

// Goes to ScannerBacking and not BackingAt, so a backdrop function can call it for the bare
// backing without calling itself.
void BackingColour(const PageSpec& spec, int x, int y, double rgb[3]) {
    const Rgb c = ScannerBacking(spec, x, y);
    rgb[0] = c.r, rgb[1] = c.g, rgb[2] = c.b;
}

int DpiY(const PageSpec& spec) { return spec.dpiY > 0 ? spec.dpiY : spec.dpi; }

bool InPunchHole(const PageSpec& p, double u, double v) {
    const double r = 3 / 25.4, cx = 12 / 25.4, pitch = 80 / 25.4;
    for (int k = 0; k < p.holes; ++k) {
        // Centres the row of holes on the sheet's height: two holes lie half a pitch, 40 mm, above
        // and below the middle, and three put one on it.
        const double cy = p.docHeight / 2 + (k - (p.holes - 1) / 2.0) * pitch;
        if ((u - cx) * (u - cx) + (v - cy) * (v - cy) <= r * r) return true;
    }
    return false;
}

bool InDarkBorder(const PageSpec& p, double u, double v) {
    return v < p.darkBorder[0] || u < p.darkBorder[1] || u >= p.docWidth - p.darkBorder[2] ||
           v >= p.docHeight - p.darkBorder[3];
}

double InkOf(const PageSpec& spec, double u, double v) {
    double cover;
    return InkAt(spec, u, v, spec.text ? TextLayerOf(spec) : nullptr, &cover);
}

/* Ruling every 0.3 inch, 0.015 inch thick, from 0.8 inch below the top to
 * 0.6 inch above the bottom and 0.5 inch in from the sides. */
bool OnFormRuling(const PageSpec& p, double u, double v) {
    if (u < 0.5 || u > p.docWidth - 0.5 || v < 0.8 || v > p.docHeight - 0.6) return false;
    // The check above keeps v - 0.8 from being negative, so the remainder is the distance below
    // the last line's top. At v = 1.11 it is 0.01, on a line; at v = 1.12 it is 0.02, off it.
    const double phase = std::fmod(v - 0.8, 0.3);
    return phase < 0.015;
}

/* A ring of 0.6 inch radius, 0.06 inch wide, with a bar across, near the top-right corner. */
bool OnFormStamp(const PageSpec& p, double u, double v) {
    const double cx = p.docWidth - 1.4, cy = 1.6, d = std::hypot(u - cx, v - cy);
    return (d <= 0.6 && d > 0.54) || (std::fabs(v - cy) < 0.04 && std::fabs(u - cx) < 0.5);
}
int ScanWidthPx(const PageSpec& spec) { return int(std::lround(spec.scanWidth * spec.dpi)); }
int ScanHeightPx(const PageSpec& spec) { return int(std::lround(spec.scanHeight * DpiY(spec))); }

// By symmetry the point is folded to one corner: a and b are the distances to the nearer side and
// the nearer end, negative beyond them.
double DocDistance(const PageSpec& p, double u, double v) {
    const double a = std::min(u, p.docWidth - u), b = std::min(v, p.docHeight - v), R = p.cornerRadius;
    double d = std::min(a, b);
    // Only the square of side R at a corner differs from the rectangle. With R = 0.5 and a = b =
    // 0.1 the round corner gives 0.5 - 0.566 = -0.066, outside, although the sides alone give 0.1.
    if (R > 0 && a < R && b < R)
        d = std::min(d, p.cornerCut ? (a + b - R) / std::sqrt(2.0) : R - std::hypot(R - a, R - b));
    return d;
}

void RenderRows(const PageSpec& page, int y0, int rows, uint8_t* out, int stride, uint8_t* ir, int irStride) {
    /* The page's own document and the further ones, each on the page's scan. */
    std::vector<PageSpec> docs{page};
    // The list is flattened to one level: each document's own list is emptied, so documents nested
    // deeper are not drawn.
    docs[0].more.clear();
    for (size_t k = 0; k < page.more.size(); ++k) {
        PageSpec d = page.more[k];
        d.more.clear();
        d.dpi = page.dpi, d.dpiY = page.dpiY, d.channels = page.channels;
        d.scanWidth = page.scanWidth, d.scanHeight = page.scanHeight, d.backing = page.backing;
        // Replaces the further document's own seed, so its text and grain differ from the page's
        // yet follow from the page's seed.
        d.seed = page.seed + uint32_t(k + 1) * 7919u;
        docs.push_back(d);
    }
    std::vector<Frame> frames;
    std::vector<const TextLayer*> texts;
    for (const PageSpec& d : docs) frames.push_back(MakeFrame(d)), texts.push_back(d.text ? TextLayerOf(d) : nullptr);
    // Taken after the last push_back, which could have moved the elements.
    const PageSpec& p = docs[0];
    const int W = ScanWidthPx(p);
    /* pixels within 1.5 pixels of the edge (at the coarser resolution) are sampled 4x4 */
    const double inv = 1.0 / p.dpi, invY = 1.0 / DpiY(p), edge = 1.5 * std::max(inv, invY);
#pragma omp parallel for schedule(static)
    // Each row writes only to its own part of the buffers, and the text layers were fetched
    // beforehand, so the threads need no lock.
    for (int r = 0; r < rows; ++r) {
        const int y = y0 + r;
        uint8_t* line = out + size_t(r) * stride;
        for (int x = 0; x < W; ++x) {
            Rgb bgc = BackingAt(p, x, y);
            /* The first document that covers the pixel. */
            size_t j = 0;
            double u = 0, v = 0, cover = 0, d = 0;
            for (; j < docs.size(); ++j) {
                const PageSpec& q = docs[j];
                const Frame& f = frames[j];
                // Half a pixel is added to sample at the pixel's centre.
                f.ToDoc((x + 0.5) * inv, (y + 0.5) * invY, &u, &v);
                d = DocDistance(q, u, v);
                /* a laminating sleeve: the backing seen through a clear margin, lightened */
                if (j == 0 && q.sleeve > 0 && d > -q.sleeve)
                    bgc = {0.4 * bgc.r + 0.6 * 255, 0.4 * bgc.g + 0.6 * 255, 0.4 * bgc.b + 0.6 * 255};
                if (d > edge) {
                    cover = 1;
                } else if (d < -edge) {
                    cover = 0;
                } else {
                    // Coverage is the share of 16 sample points inside the outline: 10 of them
                    // give 0.625.
                    int in = 0;
                    for (int sy = 0; sy < 4; ++sy)
                        for (int sx = 0; sx < 4; ++sx) {
                            double su, sv;
                            f.ToDoc((x + (sx + 0.5) / 4) * inv, (y + (sy + 0.5) / 4) * invY, &su, &sv);
                            in += su >= 0 && su < q.docWidth && sv >= 0 && sv < q.docHeight &&
                                  (q.cornerRadius <= 0 || DocDistance(q, su, sv) >= 0);
                        }
                    cover = in / 16.0;
                }
                // With its coverage cleared the search goes on, so a document lying underneath
                // shows through the hole.
                if (cover > 0 && q.holes > 0 && InPunchHole(q, u, v)) cover = 0;
                if (cover > 0) break;
            }
            if (j == docs.size()) {
                /* no document here: the shadows are the page's own document's */
                j = 0;
                // The loop left u and v in the last document's coordinates; the shadow test needs
                // the first one's.
                frames[0].ToDoc((x + 0.5) * inv, (y + 0.5) * invY, &u, &v);
            }
            const PageSpec& q = docs[j];
            Rgb c;
            if (cover > 0) {
                const Rgb pc = PaperAt(q, x, y, std::min(std::max(u, 0.0), q.docWidth),
                                       std::min(std::max(v, 0.0), q.docHeight), texts[j]);
                c = {pc.r * cover + bgc.r * (1 - cover), pc.g * cover + bgc.g * (1 - cover),
                     pc.b * cover + bgc.b * (1 - cover)};
            } else {
                c = bgc;
                if (p.shadows && u > 0 && u < p.docWidth) {
                    const double t = v < 0 ? -v : v - p.docHeight;
                    if (t < 0.04) {
                        // Just outside the edge the backing drops to 0.55 of its level and
                        // recovers linearly: 0.02 inch away the factor is 0.775.
                        const double k = 0.55 + 0.45 * t / 0.04;
                        c = {c.r * k, c.g * k, c.b * k};
                    }
                }
            }
            // Set after the blending, so the column runs through document and backing alike; the
            // infrared plane does not show it.
            if (x == p.badColumn) c = {40, 40, 40};
            // Noise can carry a level past either end, and a bare cast would wrap 256 to 0.
            auto clamp = [](double value) { return uint8_t(std::min(std::max(std::lround(value), 0L), 255L)); };
            uint8_t* o = line + size_t(x) * p.channels;
            if (p.channels == 1) {
                o[0] = clamp(0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
            } else {
                o[0] = clamp(c.r), o[1] = clamp(c.g), o[2] = clamp(c.b);
                if (p.channels == 4) o[3] = 0;
            }
            if (ir) {
                // Infrared sees the document dark, about 40, and the backing bright, about 230,
                // whatever is printed; punch holes come out bright as their coverage is 0.
                const double n = Noise(uint32_t(x), uint32_t(y), p.seed + 33u, 3);
                ir[size_t(r) * irStride + x] = clamp(40 * cover + 230 * (1 - cover) + n);
            }
        }
    }
}

std::vector<Point> FiducialsOnDocument(const PageSpec& p) {
    const double w = p.docWidth, h = p.docHeight;
    std::vector<Point> f = {{0.45, 0.45}, {w - 0.45, 0.45}, {w - 0.45, h - 0.45}, {0.45, h - 0.45}, {1.0, 0.45}};
    // k + 0.5 is the lower edge of a mark centred at k + 0.45, the same limit as in InkAt. A
    // height of 11.69 gives k = 1 to 10, so 20 marks.
    for (int k = 1; p.marks && k + 0.5 < h - 0.95; ++k) f.insert(f.end(), {{0.45, k + 0.45}, {w - 0.45, k + 0.45}});
    // Only the positions flip, not the order: an index names the same mark on front and rear, and
    // the first square is then at the top right.
    if (p.mirrored)
        for (Point& q : f) q.x = w - q.x;
    return f;
}

// Describes the spec's own document only; those in `more` add nothing to it.
Truth Ground(const PageSpec& p) {
    const Frame f = MakeFrame(p);
    Truth t{};
    t.angle = p.angle;
    const double w = p.docWidth, h = p.docHeight;
    const int dpiY = DpiY(p);
    const double cu[4] = {0, w, w, 0}, cv[4] = {0, 0, h, h};
    double lowest = 0;
    for (int i = 0; i < 4; ++i) {
        t.corners[i] = f.ToScan(cu[i], cv[i], p.dpi, dpiY);
        lowest = std::max(lowest, t.corners[i].y);
    }
    t.lowestRow = int(lowest);
    t.expectedWidth = (w - 0.04) * p.dpi;
    t.expectedHeight = (h - 0.04) * dpiY;
    for (const Point& q : FiducialsOnDocument(p)) {
        t.fiducials.push_back(f.ToScan(q.x, q.y, p.dpi, dpiY));
        // The expected output starts 0.02 inch inside the document, so a mark at 0.45 inch lands
        // at 0.43 x 300 = 129 pixels at 300 dpi.
        t.fiducialsOut.push_back({(q.x - 0.02) * p.dpi, (q.y - 0.02) * dpiY});
    }
    return t;
}

Page Render(const PageSpec& p) {
    Page page;
    page.width = ScanWidthPx(p);
    page.height = ScanHeightPx(p);
    page.channels = p.channels;
    page.stride = page.width * p.channels;
    page.pixels.resize(size_t(page.stride) * page.height);
    if (p.infrared) page.ir.resize(size_t(page.width) * page.height);
    // The buffers must have their full size by now, as RenderRows writes through plain pointers; a
    // null ir skips the infrared plane.
    RenderRows(p, 0, page.height, page.pixels.data(), page.stride, p.infrared ? page.ir.data() : nullptr, page.width);
    page.truth = Ground(p);
    return page;
}

// Rendered afresh on each call, without the turn and outside the cache. Both size pointers are
// written unconditionally and must not be null.
std::vector<uint8_t> UprightText(const PageSpec& spec, int* width, int* height) {
    const textpages::Page page = UprightTextPage(spec);
    *width = page.width;
    *height = page.height;
    std::vector<uint8_t> ink(size_t(page.width) * page.height);
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = uint8_t(255 - page.rgb[3 * i]);
    return ink;
}

PageSpec RearOf(const PageSpec& front) {
    PageSpec rear = front;
    rear.angle = -front.angle;
    // Seen from behind, left and right change places on the scan: a centre at 4.0 of 8.5 inches
    // moves to 4.5.
    rear.centreX = front.scanWidth - front.centreX;
    rear.mirrored = !front.mirrored;
    rear.seed = front.seed * 31u + 7u;
    for (PageSpec& m : rear.more) {
        // Must come before the recursive call, which mirrors the centre about this width; a
        // further document's own scanWidth need not be the page's.
        m.scanWidth = front.scanWidth;
        m = RearOf(m);
    }
    return rear;
}

}  // namespace scangen
