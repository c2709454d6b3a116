/* Builds the machine-readable-zone recognition database "MRDAllDatabase"
 * from the OCR-B glyphs of Debian's fonts-ocr-b: every network is a
 * template network, one fully connected layer from the 16 x 16 sample to
 * the group's alphabet with a softmax, whose weights for a character are
 * its glyph's sample (as the library samples a box) with the mean taken
 * out, scaled to unit length. Class 0 has no weights and a bias that wins
 * over a weak match. The five networks of a group take their templates
 * from five renderings: plain, small, large and blurred, heavy stroke and
 * light stroke.
 *   vexo-mrd-database FONT OUTPUT */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstring>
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
constexpr double kRejectBias = 0.35 * kScale;

/* A gray glyph image (0 paper, 255 ink) with a margin. */
struct Glyph {
    int w = 0, h = 0;
    std::vector<uint8_t> ink;
};

Glyph Render(FT_Face face, char c, const Variant& v) {
    Glyph g;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(v.pixels));
    if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER)) return g;
    const FT_Bitmap& b = face->glyph->bitmap;
    const int m = 4;
    g.w = int(b.width) + 2 * m, g.h = int(b.rows) + 2 * m;
    g.ink.assign(size_t(g.w) * g.h, 0);
    for (unsigned r = 0; r < b.rows; ++r)
        for (unsigned x = 0; x < b.width; ++x) g.ink[size_t(r + m) * g.w + x + m] = b.buffer[r * b.pitch + x];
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

/* The sample of the glyph's ink box as the library takes it, as ink. */
std::vector<double> Sample(const Glyph& g) {
    int left = g.w, right = -1, top = g.h, bottom = -1;
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            if (g.ink[size_t(y) * g.w + x] >= 128) {
                left = x < left ? x : left, right = x > right ? x : right;
                top = y < top ? y : top, bottom = y > bottom ? y : bottom;
            }
    std::vector<uint8_t> page(g.ink.size());
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(255 - g.ink[i]);
    double cells[256];
    imva::MRDSampleCharacter(page.data(), g.w, g.h, left, top, right, bottom, cells);
    std::vector<double> t(256);
    for (int i = 0; i < 256; ++i) t[i] = 1 - cells[i];
    return t;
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

/* One block: the template layer of an alphabet for one rendering. */
void WriteBlock(FILE* f, FT_Face face, const char* alphabet, const Variant& v) {
    const int32_t n = int32_t(strlen(alphabet));
    fwrite("cnn", 1, 3, f);
    I32(f, 0);
    I32(f, 1);
    for (int32_t x : {0x4000, 256, 1, 1, 256, n, 1, 1, n}) I32(f, x);
    I32(f, int32_t(imva::kMRDActSoftmax));
    /* The network sees white as 1: a weight w on ink is -w on the input,
     * and the templates' zero mean makes the white part cancel. */
    for (int32_t c = 0; c < n; ++c) {
        std::vector<double> t(256, 0);
        if (c > 0) t = Sample(Render(face, alphabet[c], v));
        double mean = 0, norm = 0;
        for (double x : t) mean += x / 256;
        for (double& x : t) x -= mean, norm += x * x;
        norm = c > 0 && norm > 0 ? std::sqrt(norm) : 1;
        for (int i = 0; i < 256; ++i) F64(f, c > 0 ? -kScale * t[i] / norm / 8 : 0);
    }
    for (int32_t c = 0; c < n; ++c) F64(f, c == 0 ? kRejectBias : 0);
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
