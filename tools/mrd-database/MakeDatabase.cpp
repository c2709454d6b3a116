/* Builds the machine-readable-zone recognition database "MRDAllDatabase"
 * from the OCR-B glyphs of Debian's fonts-ocr-b: every network is a
 * template network. A linear layer matches the 16 x 16 sample against
 * several templates of each character of the group's alphabet (the
 * glyph's sample, as the library samples a box, in each of the boxes the
 * reader gives a character, with the mean taken out and scaled to unit
 * length), a maximum pooling keeps each character's best match and a
 * softmax gives the classes. Class 0 has no weights and a bias that wins
 * over a weak match. The five networks of a group take their templates
 * from five renderings: plain, small, large and blurred, heavy stroke and
 * light stroke.
 *   vexo-mrd-database FONT OUTPUT */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "MRDNetwork.h"

namespace {

struct Variant {
    int pixels;  /* glyph height in pixels */
    int blur;    /* box blur radius */
    int stroke;  /* +1 heavier, -1 lighter */
};
constexpr Variant kVariants[5] = {{32, 0, 0}, {22, 0, 0}, {44, 1, 0}, {32, 0, 1}, {32, 0, -1}};
/* Scale of the matches: logits stay in a small range. */
constexpr double kScale = 12.0;
constexpr double kRejectBias = 0.25 * kScale;

/* A gray glyph image (0 paper, 255 ink) with a margin, its character
 * cell (the advance) and the rows of the capitals (the line's band). */
struct Glyph {
    int w = 0, h = 0;
    std::vector<uint8_t> ink;
    int cellLeft = 0, cellRight = 0, bandTop = 0, bandBottom = 0;
    int pixels = 0;
};

/* Renders a character between two neighbours (a space for none) at the
 * font's own pitch; the cell is the middle character's. */
Glyph Render(FT_Face face, char left, char c, char right, const Variant& v) {
    Glyph g;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(v.pixels));
    if (FT_Load_Char(face, FT_ULong('H'), FT_LOAD_RENDER)) return g;
    const int capHeight = face->glyph->bitmap_top;
    const int advance = int(face->glyph->advance.x >> 6);
    const int m = advance + 4;
    g.w = 3 * advance + 2 * m, g.h = 3 * capHeight + 2 * m;
    g.ink.assign(size_t(g.w) * g.h, 0);
    const int baseline = m + 2 * capHeight;
    const char text[3] = {left, c, right};
    for (int k = 0; k < 3; ++k) {
        if (text[k] == ' ' || FT_Load_Char(face, FT_ULong(uint8_t(text[k])), FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& b = slot->bitmap;
        const int x0 = m + k * advance + slot->bitmap_left, y0 = baseline - slot->bitmap_top;
        for (unsigned r = 0; r < b.rows; ++r)
            for (unsigned x = 0; x < b.width; ++x) {
                const int X = x0 + int(x), Y = y0 + int(r);
                if (X >= 0 && Y >= 0 && X < g.w && Y < g.h)
                    g.ink[size_t(Y) * g.w + X] = std::max(g.ink[size_t(Y) * g.w + X], b.buffer[r * b.pitch + x]);
            }
    }
    g.cellLeft = m + advance, g.cellRight = m + 2 * advance - 1;
    g.bandTop = baseline - capHeight, g.bandBottom = baseline - 1;
    g.pixels = v.pixels;
    for (int pass = 0; pass < (v.stroke ? 1 : 0); ++pass) {
        std::vector<uint8_t> out = g.ink;
        for (int y = 1; y < g.h - 1; ++y)
            for (int x = 1; x < g.w - 1; ++x) {
                uint8_t e = g.ink[size_t(y) * g.w + x];
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const uint8_t n = g.ink[size_t(y + dy) * g.w + x + dx];
                        e = v.stroke > 0 ? (n > e ? n : e) : (n < e ? n : e);
                    }
                out[size_t(y) * g.w + x] = e;
            }
        g.ink = out;
    }
    if (v.blur) {
        std::vector<uint8_t> out = g.ink;
        for (int y = v.blur; y < g.h - v.blur; ++y)
            for (int x = v.blur; x < g.w - v.blur; ++x) {
                int sum = 0, n = 0;
                for (int dy = -v.blur; dy <= v.blur; ++dy)
                    for (int dx = -v.blur; dx <= v.blur; ++dx) sum += g.ink[size_t(y + dy) * g.w + x + dx], ++n;
                out[size_t(y) * g.w + x] = uint8_t(sum / n);
            }
        g.ink = out;
    }
    return g;
}

/* The sample of a box of the glyph image as the library takes it, as ink. */
std::vector<double> Sample(const Glyph& g, int left, int top, int right, int bottom) {
    std::vector<uint8_t> page(g.ink.size());
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(255 - g.ink[i]);
    double cells[256];
    imva::MRDSampleCharacter(page.data(), g.w, g.h, left, top, right, bottom, cells);
    std::vector<double> t(256);
    for (int i = 0; i < 256; ++i) t[i] = 1 - cells[i];
    return t;
}

void Normalise(std::vector<double>& t) {
    double mean = 0, norm = 0;
    for (double x : t) mean += x / 256;
    for (double& x : t) x -= mean, norm += x * x;
    norm = norm > 0 ? std::sqrt(norm) : 1;
    for (double& x : t) x /= norm;
}

/* The ink box of an image area (right < left when it holds none): the
 * pixels at least half inked, or at least faintly (the extent of a glyph
 * that the zone finder's local threshold takes for ink). */
constexpr int kHalf = 128, kFaint = 40;
void InkBox(const Glyph& g, int l, int t, int r, int b, int box[4], int least = kHalf) {
    box[0] = g.w, box[1] = g.h, box[2] = -1, box[3] = -1;
    for (int y = std::max(t, 0); y <= std::min(b, g.h - 1); ++y)
        for (int x = std::max(l, 0); x <= std::min(r, g.w - 1); ++x)
            if (g.ink[size_t(y) * g.w + x] >= least)
                box[0] = std::min(box[0], x), box[1] = std::min(box[1], y), box[2] = std::max(box[2], x),
                box[3] = std::max(box[3], y);
}

/* The templates of a glyph: its samples in the boxes that the reader
 * gives a character. Alone: its tight ink box (as character boxes are given
 * to the readers directly), the box of its faint ink, and that box grown
 * by two and three pixels (the zone finder's binary page holds a glyph
 * wider than its faint ink, from the blur of scaling and turning). Between
 * neighbours, the boxes of the zone finder: the cell tightened to the ink
 * inside it (neighbours' edges included) where that looks like a
 * character, else the cell's columns, with the capitals' rows for a glyph
 * lower than its box is wide; the cell-wide box over the capitals' rows
 * that confirms a grid; the run of inked columns over those rows that
 * finds the document letter; and that run over the glyph's faint rows run
 * on one and two pixels of the reader's 200 dpi past its foot. The last are
 * the boxes that the rows of a skewed line give a letter: without them a P
 * in a box that runs on below its foot has its bowl where no P template has
 * it, and the middle bar of an F fits it better. */
constexpr int kFramings = 11;
std::vector<std::vector<double>> Templates(FT_Face face, char c, const Variant& v) {
    std::vector<std::vector<double>> out;
    auto add = [&](std::vector<double> t) {
        Normalise(t);
        out.push_back(t);
    };
    const Glyph alone = Render(face, ' ', c, ' ', v);
    int ink[4], faint[4];
    InkBox(alone, 0, 0, alone.w - 1, alone.h - 1, ink);
    InkBox(alone, 0, 0, alone.w - 1, alone.h - 1, faint, kFaint);
    add(Sample(alone, ink[0], ink[1], ink[2], ink[3]));
    add(Sample(alone, faint[0], faint[1], faint[2], faint[3]));
    for (int grow : {2, 3}) {
        const int d = (grow * v.pixels + 16) / 32;
        add(Sample(alone, faint[0] - d, faint[1] - d, faint[2] + d, faint[3] + d));
    }
    const char contexts[][2] = {{'<', '<'}, {'M', 'W'}, {'0', 'A'}};
    for (const auto& ctx : contexts) {
        const Glyph g = Render(face, ctx[0], c, ctx[1], v);
        const int band = g.bandBottom - g.bandTop + 1, pitch = g.cellRight - g.cellLeft + 1;
        int in[4];
        InkBox(g, g.cellLeft, g.bandTop - band / 2, g.cellRight, g.bandBottom + band / 2, in, kFaint);
        const int iw = in[2] - in[0] + 1, ih = in[3] - in[1] + 1;
        const double least = 5.0 * g.pixels / 32; /* the finder's 5 pixels at its 200 dpi */
        int zl = g.cellLeft, zr = g.cellRight, zt = in[1], zb = in[3];
        if (iw > least && ih > least && (1.1 * iw < ih || 0.8 * band <= ih)) zl = in[0], zr = in[2];
        const double mid = (g.bandTop + g.bandBottom) / 2.0;
        if (ih < zr - zl + 1 || in[1] > int((g.bandTop + mid) / 2) || in[3] < int((g.bandBottom + mid) / 2))
            zt = g.bandTop, zb = g.bandBottom;
        add(Sample(g, zl, zt, zr, zb));
        if (ctx[0] != '<') continue;
        const int centre = (g.cellLeft + g.cellRight) / 2;
        add(Sample(g, centre - pitch / 2, g.bandTop, centre + pitch / 2, g.bandBottom));
        add(Sample(g, faint[0], g.bandTop, faint[2], g.bandBottom));
        /* One pixel at 200 dpi: OCR-B at ten characters an inch is 28 pixels there. */
        const int u = (v.pixels + 14) / 28;
        for (int foot : {u, 2 * u}) add(Sample(g, faint[0], faint[1], faint[2], faint[3] + foot));
    }
    return out;
}

void I32(FILE* f, int32_t v) {
    uint8_t b[4];
    for (int k = 0; k < 4; ++k) b[k] = uint8_t(uint32_t(v) >> (8 * k));
    fwrite(b, 1, 4, f);
}

void F64(FILE* f, double v) {
    uint64_t u;
    memcpy(&u, &v, 8);
    uint8_t b[8];
    for (int k = 0; k < 8; ++k) b[k] = uint8_t(u >> (8 * k));
    fwrite(b, 1, 8, f);
}

void Header(FILE* f, std::initializer_list<int32_t> h) {
    for (int32_t x : h) I32(f, x);
}

/* One block: a network over the templates of an alphabet for one
 * rendering. A linear layer matches every template of every character,
 * a maximum over each character's templates keeps its best framing, and a
 * softmax layer gives the classes. */
void WriteBlock(FILE* f, FT_Face face, const char* alphabet, const Variant& v) {
    const int32_t n = int32_t(strlen(alphabet)), units = n * kFramings;
    fwrite("cnn", 1, 3, f);
    I32(f, 0);
    I32(f, 3);
    Header(f, {0x4000, 256, 1, 1, 256, units, 1, 1, units});
    I32(f, 0);
    /* The network sees white as 1: a weight w on ink is -w on the input,
     * and the templates' zero mean makes the white part cancel. */
    for (int32_t c = 0; c < n; ++c) {
        const std::vector<std::vector<double>> ts =
            c > 0 ? Templates(face, alphabet[c], v) : std::vector<std::vector<double>>();
        for (int k = 0; k < kFramings; ++k)
            for (int i = 0; i < 256; ++i) F64(f, c > 0 && k < int(ts.size()) ? -kScale * ts[size_t(k)][size_t(i)] / 8 : 0);
    }
    for (int32_t c = 0; c < n; ++c)
        for (int k = 0; k < kFramings; ++k) F64(f, c == 0 ? kRejectBias : 0);
    Header(f, {0x2000, units, 1, 1, 0, 0, 0, 0, 0});
    Header(f, {int32_t(imva::kMRDPoolMax), kFramings, 1});
    Header(f, {0x4000, n, 1, 1, n, n, 1, 1, n});
    I32(f, int32_t(imva::kMRDActSoftmax));
    for (int32_t o = 0; o < n; ++o)
        for (int32_t i = 0; i < n; ++i) F64(f, o == i ? 1.0 : 0.0);
    for (int32_t c = 0; c < n; ++c) F64(f, 0);
    for (int32_t c = 0; c < n; ++c) I32(f, c);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: vexo-mrd-database FONT OUTPUT\n");
        return 2;
    }
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face)) {
        fprintf(stderr, "vexo-mrd-database: cannot open the font %s\n", argv[1]);
        return 1;
    }
    const std::string tmp = std::string(argv[2]) + ".part";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "vexo-mrd-database: cannot write %s\n", tmp.c_str());
        return 1;
    }
    for (const char* alphabet : imva::kMRDAlphabets)
        for (const Variant& v : kVariants) WriteBlock(f, face, alphabet, v);
    const bool ok = fclose(f) == 0;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (!ok || rename(tmp.c_str(), argv[2]) != 0) {
        fprintf(stderr, "vexo-mrd-database: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
